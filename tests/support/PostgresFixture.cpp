#include "support/PostgresFixture.h"

#include "platform/OleDbConnectionString.h"

#include <QFile>
#include <QMap>

std::optional<PostgresServer> PostgresServer::fromFixture()
{
    QFile file(QStringLiteral(QM_BINARY_DIR "/tests/postgres.env"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QMap<QString, QString> values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    PostgresServer server;
    server.host = values.value(QStringLiteral("QM_PG_HOST"));
    server.port = values.value(QStringLiteral("QM_PG_PORT")).toInt();
    server.database = values.value(QStringLiteral("QM_PG_DATABASE"));
    server.user = values.value(QStringLiteral("QM_PG_USER"));
    server.password = values.value(QStringLiteral("QM_PG_PASSWORD"));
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
    properties.setValue(QStringLiteral("Data Source"), host + u':' + QString::number(port));
    properties.setValue(QStringLiteral("Initial Catalog"), database);
    properties.setValue(QStringLiteral("User ID"), userName);
    properties.setValue(QStringLiteral("Password"), userPassword);
    return properties.toString();
}
