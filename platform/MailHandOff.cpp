// The read-receipt flag of a message has no counterpart here: xdg-email has no field
// for it, and a Disposition-Notification-To header needs the sender's own address,
// which a Simple MAPI message leaves to the mail client. It is carried and not used.
#include "platform/MailHandOff.h"

#include "platform/MimeMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <optional>
#include <unistd.h>

namespace qm::platform {

namespace {

constexpr char defaultSendmail[] = "/usr/sbin/sendmail";
constexpr char sendmailVariable[] = "QM_SENDMAIL";
constexpr QStringView smtpPrefix = u"SMTP:";

// Only a program that the user or root owns and nobody else can change is started. It is
// checked through its links but started by the name it was found under, which multi-call
// programs (busybox, exim) go by.
bool isTrustedProgram(const QString& path)
{
    const QString target = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    const QFileInfo info(target);
    if (target.isEmpty() || !info.isFile() || !info.isExecutable())
        return false;
    const bool trustedOwner = info.ownerId() == 0 || info.ownerId() == ::getuid();
    return trustedOwner && !(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

QString trustedOrEmpty(const QString& path)
{
    return isTrustedProgram(path) ? path : QString();
}

// The availability test, once per process for each hand-off: a missing program is not
// looked for again, as an unavailable Simple MAPI stays unavailable.
const QString& composeProgram()
{
    static const QString program =
        trustedOrEmpty(QStandardPaths::findExecutable(QStringLiteral("xdg-email")));
    return program;
}

const QString& submitProgram()
{
    static const QString program =
        trustedOrEmpty(qEnvironmentVariable(sendmailVariable, QString::fromLatin1(defaultSendmail)));
    return program;
}

int checkAttachments(const QList<MapiFile>& files)
{
    for (const MapiFile& file : files) {
        const QFileInfo info(file.pathName);
        if (!info.isFile())
            return mapiAttachmentNotFound;
        if (!info.isReadable())
            return mapiAttachmentOpenFailure;
    }
    return mapiSuccess;
}

// The exit code of a child that ran to its end; nothing when it did not start or crashed.
// Blocks like MAPISendMail, until the mail client or sendmail has finished.
std::optional<int> runToEnd(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    // The child's own messages belong in the session's log, as a mail client's would.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.exitCode();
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

// Every recipient goes with its option, never bare: a bare argument could be read as an
// option or replace the whole mailto: URI.
QStringList composeArguments(const MapiMessage& message)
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
    for (const MapiFile& file : message.files)
        arguments << QStringLiteral("--attach") << file.pathName;
    return arguments;
}

int compose(const QString& program, const MapiMessage& message)
{
    const std::optional<int> exitCode = runToEnd(program, composeArguments(message), {});
    return exitCode ? composeResult(*exitCode) : mapiFailure;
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

int submit(const QString& program, const MapiMessage& message)
{
    if (!hasHeaderSafeMailboxes(message))
        return mapiFailure;
    QList<MimeAttachment> attachments;
    for (const MapiFile& file : message.files) {
        QFile source(file.pathName);
        if (!source.open(QIODevice::ReadOnly))
            return mapiAttachmentOpenFailure;
        attachments.append({file.fileName, source.readAll()});
        if (source.error() != QFileDevice::NoError)
            return mapiAttachmentOpenFailure;
    }
    const std::optional<int> exitCode =
        runToEnd(program, {QStringLiteral("-t")}, mimeMessage(message, attachments));
    return exitCode == 0 ? mapiSuccess : mapiFailure;
}

} // namespace

QString mailboxOf(const MapiRecipient& recipient)
{
    if (recipient.address.startsWith(smtpPrefix, Qt::CaseInsensitive))
        return recipient.address.mid(smtpPrefix.size());
    return recipient.address;
}

int sendMail(const MapiMessage& message, unsigned flags)
{
    const bool withDialog = flags & mapiDialog;
    const QString& program = withDialog ? composeProgram() : submitProgram();
    if (program.isEmpty())
        return mapiUserAbort;
    if (const int result = checkAttachments(message.files); result != mapiSuccess)
        return result;
    return withDialog ? compose(program, message) : submit(program, message);
}

} // namespace qm::platform
