// Every file qmtool writes replaces its target whole or not at all: on a full disk the
// old file stays as it was and the failure is reported, and a link planted at the target
// is replaced itself, never the file it points to.
#include "support/DataLinkBytes.h"
#include "support/FullFileSystem.h"
#include "support/LicenseLogDatabase.h"
#include "support/QmtoolRun.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The placeholder each row puts where its output folder belongs.
const QString folderMark = QStringLiteral("{folder}");

QStringList inFolder(QStringList args, const QString& folder)
{
    // Replaces the placeholder inside each argument, e.g. "{folder}/out.csv" becomes the real
    // folder plus "/out.csv"; args is a copy, so the data row stays untouched.
    args.replaceInStrings(folderMark, folder);
    return args;
}

} // namespace

class TestFileWriting : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    LicenseLogDatabase m_database;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        m_database.insert({{"ALFA", "2024-03-01 10:00:00", 3}, {"BETA", "2024-03-02 11:00:00", 5}});
        // A data link to the test database, the input of the --udl rows.
        writeFile(path("log.udl"), windowsDataLinkBytes(m_database.connectionString()));
        // The log.qmz written here is the input of the --read rows.
        const QmtoolResult written =
            runQmtool({"stats", "--udl", path("log.udl"), "--write", path("log.qmz")});
        QVERIFY2(written.status == 0, written.err.constData());
        // Larger than the full file system, so the extraction's own writes fail too.
        const QmtoolResult archived =
            runQmtool({"archive", "add-stream", path("entries.qmz"), "entry.txt"}, QByteArray(100000, 'e'));
        QVERIFY2(archived.status == 0, archived.err.constData());
    }

    // Each command with the file it writes in {folder}.
    void writers_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("target");
        QTest::newRow("stats --csv") << QStringList{"stats", "--read", path("log.qmz"), "--csv",
                                                    "{folder}/out.csv"}
                                     << "out.csv";
        QTest::newRow("stats --write")
            << QStringList{"stats", "--udl", path("log.udl"), "--write", "{folder}/out.qmz"} << "out.qmz";
        QTest::newRow("overview --pdf")
            << QStringList{"overview", "--read", path("log.qmz"), "--pdf", "{folder}/out.pdf"} << "out.pdf";
        QTest::newRow("archive extract")
            << QStringList{"archive", "extract", path("entries.qmz"), "-C", "{folder}"} << "entry.txt";
    }

    // Both tests run over the same commands and targets.
    void aFullDiskKeepsTheOldFile_data() { writers_data(); }
    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, target);
        // One folder per row, named by its data tag with spaces made underscores, e.g. "stats
        // --csv" gives "stats_--csv".
        const FullFileSystem disk(path(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
        QM_REQUIRE_FULL_FILE_SYSTEM(disk);
        writeFile(disk.filePath(target), "the old content");
        // The old file is written first, so it exists before the disk fills.
        disk.fill();

        const QmtoolResult result = runQmtool(inFolder(args, disk.folder()));
        QCOMPARE(result.status, 1);
        // The failure message must name the target file.
        QVERIFY2(result.err.contains(target.toUtf8()), result.err.constData());
        QCOMPARE(readFile(disk.filePath(target)), QByteArray("the old content"));
        // Nothing besides .filler and the old target remains, so a failed write leaves no partial
        // or temporary file behind.
        QCOMPARE(filesBelow(disk.folder()), QStringList({".filler", target}));
    }

    void aLinkAtTheTargetIsReplaced_data() { writers_data(); }
    void aLinkAtTheTargetIsReplaced()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, target);
        // A plain folder here, since this test needs no full disk.
        const QString folder = path(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QDir().mkpath(folder));
        const QString victim = path(QStringLiteral("victim"));
        writeFile(victim, "someone else's file");
        // The target starts out as a symbolic link to a file outside the folder.
        QVERIFY(QFile::link(victim, folder + u'/' + target));

        const QmtoolResult result = runQmtool(inFolder(args, folder));
        QVERIFY2(result.status == 0, result.err.constData());
        const QFileInfo written(folder + u'/' + target);
        // The link itself is replaced by a regular, non-empty file, while the file it pointed to
        // keeps its content.
        QVERIFY(!written.isSymLink() && written.isFile() && written.size() > 0);
        QCOMPARE(readFile(victim), QByteArray("someone else's file"));
    }
};

QTEST_GUILESS_MAIN(TestFileWriting)
#include "TestFileWriting.moc"
