// The user's regional date and time settings, written the Windows way, so that dates in
// files match what a Windows system of the same language writes and reads: the short
// date with a four-digit year, the long time without a time-zone part, and a date-time
// written without its time when it is exactly midnight.
//
// Date-times here are naive wall-clock values (date and time of day, no zone); they are
// carried in a QDateTime with a UTC spec so that no daylight-saving rule ever moves them.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace qm::platform {

// A date and time of day with no zone: the form in which date-times are stored and compared.
QDateTime naiveDateTime(QDate date, QTime time = QTime(0, 0));

// One written form of date-times: a date pattern and a time pattern in Qt's notation
// (d, dd, M, MM, yy, yyyy, H, HH, h, hh, m, mm, s, ss, AP), read strictly: every field
// with just the digits the pattern writes ("d" takes 5 and 15, never 05; "dd" takes 05),
// a 12-hour time only with its AM/PM marker. So forms that differ only in leading zeros or
// the marker tell files apart. A text is the date alone (midnight) or the date, a blank
// and the time; the seconds may be missing, and "." and ":" both separate time fields.
class DateTimeForm
{
public:
    DateTimeForm(const QString& datePattern, const QString& timePattern, const QString& amText = {},
                 const QString& pmText = {});

    std::optional<QDateTime> read(QStringView text) const;

private:
    struct Token
    {
        QChar letter; // a pattern letter ('A' for the AM/PM marker), or QChar() for literal text
        int count = 0;
        QString literal;
    };
    struct Fields;

    static QList<Token> tokens(const QString& pattern);
    bool readTokens(QStringView text, qsizetype& pos, const QList<Token>& tokens, bool inTime,
                    Fields& fields) const;
    bool readTime(QStringView text, qsizetype pos, const QList<Token>& tokens, Fields& fields) const;

    QList<Token> m_date;
    QList<Token> m_time;
    QList<Token> m_timeWithoutSeconds;
    QString m_amText;
    QString m_pmText;
};

class RegionalSettings
{
public:
    explicit RegionalSettings(const QLocale& locale = QLocale::system());

    const QString& shortDateFormat() const { return m_shortDate; }
    const QString& longTimeFormat() const { return m_longTime; }

    // The short date, and when the time of day is not exactly midnight a blank and the
    // long time.
    QString dateTimeToText(const QDateTime& value) const;

    // Reads a date in the short date's field order with its date separator, optionally
    // followed by a time (hours and minutes, optional seconds, optional AM/PM marker).
    // Blanks around the parts are allowed; anything else makes the text "not a date".
    std::optional<QDateTime> textToDateTime(QStringView text) const;

    // The form this system writes, read strictly (the lenient reader is textToDateTime).
    DateTimeForm writtenForm() const;

private:
    enum class DateOrder
    {
        YearMonthDay,
        MonthDayYear,
        DayMonthYear
    };

    QLocale m_locale;
    QString m_shortDate;
    QString m_longTime;
    DateOrder m_order;
    QChar m_dateSeparator;
    QChar m_timeSeparator;
};

} // namespace qm::platform
