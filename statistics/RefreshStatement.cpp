#include "statistics/RefreshStatement.h"

#include "statistics/LicenseLogDates.h"
#include "platform/RegionalSettings.h"

namespace qm::stats {

namespace {

// "Datum till och med" includes the whole last day: the upper bound is the start of the
// following day, exclusive, so samples at 23:59:59 (and fractions after it) count.
QVariantList dateBindings(const TStatisticsSelection& selection)
{
    return {datumToSqlText(qm::platform::naiveDateTime(selection.firstDay)),
            datumToSqlText(qm::platform::naiveDateTime(selection.lastDay.addDays(1)))};
}

QStringList programLines(const QStringList& programs)
{
    if (programs.isEmpty())
        return {};
    QStringList lines{QStringLiteral("AND (")};
    for (qsizetype i = 0; i < programs.size(); ++i) {
        lines << QStringLiteral("SITEIDTYP = ?");
        lines << (i + 1 < programs.size() ? QStringLiteral("OR") : QStringLiteral(")"));
    }
    return lines;
}

} // namespace

TRefreshStatement buildRefreshStatement(const TStatisticsSelection& selection)
{
    QStringList lines{QStringLiteral("SELECT SITEIDTYP, DATUM, USERSJUSTNU FROM LICENSELOGG"),
                      QStringLiteral("WHERE DATUM >= ? AND DATUM < ?")};
    lines << programLines(selection.programs);
    lines << QStringLiteral("ORDER BY SITEIDTYP, DATUM, USERSJUSTNU");
    QVariantList bindings = dateBindings(selection);
    for (const QString& program : selection.programs)
        bindings << program;
    return {lines.join(u'\n'), bindings};
}

} // namespace qm::stats
