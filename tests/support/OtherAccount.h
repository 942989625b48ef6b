// Runs part of a test as an account that file modes apply to. As root (as CI runs) a
// folder or file without read permission is still readable, so the step runs in a forked
// child that first drops to the unprivileged account 65534 ("nobody"); as any other
// account it runs in place. The child's Qt Test checks report as usual; its verdict comes
// back as its exit status.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// True when `step` ran without a failed check. `openFolders` are made passable (not
// listable) for everyone beforehand, so the other account reaches what lies below them.
template <typename Step> bool passesAsUnprivilegedAccount(Step step, const QStringList& openFolders = {})
{
    if (::geteuid() != 0) {
        step();
        return !QTest::currentTestFailed();
    }
    for (const QString& folder : openFolders)
        ::chmod(QFile::encodeName(folder).constData(), 0711);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        step();
        std::fflush(nullptr);
        ::_exit(QTest::currentTestFailed() ? 1 : 0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}
