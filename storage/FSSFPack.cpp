/*
 * Packs data as a little-endian 32-bit size and then blocks of at most BlockSize bytes, each a
 * 16-bit length and a run-length-coded body, and unpacks it while checking bounds on every read. A
 * body's 16-bit header picks its form: a byte value absent from the block serves as an escape that
 * marks runs, and when all 256 values occur the header is instead the offset of a table that
 * locates the run counts. Unpacking checks the stated size against the blocks before reserving
 * memory, and each block must give exactly its share.
 */
#include "storage/FSSFPack.h"

#include "platform/Error.h"
#include "platform/LittleEndianBytes.h"

#include <array>
#include <cstring>
#include <limits>
#include <vector>

using qm::platform::appendLE16;
using qm::platform::appendLE32;
using qm::platform::readLE16;
using qm::platform::readLE32;

namespace FSSFPack {

namespace {

constexpr int HeaderSize = 2;
constexpr int BlockLengthSize = 2;
constexpr int SizeFieldSize = 4;
// Headers from this value on are table offsets, below it escape bytes.
constexpr quint16 FirstTableHeader = 256;
// Shortest runs worth packing: a run costs 3 bytes in the escape form ("escape, value,
// count") and 4 in the table form (value, count and a 16-bit table entry).
constexpr qsizetype EscapeRunMinimum = 4;
constexpr qsizetype TableRunMinimum = 5;
constexpr qsizetype LargestByteCount = 255;
// The smallest packed forms of a full and of a partial block, block length included:
// a single run in the escape form, and a single byte.
constexpr qsizetype SmallestFullBlock = BlockLengthSize + HeaderSize + 5;
constexpr qsizetype SmallestPartialBlock = BlockLengthSize + HeaderSize + 1;

using Byte = unsigned char;

[[noreturn]] void damaged(const char* reason)
{
    throw qm::Error(QStringLiteral("StoredData is damaged: %1").arg(QLatin1String(reason)));
}

const Byte* bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const Byte*>(view.data());
}

// Counts the equal bytes starting at from, at least 1, so "AAAB" from 0 gives 3.
qsizetype runLength(const Byte* in, qsizetype from, qsizetype end)
{
    qsizetype to = from + 1;
    while (to < end && in[to] == in[from])
        ++to;
    return to - from;
}

// Writes into a buffer sized for the worst case (input + header), which the rules keep
// every packed block within.
class PackedWriter
{
public:
    explicit PackedWriter(qsizetype inputSize) : m_bytes(inputSize + HeaderSize, Qt::Uninitialized) {}

    qsizetype offset() const { return m_used; }
    void setHeader(quint16 header) { qToLittleEndian(header, m_bytes.data()); }
    void byte(Byte value) { m_bytes[m_used++] = char(value); }
    void literals(const Byte* from, qsizetype count)
    {
        std::memcpy(m_bytes.data() + m_used, from, size_t(count));
        m_used += count;
    }
    void count(qsizetype runLength)
    {
        // The count stores the length minus one: a run of 5 is the byte 4, and a run of 300 is 0
        // followed by 299 in 16 bits, so a nonzero first byte always means a short count.
        const qsizetype count = runLength - 1;
        if (count <= LargestByteCount) {
            byte(Byte(count));
            return;
        }
        byte(0);
        qToLittleEndian(quint16(count), m_bytes.data() + m_used);
        m_used += 2;
    }
    QByteArray take()
    {
        m_bytes.resize(m_used);
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    // Writing starts after the header, because in the table form the header's value is known only
    // once the body is written.
    qsizetype m_used = HeaderSize;
};

// The smallest byte value that does not occur in the block, or -1 when all occur.
int missingByteValue(const Byte* in, qsizetype size)
{
    std::array<bool, 256> occurs{};
    for (qsizetype i = 0; i < size; ++i)
        occurs[in[i]] = true;
    for (int value = 0; value < 256; ++value) {
        if (!occurs[size_t(value)])
            return value;
    }
    return -1;
}

QByteArray packEscapeForm(const Byte* in, qsizetype size, Byte escape)
{
    PackedWriter out(size);
    out.setHeader(escape);
    for (qsizetype i = 0; i < size;) {
        const qsizetype run = runLength(in, i, size);
        // Shorter runs are copied as they are. The escape is absent from the block, so each escape
        // byte marks a run's start: with escape 0, "AAAAAB" packs to header 0, then 0, 'A', 4,
        // 'B'.
        if (run >= EscapeRunMinimum) {
            out.byte(escape);
            out.byte(in[i]);
            out.count(run);
        } else {
            out.literals(in + i, run);
        }
        i += run;
    }
    return out.take();
}

QByteArray packTableForm(const Byte* in, qsizetype size)
{
    PackedWriter out(size);
    std::vector<quint16> countOffsets;
    for (qsizetype i = 0; i < size;) {
        const qsizetype run = runLength(in, i, size);
        if (run >= TableRunMinimum) {
            out.byte(in[i]);
            // The recorded offset is the count's, one past the run's value byte, which the
            // unpacker reads at that offset minus one.
            countOffsets.push_back(quint16(out.offset()));
            out.count(run);
        } else {
            out.literals(in + i, run);
        }
        i += run;
    }
    // Every one of the 256 values is written at least once before the table, so this header is at
    // least 258 and never reads as an escape byte.
    out.setHeader(quint16(out.offset()));
    QByteArray packed = out.take();
    // Entries are appended in reverse, so the block's last two bytes locate the first run.
    for (auto offset = countOffsets.rbegin(); offset != countOffsets.rend(); ++offset)
        appendLE16(packed, *offset);
    return packed;
}

// Unpacks into space reserved beyond the output's end, refusing to pass its limit.
class UnpackedWriter
{
public:
    UnpackedWriter(QByteArray& output, qsizetype limit) : m_output(output), m_start(output.size())
    {
        // The whole limit is allocated up front, so writes go through a raw pointer.
        m_output.resize(m_start + limit);
        m_at = m_output.data() + m_start;
        m_end = m_at + limit;
    }
    // Trims the output to the bytes written, also when unpacking throws, so a failure leaves only
    // what was copied before it.
    ~UnpackedWriter() { m_output.resize(m_at - m_output.constData()); }
    UnpackedWriter(const UnpackedWriter&) = delete;
    UnpackedWriter& operator=(const UnpackedWriter&) = delete;

