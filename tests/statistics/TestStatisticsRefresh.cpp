// The refresh against a real database: the statements, the grouping and the table
// order, checked against hand-worked rows and against the database's own GROUP BY over
// the same samples, with the database grouping and with the tool grouping. Runs on
// SQLite, on PostgreSQL and on PostgreSQL through psqlODBC, under TZ=Europe/Stockholm so
// that the sample at 02:30 on the night the clocks move forward would be moved by any
// zone conversion on the way.
#include "platform/DatabaseDriver.h"
#include "platform/Error.h"
#include "platform/RegionalSettings.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/RefreshStatement.h"
#include "statistics/StatisticsQueries.h"
#include "statistics/StatisticsTable.h"
#include "support/LicenseLogDatabase.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using qm::platform::DateTimeParameters;
using qm::platform::SqlDialect;
using qm::platform::StatementForm;
using qm::stats::TGrouping;
using qm::stats::TRefreshPlan;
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

// Far more identifiers than SQLite takes as a chain of ORs, two of them with samples.
QStringList manyPrograms()
{
    QStringList programs{QStringLiteral("O'HARA")};
    for (int i = 0; i < 1500; ++i)
        programs << QStringLiteral("NOSUCH%1").arg(i);
    return programs << QStringLiteral("ALFA");
}

// Random samples from a fixed seed: programs with an apostrophe and non-ASCII letters,
// moments over two months around the night the clocks move forward, some of them equal,
// user counts from -3 to 40.
QList<LicenseSample> randomSamples()
{
    const QStringList programs{
        "ALFA", "BETA", "GAMMA", "O'HARA", QString::fromUtf8("ÅSA"), "Z-1", QString::fromUtf8("örn")};
    QRandomGenerator random(20240331);
    QList<LicenseSample> samples;
    for (int i = 0; i < 3000; ++i) {
        const QDateTime moment(QDate(2024, 3, 1).addDays(random.bounded(60)),
                               QTime(0, 0).addSecs(random.bounded(24 * 3600)), Qt::UTC);
        samples.append({programs[random.bounded(int(programs.size()))],
                        moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), random.bounded(-3, 41)});
    }
    return samples;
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
    void randomSamplesBothWays();
    void plannedGrouping();
    void groupingNotUnderstoodFallsBack();
    void dateRangeAndPrograms();
    void emptyLicenseLog();
    void failedRefreshKeepsTheRows();
    void countsPastThirtyTwoBits_data();
    void countsPastThirtyTwoBits();

private:
    QSqlDatabase toolConnection() const;
    // The tool's own plan with the database grouping and with the tool grouping, and
    // through ODBC the portable form too.
    QList<std::pair<QString, TRefreshPlan>> plans(const QSqlDatabase& tool) const;
    // The table's rows after a refresh by each plan; fails unless all are `expected`.
    void verifyEveryPlan(const TStatisticsSelection& selection, const QStringList& expected);
    // Shows the rows of a refresh in the table, as the window does: only a whole result.
    void refreshTable(const QSqlDatabase& tool, const TStatisticsSelection& selection,
                      const TRefreshPlan& plan);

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
    qm::platform::closeDatabase(connectionName);
}

QSqlDatabase TestStatisticsRefresh::toolConnection() const
{
    // The tool's own connection through the driver layer, as the window holds one, apart
    // from the fixture's.
    return qm::platform::openDatabase(connectionName, m_log->connectionString());
}

QList<std::pair<QString, TRefreshPlan>> TestStatisticsRefresh::plans(const QSqlDatabase& tool) const
{
    const StatementForm form = qm::platform::statementForm(tool);
    QList<std::pair<QString, TRefreshPlan>> plans{
        {QStringLiteral("database groups"), {form, TGrouping::Database}},
        {QStringLiteral("tool groups"), {form, TGrouping::Tool}}};
    if (m_log->isOdbc())
        plans.append({QStringLiteral("portable ODBC form"),
                      {{SqlDialect::PortableOdbc, DateTimeParameters::Typed}, TGrouping::Database}});
    return plans;
}

void TestStatisticsRefresh::refreshTable(const QSqlDatabase& tool, const TStatisticsSelection& selection,
                                         const TRefreshPlan& plan)
{
    qm::stats::showStatisticsRows(
        *m_table, qm::stats::statisticsResult(qm::stats::readDailyPeaks(tool, selection, plan), {}).rows);
}

void TestStatisticsRefresh::verifyEveryPlan(const TStatisticsSelection& selection,
                                            const QStringList& expected)
{
    const QSqlDatabase tool = toolConnection();
    for (const auto& [name, plan] : plans(tool)) {
        refreshTable(tool, selection, plan);
        const QStringList rows = statisticsRows(*m_table);
        QVERIFY2(rows == expected, qPrintable(name + QStringLiteral(": ") + rows.join(u',')));
    }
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
    QTest::newRow("1502 programs checked")
        << selection(manyPrograms(), "2024-03-29", "2024-04-02", 1)
        << QStringList{"O'HARA|2024-03-30 10:00:00|5", "ALFA|2024-03-31 02:30:00|4",
                       "ALFA|2024-03-29 08:00:00|7"};
}

void TestStatisticsRefresh::refresh()
{
    QFETCH(TStatisticsSelection, selection);
    QFETCH(QStringList, expected);

    QCOMPARE(m_log->expectedRows(selection), expected);
    verifyEveryPlan(selection, expected);
}

