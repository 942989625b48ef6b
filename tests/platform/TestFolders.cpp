// The private temporary and runtime folders when something else is in their place: a
// name taken by another account, a file or a link never blocks the tool, and a runtime
// folder that is not private is passed over, never changed.
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm::platform;

namespace {

// Reads the mode with lstat, so for a link it gives the link's own bits and not its target's. The
// mask keeps the permission bits together with the setuid, setgid and sticky bits, so 02775 comes
// back as 02775. A path that cannot be read gives 0.
mode_t modeOf(const QString& path)
{
    // The empty braces zero the struct before lstat fills it.
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestFolders : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. The emplace drops the previous temporary directory and makes a new
    // one, so no test sees another test's folders. TMPDIR points the tool at that directory.
    // XDG_RUNTIME_DIR is cleared, so a test must set it itself if it wants a runtime folder.
    void init()
    {
        m_tmp.emplace();
        QVERIFY(m_tmp->isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
        qunsetenv("XDG_RUNTIME_DIR");
    }

    void takenNameGivesAFolderOfTheUsersOwn_data()
    {
        QTest::addColumn<QString>("taker");
        QTest::newRow("another account's folder") << "account";
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to a folder") << "link";
    }

    void takenNameGivesAFolderOfTheUsersOwn()
    {
        QFETCH(QString, taker);
        // The name the tool would normally take under TMPDIR, for example qmconcurrentusers-1000
        // for effective user 1000.
        const QString usual = m_tmp->filePath(QStringLiteral("qmconcurrentusers-%1").arg(::geteuid()));
        if (taker == QLatin1String("account")) {
            if (::geteuid() != 0)
                QSKIP("needs root to give the folder to another account");
            QVERIFY(QDir().mkdir(usual));
            // Gives the folder to account and group 65534 and then opens it to everyone. A folder
            // that anyone can write to must still not be taken over.
            QCOMPARE(::chown(QFile::encodeName(usual).constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(QFile::encodeName(usual).constData(), 0777), 0);
        } else if (taker == QLatin1String("file")) {
            QFile file(usual);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkdir(m_tmp->filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(m_tmp->filePath(QStringLiteral("elsewhere")), usual));
        }
        const mode_t takenMode = modeOf(usual);

        const QString folder = privateTempFolder();
        // Expects the name followed by a dash and six more characters, so the length is the usual
        // length plus 7.
        QVERIFY2(folder.startsWith(usual + u'-') && folder.size() == usual.size() + 7, qPrintable(folder));
        QCOMPARE(modeOf(folder), mode_t(0700));
        // A second call must give the same folder. With no runtime folder set, the runtime folder
        // is that same folder too.
        QCOMPARE(privateTempFolder(), folder);
        QCOMPARE(privateRuntimeFolder(), folder);
        QCOMPARE(modeOf(usual), takenMode);
    }

    void runtimeFolderThatIsNotPrivateIsPassedOver_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("used");
        // Only 0700 is private. 02775 lets the group write and keeps the setgid bit, and 0750 lets
        // the group read.
        QTest::newRow("0700") << 0700 << true;
        QTest::newRow("2775") << 02775 << false;
        QTest::newRow("0750") << 0750 << false;
    }

    void runtimeFolderThatIsNotPrivateIsPassedOver()
    {
        QFETCH(int, mode);
        QFETCH(bool, used);
        const QString runtime = m_tmp->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkdir(runtime));
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        // A folder that is passed over falls back to the private temporary folder.
        QCOMPARE(privateRuntimeFolder(), used ? runtime : privateTempFolder());
        // The mode is compared in full, setgid bit included, to show that the folder was left as
        // it was.
        QCOMPARE(int(modeOf(runtime)), mode);
    }

private:
    // Optional so that init can replace the directory before each test.
    std::optional<QTemporaryDir> m_tmp;
};

QTEST_GUILESS_MAIN(TestFolders)
#include "TestFolders.moc"
