// Calendar periods and the relative periods of scheduled mails, at the turns where
// calendar arithmetic goes wrong: the last and first day of weeks, quarters and years,
// a leap February, ISO weeks that belong to the neighbouring year, and 2020, a year of
// 53 ISO weeks.
#include "statistics/RelativePeriod.h"

#include <QTest>

using namespace qm::stats;

// Checks the free functions of RelativePeriod against fixed dates; each test slot reads its rows
// from the matching _data slot, so a new case needs only a new row there.
class TestCalendarPeriod : public QObject
{
    Q_OBJECT

private slots:
    void periodHoldingADay_data();
    void periodHoldingADay();
    void previousPeriod_data();
    void previousPeriod();
    void periods_data();
    void periods();
};

// Each boundary from both sides: the day before a period starts must lie in the one before.
void TestCalendarPeriod::periodHoldingADay_data()
{
    QTest::addColumn<TPeriod>("period");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");

    QTest::newRow("day") << TPeriod::Day << QDate(2009, 3, 26) << QDate(2009, 3, 26) << QDate(2009, 3, 26);
    // Weeks run Monday to Sunday: 29 March 2009 is a Sunday and closes the week begun on Monday 23
    // March, while the next day opens a new week.
    QTest::newRow("Sunday ends its week")
        << TPeriod::Week << QDate(2009, 3, 29) << QDate(2009, 3, 23) << QDate(2009, 3, 29);
    QTest::newRow("Monday starts the next")
        << TPeriod::Week << QDate(2009, 3, 30) << QDate(2009, 3, 30) << QDate(2009, 4, 5);
    // A week keeps its Monday even when that falls in the year before, so Thursday 1 January 2009
    // lies in 29 December 2008 through 4 January 2009.
    QTest::newRow("week across New Year")
        << TPeriod::Week << QDate(2009, 1, 1) << QDate(2008, 12, 29) << QDate(2009, 1, 4);
    QTest::newRow("leap February") << TPeriod::Month << QDate(2024, 2, 29) << QDate(2024, 2, 1)
                                   << QDate(2024, 2, 29);
    // Quarters are three calendar months counted from January; the rows pair the last day of one
    // quarter with the first day of the next.
    QTest::newRow("31 March in Q1") << TPeriod::Quarter << QDate(2009, 3, 31) << QDate(2009, 1, 1)
                                    << QDate(2009, 3, 31);
    QTest::newRow("1 April in Q2") << TPeriod::Quarter << QDate(2009, 4, 1) << QDate(2009, 4, 1)
                                   << QDate(2009, 6, 30);
    QTest::newRow("1 January in Q1") << TPeriod::Quarter << QDate(2010, 1, 1) << QDate(2010, 1, 1)
                                     << QDate(2010, 3, 31);
    QTest::newRow("31 December in Q4")
        << TPeriod::Quarter << QDate(2009, 12, 31) << QDate(2009, 10, 1) << QDate(2009, 12, 31);
    QTest::newRow("31 December") << TPeriod::Year << QDate(2009, 12, 31) << QDate(2009, 1, 1)
                                 << QDate(2009, 12, 31);
    QTest::newRow("1 January") << TPeriod::Year << QDate(2010, 1, 1) << QDate(2010, 1, 1)
                               << QDate(2010, 12, 31);
}

void TestCalendarPeriod::periodHoldingADay()
{
    QFETCH(TPeriod, period);
    QFETCH(QDate, day);
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);

    // The braces hold a comma, so the range is wrapped in parentheses to stay a single macro
    // argument.
    QCOMPARE(periodOf(period, day), (TDayRange{firstDay, lastDay}));
}

void TestCalendarPeriod::previousPeriod_data()
{
    QTest::addColumn<TPeriod>("period");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");

    QTest::newRow("day before New Year's Day")
        << TPeriod::Day << QDate(2010, 1, 1) << QDate(2009, 12, 31) << QDate(2009, 12, 31);
    QTest::newRow("quarter before 1 April")
        << TPeriod::Quarter << QDate(2009, 4, 1) << QDate(2009, 1, 1) << QDate(2009, 3, 31);
    // The result is the period before the one holding the day: 31 March 2009 sits in Q1, so the
    // answer is Q4 2008, while 1 April 2009 gives Q1 2009.
    QTest::newRow("quarter before 31 March")
        << TPeriod::Quarter << QDate(2009, 3, 31) << QDate(2008, 10, 1) << QDate(2008, 12, 31);
    QTest::newRow("year before 1 January")
        << TPeriod::Year << QDate(2010, 1, 1) << QDate(2009, 1, 1) << QDate(2009, 12, 31);
}

