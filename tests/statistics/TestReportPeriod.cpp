// The relative periods of scheduled reports and their names, at the turns where calendar
// arithmetic goes wrong: year boundaries, a leap February, ISO weeks that belong to the
// neighbouring year, and 2020, a year of 53 ISO weeks.
#include "statistics/ReportPeriod.h"

#include <QTest>

using namespace qm::stats;

// Each row of periods_data is one case for periods; the kind column decides whether lastMonth,
// lastWeek or lastDays builds the period, and the label is checked with the bounds.
class TestReportPeriod : public QObject
{
    Q_OBJECT

private slots:
    void periods_data();
    void periods();
};

void TestReportPeriod::periods_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("today");
    // Read only by the "days" kind; the month and week rows pass 0.
    QTest::addColumn<int>("days");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");
    QTest::addColumn<QString>("label");

    QTest::newRow("month, on New Year's Day")
        << "month" << QDate(2026, 1, 1) << 0 << QDate(2025, 12, 1) << QDate(2025, 12, 31) << "2025-12";
    QTest::newRow("month, leap February")
        << "month" << QDate(2024, 3, 31) << 0 << QDate(2024, 2, 1) << QDate(2024, 2, 29) << "2024-02";
    // Monday 2021-01-04 begins a new week, so the last whole week is 2020-12-28 to 2021-01-03,
    // which ISO numbers 2020-W53.
    QTest::newRow("week 53 of 2020, ending in 2021")
        << "week" << QDate(2021, 1, 4) << 0 << QDate(2020, 12, 28) << QDate(2021, 1, 3) << "2020-W53";
    // On its own Sunday week 53 is not yet counted: the period is the whole week before it, W52.
    QTest::newRow("week, on the Sunday of week 53")
        << "week" << QDate(2021, 1, 3) << 0 << QDate(2020, 12, 21) << QDate(2020, 12, 27) << "2020-W52";
    // Wednesday 2025-01-08 looks back to the week from Monday 2024-12-30, which ISO gives to 2025
    // because its Thursday, 2025-01-02, falls there.
    QTest::newRow("week 1 of 2025, starting in 2024")
        << "week" << QDate(2025, 1, 8) << 0 << QDate(2024, 12, 30) << QDate(2025, 1, 5) << "2025-W01";
    QTest::newRow("one day, New Year's Eve")
        << "days" << QDate(2026, 1, 1) << 1 << QDate(2025, 12, 31) << QDate(2025, 12, 31) << "2025-12-31";
    // Three days ending the day before 2026-01-02 run 2025-12-30 to 2026-01-01; a span that is no
    // whole month or week is labelled first_last.
    QTest::newRow("days across the year boundary") << "days" << QDate(2026, 1, 2) << 3 << QDate(2025, 12, 30)
                                                   << QDate(2026, 1, 1) << "2025-12-30_2026-01-01";
    // 31 days back from 2026-01-01 cover December exactly and take the month label; the 7 days
    // from a Monday below take the ISO week label in the same way.
    QTest::newRow("days that make a whole month")
        << "days" << QDate(2026, 1, 1) << 31 << QDate(2025, 12, 1) << QDate(2025, 12, 31) << "2025-12";
    QTest::newRow("days that make a whole week")
        << "days" << QDate(2021, 1, 4) << 7 << QDate(2020, 12, 28) << QDate(2021, 1, 3) << "2020-W53";
}

void TestReportPeriod::periods()
{
    QFETCH(QString, kind);
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);
    QFETCH(QString, label);

    // Any kind other than "month" or "week" falls through to lastDays, so the data must spell
    // those two exactly.
    const TReportPeriod period = kind == "month"  ? lastMonth(today)
                                 : kind == "week" ? lastWeek(today)
                                                  : lastDays(today, days);

    QCOMPARE(period.firstDay, firstDay);
    QCOMPARE(period.lastDay, lastDay);
    QCOMPARE(periodLabel(period), label);
}

QTEST_GUILESS_MAIN(TestReportPeriod)
#include "TestReportPeriod.moc"
