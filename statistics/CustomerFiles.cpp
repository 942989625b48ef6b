#include "statistics/CustomerFiles.h"

#include "services/SettingsTable.h"
#include "statistics/LicenseCapacity.h"

#include <QFileInfo>

namespace qm::stats {

namespace {

QString capacitySection()
{
    return QString::fromLatin1(QmSettings::CustomerCapacitySection);
}

QString hexOf(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

} // namespace

TCustomerFilesReading readCustomerFiles(const QStringList& files)
{
    TCustomerFilesReading reading;
    for (const QString& path : files) {
        try {
            qm::archive::TZLBArchive archive;
            reading.ledger.add(readCustomerFile(archive, path));
        } catch (const std::exception& error) {
            reading.unreadable.append({path, QString::fromUtf8(error.what())});
        }
    }
    return reading;
}

QString unreadableFilesMessage(const QList<TUnreadableFile>& unreadable)
{
    QStringList lines{QStringLiteral("Följande filer kunde inte läsas och visas inte:"), QString()};
    for (const TUnreadableFile& file : unreadable)
        lines << QStringLiteral("%1: %2").arg(QFileInfo(file.path).fileName(), file.reason);
    return lines.join(u'\r');
}

QString customerCapacityValueName(const QString& customer, const QString& program)
{
    return QStringLiteral("Kund_%1_%2").arg(hexOf(customer), hexOf(program));
}

void storeCustomerCapacity(const QString& customer, const QString& program, std::optional<int> licences)
{
    // An empty value reads as stored nowhere.
    const QString value = licences && *licences >= 1 ? QString::number(*licences) : QString();
    WriteSetting(capacitySection(), customerCapacityValueName(customer, program), value);
}

TCustomerCapacities storedCustomerCapacities(const QList<TCustomerProgramRow>& rows)
{
    TCustomerCapacities capacities;
    for (const TCustomerProgramRow& row : rows) {
        const QString stored =
            ReadSetting(capacitySection(), customerCapacityValueName(row.customer, row.sizing.program));
        if (const std::optional<int> licences = licenceCount(stored))
            capacities[row.customer].insert(row.sizing.program, *licences);
    }
    return capacities;
}

} // namespace qm::stats
