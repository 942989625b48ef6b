// DATUM values of LICENSELOGG cross the database boundary here. They are naive local
// times (qm::datetime's wall-clock readings): bound as "yyyy-MM-dd HH:mm:ss" text and
// read back without any zone, whatever form the driver hands them in.
#pragma once

#include <QDateTime>
#include <QVariant>

namespace qm::stats {

// A DATUM value as a driver returns it (text from SQLite, a date-time from PostgreSQL
// or ODBC) as a naive date-time; day 0 when it is empty or unreadable.
QDateTime datumFromSql(const QVariant& value);

// The calendar day of a DATUM value, the same as datumFromSql(value).date(), read
// without building the date-time: the grouping needs it for every sample.
QDate datumDay(const QVariant& value);

// The same two readings for DATUM text in UTF-8, as SQLite keeps it.
QDateTime datumFromUtf8(QByteArrayView text);
QDate datumDayOfUtf8(QByteArrayView text);

// The form in which date-times are bound to statements.
QString datumToSqlText(const QDateTime& datum);

} // namespace qm::stats
