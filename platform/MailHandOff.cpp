// The read-receipt flag of a message has no counterpart here: xdg-email has no field
// for it, and a Disposition-Notification-To header needs the sender's own address,
// which a Simple MAPI message leaves to the mail client. It is carried and not used.
#include "platform/MailHandOff.h"

#include "platform/Folders.h"
#include "platform/MailClients.h"
#include "platform/MimeMessage.h"
#include "platform/ProgramFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>
#include <sysexits.h>

namespace qm::platform {

namespace {

constexpr char defaultSendmail[] = "/usr/sbin/sendmail";
constexpr char sendmailVariable[] = "QM_SENDMAIL";
constexpr QStringView smtpPrefix = u"SMTP:";

// The availability test, once per process for each hand-off: a missing program is not
// looked for again, as an unavailable Simple MAPI stays unavailable.
const QString& composeProgram()
{
    static const QString program = trustedProgramOnPath(QStringLiteral("xdg-email"));
    return program;
}

QString sendmailPath()
{
    return qEnvironmentVariable(sendmailVariable, QString::fromLatin1(defaultSendmail));
}

const QString& submitProgram()
{
    static const QString program = trustedProgramOrEmpty(sendmailPath());
    return program;
}

QString unavailableReason(bool withDialog)
{
    if (withDialog)
        return QStringLiteral("xdg-email is not installed");
    return QStringLiteral("no sendmail: %1 is missing, not executable or writable by others")
        .arg(sendmailPath());
}

// A result code with its reason in words, and the attachments left to the user.
struct Outcome
{
    Outcome(int code = mapiSuccess, QString reason = {}, QStringList leftToAttach = {})
        : code(code), reason(std::move(reason)), leftToAttach(std::move(leftToAttach))
    {}

