// Recording stand-ins for the mail client, the file manager and sendmail, run as real
// child processes: a $MAILER script that keeps the mailto: URI xdg-email hands it, a
// sendmail (named by $QM_SENDMAIL) that keeps its arguments and the message on its
// input, and an xdg-open put first on PATH that keeps what it was asked to open. The
// mailer and sendmail exit with the code written by failWith(), 0 otherwise.
// On request, an xdg-email on PATH that keeps its arguments stands in for the real one.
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
    // Writes the scripts into folder, points $MAILER and $QM_SENDMAIL at them and puts
    // the folder's bin/ first on PATH.
    explicit MailRecorder(const QString& folder);

    // Puts the recording xdg-email into bin/. The mail hand-off looks xdg-email up once
    // per process, so this comes before the first mail.
    void recordXdgEmail();
    // The folder holding the recording programs on PATH, where a test may add its own.
    QString programFolder() const;

    void failWith(int exitCode);
    // Forgets the last records and the failure.
    void reset();

    bool composed() const;
    bool submitted() const;
    ComposedMail composedMail() const;
    SubmittedMail submittedMail() const;
    // The arguments of the last xdg-email run; empty when it did not run.
    QStringList xdgEmailArguments() const;
    // What xdg-open was asked to open, in order; it runs detached, so poll for it.
    QStringList opened() const;

private:
    QString m_folder;
};

// RFC 2047 encoded-words (UTF-8, base64) back to text; other text is kept.
QString decodeHeaderText(const QByteArray& value);
