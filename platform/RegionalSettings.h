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
