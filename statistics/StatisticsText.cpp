#include "statistics/StatisticsText.h"

#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/PrintableText.h"
#include "statistics/DateForms.h"

#include <QStringDecoder>
#include <algorithm>

namespace qm::stats {

namespace {

// Hands each line to `visit`: lines end at CR LF, LF or CR, and a final line break adds
// no empty line.
template <typename Visit> void forEachLine(QStringView text, Visit visit)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        visit(text.mid(start, end - start));
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
}

// The number of lines, after checking the text against the reader's limits.
qsizetype checkedLineCount(QStringView text, const TStatisticsTextLimits& limits)
{
    qsizetype lines = 0;
    forEachLine(text, [&lines, &limits](QStringView line) {
        if (++lines > limits.lineCount)
            throw qm::Error(QString::fromUtf8("Datafilen har fler än %1 rader.").arg(limits.lineCount));
        if (line.size() > limits.lineLength)
            throw qm::Error(QString::fromUtf8("Rad %1 i datafilen är längre än %2 tecken.")
                                .arg(lines)
                                .arg(limits.lineLength));
    });
    return lines;
}

// What the reader removes at both ends of a field.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= u' ';
}

QStringView trimmedField(QStringView field)
{
    while (!field.isEmpty() && isBlankOrControl(field.front()))
        field = field.mid(1);
    while (!field.isEmpty() && isBlankOrControl(field.back()))
        field.chop(1);
    return field;
}

int digitValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    const char16_t lower = c.toLower().unicode();
    return lower >= u'a' && lower <= u'f' ? lower - u'a' + 10 : -1;
}

// The format has no escape: a line break or "¤" in an identifier would read back as other
// rows (forged ones among them), blanks or control characters at its ends as another
// program. Such an identifier is refused rather than written into the customer's evidence.
void checkWritableIdentifier(const QString& program)
{
    const bool breaksTheLine =
        program.contains(u'\r') || program.contains(u'\n') || program.contains(statisticsFieldSeparator);
    const bool padded =
        !program.isEmpty() && (isBlankOrControl(program.front()) || isBlankOrControl(program.back()));
    if (breaksTheLine || padded)
        throw qm::Error(QString::fromUtf8("Programmet \"%1\" kan inte skrivas i datafilen: ett namn får inte "
                                          "innehålla radbrytningar eller tecknet ¤ och inte börja eller "
                                          "sluta med blanksteg eller styrtecken.")
                            .arg(qm::platform::printable(program)));
}

struct ByteOrderMark
{
    QByteArrayView bytes;
    QStringConverter::Encoding encoding;
};

const ByteOrderMark byteOrderMarks[] = {{"\xEF\xBB\xBF", QStringConverter::Utf8},
                                        {"\xFF\xFE", QStringConverter::Utf16LE},
                                        {"\xFE\xFF", QStringConverter::Utf16BE}};
const ByteOrderMark& utf8Mark = byteOrderMarks[0];

// The mark a text starts with, or null.
const ByteOrderMark* byteOrderMarkOf(QByteArrayView bytes)
{
    const auto mark = std::find_if(std::begin(byteOrderMarks), std::end(byteOrderMarks),
                                   [bytes](const ByteOrderMark& m) { return bytes.startsWith(m.bytes); });
    return mark == std::end(byteOrderMarks) ? nullptr : mark;
}

// The text in the code page, as Windows writes it, whenever the code page holds it. An
// identifier the code page lacks would be written as "?", and several such programs would
// read back merged into one; refusing them would stop such a site from sending its
// statistics at all. So that text is written as UTF-8 with a byte-order mark, which the
// Windows reader honours as this one does. The same holds for a text whose first bytes
// the reader would take for a mark.
QByteArray encodedStatisticsText(const QString& text, const QByteArray& codePage)
{
    QByteArray bytes = qm::platform::toAnsi(text, codePage);
    if (!byteOrderMarkOf(bytes) && qm::platform::fromAnsi(bytes, codePage) == text)
        return bytes;
    return utf8Mark.bytes.toByteArray() + text.toUtf8();
}

