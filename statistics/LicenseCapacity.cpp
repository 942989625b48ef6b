/*
 * Maps a statistics origin to the owner of its licence numbers and reads or writes those numbers
 * as settings values, each under a name built from hex-encoded identifiers. storedCapacity and
 * storeCapacity dispatch on the owner variant to CapacityReader and CapacityWriter. A site reads
 * its own value first and falls back to the earlier per-program value only when
 * takesOverEarlierNumbers names it the taker. That choice is recorded in the settings by the first
 * call that gets that far. A customer's vendor-typed value comes before the number from the
 * customer's file.
 */
#include "statistics/LicenseCapacity.h"

#include "services/SettingsTable.h"

namespace qm::stats {

namespace {

QString siteSection()
{
    return QString::fromLatin1(QmSettings::LicenseCapacitySection);
}

QString customerSection()
{
    return QString::fromLatin1(QmSettings::CustomerCapacitySection);
}

QString hexOf(const QString& text)
{
    // Upper-case hex of the UTF-8 bytes: program "AB" becomes 4142, and the same text always gives
    // the same name; hex holds no underscore, so the parts of a name stay separable.
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

// The data provider that took over the earlier versions' numbers, in the sites' section.
const QString takenOverByName = QStringLiteral("TakenOverBy");
// A stored TakenOverBy equal to this text counts as none, so the next provider to ask claims the
// numbers.
const QString storedNowhere = QStringLiteral("ERROR");

// Whether the provider's site reads the earlier versions' numbers where it has none of
// its own: the first data provider to ask does, and only it ever after.
bool takesOverEarlierNumbers(const QString& dataProvider)
{
    if (dataProvider.isEmpty())
        return false;
    const QString takenOverBy = ReadSetting(siteSection(), takenOverByName);
    if (!takenOverBy.isEmpty() && takenOverBy != storedNowhere)
        return takenOverBy == dataProvider;
    // Reading has a side effect: the first provider to get here is written as the taker, and every
    // other provider is refused from then on.
    WriteSetting(siteSection(), takenOverByName, dataProvider);
    return true;
}

// An empty value reads as stored nowhere.
QString storedText(std::optional<int> licences)
{
    // Nothing, 0 or a negative number is stored as empty text; 12 as "12".
    return licences && *licences >= 1 ? QString::number(*licences) : QString();
}

struct CapacityReader
{
    const QString& program;

    std::optional<int> operator()(const TSiteLicences& site) const
    {
        if (site.dataProvider.isEmpty())
            return std::nullopt;
        // The site's own number wins; takesOverEarlierNumbers is consulted, and so can claim, only
        // when the site has none.
        if (auto own =
                licenceCount(ReadSetting(siteSection(), siteCapacityValueName(site.dataProvider, program))))
            return own;
        if (!takesOverEarlierNumbers(site.dataProvider))
            return std::nullopt;
        return licenceCount(ReadSetting(siteSection(), earlierCapacityValueName(program)));
    }
    std::optional<int> operator()(const TCustomerIdentity& customer) const
    {
        if (auto typed = vendorCapacity(customer.customer, program))
            return typed;
        // Anything below 1 from the file counts as no number.
        const int fromFile = customer.capacities.value(program);
        return fromFile >= 1 ? std::optional(fromFile) : std::nullopt;
    }
};

struct CapacityWriter
{
    const QString& program;
    std::optional<int> licences;

    void operator()(const TSiteLicences& site) const
    {
        if (site.dataProvider.isEmpty())
            return;
        WriteSetting(siteSection(), siteCapacityValueName(site.dataProvider, program), storedText(licences));
        // The site's own number replaces the one it took over, also when it is removed.
        if (takesOverEarlierNumbers(site.dataProvider))
            WriteSetting(siteSection(), earlierCapacityValueName(program), QString());
    }
    void operator()(const TCustomerIdentity& customer) const
    {
        // Only the vendor's value is written; customer.capacities is untouched, so removing the
        // typed number lets the file's count show again.
        WriteSetting(customerSection(), customerCapacityValueName(customer.customer, program),
                     storedText(licences));
    }
};

struct OwnerOf
{
    TLicenceOwner operator()(const TDatabaseOrigin& database) const
    {
        return TSiteLicences{database.dataProvider};
    }
    TLicenceOwner operator()(const TCustomerFileOrigin& file) const { return file.identity; }
    TLicenceOwner operator()(const TCustomerOrigin& customer) const { return customer.identity; }
    // Rows of no origin give a site with an empty data provider, which both the reader and the
    // writer skip.
    TLicenceOwner operator()(std::monostate) const { return TSiteLicences{}; }
};

} // namespace

TLicenceOwner licenceOwnerOf(const TStatisticsOrigin& origin)
{
    return std::visit(OwnerOf{}, origin);
}

std::optional<int> licenceCount(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are trimmed: " 12 " gives 12, while "0", "12.5" or "abc" give nothing.
    const int licences = text.trimmed().toInt(&ok);
    if (!ok || licences < 1)
        return std::nullopt;
    return licences;
}

QString siteCapacityValueName(const QString& dataProvider, const QString& program)
{
    return QStringLiteral("Plats_%1_%2").arg(hexOf(dataProvider), hexOf(program));
}

QString customerCapacityValueName(const QString& customer, const QString& program)
{
    return QStringLiteral("Kund_%1_%2").arg(hexOf(customer), hexOf(program));
}

QString earlierCapacityValueName(const QString& program)
{
    return QStringLiteral("Program_") + hexOf(program);
}

std::optional<int> storedCapacity(const TLicenceOwner& owner, const QString& program)
{
    return std::visit(CapacityReader{program}, owner);
}

void storeCapacity(const TLicenceOwner& owner, const QString& program, std::optional<int> licences)
{
    std::visit(CapacityWriter{program, licences}, owner);
}

TCapacities storedCapacities(const TLicenceOwner& owner, const QStringList& programs)
{
    TCapacities capacities;
    for (const QString& program : programs) {
        if (const std::optional<int> licences = storedCapacity(owner, program))
            capacities.insert(program, *licences);
    }
    return capacities;
}

std::optional<int> vendorCapacity(const QString& customer, const QString& program)
{
    return licenceCount(ReadSetting(customerSection(), customerCapacityValueName(customer, program)));
}

} // namespace qm::stats
