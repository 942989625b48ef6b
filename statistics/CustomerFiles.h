// The vendor's desk in the window: many customers' data files read into one ledger, the
// files that could not be read named with their reason, and the licences owned that the
// vendor typed for the customers' programs (statistics/LicenseCapacity.h).
#pragma once

#include "statistics/CustomerLedger.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qm::stats {

struct TUnreadableFile
{
    QString path;
    QString reason;
};

// A file whose rows were read though not all of it with certainty: its dates or what it
// says about itself.
struct TPartlyReadFile
{
    QString path;
    QStringList reasons; // TCustomerFile::problems()
};

struct TCustomerFilesReading
{
    TCustomerLedger ledger;
    QList<TUnreadableFile> unreadable;
    QList<TPartlyReadFile> partlyRead;
};

// Every file into the ledger; a file that cannot be read is skipped and named, a file whose
// second entry is damaged is taken with its rows and named.
TCustomerFilesReading readCustomerFiles(const QStringList& files);

// One Swedish message naming each unreadable file and each file read in part, with the
// reasons; empty when every file was read whole.
QString customerFilesMessage(const TCustomerFilesReading& reading);

// The vendor's stored numbers of the rows' customers and programs. Needs the settings
// branch (InitPaths).
TCustomerCapacities storedCustomerCapacities(const QList<TCustomerProgramRow>& rows);

} // namespace qm::stats
