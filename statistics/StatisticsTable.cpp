#include "statistics/StatisticsTable.h"

#include "statistics/StatisticsQueries.h"

#include <QScopeGuard>

namespace qm::stats {

namespace {

const QString programField = QStringLiteral("SITEIDTYP");
const QString datumField = QStringLiteral("DATUM");
const QString usersField = QStringLiteral("USERSJUSTNU");

} // namespace

void emptyStatisticsTable(TVirtualTable& table)
{
    table.Close();
    table.Clear();
    table.Open();
}

void insertStatisticsRow(TVirtualTable& table, const TStatisticsGroup& group)
{
    table.Insert();
    table.FieldByName(programField).SetAsString(group.program);
    table.FieldByName(usersField).SetAsInteger(group.peak);
    table.FieldByName(datumField).SetAsDateTime(group.stamp);
    table.Post();
}

void refreshStatisticsTable(const QSqlDatabase& database, const TStatisticsSelection& selection,
                            TVirtualTable& table)
{
    refreshStatisticsTable(database, selection, table, refreshPlan(database));
}

void refreshStatisticsTable(const QSqlDatabase& database, const TStatisticsSelection& selection,
                            TVirtualTable& table, const TRefreshPlan& plan)
{
    const std::unique_ptr<TRefreshRows> rows = openRefreshRows(database, selection, plan);
    table.DisableControls();
    const auto enableControls = qScopeGuard([&table] { table.EnableControls(); });
    emptyStatisticsTable(table);
    rows->group(selection.minimum,
                [&table](const TStatisticsGroup& group) { insertStatisticsRow(table, group); });
}

} // namespace qm::stats
