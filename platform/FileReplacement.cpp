#include "platform/FileReplacement.h"

#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qm::platform {

namespace {

constexpr qint64 CopyChunk = 1024 * 1024;
// QTemporaryFile replaces the six X of a name template with letters and digits.
const QString RandomPart = QStringLiteral("XXXXXX");
const QString ReplacementMark = QStringLiteral(".VAZ");
constexpr int MaxNameBytes = 255;
constexpr mode_t DefaultUmask = 022;
const QString CannotCreate = QStringLiteral("Cannot create file \"%1\": %2");

// Taken before main: files written earlier than this belong to processes that are gone
// or to ones that keep them locked.
const auto processStarted = std::chrono::system_clock::now();

[[noreturn]] void failReplacing(const QString& destination, const QString& reason)
{
    throw Error(QStringLiteral("Unable to replace %1: %2").arg(destination, reason));
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The umask cannot be read without changing it, except from the kernel's status file.
mode_t ordinaryFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t umask = DefaultUmask;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                umask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return 0666 & ~umask;
}

// The mode of the regular file being replaced; a link there is replaced, not followed.
mode_t permissionsFor(const QString& destination)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(destination).constData(), &info) == 0 && S_ISREG(info.st_mode))
        return info.st_mode & 0777;
    return ordinaryFileMode();
}

// Qt's "user" permissions are the owner's on this system.
constexpr std::pair<QFileDevice::Permission, mode_t> permissionBits[] = {
    {QFileDevice::ReadOwner, S_IRUSR}, {QFileDevice::WriteOwner, S_IWUSR}, {QFileDevice::ExeOwner, S_IXUSR},
    {QFileDevice::ReadUser, S_IRUSR},  {QFileDevice::WriteUser, S_IWUSR},  {QFileDevice::ExeUser, S_IXUSR},
    {QFileDevice::ReadGroup, S_IRGRP}, {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
    {QFileDevice::ReadOther, S_IROTH}, {QFileDevice::WriteOther, S_IWOTH}, {QFileDevice::ExeOther, S_IXOTH}};

mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    for (const auto& [permission, bit] : permissionBits) {
        if (permissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

QFileDevice::Permissions permissionsOf(mode_t mode)
{
    QFileDevice::Permissions permissions;
    for (const auto& [permission, bit] : permissionBits) {
        if (mode & bit)
            permissions |= permission;
    }
    return permissions;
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

// Stops at a failed write, which the replacement's commit reports.
void copyContent(const QString& from, ReplacementFile& to, const QString& destination)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        failReplacing(destination, source.errorString());
    QByteArray buffer(CopyChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 count = source.read(buffer.data(), buffer.size());
        if (count < 0)
            failReplacing(destination, source.errorString());
        if (count == 0 || to.file().write(buffer.constData(), count) != count)
            return;
    }
}

bool renameOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Renames `finished` over `destination` in the same folder; errno tells why it failed.
bool putInPlace(const QString& finished, const QString& destination, mode_t mode)
{
    if (::chmod(QFile::encodeName(finished).constData(), mode) != 0 || !renameOver(finished, destination))
        return false;
    syncFolder(QFileInfo(destination).absolutePath());
    return true;
}

// The destination's file name, cut so that the name of a replacement still fits.
QString replacementPrefix(const QString& destination)
{
    QString name = QFileInfo(destination).fileName();
    const qsizetype room = MaxNameBytes - ReplacementMark.size() - RandomPart.size();
    while (QFile::encodeName(name).size() > room)
        name.chop(1);
    return name + ReplacementMark;
}

void removeStaleReplacements(const QString& destination)
{
    removeStaleFiles(QFileInfo(destination).absolutePath(), replacementPrefix(destination));
}

bool writtenBeforeThisProcess(const struct stat& info)
{
    const auto written =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return written < processStarted;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeIfStale(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat seen
    {
    };
    if (::lstat(name.constData(), &seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid() ||
        !writtenBeforeThisProcess(seen))
        return;
    const int handle = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return;
    struct stat opened
    {
    };
    // The lock is free only when no process is writing the file any more.
    if (::fstat(handle, &opened) == 0 && sameFile(seen, opened) && ::flock(handle, LOCK_EX | LOCK_NB) == 0)
        ::unlink(name.constData());
    ::close(handle);
}

} // namespace

bool syncToDisk(QFile& file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

qint64 CheckedFile::writeData(const char* data, qint64 length)
{
    errno = 0;
    const qint64 written = QFile::writeData(data, length);
    // A short write sets no error on the device; the system call that ended it set errno.
    if (written != length && m_writeFailure.isEmpty())
        m_writeFailure = error() != NoError ? errorString() : systemError(errno != 0 ? errno : EIO);
    return written;
}

void replaceFile(const QString& finished, const QString& destination)
{
    removeStaleReplacements(destination);
    if (putInPlace(finished, destination, permissionsFor(destination)))
        return;
    if (errno != EXDEV)
        failReplacing(destination, systemError(errno));
    ReplacementFile copy(destination);
    copyContent(finished, copy, destination);
    copy.commit();
    QFile::remove(finished);
}

void removeStaleFiles(const QString& folder, const QString& prefix)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.size() == prefix.size() + RandomPart.size() && name.startsWith(prefix))
            removeIfStale(dir.filePath(name));
    }
}

void lockInUse(QFile& file)
{
    ::flock(file.handle(), LOCK_EX | LOCK_NB);
}

ReplacementFile::ReplacementFile(const QString& destination) : m_destination(destination)
{
    removeStaleReplacements(destination);
    QTemporaryFile created(QFileInfo(destination).absolutePath() + QLatin1Char('/') +
                           replacementPrefix(destination) + RandomPart);
    created.setAutoRemove(false);
    if (!created.open())
        throw Error(CannotCreate.arg(destination, created.errorString()));
    m_file.setFileName(created.fileName());
    // Opened again before the first is closed, so the file is never without an owner.
    if (!m_file.open(QIODevice::ReadWrite)) {
        QFile::remove(created.fileName());
        throw Error(CannotCreate.arg(destination, m_file.errorString()));
    }
    lockInUse(m_file);
}

ReplacementFile::~ReplacementFile()
{
    if (m_committed)
        return;
    m_file.close();
    QFile::remove(m_file.fileName());
}

QFileDevice::Permissions ReplacementFile::permissions() const
{
    return m_permissions ? *m_permissions : permissionsOf(permissionsFor(m_destination));
}

void ReplacementFile::commit()
{
    if (!m_file.writeFailure().isEmpty())
        failReplacing(m_destination, m_file.writeFailure());
    if (!syncToDisk(m_file))
        failReplacing(m_destination, m_file.errorString());
    if (!putInPlace(m_file.fileName(), m_destination, modeOf(permissions())))
        failReplacing(m_destination, systemError(errno));
    m_committed = true;
    m_file.close();
}

void writeFileReplacing(const QString& destination, const QByteArray& bytes,
                        std::optional<QFileDevice::Permissions> permissions)
{
    ReplacementFile file(destination);
    if (permissions)
        file.setPermissions(*permissions);
    file.file().write(bytes);
    file.commit();
}

} // namespace qm::platform
