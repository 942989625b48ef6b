// TAFQuickMail against real child processes: the installed xdg-email with a recording
// $MAILER behind it, and a recording sendmail. (The compose window that takes
// attachments is covered by test_attachbyhand.)
#include "mail/AFQuickMail.h"
#include "platform/MimeMessage.h"
#include "support/MailRecorder.h"
#include "support/OtherAccount.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

namespace {

// The text the error presenter gets when no connected event takes a failure: %1 is the failure
// code, so arg(11) gives "Error sending mail (11).", as the missing-attachment rows expect.
const QString defaultDialogText = QStringLiteral("Error sending mail (%1).");

// Every failure event the component has. failureGoesToEventOrDialog connects all but the expected
// one, to show that only the matching event stops the dialog.
const QStringList allEvents = {"OnAttachmentNotFound", "OnAttachmentOpenFailure", "OnTooManyFiles",
                               "OnTooManyRecips",      "OnTextTooLarge",          "OnUserAbort"};

QByteArray signalSignature(const QString& event)
{
    // The leading "2" is the code Qt's SIGNAL() macro puts before a signal, so "OnUserAbort"
    // becomes "2OnUserAbort(QObject*)", the form QSignalSpy's const char* constructor takes.
    return "2" + event.toLatin1() + "(QObject*)";
}

QString lf(QString text)
{
    // Turns CRLF into LF, so "a\r\nb" compares equal to "a\nb" whichever line ending the compose
    // hand-off recorded.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The failures failureGoesToEventOrDialog can provoke; run() sets each one up on a fresh
// component.
enum class Failure
{
    // A path in the temporary folder that is never written.
    MissingAttachment,
    // A file whose permissions leave only owner-write, so it exists but cannot be read.
    UnreadableAttachment,
    // The recorder makes the compose client exit with status 1, which is reported as OnUserAbort.
    ClientFails,
    // An empty string added after the valid recipient from prepare().
    EmptyRecipient,
    // The recorder makes sendmail exit with status 75.
    SendmailFails
};

} // namespace

// Each test runs TAFQuickMail::Execute either with ShowDialog on, where the recorder stores the
// compose hand-off as a ComposedMail, or off, where it stores the sendmail input as a
// SubmittedMail. It then checks that record or the texts the error presenter collected.
class TestAFQuickMail : public QObject
{
    Q_OBJECT

private slots:
    // Runs once: the recorder keeps one records folder for the whole run, and init() empties it
    // between test functions and data rows.
    void initTestCase();
    // Runs before every test function and every data row, so records and error texts from one row
    // cannot satisfy the next.
    void init();

    void handsTextsOver_data();
    void handsTextsOver();
    void handsRecipientsAndAttachmentsOver_data();
    void handsRecipientsAndAttachmentsOver();
    void failureGoesToEventOrDialog_data();
    void failureGoesToEventOrDialog();
    void refusesLineBreakInSendmailRecipient();
    void resetAllKeepsOptionsAndEvents();
    void errorMessageFallsBackToDefault();
    void publishedPropertiesRoundTrip();
    void encodedSubjectSurvivesFolding_data();
    void encodedSubjectSurvivesFolding();
    void manyRecipientsAreFolded();

private:
    // Writes into the temporary folder and returns the canonical path. Comparisons with
    // FilesLeftToAttach depend on that exact path.
    QString writeFile(const QString& name, const QByteArray& content);
    // Gives each component the capturing error presenter, the chosen hand-off and one To
    // recipient, so Execute always has someone to send to.
    void prepare(TAFQuickMail& mail, bool showDialog);

    // Holds the attachments and the records folder; QTemporaryDir deletes it when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    // Built only after initTestCase has checked m_dir, hence a pointer rather than a plain member.
    std::unique_ptr<MailRecorder> m_recorder;
    // Every text passed to the error presenter, in order; an empty list means no dialog was shown.
    QStringList m_shown;
};

void TestAFQuickMail::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath("records"));
    m_recorder = std::make_unique<MailRecorder>(m_dir.filePath("records"));
}

void TestAFQuickMail::init()
{
    m_recorder->reset();
    m_shown.clear();
}

QString TestAFQuickMail::writeFile(const QString& name, const QByteArray& content)
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return QFileInfo(file).canonicalFilePath();
}

void TestAFQuickMail::prepare(TAFQuickMail& mail, bool showDialog)
{
    mail.setShowDialog(showDialog);
    // Replaces the real dialog, so a test can see whether a failure reached the dialog and with
    // which text.
    mail.setErrorPresenter([this](const QString& text) { m_shown.append(text); });
    mail.ToEmail().append("support@quellmar.example");
}

