// The settings store over the two hives: the branch made from the start folder, the
// read preference, the write to both hives with the marker on a refused machine-wide
// write, the registry's length limits, and damaged hives.
#include "platform/Error.h"
#include "services/QuellmarTools.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT

private:
    const QString markerKey = QStringLiteral("SOFTWARE\\Quellmar\\ERROR_WRITING_TO_LOCAL_MACHINE");
    QByteArray m_configDirs;
    QByteArray m_configHome;

    QString keyPath(const QString& section) const
    {
        return QStringLiteral("SOFTWARE\\Quellmar\\") + RegistryBranch + section;
    }

    static void removeHives()
    {
        for (THKey root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            QFile::remove(qm::platform::hiveFilePath(root));
    }

private Q_SLOTS:
    void initTestCase()
    {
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
        QTest::newRow("blanks") << "/opt/QM Stat/"
                                << "_opt_QM_Stat\\";
        QTest::newRow("root") << "/"
                              << "\\";
        QTest::newRow("colon") << "/mnt/c:/app/"
                               << "_mnt_c_app\\";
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
        ConnectionString = QStringLiteral("Provider=x");
        InitPaths();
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
        QTest::newRow("machine only") << QString() << "m"
                                      << "m";
        QTest::newRow("both") << "u"
                              << "m"
                              << "u";
        QTest::newRow("user blank") << "   "
                                    << "m"
                                    << "m";
        QTest::newRow("surrounding blanks kept") << " u "
                                                 << "m"
                                                 << " u ";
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
        QVERIFY(ReadRegistryString(HKEY_CURRENT_USER, markerKey, QStringLiteral("ErrorMsg")).isEmpty());
    }

    void namesCompareWithoutCase()
    {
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
        QCOMPARE(ReadSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider")),
                 QStringLiteral("b.udl"));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, markerKey, QStringLiteral("ErrorMsg")),
                 QString::fromLocal8Bit(strerror(ENOTDIR)));
    }

    void bothRefusedWritesNoMarker()
    {
        qputenv("XDG_CONFIG_DIRS", "/dev/null/xdg");
        qputenv("XDG_CONFIG_HOME", "/dev/null/home");
        WriteSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"),
                     QStringLiteral("c.udl"));
        qputenv("XDG_CONFIG_HOME", m_configHome);
        QVERIFY(!QFile::exists(qm::platform::hiveFilePath(HKEY_CURRENT_USER)));
    }

    void valueLengthLimit()
    {
        const QString key = keyPath(QStringLiteral("Limits"));
        const QString longest(1024, u'x');
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v"), longest));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v")), longest);
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v"), longest + u'x'));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("v")), QString());
    }

    void awkwardTextsRoundTrip()
    {
        const QString key = keyPath(QStringLiteral("Odd]\\[Section"));
        const QString name = QStringLiteral("[a=b\\n");
        const QString value = QStringLiteral("line1\nline2\r=\\[x]; åäö");
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, name, value));
        QVERIFY(WriteRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("other"), QStringLiteral("o")));
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, name), value);
        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("other")), QStringLiteral("o"));
    }

    void damagedHiveReadsEmptyAndIsKept()
    {
        const QString path = qm::platform::hiveFilePath(HKEY_CURRENT_USER);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray damaged("[SOFTWARE\\Quellmar\\x]\nkept=1\nthis line is not a value\n");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();

        QCOMPARE(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Quellmar\\x"),
                                    QStringLiteral("kept")),
                 QString());
        QVERIFY(!WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Quellmar\\x"),
                                     QStringLiteral("new"), QStringLiteral("2")));
        QVERIFY(!LastRegistryError.isEmpty());
        QCOMPARE(readFile(path), damaged);
    }

    void tempFolderIsPrivate()
    {
        const QString folder = GetTempFolder();
        QVERIFY(folder.endsWith(u'/'));
        const QFileInfo info(folder);
        QVERIFY(info.isDir() && !info.isSymLink());
        QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFileDevice::Permissions());
    }

    void tempFolderRefusesPlantedSymlink()
    {
        const QString folder = GetTempFolder();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(QDir::tempPath(), folder.chopped(1)));
        QVERIFY_THROWS_EXCEPTION(qm::Error, GetTempFolder());
        QVERIFY(QFile::remove(folder.chopped(1)));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "TestSettingsStore.moc"