void TestCalendarPeriod::previousPeriod()
{
    QFETCH(TPeriod, period);
    QFETCH(QDate, day);
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);

    // Qualified because inside the class the slot named previousPeriod hides the free function of
    // that name.
    QCOMPARE(qm::stats::previousPeriod(period, day), (TDayRange{firstDay, lastDay}));
}

void TestCalendarPeriod::periods_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<QString>("label");

    // lastMonth gives the whole month before today's month, crossing into the previous year on 1
    // January.
    QTest::newRow("month, on New Year's Day")
        << "month" << QDate(2026, 1, 1) << 0 << QDate(2025, 12, 1) << QDate(2025, 12, 31) << "2025-12";
    QTest::newRow("month, leap February")
        << "month" << QDate(2024, 3, 31) << 0 << QDate(2024, 2, 1) << QDate(2024, 2, 29) << "2024-02";
    // lastWeek gives the last whole week that ended before today: on Monday 4 January 2021 that is
    // 28 December to 3 January, labelled with its ISO year 2020 and number 53. One day earlier,
    // Sunday 3 January still lies inside that week, so the week before it is returned.
    QTest::newRow("week 53 of 2020, ending in 2021")
        << "week" << QDate(2021, 1, 4) << 0 << QDate(2020, 12, 28) << QDate(2021, 1, 3) << "2020-W53";
    QTest::newRow("week, on the Sunday of week 53")
        << "week" << QDate(2021, 1, 3) << 0 << QDate(2020, 12, 21) << QDate(2020, 12, 27) << "2020-W52";
    QTest::newRow("week 1 of 2025, starting in 2024")
        << "week" << QDate(2025, 1, 8) << 0 << QDate(2024, 12, 30) << QDate(2025, 1, 5) << "2025-W01";
    // lastDays counts back from yesterday: on 2 January 2026 three days cover 30 December to 1
    // January. A single day is labelled by its date, and other ranges by both ends joined with an
    // underscore.
    QTest::newRow("one day, New Year's Eve")
        << "days" << QDate(2026, 1, 1) << 1 << QDate(2025, 12, 31) << QDate(2025, 12, 31) << "2025-12-31";
    QTest::newRow("days across the year boundary") << "days" << QDate(2026, 1, 2) << 3 << QDate(2025, 12, 30)
                                                   << QDate(2026, 1, 1) << "2025-12-30_2026-01-01";
    // periodLabel names a range by its calendar unit when it matches one exactly, so 31 days that
    // fill December read 2025-12 and seven days that fill ISO week 53 read 2020-W53.
    QTest::newRow("days that make a whole month")
        << "days" << QDate(2026, 1, 1) << 31 << QDate(2025, 12, 1) << QDate(2025, 12, 31) << "2025-12";
    QTest::newRow("days that make a whole week")
        << "days" << QDate(2021, 1, 4) << 7 << QDate(2020, 12, 28) << QDate(2021, 1, 3) << "2020-W53";
}

void TestCalendarPeriod::periods()
{
    QFETCH(QString, kind);
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);
    QFETCH(QString, label);

    // Any kind other than month or week reaches lastDays, the only call that uses the days column.
    const TDayRange period = kind == "month"  ? lastMonth(today)
                             : kind == "week" ? lastWeek(today)
                                              : lastDays(today, days);

    QCOMPARE(period.firstDay, firstDay);
    QCOMPARE(period.lastDay, lastDay);
    QCOMPARE(periodLabel(period), label);
}

// Runs on a core application without a GUI, since only dates are involved.
QTEST_GUILESS_MAIN(TestCalendarPeriod)
#include "TestCalendarPeriod.moc"
