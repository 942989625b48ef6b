// qmtool stats --write and --read end to end: the real executable on the demo database.
#include "statistics/StatisticsDataFile.h"
#include "support/QmtoolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace {

// A text that ends in '\n' splits with an empty last element; callers chop the final byte first so
// that no empty element is left.
QList<QByteArray> lines(const QByteArray& text)
{
    return text.split('\n');
}

// Starts from this process's environment and sets both LANG and LC_ALL. LC_ALL overrides every
// LC_* category, so the child runs wholly under the given locale's UTF-8 variant.
QProcessEnvironment regionalSettings(const QString& locale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), locale + QStringLiteral(".UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
    return environment;
}

} // namespace

class TestStatsDataFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // demo-database with --data-link demo puts the link under $XDG_DATA_HOME; initTestCase checks
    // that the file is there.
    QString dataLink() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quellmar/Data Links/demo.udl");
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QmtoolResult made = runQmtool({"demo-database", path("demo.db"), "--data-link", "demo"});
        QVERIFY2(made.status == 0, made.err.constData());
        QVERIFY(QFile::exists(dataLink()));
    }

    void writtenFileReadsBackInTheOppositeOrder()
    {
        const QStringList selection{"--udl", dataLink(), "--from", "2024-01-01", "--to", "2024-03-31"};
        const QmtoolResult printed = runQmtool(QStringList{"stats"} + selection);
        QCOMPARE(printed.status, 0);
        // More than ten lines, so that the reversed comparison below covers real data rather than
        // an empty or one-line output.
        QVERIFY(lines(printed.out).size() > 10);

        const QmtoolResult written =
            runQmtool(QStringList{"stats"} + selection + QStringList{"--write", path("out.qmz")});
        QVERIFY2(written.status == 0, written.err.constData());
        // --write sends the rows to the file only; nothing goes to standard output.
        QCOMPARE(written.out, QByteArray());

        const QmtoolResult read = runQmtool({"stats", "--read", path("out.qmz")});
        QVERIFY2(read.status == 0, read.err.constData());
        // Reading a data file gives its rows in the reverse of the printed order, so the printed
        // lines, minus their final newline, are reversed before comparing.
        QList<QByteArray> expected = lines(printed.out.chopped(1));
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(lines(read.out.chopped(1)), expected);
    }

    // A customer's file written under any of these regional settings reads back with its
    // own dates at a Swedish, US English or German vendor.
    void filesFromEveryRegionalSetting_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("days");
        // Nine writer locales with two ranges each, 18 rows. The second range stays within days 1
        // to 12, where every date could also be read with day and month swapped.
        for (const char* writer :
             {"sv_SE", "nb_NO", "da_DK", "fi_FI", "en_US", "en_GB", "de_DE", "fr_FR", "nl_NL"}) {
            QTest::addRow("%s, a quarter", writer)
                << writer << QStringList{"--from", "2024-01-01", "--to", "2024-03-31"};
            QTest::addRow("%s, all days up to 12", writer)
                << writer << QStringList{"--from", "2024-02-01", "--to", "2024-02-12"};
        }
    }

    void filesFromEveryRegionalSetting()
    {
        QFETCH(QString, writer);
        QFETCH(QStringList, days);
        const QStringList query = QStringList{"stats", "--udl", dataLink()} + days;
        const QmtoolResult printed = runQmtool(query);
        QVERIFY2(printed.status == 0 && lines(printed.out).size() > 5, printed.err.constData());
        QList<QByteArray> expected = lines(printed.out.chopped(1));
        std::reverse(expected.begin(), expected.end());

        const QString file = path("customer.qmz");
        // The writer's locale applies only to the writing child; the expected rows come from a run
        // in the test's own environment.
        const QmtoolResult written =
            runQmtool(query + QStringList{"--write", file}, {}, regionalSettings(writer));
        QVERIFY2(written.status == 0, written.err.constData());
        // One file, written at the same path for each row, is read under three vendor locales, and
        // each must give back exactly the reversed printed rows.
        for (const QString reader : {"sv_SE", "en_US", "de_DE"}) {
            const QmtoolResult read = runQmtool({"stats", "--read", file}, {}, regionalSettings(reader));
            QVERIFY2(read.status == 0, read.err.constData());
            QVERIFY2(lines(read.out.chopped(1)) == expected, qPrintable(reader + u'\n' + read.out));
        }
    }

    // 10/11/2024 reads day-first and month-first: read as before, with a warning on
    // standard error naming both forms; --date-form chooses, and then nothing is said.
    void datesThatReadTwoWaysWarnAndTheFormCanBeChosen()
    {
        // The file is written directly, without qmtool: one row whose fields are separated by the
        // byte 0xA4 (the ¤ of the printed output), with a date that fits both orders.
        qm::archive::TZLBArchive archive;
        qm::stats::writeStatisticsDataFile(archive, path("twoways.qmz"),
                                           "P\xA4"
                                           "10/11/2024\xA4"
                                           "1\xA4\r\n");
        const QStringList read{"stats", "--read", path("twoways.qmz")};

        // Under sv_SE, 10/11/2024 is read day-first as 10 November, printed as 2024-11-10, with a
        // warning on standard error that names both forms.
        const QmtoolResult found = runQmtool(read, {}, regionalSettings(QStringLiteral("sv_SE")));
        QCOMPARE(found.status, 0);
        QCOMPARE(QString::fromUtf8(found.out), QStringLiteral("P¤2024-11-10¤1¤\n"));
        const QString warning = QString::fromUtf8(found.err);
        QVERIFY2(warning.startsWith(u"qmtool stats: ") && warning.contains(u"brittisk") &&
                     warning.contains(u"amerikansk"),
                 qPrintable(warning));

        // --date-form us reads it month-first: 11 October, printed as 2024-10-11, and standard
        // error stays empty.
        const QmtoolResult chosen =
            runQmtool(read + QStringList{"--date-form", "us"}, {}, regionalSettings(QStringLiteral("sv_SE")));
        QCOMPARE(chosen.status, 0);
        QCOMPARE(QString::fromUtf8(chosen.out), QStringLiteral("P¤2024-10-11¤1¤\n"));
        QCOMPARE(chosen.err, QByteArray());
    }

    void failuresAndMisuse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing file")
            << QStringList{"--read", path("none.qmz")} << 1 << QByteArray("cannot read");
        // demo.db exists but is an SQLite file, not an archive; it fails at run time with status
        // 1, as a missing file does.
        QTest::newRow("not an archive")
            << QStringList{"--read", path("demo.db")} << 1 << QByteArray("cannot read");
        // x.qmz is never created; status 2 shows that the conflicting options are refused before
        // any file is opened.
        QTest::newRow("read with a database") << QStringList{"--read", path("x.qmz"), "--udl", dataLink()}
                                              << 2 << QByteArray("no other option");
        // An empty --read value counts as no file at all and gives the same usage message.
        QTest::newRow("read without a file")
            << QStringList{"--read", ""} << 2 << QByteArray("no other option");
        QTest::newRow("unknown date form") << QStringList{"--read", path("x.qmz"), "--date-form", "xx"} << 2
                                           << QByteArray("--date-form expects one of local, iso");
        QTest::newRow("date form without a file") << QStringList{"--udl", dataLink(), "--date-form", "us"}
                                                  << 2 << QByteArray("--date-form goes with --read only");
        // The folder "no/such" does not exist, so the write fails at run time with status 1.
        QTest::newRow("write into no folder")
            << QStringList{"--udl", dataLink(), "--write", path("no/such/out.qmz")} << 1
            << QByteArray("cannot write");
    }

    void failuresAndMisuse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        expectQmtoolFailure(runQmtool(QStringList{"stats"} + args), status, QString::fromUtf8(message));
    }

    // Small files that expand into a huge text: refused with the reason and a failure
    // status, in memory far below what the text would cost as rows. The peak is that of
    // the largest child this test has waited for; the files are made in the test itself.
    void hostileFilesAreRefusedInBoundedMemory_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("reason");
        // Two well-formed rows come first, so the refusal below is caused by what follows them,
        // not by a malformed start.
        const QByteArray rows("A\xA4"
                              "2024-03-29\xA4"
                              "7\xA4\r\nB\xA4"
                              "2024-03-29\xA4"
                              "9\xA4\r\n");
        // 16,000,000 line breaks are far beyond the limit of 1,000,000 rows named in the reason.
        QTest::newRow("16 million line breaks")
            << rows + QByteArray(16'000'000, '\n') << QByteArray("fler än 1000000 rader");
        // 70,000,000 blanks push the unpacked text past the 67,108,864-byte limit named in the
        // reason.
        QTest::newRow("two rows, then 70 MB of blanks")
            << rows + QByteArray(70'000'000, ' ') << QByteArray("byte, mer än de 67108864 byte");
    }

    void hostileFilesAreRefusedInBoundedMemory()
    {
#ifdef QM_SANITIZED
        QSKIP("AddressSanitizer's shadow memory leaves no memory ceiling to measure");
#endif
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, reason);
        const QString file = path("hostile.qmz");
        qm::archive::TZLBArchive archive;
        qm::stats::writeStatisticsDataFile(archive, file, text);
        // Under 200,000 bytes on disk: each text compresses to a small fraction of its unpacked
        // size.
        QVERIFY(QFileInfo(file).size() < 200'000);

        const QmtoolResult read = runQmtool({"stats", "--read", file});
        QCOMPARE(read.status, 1);
        QVERIFY2(read.err.contains(reason), read.err.constData());
        // Nothing is printed, not even the two valid rows placed before the excess.
        QCOMPARE(read.out, QByteArray());
        rusage usage{};
        // RUSAGE_CHILDREN reports the largest resident set among the waited-for children. On Linux
        // ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes, checked against 256.
        QCOMPARE(::getrusage(RUSAGE_CHILDREN, &usage), 0);
        const long peakMegabytes = usage.ru_maxrss / 1024;
        QVERIFY2(peakMegabytes < 256, qPrintable(QStringLiteral("%1 MB").arg(peakMegabytes)));
    }
};

QTEST_GUILESS_MAIN(TestStatsDataFile)
#include "TestStatsDataFile.moc"
