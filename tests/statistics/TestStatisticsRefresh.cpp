// The refresh against a real database: the statement, the grouping and the table
// order, checked against hand-worked rows and against the database's own GROUP BY over
// the same samples. Runs once on SQLite and once on PostgreSQL, under
// TZ=Europe/Stockholm so that the sample at 02:30 on the night the clocks move forward
// would be moved by any zone conversion on the way.
#include "support/LicenseLogDatabase.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/StatisticsQueries.h"
#include "statistics/StatisticsTable.h"
#include "platform/Error.h"
#include "platform/RegionalSettings.h"

#include <QSqlError>
#include <QTest>

using qm::stats::TSampleRange;
using qm::stats::TStatisticsSelection;

namespace {

const QString connectionName = QStringLiteral("tool");

// Several programs meet on 2024-03-31 (the night the clocks move forward in Stockholm),
// BETA has samples at midnight and at 23:59:59 of the range's last day and one just
// after it, SOLO has a single sample, ZERO never has a user and O'HARA an apostrophe.
const QList<LicenseSample> samples{
    {"ALFA", "2024-03-29 08:00:00", 3},   {"ALFA", "2024-03-29 12:00:00", 7},
    {"ALFA", "2024-03-29 16:00:00", 5},   {"ALFA", "2024-03-31 02:30:00", 2},
    {"ALFA", "2024-03-31 09:00:00", 4},   {"BETA", "2024-03-31 00:00:00", 6},
    {"BETA", "2024-03-31 23:59:59", 9},   {"BETA", "2024-04-01 10:00:00", 1},
    {"BETA", "2024-04-02 00:00:00", 4},   {"BETA", "2024-04-02 23:59:59", 8},
    {"BETA", "2024-04-03 00:00:00", 50},  {"O'HARA", "2024-03-30 11:00:00", 2},
    {"O'HARA", "2024-03-30 10:00:00", 5}, {"SOLO", "2024-04-01 13:14:15", 3},
    {"ZERO", "2024-03-30 10:00:00", 0},
};

TStatisticsSelection selection(const QStringList& programs, const char* first, const char* last, int minimum)
{
    return {programs, QDate::fromString(QLatin1String(first), Qt::ISODate),
            QDate::fromString(QLatin1String(last), Qt::ISODate), minimum};
}

TQMVirtualTable* newStatisticsTable(QObject* owner)
{
    auto* table = new TQMVirtualTable(owner);
    table->AddFieldDef(QStringLiteral("SITEIDTYP"), ftString, 20);
    table->AddFieldDef(QStringLiteral("DATUM"), ftDateTime);
    table->AddFieldDef(QStringLiteral("USERSJUSTNU"), ftInteger);
    table->Open();
    return table;
}

} // namespace

class TestStatisticsRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void refresh_data();
    void refresh();
    void dateRangeAndPrograms();
    void emptyLicenseLog();
    void failedRefreshKeepsTheRows();

private:
    QSqlDatabase toolConnection() const;

    LicenseLogDatabase* m_log = nullptr;
    TQMVirtualTable* m_table = nullptr;
};

void TestStatisticsRefresh::initTestCase()
{
    m_log = new LicenseLogDatabase;
}

void TestStatisticsRefresh::cleanupTestCase()
{
    delete m_log;
}

void TestStatisticsRefresh::init()
{
    m_log->recreateTable();
    m_log->insert(samples);
    m_table = newStatisticsTable(this);
}

