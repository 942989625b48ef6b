// qmtool overview and qmtool stats --csv end to end: the real executable on a small
// LICENSELOGG reached through a data link, and on a data file written from it; licences
// owned stored by this process and read by qmtool's; the usage errors and failures.
#include "services/QuellmarTools.h"
#include "statistics/LicenseCapacity.h"
#include "support/DataLinkBytes.h"
#include "support/LicenseLogDatabase.h"
#include "support/QmtoolRun.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

class TestQmtoolOverview : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    LicenseLogDatabase m_database;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    static QmtoolResult overview(const QStringList& args)
    {
        return runQmtool(QStringList{"overview"} + args);
    }

private slots:
    void initTestCase()
    {
        // Around the turn of the year: ISO week 2009-W01 runs from 29 December to 4 January.
        m_database.insert({{"ALFA", "2008-12-28 10:00:00", 3},
                           {"ALFA", "2008-12-29 09:00:00", 5},
                           {"ALFA", "2008-12-29 15:00:00", 8},
                           {"ALFA", "2009-01-04 12:00:00", 6},
                           {"ALFA", "2009-01-05 08:00:00", 2},
                           {"Ö;S", "2008-12-31 11:00:00", 4},
                           {"Ö;S", "2009-01-02 11:00:00", 7}});
        writeFile(path("log.udl"), windowsDataLinkBytes(m_database.connectionString()));
        // Stored the way the window stores it for the data provider's site; qmtool runs in
        // the same folder, so it reads the same settings branch. The data file carries the
        // number to the vendor, where the file's rows count it as their customer's.
        InitPaths();
        qm::stats::storeCapacity(qm::stats::TSiteLicences{QStringLiteral("log.udl")}, QStringLiteral("ALFA"),
                                 6);
        const QmtoolResult written =
            runQmtool({"stats", "--udl", path("log.udl"), "--write", path("log.qmz")});
        QVERIFY2(written.status == 0, written.err.constData());
    }

    void prints_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("months by default") << QStringList{}
                                           << "program;period;peak;days\n"
                                              "ALFA;2008-12;8;2\nALFA;2009-01;6;2\n"
                                              "\"Ö;S\";2008-12;4;1\n\"Ö;S\";2009-01;7;1\n";
        QTest::newRow("ISO weeks") << QStringList{"--period", "week"}
                                   << "program;period;peak;days\n"
                                      "ALFA;2008-W52;3;1\nALFA;2009-W01;8;2\nALFA;2009-W02;2;1\n"
                                      "\"Ö;S\";2009-W01;7;2\n";
        QTest::newRow("selection") << QStringList{"--period", "year",   "--program",
                                                  "ALFA",     "--from", "2009-01-01"}
                                   << "program;period;peak;days\nALFA;2009;6;2\n";
        QTest::newRow("nothing selected") << QStringList{"--min", "100"} << "program;period;peak;days\n";
        const QString sizingHeader =
            QStringLiteral("program;days;highest;p95;p90;median;capacity;days_at_capacity;peak_percent\n");
        QTest::newRow("sizing with the stored capacity")
            << QStringList{"--sizing"} << sizingHeader + "ALFA;4;8;8;8;3;6;2;133\n\"Ö;S\";2;7;7;7;4;;;\n";
        QTest::newRow("capacities given for this run")
            << QStringList{"--sizing", "--capacity", "ALFA=4", "--capacity", "Ö;S=7"}
            << sizingHeader + "ALFA;4;8;8;8;3;4;2;200\n\"Ö;S\";2;7;7;7;4;7;1;100\n";
    }

    // The data file gives the same overview as the database it was written from.
    void prints()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, expected);
        const QmtoolResult fromDatabase = overview(QStringList{"--udl", path("log.udl")} + options);
        QVERIFY2(fromDatabase.status == 0, fromDatabase.err.constData());
        QCOMPARE(QString::fromUtf8(fromDatabase.out), expected);
        const bool selects = options.contains("--program") || options.contains("--min");
        if (!selects) {
            const QmtoolResult fromFile = overview(QStringList{"--read", path("log.qmz")} + options);
            QVERIFY2(fromFile.status == 0, fromFile.err.constData());
            QCOMPARE(QString::fromUtf8(fromFile.out), expected);
        }
    }

    // The daily rows in table order: the database's newest day first, a data file's
    // rows the other way round, as reading a file inserts them.
    void statsWritesCsv()
    {
        const QByteArray header = "\xEF\xBB\xBFprogram;datum;users\r\n";
        QList<QByteArray> rows{"\"Ö;S\";2009-01-02 11:00:00;7\r\n", "\"Ö;S\";2008-12-31 11:00:00;4\r\n",
                               "ALFA;2009-01-05 08:00:00;2\r\n",    "ALFA;2009-01-04 12:00:00;6\r\n",
                               "ALFA;2008-12-29 09:00:00;8\r\n",    "ALFA;2008-12-28 10:00:00;3\r\n"};
        const QmtoolResult fromDatabase =
            runQmtool({"stats", "--udl", path("log.udl"), "--csv", path("db.csv")});
        QVERIFY2(fromDatabase.status == 0, fromDatabase.err.constData());
        QCOMPARE(fromDatabase.out, QByteArray());
        QCOMPARE(readFile(path("db.csv")), header + rows.join());
        const QmtoolResult fromFile =
            runQmtool({"stats", "--read", path("log.qmz"), "--csv", path("file.csv")});
        QVERIFY2(fromFile.status == 0, fromFile.err.constData());
        std::reverse(rows.begin(), rows.end());
        QCOMPARE(readFile(path("file.csv")), header + rows.join());
    }

    // An identifier that would retitle and recolour the terminal is printed with its
    // control characters shown as \xHH; the CSV keeps the real bytes.
    void controlCharactersArePrintedEscaped()
    {
        LicenseLogDatabase database;
        database.insert({{"\x1b]0;TITLE\x07\x1b[31m", "2009-01-02 11:00:00", 7}});
        writeFile(path("escapes.udl"), windowsDataLinkBytes(database.connectionString()));
        const QByteArray escaped = "\\x1b]0;TITLE\\x07\\x1b[31m";
        const QByteArray raw = "\x1b]0;TITLE\x07\x1b[31m";

        const QmtoolResult printed = runQmtool({"stats", "--udl", path("escapes.udl")});
        QCOMPARE(printed.out, escaped + "\xC2\xA4"
                                        "2009-01-02 11:00:00\xC2\xA4"
                                        "7\xC2\xA4\n");
        const QmtoolResult overview = runQmtool({"overview", "--udl", path("escapes.udl")});
        QCOMPARE(overview.out, "program;period;peak;days\n\"" + escaped + "\";2009-01;7;1\n");

        QCOMPARE(runQmtool({"stats", "--udl", path("escapes.udl"), "--csv", path("escapes.csv")}).status, 0);
        QCOMPARE(readFile(path("escapes.csv")),
                 "\xEF\xBB\xBFprogram;datum;users\r\n\"" + raw + "\";2009-01-02 11:00:00;7\r\n");
        // The reader would drop the leading escape character: the data file refuses the
        // identifier, naming it escaped.
        const QmtoolResult written =
            runQmtool({"stats", "--udl", path("escapes.udl"), "--write", path("escapes.qmz")});
        QCOMPARE(written.status, 1);
        QVERIFY2(written.err.contains("\"" + escaped + "\" kan inte skrivas i datafilen") &&
                     !written.err.contains('\x07') && !written.err.contains('\x1b'),
                 written.err.constData());
        QVERIFY(!QFile::exists(path("escapes.qmz")));
    }

    // --pdf writes the window's report besides printing; its text holds the programs and
    // the period table of the period given.
    void writesTheReport()
    {
        const QmtoolResult written =
            overview({"--read", path("log.qmz"), "--sizing", "--period", "week", "--pdf", path("r.pdf")});
        QVERIFY2(written.status == 0, written.err.constData());
        QVERIFY(written.out.startsWith("program;days;highest;"));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path("r.pdf"), QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString report = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString& expected :
             {QStringLiteral("ALFA"), QStringLiteral("Ö;S"), QStringLiteral("log.qmz"),
              QStringLiteral("Högsta antal per period: Vecka"), QStringLiteral("Sida 1 av 1")})
            QVERIFY2(report.contains(expected), qPrintable(report));

        const QmtoolResult refused = overview({"--read", path("log.qmz"), "--pdf", path("missing/r.pdf")});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("cannot write"), refused.err.constData());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no statistics")
            << QStringList{"overview", "--sizing"} << 2 << "--udl FILE is required";
        QTest::newRow("read with a database")
            << QStringList{"overview", "--read", path("log.qmz"), "--from", "2009-01-01"} << 2
            << "no other option";
        QTest::newRow("unknown period")
            << QStringList{"overview", "--read", path("log.qmz"), "--period", "Vecka"} << 2
            << "--period expects day, week, month, quarter or year";
        for (const char* capacity : {"ALFA", "ALFA=", "ALFA=0", "ALFA=many"})
            QTest::addRow("capacity %s", capacity)
                << QStringList{"overview", "--read", path("log.qmz"), "--capacity", capacity} << 2
                << "--capacity expects ID=N";
        QTest::newRow("missing data file")
            << QStringList{"overview", "--read", path("none.qmz")} << 1 << "cannot read " + path("none.qmz");
        QTest::newRow("missing data link")
            << QStringList{"overview", "--udl", path("none.udl")} << 1 << "Datalänken finns inte";
        QTest::newRow("days reversed") << QStringList{"overview",   "--udl", path("none.udl"), "--from",
                                                      "2024-01-02", "--to",  "2024-01-01"}
                                       << 2 << "--from 2024-01-02 is later than --to 2024-01-01";
        QTest::newRow("CSV into no folder")
            << QStringList{"stats", "--read", path("log.qmz"), "--csv", path("no/such.csv")} << 1
            << "cannot write " + path("no/such.csv");
        QTest::newRow("stats reads and writes a data file")
            << QStringList{"stats", "--read", path("log.qmz"), "--write", path("x.qmz")} << 2
            << "no other option";
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        expectQmtoolFailure(runQmtool(args), status, message);
    }
};

QTEST_GUILESS_MAIN(TestQmtoolOverview)
#include "TestQmtoolOverview.moc"
