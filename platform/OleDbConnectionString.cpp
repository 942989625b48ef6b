/*
 * Reads and writes OLE DB connection strings as an ordered list of key/value properties. parse
 * walks the text pair by pair: keyEnd finds the "=" that ends a key, readOleDbValue reads the
 * value, and the position then moves past the ";" after it. Lookups go through indexOf, which
 * scans case-insensitively from the front, and toString reverses the reading by doubling "=" in
 * keys and quoting values through quoteOleDbValue.
 */
#include "platform/OleDbConnectionString.h"

#include "platform/Error.h"

namespace qm::platform {

namespace {

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// A key's "=" is written doubled, so the first single "=" ends the key.
qsizetype keyEnd(QStringView text, qsizetype from)
{
    // Example: in "a==b=c" the doubled "=" at 1 and 2 is skipped and the key ends at 4, read back
    // as "a=b".
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] != u'=')
            continue;
        if (i + 1 < text.size() && text[i + 1] == u'=') {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

QString unescapedKey(QStringView key)
{
    // Blanks around the key are dropped before the doubled "=" is undone.
    return key.trimmed().toString().replace(QStringLiteral("=="), QStringLiteral("="));
}

qsizetype skipBlanks(QStringView text, qsizetype from)
{
    while (from < text.size() && text[from].isSpace())
        ++from;
    return from;
}

} // namespace

QString readOleDbValue(QStringView text, qsizetype from, QStringView separator, qsizetype* end)
{
    // A quoted value runs to its lone closing quote, a doubled quote standing for one: 'it''s'
    // reads as it's, with *end just after the closing quote.
    if (from < text.size() && isQuote(text[from])) {
        const QChar quote = text[from];
        QString value;
        for (qsizetype i = from + 1; i < text.size(); ++i) {
            if (text[i] != quote) {
                value += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == quote) {
                value += quote;
                ++i;
                continue;
            }
            if (end)
                *end = i + 1;
            return value;
        }
        throw qm::Error(QStringLiteral("Ett värde inom citattecken avslutas aldrig i anslutningssträngen."));
    }
    // An empty separator, or none found, makes the value run to the end of the text; blanks are
    // kept here.
    const qsizetype stop = separator.isEmpty() ? -1 : text.indexOf(separator, from);
    const qsizetype valueEnd = stop < 0 ? text.size() : stop;
    if (end)
        *end = valueEnd;
    return text.mid(from, valueEnd - from).toString();
}

// A bare value must read back as itself: no ";" ends it early, no leading quote opens a
// quoted one, no blanks are trimmed away, and no leading "=" joins the "=" after the key
// into a doubled one, which readers take as part of the key.
QString quoteOleDbValue(const QString& value)
{
    // Example: "a;b" and " x" need quotes, while "abc" and an empty value stay bare.
    const bool plain = !value.contains(u';') &&
                       (value.isEmpty() || (!isQuote(value.front()) && value.front() != u'=')) &&
                       value.trimmed().size() == value.size();
    if (plain)
        return value;
    // Single quotes are chosen only when they spare doubling: x"y becomes 'x"y', while x"y'z
    // becomes "x""y'z".
    const bool singleQuotes = value.contains(u'"') && !value.contains(u'\'');
    const QString quote = singleQuotes ? QStringLiteral("'") : QStringLiteral("\"");
    return quote + QString(value).replace(quote, quote + quote) + quote;
}

OleDbConnectionString OleDbConnectionString::parse(QStringView text)
{
    OleDbConnectionString result;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype equals = keyEnd(text, position);
        const qsizetype nextSeparator = text.indexOf(u';', position);
        // When no "=" remains, the fragments are skipped one ";" at a time until none is left.
        if (equals < 0 || (nextSeparator >= 0 && nextSeparator < equals)) {
            // A fragment without "=" (an empty pair or stray text) carries no property.
            if (nextSeparator < 0)
                break;
            position = nextSeparator + 1;
            continue;
        }
        const QString key = unescapedKey(text.mid(position, equals - position));
        qsizetype valueEnd = 0;
        // Blanks after "=" are skipped to see whether the value is quoted; an unquoted value is
        // trimmed below.
        const qsizetype valueStart = skipBlanks(text, equals + 1);
        const bool quoted = valueStart < text.size() && isQuote(text[valueStart]);
        QString value = readOleDbValue(text, valueStart, u";", &valueEnd);
        if (quoted) {
            valueEnd = skipBlanks(text, valueEnd);
            // After the closing quote only blanks may come before the ";" or the end; anything
            // else throws.
            if (valueEnd < text.size() && text[valueEnd] != u';')
                throw qm::Error(
                    QStringLiteral("Text efter ett värde inom citattecken i anslutningssträngen: %1")
                        .arg(key));
        } else {
            value = value.trimmed();
        }
        // A pair with an empty key, as in "=x", is read and dropped.
        if (!key.isEmpty())
            result.m_properties.append({key, value});
        // Steps over the ";" that ended the value; at the end of the text this passes its size and
        // ends the loop.
        position = valueEnd + 1;
    }
    return result;
}

// With duplicate keys the first wins, so value and setValue act on the same property.
qsizetype OleDbConnectionString::indexOf(QStringView key) const
{
    for (qsizetype i = 0; i < m_properties.size(); ++i) {
        if (m_properties[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool OleDbConnectionString::contains(QStringView key) const
{
    return indexOf(key) >= 0;
}

QString OleDbConnectionString::value(QStringView key) const
{
    const qsizetype index = indexOf(key);
    return index < 0 ? QString() : m_properties[index].value;
}

void OleDbConnectionString::setValue(const QString& key, const QString& value)
{
    const qsizetype index = indexOf(key);
    if (index < 0)
        m_properties.append({key, value});
    else
        m_properties[index].value = value;
}

void OleDbConnectionString::remove(QStringView key)
{
    // Removes every property of that name, not only the first one that value reads.
    m_properties.removeIf(
        [key](const OleDbProperty& p) { return p.key.compare(key, Qt::CaseInsensitive) == 0; });
}

QString OleDbConnectionString::toString() const
{
    QStringList pairs;
    for (const OleDbProperty& property : m_properties)
        pairs.append(QString(property.key).replace(u'=', QStringLiteral("==")) + u'=' +
                     quoteOleDbValue(property.value));
    return pairs.join(u';');
}

} // namespace qm::platform
