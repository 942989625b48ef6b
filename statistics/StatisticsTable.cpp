#include "statistics/StatisticsTable.h"

#include <QScopeGuard>

namespace qm::stats {

namespace {

const QString programField = QStringLiteral("SITEIDTYP");
const QString datumField = QStringLiteral("DATUM");
const QString usersField = QStringLiteral("USERSJUSTNU");

// Inserts one row in front of the current one.
void insertStatisticsRow(TVirtualTable& table, const TDailyPeak& row)
{
    table.Insert();
    table.FieldByName(programField).SetAsString(row.program);
    table.FieldByName(usersField).SetAsInteger(row.peak);
    table.FieldByName(datumField).SetAsDateTime(row.stamp);
    table.Post();
}

} // namespace

void defineStatisticsTable(TQMVirtualTable& table)
{
    // Fields before the statement, as the stored definition supplies them, so the
    // statement's change handling keeps their types.
    table.BeginLoad();
    table.AddFieldDef(programField, ftString, programIdentifierLength);
    table.AddFieldDef(datumField, ftDateTime);
    table.AddFieldDef(usersField, ftInteger);
    table.SetSQL(
        {QStringLiteral("SELECT %1, %2, %3 FROM LICENSELOGG").arg(programField, datumField, usersField)});
    table.EndLoad();
    table.Open();
}

void emptyStatisticsTable(TVirtualTable& table)
{
    table.Close();
    table.Clear();
    table.Open();
}

void showStatisticsRows(TVirtualTable& table, const QList<TDailyPeak>& rows)
{
    table.DisableControls();
    const auto enableControls = qScopeGuard([&table] { table.EnableControls(); });
    emptyStatisticsTable(table);
    // Each row goes in front of the one inserted before it.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        insertStatisticsRow(table, *row);
}

} // namespace qm::stats