    int code;
    QString reason;
    QStringList leftToAttach;
};

Outcome checkAttachments(const QList<MapiFile>& files)
{
    for (const MapiFile& file : files) {
        const QFileInfo info(file.pathName);
        if (!info.isFile())
            return {mapiAttachmentNotFound,
                    QStringLiteral("the attachment %1 is missing").arg(file.pathName)};
        if (!info.isReadable())
            return {mapiAttachmentOpenFailure,
                    QStringLiteral("the attachment %1 cannot be read").arg(file.pathName)};
    }
    return {};
}

// What the exit statuses of <sysexits.h>, which sendmail programs use, mean.
struct ExitMeaning
{
    int status;
    const char* meaning;
};

constexpr ExitMeaning sendmailExitMeanings[] = {
    {EX_USAGE, "usage error"},
    {EX_DATAERR, "data format error"},
    {EX_NOUSER, "addressee unknown"},
    {EX_NOHOST, "host name unknown"},
    {EX_UNAVAILABLE, "service unavailable"},
    {EX_SOFTWARE, "internal software error"},
    {EX_OSERR, "system error"},
    {EX_IOERR, "input/output error"},
    {EX_TEMPFAIL, "temporary failure, try again later"},
    {EX_PROTOCOL, "remote error in protocol"},
    {EX_NOPERM, "permission denied"},
    {EX_CONFIG, "configuration error"},
};

// How a child ended: its exit code, or why it did not run to its end.
struct ChildEnd
{
    bool ranToEnd = false;
    int exitCode = 0;
    QString failure;
};

// A sendmail that has not taken the message in this time never will: a relay that
// hangs would otherwise hold a scheduled run, and every later one, for ever. Minutes,
// as a slow relay and a large attachment may take some. $QM_SENDMAIL_TIME_LIMIT
// (seconds) shortens it for tests only.
int sendmailTimeLimitSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("QM_SENDMAIL_TIME_LIMIT", &ok);
    return ok && seconds > 0 ? seconds : 300;
}

// Runs a child with its standard input read from `inputFile` (empty: nothing). Blocks
// like MAPISendMail, until the mail client or sendmail has finished, or for sendmail
// at most `timeLimitSeconds` (0: no limit), after which the child is ended.
ChildEnd runToEnd(const QString& program, const QStringList& arguments, const QString& inputFile = {},
                  int timeLimitSeconds = 0)
{
    QProcess process;
    // The child's own messages belong in the session's log, as a mail client's would.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(inputFile.isEmpty() ? QProcess::nullDevice() : inputFile);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return {false, 0, QStringLiteral("%1 did not start: %2").arg(program, process.errorString())};
    const bool finished = process.waitForFinished(timeLimitSeconds > 0 ? timeLimitSeconds * 1000 : -1);
    if (!finished && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        return {false, 0,
                QStringLiteral("%1 did not finish within %2 seconds and was stopped")
                    .arg(program)
                    .arg(timeLimitSeconds)};
    }
    if (!finished || process.exitStatus() != QProcess::NormalExit)
        return {false, 0, QStringLiteral("%1 crashed").arg(program)};
    return {true, process.exitCode(), {}};
}

QString exitReason(const QString& program, int exitCode)
{
    const QString reason = QStringLiteral("%1 ended with exit status %2").arg(program).arg(exitCode);
    for (const ExitMeaning& known : sendmailExitMeanings) {
        if (known.status == exitCode)
            return reason + QStringLiteral(" (") + QLatin1String(known.meaning) + u')';
    }
    return reason;
}

// xdg-email's exit codes: 1 syntax, 2 attachment missing, 3 no mail client, 4 the mail
// client failed (which is how a dismissed compose window comes back), 5 unreadable file.
int composeResult(int exitCode)
{
    switch (exitCode) {
    case 0:
        return mapiSuccess;
    case 2:
        return mapiAttachmentNotFound;
    case 3:
    case 4:
        return mapiUserAbort;
    case 5:
        return mapiAttachmentOpenFailure;
    default:
        return mapiFailure;
    }
}

QString composeOption(MapiRecipientClass recipientClass)
{
    switch (recipientClass) {
    case mapiCc:
        return QStringLiteral("--cc");
    case mapiBcc:
        return QStringLiteral("--bcc");
    default:
        return QStringLiteral("--to");
    }
}

QStringList pathsOf(const QList<MapiFile>& files)
{
    QStringList paths;
    for (const MapiFile& file : files)
        paths << file.pathName;
    return paths;
}

// Every recipient goes with its option, never bare: a bare argument could be read as an
// option or replace the whole mailto: URI. Attachments go only to a compose window that
// takes them: one that drops them would pretend they were sent.
QStringList composeArguments(const MapiMessage& message, bool withAttachments)
{
    QStringList arguments{QStringLiteral("--utf8")};
    for (const MapiRecipient& recipient : message.recipients)
        arguments << composeOption(recipient.recipientClass) << mailboxOf(recipient);
    if (!message.subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.subject;
    // xdg-email turns every line break into CR LF itself.
    if (!message.noteText.isEmpty())
        arguments << QStringLiteral("--body")
                  << QString(message.noteText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (withAttachments) {
        for (const QString& path : pathsOf(message.files))
            arguments << QStringLiteral("--attach") << path;
    }
    return arguments;
}

Outcome compose(const QString& program, const MapiMessage& message)
{
    const bool withAttachments = message.files.isEmpty() || composeWindowTakesAttachments();
    const ChildEnd end = runToEnd(program, composeArguments(message, withAttachments));
    if (!end.ranToEnd)
        return {mapiFailure, end.failure};
    const int code = composeResult(end.exitCode);
    if (code != mapiSuccess)
        return {code, exitReason(program, end.exitCode)};
    return {mapiSuccess, {}, withAttachments ? QStringList() : pathsOf(message.files)};
}

// sendmail -t takes its recipients from the headers, so a line break inside an address
// would add headers of its own.
bool hasHeaderSafeMailboxes(const MapiMessage& message)
{
    for (const MapiRecipient& recipient : message.recipients) {
        for (const QChar c : recipient.address) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return false;
        }
    }
    return true;
}

// The whole message goes into a file of the private temporary folder first, and sendmail
// reads that file: should this process die while sendmail reads, sendmail still gets the
// complete message, never one cut short by the end of a pipe, which it would send as it is.
Outcome submitFile(const QString& program, const QByteArray& mime)
{
    QString folderError;
    const QString folder = privateTempFolder(&folderError);
    if (folder.isEmpty())
        return {mapiFailure, folderError};
    QTemporaryFile messageFile(folder + QStringLiteral("/mailXXXXXX.eml"));
    if (!messageFile.open() || messageFile.write(mime) != mime.size() || !messageFile.flush())
        return {mapiFailure, QStringLiteral("cannot write the message: %1").arg(messageFile.errorString())};
    const ChildEnd end =
        runToEnd(program, {QStringLiteral("-t")}, messageFile.fileName(), sendmailTimeLimitSeconds());
    if (!end.ranToEnd)
        return {mapiFailure, end.failure};
    if (end.exitCode != 0)
        return {mapiFailure, exitReason(program, end.exitCode)};
    return {};
}

Outcome submit(const QString& program, const MapiMessage& message)
{
    if (!hasHeaderSafeMailboxes(message))
        return {mapiFailure, QStringLiteral("a recipient's address holds a line break or control character")};
    QList<MimeAttachment> attachments;
    for (const MapiFile& file : message.files) {
        QFile source(file.pathName);
        const bool read = source.open(QIODevice::ReadOnly);
        attachments.append({file.fileName, source.readAll()});
        if (!read || source.error() != QFileDevice::NoError)
            return {
                mapiAttachmentOpenFailure,
                QStringLiteral("cannot read the attachment %1: %2").arg(file.pathName, source.errorString())};
    }
    return submitFile(program, mimeMessage(message, attachments));
}

Outcome handOver(const MapiMessage& message, unsigned flags)
{
    const bool withDialog = flags & mapiDialog;
    const QString& program = withDialog ? composeProgram() : submitProgram();
    if (program.isEmpty())
        return {mapiUserAbort, unavailableReason(withDialog)};
    if (Outcome checked = checkAttachments(message.files); checked.code != mapiSuccess)
        return checked;
    return withDialog ? compose(program, message) : submit(program, message);
}

} // namespace

QString mailboxOf(const MapiRecipient& recipient)
{
    if (recipient.address.startsWith(smtpPrefix, Qt::CaseInsensitive))
        return recipient.address.mid(smtpPrefix.size());
    return recipient.address;
}

int sendMail(const MapiMessage& message, unsigned flags, HandOffNotes* notes)
{
    const Outcome outcome = handOver(message, flags);
    if (notes)
        *notes = {outcome.reason, outcome.leftToAttach};
    return outcome.code;
}

} // namespace qm::platform
