/*
 * Checks a program file's owner and group/other write bits, with POSIX stat or with Qt file info,
 * and can narrow a file's mode to the user alone.
 */
#include "platform/ProgramFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::platform {

bool isTrustedProgramFile(const QString& path)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link is not a regular file and fails the check.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const bool trustedOwner = info.st_uid == ::geteuid() || info.st_uid == 0;
    return S_ISREG(info.st_mode) && trustedOwner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString trustedProgramOrEmpty(const QString& path)
{
    // canonicalFilePath resolves links and is empty for a missing file; the checks apply to the
    // final target, but the path is returned as given.
    const QString target = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    const QFileInfo info(target);
    if (target.isEmpty() || !info.isFile() || !info.isExecutable())
        return {};
    const bool trustedOwner = info.ownerId() == 0 || info.ownerId() == ::getuid();
    const bool othersMayWrite = info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther);
    return trustedOwner && !othersMayWrite ? path : QString();
}

QString trustedProgramOnPath(const QString& name)
{
    return trustedProgramOrEmpty(QStandardPaths::findExecutable(name));
}

bool makePrivateProgram(const QString& path)
{
    // S_IRWXU alone leaves mode 0700.
    return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

} // namespace qm::platform
