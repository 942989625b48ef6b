// The licence overview's definitions: the period of a day (ISO weeks across year ends,
// quarters), each program's peak per period, the nearest-rank percentiles and capacity
// figures, the code-point order of programs, and the CSV bytes.
#include "platform/Error.h"
#include "statistics/OverviewCsv.h"
#include "statistics/StatisticsOverview.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace qm::stats;

namespace {

TDailyPeak row(const QString& program, const char* day, int users)
{
    return {program,
            QDateTime(QDate::fromString(QLatin1String(day), Qt::ISODate), QTime(8, 15), QTimeZone::utc()),
            users};
}

// One program with the given daily peaks on consecutive days from 2009-03-01.
QList<TDailyPeak> consecutiveDays(const QList<int>& peaks)
{
    QList<TDailyPeak> rows;
    const QDate first(2009, 3, 1);
    for (qsizetype day = 0; day < peaks.size(); ++day)
        rows.append(
            {QStringLiteral("P"), QDateTime(first.addDays(day), QTime(0, 0), QTimeZone::utc()), peaks[day]});
    return rows;
}

QList<int> oneTo(int n)
{
    QList<int> values;
    for (int value = 1; value <= n; ++value)
        values.append(value);
    return values;
}

// The rows of a CSV table without its header, joined as the command line prints them.
QString bodyLines(const TCsvTable& table)
{
    const QString lines = csvLines(table, QStringLiteral("\n"));
    return lines.mid(lines.indexOf(u'\n') + 1);
}

// A device that takes `capacity` bytes and refuses the rest, as a full disk does.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        if (m_taken + length > m_capacity) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_taken += length;
        return length;
    }

private:
    qint64 m_capacity;
    qint64 m_taken = 0;
};

// Two programs around the turn of 2008 into 2009 (ISO week 2009-W01 runs from Monday
// 29 December to Sunday 4 January), a later day of 2009, and a second row on one day.
const QList<TDailyPeak> yearEndRows{
    row(QStringLiteral("BETA"), "2009-01-04", 2), row(QStringLiteral("ALFA"), "2008-12-28", 9),
    row(QStringLiteral("ALFA"), "2008-12-29", 3), row(QStringLiteral("ALFA"), "2009-01-04", 5),
    row(QStringLiteral("ALFA"), "2009-04-01", 4), row(QStringLiteral("BETA"), "2008-12-31", 6),
    row(QStringLiteral("ALFA"), "2008-12-29", 7),
};

} // namespace

class TestStatisticsOverview : public QObject
{
    Q_OBJECT

private slots:
    void periodOfDay_data()
    {
        QTest::addColumn<TPeriod>("period");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("day") << TPeriod::Day << QDate(2009, 3, 26) << "2009-03-26";
        QTest::newRow("week 13") << TPeriod::Week << QDate(2009, 3, 26) << "2009-W13";
        QTest::newRow("Sunday before 2009-W01") << TPeriod::Week << QDate(2008, 12, 28) << "2008-W52";
        QTest::newRow("Monday 2008-12-29") << TPeriod::Week << QDate(2008, 12, 29) << "2009-W01";
        QTest::newRow("Sunday 2009-01-04") << TPeriod::Week << QDate(2009, 1, 4) << "2009-W01";
        QTest::newRow("2009-12-31 in week 53") << TPeriod::Week << QDate(2009, 12, 31) << "2009-W53";
        QTest::newRow("2010-01-03 in week 53") << TPeriod::Week << QDate(2010, 1, 3) << "2009-W53";
        QTest::newRow("2010-01-04") << TPeriod::Week << QDate(2010, 1, 4) << "2010-W01";
        QTest::newRow("month") << TPeriod::Month << QDate(2009, 3, 26) << "2009-03";
        QTest::newRow("last of Q1") << TPeriod::Quarter << QDate(2009, 3, 31) << "2009-Q1";
        QTest::newRow("first of Q2") << TPeriod::Quarter << QDate(2009, 4, 1) << "2009-Q2";
        QTest::newRow("Q3") << TPeriod::Quarter << QDate(2009, 9, 30) << "2009-Q3";
        QTest::newRow("Q4") << TPeriod::Quarter << QDate(2009, 10, 1) << "2009-Q4";
        QTest::newRow("year") << TPeriod::Year << QDate(2009, 12, 31) << "2009";
    }

    void periodOfDay()
    {
        QFETCH(TPeriod, period);
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(periodText(period, day), text);
    }

