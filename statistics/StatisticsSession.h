// The statistics' side of the database (the window's Database1 and its queries): the
// connection, opened from an OLE DB connection string through the driver layer, and the
// steps of "Anslut till databasen" and "Uppdatera" on it. Each step throws qm::Error
// carrying the whole Swedish message the user sees (a fixed sentence, two carriage
// returns and the error's own text), so the window and qmtool report alike.
#pragma once

#include "platform/DatabaseDriver.h"
#include "services/QuellmarTools.h"
#include "statistics/StatisticsResult.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace qm::stats {

// A component of its owner, as the window's connection is; the connection closes with it.
class TStatisticsSession : public QObject
{
    Q_OBJECT

public:
    explicit TStatisticsSession(QString connectionName, QObject* owner = nullptr);
    ~TStatisticsSession() override;

    // Disconnects, then connects with the connection string within the deadline (a fresh
    // one unless given, or the one the connection set-up began); `connection` names the
    // server, database and user in the failure message. Disconnected after a failure.
    void Connect(const QString& connectionString, const TDBConnection& connection);
    void Connect(const QString& connectionString, const TDBConnection& connection,
                 qm::platform::ConnectDeadline& deadline);
    void Disconnect();
    bool Connected() const;
    QSqlDatabase Database() const;

    // What the selection offers: the range of the samples, the programs that have any.
    // These and Refresh throw qm::Error with their failure message, also when the
    // session is not connected; a database's own text follows a sentence that names the
    // data provider the session was connected through.
    TSampleRange DateRange() const;
    QStringList Programs() const;

    // The selection's daily peaks, programs ascending and oldest day first.
    QList<TDailyPeak> Refresh(const TStatisticsSelection& selection) const;

private:
    // The open connection; throws qm::Error with the step's message when there is none.
    QSqlDatabase ConnectedDatabase(QString (*message)(const QString&)) const;

    QString m_connectionName;
    // The data provider's file name at the last connect; empty for a bare connection string.
    QString m_dataProvider;
};

// The failure messages, a fixed sentence + two carriage returns + the error's own text.
// The connect's names the server, the database and the user (never the password).
QString connectFailureMessage(const TDBConnection& connection, const QString& error);
QString selectionFailureMessage(const QString& error);
QString refreshFailureMessage(const QString& error);
// A database's own text behind a Swedish sentence naming the data provider.
QString databaseAnswer(const QString& dataProvider, const QString& error);

} // namespace qm::stats
