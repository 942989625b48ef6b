// qmtool stats end to end: the real executable on a small SQLite database reached
// through a data link, its exact output lines, the selection options and the exits.
#include "support/QmtoolRun.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs the executable with "stats" put in front, so each row passes only its options and gets back
// the exit status and both output streams.
QmtoolResult qmtool(const QStringList& args)
{
    return runQmtool(QStringList{"stats"} + args);
}

// The connection is named "setup" and opened inside an inner block, so the database and query
// objects are gone before removeDatabase runs. A failed QVERIFY here returns from this helper
// only, but the failure is still recorded against the running test.
void createDatabase(const QString& file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(
            "CREATE TABLE LICENSELOGG (SITEIDTYP VARCHAR(20), DATUM DATETIME, USERSJUSTNU INTEGER)"));
        // O'HARA's quote is doubled for SQL. ALFA has two rows on 29 March (3 and 7), so the
        // output can show that only the day's highest count is kept.
        const char* const rows[] = {
            "('ALFA', '2024-03-29 08:00:00', 3)", "('ALFA', '2024-03-29 12:00:00', 7)",
            "('ALFA', '2024-03-31 02:30:00', 4)", "('BETA', '2024-03-31 00:00:00', 6)",
            "('BETA', '2024-04-02 23:59:59', 8)", "('O''HARA', '2024-03-30 10:00:00', 5)",
        };
        for (const char* row : rows)
            QVERIFY2(query.exec(QStringLiteral("INSERT INTO LICENSELOGG VALUES ") + QLatin1String(row)),
                     qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

// A data link as the system's editor writes it: UTF-16LE with a byte-order mark.
void writeDataLink(const QString& path, const QString& databaseFile)
{
    // %1 is the database file's path; lines end in CRLF, as the data link format has them.
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                        "Provider=SQLite;Data Source=%1\r\n")
                             .arg(databaseFile);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xFE");
    // size() counts UTF-16 code units, so the byte count is twice that.
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

class TestQmtoolStats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void prints_data();
    void prints();
    void failures_data();
    void failures();
    void helpIsACommand();
    void nonUtf8FileNameIsReportedAsSuch();

private:
    QTemporaryDir m_dir;
    QString m_dataLink;
};

