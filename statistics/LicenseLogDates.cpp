#include "statistics/LicenseLogDates.h"

#include "platform/RegionalSettings.h"
#include "statistics/DateTimeValue.h"

#include <QStringView>

namespace qm::stats {

namespace {

using qm::platform::naiveDateTime;

// The value of a missing or unreadable date.
QDateTime dayZero()
{
    return naiveDateTime(qm::datetime::epochDate());
}

template <typename View> char16_t charAt(View text, qsizetype i)
{
    return char16_t(text[i].unicode());
}

// Reads `count` decimal digits at `at`; -1 when any of them is not a digit.
template <typename View> int digitsAt(View text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = charAt(text, i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

struct DateAndTime
{
    QDate date;
    QTime time;
};

// The common text forms "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and the same with "T" and
// fractions of a second, read by hand: the refresh reads one per sample, millions of
// times, and QDateTime::fromString costs several times the rest of the row. Invalid
// parts for anything else.
template <typename View> DateAndTime parseCommonForm(View text)
{
    if (text.size() < 10 || charAt(text, 4) != u'-' || charAt(text, 7) != u'-')
        return {};
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    if (!date.isValid() || text.size() == 10)
        return {date, QTime(0, 0)};
    if (text.size() < 19 || (charAt(text, 10) != u' ' && charAt(text, 10) != u'T') ||
        charAt(text, 13) != u':' || charAt(text, 16) != u':')
        return {};
    int milliseconds = 0;
    if (text.size() > 19) {
        if (charAt(text, 19) != u'.')
            return {};
        const View fraction = text.mid(20, 3);
        const int digits = digitsAt(fraction, 0, fraction.size());
        if (fraction.isEmpty() || digits < 0)
            return {};
        milliseconds = digits * (fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1);
    }
    return {date, QTime(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2), milliseconds)};
}

bool isValid(const DateAndTime& parts)
{
    return parts.date.isValid() && parts.time.isValid();
}

QDateTime fromText(const QString& text)
{
    const DateAndTime common = parseCommonForm(QStringView(text).trimmed());
    if (isValid(common))
        return naiveDateTime(common.date, common.time);
    const QDateTime iso = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    return iso.isValid() ? naiveDateTime(iso.date(), iso.time()) : dayZero();
}

// Drivers that hand back a QDateTime read the stored clock reading in some zone of
// their choosing (Qt 6.4's PostgreSQL and ODBC drivers in local time, where 02:30 on the
// night the clocks move forward makes the value "invalid" while its fields stay right;
// later PostgreSQL drivers in UTC). The fields are the stored reading in every case.
QDateTime fromDateTime(const QDateTime& value)
{
    if (!value.date().isValid() || !value.time().isValid())
        return dayZero();
    return naiveDateTime(value.date(), value.time());
}

} // namespace

QDateTime datumFromSql(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return fromDateTime(value.toDateTime());
    case QMetaType::QDate:
        return value.toDate().isValid() ? naiveDateTime(value.toDate()) : dayZero();
    case QMetaType::QString:
        return fromText(value.toString());
    case QMetaType::QByteArray:
        return fromText(QString::fromUtf8(value.toByteArray()));
    default:
        return dayZero();
    }
}

QDate datumDay(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const DateAndTime common = parseCommonForm(QStringView(value.toString()).trimmed());
        if (isValid(common))
            return common.date;
    }
    return datumFromSql(value).date();
}

QDateTime datumFromUtf8(QByteArrayView text)
{
    return fromText(QString::fromUtf8(text));
}

QDate datumDayOfUtf8(QByteArrayView text)
{
    const DateAndTime common = parseCommonForm(QLatin1String(text.trimmed()));
    return isValid(common) ? common.date : datumFromUtf8(text).date();
}

} // namespace qm::stats
