// The vendor's desk in the window: many customers' data files read into one ledger, the
// files that could not be read named with their reason, and the licences owned that the
// vendor typed for a customer's program, kept in the settings store (section
// "CustomerCapacity") apart from the site's own numbers.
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

// The value name of a customer's program: both identifiers' UTF-8 bytes in hexadecimal,
// so any customer name and identifier is a safe name and no two pairs share one.
QString customerCapacityValueName(const QString& customer, const QString& program);

// Stores the vendor's number of at least 1; nothing, or a smaller number, removes it, so
// the customer's file's number counts again. Needs the settings branch (InitPaths).
void storeCustomerCapacity(const QString& customer, const QString& program, std::optional<int> licences);

// The vendor's stored numbers of the rows' customers and programs.
TCustomerCapacities storedCustomerCapacities(const QList<TCustomerProgramRow>& rows);

} // namespace qm::stats
