/*
 * Reads each customer data file into one ledger. Failures are sorted into two lists: unreadable
 * files, with the exception's text, and partly read ones, with the file's own problems. Both lists
 * are then worded as one message. Stored licence numbers are looked up for each row's customer and
 * program.
 */
#include "statistics/CustomerFiles.h"

#include "statistics/LicenseCapacity.h"

#include <QFileInfo>

namespace qm::stats {

TCustomerFilesReading readCustomerFiles(const QStringList& files)
{
    TCustomerFilesReading reading;
    for (const QString& path : files) {
        try {
            // A fresh archive for each file.
            qm::archive::TZLBArchive archive;
            const TCustomerFile file = readCustomerFile(archive, path);
            // A partly read file is noted and still added to the ledger; only an exception keeps a
            // file out.
            if (const QStringList problems = file.problems(); !problems.isEmpty())
                reading.partlyRead.append({path, problems});
            reading.ledger.add(file);
        } catch (const std::exception& error) {
            // Any std::exception from reading marks the file as unreadable, and the loop goes on
            // with the next file.
            reading.unreadable.append({path, QString::fromUtf8(error.what())});
        }
    }
    return reading;
}

QString customerFilesMessage(const TCustomerFilesReading& reading)
{
    QStringList lines;
    const auto fileLine = [](const QString& path, const QString& reason) {
        return QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason);
    };
    if (!reading.unreadable.isEmpty()) {
        lines << QStringLiteral("Följande filer kunde inte läsas och visas inte:") << QString();
        for (const TUnreadableFile& file : reading.unreadable)
            lines << fileLine(file.path, file.reason);
    }
    if (!reading.partlyRead.isEmpty()) {
        // A blank line separates the two groups only when the first group was written.
        if (!lines.isEmpty())
            lines << QString();
        lines << QStringLiteral("Följande filer kunde inte läsas helt; filernas rader visas:") << QString();
        for (const TPartlyReadFile& file : reading.partlyRead)
            for (const QString& reason : file.reasons)
                lines << fileLine(file.path, reason);
    }
    // Lines are joined with carriage returns, which the message presenter turns into line breaks.
    // With no problems the list is empty, and so is the message.
    return lines.join(u'\r');
}

TCustomerCapacities storedCustomerCapacities(const QList<TCustomerProgramRow>& rows)
{
    TCustomerCapacities capacities;
    for (const TCustomerProgramRow& row : rows) {
        // Rows with no stored number are left out. A repeated customer and program pair inserts
        // the same key again.
        if (const std::optional<int> licences = vendorCapacity(row.customer, row.sizing.program))
            capacities[row.customer].insert(row.sizing.program, *licences);
    }
    return capacities;
}

} // namespace qm::stats
