// TAFQuickMail hands one mail message (recipients, subject, body, attachments) to the
// user's mail client, optionally through its compose window, and reports a failure
// either through the event of its result code or with an error dialog.
//
// The component shows nothing itself: the dialog text goes to a replaceable error
// presenter, which the main window points at its error box and tests at a recorder,
// so the mail code depends on no window code.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace qm::platform {
struct MapiMessage;
}

class TAFQuickMail : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList ToEmail READ ToEmail WRITE setToEmail)
    Q_PROPERTY(QStringList ToCCEmail READ ToCCEmail WRITE setToCCEmail)
    Q_PROPERTY(QStringList ToBCCEmail READ ToBCCEmail WRITE setToBCCEmail)
    Q_PROPERTY(QString Subject READ Subject WRITE setSubject)
    Q_PROPERTY(QStringList TextToSend READ TextToSend WRITE setTextToSend)
    Q_PROPERTY(QStringList FileNames READ FileNames WRITE setFileNames)
    Q_PROPERTY(bool ShowDialog READ ShowDialog WRITE setShowDialog)
    Q_PROPERTY(bool ReceiptRequested READ ReceiptRequested WRITE setReceiptRequested)
    Q_PROPERTY(QString ErrorMessage READ ErrorMessage WRITE setErrorMessage)

public:
    using TErrorPresenter = std::function<void(const QString& text)>;

    explicit TAFQuickMail(QObject* owner = nullptr);

    // The lists are the component's own: the non-const accessors let a caller add lines.
    QStringList& ToEmail() { return m_toEmail; }
    const QStringList& ToEmail() const { return m_toEmail; }
    void setToEmail(const QStringList& lines) { m_toEmail = lines; }
    QStringList& ToCCEmail() { return m_toCCEmail; }
    const QStringList& ToCCEmail() const { return m_toCCEmail; }
    void setToCCEmail(const QStringList& lines) { m_toCCEmail = lines; }
    QStringList& ToBCCEmail() { return m_toBCCEmail; }
    const QStringList& ToBCCEmail() const { return m_toBCCEmail; }
    void setToBCCEmail(const QStringList& lines) { m_toBCCEmail = lines; }
    QStringList& TextToSend() { return m_textToSend; }
    const QStringList& TextToSend() const { return m_textToSend; }
    void setTextToSend(const QStringList& lines) { m_textToSend = lines; }
    QStringList& FileNames() { return m_fileNames; }
    const QStringList& FileNames() const { return m_fileNames; }
    void setFileNames(const QStringList& lines) { m_fileNames = lines; }

    // Unicode, not 8-bit: see the character set note of platform/MailHandOff.h.
    QString Subject() const { return m_subject; }
    void setSubject(const QString& subject) { m_subject = subject; }
    bool ShowDialog() const { return m_showDialog; }
    void setShowDialog(bool show) { m_showDialog = show; }
    bool ReceiptRequested() const { return m_receiptRequested; }
    void setReceiptRequested(bool requested) { m_receiptRequested = requested; }
    QString ErrorMessage() const { return m_errorMessage; }
    // An empty text restores the default, so the dialog always has a lead text.
    void setErrorMessage(const QString& text);

    // Receives the error dialog's text; the default writes it to standard error.
    void setErrorPresenter(TErrorPresenter presenter);

    // Empties the five lists and the subject; options, ErrorMessage and events stay.
    void ResetAll();
    // Hands the message to the mail client; true when it took the message. A failure
    // goes to the event of its code when one is connected, else to the error presenter.
    bool Execute();
    // Why the last Execute failed, in words (empty after a success): what a caller
    // without a window adds to the code, such as sendmail's exit status.
    QString FailureReason() const { return m_failureReason; }
    // The attachments the last Execute could not hand over (empty after a failure):
    // the mail client's compose window opened without them, so the caller asks the user
    // to attach them by hand. sendmail always takes them.
    QStringList FilesLeftToAttach() const { return m_filesLeftToAttach; }

signals:
    void OnAttachmentNotFound(QObject* Sender);
    void OnAttachmentOpenFailure(QObject* Sender);
    void OnTooManyFiles(QObject* Sender);
    void OnTooManyRecips(QObject* Sender);
    void OnTextTooLarge(QObject* Sender);
    void OnUserAbort(QObject* Sender);

private:
    qm::platform::MapiMessage BuildMessage() const;
    void ReportFailure(int code);

    QStringList m_toEmail;
    QStringList m_toCCEmail;
    QStringList m_toBCCEmail;
    QStringList m_textToSend;
    QStringList m_fileNames;
    QString m_subject;
    bool m_showDialog = false;
    bool m_receiptRequested = false;
    QString m_errorMessage;
    QString m_failureReason;
    QStringList m_filesLeftToAttach;
    TErrorPresenter m_errorPresenter;
};