// empty.sqlite is a zero-byte file, which gives a database that opens but has no LICENSELOGG
// table; the "no LICENSELOGG" failure rows point at it through empty.udl.
void TestQmtoolStats::initTestCase()
{
    createDatabase(m_dir.filePath("log.sqlite"));
    m_dataLink = m_dir.filePath("log.udl");
    writeDataLink(m_dataLink, m_dir.filePath("log.sqlite"));
    QFile empty(m_dir.filePath("empty.sqlite"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    writeDataLink(m_dir.filePath("empty.udl"), m_dir.filePath("empty.sqlite"));
}

void TestQmtoolStats::prints_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");

    // One line per program and day, with that day's peak: ALFA on 29 March shows 7, not 3.
    // Programs come in descending name order and each program's newest day first. BETA's midnight
    // row prints as the bare date 2024-03-31.
    QTest::newRow("whole range, all programs") << QStringList{}
                                               << QStringLiteral("O'HARA¤2024-03-30 10:00:00¤5¤\n"
                                                                 "BETA¤2024-04-02 23:59:59¤8¤\n"
                                                                 "BETA¤2024-03-31¤6¤\n"
                                                                 "ALFA¤2024-03-31 02:30:00¤4¤\n"
                                                                 "ALFA¤2024-03-29 08:00:00¤7¤\n");
    // In 30–31 March, ALFA's only row has 4 users, below --min 5, so it drops out. O'HARA's 5
    // stays, which shows the minimum is inclusive.
    QTest::newRow("programs, dates and minimum")
        << QStringList{"--program",  "O'HARA", "--program",  "ALFA",  "--from",
                       "2024-03-30", "--to",   "2024-03-31", "--min", "5"}
        << QStringLiteral("O'HARA¤2024-03-30 10:00:00¤5¤\n");
    // A --to day takes in its whole day: the row at 23:59:59 on 2 April is still selected.
    QTest::newRow("last day up to 23:59:59") << QStringList{"--from", "2024-04-02", "--to", "2024-04-02"}
                                             << QStringLiteral("BETA¤2024-04-02 23:59:59¤8¤\n");
    // When no row passes the filter, the command prints nothing and still exits with status 0.
    QTest::newRow("nothing selected") << QStringList{"--min", "100"} << QString();
}

void TestQmtoolStats::prints()
{
    QFETCH(QStringList, options);
    QFETCH(QString, expected);

    const QmtoolResult result = qmtool(QStringList{"--udl", m_dataLink} + options);

    QVERIFY2(result.status == 0, result.err.constData());
    QCOMPARE(QString::fromUtf8(result.out), expected);
}

void TestQmtoolStats::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing data link")
        << QStringList{"--udl", m_dir.filePath("none.udl")} << 1 << QStringLiteral("Datalänken finns inte");
    // The two empty-database rows differ by whether a range is given. Only the ranged query names
    // the data link and passes on the database's own "no such table" reply.
    QTest::newRow("no LICENSELOGG, whole range")
        << QStringList{"--udl", m_dir.filePath("empty.udl")} << 1
        << QStringLiteral("Det gick inte att ansluta ta fram lista över använda program!\r\r");
    QTest::newRow("no LICENSELOGG, given range")
        << QStringList{"--udl", m_dir.filePath("empty.udl"), "--from", "2024-01-01", "--to", "2024-01-02"}
        << 1
        << QStringLiteral("Det gick inte att uppdatera statistiken!\r\rDatabasen bakom dataleverantören "
                          "\"empty.udl\" svarade: no such table");
    // Usage errors exit with status 2, while failures met at run time (a missing link, a missing
    // table) exit with 1.
    QTest::newRow("no --udl") << QStringList{"--min", "2"} << 2 << QStringLiteral("--udl FILE is required");
    QTest::newRow("bad date") << QStringList{"--udl", m_dataLink, "--from", "29.3.2024"} << 2
                              << QStringLiteral("--from expects a date");
    QTest::newRow("days reversed") << QStringList{"--udl",      m_dataLink, "--from",
                                                  "2024-04-02", "--to",     "2024-03-29"}
                                   << 2 << QStringLiteral("--from 2024-04-02 is later than --to 2024-03-29");
    // --min accepts 1 to 1000: 0, 1001 and a non-number are all refused with the same message.
    for (const char* minimum : {"many", "0", "1001"})
        QTest::addRow("minimum %s", minimum) << QStringList{"--udl", m_dataLink, "--min", minimum} << 2
                                             << QStringLiteral("--min expects a whole number from 1 to 1000");
}

void TestQmtoolStats::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);

    expectQmtoolFailure(qmtool(args), status, message);
}

void TestQmtoolStats::helpIsACommand()
{
    // help is also accepted as a command, with no leading dashes; it must write nothing to
    // standard error and print the same text as --help.
    const QmtoolResult help = runQmtool({"help"});
    QCOMPARE(help.status, 0);
    QCOMPARE(help.err, QByteArray());
    QVERIFY(help.out.startsWith("Usage: qmtool COMMAND"));
    QCOMPARE(help.out, runQmtool({"--help"}).out);
}

// Such a name cannot pass through Qt's arguments unchanged: it is refused as what it is,
// never reported as a file that does not exist.
void TestQmtoolStats::nonUtf8FileNameIsReportedAsSuch()
{
    // The byte 0xFF can never occur in UTF-8. The file is made with ::open on the raw bytes
    // because a QString path cannot carry that byte as it is.
    const QByteArray name = QFile::encodeName(m_dir.path()) + "/data\xff.qmz";
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    QProcess shell;
    // The shell passes the byte to qmtool unchanged: printf turns \377 into 0xFF, $0 is the qmtool
    // path and $1 is the test folder.
    shell.start(QStringLiteral("/bin/sh"),
                {"-c", "exec \"$0\" stats --read \"$(printf '%s/data\\377.qmz' \"$1\")\"",
                 qEnvironmentVariable("QM_BIN_DIR") + "/qmtool", m_dir.path()});
    QVERIFY(shell.waitForFinished(120000));
    const QByteArray err = shell.readAllStandardError();
    // Status 2, with the byte shown as \xff in the message, rather than status 1 for a missing
    // file.
    QCOMPARE(shell.exitCode(), 2);
    QVERIFY2(err.contains("/data\\xff.qmz' is not UTF-8"), err.constData());
}

QTEST_GUILESS_MAIN(TestQmtoolStats)
#include "TestQmtoolStats.moc"
