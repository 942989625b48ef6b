// Reports printed as PDF on A4 pages, laid out from the top down: lines of text,
// pictures and tables that run on over as many pages as they take, their titles repeated,
// each page numbered "Sida 1 av N" at its foot. The overview's report and the vendor's
// customer report are both laid out by it.
#pragma once

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <functional>

namespace qm::render {

inline constexpr int pdfResolution = 300;
inline constexpr qreal pageMarginMm = 15;
inline constexpr qreal reportRowSpacing = 1.45;

QFont reportFont(qreal points, bool bold = false);

// An existing file is replaced only by a complete one; throws qm::Error.
void writeWhole(const QString& path, const std::function<void(QFile&)>& write);

struct TTable
{
    QStringList titles;
    QList<QStringList> rows;
    QList<qreal> widths; // shares of the page width
};

// Lays the report out from the top of its pages down, each page numbered at its foot. It
// runs twice: first without drawing, to count the pages, then drawing with that count.
class TReportWriter
{
public:
    TReportWriter(QIODevice& device, const QString& title, int pageCount)
        : m_writer(&device), m_pageCount(pageCount)
    {
        m_writer.setResolution(pdfResolution);
        m_writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(pageMarginMm, pageMarginMm, pageMarginMm, pageMarginMm),
                                           QPageLayout::Millimeter));
        m_writer.setTitle(title);
        m_page = QRectF(QPointF(), m_writer.pageLayout().paintRectPixels(pdfResolution).size());
        m_bottom = m_page.height() - footerHeight();
        if (drawing())
            m_painter.begin(&m_writer);
    }

    // The pages laid out so far, the last one included.
    int pages() const { return m_pageNumber; }

    void finish() { footer(); }

    void text(const QString& line, const QFont& font)
    {
        const qreal height = QFontMetricsF(font, &m_writer).height() * reportRowSpacing;
        if (drawing()) {
            m_painter.setFont(font);
            m_painter.drawText(QRectF(0, m_y, m_page.width(), height), Qt::AlignLeft | Qt::AlignVCenter,
                               line);
        }
        m_y += height;
    }

    void gap() { m_y += rowHeight(); }

    // The page's size, inside its margins.
    QSizeF pageSize() const { return m_page.size(); }

    // A picture across the page, `height` high, on the next page when it does not fit.
    void picture(qreal height, const std::function<void(QPainter&, const QRectF&)>& paint)
    {
        roomFor(height);
        if (drawing())
            paint(m_painter, QRectF(0, m_y, m_page.width(), height));
        m_y += height;
    }

    // A section's heading and table, every row of it, going on to the next page with the
    // titles again where it must; the heading starts a page when its table's first row
    // would not fit below it.
    void section(const QString& heading, const TTable& table)
    {
        const QFont headingFont = reportFont(11, true);
        roomFor(QFontMetricsF(headingFont, &m_writer).height() * reportRowSpacing + headerHeight() +
                rowHeight());
        text(heading, headingFont);
        titles(table);
        for (const QStringList& row : table.rows) {
            if (m_y + rowHeight() > m_bottom) {
                newPage();
                titles(table);
            }
            cells(table, row, Qt::AlignLeft | Qt::AlignVCenter);
            m_y += rowHeight();
        }
    }

private:
    bool drawing() const { return m_pageCount > 0; }
    qreal rowHeight() const { return QFontMetricsF(reportFont(8), &m_writer).height() * reportRowSpacing; }
    qreal headerHeight() const { return rowHeight() * 2; }
    qreal footerHeight() const { return rowHeight() * 2; }

    void roomFor(qreal height)
    {
        if (m_y > 0 && m_y + height > m_bottom)
            newPage();
    }

    void newPage()
    {
        footer();
        if (drawing())
            m_writer.newPage();
        ++m_pageNumber;
        m_y = 0;
    }

    void footer()
    {
        if (!drawing())
            return;
        m_painter.setFont(reportFont(8));
        m_painter.drawText(QRectF(0, m_bottom, m_page.width(), footerHeight()),
                           Qt::AlignRight | Qt::AlignBottom,
                           QStringLiteral("Sida %1 av %2").arg(m_pageNumber).arg(m_pageCount));
    }

    void titles(const TTable& table)
    {
        const qreal height = headerHeight();
        if (drawing()) {
            m_painter.setFont(reportFont(8, true));
            cells(table, table.titles, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, height);
            m_painter.drawLine(QPointF(0, m_y + height), QPointF(m_page.width(), m_y + height));
            m_painter.setFont(reportFont(8));
        }
        m_y += height;
    }

    void cells(const TTable& table, const QStringList& texts, int flags, qreal height = 0)
    {
        if (!drawing())
            return;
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
    // Zero while counting the pages.
    int m_pageCount = 0;
    QRectF m_page;
    qreal m_bottom = 0;
    qreal m_y = 0;
    int m_pageNumber = 1;
};

// Lays a report out twice, first to count its pages, then drawing into the PDF at `path`
// with that count. The file is replaced whole or not at all; throws qm::Error with the
// system's reason.
void writePagedReport(const QString& path, const QString& title,
                      const std::function<void(TReportWriter&)>& layOut);

} // namespace qm::render
