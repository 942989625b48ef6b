/*
 * Builds the vendor's customer table and writes it as a paged PDF: the ledger's rows become cell
 * texts through customerRowsCsv, go under the customerTitles in a TTable, and writePagedReport
 * lays out a title, a summary line, a gap and that table's section.
 */
#include "render/CustomerReport.h"

#include "render/PagedReport.h"
#include "statistics/OverviewCsv.h"

#include <QDateTime>

namespace qm::render {

QStringList customerTitles()
{
    return {QStringLiteral("Kund"),          QStringLiteral("Program"),
            QStringLiteral("Från"),          QStringLiteral("Till"),
            QStringLiteral("Dagar"),         QStringLiteral("Högsta"),
            QStringLiteral("P95"),           QStringLiteral("Licenser"),
            QStringLiteral("% av licenser"), QStringLiteral("Dagar vid licenser"),
            QStringLiteral("Trend %")};
}

void writeCustomerReport(const QString& path, const QList<stats::TCustomerProgramRow>& rows, int fileCount)
{
    // Eleven width shares, one for each title; they add up to 16.2, so the first column gets
    // 2.6/16.2 of the page width, about 16%.
    TTable table{customerTitles(), {}, {2.6, 2.6, 1.6, 1.6, 1, 1.2, 1, 1.2, 1.2, 1.2, 1}};
    const stats::TCsvTable cells = stats::customerRowsCsv(rows);
    for (qsizetype index = 0; index < cells.rowCount; ++index)
        table.rows.append(cells.row(index));
    // The summary, with its timestamp, is made once outside the lambda, so the counting and
    // drawing passes lay out the same text.
    const QString summary =
        QStringLiteral("Datafiler: %1    Rader: %2    Skriven: %3")
            .arg(fileCount)
            .arg(rows.size())
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // The lambda runs twice; finish has to come last, because it draws the last page's footer.
    writePagedReport(path, QStringLiteral("Kunder"), [&](TReportWriter& report) {
        report.text(QStringLiteral("Kunder – samtidiga användare mot licenser"), reportFont(16, true));
        report.text(summary, reportFont(9));
        report.gap();
        report.section(QStringLiteral("Kund och program"), table);
        report.finish();
    });
}

} // namespace qm::render