void TestAFQuickMail::handsTextsOver_data()
{
    QTest::addColumn<bool>("showDialog");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("body");

    const struct
    {
        const char* name;
        QString subject;
        QStringList body;
    } texts[] = {
        {"swedish letters",
         "Information om samtidiga användare i ÅÄÖ, åäö",
         {"Hej Quellmar!", "", "Bifogat finns information om våra samtidiga använda licenser för X", "", "",
          "Med vänlig hälsning", "(Skriv kliniknamn och konaktinfo här)"}},
        {"quotes and separators",
         "it's \"quoted\"; a & b | c > d < e",
         {"'single'", "\"double\"", "semi;colon", "a=b&c=d?e#f", "100% + 50%"}},
        {"command substitution",
         "$(touch PWNED) `touch PWNED` ${HOME}",
         {"$(touch PWNED)", "`touch PWNED`", "${HOME} $HOME"}},
        {"line breaks", "first line\nsecond line", {"one", "two\nthree", "", "four"}},
        {"outside the code page", "Łódź Ωμέγα ☃ 😀", {"Zażółć gęślą jaźń 😀"}},
        {"leading dashes", "--attach /etc/passwd", {"--bcc x@example.com", "-"}},
    };
    // Each text becomes two rows, for example "compose, swedish letters" and "sendmail, swedish
    // letters", so both hand-offs carry the same input.
    for (const auto& text : texts) {
        QTest::addRow("compose, %s", text.name) << true << text.subject << text.body;
        QTest::addRow("sendmail, %s", text.name) << false << text.subject << text.body;
    }
}

void TestAFQuickMail::handsTextsOver()
{
    QFETCH(bool, showDialog);
    QFETCH(QString, subject);
    QFETCH(QStringList, body);
    TAFQuickMail mail;
    prepare(mail, showDialog);
    mail.setSubject(subject);
    mail.setTextToSend(body);

    // Execute returns true only when the hand-off succeeded; no failure text may have been shown
    // either.
    QVERIFY(mail.Execute());

    QVERIFY(m_shown.isEmpty());
    // The command-substitution texts would create PWNED in the working directory if a shell
    // evaluated them. Its absence shows the subject and body reached the child as data.
    QVERIFY(!QFile::exists(QDir::current().filePath("PWNED")));
    if (showDialog) {
        const ComposedMail sent = m_recorder->composedMail();
        QCOMPARE(sent.to, QStringList{"support@quellmar.example"});
        QCOMPARE(lf(sent.subject), subject);
        // The compose record is compared line for line with the body joined by LF, after lf() has
        // undone any CRLF.
        QCOMPARE(lf(sent.body), body.join('\n'));
    } else {
        const SubmittedMail sent = m_recorder->submittedMail();
        QCOMPARE(sent.subject, subject);
        // The sendmail text joins the lines with CRLF and ends with one, so {"one", "two"} is
        // expected as "one\r\ntwo\r\n". A bare LF inside a line is kept as it is.
        QCOMPARE(sent.text, body.join("\r\n") + "\r\n");
        // The submitted message is multipart/mixed even when it has no attachments.
        QVERIFY(sent.headers.value("content-type").startsWith("multipart/mixed"));
    }
}

void TestAFQuickMail::handsRecipientsAndAttachmentsOver_data()
{
    QTest::addColumn<bool>("showDialog");
    QTest::newRow("compose") << true;
    QTest::newRow("sendmail") << false;
}

