// The vendor's desk on paper and on screen: the titles and texts of the customer table,
// and that table as a PDF report of every row.
#pragma once

#include "statistics/CustomerLedger.h"

#include <QStringList>

namespace qm::render {

// Kund, Program, Från, Till, Dagar, Högsta, P95, Licenser, % av licenser, Dagar vid
// licenser, Trend %: the titles over the texts of customerRowsCsv (statistics/OverviewCsv.h).
QStringList customerTitles();

// A PDF of as many A4 pages as it takes, each numbered "Sida 1 av N": the title, the
// files' count and when it was written, and every row. The file is replaced whole or not
// at all; throws qm::Error with the system's reason.
void writeCustomerReport(const QString& path, const QList<stats::TCustomerProgramRow>& rows, int fileCount);

} // namespace qm::render
