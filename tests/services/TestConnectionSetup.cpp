// The connection set-up against real databases: integrated security, credentials in
// the data link, the credential fetch from QUELLMARUSER (SQLite file and the fixture's
// PostgreSQL server) and its fallback from the settings, the settling of the data
// provider with FindFiles, and the messages the user sees.
#include "platform/DatabaseDriver.h"
#include "platform/Error.h"
#include "platform/OleDbConnectionString.h"
#include "services/ConnectionSetup.h"
#include "services/QuellmarTools.h"
#include "services/SettingsTable.h"
#include "support/DataLinkBytes.h"
#include "support/OtherAccount.h"
#include "support/PostgresFixture.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <unistd.h>

namespace {

// Creates the parent folders first; a failed QVERIFY here only returns from this helper, not from
// the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Records each value name it is asked for, then either throws the set failure text or returns the
// set answer as the chosen file.
class TRecordingChooser final : public TDataProviderChooser
{
public:
    QString answer;
    QString failure;
    QStringList asked;
    QString Choose(const QString& valueName) override
    {
        asked.append(valueName);
        if (!failure.isEmpty())
            throw qm::Error(failure);
        return answer;
    }
};

// Marks what it decodes, so a test sees the values came from the table.
class TMarkingDecoder final : public TCredentialDecoder
{
public:
    int calls = 0;
    QByteArray Decode(const QByteArray& encoded) override
    {
        ++calls;
        return "decoded:" + encoded;
    }
};

// The inner scope drops the QSqlDatabase handle before closeDatabase runs, so no copy of the
// "setup" connection is still alive when it is closed.
void runSql(const QString& oledb, const QStringList& statements)
{
    {
        const QSqlDatabase database = qm::platform::openDatabase(QStringLiteral("setup"), oledb);
        for (const QString& statement : statements) {
            QSqlQuery query(database);
            QVERIFY2(query.exec(statement), qPrintable(statement));
        }
    }
    qm::platform::closeDatabase(QStringLiteral("setup"));
}

} // namespace

class TestConnectionSetup : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests; init() clears its messages and the chooser's record before each one.
    ScriptedMessages m_messages;
    TRecordingChooser m_chooser;
    TMarkingDecoder m_decoder;
    std::optional<PostgresServer> m_postgres;
    QString m_sqliteFile;

    // A SQLite data link to the credentials file; more is appended after the file name, e.g.
    // ";User ID=someone".
    QString sqliteLink(const QString& more = QString()) const
    {
        return QStringLiteral("Provider=SQLite;Data Source=") + m_sqliteFile + more;
    }

    // A PostgreSQL link with a user but no password, which makes the set-up fetch credentials from
    // QUELLMARUSER.
    QString postgresLinkWithoutPassword() const
    {
        return QStringLiteral("Provider=PostgreSQL;User ID=nobody;Initial Catalog=%1;Data Source=%2:%3")
            .arg(m_postgres->database, m_postgres->host)
            .arg(m_postgres->port);
    }

    // Writes the init string as a data link file under DataLinksDir and points DataProviderFile at
    // it.
    void useDataLink(const QString& initString)
    {
        DataProviderFile = DataLinksDir + QStringLiteral("current.udl");
        writeFile(DataProviderFile, windowsDataLinkBytes(initString));
    }

