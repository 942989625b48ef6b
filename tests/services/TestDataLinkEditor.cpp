// The data link editor: a new file saved in the data link format, readable by its
// owner only; files written on Windows edited without losing what the editor does not
// show; the connection test against the fixture's PostgreSQL server and an SQLite file;
// and the program's command line.
#include "services/datalink/DataLinkEditor.h"
#include "support/DataLinkBytes.h"
#include "support/PostgresFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

class TestDataLinkEditor : public QObject
{
    Q_OBJECT

private:
    // Collects the messages the editor shows; shown() gives their text and flags, and init()
    // clears it so every test sees only its own messages.
    ScriptedMessages m_messages;
    // Every .udl and .db file a test creates goes here, and QTemporaryDir deletes the folder when
    // the test object is destroyed.
    QTemporaryDir m_folder;
    // Stays empty until initTestCase; fillPostgres dereferences it, so it is usable only after
    // initTestCase has passed.
    std::optional<PostgresServer> m_postgres;

    QString path(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    void fillPostgres(TfrmDataLinkEditor& editor, const QString& password)
    {
        editor.cbProvider->setCurrentIndex(editor.cbProvider->findText(QStringLiteral("PostgreSQL")));
        // For PostgreSQL the server field holds "host:port".
        editor.edServer->setText(m_postgres->host + u':' + QString::number(m_postgres->port));
        editor.edDatabase->setText(m_postgres->database);
        editor.edUserName->setText(m_postgres->user);
        editor.edPassword->setText(password);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // An empty optional means the fixture was not found; a failure in initTestCase makes Qt
        // Test skip every test function.
        m_postgres = PostgresServer::fromFixture();
        QVERIFY2(m_postgres, "the postgres fixture is not running");
    }

    // Runs before each test function, so shown().first() is always the current test's first
    // message.
    void init() { m_messages.clear(); }

    void newDataLinkIsTestedAndSaved()
    {
        const QString file = path("new.udl");
        // A default-constructed TDataLinkFile opens the editor on a new link with SQL Server
        // preselected and the password masked.
        TfrmDataLinkEditor editor(file, TDataLinkFile());
        QCOMPARE(editor.cbProvider->currentText(), QStringLiteral("SQL Server"));
        QCOMPARE(editor.edPassword->echoMode(), QLineEdit::Password);
        fillPostgres(editor, m_postgres->password);
        editor.btnTestConnection->click();
        // Exactly one message: a successful test shows the success text and nothing else.
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().text, QStringLiteral("Anslutningen lyckades."));
        editor.btnOK->click();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // The saved bytes put the properties in a fixed order, Provider first and Persist Security
        // Info=True last, in the layout windowsDataLinkBytes produces.
        QCOMPARE(readFile(file),
                 windowsDataLinkBytes(
                     QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;"
                                    "Password=%5;Persist Security Info=True")
                         .arg(m_postgres->host)
                         .arg(m_postgres->port)
                         .arg(m_postgres->database, m_postgres->user, m_postgres->password)));
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
        // The new file grants no read permission to the group or to others.
        QCOMPARE(QFile(file).permissions() & others, 0);
    }

    void failedTestShowsTheDriverMessageWithoutThePassword()
    {
        TfrmDataLinkEditor editor(path("wrong.udl"), TDataLinkFile());
        // A distinctive password, so that any echo of it in the message text can be found.
        const QString wrong = QStringLiteral("wrong-password-93");
        fillPostgres(editor, wrong);
        editor.btnTestConnection->click();
        QCOMPARE(m_messages.shown().size(), 1);
        const QString text = m_messages.shown().first().text;
        // The message is a fixed first line, two carriage returns, then the driver's own error
        // text.
        QVERIFY2(text.startsWith(QString::fromUtf8("Det gick inte att ansluta till databasen!\r\r")),
                 qPrintable(text));
        QVERIFY(text.contains(u"password authentication failed"));
        QVERIFY(!text.contains(wrong));
        // A failed connection test saves nothing.
        QVERIFY(!QFile::exists(path("wrong.udl")));
    }

    void windowsFileKeepsWhatTheEditorDoesNotShow()
    {
        const QString file = path("windows.udl");
        // A file from a Windows machine with a quoted password and properties the editor has no
        // field for.
        const TDataLinkFile original = TDataLinkFile::parse(windowsDataLinkBytes(
            QStringLiteral("Provider=SQLNCLI11.1;Password=\"p;w\";Persist Security Info=True;User ID=sa;"
                           "Initial Catalog=Quellmar;Data Source=SRV\\INST;Auto Translate=True;"
                           "Packet Size=4096;Workstation ID=PC-12")));
        TfrmDataLinkEditor editor(file, original);
        // The SQLNCLI11.1 provider is shown as "SQL Server", and the quoted password appears
        // unquoted.
        QCOMPARE(editor.cbProvider->currentText(), QStringLiteral("SQL Server"));
        QCOMPARE(editor.edServer->text(), QStringLiteral("SRV\\INST"));
        QCOMPARE(editor.edPassword->text(), QStringLiteral("p;w"));
        editor.edDatabase->setText(QStringLiteral("Statistik"));
        editor.btnOK->click();
        // Only Initial Catalog changes: the password keeps its quotes, and Workstation ID and the
        // other hidden properties stay in their places.
        QCOMPARE(TDataLinkFile::read(file).connectionString(),
                 QStringLiteral("Provider=SQLNCLI11.1;Password=\"p;w\";Persist Security Info=True;User ID=sa;"
                                "Initial Catalog=Statistik;Data Source=SRV\\INST;Auto Translate=True;"
                                "Packet Size=4096;Workstation ID=PC-12"));

        // Integrated security keeps no credentials in the file.
        TfrmDataLinkEditor again(file, TDataLinkFile::read(file));
        again.cbIntegratedSecurity->setChecked(true);
        // Checking integrated security disables the user name and password fields.
        QVERIFY(!again.edUserName->isEnabled() && !again.edPassword->isEnabled());
        const auto properties = again.editedDataLink().properties();
        QCOMPARE(properties.value(u"Integrated Security"), QStringLiteral("SSPI"));
        // Integrated Security=SSPI replaces both credentials, so neither key remains.
        QVERIFY(!properties.contains(u"Password") && !properties.contains(u"User ID"));
    }

    void unknownProviderIsKept()
    {
        const TDataLinkFile original = TDataLinkFile::parse(
            windowsDataLinkBytes(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb")));
        TfrmDataLinkEditor editor(path("jet.udl"), original);
        // A provider the editor does not know is shown under its own name, and the link comes back
        // unchanged.
        QCOMPARE(editor.cbProvider->currentText(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        QCOMPARE(editor.editedDataLink().connectionString(), original.connectionString());
        editor.btnTestConnection->click();
        // Testing such a provider shows a message containing the expected text instead of trying
        // to connect.
        QVERIFY(m_messages.shown().first().text.contains(QString::fromUtf8("stöds inte")));
    }

    void sqliteFileConnects()
    {
        const QString database = path("stat.db");
        {
            // Opening an SQLite connection creates the database file that the editor then connects
            // to.
            QSqlDatabase maker =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            maker.setDatabaseName(database);
            QVERIFY(maker.open());
        }
        // The inner block destroys the handle first, because QSqlDatabase::removeDatabase warns
        // while a handle to the connection still exists.
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        TfrmDataLinkEditor editor(path("sqlite.udl"), TDataLinkFile());
        editor.cbProvider->setCurrentIndex(editor.cbProvider->findText(QStringLiteral("SQLite")));
        // For SQLite the database and user fields are disabled, and the file path goes into the
        // server field.
        QVERIFY(!editor.edDatabase->isEnabled() && !editor.edUserName->isEnabled());
        editor.edServer->setText(database);
        editor.btnTestConnection->click();
        QCOMPARE(m_messages.shown().first().text, QStringLiteral("Anslutningen lyckades."));
        // A successful test is an information box with a single OK button.
        QCOMPARE(m_messages.shown().first().flags, unsigned(mbOk | mbIconInformation));
        // Only Provider and Data Source are written for SQLite.
        QCOMPARE(editor.editedDataLink().connectionString(),
                 QStringLiteral("Provider=SQLite;Data Source=") + database);
    }

    // Switching the provider carries nothing over that the new one would read differently:
    // the server field empties when it changes meaning, fields it does not use are hidden
    // and emptied, and what they held leaves the file.
    void providerChangeClearsWhatNoLongerApplies()
    {
        const TDataLinkFile original = TDataLinkFile::parse(windowsDataLinkBytes(
            QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=pw;Initial Catalog=Q;Data Source=SRV")));
        TfrmDataLinkEditor editor(path("switch.udl"), original);
        const auto choose = [&](const char* provider) {
            editor.cbProvider->setCurrentIndex(editor.cbProvider->findText(QString::fromUtf8(provider)));
        };
        const auto shown = [](const QWidget* field) {
            return !field->isHidden();
        };

        // PostgreSQL reads the server field as a host, as SQL Server did, so server, database and
        // user survive the switch.
        choose("PostgreSQL"); // a host as before
        QCOMPARE(editor.edServer->text(), QStringLiteral("SRV"));
        QCOMPARE(editor.edDatabase->text(), QStringLiteral("Q"));
        QCOMPARE(editor.edUserName->text(), QStringLiteral("sa"));

        choose("SQLite");
        // SQLite reads the server field as a file path, so the host is cleared.
        QCOMPARE(editor.edServer->text(), QString());
        for (const QWidget* field :
             {static_cast<const QWidget*>(editor.edDatabase),
              static_cast<const QWidget*>(editor.cbIntegratedSecurity),
              static_cast<const QWidget*>(editor.edUserName), static_cast<const QWidget*>(editor.edPassword)})
            QVERIFY2(!shown(field), qPrintable(field->objectName()));
        editor.edServer->setText(QStringLiteral("/srv/stat.db"));
        QCOMPARE(editor.editedDataLink().connectionString(),
                 QStringLiteral("Provider=SQLite;Data Source=/srv/stat.db"));

        // The ODBC entry again changes what the server field means, so it is cleared.
        choose("ODBC-datakälla");
        QCOMPARE(editor.edServer->text(), QString());
        QVERIFY(!shown(editor.edDatabase));
        QVERIFY(shown(editor.edUserName) && shown(editor.edPassword));
        // The user name field shows again but stays empty, because switching to SQLite emptied it.
        QCOMPARE(editor.edUserName->text(), QString());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // The rows expect exit code 0 for --help and 2 with no file or with two files.
        QTest::newRow("help") << QStringList{"--help"} << 0;
        QTest::newRow("no file") << QStringList() << 2;
        QTest::newRow("two files") << QStringList{"a.udl", "b.udl"} << 2;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QProcess program;
        // QM_BIN_DIR names the folder holding the qmdatalink program; the test starts it as a
        // separate process.
        program.start(qEnvironmentVariable("QM_BIN_DIR") + QStringLiteral("/qmdatalink"), arguments);
        // waitForFinished returns false after 30000 ms, failing the row if the program hangs.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), exitCode);
    }
};

// QTEST_MAIN, not the GUI-less variant, because the editor creates widgets.
QTEST_MAIN(TestDataLinkEditor)
#include "TestDataLinkEditor.moc"
