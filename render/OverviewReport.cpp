#include "render/OverviewReport.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "render/OverviewTexts.h"
#include "render/StatisticsChart.h"

#include <QChart>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <functional>

namespace qm::render {

namespace {

constexpr int pdfResolution = 300;
constexpr int reportPages = 2;
constexpr qreal pageMarginMm = 15;
// The chart is laid out at a screen-like size, so its fonts and lines keep their
// proportions, and then scaled into its place.
const QSizeF chartLayoutSize(760, 350);
const QSize chartPictureSize(1200, 600);
constexpr qreal chartShareOfPage = 0.36;
constexpr qreal rowSpacing = 1.45;
constexpr int headerLines = 2;

QFont reportFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// An existing file is replaced only by a complete one.
void writeWhole(const QString& path, const std::function<void(QFile&)>& write)
{
    qm::platform::ReplacementFile file(path);
    write(file.file());
    file.commit();
}

struct TTable
{
    QStringList titles;
    QList<QStringList> rows;
    QList<qreal> widths; // shares of the page width
};

// Lays the report out from the top of its pages down.
class TReportWriter
{
public:
    explicit TReportWriter(QIODevice& device) : m_writer(&device)
    {
        m_writer.setResolution(pdfResolution);
        m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(pageMarginMm, pageMarginMm, pageMarginMm, pageMarginMm),
                                           QPageLayout::Millimeter));
        m_writer.setTitle(QStringLiteral("Licensöversikt"));
        m_painter.begin(&m_writer);
        m_page = QRectF(QPointF(), m_writer.pageLayout().paintRectPixels(pdfResolution).size());
    }

    void text(const QString& line, const QFont& font)
    {
        m_painter.setFont(font);
        const qreal height = m_painter.fontMetrics().height() * rowSpacing;
        m_painter.drawText(QRectF(0, m_y, m_page.width(), height), Qt::AlignLeft | Qt::AlignVCenter, line);
        m_y += height;
    }

    void gap() { m_y += rowHeight(); }

    void chart(const QList<stats::TDailyPeak>& rows, const stats::TCapacities& capacities)
    {
        const QRectF target(0, m_y, m_page.width(), m_page.height() * chartShareOfPage);
        paintStatisticsChart(m_painter, target, rows, capacities);
        m_y = target.bottom();
    }

    // How many rows of a table fit below a heading from here to the end of the last page.
    int rowsThatFit() const
    {
        const qreal firstPage = m_page.height() - m_y - 2 * rowHeight() - headerHeight();
        const qreal laterPage = m_page.height() - headerHeight();
        return std::max(0, int(firstPage / rowHeight())) +
               (reportPages - m_pageNumber) * int(laterPage / rowHeight());
    }

    // The table, going on to the next page with its titles again where it must.
    void table(const TTable& table)
    {
        titles(table);
        for (const QStringList& row : table.rows) {
            if (m_y + rowHeight() > m_page.height()) {
                if (m_pageNumber == reportPages)
                    return;
                newPage();
                titles(table);
            }
            cells(table, row, Qt::AlignLeft | Qt::AlignVCenter);
            m_y += rowHeight();
        }
    }

private:
    qreal rowHeight() const { return QFontMetricsF(reportFont(8), &m_writer).height() * rowSpacing; }
    qreal headerHeight() const { return rowHeight() * headerLines; }

    void newPage()
    {
        m_writer.newPage();
        ++m_pageNumber;
        m_y = 0;
    }

    void titles(const TTable& table)
    {
        m_painter.setFont(reportFont(8, true));
        const qreal height = headerHeight();
        cells(table, table.titles, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, height);
        m_y += height;
        m_painter.drawLine(QPointF(0, m_y), QPointF(m_page.width(), m_y));
        m_painter.setFont(reportFont(8));
    }

    void cells(const TTable& table, const QStringList& texts, int flags, qreal height = 0)
    {
        if (height == 0)
            height = rowHeight();
        qreal total = 0;
        for (const qreal width : table.widths)
            total += width;
        qreal x = 0;
        for (int column = 0; column < texts.size(); ++column) {
            const qreal width = m_page.width() * table.widths.value(column) / total;
            m_painter.drawText(QRectF(x, m_y, width * 0.95, height), flags, texts[column]);
            x += width;
        }
    }

    QPdfWriter m_writer;
    QPainter m_painter;
    QRectF m_page;
    qreal m_y = 0;
    int m_pageNumber = 1;
};

TTable sizingTable(const QList<stats::TDailyPeak>& rows, const stats::TCapacities& capacities)
{
    TTable table{sizingTitles(), {}, {3, 1, 1, 1.3, 1.3, 1.1, 1.1, 1.6, 1.6}};
    for (const auto& sizing : stats::programSizing(rows, capacities))
        table.rows.append(sizingCells(sizing));
    return table;
}