private Q_SLOTS:
    // Both the PostgreSQL fixture and the SQLite file get a QUELLMARUSER table holding one row.
    // The SQLite file is created empty first so the driver has a file to open.
    void initTestCase()
    {
        InitPaths();
        SetDataProviderChooser(&m_chooser);
        m_postgres = PostgresServer::fromFixture();
        QVERIFY2(m_postgres, "the postgres fixture is not running");
        const QStringList credentialTable{
            QStringLiteral("DROP TABLE IF EXISTS QUELLMARUSER"),
            QStringLiteral("CREATE TABLE QUELLMARUSER (QMUSERNAME VARCHAR(40), QMPASSWORD VARCHAR(40))"),
            QStringLiteral("INSERT INTO QUELLMARUSER VALUES ('stored-user', 'stored-password')")};
        runSql(m_postgres->oledb(), credentialTable);
        m_sqliteFile = QDir::temp().filePath(QStringLiteral("credentials.db"));
        QFile(m_sqliteFile).open(QIODevice::WriteOnly);
        runSql(sqliteLink(), credentialTable);
    }

    // Resets the global connection state before each test; a non-empty ConnectionString would make
    // SetupConnection skip reading the data link, as existingConnectionStringIsNotReadAgain shows.
    void init()
    {
        ConnectionString.clear();
        DBConnection = TDBConnection();
        CredentialDecoder = nullptr;
        m_decoder.calls = 0;
        m_chooser.asked.clear();
        m_chooser.failure.clear();
        m_messages.clear();
        QDir(DataLinksDir).removeRecursively();
        QDir().mkpath(DataLinksDir);
    }

    // With integrated security, the typed user and password are ignored, nothing is fetched or
    // decoded, and the string is kept exactly as read.
    void integratedSecurityKeepsTheStringAsRead()
    {
        const QString link =
            QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                           "Initial Catalog=Quellmar;Data Source=SRV\\INST");
        useDataLink(link);
        CredentialDecoder = &m_decoder;
        QVERIFY(SetupConnection(QStringLiteral("typed"), QStringLiteral("typed")));
        QCOMPARE(ConnectionString, link);
        QCOMPARE(DBConnection.ServerName, QStringLiteral("SRV\\INST"));
        QCOMPARE(DBConnection.Databasename, QStringLiteral("Quellmar"));
        QVERIFY(DBConnection.Username.isEmpty() && DBConnection.Password.isEmpty());
        QCOMPARE(m_decoder.calls, 0);
        QVERIFY(m_messages.shown().isEmpty());
    }

    // The quoted password "p;w" is unquoted in DBConnection, while ConnectionString keeps the
    // link's own quoted text.
    void credentialsInTheDataLinkAreKept()
    {
        const QString link = sqliteLink(QStringLiteral(";User ID=u;Password=\"p;w\""));
        useDataLink(link);
        CredentialDecoder = &m_decoder;
        QVERIFY(SetupConnection(QString(), QString()));
        QCOMPARE(m_decoder.calls, 0);
        QCOMPARE(DBConnection.Username, QStringLiteral("u"));
        QCOMPARE(DBConnection.Password, QStringLiteral("p;w"));
        QCOMPARE(ConnectionString, link);
    }

    // The credential table is read for real; with no decoder (as in the program) the
    // fallback credentials of the settings are used, without a message.
    void userWithoutPasswordFetchesAndFallsBack()
    {
        useDataLink(postgresLinkWithoutPassword());
        QVERIFY(SetupConnection(m_postgres->user, m_postgres->password));
        QCOMPARE(DBConnection.Username, QStringLiteral("dbgast"));
        QCOMPARE(DBConnection.Password, QStringLiteral("vakt"));
        // The expected string is the link with the fallback user in place of "nobody" and the
        // fallback password appended.
        QString expected = postgresLinkWithoutPassword().replace(QStringLiteral("User ID=nobody"),
                                                                 QStringLiteral("User ID=dbgast"));
        QCOMPARE(ConnectionString, expected + QStringLiteral(";Password=vakt"));
        QVERIFY(m_messages.shown().isEmpty());
        // The temporary connection used to fetch credentials must be removed once the set-up is
        // done.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("QMCredentialFetch")));
    }

    void fetchWithDecoderUsesTheTable_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("PostgreSQL, typed credentials") << true;
        QTest::newRow("SQLite, integrated attempt") << false;
    }

    void fetchWithDecoderUsesTheTable()
    {
        QFETCH(bool, postgres);
        useDataLink(postgres ? postgresLinkWithoutPassword()
                             : sqliteLink(QStringLiteral(";User ID=someone")));
        CredentialDecoder = &m_decoder;
        QVERIFY(SetupConnection(m_postgres->user, m_postgres->password));
        // Two decoder calls, one for the user and one for the password, each on a value read from
        // the table row.
        QCOMPARE(m_decoder.calls, 2);
        QCOMPARE(DBConnection.Username, QStringLiteral("decoded:stored-user"));
        QCOMPARE(DBConnection.Password, QStringLiteral("decoded:stored-password"));
    }

    void fallbackCredentialsAreSettings()
    {
        // A password with its own ";Data Source=" tests quoting. Port 1 with Connect Timeout=1
        // makes the credential fetch fail quickly, so the fallback from the settings is used. Both
        // settings are cleared before any comparison, so a failed check does not leave them for
        // later tests.
        WriteSetting(QmSettings::FallbackUserName, QString::fromUtf8("gäst"));
        WriteSetting(QmSettings::FallbackPassword, QStringLiteral("x;Data Source=elsewhere"));
        useDataLink(
            QStringLiteral("Provider=PostgreSQL;User ID=u;Data Source=127.0.0.1:1;Connect Timeout=1"));
        QVERIFY(SetupConnection(QString(), QString()));
        WriteSetting(QmSettings::FallbackUserName, QString());
        WriteSetting(QmSettings::FallbackPassword, QString());
        QCOMPARE(DBConnection.Username, QString::fromUtf8("gäst"));
        // The password cannot add a property of its own to the string.
        const auto parsed = qm::platform::OleDbConnectionString::parse(ConnectionString);
        QCOMPARE(parsed.value(u"Data Source"), QStringLiteral("127.0.0.1:1"));
        QCOMPARE(parsed.value(u"Password"), QStringLiteral("x;Data Source=elsewhere"));
    }

    void existingConnectionStringIsNotReadAgain()
    {
        useDataLink(postgresLinkWithoutPassword());
        QVERIFY(SetupConnection(m_postgres->user, m_postgres->password));
        const QString first = ConnectionString;
        // The data link now points elsewhere and a decoder is set, yet the second call keeps the
        // first string and decodes nothing.
        writeFile(DataProviderFile, windowsDataLinkBytes(sqliteLink()));
        CredentialDecoder = &m_decoder;
        QVERIFY(SetupConnection(QString(), QString()));
        QCOMPARE(ConnectionString, first);
        QCOMPARE(m_decoder.calls, 0);
    }

    // A bare file name is resolved inside DataLinksDir and stored back as the full path.
    void fileNameIsFoundInDataLinksDir()
    {
        writeFile(DataLinksDir + QStringLiteral("named.udl"),
                  windowsDataLinkBytes(QStringLiteral("Provider=X;Data Source=n")));
        DataProviderFile = QStringLiteral("named.udl");
        QVERIFY(SetupConnection(QString(), QString()));
        QCOMPARE(DataProviderFile, DataLinksDir + QStringLiteral("named.udl"));
        QCOMPARE(DBConnection.ServerName, QStringLiteral("n"));
    }

    // The only .udl anywhere under DataLinksDir, even two folders down, is taken without asking or
    // showing anything, and saved as DefaultDataProvider; the .txt file does not count.
    void theOnlyDataLinkIsAdopted()
    {
        const QString only = DataLinksDir + QStringLiteral("sub/deeper/only.udl");
        writeFile(only, windowsDataLinkBytes(QStringLiteral("Provider=X;Data Source=only")));
        writeFile(DataLinksDir + QStringLiteral("notes.txt"), "x");
        DataProviderFile = QStringLiteral("missing.udl");
        QVERIFY(SetupConnection(QString(), QString()));
        QCOMPARE(QDir::cleanPath(DataProviderFile), QDir::cleanPath(only));
        QCOMPARE(QDir::cleanPath(ReadSetting(QmSettings::DefaultDataProvider)), QDir::cleanPath(only));
        QVERIFY(m_messages.shown().isEmpty());
        QVERIFY(m_chooser.asked.isEmpty());
    }

    // With two candidates, the user gets one exclamation box naming the path that could not be
    // found, then the chooser is asked for DefaultDataProvider. The answer "b.udl" is resolved
    // inside DataLinksDir.
    void severalDataLinksAskTheUser()
    {
        writeFile(DataLinksDir + QStringLiteral("a.udl"),
                  windowsDataLinkBytes(QStringLiteral("Provider=X;Data Source=a")));
        writeFile(DataLinksDir + QStringLiteral("b.udl"),
                  windowsDataLinkBytes(QStringLiteral("Provider=X;Data Source=b")));
        DataProviderFile = QStringLiteral("/nowhere/gone.udl");
        m_chooser.answer = QStringLiteral("b.udl");
        QVERIFY(SetupConnection(QString(), QString()));
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().text,
                 QString::fromUtf8("Kunde inte hitta den angivna DataProvider-filen \"/nowhere/gone.udl\"!\r"
                                   "Kontrollera att filen finns i den aktuella katalogen och försök igen!\r\r"
                                   "Välj databasanslutning i nästa dialog"));
        QCOMPARE(m_messages.shown().first().flags, unsigned(mbIconExclamation));
        QCOMPARE(m_chooser.asked, QStringList{QStringLiteral("DefaultDataProvider")});
        QCOMPARE(DataProviderFile, DataLinksDir + QStringLiteral("b.udl"));
        QCOMPARE(DBConnection.ServerName, QStringLiteral("b"));
    }

    // A cancelled choice keeps a file that does not exist: the string is "Provider="
    // and the set-up still succeeds with the fallback credentials.
    void cancelledChoiceOfMissingFile()
    {
        // With no chooser set, the choice counts as cancelled.
        SetDataProviderChooser(nullptr);
        DataProviderFile = QStringLiteral("/nowhere/gone.udl");
        QVERIFY(SetupConnection(QString(), QString()));
        // The chooser is restored before the checks, so a failed comparison cannot leave later
        // tests without one.
        SetDataProviderChooser(&m_chooser);
        QCOMPARE(DataProviderFile, DataLinksDir + QStringLiteral("gone.udl"));
        QCOMPARE(ConnectionString, QStringLiteral("Provider=;User ID=dbgast;Password=vakt"));
    }

    void failureIsShownAndReported()
    {
        DataProviderFile = QStringLiteral("/nowhere/gone.udl");
        m_chooser.failure = QStringLiteral("dialogen gick inte att visa");
        // The chooser's exception makes the set-up return false: the warning box comes first, and
        // the last box adds the thrown text below the credential error.
        QVERIFY(!SetupConnection(QString(), QString()));
        QCOMPARE(m_messages.shown().size(), 2);
        QCOMPARE(m_messages.shown().last().text,
                 QString::fromUtf8("Det gick inte att hämta användarnamn och lösenord till databasen!\r\r"
                                   "dialogen gick inte att visa"));
    }

    void findFilesStopsAFolderAtItsFirstMatch()
    {
        const QString root = DataLinksDir + QStringLiteral("scan");
        writeFile(root + QStringLiteral("/a.udl"), "x");
        writeFile(root + QStringLiteral("/b.UDL"), "x");
        writeFile(root + QStringLiteral("/sub/c.udl"), "x");
        writeFile(root + QStringLiteral("/other/d.txt"), "x");
        // Whether "sub" is visited depends on whether the file system lists it before
        // the first file of the folder.
        const QStringList order =
            QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
        const qsizetype firstFile =
            std::min(order.indexOf(QStringLiteral("a.udl")), order.indexOf(QStringLiteral("b.UDL")));
        const bool subFirst = order.indexOf(QStringLiteral("sub")) < firstFile;
        // The root may end in a slash; found paths still join it with a single "/".
        QStringList found = FindFiles(root + u'/', QStringLiteral("*.udl"));
        // Both lists are sorted because the listing order is unspecified.
        std::sort(found.begin(), found.end());
        QStringList expected{root + QStringLiteral("/a.udl"), root + QStringLiteral("/b.UDL")};
        if (subFirst)
            expected.append(root + QStringLiteral("/sub/c.udl"));
        std::sort(expected.begin(), expected.end());
        QCOMPARE(found, expected);
    }

    // A linked folder is neither followed nor taken for a file: a folder holding only
    // folders never runs its pattern, whatever the listing order, so the link named like
    // a data link is not reported and the real subfolder is still scanned.
    void findFilesPassesOverLinkedFolders()
    {
        const QString root = DataLinksDir + QStringLiteral("scan");
        writeFile(DataLinksDir + QStringLiteral("outside/e.udl"), "x");
        writeFile(root + QStringLiteral("/sub/c.udl"), "x");
        QVERIFY(QFile::link(DataLinksDir + QStringLiteral("outside"), root + QStringLiteral("/linked.udl")));
        // linked.udl matches the pattern but is a link to a folder, so it is not reported and
        // e.udl outside the scan root is never reached.
        QCOMPARE(FindFiles(root, QStringLiteral("*.udl")), QStringList{root + QStringLiteral("/sub/c.udl")});
    }

    // A server that accepts and never answers: the credential fetch's two attempts and
    // the connect share the data link's one "Connect Timeout", so the attempt that runs
    // out of time is the only one the server sees.
    void silentServerGetsOneAttempt_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("PostgreSQL")
            << "Provider=PostgreSQL;User ID=u;Data Source=127.0.0.1:%1;Connect Timeout=2";
        QTest::newRow("SQL Server")
            << "Provider=SQLOLEDB.1;User ID=u;Data Source=127.0.0.1,%1;Connect Timeout=2";
    }

    void silentServerGetsOneAttempt()
    {
        QFETCH(QString, link);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        useDataLink(link.arg(silent.serverPort()));
        // One deadline is passed to both the set-up and the later open, so all of them share the
        // link's single timeout.
        qm::platform::ConnectDeadline deadline;
        QVERIFY(SetupConnection(QString(), QString(), deadline));
        QCOMPARE(DBConnection.Username, QStringLiteral("dbgast"));
        QVERIFY(deadline.expired());
        // Opening with the expired deadline must fail straight away with the timeout message,
        // instead of making a second connection.
        try {
            qm::platform::openDatabase(QStringLiteral("QMSilent"), ConnectionString, deadline);
            QFAIL("connected to a silent server");
        } catch (const qm::Error& error) {
            QVERIFY2(error.message().contains(QStringLiteral("Tidsgränsen för att ansluta (2 s)")),
                     qPrintable(error.message()));
        }
        int attempts = 0;
        // Drains every pending connection until 100 ms pass with none new, counting how many the
        // silent server received.
        while (silent.waitForNewConnection(100)) {
            while (QTcpSocket* socket = silent.nextPendingConnection()) {
                ++attempts;
                delete socket;
            }
        }
        QCOMPARE(attempts, 1);
    }

    void findFilesSurvivesLinksAndUnreadableFolders()
    {
        const QString root = DataLinksDir + QStringLiteral("scan");
        writeFile(root + QStringLiteral("/loop/x.txt"), "x");
        // back links to the scan root from inside it, making a cycle that FindFiles must not
        // follow forever.
        QVERIFY(QFile::link(root, root + QStringLiteral("/loop/back")));
        writeFile(root + QStringLiteral("/locked/y.udl"), "x");
        writeFile(root + QStringLiteral("/open/z.udl"), "x");
        QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::Permissions());
        // The locked folder is checked under an unprivileged account, where the missing
        // permissions actually block reading. Scanning it must skip it with one error box and
        // still find z.udl.
        const bool passed = passesAsUnprivilegedAccount(
            [&] {
                QCOMPARE(FindFiles(root, QStringLiteral("*.udl")),
                         QStringList{root + QStringLiteral("/open/z.udl")});
                QCOMPARE(m_messages.shown().size(), 1);
                QVERIFY(m_messages.shown().first().text.startsWith(
                    QStringLiteral("Det gick inte att skanna efter filer!\r\r")));
            },
            {qEnvironmentVariable("QM_TEST_ROOT")});
        // Owner permissions are restored before the result is checked, so init() can still delete
        // the folder when the check fails.
        QFile::setPermissions(root + QStringLiteral("/locked"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(passed);
    }
};

QTEST_GUILESS_MAIN(TestConnectionSetup)
#include "TestConnectionSetup.moc"
