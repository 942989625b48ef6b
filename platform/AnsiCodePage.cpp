/*
 * Maps a locale's language to the name of a Windows ANSI code page and converts text to and from
 * that page with Qt's string converters. When Qt has no codec for the name, both directions fall
 * back to Latin-1. toAnsi tries the whole text at once and walks it piece by piece only when the
 * converter reports an error or a 0x1A byte is involved.
 */
#include "platform/AnsiCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace qm::platform {

QByteArray ansiCodePageName(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian:
        return "windows-1250";
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return "windows-1251";
    case QLocale::Serbian:
        // Serbian in Latin script takes the Central European page; Serbian in any other script
        // takes the Cyrillic one.
        return locale.script() == QLocale::LatinScript ? "windows-1250" : "windows-1251";
    case QLocale::Greek:
        return "windows-1253";
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return "windows-1254";
    case QLocale::Hebrew:
        return "windows-1255";
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return "windows-1256";
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return "windows-1257";
    case QLocale::Vietnamese:
        return "windows-1258";
    case QLocale::Thai:
        return "windows-874";
    case QLocale::Japanese:
        return "windows-932";
    case QLocale::Chinese:
        // Only Traditional Chinese script gets windows-950; every other Chinese script gets
        // windows-936.
        return locale.script() == QLocale::TraditionalChineseScript ? "windows-950" : "windows-936";
    case QLocale::Korean:
        return "windows-949";
    default:
        return "windows-1252";
    }
}

QByteArray toAnsi(QStringView text, const QByteArray& codePage)
{
    QStringEncoder encoder(codePage.constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return text.toLatin1();
    // Most text maps as a whole; only text with a character the code page lacks needs
    // the walk below.
    const QByteArray whole = encoder.encode(text);
    // A 0x1A already in the input also forces the walk, since a 0x1A in the output could then be
    // either that character or the converter's substitute.
    if (!encoder.hasError() && !whole.contains('\x1A') && !text.contains(u'\x1A'))
        return whole;
    QByteArray bytes;
    bytes.reserve(text.size());
    // Encode piece by piece so that an unmappable character becomes '?' and not the
    // converter's own substitute byte. The encoder's error stays set once raised, so
    // each piece gets a fresh one.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        // ASCII characters are copied as one run through Latin-1, which leaves them unchanged. A
        // literal 0x1A from the input is therefore kept, while a substituted one becomes '?'.
        if (!atEnd && text[i].unicode() < 0x80)
            continue;
        bytes += text.mid(start, i - start).toLatin1();
        if (atEnd)
            break;
        // A surrogate pair is encoded as one piece, and a lone high surrogate at the end goes
        // alone. For example, "aЖb" under windows-1252 gives "a", then "?" for Ж, then "b" at the
        // end.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder single(codePage.constData(), QStringConverter::Flag::Stateless);
        const QByteArray encoded = single.encode(text.mid(i, length));
        bytes += single.hasError() || encoded == "\x1A" ? QByteArray("?") : encoded;
        i += length - 1;
        start = i + 1;
    }
    return bytes;
}

QString fromAnsi(QByteArrayView bytes, const QByteArray& codePage)
{
    QStringDecoder decoder(codePage.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

} // namespace qm::platform