void TestStatisticsRefresh::cleanup()
{
    delete m_table;
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase TestStatisticsRefresh::toolConnection() const
{
    // The tool's own connection, as the window holds one, apart from the fixture's.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(m_log->database(), connectionName);
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    return db;
}

void TestStatisticsRefresh::refresh_data()
{
    QTest::addColumn<TStatisticsSelection>("selection");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("all programs") << selection({}, "2024-03-29", "2024-04-02", 1)
                                  << QStringList{"SOLO|2024-04-01 13:14:15|3", "O'HARA|2024-03-30 10:00:00|5",
                                                 "BETA|2024-04-02 00:00:00|8", "BETA|2024-04-01 10:00:00|1",
                                                 "BETA|2024-03-31 00:00:00|9", "ALFA|2024-03-31 02:30:00|4",
                                                 "ALFA|2024-03-29 08:00:00|7"};
    QTest::newRow("one program checked")
        << selection({"BETA"}, "2024-03-29", "2024-04-02", 1)
        << QStringList{"BETA|2024-04-02 00:00:00|8", "BETA|2024-04-01 10:00:00|1",
                       "BETA|2024-03-31 00:00:00|9"};
    QTest::newRow("apostrophe in an identifier") << selection({"O'HARA"}, "2024-03-29", "2024-04-02", 1)
                                                 << QStringList{"O'HARA|2024-03-30 10:00:00|5"};
    QTest::newRow("several checked, list order ignored")
        << selection({"SOLO", "ALFA"}, "2024-03-29", "2024-04-02", 1)
        << QStringList{"SOLO|2024-04-01 13:14:15|3", "ALFA|2024-03-31 02:30:00|4",
                       "ALFA|2024-03-29 08:00:00|7"};
    QTest::newRow("minimum") << selection({}, "2024-03-29", "2024-04-02", 5)
                             << QStringList{"O'HARA|2024-03-30 10:00:00|5", "BETA|2024-04-02 00:00:00|8",
                                            "BETA|2024-03-31 00:00:00|9", "ALFA|2024-03-29 08:00:00|7"};
    QTest::newRow("minimum above every peak")
        << selection({}, "2024-03-29", "2024-04-02", 51) << QStringList{};
    QTest::newRow("last day included up to 23:59:59")
        << selection({"BETA"}, "2024-04-01", "2024-04-02", 1)
        << QStringList{"BETA|2024-04-02 00:00:00|8", "BETA|2024-04-01 10:00:00|1"};
    QTest::newRow("both pickers on one day")
        << selection({}, "2024-04-02", "2024-04-02", 1) << QStringList{"BETA|2024-04-02 00:00:00|8"};
    QTest::newRow("night the clocks move forward")
        << selection({}, "2024-03-31", "2024-03-31", 1)
        << QStringList{"BETA|2024-03-31 00:00:00|9", "ALFA|2024-03-31 02:30:00|4"};
    QTest::newRow("first date after the last")
        << selection({}, "2024-04-02", "2024-03-29", 1) << QStringList{};
}

void TestStatisticsRefresh::refresh()
{
    QFETCH(TStatisticsSelection, selection);
    QFETCH(QStringList, expected);

    qm::stats::refreshStatisticsTable(toolConnection(), selection, *m_table);

    QCOMPARE(statisticsRows(*m_table), expected);
    QCOMPARE(statisticsRows(*m_table), m_log->expectedRows(selection));
}

void TestStatisticsRefresh::dateRangeAndPrograms()
{
    const QSqlDatabase tool = toolConnection();
    const TSampleRange range = qm::stats::readDateRange(tool);

    QCOMPARE(qm::stats::readPrograms(tool), (QStringList{"ALFA", "BETA", "O'HARA", "SOLO", "ZERO"}));
    QCOMPARE(range.firstSample, qm::platform::naiveDateTime(QDate(2024, 3, 29), QTime(8, 0)));
    QCOMPARE(range.lastSample, qm::platform::naiveDateTime(QDate(2024, 4, 3)));
}

void TestStatisticsRefresh::emptyLicenseLog()
{
    m_log->recreateTable();
    const QSqlDatabase tool = toolConnection();
    const TSampleRange range = qm::stats::readDateRange(tool);
    qm::stats::refreshStatisticsTable(tool, selection({}, "1899-12-30", "1899-12-30", 1), *m_table);

    QVERIFY(qm::stats::readPrograms(tool).isEmpty());
    QCOMPARE(range.firstSample.date(), QDate(1899, 12, 30));
    QCOMPARE(range.lastSample.date(), QDate(1899, 12, 30));
    QCOMPARE(m_table->RecordCount(), 0);
}

void TestStatisticsRefresh::failedRefreshKeepsTheRows()
{
    const TStatisticsSelection all = selection({}, "2024-03-29", "2024-04-02", 1);
    const QSqlDatabase tool = toolConnection();
    qm::stats::refreshStatisticsTable(tool, all, *m_table);
    const QStringList before = statisticsRows(*m_table);
    m_log->dropTable();

    QVERIFY_THROWS_EXCEPTION(qm::Error, qm::stats::refreshStatisticsTable(tool, all, *m_table));
    QCOMPARE(statisticsRows(*m_table), before);
}

QTEST_GUILESS_MAIN(TestStatisticsRefresh)
#include "TestStatisticsRefresh.moc"
