/*
 * Turns a QLocale's short date and long time into Windows-style patterns, writes date-times with
 * them, and reads text back in two ways. RegionalSettings derives the patterns, the date order and
 * the separators once, in its constructor. textToDateTime scans leniently with Scanner, taking
 * three numbers in that order. writtenForm builds a DateTimeForm, which splits each pattern into
 * tokens and reads strictly through strictNumber and takeLiteral.
 */
#include "platform/RegionalSettings.h"

namespace qm::platform {

namespace {

// Applies `edit` to each character of a Qt date/time format outside its quoted literals.
template <typename Edit> QString editPattern(const QString& format, Edit edit)
{
    // A quote toggles quoting and is copied itself, and everything inside quotes is copied
    // unchanged, so only unquoted characters reach edit, together with the whole format and the
    // index for looking at neighbours.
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
    // True only at the first 'y' of a run of exactly two: at index 0 of "yy", but not anywhere in
    // "yyyy" or at the second 'y'.
    return isYear(i) && isYear(i + 1) && !isYear(i - 1) && !isYear(i + 2);
}

// Whether the format names the month or the weekday ("MMM", "ddd") anywhere outside its
// quoted literals.
bool namesMonthOrWeekday(const QString& format)
{
    bool names = false;
    editPattern(format, [&names](QString&, const QString& pattern, qsizetype i) {
        const QChar c = pattern[i];
        // "d MMM yyyy" matches at its first M; "dd.MM.yyyy" never has three equal letters in a
        // row, so it does not match.
        names = names || ((c == u'M' || c == u'd') && pattern.mid(i, 3) == QString(3, c));
    });
    return names;
}

// Windows' short dates are numbers with four-digit years; a two-digit year would not
// survive the trip through a file, so "yy" is widened. A locale whose short date names the
// month (the C locale's "d MMM yyyy") writes ISO dates instead: no reader of the files
// reads names.
QString windowsShortDate(const QString& qtFormat)
{
    if (namesMonthOrWeekday(qtFormat))
        return QStringLiteral("yyyy-MM-dd");
    // The first 'y' of a lone pair gets two more, so "dd/MM/yy" becomes "dd/MM/yyyy".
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
    // simplified() drops the blank left where "t" stood, so "HH:mm:ss t" gives "HH:mm:ss"; it also
    // collapses blank runs elsewhere.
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
    // '.' for "dd.MM.yyyy", '-' for "yyyy-MM-dd"; the fallback when no such character exists.
    return firstInPattern(format, fallback, [](QChar c) { return !c.isLetter() && !c.isSpace(); });
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Lenient reader for textToDateTime: each call skips blanks first and advances only on a match.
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
        // A run that goes beyond nine digits is refused rather than split: "2024" gives {2024, 4},
        // while ten digits give nothing.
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
    // Three or more digits are kept as written; {24, 2} gives 2024, {75, 2} gives 1975 and {5, 1}
    // gives 2005.
    if (year.digits > 2)
        return year.value;
    return year.value < 50 ? 2000 + year.value : 1900 + year.value;
}

bool isPatternLetter(QChar c)
{
    return QStringView(u"dMyHhmsAa").contains(c);
}

// A field of `count` pattern letters as its writer writes it: one letter gives the number
// without leading zeros, two or four letters exactly that many digits.
std::optional<int> strictNumber(QStringView text, qsizetype& pos, int count)
{
    // For count 1, "5" and "15" pass and "05" fails; for count 2, "05" passes while "5" and "123"
    // fail. pos moves only on success.
    const int most = count == 1 ? 2 : count;
    qsizetype end = pos;
    while (end < text.size() && end - pos < most && isAsciiDigit(text[end]))
        ++end;
    const qsizetype digits = end - pos;
    const bool fits = count == 1 ? digits >= 1 && (digits == 1 || text[pos] != u'0') : digits == count;
    if (!fits || (end < text.size() && isAsciiDigit(text[end])))
        return std::nullopt;
    int value = 0;
    for (; pos < end; ++pos)
        value = value * 10 + (text[pos].unicode() - u'0');
    return value;
}

bool takeWord(QStringView text, qsizetype& pos, QStringView word)
{
    // An empty marker text is refused, since it would match without taking anything.
    if (word.isEmpty() || !text.mid(pos).startsWith(word, Qt::CaseInsensitive))
        return false;
    pos += word.size();
    return true;
}

bool takeBlanks(QStringView text, qsizetype& pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    return pos > start;
}

bool isTimeSeparator(QChar c)
{
    return c == u':' || c == u'.';
}

// Literal text of a pattern: a blank takes any run of blanks, and in a time ":" and "."
// stand for each other.
bool takeLiteral(QStringView text, qsizetype& pos, QStringView literal, bool inTime)
{
    // In a time a literal ":" also accepts "."; a literal blank needs at least one blank in the
    // text but takes any run of them.
    for (const QChar c : literal) {
        if (c.isSpace()) {
            if (!takeBlanks(text, pos))
                return false;
            continue;
        }
        if (pos == text.size())
            return false;
        const QChar found = text[pos++];
        if (found != c && !(inTime && isTimeSeparator(c) && isTimeSeparator(found)))
            return false;
    }
    return true;
}

} // namespace

// Values gathered while reading; readTime resets the time part before each attempt.
struct DateTimeForm::Fields
{
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    bool twelveHour = false, pm = false;
};

DateTimeForm::DateTimeForm(const QString& datePattern, const QString& timePattern, const QString& amText,
                           const QString& pmText)
    : m_date(tokens(datePattern)), m_time(tokens(timePattern)), m_amText(amText), m_pmText(pmText)
{
    // The same time without its seconds: the seconds field and the separator before it go.
    for (const Token& token : m_time) {
        // Dropping the seconds also drops the literal just before them: "HH:mm:ss AP" gives "HH:mm
        // AP", keeping the blank before the marker.
        if (token.letter == u's' && !m_timeWithoutSeconds.isEmpty() &&
            m_timeWithoutSeconds.last().letter.isNull())
            m_timeWithoutSeconds.removeLast();
        else if (token.letter != u's')
            m_timeWithoutSeconds.append(token);
    }
}

QList<DateTimeForm::Token> DateTimeForm::tokens(const QString& pattern)
{
    QList<Token> result;
    const auto addLiteral = [&result](QChar c) {
        // Neighbouring literal characters join one token, so "HH:mm" gives HH, ":" and mm.
        if (result.isEmpty() || !result.last().letter.isNull())
            result.append(Token{});
        result.last().literal += c;
    };
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // A doubled quote is a literal apostrophe, inside or outside quotes; a single quote
            // toggles quoting.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'')
                addLiteral(pattern[++i]);
            else
                quoted = !quoted;
        } else if (quoted || !isPatternLetter(c)) {
            addLiteral(c);
        } else if (c == u'A' || c == u'a') {
            // "AP", "ap", "A" and "a" all stand for the AM/PM marker.
            if (i + 1 < pattern.size() && (pattern[i + 1] == u'P' || pattern[i + 1] == u'p'))
                ++i;
            result.append(Token{u'A', 1, {}});
        } else if (!result.isEmpty() && result.last().letter == c) {
            ++result.last().count;
        } else {
            result.append(Token{c, 1, {}});
        }
    }
    return result;
}

