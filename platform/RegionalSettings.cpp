#include "platform/RegionalSettings.h"

namespace qm::platform {

namespace {

// Applies `edit` to each character of a Qt date/time format outside its quoted literals.
template <typename Edit> QString editPattern(const QString& format, Edit edit)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c == u'\'')
            result += c;
        else
            edit(result, format, i);
    }
    return result;
}

bool isYearRunOfTwo(const QString& format, qsizetype i)
{
    const auto isYear = [&](qsizetype at) {
        return at >= 0 && at < format.size() && format[at] == u'y';
    };
    return isYear(i) && isYear(i + 1) && !isYear(i - 1) && !isYear(i + 2);
}

// Windows' short dates carry four-digit years; a two-digit year would not survive the
// trip through a file, so "yy" is widened.
QString windowsShortDate(const QString& qtFormat)
{
    return editPattern(qtFormat, [](QString& out, const QString& format, qsizetype i) {
        out += format[i];
        if (isYearRunOfTwo(format, i))
            out += QStringLiteral("yy");
    });
}

// Windows' long time has no time-zone part; Qt's has one ("t").
QString windowsLongTime(const QString& qtFormat)
{
    const QString withoutZone = editPattern(qtFormat, [](QString& out, const QString& format, qsizetype i) {
        if (format[i] != u't')
            out += format[i];
    });
    return withoutZone.simplified();
}

// The first character of the unquoted pattern that `wanted` accepts.
template <typename Predicate> QChar firstInPattern(const QString& format, QChar fallback, Predicate wanted)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && wanted(c))
            return c;
    }
    return fallback;
}

QChar firstSeparator(const QString& format, QChar fallback)
{
    return firstInPattern(format, fallback, [](QChar c) { return !c.isLetter() && !c.isSpace(); });
}

class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    bool take(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool takeWord(QStringView word)
    {
        skipBlanks();
        if (word.isEmpty() || !m_text.mid(m_pos).startsWith(word, Qt::CaseInsensitive))
            return false;
        m_pos += word.size();
        return true;
    }

    struct Number
    {
        int value;
        int digits;
    };

    // Up to nine digits, so the value always fits an int.
    std::optional<Number> number()
    {
        skipBlanks();
        Number n{0, 0};
        while (m_pos < m_text.size() && n.digits < 9 && isAsciiDigit(m_text[m_pos])) {
            n.value = n.value * 10 + (m_text[m_pos++].unicode() - u'0');
            ++n.digits;
        }
        if (n.digits == 0 || (m_pos < m_text.size() && isAsciiDigit(m_text[m_pos])))
            return std::nullopt;
        return n;
    }

    bool atEnd()
    {
        skipBlanks();
        return m_pos == m_text.size();
    }

private:
    static bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// Years written with one or two digits: 00-49 are 2000-2049, 50-99 are 1950-1999. A
// fixed window (chosen here) keeps reading independent of today's date.
int fullYear(Scanner::Number year)
{
    if (year.digits > 2)
        return year.value;
    return year.value < 50 ? 2000 + year.value : 1900 + year.value;
}

} // namespace

QDateTime naiveDateTime(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

RegionalSettings::RegionalSettings(const QLocale& locale)
    : m_locale(locale), m_shortDate(windowsShortDate(locale.dateFormat(QLocale::ShortFormat))),
      m_longTime(windowsLongTime(locale.timeFormat(QLocale::LongFormat))),
      m_dateSeparator(firstSeparator(m_shortDate, u'/')), m_timeSeparator(firstSeparator(m_longTime, u':'))
{
    const QChar lead =
        firstInPattern(m_shortDate, u'y', [](QChar c) { return c == u'y' || c == u'M' || c == u'd'; });
    m_order = lead == u'y'   ? DateOrder::YearMonthDay
              : lead == u'M' ? DateOrder::MonthDayYear
                             : DateOrder::DayMonthYear;
}

QString RegionalSettings::dateTimeToText(const QDateTime& value) const
{
    const QString date = m_locale.toString(value.date(), m_shortDate);
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + m_locale.toString(value.time(), m_longTime);
}

std::optional<QDateTime> RegionalSettings::textToDateTime(QStringView text) const
{
    Scanner scan(text);
    const auto a = scan.number();
    const bool firstSeparator = scan.take(m_dateSeparator);
    const auto b = scan.number();
    const bool secondSeparator = scan.take(m_dateSeparator);
    const auto c = scan.number();
    if (!a || !b || !c || !firstSeparator || !secondSeparator)
        return std::nullopt;
    scan.take(m_dateSeparator); // a short date may end with its separator ("yyyy. MM. dd.")

    QDate date;
    switch (m_order) {
    case DateOrder::YearMonthDay:
        date = QDate(fullYear(*a), b->value, c->value);
        break;
    case DateOrder::MonthDayYear:
        date = QDate(fullYear(*c), a->value, b->value);
        break;
    case DateOrder::DayMonthYear:
        date = QDate(fullYear(*c), b->value, a->value);
        break;
    }
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    if (scan.atEnd())
        return naiveDateTime(date);

    const auto hour = scan.number();
    if (!hour || !scan.take(m_timeSeparator))
        return std::nullopt;
    const auto minute = scan.number();
    std::optional<Scanner::Number> second = Scanner::Number{0, 1};
    if (scan.take(m_timeSeparator))
        second = scan.number();
    if (!minute || !second)
        return std::nullopt;

    int hours = hour->value;
    const bool am = scan.takeWord(m_locale.amText()) || scan.takeWord(u"AM");
    const bool pm = !am && (scan.takeWord(m_locale.pmText()) || scan.takeWord(u"PM"));
    if ((am || pm) && hours > 12)
        return std::nullopt;
    if (am || pm)
        hours = hours % 12 + (pm ? 12 : 0);
    const QTime time(hours, minute->value, second->value);
    if (!time.isValid() || !scan.atEnd())
        return std::nullopt;
    return naiveDateTime(date, time);
}

} // namespace qm::platform
