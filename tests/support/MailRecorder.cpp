/*
 * Writes small shell scripts into a test folder that record how the program hands off mail, and
 * reads those records back. The constructor writes mailer, sendmail and bin/xdg-open and points
 * the environment at them. Each script saves its arguments or its input as a file in the folder.
 * mailer and sendmail then exit with the number in the file "exit", which failWith writes and
 * reset removes. composed and submitted only test whether a record exists. composedMail parses the
 * kept mailto: query. submittedMail splits the sendmail input into headers and MIME parts and
 * base64-decodes each part.
 */
#include "support/MailRecorder.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Puts a shebang line in front of the text and makes the file readable, writable and runnable by
// its owner alone. Any write failure ends the run.
void writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + text) < 0)
        qFatal("cannot write %s", qPrintable(path));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QByteArray exitLine(const QString& folder)
{
    // The exit code is read each time the script runs, so failWith called after construction still
    // affects later runs. When the file is missing, cat fails and the script exits with 0.
    return "exit \"$(cat '" + folder.toUtf8() + "/exit' 2>/dev/null || echo 0)\"\n";
}

// Splits a header block or a part into its unfolded headers and its body.
QMap<QByteArray, QByteArray> splitHeaders(const QByteArray& entity, QByteArray* body)
{
    // Headers end at the first blank line, written with bare "\n" line breaks. A line starting
    // with a space continues the previous one and is joined to it, so "Subject: a\n b" becomes
    // "subject" → "a b". Names are lower-cased, and each value is what follows the first colon,
    // trimmed.
    const qsizetype end = entity.indexOf("\n\n");
    *body = entity.mid(end + 2);
    QMap<QByteArray, QByteArray> headers;
    for (const QByteArray& line : entity.left(end).replace("\n ", " ").split('\n')) {
        const qsizetype colon = line.indexOf(':');
        headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    return headers;
}

QString parameter(const QByteArray& header, const char* name)
{
    // The quoted form name="value" is tried first, then the form name*=UTF-8''…, whose
    // percent-encoding is undone, so "a%20b.txt" gives "a b.txt". When neither form matches, the
    // result is empty.
    const QRegularExpression quoted(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    if (const auto match = quoted.match(QString::fromUtf8(header)); match.hasMatch())
        return match.captured(1);
    const QRegularExpression extended(QStringLiteral("%1\\*=UTF-8''([^;\\s]*)").arg(QLatin1String(name)));
    return QUrl::fromPercentEncoding(extended.match(QString::fromUtf8(header)).captured(1).toUtf8());
}

QList<QByteArray> mimeParts(const QByteArray& body, const QByteArray& boundary)
{
    QList<QByteArray> parts;
    const QByteArray delimiter = "--" + boundary;
    // Each part runs from the line after a "--boundary" line to just before the next one. The +1
    // skips the line break after the delimiter. A delimiter followed by "--" closes the body and
    // ends the loop.
    for (qsizetype start = body.indexOf(delimiter); start >= 0;) {
        const qsizetype contentStart = start + delimiter.size();
        if (body.mid(contentStart, 2) == "--")
            break;
        const qsizetype next = body.indexOf("\n" + delimiter, contentStart);
        parts.append(body.mid(contentStart + 1, next - contentStart - 1));
        start = next < 0 ? -1 : next + 1;
    }
    return parts;
}

} // namespace

MailRecorder::MailRecorder(const QString& folder) : m_folder(folder)
{
    // Opens a single-quoted path prefix; each script closes the quote after the file name, as in
    // '…/mailto'.
    const QByteArray where = "'" + folder.toUtf8() + "/";
    // mailer keeps only its first argument, the mailto: URI, without a trailing line break.
    writeScript(folder + "/mailer", "printf '%s' \"$1\" > " + where + "mailto'\n" + exitLine(folder));
    // sendmail keeps one argument per line, and everything on its input as the message.
    writeScript(folder + "/sendmail", "printf '%s\\n' \"$@\" > " + where + "sendmail-arguments'\ncat > " +
                                          where + "sendmail-input'\n" + exitLine(folder));
    // bin/ has to exist before xdg-open is written into it.
    if (!QDir(folder).mkpath("bin"))
        qFatal("cannot make %s/bin", qPrintable(folder));
    // Appends, so several opens are kept in the order they ran. There is no exit line, so xdg-open
    // ends with printf's status.
    writeScript(programFolder() + "/xdg-open", "printf '%s\\n' \"$1\" >> " + where + "opened'\n");
    // These variables are set in the test process, so only programs started after this point
    // inherit them. bin/ comes first on PATH, so its programs are found before those of the
    // system.
    qputenv("MAILER", (folder + "/mailer").toUtf8());
    qputenv("QM_SENDMAIL", (folder + "/sendmail").toUtf8());
    qputenv("PATH", programFolder().toUtf8() + ':' + qgetenv("PATH"));
}

// The arguments are written to xdg-email-arguments, each followed by a NUL, and read back by
// xdgEmailArguments.
void MailRecorder::recordXdgEmail()
{
    // NUL after each argument: the body holds line breaks.
    writeScript(programFolder() + "/xdg-email",
                "printf '%s\\0' \"$@\" > '" + m_folder.toUtf8() + "/xdg-email-arguments'\n");
}

QString MailRecorder::programFolder() const
{
    return m_folder + "/bin";
}

// The code is kept as decimal text, and every later mailer or sendmail run exits with it until
// reset.
void MailRecorder::failWith(int exitCode)
{
    QFile file(m_folder + "/exit");
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(exitCode)) < 0)
        qFatal("cannot write the exit code");
}

