// The settings store over the two hives: the branch made from the start folder, the
// read preference, the write to both hives with the marker on a refused machine-wide
// write, the registry's length limits, and damaged hives.
#include "platform/Error.h"
#include "platform/RegistryHive.h"
#include "services/QuellmarTools.h"
#include "support/FullFileSystem.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>

// Each slot starts with both hive files removed and the XDG variables put back, so a slot that
// breaks a hive path cannot affect the next one.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private:
    // Its ErrorMsg value in the user hive holds the reason a machine-wide write failed.
    const QString markerKey = QStringLiteral("SOFTWARE\\Quellmar\\ERROR_WRITING_TO_LOCAL_MACHINE");
    // Saved in initTestCase and restored in init, since several slots point these variables below
    // /dev/null.
    QByteArray m_configDirs;
    QByteArray m_configHome;

    // Builds a full key the way the settings are stored: the product root, the branch made from
    // the start folder, then the section.
    QString keyPath(const QString& section) const
    {
        return QStringLiteral("SOFTWARE\\Quellmar\\") + RegistryBranch + section;
    }

    // QFile::remove leaves folders, so a folder at a hive's place needs its own removal.
    static void removeHives()
    {
        for (THKey root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            QFile::remove(qm::platform::hiveFilePath(root));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Saved before InitPaths so init can restore the environment the run started with.
        m_configDirs = qgetenv("XDG_CONFIG_DIRS");
        m_configHome = qgetenv("XDG_CONFIG_HOME");
        InitPaths();
    }

    void init()
    {
        qputenv("XDG_CONFIG_DIRS", m_configDirs);
        qputenv("XDG_CONFIG_HOME", m_configHome);
        removeHives();
    }

    void branchIsMadeFromStartFolder_data()
    {
        QTest::addColumn<QString>("startDir");
        QTest::addColumn<QString>("branch");
        // Slashes and blanks become '_' and the trailing slash one backslash: "/opt/QM Stat/"
        // gives "_opt_QM_Stat\".
        QTest::newRow("blanks") << "/opt/QM Stat/"
                                << "_opt_QM_Stat\\";
        QTest::newRow("root") << "/"
                              << "\\";
        // A colon is dropped, not replaced: "c:" adds just "c".
        QTest::newRow("colon") << "/mnt/c:/app/"
                               << "_mnt_c_app\\";
        // A missing trailing slash gives the same branch as a present one.
        QTest::newRow("no trailing slash") << "/srv/qm"
                                           << "_srv_qm\\";
    }

    void branchIsMadeFromStartFolder()
    {
        QFETCH(QString, startDir);
        QFETCH(QString, branch);
        QCOMPARE(RegistryBranchFor(startDir), branch);
    }

    void initPathsSetsFolders()
    {
        // Set beforehand to show that InitPaths empties it.
        ConnectionString = QStringLiteral("Provider=x");
        InitPaths();
        // StartDir is the current folder with a trailing '/'.
        QCOMPARE(StartDir, QDir::currentPath() + u'/');
        QCOMPARE(DataLinksDir,
                 qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quellmar/Data Links/"));
        QVERIFY(WindowsDir.endsWith(u'/') && SystemDir.endsWith(u'/'));
        QVERIFY(ConnectionString.isEmpty());
    }

    void readPrefersCurrentUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("expected");
        // A null QString means that hive is not written at all; empty or blank strings are
        // written.
        QTest::newRow("machine only") << QString() << "m"
                                      << "m";
        QTest::newRow("both") << "u"
                              << "m"
                              << "u";
        // A value of blanks only counts as absent, so the machine value is read.
        QTest::newRow("user blank") << "   "
                                    << "m"
                                    << "m";
        // Blanks matter only for telling absence; a value with content comes back with them.
        QTest::newRow("surrounding blanks kept") << " u "
                                                 << "m"
                                                 << " u ";
        // With no usable value in either hive the read returns the text ERROR.
        QTest::newRow("nowhere") << QString() << QString() << "ERROR";
        QTest::newRow("both blank") << " "
                                    << "\t"
                                    << "ERROR";
    }

    void readPrefersCurrentUser()
    {
        QFETCH(QString, user);
        QFETCH(QString, machine);
        QFETCH(QString, expected);
        const QString key = keyPath(QStringLiteral("DataProvider"));
        if (!user.isNull())
            QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("DefaultDataProvider"), user));
        if (!machine.isNull())
            QVERIFY(
                WriteRegistryString(HKEY_LOCAL_MACHINE, key, QStringLiteral("DefaultDataProvider"), machine));
        QCOMPARE(ReadSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider")),
                 expected);
    }

    void writeGoesToBothHives()
    {
        WriteSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"),
                     QStringLiteral("a.udl"));
        for (THKey root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            QCOMPARE(ReadRegistryString(root, keyPath(QStringLiteral("DataProvider")),
                                        QStringLiteral("DefaultDataProvider")),
                     QStringLiteral("a.udl"));
        // The marker stays absent when both writes succeed.
        QVERIFY(ReadRegistryString(HKEY_CURRENT_USER, markerKey, QStringLiteral("ErrorMsg")).isEmpty());
    }

    void namesCompareWithoutCase()
    {
        // Key path and value name are found in any letter case.
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Quellmar\\Key"),
                                    QStringLiteral("Value"), QStringLiteral("1")));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("software\\QUELLMAR\\key"),
                                    QStringLiteral("VALUE")),
                 QStringLiteral("1"));
    }

    void refusedMachineWriteLeavesMarker()
    {
        // Running as root, file modes cannot refuse the write: put the machine hive below
        // a path whose parent is a file.
        qputenv("XDG_CONFIG_DIRS", "/dev/null/xdg");
        WriteSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"),
                     QStringLiteral("b.udl"));
        // The read still finds the value in the user hive.
        QCOMPARE(ReadSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider")),
                 QStringLiteral("b.udl"));
        // The marker holds the system's own text for the error number.
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, markerKey, QStringLiteral("ErrorMsg")),
                 QString::fromLocal8Bit(strerror(ENOTDIR)));
    }

    void bothRefusedWritesNoMarker()
    {
        qputenv("XDG_CONFIG_DIRS", "/dev/null/xdg");
        qputenv("XDG_CONFIG_HOME", "/dev/null/home");
        WriteSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"),
                     QStringLiteral("c.udl"));
        // Restored before the check so hiveFilePath names the usual user hive, where no marker may
        // have been created.
        qputenv("XDG_CONFIG_HOME", m_configHome);
        QVERIFY(!QFile::exists(qm::platform::hiveFilePath(HKEY_CURRENT_USER)));
    }

    void valueLengthLimit()
    {
        const QString key = keyPath(QStringLiteral("Limits"));
        const QString longest(1024, u'x');
        // 1024 characters round-trip; one more is still written with success but reads back empty.
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v"), longest));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v")), longest);
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v"), longest + u'x'));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v")), QString());
    }

    void awkwardTextsRoundTrip()
    {
        // Brackets and backslashes in the section, '[', '=' and a backslash in the name, and line
        // breaks, '=', ';' and non-ASCII letters in the value must all survive the file format.
        const QString key = keyPath(QStringLiteral("Odd]\\[Section"));
        const QString name = QStringLiteral("[a=b\\n");
        const QString value = QStringLiteral("line1\nline2\r=\\[x]; åäö");
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, name, value));
        // A second value in the same section shows the first one's escaping does not spill into
        // its neighbour.
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("other"), QStringLiteral("o")));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, name), value);
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("other")), QStringLiteral("o"));
    }

    void damagedHiveReadsEmptyAndIsKept()
    {
        const QString path = qm::platform::hiveFilePath(HKEY_CURRENT_USER);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // The third line has no '=', which makes the whole hive unreadable: even the well-formed
        // kept=1 reads as empty.
        const QByteArray damaged("[SOFTWARE\\Quellmar\\x]\nkept=1\nthis line is not a value\n");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();

        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Quellmar\\x"),
                                    QStringLiteral("kept")),
                 QString());
        // A write to the damaged hive is refused with a reason in LastRegistryError, and the file
        // keeps its bytes.
        QVERIFY(!WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Quellmar\\x"),
                                     QStringLiteral("new"), QStringLiteral("2")));
        QVERIFY(!LastRegistryError.isEmpty());
        QCOMPARE(readFile(path), damaged);
    }

    // Whatever stands at a hive's place that is not a regular file of a hive's size reads
    // as empty at once (a FIFO would block an open, a device never end) and is left
    // exactly as it was by a write, which reports the reason.
    void onlyRegularFilesAreHives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "not a regular file";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "not a regular file";
        QTest::newRow("folder") << "folder"
                                << "not a regular file";
        QTest::newRow("oversized file") << "large"
                                        << "larger than";
    }

    void onlyRegularFilesAreHives()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString path = qm::platform::hiveFilePath(HKEY_CURRENT_USER);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Eight bytes of section and value, then 5 MiB (5,242,880 bytes) of ';', enough for the
        // "larger than" refusal.
        const QByteArray large = "[k]\nv=1\n" + QByteArray(5 * 1024 * 1024, ';');
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(path));
        else
            writeFile(path, large);
        // Kept to show that the write neither replaced what stands at the path nor changed its
        // kind.
        const QFileInfo before(path);

        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("k"), QStringLiteral("v")), QString());
        QVERIFY(!WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("k"), QStringLiteral("v"),
                                     QStringLiteral("2")));
        QVERIFY2(LastRegistryError.contains(reason), qPrintable(LastRegistryError));

        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.isFile(), before.isFile());
        if (kind == u"large")
            QCOMPARE(readFile(path), large);
        // removeHives would leave this folder behind, so it is removed here.
        if (kind == u"folder")
            QDir(path).removeRecursively();
    }

    // A rewrite changes the value's own line only: comments, blank lines, the order and
    // the line ends (LF or CR LF, as a hive edited on another system has) stay as they were.
    void rewritingKeepsTheRestOfTheHive_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }

    void rewritingKeepsTheRestOfTheHive()
    {
        QFETCH(QByteArray, lineEnd);
        // Joins the lines with the row's line end and ends the last line too.
        const auto hive = [&lineEnd](QByteArrayList lines) {
            return lines.join(lineEnd) + lineEnd;
        };
        const QString path = qm::platform::hiveFilePath(HKEY_CURRENT_USER);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeFile(path, hive({"; the user's own notes", "", "[A]", "; about x", "x=1", "", "[B]", "y=2"}));

        // A lower-case section and an upper-case name still find x=1.
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("a"), QStringLiteral("X")),
                 QStringLiteral("1"));
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("A"), QStringLiteral("x"),
                                    QStringLiteral("10")));
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("A"), QStringLiteral("z"),
                                    QStringLiteral("3")));
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("C"), QStringLiteral("w"),
                                    QStringLiteral("4")));
        // x is rewritten in place, z follows A's last value ahead of the blank line, and the new
        // section C is appended at the end without a blank line.
        QCOMPARE(readFile(path), hive({"; the user's own notes", "", "[A]", "; about x", "x=10", "z=3", "",
                                       "[B]", "y=2", "[C]", "w=4"}));
    }

    // A write that reaches neither hive says so, with both hives' reasons; one that
    // reaches the user's hive only is the usual case and leaves the marker.
    void writeReachingNoHiveIsReported()
    {
        // At first only the machine hive is broken.
        qputenv("XDG_CONFIG_DIRS", "/dev/null/xdg");
        QString failure;
        // A write that reaches the user hive counts as success and leaves failure empty.
        QVERIFY(WriteSetting(QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("1"), &failure));
        QVERIFY(failure.isEmpty());
        // Now both hives are broken; init restores the variable for the next slot.
        qputenv("XDG_CONFIG_HOME", "/dev/null/home");
        QVERIFY(!WriteSetting(QStringLiteral("S"), QStringLiteral("n"), QStringLiteral("2"), &failure));
        QVERIFY2(failure.contains(u"/dev/null/home") && failure.contains(u"/dev/null/xdg"),
                 qPrintable(failure));
    }

    // Many values under one key, as the licences owned of many programs are kept: each is
    // found in any letter case, the later of two spellings of a name wins, a rewrite
    // changes its own line only and a new value goes after the key's last one.
    void manyValuesUnderOneKey()
    {
        const QString hive = qm::platform::hiveFilePath(HKEY_CURRENT_USER);
        const QString key = keyPath(QStringLiteral("Many"));
        // Backslashes in the section header are doubled, as the store expects them.
        QByteArray text = "[" + QString(key).replace(u'\\', QStringLiteral("\\\\")).toUtf8() + "]\n";
        constexpr int count = 20000;
        for (int value = 0; value < count; ++value)
            text += "v" + QByteArray::number(value) + "=" + QByteArray::number(value) + "\n";
        // A second spelling of v7, after all the others, which the read must prefer.
        text += "V7=late\n";
        QVERIFY(QDir().mkpath(QFileInfo(hive).absolutePath()));
        writeFile(hive, text);

        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("V0")), QStringLiteral("0"));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key.toLower(), QStringLiteral("v19999")),
                 QStringLiteral("19999"));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v7")), QStringLiteral("late"));
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("V5"), QStringLiteral("five")));
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("new"), QStringLiteral("1")));
        // Only the V5 line changes, taking the name's new spelling; new=1 goes after the key's
        // last value, which here ends the file.
        text.replace("\nv5=5\n", "\nV5=five\n");
        QCOMPARE(readFile(hive), text + "new=1\n");
    }

    // On a full disk the hive stays as it was and the failure names it; where not even the
    // lock file fits, the reason is the lock, never another program.
    void aFullDiskKeepsTheHive_data()
    {
        QTest::addColumn<int>("pagesLeft");
        QTest::addColumn<QString>("reason");
        QTest::newRow("room for the lock file only") << 1 << QStringLiteral("Unable to replace");
        QTest::newRow("no room at all") << 0 << QStringLiteral("no lock file can be written");
    }

    void aFullDiskKeepsTheHive()
    {
        QFETCH(int, pagesLeft);
        QFETCH(QString, reason);
        const QString hive = qm::platform::hiveFilePath(HKEY_CURRENT_USER);
        const FullFileSystem disk(QFileInfo(hive).absolutePath());
        QM_REQUIRE_FULL_FILE_SYSTEM(disk);
        const QString key = keyPath(QStringLiteral("S"));
        // The first write comes before the disk is filled, so the hive exists with known bytes.
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("a"), QStringLiteral("1")));
        const QByteArray before = readFile(hive);
        disk.fill(pagesLeft);

        QString error;
        // writeHiveValue is called directly to get its error text, which must name the hive path
        // and the row's reason.
        QVERIFY(!qm::platform::writeHiveValue(HKEY_CURRENT_USER, key, QStringLiteral("b"),
                                              QStringLiteral("2"), &error));
        QVERIFY2(error.contains(hive) && error.contains(reason), qPrintable(error));
        QCOMPARE(readFile(hive), before);
    }

    void tempFolderIsPrivate()
    {
        const QString folder = GetTempFolder();
        QVERIFY(folder.endsWith(u'/'));
        const QFileInfo info(folder);
        QVERIFY(info.isDir() && !info.isSymLink());
        // Group and others get no permission bits at all.
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());
    }

    // A link planted at the folder's name is never followed: a folder of the user's own
    // beside it serves instead.
    void tempFolderNeverFollowsAPlantedSymlink()
    {
        const QString folder = GetTempFolder();
        // The folder is removed so a link can be planted at its name, without the trailing slash.
        QVERIFY(QDir(folder).removeRecursively());
        // The link points at the shared temporary folder.
        QVERIFY(QFile::link(QDir::tempPath(), folder.chopped(1)));
        const QString instead = GetTempFolder();
        // The replacement is a sibling named after the folder with a '-' suffix, and it is not a
        // link.
        QVERIFY2(instead.startsWith(folder.chopped(1) + u'-'), qPrintable(instead));
        QVERIFY(!QFileInfo(instead.chopped(1)).isSymLink());
        QVERIFY(QFileInfo(folder.chopped(1)).isSymLink());
        QVERIFY(QFile::remove(folder.chopped(1)));
    }
};

// Runs on a QCoreApplication; no widget is needed.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "TestSettingsStore.moc"