    void periodPeaksPerProgram_data()
    {
        QTest::addColumn<TPeriod>("period");
        QTest::addColumn<QString>("lines");
        QTest::newRow("day") << TPeriod::Day
                             << "ALFA;2008-12-28;9;1\nALFA;2008-12-29;7;1\nALFA;2009-01-04;5;1\n"
                                "ALFA;2009-04-01;4;1\nBETA;2008-12-31;6;1\nBETA;2009-01-04;2;1\n";
        QTest::newRow("week") << TPeriod::Week
                              << "ALFA;2008-W52;9;1\nALFA;2009-W01;7;2\nALFA;2009-W14;4;1\n"
                                 "BETA;2009-W01;6;2\n";
        QTest::newRow("month") << TPeriod::Month
                               << "ALFA;2008-12;9;2\nALFA;2009-01;5;1\nALFA;2009-04;4;1\n"
                                  "BETA;2008-12;6;1\nBETA;2009-01;2;1\n";
        QTest::newRow("quarter") << TPeriod::Quarter
                                 << "ALFA;2008-Q4;9;2\nALFA;2009-Q1;5;1\nALFA;2009-Q2;4;1\n"
                                    "BETA;2008-Q4;6;1\nBETA;2009-Q1;2;1\n";
        QTest::newRow("year") << TPeriod::Year
                              << "ALFA;2008;9;2\nALFA;2009;5;2\nBETA;2008;6;1\nBETA;2009;2;1\n";
    }

    void periodPeaksPerProgram()
    {
        QFETCH(TPeriod, period);
        QFETCH(QString, lines);
        QCOMPARE(bodyLines(periodPeaksCsv(periodPeaks(yearEndRows, period))), lines);
    }

    void emptyTableHasNoLines()
    {
        QVERIFY(periodPeaks(QList<TDailyPeak>(), TPeriod::Week).isEmpty());
        QVERIFY(programSizing(QList<TDailyPeak>(), {{QStringLiteral("P"), 5}}).isEmpty());
        QCOMPARE(
            csvLines(sizingCsv({}), QStringLiteral("\n")),
            QStringLiteral("program;days;highest;p95;p90;median;capacity;days_at_capacity;peak_percent\n"));
    }

    // Identifiers compare by code point: U+FF21 comes before U+1F600, whose UTF-16 form
    // (a surrogate pair from U+D83D) would sort first.
    void programsInCodePointOrder()
    {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString fullwidthA = QString::fromUtf8("\xEF\xBC\xA1");
        const QList<TDailyPeak> rows{row(emoji, "2009-01-01", 1),
                                     row(QStringLiteral("b"), "2009-01-01", 1),
                                     row(fullwidthA, "2009-01-01", 1),
                                     row(QStringLiteral("Ä"), "2009-01-01", 1),
                                     row(QStringLiteral("B"), "2009-01-01", 1),
                                     row(QStringLiteral("BA"), "2009-01-01", 1)};
        const QStringList expected{QStringLiteral("B"), QStringLiteral("BA"), QStringLiteral("b"),
                                   QStringLiteral("Ä"), fullwidthA,           emoji};
        QCOMPARE(overviewPrograms(rows), expected);
        QStringList sized;
        for (const TProgramSizing& sizing : programSizing(rows, {}))
            sized.append(sizing.program);
        QCOMPARE(sized, expected);
    }

    void sizing_data()
    {
        QTest::addColumn<QList<int>>("peaks"); // one per day, in day order
        QTest::addColumn<int>("capacity");     // 0: none known
        QTest::addColumn<QString>("line");
        QTest::newRow("one day") << QList<int>{4} << 0 << "P;1;4;4;4;4;;;";
        QTest::newRow("n=2") << QList<int>{9, 3} << 0 << "P;2;9;9;9;3;;;";
        QTest::newRow("n=19") << oneTo(19) << 0 << "P;19;19;19;18;10;;;";
        QTest::newRow("n=20") << oneTo(20) << 0 << "P;20;20;19;18;10;;;";
        QTest::newRow("n=21") << oneTo(21) << 0 << "P;21;21;20;19;11;;;";
        QTest::newRow("ties") << QList<int>{7, 9, 2, 7, 7} << 0 << "P;5;9;9;9;7;;;";
        QTest::newRow("days at or over capacity") << oneTo(20) << 18 << "P;20;20;19;18;10;18;3;111";
        QTest::newRow("percent .5 rounds up") << QList<int>{5, 1} << 8 << "P;2;5;5;5;1;8;0;63";
        QTest::newRow("below one percent") << QList<int>{1} << 200 << "P;1;1;1;1;1;200;0;1";
        QTest::newRow("all days at capacity") << QList<int>{3, 3} << 3 << "P;2;3;3;3;3;3;2;100";
        QTest::newRow("the largest peak against one licence")
            << QList<int>{INT_MAX} << 1 << "P;1;2147483647;2147483647;2147483647;2147483647;1;1;214748364700";
    }

    void sizing()
    {
        QFETCH(QList<int>, peaks);
        QFETCH(int, capacity);
        QFETCH(QString, line);
        QList<int> reversed(peaks.crbegin(), peaks.crend());
        const TCapacities capacities =
            capacity ? TCapacities{{QStringLiteral("P"), capacity}} : TCapacities{};
        // The figures depend on the peaks, not on the order of their days.
        for (const QList<int>& order : {peaks, reversed})
            QCOMPARE(bodyLines(sizingCsv(programSizing(consecutiveDays(order), capacities))), line + u'\n');
    }

