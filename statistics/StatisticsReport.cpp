#include "statistics/StatisticsReport.h"

#include "platform/Error.h"
#include "services/ConnectionSetup.h"
#include "statistics/StatisticsSession.h"

#include <QFileInfo>

namespace qm::stats {

namespace {

const QString reportConnectionName = QStringLiteral("StatisticsReport");

TStatisticsSelection selectionFor(const TStatisticsRequest& request, const TStatisticsSession& session)
{
    TStatisticsSelection selection{request.programs, request.firstDay, request.lastDay, request.minimum};
    if (selection.firstDay.isNull() || selection.lastDay.isNull()) {
        const TSampleRange range = session.DateRange();
        if (selection.firstDay.isNull())
            selection.firstDay = range.firstSample.date();
        if (selection.lastDay.isNull())
            selection.lastDay = range.lastSample.date();
    }
    return selection;
}

} // namespace

void defineStatisticsTable(TQMVirtualTable& table)
{
    // Fields before the statement, as the stored definition supplies them, so the
    // statement's change handling keeps their types.
    table.BeginLoad();
    table.AddFieldDef(QStringLiteral("SITEIDTYP"), ftString, 20);
    table.AddFieldDef(QStringLiteral("DATUM"), ftDateTime);
    table.AddFieldDef(QStringLiteral("USERSJUSTNU"), ftInteger);
    table.SetSQL({QStringLiteral("SELECT SITEIDTYP, DATUM, USERSJUSTNU FROM LICENSELOGG")});
    table.EndLoad();
    table.Open();
}

TStatisticsSelection produceStatistics(const TStatisticsRequest& request, TVirtualTable& table)
{
    // The connection set-up would offer the data provider dialog for a missing file;
    // without a window the file must be there.
    if (!QFileInfo(request.dataLink).isFile())
        throw qm::Error(QStringLiteral("Datalänken finns inte: \"%1\"").arg(request.dataLink));
    DataProviderFile = QFileInfo(request.dataLink).absoluteFilePath();
    ConnectionString.clear();
    qm::platform::ConnectDeadline deadline;
    if (!SetupConnection(request.userName, request.password, deadline))
        throw qm::Error(QString());
    TStatisticsSession session(reportConnectionName);
    session.Connect(ConnectionString, DBConnection, deadline);
    const TStatisticsSelection selection = selectionFor(request, session);
    session.Refresh(selection, table);
    return selection;
}

} // namespace qm::stats
