// The mail button where the mail client's compose window takes the data file and where
// it does not, as xdg-email would hand it over in each environment. A recording xdg-email
// stands in for the real one, small scripts on PATH for the installed mail clients, and
// the default mailto: handler is set in the private XDG folders the real xdg-mime reads.
#include "app/UQMConcurrentUsers.h"
#include "platform/RegionalSettings.h"
#include "services/QuellmarTools.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/StatisticsText.h"
#include "support/Components.h"
#include "support/MailRecorder.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Each name becomes a do-nothing executable in the recorder's program folder during initTestCase,
// so any desktop entry written by setDefaultMailClient can run. The list covers every non-empty
// client named in the data rows.
const QStringList mailClients = {"thunderbird", "icedove", "evolution", "kmail", "othermail"};

// The script only exits with status 0. The permissions are owner-only, and the execute bit is what
// lets the file be run as a program.
void writeProgram(const QString& path)
{
    writeFile(path, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// qEnvironmentVariable gives an empty string for an unset variable. initTestCase sets both XDG
// folders before any row calls this.
QString environmentFolder(const char* variable)
{
    return qEnvironmentVariable(variable);
}

// The desktop's only mail client, its default mailto: handler: a desktop entry starting
// `client`, or none. (A desktop takes any entry for mailto: links as their handler.)
void setDefaultMailClient(const QString& client)
{
    // Every row starts from nothing: the old mimeapps.list and every old desktop entry are removed
    // first, so a previous row's handler cannot linger into this one.
    const QString defaults = environmentFolder("XDG_CONFIG_HOME") + "/mimeapps.list";
    QDir applications(environmentFolder("XDG_DATA_HOME") + "/applications");
    QFile::remove(defaults);
    // QVERIFY inside this helper returns only from the helper on failure. The calling test still
    // records the failure.
    QVERIFY(applications.removeRecursively() && applications.mkpath("."));
    // An empty client leaves no handler at all, which is the "no default mail client" row.
    if (client.isEmpty())
        return;
    // For "kmail" the entry is "kmail-mail.desktop", with an Exec line of "kmail %u". The same
    // name then becomes the mailto: default in mimeapps.list.
    const QString entry = client + "-mail.desktop";
    writeFile(applications.filePath(entry), "[Desktop Entry]\nType=Application\nName=Mail\nExec=" +
                                                client.toUtf8() + " %u\nMimeType=x-scheme-handler/mailto;\n");
    writeFile(defaults, "[Default Applications]\nx-scheme-handler/mailto=" + entry.toUtf8() + "\n");
}

// An empty value removes the variable rather than setting it to "". The "desktop not named" row
// therefore runs with XDG_CURRENT_DESKTOP absent, and false boolean columns clear KDE_FULL_SESSION
// and MAILER.
void setEnvironment(const char* name, const QByteArray& value)
{
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

class TestAttachByHand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void attachesOrLeavesTheFileToTheUser_data();
    void attachesOrLeavesTheFileToTheUser();

private:
    // Holds the records, XDG and runtime folders. It must outlive every row, because initTestCase
    // points the process environment into it.
    QTemporaryDir m_dir;
    std::unique_ptr<MailRecorder> m_recorder;
};

void TestAttachByHand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // "no-system-data" stays empty. With XDG_DATA_DIRS aimed at it, only the entries under
    // data/applications can act as mailto: handlers.
    for (const char* folder : {"records", "config", "data/applications", "no-system-data", "runtime"})
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath("no-system-data")));
    // The runtime folder is where a row writes or removes flatpak-info to look like a sandbox.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath("runtime")));
    // The host's own session variables are cleared so they cannot decide a row; each row sets
    // KDE_FULL_SESSION itself.
    for (const char* variable : {"DESKTOP_SESSION", "KDE_FULL_SESSION"})
        qunsetenv(variable);
    m_recorder = std::make_unique<MailRecorder>(m_dir.filePath("records"));
    m_recorder->recordXdgEmail();
    // Installed once for the whole test case; each row then only changes which of them is the
    // default.
    for (const QString& client : mailClients)
        writeProgram(m_recorder->programFolder() + '/' + client);
}

