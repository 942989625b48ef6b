/*
 * Wraps zlib deflate and inflate around QIODevice objects. Compressor passes input through a fixed
 * output buffer, writes each full buffer to the target and reports how many input bytes have been
 * consumed so far. finish() must follow the last write to end the stream and write out the partly
 * filled buffer. Decompressor reads at most sourceLimit bytes from its source, refilling its input
 * buffer as inflate drains it. In both, a false ok flag stays false and makes every later call
 * fail.
 */
#include "archive/ZlibStreams.h"

#include <algorithm>
#include <limits>

namespace qm::archive {

namespace {

// 15 window bits select the largest window with the zlib header and checksum, for both deflate and
// inflate.
constexpr int WindowBits = 15;
constexpr int MemoryLevel = 8;
constexpr qsizetype InputBufferSize = 64 * 1024;
// zlib counts in uInt; larger inputs are fed in pieces.
constexpr qsizetype MaxZlibPiece = 1 << 30;

} // namespace

Compressor::Compressor(QIODevice& target, int level, Progress onBufferWritten)
    : m_target(target), m_onBufferWritten(std::move(onBufferWritten)), m_buffer(BufferSize, Qt::Uninitialized)
{
    m_ok = deflateInit2(&m_stream, level, Z_DEFLATED, WindowBits, MemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.data());
    m_stream.avail_out = uInt(BufferSize);
}

Compressor::~Compressor()
{
    deflateEnd(&m_stream);
}

bool Compressor::write(QByteArrayView input)
{
    auto data = reinterpret_cast<const Bytef*>(input.data());
    qsizetype left = input.size();
    while (m_ok && left > 0) {
        // Capping each piece at 1 << 30 keeps the uInt cast of avail_in from truncating.
        const qsizetype piece = std::min(left, MaxZlibPiece);
        m_stream.next_in = const_cast<Bytef*>(data);
        m_stream.avail_in = uInt(piece);
        if (!run(Z_NO_FLUSH))
            return false;
        data += piece;
        left -= piece;
    }
    return m_ok;
}

bool Compressor::finish()
{
    return run(Z_FINISH) && flushBuffer(BufferSize - qsizetype(m_stream.avail_out));
}

bool Compressor::run(int flush)
{
    while (m_ok) {
        const uInt before = m_stream.avail_in;
        const int status = deflate(&m_stream, flush);
        m_consumed += before - m_stream.avail_in;
        if (status == Z_STREAM_ERROR) {
            m_ok = false;
            break;
        }
        // A full output buffer is written and reset, then deflate runs again because it may still
        // hold pending output.
        if (m_stream.avail_out == 0) {
            if (!flushBuffer(BufferSize))
                break;
            if (m_onBufferWritten)
                m_onBufferWritten(m_consumed);
            continue;
        }
        // Without flushing, stop once all input is consumed; when finishing, keep going until
        // deflate reports the stream's end.
        if (flush == Z_FINISH ? status == Z_STREAM_END : m_stream.avail_in == 0)
            break;
    }
    return m_ok;
}

bool Compressor::flushBuffer(qsizetype length)
{
    m_ok = m_ok && (length == 0 || m_target.write(m_buffer.constData(), length) == length);
    m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.data());
    m_stream.avail_out = uInt(BufferSize);
    return m_ok;
}

// A negative limit counts as zero, so nothing is read.
Decompressor::Decompressor(QIODevice& source, qint64 sourceLimit)
    : m_source(source), m_sourceLeft(std::max<qint64>(sourceLimit, 0)),
      m_input(InputBufferSize, Qt::Uninitialized)
{
    m_ok = inflateInit2(&m_stream, WindowBits) == Z_OK;
}

Decompressor::~Decompressor()
{
    inflateEnd(&m_stream);
}

qint64 Decompressor::read(char* out, qint64 size)
{
    m_stream.next_out = reinterpret_cast<Bytef*>(out);
    m_stream.avail_out = uInt(std::min<qint64>(size, MaxZlibPiece));
    const uInt wanted = m_stream.avail_out;
    while (m_ok && !m_ended && m_stream.avail_out > 0) {
        if (m_stream.avail_in == 0 && !refill())
            break;
        const int status = inflate(&m_stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            m_ended = true;
        else if (status != Z_OK)
            m_ok = false;
    }
    // For example, asking for 100 bytes when inflate yields 40 and ends returns 40; the next call
    // returns 0.
    return m_ok ? qint64(wanted - m_stream.avail_out) : -1;
}

bool Decompressor::refill()
{
    if (m_sourceLeft == 0)
        return false;
    const qint64 count = m_source.read(m_input.data(), std::min<qint64>(m_sourceLeft, m_input.size()));
    if (count <= 0) {
        // End of the device is not an error; a negative count is.
        m_ok = count == 0;
        m_sourceLeft = 0;
        return false;
    }
    m_sourceLeft -= count;
    m_stream.next_in = reinterpret_cast<Bytef*>(m_input.data());
    m_stream.avail_in = uInt(count);
    return true;
}

} // namespace qm::archive
