// The connection the statistics work on (the window's Database1), opened from an OLE DB
// connection string through the driver layer, and the Swedish sentences with which the
// connect and the refresh report their failures.
#pragma once

#include "services/QuellmarTools.h"

#include <QSqlDatabase>
#include <QString>

namespace qm::stats {

class TStatisticsConnection
{
public:
    explicit TStatisticsConnection(QString connectionName);
    ~TStatisticsConnection();
    TStatisticsConnection(const TStatisticsConnection&) = delete;
    TStatisticsConnection& operator=(const TStatisticsConnection&) = delete;

    // Disconnects, then connects with the connection string. Throws qm::Error with the
    // driver's text; the connection is then disconnected.
    void Connect(const QString& connectionString);
    void Disconnect();
    bool Connected() const;
    QSqlDatabase Database() const;

private:
    QString m_connectionName;
};

// "Connecting failed" with the server, the database and the user of the connection
// (never the password), two carriage returns and the error's own text.
QString connectFailureMessage(const TDBConnection& connection, const QString& error);
// Reading the date range or the program list failed after connecting.
QString selectionFailureMessage(const QString& error);
QString refreshFailureMessage(const QString& error);

} // namespace qm::stats
