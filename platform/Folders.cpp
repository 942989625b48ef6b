#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {

namespace {

QString environmentFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : fallback;
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A folder is private when it is a real folder owned by us that nobody else may enter.
bool isPrivateFolder(const QString& path, QString* error)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        if (error)
            *error = QStringLiteral("%1 is not a folder of this user").arg(path);
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    return true;
}

} // namespace

QString currentDirectory()
{
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return {};
    return QFile::decodeName(buffer);
}

QString userConfigFolder()
{
    return environmentFolder("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString machineConfigFolder()
{
    const QStringList folders = qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        if (QDir::isAbsolutePath(folder))
            return QDir::cleanPath(folder);
    }
    return QStringLiteral("/etc/xdg");
}

QString userDataFolder()
{
    return environmentFolder("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QString systemDataFolder()
{
    return QStringLiteral("/usr/share");
}

QString systemLibraryFolder()
{
    return QStringLiteral("/usr/lib");
}

QString privateTempFolder(QString* error)
{
    const QString base = environmentFolder("TMPDIR", QStringLiteral("/tmp"));
    const QString folder = base + QStringLiteral("/qmconcurrentusers-%1").arg(::geteuid());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = systemError(errno);
        return {};
    }
    return isPrivateFolder(folder, error) ? folder : QString();
}

QString privateRuntimeFolder(QString* error)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, nullptr))
        return QDir::cleanPath(runtime);
    return privateTempFolder(error);
}

bool makeFolderPath(const QString& path, QString* error)
{
    const QString clean = QDir::cleanPath(path);
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(clean).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        if (error)
            *error = systemError(ENOTDIR);
        return false;
    }
    const qsizetype slash = clean.lastIndexOf(u'/');
    if (slash > 0 && !makeFolderPath(clean.left(slash), error))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0755) != 0 && errno != EEXIST) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    return true;
}

} // namespace qm::platform
