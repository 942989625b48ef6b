/*
 * Builds the list of forms a file's dates are tried in and chooses the reading. With a chosen key
 * every date is read in that form; otherwise detectedReading tries the forms in order and takes
 * the first that reads every date, else the one that reads the most. Empty or unreadable dates
 * become day zero (midnight on epochDate), so the stamps stay one per date, and readDates counts
 * them for warning(). Each TDateForm carries its own read function, so the choosing code never
 * handles a pattern.
 */
#include "statistics/DateForms.h"

#include "platform/Error.h"
#include "statistics/DateTimeValue.h"

#include <algorithm>

namespace qm::stats {

namespace {

using qm::platform::DateTimeForm;

TDateForm strictForm(const QString& key, const QString& language, const DateTimeForm& form,
                     const QString& pattern)
{
    // The name puts the pattern in parentheses after the Swedish label. The form is captured by
    // value, so the reader stays usable after this call returns.
    return {key, language + QStringLiteral(" (") + pattern + u')', [form](QStringView text) {
                return form.read(text);
            }};
}

TDateForm windowsForm(const char* key, const char* language, const QString& date, const QString& time)
{
    // A time pattern holding the AM/PM marker 'A', such as "h:mm:ss AP", gets a form that is given
    // the AM and PM texts.
    const bool twelveHour = time.contains(u'A');
    const DateTimeForm form = twelveHour
                                  ? DateTimeForm(date, time, QStringLiteral("AM"), QStringLiteral("PM"))
                                  : DateTimeForm(date, time);
    return strictForm(QString::fromLatin1(key), QString::fromUtf8(language), form, date + u' ' + time);
}

QDateTime dayZero()
{
    // Midnight on epochDate marks a date that was empty or could not be read.
    return qm::platform::naiveDateTime(qm::datetime::epochDate());
}

QDateTime readOrDayZero(const TDateForm& form, QStringView date)
{
    // An empty date is not read at all, and a date the form rejects falls back to day zero too.
    return date.isEmpty() ? dayZero() : form.read(date).value_or(dayZero());
}

QList<QDateTime> stampsIn(const QList<QStringView>& dates, const TDateForm& form)
{
    QList<QDateTime> stamps;
    stamps.reserve(dates.size());
    for (const QStringView date : dates)
        stamps.append(readOrDayZero(form, date));
    return stamps;
}

// Every date read in `form`; nothing as soon as one it cannot read.
std::optional<QList<QDateTime>> everyDateIn(const QList<QStringView>& dates, const TDateForm& form)
{
    QList<QDateTime> stamps;
    stamps.reserve(dates.size());
    for (const QStringView date : dates) {
        // Blank dates count as read, so a column with gaps can still fit a form in full. The first
        // non-empty date the form rejects ends the trial.
        const auto stamp = date.isEmpty() ? dayZero() : form.read(date);
        if (!stamp)
            return std::nullopt;
        stamps.append(*stamp);
    }
    return stamps;
}

// Whether `form` reads every date, and some of them to other moments than `stamps`.
bool readsEveryDateOtherwise(const QList<QStringView>& dates, const TDateForm& form,
                             const QList<QDateTime>& stamps)
{
    bool otherwise = false;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        // Blanks are skipped because every form gives them the same day zero.
        if (dates[i].isEmpty())
            continue;
        const auto stamp = form.read(dates[i]);
        if (!stamp)
            return false;
        // The loop keeps going after the first difference, since a later date this form cannot
        // read still rules it out.
        otherwise = otherwise || *stamp != stamps[i];
    }
    return otherwise;
}

bool readsSomeDateOtherwise(const QList<QStringView>& dates, const TDateForm& form,
                            const QList<QDateTime>& stamps)
{
    for (qsizetype i = 0; i < dates.size(); ++i) {
        // Unlike the strict check, the other form may leave dates unread here, and a day zero
        // where the chosen reading has a date also counts as reading otherwise.
        if (readOrDayZero(form, dates[i]) != stamps[i])
            return true;
    }
    return false;
}

qsizetype readCount(const QList<QStringView>& dates, const TDateForm& form)
{
    return std::count_if(dates.begin(), dates.end(), [&form](QStringView date) {
        // Blanks are not counted. A column of only blanks gives every form 0, so the first form
        // wins the tie.
        return !date.isEmpty() && form.read(date).has_value();
    });
}

const TDateForm& formWithKey(const QList<TDateForm>& forms, const QString& key)
{
    const auto form =
        std::find_if(forms.begin(), forms.end(), [&key](const TDateForm& f) { return f.key == key; });
    // The message lists every key, so the user can correct the choice.
    if (form == forms.end())
        throw qm::Error(QString::fromUtf8("Datumformen \"%1\" finns inte. Välj en av: %2.")
                            .arg(key, dateFormKeys(forms).join(QStringLiteral(", "))));
    return *form;
}

// The form to read in, with the names of the others that fit as well but read otherwise:
// the first that reads every date, else the first of those that read the most.
TDateReading detectedReading(const QList<QStringView>& dates, const QList<TDateForm>& forms)
{
    TDateReading reading;
    for (auto form = forms.begin(); form != forms.end(); ++form) {
        auto stamps = everyDateIn(dates, *form);
        if (!stamps)
            continue;
        reading.form = form->name;
        reading.stamps = std::move(*stamps);
        // Only forms after this one are checked, because earlier ones failed to read every date.
        // For example, if every date is like 10/11/2024, "gb" reads them all first, and "us" is
        // named because it gives 11 October instead of 10 November.
        for (auto other = form + 1; other != forms.end(); ++other) {
            if (readsEveryDateOtherwise(dates, *other, reading.stamps))
                reading.otherFits << other->name;
        }
        return reading;
    }
    QList<qsizetype> counts;
    for (const TDateForm& form : forms)
        counts << readCount(dates, form);
    // This needs at least one form, since it dereferences the largest count.
    const qsizetype most = *std::max_element(counts.begin(), counts.end());
    // indexOf finds the first index with the top count, so ties go to the earlier, preferred form.
    const qsizetype best = counts.indexOf(most);
    reading.form = forms[best].name;
    reading.stamps = stampsIn(dates, forms[best]);
    // Only forms that read as many dates as the best are named, and only when they would change
    // some stamp.
    for (qsizetype other = best + 1; other < forms.size(); ++other) {
        if (counts[other] == most && readsSomeDateOtherwise(dates, forms[other], reading.stamps))
            reading.otherFits << forms[other].name;
    }
    return reading;
}

} // namespace