bool DateTimeForm::readTokens(QStringView text, qsizetype& pos, const QList<Token>& tokens, bool inTime,
                              Fields& fields) const
{
    for (const Token& token : tokens) {
        if (token.letter.isNull()) {
            if (!takeLiteral(text, pos, token.literal, inTime))
                return false;
            continue;
        }
        if (token.letter == u'A') {
            fields.twelveHour = true;
            // PM is tried before AM, each as the locale's text and then in English; setting
            // twelveHour makes read check the hour range.
            fields.pm = takeWord(text, pos, m_pmText) || takeWord(text, pos, u"PM");
            if (!fields.pm && !takeWord(text, pos, m_amText) && !takeWord(text, pos, u"AM"))
                return false;
            continue;
        }
        // A year has two digits or four.
        const int digits = token.letter == u'y' ? (token.count == 2 ? 2 : 4) : token.count;
        const auto number = strictNumber(text, pos, digits);
        if (!number)
            return false;
        switch (token.letter.unicode()) {
        case u'y':
            fields.year = token.count == 2 ? fullYear({*number, 2}) : *number;
            break;
        case u'M':
            fields.month = *number;
            break;
        case u'd':
            fields.day = *number;
            break;
        case u'H':
        case u'h':
            fields.hour = *number;
            break;
        case u'm':
            fields.minute = *number;
            break;
        case u's':
            fields.second = *number;
            break;
        }
    }
    return true;
}

