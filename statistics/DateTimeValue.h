// The design's date-time is a count of days since 30 December 1899 with the time of day
// as the fraction. Inside the program such values are QDateTime objects in UTC, used as
// plain wall-clock readings: the samples are naive local times, and no time-zone or
// daylight-saving rule may ever move them (a sample at 02:30 on the night the clocks go
// forward is real). Every conversion between the two forms lives here, so no other code
// reasons about the day count; the regional text forms are platform/RegionalSettings.h.
#pragma once

#include <QDateTime>

namespace qm::datetime {

// Day 0 of the scale: the value of a missing or unreadable date.
QDate epochDate();

// The wall-clock fields of any date-time, its zone dropped.
QDateTime naive(const QDateTime& value);

// Invalid when the count is not finite or lies outside the years 1 to 9999.
QDateTime fromDays(double days);
// 0 for an invalid value. Before day 0 the time counts away from zero, as in the design:
// 29 December 1899 06:00 is -1.25.
double toDays(const QDateTime& value);

} // namespace qm::datetime
