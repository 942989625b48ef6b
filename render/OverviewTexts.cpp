/*
 * Turns the overview's statistics into the cell texts of its two tables and the label of a period.
 * Each cells function returns its texts in the order of its titles function, so each row lines up
 * under its column titles.
 */
#include "render/OverviewTexts.h"

namespace qm::render {

namespace {

// An absent value gives an empty text, and a present one gives its number followed by the unit: a
// peakPercent of 87 with " %" gives "87 %".
template <typename Number>
QString optionalNumber(const std::optional<Number>& number, const QString& unit = {})
{
    return number ? QString::number(*number) + unit : QString();
}

} // namespace

QStringList periodPeakTitles()
{
    return {QStringLiteral("Program"), QStringLiteral("Period"), QStringLiteral("Toppvärde"),
            QStringLiteral("Dagar")};
}

QStringList periodPeakCells(const stats::TPeriodPeak& peak)
{
    return {peak.program, peak.period, QString::number(peak.peak), QString::number(peak.days)};
}

QStringList sizingTitles()
{
    return {QStringLiteral("Program"),
            QStringLiteral("Dagar"),
            QStringLiteral("Högsta"),
            QStringLiteral("95:e percentil"),
            QStringLiteral("90:e percentil"),
            QStringLiteral("Median"),
            QStringLiteral("Licenser"),
            QStringLiteral("Dagar på/över licenser"),
            QStringLiteral("Högsta i % av licenser")};
}

QStringList sizingCells(const stats::TProgramSizing& sizing)
{
    // The order follows sizingTitles and the TSizingColumn enum, scProgram to scPeakPercent.
    return {sizing.program,
            QString::number(sizing.days),
            QString::number(sizing.highest),
            QString::number(sizing.p95),
            QString::number(sizing.p90),
            QString::number(sizing.median),
            optionalNumber(sizing.capacity),
            optionalNumber(sizing.daysAtCapacity),
            optionalNumber(sizing.peakPercent, QStringLiteral(" %"))};
}

QString periodLabel(stats::TPeriod period)
{
    // Returns the label of the first entry in periodNames with this period; a period missing from
    // that list gives an empty label.
    for (const auto& name : stats::periodNames()) {
        if (name.period == period)
            return name.label;
    }
    return {};
}

} // namespace qm::render
