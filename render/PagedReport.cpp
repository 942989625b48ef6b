/*
 * Writes a report twice. A pass into a throwaway buffer only counts the pages, and the drawing
 * pass into the replacement file uses that count in each "Sida N av M" footer.
 */
#include "render/PagedReport.h"

#include "platform/FileReplacement.h"

#include <QBuffer>

namespace qm::render {

QFont reportFont(qreal points, bool bold)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void writeWhole(const QString& path, const std::function<void(QFile&)>& write)
{
    qm::platform::ReplacementFile file(path);
    write(file.file());
    file.commit();
}

void writePagedReport(const QString& path, const QString& title,
                      const std::function<void(TReportWriter&)>& layOut)
{
    QBuffer counted;
    counted.open(QIODevice::WriteOnly);
    // A page count of 0 makes this writer count without drawing.
    TReportWriter counting(counted, title, 0);
    layOut(counting);
    writeWhole(path, [&](QFile& file) {
        TReportWriter drawing(file, title, counting.pages());
        layOut(drawing);
    });
}

} // namespace qm::render