void MailRecorder::reset()
{
    // Removing a file that does not exist is simply skipped, so reset works whatever ran before.
    for (const char* name :
         {"/exit", "/mailto", "/sendmail-arguments", "/sendmail-input", "/opened", "/xdg-email-arguments"})
        QFile::remove(m_folder + name);
}

// True once mailer has run since the last reset; submitted does the same for sendmail.
bool MailRecorder::composed() const
{
    return QFile::exists(m_folder + "/mailto");
}

bool MailRecorder::submitted() const
{
    return QFile::exists(m_folder + "/sendmail-input");
}

ComposedMail MailRecorder::composedMail() const
{
    // The query is read in its encoded form and each value is decoded separately, so an encoded
    // "&" inside the body does not split it. A repeated key such as "to" gives several values,
    // while subject and body take the first.
    const QUrl uri(QString::fromUtf8(readFile(m_folder + "/mailto")));
    const QUrlQuery query(uri.query(QUrl::FullyEncoded));
    const auto values = [&](const char* key) {
        return query.allQueryItemValues(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    return {values("to"),
            values("cc"),
            values("bcc"),
            values("attach"),
            query.queryItemValue("subject", QUrl::FullyDecoded),
            query.queryItemValue("body", QUrl::FullyDecoded)};
}

QStringList MailRecorder::xdgEmailArguments() const
{
    // The NUL after the last argument leaves one empty piece at the end, which is removed. Empty
    // input gives a single empty piece, so the list ends up empty.
    QStringList arguments = QString::fromUtf8(readFile(m_folder + "/xdg-email-arguments")).split(QChar(0));
    arguments.removeLast(); // what follows the last NUL
    return arguments;
}

QStringList MailRecorder::opened() const
{
    // SkipEmptyParts drops the empty piece after the final line break.
    return QString::fromUtf8(readFile(m_folder + "/opened")).split('\n', Qt::SkipEmptyParts);
}

// Each part is base64-decoded whatever its headers say. A text/plain part becomes the text, with a
// later one replacing an earlier one. Every other part becomes an attachment named by the filename
// of its Content-Disposition.
SubmittedMail MailRecorder::submittedMail() const
{
    SubmittedMail mail;
    mail.arguments =
        QString::fromUtf8(readFile(m_folder + "/sendmail-arguments")).split('\n', Qt::SkipEmptyParts);
    QByteArray body;
    mail.headers = splitHeaders(readFile(m_folder + "/sendmail-input"), &body);
    mail.subject = decodeHeaderText(mail.headers.value("subject"));
    const QByteArray boundary = parameter(mail.headers.value("content-type"), "boundary").toUtf8();
    for (const QByteArray& part : mimeParts(body, boundary)) {
        QByteArray encoded;
        const auto headers = splitHeaders(part, &encoded);
        const QByteArray content = QByteArray::fromBase64(encoded);
        if (headers.value("content-type").startsWith("text/plain"))
            mail.text = QString::fromUtf8(content);
        else
            mail.attachments.append({parameter(headers.value("content-disposition"), "filename"), content});
    }
    return mail;
}

// Only "=?UTF-8?B?…?=" words written in exactly this case are decoded; other charsets and the Q
// encoding stay as text. Text before the first word and after the last is kept. Between two words,
// the text is dropped when it is only blanks.
QString decodeHeaderText(const QByteArray& value)
{
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    const QString text = QString::fromUtf8(value);
    QString decoded;
    qsizetype position = 0;
    for (const auto& match : word.globalMatch(text)) {
        const QString gap = text.mid(position, match.capturedStart() - position);
        // Blanks between two encoded-words are folding, not text.
        if (position == 0 || !gap.trimmed().isEmpty())
            decoded += gap;
        decoded += QString::fromUtf8(QByteArray::fromBase64(match.captured(1).toLatin1()));
        position = match.capturedEnd();
    }
    return decoded + text.mid(position);
}