TTable periodTable(const QList<stats::TDailyPeak>& rows, stats::TPeriod period)
{
    TTable table{periodPeakTitles(), {}, {3, 2, 1, 1}};
    for (const auto& peak : stats::periodPeaks(rows, period))
        table.rows.append(periodPeakCells(peak));
    return table;
}

struct TPeriodTable
{
    stats::TPeriod period;
    TTable table;
};

// The table of the chosen period, or of the first coarser one that fits (the year's in
// any case).
TPeriodTable fittingPeriodTable(const QList<stats::TDailyPeak>& rows, stats::TPeriod chosen, int rowsThatFit)
{
    for (stats::TPeriod period = chosen;; period = stats::TPeriod(int(period) + 1)) {
        TTable table = periodTable(rows, period);
        if (period == stats::TPeriod::Year || table.rows.size() <= rowsThatFit)
            return {period, std::move(table)};
    }
}

QStringList databaseSelectionLines(const stats::TDatabaseOrigin& origin)
{
    const stats::TStatisticsSelection& selection = origin.selection;
    const auto day = [](const QDate& date) {
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    };
    return {QStringLiteral("Dataprovider: %1").arg(origin.dataProvider),
            QStringLiteral("Program: %1")
                .arg(selection.programs.isEmpty() ? QStringLiteral("alla")
                                                  : selection.programs.join(QStringLiteral(", "))),
            QStringLiteral("Datum från och med: %1").arg(day(selection.firstDay)),
            QStringLiteral("Datum till och med: %1").arg(day(selection.lastDay)),
            QStringLiteral("Lägsta antal användare som visas: %1").arg(selection.minimum)};
}

} // namespace

QStringList selectionLines(const stats::TStatisticsOrigin& origin)
{
    if (const auto* database = std::get_if<stats::TDatabaseOrigin>(&origin))
        return databaseSelectionLines(*database);
    if (const auto* file = std::get_if<stats::TCustomerFileOrigin>(&origin))
        return {QStringLiteral("Datafil från kund: %1").arg(QFileInfo(file->path).fileName())};
    return {};
}

void paintStatisticsChart(QPainter& painter, const QRectF& target, const QList<stats::TDailyPeak>& rows,
                          const stats::TCapacities& capacities, const QSet<QString>& hidden)
{
    TStatisticsChart statistics;
    QGraphicsScene scene;
    QChart* chart = statistics.chart();
    scene.addItem(chart);
    chart->setBackgroundRoundness(0);
    chart->resize(chartLayoutSize);
    statistics.SetRows(rows);
    statistics.SetCapacities(capacities);
    statistics.SetHiddenPrograms(hidden);
    // The chart lays itself out on posted events; a picture taken now must see them done.
    QCoreApplication::sendPostedEvents();
    chart->layout()->activate();
    scene.render(&painter, target, QRectF(QPointF(), chartLayoutSize), Qt::IgnoreAspectRatio);
}

void writeChartFile(const QString& path, const QList<stats::TDailyPeak>& rows,
                    const stats::TCapacities& capacities, const QSet<QString>& hidden)
{
    writeWhole(path, [&](QFile& file) {
        if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
            QPdfWriter writer(&file);
            writer.setResolution(pdfResolution);
            writer.setPageLayout(QPageLayout(
                QPageSize(QPageSize::A4), QPageLayout::Landscape,
                QMarginsF(pageMarginMm, pageMarginMm, pageMarginMm, pageMarginMm), QPageLayout::Millimeter));
            QPainter painter(&writer);
            paintStatisticsChart(painter, writer.pageLayout().paintRectPixels(pdfResolution), rows,
                                 capacities, hidden);
            return;
        }
        QImage picture(chartPictureSize, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            paintStatisticsChart(painter, QRectF(QPointF(), chartPictureSize), rows, capacities, hidden);
        }
        if (!picture.save(&file, "PNG"))
            throw qm::Error(file.errorString());
    });
}

void writeOverviewReport(const QString& path, const stats::TStatisticsResult& result,
                         const TOverviewReportContent& content)
{
    const QList<stats::TDailyPeak>& rows = result.rows;
    writeWhole(path, [&](QFile& file) {
        TReportWriter report(file);
        report.text(QStringLiteral("Licensöversikt – samtidiga användare"), reportFont(16, true));
        for (const QString& line : selectionLines(result.origin))
            report.text(line, reportFont(9));
        report.text(QStringLiteral("Antal rader: %1    Skriven: %2")
                        .arg(rows.size())
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                    reportFont(9));
        report.chart(rows, content.capacities);
        report.gap();
        report.text(QStringLiteral("Dimensionering"), reportFont(11, true));
        report.table(sizingTable(rows, content.capacities));
        report.gap();
        const TPeriodTable periods = fittingPeriodTable(rows, content.period, report.rowsThatFit());
        report.text(QStringLiteral("Högsta antal per period: %1").arg(periodLabel(periods.period)),
                    reportFont(11, true));
        report.table(periods.table);
    });
}

} // namespace qm::render