// What the writer writes, the reader must read: a text beyond the reader's limits (many
// programs over many years) is refused with the reader's reason, never sent as a file the
// vendor cannot open.
QByteArray checkedForTheReader(const QString& text, const QByteArray& codePage,
                               const TStatisticsTextLimits& limits)
{
    try {
        checkedLineCount(text, limits);
        QByteArray bytes = encodedStatisticsText(text, codePage);
        checkStatisticsTextSize(bytes.size(), limits);
        return bytes;
    } catch (const qm::Error& error) {
        throw qm::Error(QString::fromUtf8("Datafilen skulle inte kunna läsas: ") + error.message());
    }
}

} // namespace

TStatisticsTextFormat TStatisticsTextFormat::forLocale(const QLocale& locale)
{
    return TStatisticsTextFormat{
        qm::platform::RegionalSettings(locale), qm::platform::ansiCodePageName(locale), {}};
}

QByteArray statisticsTextOf(const QList<TDailyPeak>& rows, const QByteArray& codePage,
                            const TStatisticsTextLimits& limits)
{
    const qm::platform::RegionalSettings regional;
    QString text;
    for (const TDailyPeak& row : rows) {
        checkWritableIdentifier(row.program);
        for (const QString& field :
             {row.program, regional.dateTimeToText(row.stamp), QString::number(row.peak)}) {
            text += field;
            text += statisticsFieldSeparator;
        }
        text += u"\r\n";
    }
    return checkedForTheReader(text, codePage, limits);
}

void checkStatisticsTextSize(qint64 size, const TStatisticsTextLimits& limits)
{
    if (size > limits.size)
        throw qm::Error(QString::fromUtf8("Datafilens text är %1 byte, mer än de %2 byte som kan läsas.")
                            .arg(size)
                            .arg(limits.size));
}

QString decodeStatisticsText(QByteArrayView bytes, const QByteArray& codePage,
                             const TStatisticsTextLimits& limits)
{
    checkStatisticsTextSize(bytes.size(), limits);
    QString text;
    QByteArrayView body = bytes;
    if (const ByteOrderMark* mark = byteOrderMarkOf(bytes)) {
        body = bytes.sliced(mark->bytes.size());
        text = QStringDecoder(mark->encoding, QStringConverter::Flag::Stateless).decode(body);
    } else {
        text = qm::platform::fromAnsi(body, codePage);
    }
    // A converter that gives up returns nothing; that is a failure, never an empty file.
    if (text.isEmpty() && !body.isEmpty())
        throw qm::Error(QString::fromUtf8("Datafilens text kan inte avkodas."));
    return text;
}

QStringView statisticsField(QStringView line, int index)
{
    qsizetype start = 0;
    for (int k = 0; k < index; ++k) {
        const qsizetype separator = line.indexOf(statisticsFieldSeparator, start);
        if (separator < 0)
            return {};
        start = separator + 1;
    }
    const qsizetype end = line.indexOf(statisticsFieldSeparator, start);
    return trimmedField(line.mid(start, end < 0 ? line.size() - start : end - start));
}

std::optional<int> parseStatisticsInteger(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.mid(1);
    int base = 10;
    if (text.startsWith(u'$') || text.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        text = text.mid(text.startsWith(u'$') ? 1 : 2);
    }
    if (text.isEmpty())
        return std::nullopt;
    const qint64 limit = negative ? qint64(INT_MAX) + 1 : INT_MAX;
    qint64 value = 0;
    for (const QChar c : text) {
        const int digit = digitValue(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

TStatisticsText readStatisticsText(QByteArrayView bytes, const TStatisticsTextFormat& format)
{
    const QString text = decodeStatisticsText(bytes, format.codePage, format.limits);
    QList<QStringView> lines;
    lines.reserve(checkedLineCount(text, format.limits));
    forEachLine(text, [&](QStringView line) { lines.append(line); });
    QList<QStringView> dates;
    dates.reserve(lines.size());
    for (const QStringView line : lines)
        dates.append(statisticsField(line, 1));
    const TDateReading reading = readDates(dates, dateForms(format.regional), format.dateForm);
    TStatisticsText read{{}, reading.warning()};
    read.rows.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        read.rows.append({statisticsField(lines[i], 0).toString(), reading.stamps[i],
                          parseStatisticsInteger(statisticsField(lines[i], 2)).value_or(0)});
    return read;
}

QList<TDailyPeak> parseStatisticsText(QByteArrayView bytes, const TStatisticsTextFormat& format)
{
    return readStatisticsText(bytes, format).rows;
}

} // namespace qm::stats
