// What a customer's data file says about itself beside its rows: a second entry,
// "kundinfo.txt", after the designed first entry, which stays exactly as it was, so a
// reader that takes the first entry reads the file as before.
//
// The entry is UTF-8, one "key=value" per line, each line ended by CR LF. Keys are fixed
// words; a value runs to the end of its line, with "\\" for a backslash, "\r" and "\n"
// for line breaks and "\xHH" for any other control character, so identifiers of any
// characters survive. Keys:
//   format=1
//   customer=NAME              the customer's name (empty when not set)
//   written=ISO 8601 UTC       when the file was written
//   version=VERSION            the writing tool's version
//   date_form=FORM             the writer's date and time form of the first entry
//   data_provider=NAME         the data provider's name, never its connection details
//   first=yyyy-MM-dd, last=yyyy-MM-dd, minimum=N
//   program=ID                 one line per selected program; none: every program
//   capacity=N;ID              licences owned, one line per program
// Unknown keys are passed over, so later versions can add their own.
#pragma once

#include "statistics/StatisticsOverview.h"
#include "statistics/StatisticsSelection.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace qm::stats {

inline constexpr qint64 maximumCustomerInfoSize = 1024 * 1024; // bytes

struct TCustomerInfo
{
    QString customer;
    QDateTime written; // UTC
    QString version;
    QString dateForm;
    QString dataProvider;
    TStatisticsSelection selection;
    TCapacities capacities;

    bool operator==(const TCustomerInfo&) const = default;
};

QString customerInfoEntryName();

// What a data file written now says of `result`: the customer's name and licences owned
// as given, the data provider and selection of a refresh, this writer's date form and
// version.
TCustomerInfo customerInfoOf(const TStatisticsResult& result, const QString& customer,
                             const TCapacities& capacities);

// The same with what the settings keep (the customer's name, the licences owned of the
// result's programs by whoever owns them: the site, or the customer whose rows these are)
// unless `customer` or `capacities` give others. Needs the settings branch (InitPaths).
TCustomerInfo storedCustomerInfo(const TStatisticsResult& result, const QString& customer = {},
                                 const TCapacities& capacities = {});

QByteArray customerInfoText(const TCustomerInfo& info);

// The entry read back, and what could not be read (each problem one Swedish sentence
// naming the line). A damaged or hostile entry gives what it holds that reads and never
// throws.
struct TCustomerInfoReading
{
    TCustomerInfo info;
    QStringList problems;
};
TCustomerInfoReading parseCustomerInfo(QByteArrayView text);

} // namespace qm::stats
