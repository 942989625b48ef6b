// The licences owned, per program, in the settings store, so they survive a restart.
// Whose numbers they are depends on where the rows came from:
// - a site's own numbers are kept per data provider (section "LicenseCapacity"), so a
//   number typed for one database never shows for another's program of the same name;
// - at the vendor, a customer's numbers are those its newest file gives, with the ones the
//   vendor typed for that customer winning (section "CustomerCapacity").
// Earlier versions kept one number per program identifier for every database; the first
// data provider whose numbers are read takes those over, once.
//
// Value names compare without regard to letter case and must not hold '=' or line
// breaks, while identifiers and names may hold anything; so a value's name is made of
// their UTF-8 bytes in hexadecimal behind a fixed prefix, one name per identifier.
// Needs the settings branch (InitPaths).
#pragma once

#include "statistics/StatisticsOverview.h"
#include "statistics/StatisticsResult.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace qm::stats {

// A site's own licences: those of the databases behind one data provider.
struct TSiteLicences
{
    QString dataProvider;
};

// Whose licences owned the numbers of a result are.
using TLicenceOwner = std::variant<TSiteLicences, TCustomerIdentity>;

// A database's rows are their data provider's site's; a customer's file's or files' rows
// their customer's. Rows of no origin belong to no data provider's site, whose numbers
// are read as none and stored nowhere.
TLicenceOwner licenceOwnerOf(const TStatisticsOrigin& origin);

// A number of licences as typed or stored: a whole number of at least 1, with or
// without spaces around it; nothing for any other text.
std::optional<int> licenceCount(const QString& text);

// The value names under which a number is kept: a site's, the vendor's for a customer's
// program, and the one name per program of earlier versions.
QString siteCapacityValueName(const QString& dataProvider, const QString& program);
QString customerCapacityValueName(const QString& customer, const QString& program);
QString earlierCapacityValueName(const QString& program);

// The owner's number of licences, nothing when none is stored (or what is stored is not
// a whole number of at least 1).
std::optional<int> storedCapacity(const TLicenceOwner& owner, const QString& program);

// Stores a number of at least 1; nothing, or a smaller number, removes it (a customer's
// file's number counts again then).
void storeCapacity(const TLicenceOwner& owner, const QString& program, std::optional<int> licences);

// The owner's numbers of the given programs; programs without one are left out.
TCapacities storedCapacities(const TLicenceOwner& owner, const QStringList& programs);

// The number the vendor typed for a customer's program, without the file's.
std::optional<int> vendorCapacity(const QString& customer, const QString& program);

} // namespace qm::stats
