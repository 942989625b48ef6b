#include "statistics/CustomerFiles.h"

#include "statistics/LicenseCapacity.h"

#include <QFileInfo>

namespace qm::stats {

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

TCustomerCapacities storedCustomerCapacities(const QList<TCustomerProgramRow>& rows)
{
    TCustomerCapacities capacities;
    for (const TCustomerProgramRow& row : rows) {
        if (const std::optional<int> licences = vendorCapacity(row.customer, row.sizing.program))
            capacities[row.customer].insert(row.sizing.program, *licences);
    }
    return capacities;
}

} // namespace qm::stats
