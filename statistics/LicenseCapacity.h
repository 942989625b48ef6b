// The licences a site owns, per program identifier, in the settings store (section
// "LicenseCapacity"), so they survive a restart and the vendor can keep numbers for a
// customer's programs too. Needs the settings branch (InitPaths).
//
// Value names compare without regard to letter case and must not hold '=' or line
// breaks, while identifiers may hold anything; so a value's name is the identifier's
// UTF-8 bytes in hexadecimal behind a fixed prefix, one name per identifier.
#pragma once

#include "statistics/StatisticsOverview.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qm::stats {

// A number of licences as typed or stored: a whole number of at least 1, with or
// without spaces around it; nothing for any other text.
std::optional<int> licenceCount(const QString& text);

// The value name under which a program's number is kept.
QString capacityValueName(const QString& program);

// The stored number of licences, nothing when none is stored (or what is stored is not a
// whole number of at least 1).
std::optional<int> storedCapacity(const QString& program);

// Stores a number of at least 1; nothing, or a smaller number, removes it.
void storeCapacity(const QString& program, std::optional<int> licences);

// The stored numbers of the given programs; programs without one are left out.
TCapacities storedCapacities(const QStringList& programs);

} // namespace qm::stats
