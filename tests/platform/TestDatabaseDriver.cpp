// The driver layer: how each provider's data link becomes a Qt SQL connection, and real
// connections through it: SQLite files, the fixture's PostgreSQL server directly and
// through psqlODBC, and SQL Server's FreeTDS path against ports that refuse or never
// answer. Failures carry the driver's message and never the password.
#include "platform/DatabaseDriver.h"
#include "platform/Error.h"
#include "platform/OleDbConnectionString.h"
#include "support/PostgresFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using qm::platform::DriverConnection;
using qm::platform::openDatabase;
using qm::platform::translateConnection;

namespace {

// The one connection name every test opens and closes, so a test that leaves it open affects the
// next.
const QString connectionName = QStringLiteral("test");

// What FreeTDS gets, without the driver's path in front.
QString withoutDriver(const QString& odbc)
{
    // Drops everything up to the first ";", the DRIVER entry:
    // "DRIVER=/x/libtdsodbc.so;TDS_Version=7.4;..." becomes "TDS_Version=7.4;...".
    return odbc.mid(odbc.indexOf(u';') + 1);
}

QString quotedSql(QString text)
{
    // A SQL string literal with each quote doubled: p'w becomes 'p''w'.
    return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString quotedName(QString name)
{
    // A quoted SQL identifier with each double quote doubled, so a user name such as a;b"c'{d} can
    // be a role name.
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString scalar(const QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    // "<failed>" differs from any user name, so a failed query shows up as a mismatch instead of
    // an exception.
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<failed>");
    return query.value(0).toString();
}

} // namespace

class TestDatabaseDriver : public QObject
{
    Q_OBJECT

private:
    // Holds the SQLite files and the folder passed to usePsqlOdbc.
    QTemporaryDir m_folder;
    // Empty when the PostgreSQL fixture is not running; initTestCase then fails the whole test
    // case.
    std::optional<PostgresServer> m_postgres;

    // Returns the thrown qm::Error message. An empty result means the connection opened, and it is
    // closed again.
    QString connectFailure(const QString& oledb)
    {
        try {
            openDatabase(connectionName, oledb);
        } catch (const qm::Error& error) {
            return error.message();
        }
        qm::platform::closeDatabase(connectionName);
        return QString();
    }

    QString currentUser(const QString& oledb)
    {
        QString user;
        {
            const QSqlDatabase database = openDatabase(connectionName, oledb);
            user = scalar(database, QStringLiteral("SELECT current_user"));
        }
        qm::platform::closeDatabase(connectionName);
        return user;
    }

    void createRole(const QString& user, const QString& password)
    {
        {
            const QSqlDatabase database = openDatabase(connectionName, m_postgres->oledb());
            QSqlQuery query(database);
            // The role is dropped first so the test can run again against the same server; a
            // failure here is ignored because the role may not exist.
            query.exec(QStringLiteral("DROP ROLE IF EXISTS ") + quotedName(user));
            // Both the name and the password are quoted, so semicolons, quotes and braces stay
            // part of them.
            QVERIFY2(query.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2")
                                    .arg(quotedName(user), quotedSql(password))),
                     qPrintable(query.lastError().text()));
        }
        qm::platform::closeDatabase(connectionName);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_postgres = PostgresServer::fromFixture();
        QVERIFY2(m_postgres, "the postgres fixture is not running");
        // Needs the psqlODBC driver; without it the test case stops here.
        QVERIFY2(usePsqlOdbc(m_folder.path(), *m_postgres), "psqlODBC is not installed");
    }

    void translation_data()
    {
        QTest::addColumn<QString>("oledb");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("host");
        // -1 means the translation sets no port.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("options");
        // The time-outs used when the data link gives no Connect Timeout: 15 s to log in, 30 s per
        // connection.
        const QString odbcTimeouts =
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=30");
        // "host,port" splits into SERVER and PORT. Persist Security Info and Packet Size do not
        // reach FreeTDS.
        QTest::newRow("SQLOLEDB.1 host,port")
            << "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;User ID=sa;Initial "
               "Catalog=Quellmar;"
               "Data Source=db.example.com,1500;Packet Size=4096"
            << "QODBC"
            << "TDS_Version=7.4;Timeout=30;SERVER=db.example.com;PORT=1500;DATABASE=Quellmar;UID=sa;PWD=pw"
            << "" << -1 << ""
            << "" << odbcTimeouts;
        // Integrated security becomes Trusted_Connection=Yes with no UID or PWD, and the instance
        // name stays in SERVER.
        QTest::newRow("SQLNCLI11 host\\instance, integrated")
            << "Provider=SQLNCLI11;Integrated Security=SSPI;Initial Catalog=Q;Data Source=srv\\INST"
            << "QODBC"
            << "TDS_Version=7.4;Timeout=30;SERVER=srv\\INST;DATABASE=Q;Trusted_Connection=Yes"
            << "" << -1 << ""
            << "" << odbcTimeouts;
        // Values holding ";" or braces are wrapped in braces with each "}" doubled, so p}{;=x
        // becomes {p}}{;=x}. "(local)" becomes localhost, and Connect Timeout=3 sets only the
        // login time-out.
        QTest::newRow("MSOLEDBSQL (local), awkward credentials")
            << "Provider=MSOLEDBSQL19;User ID=\"a;b\";Password=\"p}{;=x\";Data Source=(local);Connect "
               "Timeout=3"
            << "QODBC"
            << "TDS_Version=7.4;Timeout=30;SERVER=localhost;UID={a;b};PWD={p}}{;=x}"
            << "" << -1 << ""
            << ""
            << "SQL_ATTR_LOGIN_TIMEOUT=3;SQL_ATTR_CONNECTION_TIMEOUT=30";
        // The DSN name goes first in the ODBC text, followed by the credentials.
        QTest::newRow("MSDASQL DSN") << "Provider=MSDASQL.1;Data Source=Stat DSN;User ID=u;Password=p"
                                     << "QODBC"
                                     << "Stat DSN;UID=u;PWD=p"
                                     << "" << -1 << ""
                                     << "" << odbcTimeouts;
        // Extended Properties are passed on as written, UID=other included, and the data link's
        // password is added as PWD.
        QTest::newRow("MSDASQL Extended Properties")
            << "Provider=MSDASQL.1;Password=p;Extended Properties=\"DRIVER=x;SERVER=h;UID=other\""
            << "QODBC"
            << "DRIVER=x;SERVER=h;UID=other;PWD=p"
            << "" << -1 << ""
            << "" << odbcTimeouts;
        // A DSN given inside Extended Properties is reduced to its bare name, trailing ";"
        // dropped.
        QTest::newRow("MSDASQL Extended Properties with DSN")
            << "Provider=MSDASQL;Extended Properties=\"DSN=stat;\""
            << "QODBC"
            << "stat"
            << "" << -1 << ""
            << "" << odbcTimeouts;
        // "host:port" splits into host and port; the password keeps its quote, and statements time
        // out after 30000 ms.
        QTest::newRow("PostgreSQL host:port")
            << "Provider=PostgreSQL;Data Source=pg.example.com:6543;Initial Catalog=stat;User "
               "ID=u;Password=p'w"
            << "QPSQL"
            << "stat"
            << "pg.example.com" << 6543 << "u"
            << "p'w"
            << "connect_timeout=15;options='-c statement_timeout=30000'";
        // The brackets come off the IPv6 address. Integrated security drops the password but keeps
        // the user name.
        QTest::newRow("PostgreSQL IPv6, integrated")
            << "Provider=postgresql;Data Source=[::1]:5433;Initial Catalog=s;User ID=u;Password=p;"
               "Integrated Security=SSPI"
            << "QPSQL"
            << "s"
            << "::1" << 5433 << "u"
            << ""
            << "connect_timeout=15;options='-c statement_timeout=30000'";
        // With no port in Data Source, the port stays -1.
        QTest::newRow("PostgreSQL host only") << "Provider=PostgreSQL;Data Source=pg;Initial Catalog=s"
                                              << "QPSQL"
                                              << "s"
                                              << "pg" << -1 << ""
                                              << ""
                                              << "connect_timeout=15;options='-c statement_timeout=30000'";
    }

    void translation()
    {
        QFETCH(QString, oledb);
        QFETCH(QString, driver);
        QFETCH(QString, databaseName);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, options);
        const DriverConnection connection = translateConnection(oledb);
        QCOMPARE(connection.driver, driver);
        // Providers whose names contain OLEDB or SQLNCLI go through FreeTDS. Their ODBC text
        // starts with an absolute DRIVER path ending in libtdsodbc.so, which is cut off before
        // comparing.
        const bool freeTds = oledb.contains(u"OLEDB") || oledb.contains(u"SQLNCLI");
        if (freeTds)
            QVERIFY(connection.databaseName.startsWith(u"DRIVER=/") &&
                    connection.databaseName.section(u';', 0, 0).endsWith(u"libtdsodbc.so"));
        QCOMPARE(freeTds ? withoutDriver(connection.databaseName) : connection.databaseName, databaseName);
        QCOMPARE(connection.hostName, host);
        QCOMPARE(connection.port, port);
        QCOMPARE(connection.userName, user);
        QCOMPARE(connection.password, password);
        QCOMPARE(connection.connectOptions, options);
    }