    // Two rows of one program on one calendar day are one day with the higher peak.
    void rowsOnOneDayAreOneDailyPeak()
    {
        const QList<TDailyPeak> rows{row(QStringLiteral("P"), "2009-03-26", 3),
                                     row(QStringLiteral("P"), "2009-03-26", 8)};
        QCOMPARE(bodyLines(sizingCsv(programSizing(rows, {}))), QStringLiteral("P;1;8;8;8;8;;;\n"));
        QCOMPARE(bodyLines(periodPeaksCsv(periodPeaks(rows, TPeriod::Day))),
                 QStringLiteral("P;2009-03-26;8;1\n"));
    }

    // The file's exact bytes: byte-order mark, header, CRLF, empty capacity fields and
    // quoting of fields that hold the separator, quotes or line breaks.
    void csvFileBytes()
    {
        const QList<TDailyPeak> rows{
            row(QStringLiteral("A;B"), "2009-01-01", 2), row(QStringLiteral("say \"hi\""), "2009-01-01", 3),
            row(QStringLiteral("two\nlines"), "2009-01-01", 4), row(QStringLiteral("Åsa"), "2009-01-01", 5)};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sizing.csv"));
        writeCsvFile(path, sizingCsv(programSizing(rows, {{QStringLiteral("Åsa"), 4}})));
        QCOMPARE(readFile(path),
                 QByteArray("\xEF\xBB\xBF"
                            "program;days;highest;p95;p90;median;capacity;days_at_capacity;peak_percent\r\n"
                            "\"A;B\";1;2;2;2;2;;;\r\n"
                            "\"say \"\"hi\"\"\";1;3;3;3;3;;;\r\n"
                            "\"two\nlines\";1;4;4;4;4;;;\r\n"
                            "\xC3\x85sa;1;5;5;5;5;4;1;125\r\n"));
        writeCsvFile(path, dailyRowsCsv({row(QStringLiteral("P"), "2009-03-26", 1)}));
        QCOMPARE(readFile(path),
                 QByteArray("\xEF\xBB\xBFprogram;datum;users\r\nP;2009-03-26 08:15:00;1\r\n"));
    }

    // Each field as written: quoted where it holds the separator, a quote or a line break,
    // and with an apostrophe ahead where a spreadsheet would take it for a formula.
    void csvFields_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        const struct
        {
            const char* name;
            const char* value;
            const char* written;
        } cases[] = {
            {"plain", "ALFA", "ALFA"},
            {"separator", "A;B", "\"A;B\""},
            {"quotes", "say \"hi\"", "\"say \"\"hi\"\"\""},
            {"line feed", "two\nlines", "\"two\nlines\""},
            {"lone carriage return", "two\rlines", "\"two\rlines\""},
            {"equals sign", "=1+1", "'=1+1"},
            {"plus", "+46", "'+46"},
            {"minus", "-2", "'-2"},
            {"at sign", "@SUM(A1)", "'@SUM(A1)"},
            {"tab", "\t=1", "'\t=1"},
            {"carriage return first", "\r=1", "\"'\r=1\""},
            {"formula with separator", "=A1;\"x\"", "\"'=A1;\"\"x\"\"\""},
            {"sign inside", "A=1-2", "A=1-2"},
        };
        for (const auto& field : cases)
            QTest::newRow(field.name) << QString::fromUtf8(field.value) << QString::fromUtf8(field.written);
    }

    void csvFields()
    {
        QFETCH(QString, value);
        QTEST(csvLines({{value}, 0, {}}, QString()), "written");
    }

    // Rows are made as they are written, and writing stops at the first refused write:
    // a table far larger than memory would hold as text never is.
    void csvIsWrittenAsTheRowsAreMade()
    {
        qsizetype made = 0;
        const TCsvTable table{{QStringLiteral("n")}, 100'000'000, [&made](qsizetype index) {
                                  ++made;
                                  return QStringList{QString::number(index)};
                              }};
        FullDevice device(4096);
        QVERIFY_THROWS_EXCEPTION(qm::Error, writeCsv(device, table));
        QCOMPARE_LT(made, 4096);
    }

    void csvFileThatCannotBeWritten()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(
            qm::Error, writeCsvFile(dir.filePath(QStringLiteral("missing/x.csv")), dailyRowsCsv({})));
    }

    void periodOptions()
    {
        QCOMPARE(periodFromOption(QStringLiteral("quarter")), TPeriod::Quarter);
        QCOMPARE(periodFromOption(QStringLiteral("Quarter")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestStatisticsOverview)
#include "TestStatisticsOverview.moc"