    void literals(const Byte* from, qsizetype count)
    {
        ensureRoom(count);
        std::memcpy(m_at, from, size_t(count));
        m_at += count;
    }
    void run(Byte value, qsizetype count)
    {
        ensureRoom(count);
        std::memset(m_at, value, size_t(count));
        m_at += count;
    }

private:
    void ensureRoom(qsizetype count)
    {
        if (m_end - m_at < count)
            damaged("a block unpacks to more bytes than stated");
    }

    QByteArray& m_output;
    qsizetype m_start;
    char* m_at;
    char* m_end;
};

// Reads a run count at *at (a byte, or a 0 byte and 16 bits) within [.., end) and
// returns the run's length.
qsizetype readRunLength(const Byte* in, qsizetype& at, qsizetype end)
{
    if (at >= end)
        damaged("a run count is cut off");
    const Byte count = in[at++];
    // Byte 4 gives a run of 5.
    if (count != 0)
        return qsizetype(count) + 1;
    if (end - at < 2)
        damaged("a run count is cut off");
    const quint16 wideCount = qFromLittleEndian<quint16>(in + at);
    at += 2;
    // The bytes 0, 0x2B, 0x01 give 0x012B + 1 = 300.
    return qsizetype(wideCount) + 1;
}

void unpackEscapeForm(const Byte* in, qsizetype size, Byte escape, UnpackedWriter& out)
{
    qsizetype at = HeaderSize;
    while (at < size) {
        // Everything up to the next escape is literal and is copied in one piece.
        const void* found = std::memchr(in + at, escape, size_t(size - at));
        const qsizetype escapeAt = found ? static_cast<const Byte*>(found) - in : size;
        out.literals(in + at, escapeAt - at);
        at = escapeAt;
        if (at == size)
            break;
        // A run needs the escape, its value and at least one count byte.
        if (size - at < 3)
            damaged("a run is cut off");
        const Byte value = in[at + 1];
        at += 2;
        out.run(value, readRunLength(in, at, size));
    }
}

void unpackTableForm(const Byte* in, qsizetype size, qsizetype tableStart, UnpackedWriter& out)
{
    // A start past the end, or a table of odd length, cannot hold 16-bit entries.
    if (tableStart > size || (size - tableStart) % 2 != 0)
        damaged("a block's run table lies outside the block");
    qsizetype at = HeaderSize;
    // The table lists the last run first.
    for (qsizetype entry = size - 2; entry >= tableStart; entry -= 2) {
        const qsizetype countAt = qFromLittleEndian<quint16>(in + entry);
        // Each count must lie after the bytes already consumed, with room for its value byte, and
        // before the table, so runs come in order and never overlap.
        if (countAt - 1 < at || countAt >= tableStart)
            damaged("a block's run table points outside the block");
        out.literals(in + at, countAt - 1 - at);
        const Byte value = in[countAt - 1];
        at = countAt;
        // The count is read with the table's start as its end, so a wide count cannot run into the
        // table.
        out.run(value, readRunLength(in, at, tableStart));
    }
    // The bytes after the last run are literal.
    out.literals(in + at, tableStart - at);
}

void checkStatedSize(qsizetype statedSize, qsizetype blockBytes)
{
    // Sizes of 2^31 or more arrive negative through UnpackData's qint32 conversion.
    if (statedSize < 0)
        damaged("the stated size is negative");
    const qsizetype fullBlocks = statedSize / BlockSize;
    // Three full blocks and a partial one need at least 3 × 9 + 5 = 32 bytes after the size field,
    // so a short input claiming a huge size is refused before UnpackData reserves that size.
    const qsizetype smallest =
        fullBlocks * SmallestFullBlock + (statedSize % BlockSize ? SmallestPartialBlock : 0);
    if (smallest > blockBytes)
        damaged("the stated size is larger than its blocks can hold");
}

} // namespace

QByteArray PackBlock(QByteArrayView block)
{
    Q_ASSERT(!block.isEmpty() && block.size() <= BlockSize);
    const Byte* in = bytesOf(block);
    const int escape = missingByteValue(in, block.size());
    // The table form is used only when every byte value occurs in the block.
    if (escape >= 0)
        return packEscapeForm(in, block.size(), Byte(escape));
    return packTableForm(in, block.size());
}

void UnpackBlock(QByteArrayView packedBlock, QByteArray& output, qsizetype maxOutput)
{
    if (packedBlock.size() < HeaderSize)
        damaged("a block is shorter than its header");
    const Byte* in = bytesOf(packedBlock);
    const quint16 header = readLE16(packedBlock, 0);
    UnpackedWriter out(output, maxOutput);
    if (header < FirstTableHeader)
        unpackEscapeForm(in, packedBlock.size(), Byte(header), out);
    else
        unpackTableForm(in, packedBlock.size(), header, out);
}

QByteArray UnpackBlock(QByteArrayView packedBlock)
{
    QByteArray output;
    UnpackBlock(packedBlock, output);
    return output;
}

QByteArray PackData(QByteArrayView data)
{
    // The size is written into 32 bits and read back as signed, so larger data is refused.
    if (data.size() > std::numeric_limits<qint32>::max())
        throw qm::Error(QStringLiteral("A file of %1 bytes is too large to store").arg(data.size()));
    QByteArray packed;
    packed.reserve(SizeFieldSize + data.size() +
                   (data.size() / BlockSize + 1) * (BlockLengthSize + HeaderSize));
    appendLE32(packed, quint32(data.size()));
    // Empty data gives only the 4-byte size 0, so PackBlock never sees an empty block.
    for (qsizetype from = 0; from < data.size(); from += BlockSize) {
        const QByteArray block = PackBlock(data.sliced(from, qMin(BlockSize, data.size() - from)));
        appendLE16(packed, quint16(block.size()));
        packed.append(block);
    }
    return packed;
}

QByteArray UnpackData(QByteArrayView packed)
{
    if (packed.size() < SizeFieldSize)
        damaged("the packed data is shorter than its size field");
    const qsizetype statedSize = qint32(readLE32(packed, 0));
    checkStatedSize(statedSize, packed.size() - SizeFieldSize);
    QByteArray data;
    data.reserve(statedSize);
    for (qsizetype at = SizeFieldSize; at < packed.size();) {
        if (packed.size() - at < BlockLengthSize)
            damaged("a block length runs past the end");
        const qsizetype blockLength = readLE16(packed, at);
        at += BlockLengthSize;
        if (blockLength > packed.size() - at)
            damaged("a block runs past the end");
        // Every block but the last must give BlockSize bytes, and the last gives the remainder:
        // with a stated size of BlockSize + 10, the first block gives BlockSize, the second 10,
        // and a third is refused.
        const qsizetype expected = qMin(BlockSize, statedSize - data.size());
        if (expected == 0)
            damaged("there are more blocks than the stated size needs");
        const qsizetype before = data.size();
        UnpackBlock(packed.sliced(at, blockLength), data, expected);
        // The writer already refuses bytes beyond expected, so only a block that stops short is
        // caught here.
        if (data.size() - before != expected)
            damaged("a block unpacks to fewer bytes than stated");
        at += blockLength;
    }
    // Catches blocks that end before the stated size is reached.
    if (data.size() != statedSize)
        damaged("the blocks unpack to fewer bytes than stated");
    return data;
}

} // namespace FSSFPack
