// zlib streams (RFC 1950, window bits 15, memory level 8, default strategy) over Qt I/O
// devices, the pair the archive reads and writes entry data and registries with.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <functional>
#include <zlib.h>

namespace qm::archive {

// Writes one complete zlib stream into `target` at its current position. The stream is
// complete only after finish(). Reports the input consumed so far each time a full output
// buffer has gone to the target, so small contents give no reports.
class Compressor
{
public:
    static constexpr qsizetype BufferSize = 64 * 1024;
    using Progress = std::function<void(qint64 consumed)>;

    Compressor(QIODevice& target, int level, Progress onBufferWritten = {});
    ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // False on a zlib or target failure; the stream is then unusable.
    bool write(QByteArrayView input);
    bool finish();
    qint64 consumed() const { return m_consumed; }

private:
    bool run(int flush);
    bool flushBuffer(qsizetype length);

    QIODevice& m_target;
    Progress m_onBufferWritten;
    z_stream m_stream{};
    QByteArray m_buffer;
    qint64 m_consumed = 0;
    bool m_ok = false;
};

// Inflates one zlib stream read from `source`, starting at its current position and
// reading at most `sourceLimit` bytes from it, so a damaged stream never makes it read
// beyond the region it belongs to.
class Decompressor
{
public:
    Decompressor(QIODevice& source, qint64 sourceLimit);
    ~Decompressor();
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    // Up to `size` inflated bytes; fewer when the stream or the source ends, -1 on a zlib
    // data error or a read failure.
    qint64 read(char* out, qint64 size);

private:
    bool refill();

    QIODevice& m_source;
    qint64 m_sourceLeft;
    z_stream m_stream{};
    QByteArray m_input;
    bool m_ok = false;
    bool m_ended = false;
};

} // namespace qm::archive
