/*
 * Gathers the component's lists and options into one message, hands it to sendMail from the
 * platform mail hand-off, and routes a failure code either to a connected signal from the
 * codeEvents table or to the replaceable error presenter. Execute drives the flow: BuildMessage,
 * then sendMail, then ReportFailure when the code is not mapiSuccess.
 */
#include "mail/AFQuickMail.h"

#include "platform/MailHandOff.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <cstdio>

using namespace qm::platform;

namespace {

// Used by the constructor and again by setErrorMessage whenever it is given an empty text.
const QString defaultErrorMessage = QStringLiteral("Error sending mail");

// The codes that have an event; any other code always goes to the error dialog.
struct CodeEvent
{
    int code;
    // A pointer to one of the class's signals: ReportFailure checks its connection through it and
    // emits through it.
    void (TAFQuickMail::*event)(QObject*);
};

constexpr CodeEvent codeEvents[] = {
    {mapiUserAbort, &TAFQuickMail::OnUserAbort},
    {mapiTooManyFiles, &TAFQuickMail::OnTooManyFiles},
    {mapiTooManyRecipients, &TAFQuickMail::OnTooManyRecips},
    {mapiAttachmentNotFound, &TAFQuickMail::OnAttachmentNotFound},
    {mapiAttachmentOpenFailure, &TAFQuickMail::OnAttachmentOpenFailure},
    {mapiTextTooLarge, &TAFQuickMail::OnTextTooLarge},
};

void writeToStandardError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void appendRecipients(QList<MapiRecipient>& recipients, const QStringList& lines,
                      MapiRecipientClass recipientClass)
{
    for (const QString& line : lines)
        recipients.append({recipientClass, line, QStringLiteral("SMTP:") + line});
}

// Every line, the last one included, ends in CRLF: ["Hi", "Bye"] gives "Hi\r\nBye\r\n", and an
// empty list gives an empty text.
QString joinedLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

TAFQuickMail::TAFQuickMail(QObject* owner)
    : QObject(owner), m_errorMessage(defaultErrorMessage), m_errorPresenter(writeToStandardError)
{}

void TAFQuickMail::setErrorMessage(const QString& text)
{
    m_errorMessage = text.isEmpty() ? defaultErrorMessage : text;
}

void TAFQuickMail::setErrorPresenter(TErrorPresenter presenter)
{
    // An empty function is replaced by the default, so ReportFailure always has a presenter to
    // call.
    m_errorPresenter = presenter ? std::move(presenter) : TErrorPresenter(writeToStandardError);
}

void TAFQuickMail::ResetAll()
{
    m_toBCCEmail.clear();
    m_toCCEmail.clear();
    m_toEmail.clear();
    m_fileNames.clear();
    m_textToSend.clear();
    m_subject.clear();
}

MapiMessage TAFQuickMail::BuildMessage() const
{
    MapiMessage message;
    message.subject = m_subject;
    message.noteText = joinedLines(m_textToSend);
    message.flags = m_receiptRequested ? mapiReceiptRequested : 0;
    appendRecipients(message.recipients, m_toEmail, mapiTo);
    appendRecipients(message.recipients, m_toCCEmail, mapiCc);
    appendRecipients(message.recipients, m_toBCCEmail, mapiBcc);
    // Paths here are Linux paths: the name is what follows the last '/'.
    for (const QString& path : m_fileNames)
        message.files.append({path, QFileInfo(path).fileName()});
    return message;
}

bool TAFQuickMail::Execute()
{
    const unsigned flags = m_showDialog ? mapiLogonUi | mapiNewSession | mapiDialog : 0;
    HandOffNotes notes;
    const int code = sendMail(BuildMessage(), flags, &notes);
    // The notes are stored before the code is checked, so FailureReason and FilesLeftToAttach
    // describe only this call.
    m_failureReason = notes.reason;
    m_filesLeftToAttach = notes.leftToAttach;
    if (code == mapiSuccess)
        return true;
    ReportFailure(code);
    return false;
}

void TAFQuickMail::ReportFailure(int code)
{
    for (const CodeEvent& entry : codeEvents) {
        // An entry takes the failure only when its signal has a receiver; otherwise the loop goes
        // on, and the failure reaches the presenter.
        if (entry.code == code && isSignalConnected(QMetaMethod::fromSignal(entry.event))) {
            (this->*entry.event)(this);
            return;
        }
    }
    // With the default lead text, code 2 gives "Error sending mail (2).".
    m_errorPresenter(m_errorMessage + QStringLiteral(" (") + QString::number(code) + QStringLiteral(")."));
}
