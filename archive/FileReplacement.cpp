/*
 * Puts a finished file in place of a destination with a single rename. replaceFile gives the
 * finished file the old file's permissions, renames it over the destination and syncs the folder.
 * When the two sit on different file systems, it copies the content into a synced temporary file
 * beside the destination and renames that instead. Failures throw qm::Error carrying the system's
 * reason.
 */
#include "archive/FileReplacement.h"

#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm::archive {

namespace {

// Used only when no destination exists yet: owner read-write, read-only for group and others.
constexpr QFileDevice::Permissions NewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr qint64 CopyChunk = 1024 * 1024;

[[noreturn]] void failReplacing(const QString& destination, const QString& reason)
{
    throw Error(QStringLiteral("Unable to replace %1: %2").arg(destination, reason));
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The rename itself must reach the disk too, or a crash could bring the old name back
// pointing at nothing.
void syncFolder(const QString& folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

// Stops when read returns 0; a read error or a short write gives false.
bool copyContent(const QString& from, QFile& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray buffer(CopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 count = source.read(buffer.data(), buffer.size());
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        if (to.write(buffer.constData(), count) != count)
            return false;
    }
}

// A finished copy of `finished` in the destination's folder, ready to be renamed.
QString copyBeside(const QString& finished, const QString& destination, QFileDevice::Permissions permissions)
{
    // If failReplacing throws, the temporary file's destructor removes it; auto-removal is turned
    // off only after the copy is complete and synced.
    QTemporaryFile copy(QFileInfo(destination).absolutePath() + QStringLiteral("/VAZXXXXXX"));
    if (!copy.open())
        failReplacing(destination, copy.errorString());
    if (!copyContent(finished, copy) || !copy.setPermissions(permissions) || !syncToDisk(copy))
        failReplacing(destination, copy.errorString());
    copy.close();
    copy.setAutoRemove(false);
    return copy.fileName();
}

bool renameOver(const QString& from, const QString& to)
{
    // std::rename replaces an existing destination in one step, which QFile::rename refuses to do.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool syncToDisk(QFile& file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

void replaceFile(const QString& finished, const QString& destination)
{
    const QFileInfo old(destination);
    const QFileDevice::Permissions permissions = old.exists() ? old.permissions() : NewFilePermissions;
    if (!QFile::setPermissions(finished, permissions))
        failReplacing(destination, systemError(errno));
    const QString folder = old.absolutePath();
    if (renameOver(finished, destination)) {
        syncFolder(folder);
        return;
    }
    // EXDEV means a cross-file-system rename; any other error stops here with the destination
    // untouched.
    if (errno != EXDEV)
        failReplacing(destination, systemError(errno));
    const QString copy = copyBeside(finished, destination, permissions);
    if (!renameOver(copy, destination)) {
        // Saved before QFile::remove can change errno.
        const int error = errno;
        QFile::remove(copy);
        failReplacing(destination, systemError(error));
    }
    syncFolder(folder);
    QFile::remove(finished);
}

} // namespace qm::archive
