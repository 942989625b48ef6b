// DATUM values of LICENSELOGG are read back here. They are naive local times
// (qm::datetime's wall-clock readings), read without any zone, whatever form the driver
// hands them in (they are bound by qm::platform::dateTimeParameter).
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

} // namespace qm::stats
