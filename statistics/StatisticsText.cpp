#include "statistics/StatisticsText.h"

#include "statistics/DateTimeValue.h"
#include "statistics/StatisticsTable.h"
#include "platform/AnsiCodePage.h"

#include <QScopeGuard>
#include <QStringDecoder>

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

QStringView trimmedField(QStringView field)
{
    const auto isBlankOrControl = [](QChar c) {
        return c.unicode() <= u' ';
    };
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

TStatisticsGroup parseLine(QStringView line, const qm::platform::RegionalSettings& regional)
{
    const auto datum = regional.textToDateTime(statisticsField(line, 1));
    return TStatisticsGroup{statisticsField(line, 0).toString(),
                            datum.value_or(qm::platform::naiveDateTime(qm::datetime::epochDate())),
                            parseStatisticsInteger(statisticsField(line, 2)).value_or(0)};
}

} // namespace

TStatisticsTextFormat TStatisticsTextFormat::forLocale(const QLocale& locale)
{
    return TStatisticsTextFormat{qm::platform::RegionalSettings(locale),
                                 qm::platform::ansiCodePageName(locale)};
}

QByteArray statisticsTextOf(const TVirtualTable& table, const QByteArray& codePage)
{
    QString text;
    for (int row = 0; row < table.RecordCount(); ++row) {
        for (int field = 0; field < table.FieldCount(); ++field) {
            text += table.DisplayText(row, field);
            text += statisticsFieldSeparator;
        }
        text += u"\r\n";
    }
    return qm::platform::toAnsi(text, codePage);
}

QString decodeStatisticsText(QByteArrayView bytes, const QByteArray& codePage)
{
    struct Mark
    {
        QByteArrayView bytes;
        QStringConverter::Encoding encoding;
    };
    static const Mark marks[] = {{"\xEF\xBB\xBF", QStringConverter::Utf8},
                                 {"\xFF\xFE", QStringConverter::Utf16LE},
                                 {"\xFE\xFF", QStringConverter::Utf16BE}};
    for (const Mark& mark : marks) {
        if (bytes.startsWith(mark.bytes))
            return QStringDecoder(mark.encoding, QStringConverter::Flag::Stateless)
                .decode(bytes.sliced(mark.bytes.size()));
    }
    return qm::platform::fromAnsi(bytes, codePage);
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

QList<TStatisticsGroup> parseStatisticsText(QByteArrayView bytes, const TStatisticsTextFormat& format)
{
    QList<TStatisticsGroup> rows;
    const QString text = decodeStatisticsText(bytes, format.codePage);
    forEachLine(text, [&](QStringView line) { rows.append(parseLine(line, format.regional)); });
    return rows;
}

void fillStatisticsTable(TVirtualTable& table, const QList<TStatisticsGroup>& rows)
{
    // Views reset once at the end instead of following a million single inserts.
    table.DisableControls();
    const auto enableControls = qScopeGuard([&table] { table.EnableControls(); });
    emptyStatisticsTable(table);
    for (const TStatisticsGroup& row : rows)
        insertStatisticsRow(table, row);
}

} // namespace qm::stats