void TestAFQuickMail::handsRecipientsAndAttachmentsOver()
{
    QFETCH(bool, showDialog);
    QByteArray binary;
    // Multiplying by 7, which shares no factor with 256, makes the first 256 bytes take every byte
    // value once, zero included; for example i = 37 gives 259, stored as 3.
    for (int i = 0; i < 1000; ++i)
        binary.append(char(i * 7));
    const QString archive = writeFile("qmconcurrentUsers.qmz", binary);
    // The name mixes quotes, a semicolon, command substitution and non-ASCII letters. The content
    // holds a line with a single dot, which must arrive unchanged.
    const QString odd = writeFile("rapport för 'maj' $(x) \"a\";b.txt", "text\n.\n");
    TAFQuickMail mail;
    prepare(mail, showDialog);
    mail.ToEmail().append("second@quellmar.example");
    mail.setToCCEmail({"copy@example.se"});
    mail.setToBCCEmail({"blind@example.se", "blind2@example.se"});
    mail.setFileNames({archive, odd});

    QVERIFY(mail.Execute());

    const QStringList to = {"support@quellmar.example", "second@quellmar.example"};
    if (showDialog) {
        // A client in $MAILER gets the bare mailto: URI, whose attachments most clients
        // drop: the files are left to the user, where they are.
        const ComposedMail sent = m_recorder->composedMail();
        QCOMPARE(sent.to, to);
        QCOMPARE(sent.cc, QStringList{"copy@example.se"});
        QCOMPARE(sent.bcc, (QStringList{"blind@example.se", "blind2@example.se"}));
        QCOMPARE(sent.attach, QStringList());
        // Compose mode attaches nothing itself: FilesLeftToAttach lists both canonical paths in
        // the order they were set.
        QCOMPARE(mail.FilesLeftToAttach(), (QStringList{archive, odd}));
        QVERIFY(QFile::exists(archive) && QFile::exists(odd));
        // With no subject or body set, the compose record has none at all rather than empty ones.
        QVERIFY(sent.subject.isNull());
        QVERIFY(sent.body.isNull());
        return;
    }
    // The sendmail path attaches every file, so none are left for the user.
    QCOMPARE(mail.FilesLeftToAttach(), QStringList());
    const SubmittedMail sent = m_recorder->submittedMail();
    // The only argument is -t, so sendmail takes the recipients from the To, Cc and Bcc headers
    // and never from the command line.
    QCOMPARE(sent.arguments, QStringList{"-t"});
    // Several To recipients go into one header, separated by ", ".
    QCOMPARE(sent.headers.value("to"), to.join(", ").toUtf8());
    QCOMPARE(sent.headers.value("cc"), "copy@example.se");
    QCOMPARE(sent.headers.value("bcc"), "blind@example.se, blind2@example.se");
    // With no subject set, the message has no Subject header at all.
    QVERIFY(!sent.headers.contains("subject"));
    QCOMPARE(sent.attachments.size(), 2);
    // Attachments keep the order of FileNames and carry only the file name, not the folder, with
    // byte-exact content.
    QCOMPARE(sent.attachments[0].fileName, "qmconcurrentUsers.qmz");
    QCOMPARE(sent.attachments[0].content, binary);
    QCOMPARE(sent.attachments[1].fileName, QFileInfo(odd).fileName());
    QCOMPARE(sent.attachments[1].content, "text\n.\n");
}

void TestAFQuickMail::failureGoesToEventOrDialog_data()
{
    QTest::addColumn<bool>("showDialog");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("event");

    // The code column is the number in the dialog text: 11 for a missing attachment, 12 for an
    // unreadable one, 1 for user abort and 2 for the two failures that have no event.
    QTest::newRow("compose, missing attachment")
        << true << Failure::MissingAttachment << 11 << "OnAttachmentNotFound";
    QTest::newRow("sendmail, missing attachment")
        << false << Failure::MissingAttachment << 11 << "OnAttachmentNotFound";
    QTest::newRow("compose, unreadable attachment")
        << true << Failure::UnreadableAttachment << 12 << "OnAttachmentOpenFailure";
    QTest::newRow("sendmail, unreadable attachment")
        << false << Failure::UnreadableAttachment << 12 << "OnAttachmentOpenFailure";
    // A compose client exiting with status 1 counts as a dismissed window, that is, OnUserAbort.
    QTest::newRow("compose window dismissed") << true << Failure::ClientFails << 1 << "OnUserAbort";
    // These rows have no event, so runThreeWays skips the own-event run, and removeAll on the
    // empty name leaves all six events connected.
    QTest::newRow("compose, recipient refused") << true << Failure::EmptyRecipient << 2 << QString();
    QTest::newRow("sendmail fails") << false << Failure::SendmailFails << 2 << QString();
}

