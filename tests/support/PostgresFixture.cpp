/*
 * Reads a PostgreSQL test server's connection details from a key=value file in the build folder
 * and turns them into connection strings. The two oledb forms go straight to the server. odbcOledb
 * goes through an ODBC bridge provider to the driver named "QM PostgreSQL". That name only
 * resolves after usePsqlOdbc has written the odbcinst.ini and odbc.ini files into a folder and set
 * ODBCSYSINI to it, so usePsqlOdbc must succeed before odbcOledb's string can connect.
 */
#include "support/PostgresFixture.h"

#include "platform/OleDbConnectionString.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

std::optional<PostgresServer> PostgresServer::fromFixture()
{
    // QM_BINARY_DIR is a string macro joined to the literal at compile time; a missing or
    // unreadable file means no fixture and gives nullopt.
    QFile file(QStringLiteral(QM_BINARY_DIR "/tests/postgres.env"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QMap<QString, QString> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines with no '=' or an empty key are skipped, and the value keeps everything after the
        // first '=', so "QM_PG_PASSWORD=a=b" gives "a=b"; a repeated key keeps its last value.
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    PostgresServer server;
    server.host = values.value(QStringLiteral("QM_PG_HOST"));
    // toInt gives 0 for a missing or non-numeric port, which the check below treats like a missing
    // host.
    server.port = values.value(QStringLiteral("QM_PG_PORT")).toInt();
    server.database = values.value(QStringLiteral("QM_PG_DATABASE"));
    server.user = values.value(QStringLiteral("QM_PG_USER"));
    server.password = values.value(QStringLiteral("QM_PG_PASSWORD"));
    // Only host and port are required; database, user and password may stay empty.
    if (server.host.isEmpty() || server.port == 0)
        return std::nullopt;
    return server;
}

QString PostgresServer::oledb() const
{
    return oledb(user, password);
}

QString PostgresServer::oledb(const QString& userName, const QString& userPassword) const
{
    qm::platform::OleDbConnectionString properties;
    properties.setValue(QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
    // Host and port share one property, e.g. "localhost:5432".
    properties.setValue(QStringLiteral("Data Source"), host + u':' + QString::number(port));
    properties.setValue(QStringLiteral("Initial Catalog"), database);
    properties.setValue(QStringLiteral("User ID"), userName);
    properties.setValue(QStringLiteral("Password"), userPassword);
    return properties.toString();
}

QString PostgresServer::odbcProperties() const
{
    // Credentials stay out of this string, e.g. host db, port 5432, database qm gives "Driver=QM
    // PostgreSQL;Server=db;Port=5432;Database=qm"; odbcOledb adds user and password as its own
    // properties.
    return QStringLiteral("Driver=QM PostgreSQL;Server=%1;Port=%2;Database=%3")
        .arg(host)
        .arg(port)
        .arg(database);
}

QString PostgresServer::odbcOledb() const
{
    qm::platform::OleDbConnectionString properties;
    properties.setValue(QStringLiteral("Provider"), QStringLiteral("MSDASQL.1"));
    properties.setValue(QStringLiteral("User ID"), user);
    properties.setValue(QStringLiteral("Password"), password);
    // The whole ODBC property string is nested as the value of one OLE DB property.
    properties.setValue(QStringLiteral("Extended Properties"), odbcProperties());
    return properties.toString();
}

namespace {

QString psqlOdbcDriver()
{
    // The first of these fixed paths that is a regular file wins; none gives an empty string.
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so",
          "/usr/lib/odbc/psqlodbcw.so"}) {
        if (QFileInfo(QString::fromLatin1(candidate)).isFile())
            return QString::fromLatin1(candidate);
    }
    return {};
}

bool writeFile(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    // Success means the file opened and write did not report an error.
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

bool usePsqlOdbc(const QString& folder, const PostgresServer& server)
{
    const QString driver = psqlOdbcDriver();
    // The short-circuit order means nothing is written when the driver is missing, odbc.ini is
    // skipped when odbcinst.ini fails, and the environment stays untouched on any failure.
    if (driver.isEmpty() ||
        !writeFile(folder + QStringLiteral("/odbcinst.ini"),
                   QStringLiteral("[QM PostgreSQL]\nDriver=%1\nCommLog=0\nDebug=0\n").arg(driver)) ||
        !writeFile(folder + QStringLiteral("/odbc.ini"),
                   QStringLiteral("[qmtest]\nDriver=QM PostgreSQL\nServername=%1\nPort=%2\nDatabase=%3\n")
                       .arg(server.host)
                       .arg(server.port)
                       .arg(server.database)))
        return false;
    // Set only after both files exist, so the driver manager reads its ini files from `folder`.
    qputenv("ODBCSYSINI", folder.toUtf8());
    return true;
}
