// qmtool demo-database against settings hives that are no files: the command neither
// hangs nor feeds on them, leaves them as they were, and says that the default data
// provider reached no hive.
#include "support/QmtoolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestDemoDatabaseCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hivesThatAreNoFilesAreReported_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("link to /dev/zero") << false;
    }

    void hivesThatAreNoFilesAreReported()
    {
        QFETCH(bool, fifo);
        // Both paths come from the environment; XDG_CONFIG_DIRS is used here as one folder, not a
        // list.
        const QStringList hives{
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Quellmar/registry.ini"),
            qEnvironmentVariable("XDG_CONFIG_DIRS") + QStringLiteral("/Quellmar/registry.ini")};
        for (const QString& hive : hives) {
            // Removed first because mkfifo and link fail when the name already exists, e.g. from
            // the previous row.
            QFile::remove(hive);
            QVERIFY(QDir().mkpath(QFileInfo(hive).path()));
            // Opening a FIFO with no writer blocks, and a link to /dev/zero reads without end: one
            // tests for hanging, the other for feeding.
            if (fifo)
                QCOMPARE(::mkfifo(QFile::encodeName(hive).constData(), 0600), 0);
            else
                QVERIFY(QFile::link(QStringLiteral("/dev/zero"), hive));
        }
        QTemporaryDir dir;
        const QmtoolResult result =
            runQmtool({"demo-database", dir.filePath(QStringLiteral("demo.db")), "--data-link", "demo"});
        // Status 1 with the "not a regular file" reason shows that the default data provider
        // reached no hive.
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains("not a regular file"), result.err.constData());
        for (const QString& hive : hives) {
            struct stat info
            {
            };
            // lstat inspects the link itself, so this shows the hive was not replaced or followed.
            QCOMPARE(::lstat(QFile::encodeName(hive).constData(), &info), 0);
            QVERIFY(fifo ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
        }
    }
};

QTEST_GUILESS_MAIN(TestDemoDatabaseCommand)
#include "TestDemoDatabaseCommand.moc"