// Each failure is tried three ways: with no event connected (the dialog), with its own
// event connected (only the event), and with every other event connected (the dialog).
void TestAFQuickMail::failureGoesToEventOrDialog()
{
    QFETCH(bool, showDialog);
    QFETCH(Failure, failure);
    QFETCH(int, code);
    QFETCH(QString, event);
    QString unreadable;
    if (failure == Failure::UnreadableAttachment) {
        // Created once and shared by all three runs; only owner-write is left, so the file exists
        // but cannot be opened for reading.
        unreadable = writeFile("secret.qmz", "x");
        QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    }

    // Each call starts from an empty recorder, an empty m_shown and a new component, so the three
    // ways do not see each other's results.
    const auto run = [&](const QStringList& connectedEvents) {
        m_recorder->reset();
        m_shown.clear();
        TAFQuickMail mail;
        prepare(mail, showDialog);
        if (failure == Failure::MissingAttachment)
            mail.FileNames().append(m_dir.filePath("missing.qmz"));
        if (failure == Failure::UnreadableAttachment)
            mail.FileNames().append(unreadable);
        if (failure == Failure::ClientFails || failure == Failure::SendmailFails)
            m_recorder->failWith(failure == Failure::ClientFails ? 1 : 75);
        if (failure == Failure::EmptyRecipient)
            mail.ToEmail().append(QString());
        // Each spy is a connection to its signal, which is what makes that event count as
        // connected.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const QString& name : connectedEvents)
            spies.push_back(std::make_unique<QSignalSpy>(&mail, signalSignature(name).constData()));

        QVERIFY(!mail.Execute());
        for (const auto& spy : spies) {
            // The spy reports its signal without the leading "2", hence mid(1). The expected event
            // must fire exactly once and every other one never.
            QCOMPARE(spy->size(), spy->signal() == signalSignature(event).mid(1) ? 1 : 0);
            if (!spy->isEmpty())
                QCOMPARE(spy->first().first().value<QObject*>(), &mail);
        }
    };

    // For the missing attachment, for example: no events gives "Error sending mail (11).",
    // OnAttachmentNotFound alone gives no dialog, and the other five events still give the dialog
    // with 11.
    const auto runThreeWays = [&] {
        run({});
        QCOMPARE(m_shown, QStringList{defaultDialogText.arg(code)});
        if (!event.isEmpty()) {
            run({event});
            QVERIFY(m_shown.isEmpty());
        }
        QStringList otherEvents = allEvents;
        otherEvents.removeAll(event);
        run(otherEvents);
        QCOMPARE(m_shown, QStringList{defaultDialogText.arg(code)});
    };
    // Root reads every file: the unreadable attachment is tried as another account.
    if (failure == Failure::UnreadableAttachment)
        QVERIFY(passesAsUnprivilegedAccount(runThreeWays, {qEnvironmentVariable("QM_TEST_ROOT"),
                                                           qEnvironmentVariable("TMPDIR"), m_dir.path()}));
    else
        runThreeWays();
}

void TestAFQuickMail::refusesLineBreakInSendmailRecipient()
{
    TAFQuickMail mail;
    prepare(mail, false);
    // A recipient holding a line break followed by header text.
    mail.ToEmail().append("x@example.se\nBcc: everyone@example.com");

    QVERIFY(!mail.Execute());

    // The recipient is refused with code 2 before sendmail starts, so the text after the line
    // break never becomes a header of its own.
    QCOMPARE(m_shown, QStringList{defaultDialogText.arg(2)});
    QVERIFY(!m_recorder->submitted());
}

void TestAFQuickMail::resetAllKeepsOptionsAndEvents()
{
    // ResetAll empties the address, text and file lists and the subject. ShowDialog,
    // ReceiptRequested, ErrorMessage and signal connections survive it.
    TAFQuickMail mail;
    prepare(mail, true);
    mail.setReceiptRequested(true);
    mail.setErrorMessage("Det gick inte");
    mail.setToCCEmail({"c@example.se"});
    mail.setToBCCEmail({"b@example.se"});
    mail.setSubject("Ämne");
    mail.setTextToSend({"text"});
    mail.setFileNames({"/nowhere/a.qmz"});
    QSignalSpy aborted(&mail, &TAFQuickMail::OnUserAbort);

    mail.ResetAll();

    for (const QStringList* list :
         {&mail.ToEmail(), &mail.ToCCEmail(), &mail.ToBCCEmail(), &mail.TextToSend(), &mail.FileNames()})
        QVERIFY(list->isEmpty());
    QVERIFY(mail.Subject().isEmpty());
    QVERIFY(mail.ShowDialog());
    QVERIFY(mail.ReceiptRequested());
    QCOMPARE(mail.ErrorMessage(), "Det gick inte");

    // The spy connected before ResetAll still takes the compose client's exit status 1 as
    // OnUserAbort, so no dialog appears.
    m_recorder->failWith(1);
    QVERIFY(!mail.Execute());
    QCOMPARE(aborted.size(), 1);
    QVERIFY(m_shown.isEmpty());
}

