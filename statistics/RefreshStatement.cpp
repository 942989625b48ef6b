#include "statistics/RefreshStatement.h"

#include "platform/Error.h"
#include "platform/RegionalSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qm::stats {

namespace {

using qm::platform::SqlDialect;
using qm::platform::StatementForm;

// The grouping statement of each dialect; %1 is the program filter's line, if any. The
// day is the calendar day of DATUM as stored, without any zone, and the peak starts at 0.
QString groupingStatementText(SqlDialect dialect)
{
    switch (dialect) {
    case SqlDialect::PostgreSql:
        return QStringLiteral(
            "SELECT SITEIDTYP, MIN(DATUM) AS FIRSTDATUM, GREATEST(MAX(USERSJUSTNU), 0) AS PEAK\n"
            "FROM LICENSELOGG\n"
            "WHERE DATUM >= ? AND DATUM < ?\n"
            "%1"
            "GROUP BY SITEIDTYP, CAST(DATUM AS DATE)\n"
            "HAVING GREATEST(MAX(USERSJUSTNU), 0) >= ?\n"
            "ORDER BY SITEIDTYP, FIRSTDATUM");
    // SQL-92, for SQL Server 2008 or later (the date type; GREATEST only came with 2022)
    // and for other ODBC sources. (The ODBC escape {fn CONVERT(DATUM, SQL_DATE)} is no
    // help: psqlODBC leaves the time in.)
    case SqlDialect::TransactSql:
    case SqlDialect::PortableOdbc:
        return QStringLiteral("SELECT SITEIDTYP, MIN(DATUM) AS FIRSTDATUM,\n"
                              "CASE WHEN MAX(USERSJUSTNU) > 0 THEN MAX(USERSJUSTNU) ELSE 0 END AS PEAK\n"
                              "FROM LICENSELOGG\n"
                              "WHERE DATUM >= ? AND DATUM < ?\n"
                              "%1"
                              "GROUP BY SITEIDTYP, CAST(DATUM AS DATE)\n"
                              "HAVING CASE WHEN MAX(USERSJUSTNU) > 0 THEN MAX(USERSJUSTNU) ELSE 0 END >= ?\n"
                              "ORDER BY SITEIDTYP, FIRSTDATUM");
    // DATUM is text, "yyyy-MM-dd HH:mm:ss": its first ten characters are the day.
    case SqlDialect::Sqlite:
        return QStringLiteral("SELECT SITEIDTYP, MIN(DATUM) AS FIRSTDATUM, MAX(MAX(USERSJUSTNU), 0) AS PEAK\n"
                              "FROM LICENSELOGG\n"
                              "WHERE DATUM >= ? AND DATUM < ?\n"
                              "%1"
                              "GROUP BY SITEIDTYP, substr(DATUM, 1, 10)\n"
                              "HAVING MAX(MAX(USERSJUSTNU), 0) >= ?\n"
                              "ORDER BY SITEIDTYP, FIRSTDATUM");
    case SqlDialect::Unknown:
        break;
    }
    throw qm::Error(QStringLiteral("Databasens SQL-dialekt är okänd."));
}

// "Datum till och med" includes the whole last day: the upper bound is the start of the
// following day, exclusive, so samples at 23:59:59 (and fractions after it) count.
QVariantList dateBindings(const TStatisticsSelection& selection, const StatementForm& form)
{
    return {qm::platform::dateTimeParameter(qm::platform::naiveDateTime(selection.firstDay), form.dateTimes),
            qm::platform::dateTimeParameter(qm::platform::naiveDateTime(selection.lastDay.addDays(1)),
                                            form.dateTimes)};
}

struct ProgramFilter
{
    QString line;
    QVariantList bindings;
};

QString jsonArray(const QStringList& programs)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(programs)).toJson(QJsonDocument::Compact));
}

// Where the dialect unpacks a JSON array, the identifiers go as one parameter, so their
// number has no limit; elsewhere each has a placeholder of its own (SQL Server takes up
// to 2,100 parameters in a statement).
ProgramFilter programFilter(const QStringList& programs, SqlDialect dialect)
{
    if (programs.isEmpty())
        return {};
    switch (dialect) {
    case SqlDialect::Sqlite:
        return {QStringLiteral("AND SITEIDTYP IN (SELECT value FROM json_each(?))\n"), {jsonArray(programs)}};
    case SqlDialect::PostgreSql:
        return {QStringLiteral("AND SITEIDTYP IN (SELECT json_array_elements_text(CAST(? AS json)))\n"),
                {jsonArray(programs)}};
    default:
        break;
    }
    QStringList placeholders;
    QVariantList bindings;
    for (const QString& program : programs) {
        placeholders << QStringLiteral("?");
        bindings << program;
    }
    return {QStringLiteral("AND SITEIDTYP IN (%1)\n").arg(placeholders.join(QStringLiteral(", "))), bindings};
}

} // namespace

TRefreshStatement buildSampleStatement(const TStatisticsSelection& selection, const StatementForm& form)
{
    const ProgramFilter filter = programFilter(selection.programs, form.dialect);
    const QString text = QStringLiteral("SELECT SITEIDTYP, DATUM, USERSJUSTNU FROM LICENSELOGG\n"
                                        "WHERE DATUM >= ? AND DATUM < ?\n"
                                        "%1"
                                        "ORDER BY SITEIDTYP, DATUM, USERSJUSTNU")
                             .arg(filter.line);
    return {text, dateBindings(selection, form) + filter.bindings};
}

TRefreshStatement buildGroupingStatement(const TStatisticsSelection& selection, const StatementForm& form)
{
    const ProgramFilter filter = programFilter(selection.programs, form.dialect);
    return {groupingStatementText(form.dialect).arg(filter.line),
            dateBindings(selection, form) + filter.bindings + QVariantList{selection.minimum}};
}

} // namespace qm::stats
