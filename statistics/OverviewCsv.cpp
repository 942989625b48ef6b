#include "statistics/OverviewCsv.h"

#include "platform/FileReplacement.h"

namespace qm::stats {

namespace {

QString csvField(const QString& text)
{
    const bool needsQuotes =
        text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted.append(csvField(field));
    return quoted.join(u';');
}

QString optionalNumber(const std::optional<int>& number)
{
    return number ? QString::number(*number) : QString();
}

} // namespace

TCsvTable dailyRowsCsv(const QList<TDailyPeak>& rows)
{
    TCsvTable table{{QStringLiteral("program"), QStringLiteral("datum"), QStringLiteral("users")}, {}};
    for (const TDailyPeak& row : rows)
        table.rows.append({row.program, row.stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           QString::number(row.peak)});
    return table;
}

TCsvTable periodPeaksCsv(const QList<TPeriodPeak>& peaks)
{
    TCsvTable table{
        {QStringLiteral("program"), QStringLiteral("period"), QStringLiteral("peak"), QStringLiteral("days")},
        {}};
    for (const TPeriodPeak& peak : peaks)
        table.rows.append(
            {peak.program, peak.period, QString::number(peak.peak), QString::number(peak.days)});
    return table;
}

TCsvTable sizingCsv(const QList<TProgramSizing>& sizing)
{
    TCsvTable table{{QStringLiteral("program"), QStringLiteral("days"), QStringLiteral("highest"),
                     QStringLiteral("p95"), QStringLiteral("p90"), QStringLiteral("median"),
                     QStringLiteral("capacity"), QStringLiteral("days_at_capacity"),
                     QStringLiteral("peak_percent")},
                    {}};
    for (const TProgramSizing& program : sizing)
        table.rows.append({program.program, QString::number(program.days), QString::number(program.highest),
                           QString::number(program.p95), QString::number(program.p90),
                           QString::number(program.median), optionalNumber(program.capacity),
                           optionalNumber(program.daysAtCapacity), optionalNumber(program.peakPercent)});
    return table;
}

QString csvLines(const TCsvTable& table, const QString& lineEnd)
{
    QString text = csvLine(table.header) + lineEnd;
    for (const QStringList& row : table.rows)
        text += csvLine(row) + lineEnd;
    return text;
}

QByteArray csvFileBytes(const TCsvTable& table)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + csvLines(table, QStringLiteral("\r\n")).toUtf8();
}

void writeCsvFile(const QString& path, const TCsvTable& table)
{
    qm::platform::writeFileReplacing(path, csvFileBytes(table));
}

} // namespace qm::stats