void TestStatisticsRefresh::randomSamplesBothWays()
{
    m_log->recreateTable();
    m_log->insert(randomSamples());
    for (const TStatisticsSelection& chosen :
         {selection({}, "2024-03-01", "2024-04-29", 1),
          selection({"O'HARA", QString::fromUtf8("ÅSA"), "BETA"}, "2024-03-10", "2024-04-10", 30)}) {
        const QStringList expected = m_log->expectedRows(chosen);
        QVERIFY(expected.size() > 20);
        verifyEveryPlan(chosen, expected);
    }
}

// The connection's own grouping statement runs as it is, so the database grouping above
// was not a silent fallback.
void TestStatisticsRefresh::plannedGrouping()
{
    const QSqlDatabase tool = toolConnection();
    const TRefreshPlan plan = qm::stats::refreshPlan(tool);
    QCOMPARE(plan.form.dialect, m_log->isPostgres() ? SqlDialect::PostgreSql : SqlDialect::Sqlite);
    QCOMPARE(plan.grouping, m_log->isPostgres() ? TGrouping::Database : TGrouping::Tool);
    for (const QStringList& programs : {QStringList{}, manyPrograms()}) {
        const qm::stats::TRefreshStatement statement =
            qm::stats::buildGroupingStatement(selection(programs, "2024-03-29", "2024-04-02", 1), plan.form);
        QSqlQuery query(tool);
        QVERIFY2(query.prepare(statement.text), qPrintable(query.lastError().text()));
        for (const QVariant& value : statement.bindings)
            query.addBindValue(value);
        QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
    }
}

// A grouping statement in a dialect the database does not speak gives way to the sample
// statement, with the same rows and no error.
void TestStatisticsRefresh::groupingNotUnderstoodFallsBack()
{
    const TStatisticsSelection all = selection({}, "2024-03-29", "2024-04-02", 1);
    const QSqlDatabase tool = toolConnection();
    const StatementForm ownForm = qm::platform::statementForm(tool);
    const SqlDialect foreign = m_log->isPostgres() ? SqlDialect::Sqlite : SqlDialect::PostgreSql;

    refreshTable(tool, all, {{foreign, ownForm.dateTimes}, TGrouping::Database});

    QCOMPARE(statisticsRows(*m_table), m_log->expectedRows(all));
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
    refreshTable(tool, selection({}, "1899-12-30", "1899-12-30", 1), qm::stats::refreshPlan(tool));

    QVERIFY(qm::stats::readPrograms(tool).isEmpty());
    QCOMPARE(range.firstSample.date(), QDate(1899, 12, 30));
    QCOMPARE(range.lastSample.date(), QDate(1899, 12, 30));
    QCOMPARE(m_table->RecordCount(), 0);
}

// A failure that is not the dialect's (here a missing table) is reported whoever groups.
void TestStatisticsRefresh::failedRefreshKeepsTheRows()
{
    const TStatisticsSelection all = selection({}, "2024-03-29", "2024-04-02", 1);
    const QSqlDatabase tool = toolConnection();
    refreshTable(tool, all, qm::stats::refreshPlan(tool));
    const QStringList before = statisticsRows(*m_table);
    m_log->dropTable();

    for (const auto& [name, plan] : plans(tool)) {
        QVERIFY_THROWS_EXCEPTION(qm::Error, refreshTable(tool, all, plan));
        QCOMPARE(statisticsRows(*m_table), before);
    }
}

void TestStatisticsRefresh::countsPastThirtyTwoBits_data()
{
    QTest::addColumn<qint64>("users");
    QTest::newRow("2^31-1") << qint64(INT_MAX);
    QTest::newRow("2^31") << qint64(INT_MAX) + 1;
    QTest::newRow("2^32+1") << (qint64(1) << 32) + 1;
}

// A count is read in 64 bits, as a database may store it: one the table's int holds is
// shown as it is, a larger one is refused with its program and day, never wrapped into
// another count or lost.
void TestStatisticsRefresh::countsPastThirtyTwoBits()
{
    QFETCH(qint64, users);
    m_log->recreateTable();
    QSqlQuery query(m_log->database());
    if (m_log->isPostgres())
        QVERIFY2(query.exec(QStringLiteral("ALTER TABLE LICENSELOGG ALTER COLUMN USERSJUSTNU TYPE BIGINT")),
                 qPrintable(query.lastError().text()));
    m_log->insert({{"ALFA", "2024-03-29 08:00:00", 1}});
    QVERIFY(query.prepare(QStringLiteral("UPDATE LICENSELOGG SET USERSJUSTNU = ?")));
    query.addBindValue(users);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));

    const TStatisticsSelection day = selection({}, "2024-03-29", "2024-03-29", 1);
    const QSqlDatabase tool = toolConnection();
    for (const auto& [name, plan] : plans(tool)) {
        try {
            refreshTable(tool, day, plan);
            QVERIFY2(users <= INT_MAX, qPrintable(name));
            QCOMPARE(statisticsRows(*m_table),
                     QStringList{QStringLiteral("ALFA|2024-03-29 08:00:00|2147483647")});
        } catch (const qm::Error& error) {
            QVERIFY2(users > INT_MAX, qPrintable(name + u' ' + error.message()));
            for (const QString& named :
                 {QStringLiteral("ALFA"), QStringLiteral("2024-03-29"), QString::number(users)})
                QVERIFY2(error.message().contains(named), qPrintable(error.message()));
        }
    }
}

QTEST_GUILESS_MAIN(TestStatisticsRefresh)
#include "TestStatisticsRefresh.moc"
