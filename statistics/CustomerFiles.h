// The vendor's desk in the window: many customers' data files read into one ledger, the
// files that could not be read named with their reason, and the licences owned that the
// vendor typed for the customers' programs (statistics/LicenseCapacity.h).
#pragma once

#include "statistics/CustomerLedger.h"

#include <QList>
#include <QString>
#include <optional>

namespace qm::stats {

struct TUnreadableFile
{
    QString path;
    QString reason;
};

struct TCustomerFilesReading
{
    TCustomerLedger ledger;
    QList<TUnreadableFile> unreadable;
};

// Every file into the ledger; a file that cannot be read is skipped and named.
TCustomerFilesReading readCustomerFiles(const QStringList& files);

// One Swedish message naming each unreadable file with its reason.
QString unreadableFilesMessage(const QList<TUnreadableFile>& unreadable);

// The vendor's stored numbers of the rows' customers and programs. Needs the settings
// branch (InitPaths).
TCustomerCapacities storedCustomerCapacities(const QList<TCustomerProgramRow>& rows);

} // namespace qm::stats
