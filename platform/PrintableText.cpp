/*
 * Copies the text character by character, writing each control character that is not in kept as \x
 * and its hex code (ESC becomes \x1b); printableMessage keeps CR and LF.
 */
#include "platform/PrintableText.h"

namespace qm::platform {

QString printable(const QString& text, QStringView kept)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && !kept.contains(c))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString printableMessage(const QString& text)
{
    return printable(text, u"\r\n");
}

} // namespace qm::platform
