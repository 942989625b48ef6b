/*
 * Builds the bytes of a multipart/mixed message for sendmail: headers from the recipients and
 * subject, a base64 UTF-8 text part, then one base64 part per attachment, each opened by a
 * delimiter made from one random boundary. encodedHeaderText chooses between a plain subject and
 * RFC 2047 encoded-words, which encodedWordChunks cuts at character borders, and fileNameParameter
 * picks a quoted or RFC 2231 form for attachment names. Lines end in LF alone.
 */
#include "platform/MimeMessage.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

namespace qm::platform {

namespace {

// RFC 2047: an encoded-word is at most 75 characters; 45 bytes of UTF-8 give 60 of
// base64, which with "=?UTF-8?B?" and "?=" stays below that.
constexpr qsizetype maxEncodedWordBytes = 45;
// A plain header line stays within the 78 characters RFC 5322 recommends.
constexpr qsizetype maxPlainSubjectLength = 68;
// An address header folds to a new line when the current line, plus a blank and the next mailbox,
// would pass this length.
constexpr qsizetype maxHeaderLineLength = 78;
// Base64 bodies are cut into lines of 76 characters, the most MIME allows.
constexpr qsizetype base64LineLength = 76;

// Tabs and line breaks count as not printable, so they push a subject into encoded-words.
bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

QByteArray encodedWord(const QString& text)
{
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Splits between characters, never inside one, so every word decodes on its own.
QStringList encodedWordChunks(const QString& text)
{
    // Starts with one empty chunk so that chunks.last() exists for the first character.
    QStringList chunks(QString{});
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken whole, so its 4 UTF-8 bytes never split across two words.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        // Example: 20 characters of 3 UTF-8 bytes each give chunks of 15 and 5, as a 16th would
        // make 48 bytes.
        if ((chunks.last() + character).toUtf8().size() > maxEncodedWordBytes)
            chunks.append(QString{});
        chunks.last() += character;
        i += width;
    }
    return chunks;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    // Example: 100 bytes become 136 base64 characters, written as a line of 76 and one of 60, each
    // ending in LF.
    for (qsizetype i = 0; i < encoded.size(); i += base64LineLength)
        lines += encoded.mid(i, base64LineLength) + '\n';
    return lines;
}

QByteArray fileNameParameter(const char* name, const QString& fileName)
{
    // A quote or backslash would end or escape the quoted string, so such names take the extended
    // form too.
    if (isPrintableAscii(fileName) && !fileName.contains(u'"') && !fileName.contains(u'\\'))
        return QByteArray(name) + "=\"" + fileName.toLatin1() + '"';
    return QByteArray(name) + "*=UTF-8''" + QUrl::toPercentEncoding(fileName);
}

// Returns nothing when no recipient has that class, so the header is left out.
QByteArray addressHeader(const char* name, const MapiMessage& message, MapiRecipientClass recipientClass)
{
    QStringList mailboxes;
    for (const MapiRecipient& recipient : message.recipients) {
        if (recipient.recipientClass == recipientClass)
            mailboxes.append(mailboxOf(recipient));
    }
    if (mailboxes.isEmpty())
        return {};
    // Folded after a comma wherever the next mailbox would take the line past the 78
    // characters RFC 5322 recommends, so no line nears its limit of 998 whatever the
    // number of recipients.
    QByteArray header = QByteArray(name) + ':';
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < mailboxes.size(); ++i) {
        // Every mailbox but the last carries its comma, so a fold always falls after a comma.
        const QByteArray mailbox = mailboxes[i].toUtf8() + (i + 1 < mailboxes.size() ? "," : "");
        // header.size() - lineStart is the current line's length; the first mailbox never folds,
        // so a long one stays on the header's own line.
        if (i > 0 && header.size() - lineStart + 1 + mailbox.size() > maxHeaderLineLength) {
            header += '\n';
            lineStart = header.size();
        }
        header += ' ' + mailbox;
    }
    return header + '\n';
}

QByteArray headers(const MapiMessage& message, const QByteArray& boundary)
{
    QByteArray text = addressHeader("To", message, mapiTo) + addressHeader("Cc", message, mapiCc) +
                      addressHeader("Bcc", message, mapiBcc);
    if (!message.subject.isEmpty())
        text += "Subject: " + encodedHeaderText(message.subject) + '\n';
    text += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + '\n';
    text += "MIME-Version: 1.0\n";
    text += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n";
    return text;
}

QByteArray textPart(const QString& noteText)
{
    return "Content-Type: text/plain; charset=UTF-8\n"
           "Content-Transfer-Encoding: base64\n\n" +
           base64Lines(noteText.toUtf8());
}

QByteArray attachmentPart(const MimeAttachment& attachment)
{
    return "Content-Type: application/octet-stream; " + fileNameParameter("name", attachment.fileName) +
           "\nContent-Disposition: attachment; " + fileNameParameter("filename", attachment.fileName) +
           "\nContent-Transfer-Encoding: base64\n\n" + base64Lines(attachment.content);
}

QByteArray newBoundary()
{
    return "=_qm_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace

QByteArray encodedHeaderText(const QString& text)
{
    // Text holding "=?" is encoded even when short, as a reader could take it for an encoded-word.
    if (isPrintableAscii(text) && text.size() <= maxPlainSubjectLength && !text.contains(u"=?"))
        return text.toLatin1();
    QByteArrayList words;
    for (const QString& chunk : encodedWordChunks(text))
        words.append(encodedWord(chunk));
    // Each later word starts a new line with a blank, which continues the Subject header.
    return words.join("\n ");
}

QByteArray mimeMessage(const MapiMessage& message, const QList<MimeAttachment>& attachments)
{
    const QByteArray boundary = newBoundary();
    // The LF before "--" belongs to the delimiter, so each part's content ends just before it.
    const QByteArray delimiter = "\n--" + boundary + '\n';
    // Always a text part, even an empty one: a multipart body needs at least one part.
    QByteArray text = headers(message, boundary) + delimiter + textPart(message.noteText);
    for (const MimeAttachment& attachment : attachments)
        text += delimiter + attachmentPart(attachment);
    // The boundary followed by "--" closes the multipart body.
    return text + "\n--" + boundary + "--\n";
}

} // namespace qm::platform
