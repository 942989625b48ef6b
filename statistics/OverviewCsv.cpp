/*
 * Turns statistics lists into TCsvTable values whose rows build their fields on demand, and writes
 * them through forEachLine, which emits the header and then each row as a semicolon-joined line.
 * Each field passes through csvField, which puts an apostrophe before formula-like text outside
 * number columns and quotes it when it holds a separator, quote or line break. csvLines gathers
 * the lines into one string for printing. writeCsv sends a UTF-8 byte-order mark and CRLF-ended
 * lines to a device, and writeCsvFile does the same into a replacement file that it commits at the
 * end.
 */
#include "statistics/OverviewCsv.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"

namespace qm::stats {

namespace {

// A spreadsheet takes a cell that begins with '=', '+', '-' or '@' for a formula, and
// some look past a leading tab or CR. An apostrophe ahead makes such a cell plain text
// that still reads as the value.
bool startsLikeFormula(const QString& text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front());
}

QString csvField(const QString& text, bool isNumber)
{
    // The apostrophe is added before the quoting test, so "=A;B" becomes "'=A;B" and is then
    // quoted whole; number columns skip it, which keeps "-5" a number.
    const QString value = !isNumber && startsLikeFormula(text) ? u'\'' + text : text;
    const bool needsQuotes =
        value.contains(u';') || value.contains(u'"') || value.contains(u'\n') || value.contains(u'\r');
    if (!needsQuotes)
        return value;
    QString quoted = value;
    // Quotes inside are doubled: say "hi" is written as "say ""hi""".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList& fields, qsizetype firstNumberColumn)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (qsizetype column = 0; column < fields.size(); ++column)
        quoted.append(csvField(fields[column], column >= firstNumberColumn));
    return quoted.join(u';');
}

template <typename Number> QString optionalNumber(const std::optional<Number>& number)
{
    // An absent value writes an empty field.
    return number ? QString::number(*number) : QString();
}

void forEachLine(const TCsvTable& table, const std::function<void(const QString&)>& take)
{
    // Passing the header's own size as the first number column means no header field counts as a
    // number, so each one gets the formula check.
    take(csvLine(table.header, table.header.size()));
    for (qsizetype index = 0; index < table.rowCount; ++index)
        take(csvLine(table.row(index), table.firstNumberColumn));
}

} // namespace

TCsvTable dailyRowsCsv(const QList<TDailyPeak>& rows)
{
    return {{QStringLiteral("program"), QStringLiteral("datum"), QStringLiteral("users")},
            rows.size(),
            [rows](qsizetype index) {
                const TDailyPeak& row = rows.at(index);
                return QStringList{row.program, row.stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                   QString::number(row.peak)};
            }};
}

TCsvTable periodPeaksCsv(const QList<TPeriodPeak>& peaks)
{
    return {
        {QStringLiteral("program"), QStringLiteral("period"), QStringLiteral("peak"), QStringLiteral("days")},
        peaks.size(),
        [peaks](qsizetype index) {
            const TPeriodPeak& peak = peaks.at(index);
            return QStringList{peak.program, peak.period, QString::number(peak.peak),
                               QString::number(peak.days)};
        }};
}

TCsvTable sizingCsv(const QList<TProgramSizing>& sizing)
{
    return {{QStringLiteral("program"), QStringLiteral("days"), QStringLiteral("highest"),
             QStringLiteral("p95"), QStringLiteral("p90"), QStringLiteral("median"),
             QStringLiteral("capacity"), QStringLiteral("days_at_capacity"), QStringLiteral("peak_percent")},
            sizing.size(),
            [sizing](qsizetype index) {
                const TProgramSizing& program = sizing.at(index);
                return QStringList{program.program,
                                   QString::number(program.days),
                                   QString::number(program.highest),
                                   QString::number(program.p95),
                                   QString::number(program.p90),
                                   QString::number(program.median),
                                   optionalNumber(program.capacity),
                                   optionalNumber(program.daysAtCapacity),
                                   optionalNumber(program.peakPercent)};
            }};
}

TCsvTable customerRowsCsv(const QList<TCustomerProgramRow>& rows)
{
    const QString dayForm = QStringLiteral("yyyy-MM-dd");
    return {{QStringLiteral("customer"), QStringLiteral("program"), QStringLiteral("first"),
             QStringLiteral("last"), QStringLiteral("days"), QStringLiteral("highest"), QStringLiteral("p95"),
             QStringLiteral("capacity"), QStringLiteral("peak_percent"), QStringLiteral("days_at_capacity"),
             QStringLiteral("trend_percent")},
            rows.size(),
            [rows, dayForm](qsizetype index) {
                const TCustomerProgramRow& row = rows.at(index);
                return QStringList{row.customer,
                                   row.sizing.program,
                                   row.first.toString(dayForm),
                                   row.last.toString(dayForm),
                                   QString::number(row.sizing.days),
                                   QString::number(row.sizing.highest),
                                   QString::number(row.sizing.p95),
                                   optionalNumber(row.sizing.capacity),
                                   optionalNumber(row.sizing.peakPercent),
                                   optionalNumber(row.sizing.daysAtCapacity),
                                   optionalNumber(row.trendPercent)};
            },
            4};
}

QString csvLines(const TCsvTable& table, const QString& lineEnd)
{
    QString text;
    // The caller chooses the line end, and no byte-order mark is added, so the text suits
    // printing.
    forEachLine(table, [&](const QString& line) { text += line + lineEnd; });
    return text;
}

void writeCsv(QIODevice& device, const TCsvTable& table)
{
    const auto write = [&device](const QByteArray& bytes) {
        // A short write counts as a failure and throws the device's reason, so writing stops at
        // the first refused line.
        if (device.write(bytes) != bytes.size())
            throw qm::Error(device.errorString());
    };
    // The UTF-8 byte-order mark, written once before the header.
    write(QByteArrayLiteral("\xEF\xBB\xBF"));
    forEachLine(table, [&](const QString& line) { write((line + QStringLiteral("\r\n")).toUtf8()); });
}

void writeCsvFile(const QString& path, const TCsvTable& table)
{
    qm::platform::ReplacementFile file(path);
    try {
        writeCsv(file.file(), table);
    } catch (const qm::Error&) {
        // The file keeps the failed write, and committing reports it naming the file.
    }
    file.commit();
}

} // namespace qm::stats
