// Reading a small file whose name comes from outside (a settings hive, a data link).
// Only a regular file of bounded size is read: the file is opened without blocking, so
// a FIFO does not wait for a writer, and checked after opening, so a name swapped for a
// device or a link to one between a check and the open cannot feed the reader without
// end.
#pragma once

#include <QByteArray>
#include <QString>

namespace qm::platform {

struct SmallFile
{
    enum Status
    {
        Read,
        Missing,
        TooLarge,
        Unreadable
    };
    Status status = Missing;
    QByteArray bytes; // the content when Read
    QString reason;   // the system's or our own text otherwise
};

SmallFile readSmallFile(const QString& path, qint64 maximumSize);

} // namespace qm::platform
