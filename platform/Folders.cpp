#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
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
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        if (error)
            *error = QStringLiteral("%1 is not a private folder of this user").arg(path);
        return false;
    }
    return true;
}

// The user's own folder made private again where its mode let others in; a folder that
// is not the user's is never changed.
bool isOwnFolderMadePrivate(const QString& path)
{
    struct stat info
    {
    };
    const QByteArray name = QFile::encodeName(path);
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           ((info.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0);
}

// Where the usual name is taken by someone else: a private folder of the user named after
// it with six more characters, the first one there or a new one. Nobody else can make a
// folder that passes as the user's, and the same one is found by every process of the user.
QString folderBesideTakenName(const QString& usual, QString* error)
{
    // Once chosen, kept for the process, so that its files stay together.
    static QString chosen;
    if (chosen.startsWith(usual + u'-') && isPrivateFolder(chosen, nullptr))
        return chosen;
    const QFileInfo name(usual);
    const QStringList candidates =
        QDir(name.path())
            .entryList({name.fileName() + QStringLiteral("-??????")},
                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& candidate : candidates) {
        const QString path = name.path() + u'/' + candidate;
        if (isPrivateFolder(path, nullptr))
            return chosen = path;
    }
    QByteArray pattern = QFile::encodeName(usual + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        if (error)
            *error = systemError(errno);
        return {};
    }
    return chosen = QFile::decodeName(pattern);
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
    const QString usual = base + QStringLiteral("/qmconcurrentusers-%1").arg(::geteuid());
    if (::mkdir(QFile::encodeName(usual).constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = systemError(errno);
        return {};
    }
    return isOwnFolderMadePrivate(usual) ? usual : folderBesideTakenName(usual, error);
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
