/*
 * Converts the archive's fixed-size binary records to and from their typed structs, and provides
 * the CRC-32 and the name comparison that the archive code uses. Every integer goes through Qt's
 * little-endian helpers at a fixed byte offset, so the result does not depend on host byte order
 * or struct packing. Encoding starts from zero-filled bytes, so reserved bytes and the unused tail
 * of each name field come out as zeros.
 */
#include "archive/ArchiveFormat.h"

#include <QtEndian>
#include <algorithm>
#include <limits>
#include <zlib.h>

namespace qm::archive {

namespace {

// Trailer offsets.
constexpr int TrailerCrc = 0;
constexpr int TrailerFileCount = 4;
constexpr int TrailerVersion = 8;
constexpr int TrailerRegistrySize = 12;
constexpr int TrailerArchiveSize = 16;
// One byte; bytes 21 to 35 of the 36-byte trailer are reserved.
constexpr int TrailerCompressedRegistry = 20;

// Registry entry offsets; each name field is a length byte and 255 characters.
constexpr int EntryFileName = 0;
constexpr int EntryFilePath = 256;
constexpr int NameFieldSize = 256;
// The numeric fields start after the two 256-byte name fields; the flag bytes at 528 and 529 leave
// bytes 530 and 531 of the 532-byte record as padding.
constexpr int EntryUncompressedSize = 512;
constexpr int EntryStoredSize = 516;
constexpr int EntryOffset = 520;
constexpr int EntryFileCrc = 524;
constexpr int EntryStored = 528;
constexpr int EntryUsedLevel = 529;

std::uint32_t readU32(QByteArrayView bytes, int offset)
{
    return qFromLittleEndian<std::uint32_t>(bytes.data() + offset);
}

std::int32_t readI32(QByteArrayView bytes, int offset)
{
    return qFromLittleEndian<std::int32_t>(bytes.data() + offset);
}

std::uint8_t readU8(QByteArrayView bytes, int offset)
{
    return std::uint8_t(bytes[offset]);
}

void writeU32(char* out, int offset, std::uint32_t value)
{
    qToLittleEndian(value, out + offset);
}

void writeI32(char* out, int offset, std::int32_t value)
{
    qToLittleEndian(value, out + offset);
}

QByteArray readCountedString(QByteArrayView bytes, int offset)
{
    // The length byte is at most 255, so the slice always stays inside its 256-byte field.
    const int length = readU8(bytes, offset);
    return bytes.sliced(offset + 1, length).toByteArray();
}

void writeCountedString(char* out, int offset, const QByteArray& text)
{
    // A 300-byte name is stored as length 255 followed by its first 255 bytes, so the length still
    // fits in one byte.
    const auto length = std::min<qsizetype>(text.size(), MaxNameLength);
    out[offset] = char(length);
    std::copy_n(text.constData(), length, out + offset + 1);
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// fcDefault, and any value outside the four listed, reaches zlib's default level.
int zlibLevel(TFileCompressionLevel level)
{
    switch (level) {
    case fcNone:
        return Z_NO_COMPRESSION;
    case fcFastest:
        return Z_BEST_SPEED;
    case fcMaximum:
        return Z_BEST_COMPRESSION;
    case fcDefault:
        break;
    }
    return Z_DEFAULT_COMPRESSION;
}

TZLBArchiveRec decodeTrailer(QByteArrayView bytes)
{
    TZLBArchiveRec trailer;
    trailer.CRC = readU32(bytes, TrailerCrc);
    trailer.FileCount = readI32(bytes, TrailerFileCount);
    trailer.Version = readI32(bytes, TrailerVersion);
    trailer.RegistrySize = readI32(bytes, TrailerRegistrySize);
    trailer.ArchiveSize = readI32(bytes, TrailerArchiveSize);
    trailer.CompressedRegistry = readU8(bytes, TrailerCompressedRegistry);
    return trailer;
}

QByteArray encodeTrailer(const TZLBArchiveRec& trailer)
{
    QByteArray out(TrailerSize, '\0');
    char* data = out.data();
    writeU32(data, TrailerCrc, trailer.CRC);
    writeI32(data, TrailerFileCount, trailer.FileCount);
    writeI32(data, TrailerVersion, trailer.Version);
    writeI32(data, TrailerRegistrySize, trailer.RegistrySize);
    writeI32(data, TrailerArchiveSize, trailer.ArchiveSize);
    data[TrailerCompressedRegistry] = char(trailer.CompressedRegistry);
    return out;
}

TZLBRegistryEntry decodeRegistryEntry(QByteArrayView bytes)
{
    TZLBRegistryEntry entry;
    entry.FileName = readCountedString(bytes, EntryFileName);
    entry.FilePath = readCountedString(bytes, EntryFilePath);
    entry.UncompressedSize = readI32(bytes, EntryUncompressedSize);
    entry.StoredSize = readI32(bytes, EntryStoredSize);
    entry.Offset = readI32(bytes, EntryOffset);
    entry.FileCRC = readU32(bytes, EntryFileCrc);
    entry.Stored = readU8(bytes, EntryStored);
    entry.UsedLevel = readU8(bytes, EntryUsedLevel);
    return entry;
}

void appendRegistryEntry(QByteArray& out, const TZLBRegistryEntry& entry)
{
    // The path field must start exactly where the file-name field ends.
    static_assert(EntryFilePath == EntryFileName + NameFieldSize);
    const qsizetype start = out.size();
    out.resize(start + RegistryEntrySize, '\0');
    char* data = out.data() + start;
    writeCountedString(data, EntryFileName, entry.FileName);
    writeCountedString(data, EntryFilePath, entry.FilePath);
    writeI32(data, EntryUncompressedSize, entry.UncompressedSize);
    writeI32(data, EntryStoredSize, entry.StoredSize);
    writeI32(data, EntryOffset, entry.Offset);
    writeU32(data, EntryFileCrc, entry.FileCRC);
    data[EntryStored] = char(entry.Stored);
    data[EntryUsedLevel] = char(entry.UsedLevel);
}

// zlib's CRC can be continued, so feeding "ab" and then "cd" gives the same value as "abcd" in one
// call; an empty view returns `crc` unchanged.
std::uint32_t updateCrc32(std::uint32_t crc, QByteArrayView bytes)
{
    auto data = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    // zlib counts in uInt; feed larger views in pieces.
    while (left > 0) {
        const auto piece = uInt(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
        crc = std::uint32_t(crc32(crc, data, piece));
        data += piece;
        left -= piece;
    }
    return crc;
}

bool sameEntryName(QByteArrayView a, QByteArrayView b)
{
    // Lengths are compared first. Each byte pair then goes through asciiLower, so "SUB\A.TXT"
    // matches "sub\a.txt", while bytes of 0x80 and above must be identical.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace qm::archive
