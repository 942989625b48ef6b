#include "render/OverviewReport.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "render/OverviewTexts.h"
#include "render/PagedReport.h"

#include <QBuffer>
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

// The chart is laid out at a screen-like width, so its fonts and lines keep their
// proportions, and then scaled into its place; its legend is laid out in the same units.
constexpr qreal chartLayoutWidth = 760;
constexpr qreal chartPictureWidth = 1200;
constexpr qreal chartPictureHeight = 600;
constexpr qreal chartShareOfPage = 0.36;
constexpr qreal lowestChartHeight = 200;
constexpr qreal legendFontPixels = 11;
constexpr qreal legendSwatchWidth = 18;
constexpr qreal legendGap = 6;
constexpr qreal legendColumnGap = 14;

QFont legendFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(int(legendFontPixels));
    return font;
}

// The legend below a saved chart: every program with its colour, its full name and, when
// its line is not drawn, in grey; row by row in as many equal columns as the widest name
// leaves room for, on as many rows as it takes.
class TChartLegend
{
public:
    TChartLegend(const TStatisticsChart& chart, qreal width) : m_chart(chart)
    {
        // One program needs no legend: the designed chart of a single line has none.
        m_programs = chart.Programs().size() > 1 ? chart.Programs() : QStringList();
        const QFontMetricsF metrics(legendFont());
        qreal widest = 0;
        for (const QString& program : std::as_const(m_programs))
            widest = std::max(widest, metrics.horizontalAdvance(program));
        // Room for text drawn a little wider on paper than measured on the screen.
        m_columnWidth = legendSwatchWidth + legendGap + widest * 1.1 + legendColumnGap;
        m_columns = std::max(1, int(width / m_columnWidth));
        m_rowHeight = metrics.height() * 1.3;
    }

    qreal height() const
    {
        if (m_programs.isEmpty())
            return 0;
        const qsizetype rows = (m_programs.size() + m_columns - 1) / m_columns;
        return rows * m_rowHeight + m_rowHeight / 2;
    }

    void paint(QPainter& painter) const
    {
        painter.setFont(legendFont());
        for (qsizetype index = 0; index < m_programs.size(); ++index) {
            const QString& program = m_programs[index];
            const QPointF place((index % m_columns) * m_columnWidth, (index / m_columns) * m_rowHeight);
            const qreal middle = place.y() + m_rowHeight / 2;
            painter.setPen(QPen(m_chart.ProgramColour(program), 3));
            painter.drawLine(QPointF(place.x(), middle), QPointF(place.x() + legendSwatchWidth, middle));
            painter.setPen(m_chart.IsDrawn(program) ? QColor(Qt::black) : QColor(Qt::gray));
            painter.drawText(QRectF(place.x() + legendSwatchWidth + legendGap, place.y(),
                                    m_columnWidth - legendSwatchWidth - legendGap, m_rowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, program);
        }
    }

private:
    const TStatisticsChart& m_chart;
    QStringList m_programs;
    qreal m_columnWidth = 0;
    int m_columns = 1;
    qreal m_rowHeight = 0;
};

// The chart of the rows as the window shows it, with a dashed line for each known
// capacity and its legend below it.
class TChartPicture
{
public:
    TChartPicture(const QList<stats::TDailyPeak>& rows, const stats::TCapacities& capacities,
                  const TChartChoices& choices)
    {
        QChart* chart = m_statistics.chart();
        m_scene.addItem(chart);
        chart->setBackgroundRoundness(0);
        m_statistics.SetChoices(choices);
        m_statistics.SetRows(rows);
        m_statistics.SetCapacities(capacities);
    }

    // The legend's height when the picture is `width` wide.
    qreal legendHeight(qreal width) const { return legend().height() * width / chartLayoutWidth; }

    // Its height across a report's page: a share of the page and the legend below it.
    qreal heightOn(const QSizeF& page) const
    {
        return page.height() * chartShareOfPage + legendHeight(page.width());
    }

    // The chart above, the legend below it at its own height.
    void paint(QPainter& painter, const QRectF& target)
    {
        const qreal scale = target.width() / chartLayoutWidth;
        const TChartLegend chartLegend = legend();
        // A legend taller than its place leaves the chart a height it can be read at.
        const QSizeF layoutSize(chartLayoutWidth,
                                std::max(lowestChartHeight, target.height() / scale - chartLegend.height()));
        QChart* chart = m_statistics.chart();
        chart->resize(layoutSize);
        // The chart lays itself out on posted events; a picture taken now must see them done.
        QCoreApplication::sendPostedEvents();
        chart->layout()->activate();
        m_scene.render(&painter, QRectF(target.topLeft(), layoutSize * scale), QRectF(QPointF(), layoutSize),
                       Qt::IgnoreAspectRatio);
        painter.save();
        painter.translate(target.left(), target.top() + layoutSize.height() * scale);
        painter.scale(scale, scale);
        chartLegend.paint(painter);
        painter.restore();
    }

private:
    TChartLegend legend() const { return TChartLegend(m_statistics, chartLayoutWidth); }

