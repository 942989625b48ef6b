// A small file system without room, for tests of writes that fail as they do on a full
// disk. The test process first moves into a mount namespace of its own, so the tmpfs it
// mounts is seen only by it and the programs it starts, and goes away with them even when
// the test dies. Mounting needs root (as CI runs the tests); elsewhere the test is
// skipped with the reason.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class FullFileSystem
{
public:
    // Mounts an empty file system of a few pages on `folder`, which is made when missing.
    explicit FullFileSystem(const QString& folder) : m_folder(QDir::cleanPath(folder))
    {
        QDir().mkpath(m_folder);
        m_unavailable = privateMounts();
        if (m_unavailable.isEmpty() && ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs",
                                               MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0)
            m_unavailable = failure("mounting a tmpfs");
        m_mounted = m_unavailable.isEmpty();
    }
    ~FullFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    // Why there is no such file system; empty when it is mounted.
    const QString& unavailable() const { return m_unavailable; }
    const QString& folder() const { return m_folder; }
    QString filePath(const QString& name) const { return m_folder + u'/' + name; }

    // Takes all the room that is left but `pagesLeft` pages, so that a small file (a
    // lock file, say) can still be written where a larger one cannot.
    void fill(int pagesLeft = 0) const
    {
        const QByteArray filler = QFile::encodeName(filePath(QStringLiteral(".filler")));
        const int handle = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        QVERIFY(handle >= 0);
        const QByteArray chunk(4096, 'f');
        while (::write(handle, chunk.constData(), chunk.size()) > 0) {
        }
        const off_t size = ::lseek(handle, 0, SEEK_END);
        const off_t spare = off_t(pagesLeft) * ::sysconf(_SC_PAGESIZE);
        QVERIFY(size >= spare && ::ftruncate(handle, size - spare) == 0);
        ::close(handle);
    }

private:
    static QString failure(const char* what)
    {
        return QStringLiteral("no small full file system (%1: %2)")
            .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    }

    // Once per process: mounts made afterwards stay out of the machine's namespace.
    static QString privateMounts()
    {
        static const QString reason = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return failure("a mount namespace of its own");
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return failure("private mounts");
            return QString();
        }();
        return reason;
    }

    QString m_folder;
    QString m_unavailable;
    bool m_mounted = false;
};

// Skips the test where no full file system can be had.
#define QM_REQUIRE_FULL_FILE_SYSTEM(disk)                                                                    \
    do {                                                                                                     \
        if (!(disk).unavailable().isEmpty())                                                                 \
            QSKIP(qPrintable((disk).unavailable()));                                                         \
    } while (false)