void TestAttachByHand::attachesOrLeavesTheFileToTheUser_data()
{
    QTest::addColumn<QByteArray>("desktop");
    QTest::addColumn<bool>("kdeSession");
    QTest::addColumn<QString>("defaultClient");
    QTest::addColumn<bool>("mailerSet");
    QTest::addColumn<bool>("inFlatpak");
    QTest::addColumn<bool>("carried");

    // One row per environment. carried says whether the recorded xdg-email call must end with
    // --attach and the file; otherwise the user is told to attach it by hand.
    const struct
    {
        const char* name;
        const char* desktop;
        bool kdeSession; // KDE_FULL_SESSION set, which marks KDE whatever the desktop's name
        const char* defaultClient;
        bool mailerSet, inFlatpak, carried;
    } cases[] = {
        {"Thunderbird on GNOME", "GNOME", false, "thunderbird", false, false, true},
        {"Icedove, desktop not named", "", false, "icedove", false, false, true},
        {"Evolution on MATE", "MATE", false, "evolution", false, false, true},
        {"KMail on KDE", "KDE", false, "kmail", false, false, true},
        {"Thunderbird on KDE, reached through kde-open", "KDE", false, "thunderbird", false, false, false},
        {"Thunderbird on KDE known by its session alone", "", true, "thunderbird", false, false, false},
        {"$MAILER set", "GNOME", false, "thunderbird", true, false, false},
        {"Xfce, reached through exo-open", "XFCE", false, "thunderbird", false, false, false},
        {"inside a flatpak sandbox", "GNOME", false, "thunderbird", false, true, false},
        {"a client not known to take attachments", "GNOME", false, "othermail", false, false, false},
        {"no default mail client", "GNOME", false, "", false, false, false},
    };
    for (const auto& row : cases)
        QTest::newRow(row.name) << QByteArray(row.desktop) << row.kdeSession
                                << QString::fromLatin1(row.defaultClient) << row.mailerSet << row.inFlatpak
                                << row.carried;
}

void TestAttachByHand::attachesOrLeavesTheFileToTheUser()
{
    QFETCH(QByteArray, desktop);
    QFETCH(bool, kdeSession);
    QFETCH(QString, defaultClient);
    QFETCH(bool, mailerSet);
    QFETCH(bool, inFlatpak);
    QFETCH(bool, carried);
    // All four inputs are rewritten on every row, so no row inherits another's desktop, session,
    // MAILER or sandbox marker.
    setEnvironment("XDG_CURRENT_DESKTOP", desktop);
    setEnvironment("KDE_FULL_SESSION", kdeSession ? QByteArray("true") : QByteArray());
    setEnvironment("MAILER", mailerSet ? QFile::encodeName(m_dir.filePath("records/mailer")) : QByteArray());
    setDefaultMailClient(defaultClient);
    const QString flatpakInfo = m_dir.filePath("runtime/flatpak-info");
    if (inFlatpak)
        writeFile(flatpakInfo, "[Application]\n");
    else
        QFile::remove(flatpakInfo);
    // Clears the arguments and opened folders recorded by the previous row.
    m_recorder->reset();
    ScriptedMessages messages;
    TfrmQMConcurrentUsersMain window;
    // One result row for program ALFA, which is why the expected subject ends in "ALFA".
    window.ShowResult(qm::stats::statisticsResult(
        {{"ALFA", qm::platform::naiveDateTime(QDate(2024, 3, 30), QTime(8, 0)), 4}}, {}));
    // The mail button is enabled by hand, since no connect happened in this test.
    auto* send = findComponent<QAbstractButton>(&window, "BitBtn5");
    send->setEnabled(true);
    // The busy cursor is set so the check on busyCursor below shows that the message was shown
    // without it. The guard restores the cursor even when a QCOMPARE returns early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    send->click();

    const QString attachment = GetTempFolder() + "qmconcurrentUsers.qmz";
    const QStringList arguments = m_recorder->xdgEmailArguments();
    // The six leading arguments, followed by the body at index six. Whatever comes after the body
    // tells the two cases apart.
    const QStringList expected = QStringList{
        "--utf8", "--to", "support@quellmar.se", "--subject", "Information om samtidiga användare i ALFA",
        "--body"};
    QCOMPARE(arguments.mid(0, expected.size()), expected);
    QVERIFY(arguments.value(expected.size()).startsWith("Hej Quellmar!\n"));
    QVERIFY(QFile::exists(attachment));
    if (carried) {
        QCOMPARE(arguments.mid(expected.size() + 1), (QStringList{"--attach", attachment}));
        QCOMPARE(messages.shown().size(), 0);
        QCOMPARE(m_recorder->opened(), QStringList());
        return;
    }
    // Seven arguments means the call ends at the body: no --attach was passed.
    QCOMPARE(arguments.size(), expected.size() + 1);
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown()[0].text, "E-postprogrammet kan inte ta emot bifogade filer härifrån. "
                                       "Bifoga filen för hand:\r\r" +
                                           attachment);
    QVERIFY(!messages.shown()[0].busyCursor);
    // QTRY_COMPARE polls until the recorder has seen exactly one folder opened, the one holding
    // the file.
    QTRY_COMPARE(m_recorder->opened(), QStringList{QFileInfo(attachment).absolutePath()});
}

QTEST_MAIN(TestAttachByHand)
#include "TestAttachByHand.moc"