    void sqliteTranslation()
    {
        const QString file = m_folder.filePath(QStringLiteral("t.db"));
        // The SQLite file must exist before translation, so an empty one is created.
        QFile(file).open(QIODevice::WriteOnly);
        const DriverConnection connection =
            translateConnection(QStringLiteral("Provider=SQLite;Data Source=") + file);
        QCOMPARE(connection.driver, QStringLiteral("QSQLITE"));
        QCOMPARE(connection.databaseName, file);
        // SQLite waits up to 30000 ms for a locked database.
        QCOMPARE(connection.connectOptions, QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }

    void refusedTranslations_data()
    {
        QTest::addColumn<QString>("oledb");
        QTest::addColumn<QString>("message");
        // Each message column is a Swedish fragment that the error text must contain.
        QTest::newRow("no provider") << "Provider="
                                     << "ingen databasleverantör";
        QTest::newRow("unknown provider") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb"
                                          << "stöds inte";
        // 99999 is outside the range of a TCP port.
        QTest::newRow("bad SQL Server port") << "Provider=SQLOLEDB;Data Source=h,99999"
                                             << "portnummer";
        QTest::newRow("bad PostgreSQL port") << "Provider=PostgreSQL;Data Source=h:abc"
                                             << "portnummer";
        QTest::newRow("missing SQLite file") << "Provider=SQLite;Data Source=/nonexistent/x.db"
                                             << "finns inte";
        QTest::newRow("ODBC without data source") << "Provider=MSDASQL.1"
                                                  << "ODBC-datakälla";
        // Refused because of the ".dsn" in the password, which the row name says Qt's ODBC driver
        // would misread.
        QTest::newRow("text Qt's ODBC driver would misread")
            << "Provider=MSDASQL.1;Data Source=x;Password=a.dsn"
            << ".dsn";
        QTest::newRow("unterminated quote") << "Provider=PostgreSQL;Password=\"x"
                                            << "citattecken";
    }

    void refusedTranslations()
    {
        QFETCH(QString, oledb);
        QFETCH(QString, message);
        try {
            translateConnection(oledb);
            // Reached only when translation did not throw, which fails the row.
            QFAIL("translated");
        } catch (const qm::Error& error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
    }

    void sqliteFile()
    {
        const QString file = m_folder.filePath(QStringLiteral("stat.db"));
        {
            // The database is built over a plain Qt connection, which is removed before
            // openDatabase opens the same file.
            QSqlDatabase maker =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            maker.setDatabaseName(file);
            QVERIFY(maker.open());
            QSqlQuery(maker).exec(QStringLiteral("CREATE TABLE t (v TEXT)"));
            QSqlQuery(maker).exec(QStringLiteral("INSERT INTO t VALUES ('rad')"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        {
            const QSqlDatabase database =
                openDatabase(connectionName, QStringLiteral("Provider=SQLite;Data Source=") + file);
            QCOMPARE(scalar(database, QStringLiteral("SELECT v FROM t")), QStringLiteral("rad"));
        }
        qm::platform::closeDatabase(connectionName);
        // A missing file is an error, not a new empty database.
        const QString missing = m_folder.filePath(QStringLiteral("missing.db"));
        // The missing file must fail to open and must not be created.
        QVERIFY(!connectFailure(QStringLiteral("Provider=SQLite;Data Source=") + missing).isEmpty());
        QVERIFY(!QFile::exists(missing));
    }

    void postgresDirect() { QCOMPARE(currentUser(m_postgres->oledb()), m_postgres->user); }

    void postgresThroughOdbc()
    {
        // Two ODBC routes to the fixture: the ODBC properties it supplies, and the DSN named
        // qmtest with the fixture's user and password.
        const QString viaProperties = m_postgres->odbcOledb();
        QCOMPARE(currentUser(viaProperties), m_postgres->user);
        const QString viaDsn = QStringLiteral("Provider=MSDASQL.1;Data Source=qmtest;User ID=%1;Password=%2")
                                   .arg(m_postgres->user, m_postgres->password);
        QCOMPARE(currentUser(viaDsn), m_postgres->user);
    }

    // Credentials with ";", quotes, braces and non-ASCII letters reach the server whole,
    // so they log in as that user and nobody else.
    void awkwardCredentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("throughOdbc");
        QTest::newRow("semicolon and braces") << "qm_user"
                                              << "p;w{}}=x" << true;
        QTest::newRow("quotes") << "qm_quote"
                                << "it's \"quoted\"" << true;
        QTest::newRow("non-ASCII") << QString::fromUtf8("användare") << QString::fromUtf8("lösenÅÄÖ€")
                                   << true;
        // psqlODBC takes a user name in braces literally, so these go by QPSQL only.
        QTest::newRow("user with semicolon and quotes") << "a;b\"c'{d}"
                                                        << "p;Data Source=elsewhere" << false;
    }

    void awkwardCredentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, throughOdbc);
        createRole(user, password);
        // The direct QPSQL route must log in as exactly this role.
        QCOMPARE(currentUser(m_postgres->oledb(user, password)), user);
        if (throughOdbc) {
            // OleDbConnectionString builds the ODBC data link, so the awkward values are written
            // without hand-made quoting.
            qm::platform::OleDbConnectionString odbc;
            odbc.setValue(QStringLiteral("Provider"), QStringLiteral("MSDASQL.1"));
            odbc.setValue(QStringLiteral("User ID"), user);
            odbc.setValue(QStringLiteral("Password"), password);
            odbc.setValue(QStringLiteral("Extended Properties"), m_postgres->odbcProperties());
            QCOMPARE(currentUser(odbc.toString()), user);
        }
        // A wrong password must fail, and the error text must not contain the real password.
        const QString failure = connectFailure(m_postgres->oledb(user, password + QStringLiteral("wrong")));
        QVERIFY(!failure.isEmpty());
        QVERIFY2(!failure.contains(password), qPrintable(failure));
    }

    void wrongPasswordReportsDriverMessage()
    {
        const QString secret = QStringLiteral("not-the-password-42");
        // The same wrong password goes once direct and once through psqlODBC.
        for (const QString& oledb :
             {m_postgres->oledb(m_postgres->user, secret),
              QStringLiteral("Provider=MSDASQL.1;User ID=%1;Password=%2;Extended Properties=\"%3\"")
                  .arg(m_postgres->user, secret, m_postgres->odbcProperties())}) {
            const QString failure = connectFailure(oledb);
            // The server's own message reaches the error text.
            QVERIFY2(failure.contains(u"password authentication failed"), qPrintable(failure));
            QVERIFY(!failure.contains(secret));
            // A failed open leaves no connection registered under the name.
            QVERIFY(!QSqlDatabase::contains(connectionName));
        }
    }

    void sqlServerOnClosedPort()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        // The port was free a moment ago and now has no listener, so the connection is expected to
        // be refused.
        probe.close();
        const QString secret = QStringLiteral("sql-secret-7");
        const QString failure = connectFailure(
            QStringLiteral(
                "Provider=SQLOLEDB.1;Password=%1;User ID=sa;Initial Catalog=Q;Data Source=127.0.0.1,%2")
                .arg(secret)
                .arg(port));
        // The error names FreeTDS and never contains the password.
        QVERIFY2(failure.contains(u"FreeTDS"), qPrintable(failure));
        QVERIFY(!failure.contains(secret));
    }

    // A server that accepts the connection and never answers: the attempt gives up
    // after the data link's "Connect Timeout" (the test's own time-out guards a hang).
    void silentServerDoesNotHang_data()
    {
        QTest::addColumn<QString>("oledb");
        QTest::newRow("PostgreSQL")
            << "Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=x;User ID=u;"
               "Password=p;Connect Timeout=2";
        QTest::newRow("SQL Server") << "Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;User ID=u;Password=p;"
                                       "Connect Timeout=2";
    }

    void silentServerDoesNotHang()
    {
        QFETCH(QString, oledb);
        QTcpServer silent;
        // The listener is never accepted from and never sends anything. The client's connection
        // can be set up by the system, but no answer ever comes, so only Connect Timeout=2 ends
        // the attempt.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QVERIFY(!connectFailure(oledb.arg(silent.serverPort())).isEmpty());
    }

    // The dialect comes from the Qt driver, and through ODBC from the database's own name;
    // only ODBC takes date-times as typed values.
    void statementForms()
    {
        using qm::platform::DateTimeParameters;
        using qm::platform::SqlDialect;
        const QString sqliteFile = m_folder.filePath(QStringLiteral("form.db"));
        QFile(sqliteFile).open(QIODevice::WriteOnly);
        // Each case gives a data link with its expected dialect and date-time form: SQLite and
        // direct PostgreSQL take date-times as text, PostgreSQL through ODBC takes them as typed
        // values.
        const QList<std::tuple<QString, SqlDialect, DateTimeParameters>> cases{
            {QStringLiteral("Provider=SQLite;Data Source=") + sqliteFile, SqlDialect::Sqlite,
             DateTimeParameters::Text},
            {m_postgres->oledb(), SqlDialect::PostgreSql, DateTimeParameters::Text},
            {m_postgres->odbcOledb(), SqlDialect::PostgreSql, DateTimeParameters::Typed},
        };
        for (const auto& [oledb, dialect, dateTimes] : cases) {
            {
                const qm::platform::StatementForm form =
                    qm::platform::statementForm(openDatabase(connectionName, oledb));
                QCOMPARE(form.dialect, dialect);
                QCOMPARE(form.dateTimes, dateTimes);
            }
            qm::platform::closeDatabase(connectionName);
        }
        // A default QSqlDatabase has no driver, so its dialect is Unknown.
        QCOMPARE(qm::platform::statementForm(QSqlDatabase()).dialect, SqlDialect::Unknown);
    }

    void dialectOfDbmsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qm::platform::SqlDialect>("dialect");
        QTest::newRow("FreeTDS") << "Microsoft SQL Server" << qm::platform::SqlDialect::TransactSql;
        QTest::newRow("psqlODBC") << "PostgreSQL" << qm::platform::SqlDialect::PostgreSql;
        QTest::newRow("SQLite ODBC") << "SQLite" << qm::platform::SqlDialect::Sqlite;
        // Any other database name gets the portable ODBC dialect, and an empty name gets Unknown.
        QTest::newRow("anything else") << "Oracle" << qm::platform::SqlDialect::PortableOdbc;
        QTest::newRow("no name") << "" << qm::platform::SqlDialect::Unknown;
    }

    void dialectOfDbmsName()
    {
        QFETCH(QString, name);
        QFETCH(qm::platform::SqlDialect, dialect);
        QCOMPARE(qm::platform::dialectOfDbmsName(name), dialect);
    }

    void reopeningReplacesTheConnection()
    {
        // The first connection opens and stays registered under the name.
        openDatabase(connectionName, m_postgres->oledb());
        QVERIFY(!connectFailure(m_postgres->oledb(m_postgres->user, QStringLiteral("wrong"))).isEmpty());
        // The failed second open replaced the first connection and left nothing registered.
        QVERIFY(!QSqlDatabase::contains(connectionName));
    }
};

// Uses QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDatabaseDriver)
#include "TestDatabaseDriver.moc"
