// The written forms of dates a customer's data file may hold, and which of them its dates
// are read in. Files travel between systems of different languages, and many dates read
// in more than one form (10/11/2024 is 10 November to a British system and 11 October to
// an American one), so the reader never guesses silently: where exactly one reading fits
// every date it is used without a word, and otherwise the reading says which form it used,
// which others fit and how many dates it could not read, and the user may choose the form.
#pragma once

#include "platform/RegionalSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qm::stats {

struct TDateForm
{
    QString key;  // what the user chooses it by: "us", "gb", ...
    QString name; // in Swedish, with its pattern: "amerikansk (M/d/yyyy h:mm:ss AP)"
    std::function<std::optional<QDateTime>(QStringView)> read;
};

// The forms dates are tried in, first choice first: the reader's own regional settings
// read strictly; the forms Windows systems write by default for the languages the tool's
// users and their vendors meet, day-month before the one month-day form; last the reader's
// own settings read leniently, which also take hand-edited dates.
QList<TDateForm> dateForms(const qm::platform::RegionalSettings& regional);

// The keys of the forms, for a usage text or an error.
QStringList dateFormKeys(const QList<TDateForm>& forms);

struct TDateReading
{
    QList<QDateTime> stamps; // one per date; day 0 of the date scale where none was read
    QString form;            // the name of the form used
    QStringList otherFits;   // the names of other forms that read as many dates, to other days
    qsizetype dayZero = 0;   // dates that were not read, or read as day 0 itself

    // Empty when the reading is certain; else, in Swedish, the form used, the others that
    // fit and the number of dates shown as day 0.
    QString warning() const;
};

// Reads every date (an empty one as day 0) in the form whose key is `chosenKey`, or when
// that is empty in the first form that reads them all; where none does, in the first that
// reads the most. Throws qm::Error naming the keys when no form has `chosenKey`.
TDateReading readDates(const QList<QStringView>& dates, const QList<TDateForm>& forms,
                       const QString& chosenKey = {});

} // namespace qm::stats
