// The MIME form of a Simple MAPI message, as the local sendmail takes it on standard
// input (-t: recipients from the headers, LF line ends).
#pragma once

#include "platform/MailHandOff.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace qm::platform {

struct MimeAttachment
{
    QString fileName;
    QByteArray content;
};

// multipart/mixed with a UTF-8 text part and one base64 part per attachment; a subject
// that is not short printable ASCII becomes RFC 2047 encoded-words, a file name that is
// not plain ASCII an RFC 2231 parameter. Every part is base64, so the boundary (which
// holds "=_", impossible in base64) can never occur inside the message.
QByteArray mimeMessage(const MapiMessage& message, const QList<MimeAttachment>& attachments);

// The header value of a subject: the text itself, or folded RFC 2047 encoded-words.
QByteArray encodedHeaderText(const QString& text);

} // namespace qm::platform
