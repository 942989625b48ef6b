// Statistics data files (".qmz"): an archive whose one entry "qmconcurrentUsers.txt"
// holds the statistics text (StatisticsText.h). These functions raise qm::Error with the
// archive's or the system's text; the window puts its own sentence in front.
#pragma once

#include "archive/ZLIBArchive.h"
#include "statistics/CustomerInfo.h"
#include "statistics/StatisticsText.h"

#include <QString>

namespace qm::stats {

QString statisticsEntryName();

// Writes `text` as the first entry of a data file at `path`, replacing any file there,
// and `customerInfo`, when given, as the second. The archive is completed under another
// name first and then renamed into place, so a failure at any step leaves an old file as
// it was.
void writeStatisticsDataFile(qm::archive::TZLBArchive& archive, const QString& path, const QByteArray& text,
                             const QByteArray& customerInfo = {});

// The content of the file's first entry, whatever its name.
QByteArray readStatisticsDataFile(qm::archive::TZLBArchive& archive, const QString& path);

// The rows as a data file at `path`, with what the file says about its customer when
// given (the tool always gives it; without it the file is as the designed writer made it).
void saveStatisticsRows(qm::archive::TZLBArchive& archive, const QList<TDailyPeak>& rows, const QString& path,
                        const std::optional<TCustomerInfo>& info = std::nullopt);

// The statistics of a customer's data file: its rows (in the reverse of the file's order,
// as the table has always listed them) with the file as their origin, their dates read in
// the form whose key is `dateForm` or, when that is empty, in the form found to fit. The
// origin names the customer and its licences owned as the second entry gives them; what
// is wrong with that entry is named there and costs the rows nothing.
TStatisticsResult loadCustomerFile(qm::archive::TZLBArchive& archive, const QString& path,
                                   const QString& dateForm = {});

// A customer's data file with what it says about itself: the info is empty (and no
// problem is named) when the file has no second entry, as files of earlier versions.
struct TCustomerFile
{
    QString path;
    QDateTime modified;     // the file's modification time, UTC
    QList<TDailyPeak> rows; // in file order
    std::optional<TCustomerInfo> info;
    QStringList infoProblems;
    QString dateWarning = {}; // how its dates were read, when that is not certain

    // What of the file could not be read with certainty, its rows counting all the same.
    QStringList problems() const;
};
// Its dates read as loadCustomerFile reads them.
TCustomerFile readCustomerFile(qm::archive::TZLBArchive& archive, const QString& path,
                               const QString& dateForm = {});

// What the window shows when writing or reading a data file fails: its sentence, two
// carriage returns and the error's own text; a read's names the file before that text,
// as the archive's own texts (in English) name none.
QString writeFailureMessage(const QString& error);
QString readFailureMessage(const QString& path, const QString& error);
// What the window says of a file it read: how its dates were read, when that is not
// certain, and what of its second entry could not be read, the rows being shown all the
// same. Empty when there is nothing to say.
QString readWarningMessage(const TCustomerFileOrigin& file);

} // namespace qm::stats