void TestAFQuickMail::errorMessageFallsBackToDefault()
{
    TAFQuickMail mail;
    // Defaults: the error text "Error sending mail", the sendmail hand-off and no receipt.
    QCOMPARE(mail.ErrorMessage(), "Error sending mail");
    QVERIFY(!mail.ShowDialog());
    QVERIFY(!mail.ReceiptRequested());
    prepare(mail, false);
    // A missing attachment gives code 11 in both runs.
    mail.FileNames().append("/nowhere/a.qmz");

    mail.setErrorMessage("Kunde inte skicka");
    QVERIFY(!mail.Execute());
    // A null message brings the default prefix back: the first run shows "Kunde inte skicka
    // (11).", the second "Error sending mail (11).".
    mail.setErrorMessage(QString());
    QVERIFY(!mail.Execute());

    QCOMPARE(m_shown, (QStringList{"Kunde inte skicka (11).", "Error sending mail (11)."}));
}

// A form stores and restores the component through its published properties.
void TestAFQuickMail::publishedPropertiesRoundTrip()
{
    TAFQuickMail mail;
    const QStringList lines = {"a@example.se"};
    // QVariant lists and strings for every published property. The map's keys are compared as
    // pointers, which only affects the order of the loops.
    const QMap<const char*, QVariant> values = {
        {"ToEmail", lines},    {"ToCCEmail", lines},       {"ToBCCEmail", lines},
        {"TextToSend", lines}, {"FileNames", lines},       {"Subject", "Ämne"},
        {"ShowDialog", true},  {"ReceiptRequested", true}, {"ErrorMessage", "Fel"},
    };
    for (auto value = values.begin(); value != values.end(); ++value)
        QVERIFY2(mail.setProperty(value.key(), value.value()), value.key());

    for (auto value = values.begin(); value != values.end(); ++value)
        QCOMPARE(mail.property(value.key()), value.value());
}

void TestAFQuickMail::encodedSubjectSurvivesFolding_data()
{
    QTest::addColumn<QString>("subject");
    // plain is true only when the header must be the subject's UTF-8 bytes unchanged.
    QTest::addColumn<bool>("plain");
    QTest::newRow("short ascii") << "Information om samtidiga" << true;
    // 200 characters do not fit on one header line, so even plain ASCII has to be encoded and
    // folded.
    QTest::newRow("long ascii") << QString(200, u'x') << false;
    // Text shaped like an encoded word is itself encoded, so a reader cannot mistake it for one.
    QTest::newRow("looks encoded") << "=?UTF-8?B?eA==?=" << false;
    // A CR LF in the subject must not survive as a line break that would start a new header.
    QTest::newRow("line break") << "a\r\nBcc: x@example.com" << false;
    // Forty repeats of a two-byte letter and a four-byte character span several encoded words;
    // decoding must give back every character whole.
    QTest::newRow("four-byte characters at word edges") << QString("ä😀").repeated(40) << false;
}

void TestAFQuickMail::encodedSubjectSurvivesFolding()
{
    QFETCH(QString, subject);
    QFETCH(bool, plain);

    const QByteArray header = qm::platform::encodedHeaderText(subject);

    QCOMPARE(header == subject.toUtf8(), plain);
    // Folded lines are separated by a bare LF here, and no CR may appear anywhere.
    for (const QByteArray& line : header.split('\n')) {
        QVERIFY(!line.contains('\r'));
        if (!plain)
            QVERIFY2(line.trimmed().size() <= 75, line.constData());
    }
    if (!plain)
        QCOMPARE(decodeHeaderText(header), subject);
}

// A hundred recipients: every header line within the recommended 78 characters, and
// the header unfolded names them all.
void TestAFQuickMail::manyRecipientsAreFolded()
{
    qm::platform::MapiMessage message;
    QStringList mailboxes;
    for (int i = 0; i < 100; ++i) {
        mailboxes << QStringLiteral("statistik%1@kund%1.example.se").arg(i);
        // A To recipient with no display name. The "SMTP:" prefix must not appear in the header,
        // as the comparison below shows.
        message.recipients.append({qm::platform::mapiTo, {}, "SMTP:" + mailboxes.last()});
    }

    const QByteArray mime = qm::platform::mimeMessage(message, {});

    // The headers end at the first empty line; the message separates lines with a bare LF.
    const QByteArray headers = mime.left(mime.indexOf("\n\n"));
    for (const QByteArray& line : headers.split('\n'))
        QVERIFY2(line.size() <= 78, line.constData());
    const QByteArray to = headers.mid(headers.indexOf("To: ") + 4);
    // The To header runs until the Date header that follows it. Replacing each "\n " fold with a
    // space must give the 100 mailboxes joined by ", ".
    QCOMPARE(to.left(to.indexOf("\nDate: ")).replace("\n ", " "), mailboxes.join(", ").toUtf8());
}

// Uses QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAFQuickMail)
#include "TestAFQuickMail.moc"
