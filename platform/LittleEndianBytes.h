// Explicit little-endian reads and writes of the fixed-size integers of binary formats.
// The reads do not check bounds: callers check the length against the data first.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

namespace qm::platform {

inline quint16 readLE16(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.data() + offset);
}

inline quint32 readLE32(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.data() + offset);
}

inline quint64 readLE64(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint64>(bytes.data() + offset);
}

inline void appendLE16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void appendLE32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace qm::platform
