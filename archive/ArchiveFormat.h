// The byte layout of a .qmz archive: data area, registry of 532-byte entry records and a
// 36-byte trailer, every integer little-endian. Records are encoded and decoded field by
// field at named offsets, so the layout never depends on how the compiler packs a struct,
// and files written here read the same on Windows and the other way round.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace qm::archive {

// Compression levels in the order of their stored ordinals (UsedLevel).
enum TFileCompressionLevel : std::uint8_t
{
    fcNone,
    fcFastest,
    fcDefault,
    fcMaximum
};

int zlibLevel(TFileCompressionLevel level);

inline constexpr int TrailerSize = 36;
inline constexpr int RegistryEntrySize = 532;
inline constexpr int MaxNameLength = 255;
inline constexpr std::int32_t ArchiveVersion = 1;

struct TZLBArchiveRec
{
    std::uint32_t CRC = 0;
    std::int32_t FileCount = 0;
    std::int32_t Version = 0;
    std::int32_t RegistrySize = 0;
    std::int32_t ArchiveSize = 0;
    std::uint8_t CompressedRegistry = 0;
    // Reserved bytes are written as zeros and never read.

    friend bool operator==(const TZLBArchiveRec&, const TZLBArchiveRec&) = default;
};

// Names hold the bytes of the file (Windows ANSI code page), so that rewriting an archive
// keeps every name exactly as it was, whatever this system can represent.
struct TZLBRegistryEntry
{
    QByteArray FileName;
    QByteArray FilePath;
    std::int32_t UncompressedSize = 0;
    std::int32_t StoredSize = 0;
    std::int32_t Offset = 0;
    std::uint32_t FileCRC = 0;
    std::uint8_t Stored = 0;
    std::uint8_t UsedLevel = 0;

    // FilePath followed by FileName: the name every lookup compares with.
    QByteArray fullName() const { return FilePath + FileName; }
    friend bool operator==(const TZLBRegistryEntry&, const TZLBRegistryEntry&) = default;
};

// `bytes` must hold at least TrailerSize / RegistryEntrySize bytes.
TZLBArchiveRec decodeTrailer(QByteArrayView bytes);
QByteArray encodeTrailer(const TZLBArchiveRec& trailer);
TZLBRegistryEntry decodeRegistryEntry(QByteArrayView bytes);
// Appends the 532 bytes of one record; names longer than 255 bytes are cut.
void appendRegistryEntry(QByteArray& out, const TZLBRegistryEntry& entry);

// CRC-32 of ISO-HDLC (zlib's), continued from `crc`; 0 starts a new one.
std::uint32_t updateCrc32(std::uint32_t crc, QByteArrayView bytes);

// Full names compare case-insensitively for the letters A to Z only, as the archives
// written on Windows expect; every other byte must match exactly.
bool sameEntryName(QByteArrayView a, QByteArrayView b);

} // namespace qm::archive