bool DateTimeForm::readTime(QStringView text, qsizetype pos, const QList<Token>& tokens, Fields& fields) const
{
    fields.hour = fields.minute = fields.second = 0;
    fields.twelveHour = fields.pm = false;
    // pos is a copy, so a failed attempt leaves the caller's position for the next try; the
    // attempt must use up the rest of the text.
    return readTokens(text, pos, tokens, true, fields) && pos == text.size();
}

std::optional<QDateTime> DateTimeForm::read(QStringView text) const
{
    Fields fields;
    qsizetype pos = 0;
    if (!readTokens(text, pos, m_date, false, fields))
        return std::nullopt;
    const QDate date(fields.year, fields.month, fields.day);
    if (!date.isValid() || date.year() < 1)
        return std::nullopt;
    // A date alone means midnight.
    if (pos == text.size())
        return naiveDateTime(date);
    // The time needs a blank before it and is tried with seconds first, then without, so
    // "31.12.2024 14:05" reads under "dd.MM.yyyy" and "HH:mm:ss".
    if (!takeBlanks(text, pos) ||
        !(readTime(text, pos, m_time, fields) || readTime(text, pos, m_timeWithoutSeconds, fields)))
        return std::nullopt;
    if (fields.twelveHour && (fields.hour < 1 || fields.hour > 12))
        return std::nullopt;
    // 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13; hours outside 1 to 12 were refused just
    // above.
    const int hour = fields.twelveHour ? fields.hour % 12 + (fields.pm ? 12 : 0) : fields.hour;
    const QTime time(hour, fields.minute, fields.second);
    if (!time.isValid())
        return std::nullopt;
    return naiveDateTime(date, time);
}

QDateTime naiveDateTime(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

RegionalSettings::RegionalSettings(const QLocale& locale)
    : m_locale(locale), m_shortDate(windowsShortDate(locale.dateFormat(QLocale::ShortFormat))),
      m_longTime(windowsLongTime(locale.timeFormat(QLocale::LongFormat))),
      m_dateSeparator(firstSeparator(m_shortDate, u'/')), m_timeSeparator(firstSeparator(m_longTime, u':'))
{
    // The first of y, M or d in the short date sets the order, with 'y' when none appears:
    // "dd.MM.yyyy" gives DayMonthYear and "M/d/yyyy" gives MonthDayYear.
    const QChar lead =
        firstInPattern(m_shortDate, u'y', [](QChar c) { return c == u'y' || c == u'M' || c == u'd'; });
    m_order = lead == u'y'   ? DateOrder::YearMonthDay
              : lead == u'M' ? DateOrder::MonthDayYear
                             : DateOrder::DayMonthYear;
}

QString RegionalSettings::dateTimeToText(const QDateTime& value) const
{
    const QString date = m_locale.toString(value.date(), m_shortDate);
    // QTime comparison includes seconds and milliseconds, so only exact midnight drops the time.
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
    // Three numbers and two separators are required, so "2024-12" is refused.
    if (!a || !b || !c || !firstSeparator || !secondSeparator)
        return std::nullopt;
    scan.take(m_dateSeparator); // a short date may end with its separator ("yyyy. MM. dd.")

    QDate date;
    switch (m_order) {
    case DateOrder::YearMonthDay:
        // fullYear widens a short year wherever it stands; with '.' as separator and DayMonthYear
        // order, "31.12.24" reads as 2024-12-31.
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
    // Seconds default to zero when the time has only hours and minutes.
    std::optional<Scanner::Number> second = Scanner::Number{0, 1};
    if (scan.take(m_timeSeparator))
        second = scan.number();
    if (!minute || !second)
        return std::nullopt;

    int hours = hour->value;
    const bool am = scan.takeWord(m_locale.amText()) || scan.takeWord(u"AM");
    const bool pm = !am && (scan.takeWord(m_locale.pmText()) || scan.takeWord(u"PM"));
    // With a marker, hours above 12 are refused; 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes
    // 15.
    if ((am || pm) && hours > 12)
        return std::nullopt;
    if (am || pm)
        hours = hours % 12 + (pm ? 12 : 0);
    const QTime time(hours, minute->value, second->value);
    // Anything left after the time, such as an unknown marker, makes the text not a date.
    if (!time.isValid() || !scan.atEnd())
        return std::nullopt;
    return naiveDateTime(date, time);
}

DateTimeForm RegionalSettings::writtenForm() const
{
    return DateTimeForm(m_shortDate, m_longTime, m_locale.amText(), m_locale.pmText());
}

} // namespace qm::platform
