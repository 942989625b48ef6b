// The refresh statements as text and bindings, for the dialect no server here speaks:
// SQL Server's T-SQL. The other dialects run against real databases in
// test_statisticsrefresh_*.
#include "statistics/RefreshStatement.h"

#include <QTest>

using qm::platform::DateTimeParameters;
using qm::platform::SqlDialect;
using qm::stats::TRefreshStatement;
using qm::stats::TStatisticsSelection;

namespace {

const qm::platform::StatementForm sqlServer{SqlDialect::TransactSql, DateTimeParameters::Typed};
const TStatisticsSelection selection{{"O'HARA", "ÅSA"}, QDate(2024, 3, 5), QDate(2024, 3, 31), 3};

// The bounds as typed timestamps of the wall-clock moments: ODBC hands their fields to
// the server as they are, whatever the server's date order or language.
QVariantList dateBounds()
{
    return {QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC),
            QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC)};
}

} // namespace

class TestRefreshStatement : public QObject
{
    Q_OBJECT

private slots:
    void transactSqlGrouping()
    {
        const TRefreshStatement statement = qm::stats::buildGroupingStatement(selection, sqlServer);
        QCOMPARE(
            statement.text,
            QStringLiteral("SELECT SITEIDTYP, MIN(DATUM) AS FIRSTDATUM,\n"
                           "CASE WHEN MAX(USERSJUSTNU) > 0 THEN MAX(USERSJUSTNU) ELSE 0 END AS PEAK\n"
                           "FROM LICENSELOGG\n"
                           "WHERE DATUM >= ? AND DATUM < ?\n"
                           "AND SITEIDTYP IN (?, ?)\n"
                           "GROUP BY SITEIDTYP, CAST(DATUM AS DATE)\n"
                           "HAVING CASE WHEN MAX(USERSJUSTNU) > 0 THEN MAX(USERSJUSTNU) ELSE 0 END >= ?\n"
                           "ORDER BY SITEIDTYP, FIRSTDATUM"));
        const QVariantList expected = dateBounds() + QVariantList{"O'HARA", "ÅSA", 3};
        QCOMPARE(statement.bindings, expected);
    }

    // The fallback's sample statement binds its dates the same way.
    void transactSqlSamples()
    {
        const TRefreshStatement statement = qm::stats::buildSampleStatement(selection, sqlServer);
        QCOMPARE(statement.text, QStringLiteral("SELECT SITEIDTYP, DATUM, USERSJUSTNU FROM LICENSELOGG\n"
                                                "WHERE DATUM >= ? AND DATUM < ?\n"
                                                "AND SITEIDTYP IN (?, ?)\n"
                                                "ORDER BY SITEIDTYP, DATUM, USERSJUSTNU"));
        const QVariantList expected = dateBounds() + QVariantList{"O'HARA", "ÅSA"};
        QCOMPARE(statement.bindings, expected);
        for (const QVariant& bound : statement.bindings.mid(0, 2))
            QCOMPARE(bound.metaType(), QMetaType::fromType<QDateTime>());
    }

    void noProgramsNoFilter()
    {
        TStatisticsSelection all = selection;
        all.programs.clear();
        const TRefreshStatement statement = qm::stats::buildGroupingStatement(all, sqlServer);
        QVERIFY(!statement.text.contains(u"SITEIDTYP IN"));
        QCOMPARE(statement.bindings, dateBounds() + QVariantList{3});
    }
};

QTEST_GUILESS_MAIN(TestRefreshStatement)
#include "TestRefreshStatement.moc"
