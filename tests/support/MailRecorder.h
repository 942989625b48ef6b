// Recording stand-ins for the mail client and sendmail, run as real child processes:
// a $MAILER script that keeps the mailto: URI xdg-email hands it, and a sendmail
// (named by $QM_SENDMAIL) that keeps its arguments and the message on its input.
// Both exit with the code written by failWith(), 0 otherwise.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct ComposedMail
{
    QStringList to, cc, bcc, attach;
    QString subject, body;
};

struct MimeAttachmentSeen
{
    QString fileName;
    QByteArray content;
};

struct SubmittedMail
{
    QStringList arguments;
    QMap<QByteArray, QByteArray> headers; // unfolded, raw
    QString subject;                      // decoded
    QString text;                         // decoded text part
    QList<MimeAttachmentSeen> attachments;
};

class MailRecorder
{
public:
    // Writes both scripts into folder and points $MAILER and $QM_SENDMAIL at them.
    explicit MailRecorder(const QString& folder);

    void failWith(int exitCode);
    // Forgets the last records and the failure.
    void reset();

    bool composed() const;
    bool submitted() const;
    ComposedMail composedMail() const;
    SubmittedMail submittedMail() const;

private:
    QString m_folder;
};

// RFC 2047 encoded-words (UTF-8, base64) back to text; other text is kept.
QString decodeHeaderText(const QByteArray& value);
