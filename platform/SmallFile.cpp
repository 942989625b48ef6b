/*
 * Reads a whole file into memory only when the opened descriptor is a regular file within the size
 * limit. readSmallFile opens the path, checks the open descriptor with fstat and hands it to
 * readOpened, which loops on read. Every failure becomes a SmallFile with a status and a reason
 * text.
 */
#include "platform/SmallFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {

namespace {

SmallFile failure(SmallFile::Status status, const QString& reason)
{
    return SmallFile{status, {}, reason};
}

SmallFile systemFailure(int code)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(code));
    // Only a missing name (ENOENT) counts as Missing; permission errors, I/O errors and every
    // other code read as Unreadable.
    return failure(code == ENOENT ? SmallFile::Missing : SmallFile::Unreadable, reason);
}

QString tooLarge(qint64 maximumSize)
{
    return QStringLiteral("larger than %1 bytes").arg(maximumSize);
}

// Reads to the end, a little beyond the limit at most: the file may grow while it is read.
SmallFile readOpened(int fd, qint64 maximumSize)
{
    QByteArray bytes;
    char piece[64 * 1024];
    // The loop stops once more than maximumSize bytes are held, so at most one 64 KiB piece past
    // the limit is read.
    while (bytes.size() <= maximumSize) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemFailure(errno);
        if (got == 0)
            return SmallFile{SmallFile::Read, bytes, {}};
        bytes.append(piece, got);
    }
    return failure(SmallFile::TooLarge, tooLarge(maximumSize));
}

} // namespace

SmallFile readSmallFile(const QString& path, qint64 maximumSize)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemFailure(errno);
    struct stat info
    {
    };
    SmallFile result;
    if (::fstat(fd, &info) != 0)
        result = systemFailure(errno);
    else if (!S_ISREG(info.st_mode))
        result = failure(SmallFile::Unreadable, QStringLiteral("not a regular file"));
    else if (info.st_size > maximumSize)
        result = failure(SmallFile::TooLarge, tooLarge(maximumSize));
    else
        result = readOpened(fd, maximumSize);
    ::close(fd);
    return result;
}

} // namespace qm::platform