    // Owns the chart.
    QGraphicsScene m_scene;
    TStatisticsChart m_statistics;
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

QStringList choiceLines(const stats::TStatisticsSelection& selection)
{
    const auto day = [](const QDate& date) {
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    };
    return {QStringLiteral("Program: %1")
                .arg(selection.programs.isEmpty() ? QStringLiteral("alla")
                                                  : selection.programs.join(QStringLiteral(", "))),
            QStringLiteral("Datum från och med: %1").arg(day(selection.firstDay)),
            QStringLiteral("Datum till och med: %1").arg(day(selection.lastDay)),
            QStringLiteral("Lägsta antal användare som visas: %1").arg(selection.minimum)};
}

QStringList choiceLines(const std::optional<stats::TStatisticsSelection>& selection)
{
    return selection ? choiceLines(*selection) : QStringList();
}

// The report's parts, laid out by one writer: counting or drawing.
struct TReport
{
    QStringList header;
    TChartPicture& chart;
    TTable sizing;
    QString periodHeading;
    TTable periods;

    void layOut(TReportWriter& report) const
    {
        report.text(QStringLiteral("Licensöversikt – samtidiga användare"), reportFont(16, true));
        for (const QString& line : header)
            report.text(line, reportFont(9));
        report.picture(chart.heightOn(report.pageSize()),
                       [this](QPainter& painter, const QRectF& target) { chart.paint(painter, target); });
        report.gap();
        report.section(QStringLiteral("Dimensionering"), sizing);
        report.gap();
        report.section(periodHeading, periods);
        report.finish();
    }
};

} // namespace

QStringList selectionLines(const stats::TStatisticsOrigin& origin)
{
    if (const auto* database = std::get_if<stats::TDatabaseOrigin>(&origin))
        return QStringList{QStringLiteral("Dataprovider: %1").arg(database->dataProvider)} +
               choiceLines(database->selection);
    if (const auto* file = std::get_if<stats::TCustomerFileOrigin>(&origin))
        return QStringList{QStringLiteral("Datafil från kund: %1").arg(QFileInfo(file->path).fileName())} +
               choiceLines(file->selection);
    if (const auto* customer = std::get_if<stats::TCustomerOrigin>(&origin))
        return QStringList{QStringLiteral("Kund: %1").arg(customer->identity.customer)} +
               choiceLines(customer->selection);
    return {};
}

void writeChartFile(const QString& path, const QList<stats::TDailyPeak>& rows,
                    const stats::TCapacities& capacities, const TChartChoices& choices)
{
    TChartPicture chart(rows, capacities, choices);
    writeWhole(path, [&](QFile& file) {
        if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
            QPdfWriter writer(&file);
            writer.setResolution(pdfResolution);
            writer.setPageLayout(QPageLayout(
                QPageSize(QPageSize::A4), QPageLayout::Landscape,
                QMarginsF(pageMarginMm, pageMarginMm, pageMarginMm, pageMarginMm), QPageLayout::Millimeter));
            QPainter painter(&writer);
            chart.paint(painter, writer.pageLayout().paintRectPixels(pdfResolution));
            return;
        }
        // As tall as the legend needs below a chart of the usual size.
        const QSizeF size(chartPictureWidth, chartPictureHeight + chart.legendHeight(chartPictureWidth));
        QImage picture(size.toSize(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            chart.paint(painter, QRectF(QPointF(), size));
        }
        if (!picture.save(&file, "PNG"))
            throw qm::Error(file.errorString());
    });
}

void writeOverviewReport(const QString& path, const stats::TStatisticsResult& result,
                         const TOverviewReportContent& content)
{
    const QList<stats::TDailyPeak>& rows = result.rows;
    TChartPicture chart(rows, content.capacities, content.chart);
    QStringList header = selectionLines(result.origin);
    header.append(QStringLiteral("Antal rader: %1    Skriven: %2")
                      .arg(rows.size())
                      .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    const TReport report{header, chart, sizingTable(rows, content.capacities),
                         QStringLiteral("Högsta antal per period: %1").arg(periodLabel(content.period)),
                         periodTable(rows, content.period)};
    writePagedReport(path, QStringLiteral("Licensöversikt"),
                     [&report](TReportWriter& writer) { report.layOut(writer); });
}

} // namespace qm::render
