/*
 * Connects a statistics session through the connection set-up, and turns a refresh into a result
 * tagged with the data provider's file name and the selection. requestStatistics runs the whole
 * chain without a window. It repoints the global DataProviderFile at the request's data link and
 * clears ConnectionString. It then connects a session of its own, fills the open days from the
 * samples and refreshes.
 */
#include "statistics/ConnectAndRefresh.h"

#include "platform/Error.h"
#include "services/ConnectionSetup.h"

#include <QFileInfo>

namespace qm::stats {

namespace {

const QString requestConnectionName = QStringLiteral("StatisticsRequest");

TStatisticsSelection selectionFor(const TStatisticsRequest& request, const TStatisticsSession& session)
{
    // DateRange is asked for only when a day is missing, and a day the request set is never
    // replaced.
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

bool connectStatistics(TStatisticsSession& session, const QString& userName, const QString& password)
{
    // The credential fetch and the connect share one deadline.
    qm::platform::ConnectDeadline deadline;
    if (!SetupConnection(userName, password, deadline))
        return false;
    // Reached only when the set-up succeeded. A failing connect throws, so true means connected.
    session.Connect(ConnectionString, DBConnection, deadline);
    return true;
}

TSelectionChoices selectionChoices(const TStatisticsSession& session)
{
    const TSampleRange range = session.DateRange();
    return {range, session.Programs()};
}

TStatisticsResult refreshStatistics(const TStatisticsSession& session, const TStatisticsSelection& selection)
{
    // Only the file name part of DataProviderFile goes into the origin, not its folder.
    return statisticsResult(session.Refresh(selection),
                            TDatabaseOrigin{QFileInfo(DataProviderFile).fileName(), selection});
}

TStatisticsResult requestStatistics(const TStatisticsRequest& request)
{
    // The connection set-up would offer the data provider dialog for a missing file;
    // without a window the file must be there.
    if (!QFileInfo(request.dataLink).isFile())
        throw qm::Error(QStringLiteral("Datalänken finns inte: \"%1\"").arg(request.dataLink));
    // DataProviderFile is global, so the request changes the current data provider, and it stays
    // changed after the call.
    DataProviderFile = QFileInfo(request.dataLink).absoluteFilePath();
    ConnectionString.clear();
    TStatisticsSession session(requestConnectionName);
    if (!connectStatistics(session, request.userName, request.password))
        throw qm::Error(QString());
    return refreshStatistics(session, selectionFor(request, session));
}

} // namespace qm::stats