QList<TDateForm> dateForms(const qm::platform::RegionalSettings& regional)
{
    const QString ownPattern = regional.shortDateFormat() + u' ' + regional.longTimeFormat();
    return {
        strictForm(QStringLiteral("local"), QString::fromUtf8("datorns inställningar"),
                   regional.writtenForm(), ownPattern),
        windowsForm("iso", "svensk/ISO", QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss")),
        windowsForm("de", "tysk/norsk", QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")),
        windowsForm("da", "dansk", QStringLiteral("dd-MM-yyyy"), QStringLiteral("HH:mm:ss")),
        windowsForm("fi", "finsk", QStringLiteral("d.M.yyyy"), QStringLiteral("H.mm.ss")),
        windowsForm("gb", "brittisk/fransk", QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss")),
        windowsForm("au", "australisk", QStringLiteral("d/MM/yyyy"), QStringLiteral("h:mm:ss AP")),
        windowsForm("nl", "nederländsk", QStringLiteral("d-M-yyyy"), QStringLiteral("HH:mm:ss")),
        windowsForm("us", "amerikansk", QStringLiteral("M/d/yyyy"), QStringLiteral("h:mm:ss AP")),
        {QStringLiteral("local-loose"),
         QString::fromUtf8("datorns inställningar, fritt skrivet (%1)").arg(regional.shortDateFormat()),
         [regional](QStringView text) {
             return regional.textToDateTime(text);
         }},
    };
}

QStringList dateFormKeys(const QList<TDateForm>& forms)
{
    QStringList keys;
    for (const TDateForm& form : forms)
        keys << form.key;
    return keys;
}

TDateReading readDates(const QList<QStringView>& dates, const QList<TDateForm>& forms,
                       const QString& chosenKey)
{
    TDateReading reading;
    // An empty key means detect. A chosen form never reports other fits: its stamps are taken as
    // they read, with failures as day zero.
    if (chosenKey.isEmpty()) {
        reading = detectedReading(dates, forms);
    } else {
        const TDateForm& chosen = formWithKey(forms, chosenKey);
        reading.form = chosen.name;
        reading.stamps = stampsIn(dates, chosen);
    }
    // This counts every stamp dated epochDate at any time, so a date really written as that day is
    // counted as well.
    reading.dayZero = std::count_if(reading.stamps.begin(), reading.stamps.end(), [](const QDateTime& stamp) {
        return stamp.date() == qm::datetime::epochDate();
    });
    return reading;
}

QString TDateReading::warning() const
{
    QStringList parts;
    if (!otherFits.isEmpty())
        parts << QString::fromUtf8("Datumen i filen lästes som %1, men de kan också läsas som %2, med andra "
                                   "datum. Välj datumform om datumen blev fel.")
                     .arg(form, otherFits.join(QString::fromUtf8(" eller ")));
    if (dayZero > 0)
        parts << (dayZero == 1
                      ? QString::fromUtf8("1 rad har ett datum som inte kunde läsas som %1 och visas "
                                          "med datumet 1899-12-30.")
                            .arg(form)
                      : QString::fromUtf8("%1 rader har datum som inte kunde läsas som %2 och visas "
                                          "med datumet 1899-12-30.")
                            .arg(dayZero)
                            .arg(form));
    return parts.join(u'\n');
}

} // namespace qm::stats
