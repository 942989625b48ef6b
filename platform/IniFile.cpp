/*
 * Finds one key's value in an INI file: read whole up to a size limit, decoded to text, then
 * scanned line by line while tracking whether the current section matches.
 */
#include "platform/IniFile.h"

#include "platform/AnsiCodePage.h"
#include "platform/SmallFile.h"

#include <QStringDecoder>

namespace qm::platform {

namespace {

// Larger files are not INI files of ours; reading them whole would only cost memory.
constexpr qint64 maximumIniFileSize = 16 * 1024 * 1024;

// One pair only, and only when both ends hold the same quote mark: 'abc' gives abc, while 'abc"
// stays whole.
QStringView withoutEnclosingQuotes(QStringView value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString decodeIniText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Any invalid UTF-8 sequence sends the whole file to the code page.
    return utf8.hasError() ? fromAnsi(bytes) : text;
}

QString readIniValue(const QString& fileName, const QString& section, const QString& key)
{
    const SmallFile file = readSmallFile(fileName, maximumIniFileSize);
    if (file.status != SmallFile::Read)
        return {};
    const QString text = decodeIniText(file.bytes);
    bool inSection = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // A header after the matching section ends the search, so a later section of the same
            // name is never read.
            if (inSection)
                return {};
            const qsizetype close = line.indexOf(u']');
            // Without ']' the rest of the line is the name; for "[Data Link]" close is 10, so
            // mid(1, 9) takes the name.
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return withoutEnclosingQuotes(line.mid(equals + 1).trimmed()).toString();
    }
    return {};
}

} // namespace qm::platform
