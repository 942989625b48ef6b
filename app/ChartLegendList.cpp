/*
 * Keeps a list of the chart's programs in step with the chart and turns clicks on it into changes
 * to the chart. Every Changed signal from the chart runs showChart. showChart refills the names
 * only when the program list differs, then sets each row's colour, box, boldness and greyness from
 * the chart. Box toggles and name clicks go back to the chart as shown or forward programs, which
 * signals Changed again. m_boxToggled tells a click that toggled a box apart from a click on the
 * name.
 */
#include "app/ChartLegendList.h"

#include "render/StatisticsChart.h"
#include "services/gui/Named.h"

#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr int swatchWidth = 16;
constexpr int swatchHeight = 10;
// Narrow enough never to widen the window; the list scrolls sideways below its own width.
constexpr int narrowestWidth = 80;

// A plain filled rectangle, the size the list's icons are set to.
QIcon swatch(const QColor& colour)
{
    QPixmap pixmap(swatchWidth, swatchHeight);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

TChartLegendList::TChartLegendList(TStatisticsChart& chart, QWidget* parent) : QWidget(parent), m_chart(chart)
{
    lstPrograms = named(new QListWidget, "lstChartPrograms");
    lstPrograms->setSelectionMode(QAbstractItemView::NoSelection);
    lstPrograms->setIconSize(QSize(swatchWidth, swatchHeight));
    // As wide as the longest name when there is room.
    lstPrograms->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    lstPrograms->setToolTip(QStringLiteral("Rutan visar eller döljer programmet; klicka på namnet för att "
                                           "visa det ensamt med egen skala, klicka igen för att visa alla"));
    btnShowAll = named(new QPushButton(QStringLiteral("Visa alla")), "btnShowAllPrograms");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstPrograms, 1);
    layout->addWidget(btnShowAll);
    setMinimumWidth(narrowestWidth);

    connect(&m_chart, &TStatisticsChart::Changed, this, &TChartLegendList::showChart);
    connect(lstPrograms, &QListWidget::itemChanged, this, &TChartLegendList::boxToggled);
    // A new press clears the mark, so a click that changes no box counts as a choice of the name.
    connect(lstPrograms, &QListWidget::itemPressed, this, [this] { m_boxToggled = false; });
    connect(lstPrograms, &QListWidget::itemClicked, this, &TChartLegendList::nameClicked);
    // Clears both the hidden programs and the forward one, so every program is drawn again.
    connect(btnShowAll, &QPushButton::clicked, this, [this] {
        m_chart.SetHiddenPrograms({});
        m_chart.SetForwardProgram({});
    });
    showChart();
}

void TChartLegendList::ChooseProgram(const QString& program)
{
    // Choosing the program that is already forward clears the forward program, which brings all
    // programs back.
    m_chart.SetForwardProgram(m_chart.ForwardProgram() == program ? QString() : program);
}

void TChartLegendList::showChart()
{
    const QStringList programs = m_chart.Programs();
    setVisible(programs.size() > 1);
    // Without the blocker, setting boxes below would emit itemChanged and run boxToggled. That
    // would send the chart's own state back to it as if the user had toggled a box.
    const QSignalBlocker filling(lstPrograms);
    // The list is refilled only when the names or their order differ. Afterwards row n holds
    // programs[n], which the loop relies on.
    if (shownNames() != programs)
        fillNames(programs);
    for (int row = 0; row < programs.size(); ++row)
        showState(*lstPrograms->item(row), programs[row]);
    btnShowAll->setEnabled(!m_chart.ForwardProgram().isEmpty() || !m_chart.HiddenPrograms().isEmpty());
}

void TChartLegendList::fillNames(const QStringList& programs)
{
    lstPrograms->clear();
    for (const QString& program : programs)
        (new QListWidgetItem(program, lstPrograms))->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
}

QStringList TChartLegendList::shownNames() const
{
    QStringList names;
    for (int row = 0; row < lstPrograms->count(); ++row)
        names.append(lstPrograms->item(row)->text());
    return names;
}

// Its colour and box; in bold when forward, in grey when its line is not drawn.
void TChartLegendList::showState(QListWidgetItem& item, const QString& program)
{
    item.setIcon(swatch(m_chart.ProgramColour(program)));
    item.setCheckState(m_chart.HiddenPrograms().contains(program) ? Qt::Unchecked : Qt::Checked);
    QFont font = lstPrograms->font();
    font.setBold(m_chart.ForwardProgram() == program);
    item.setFont(font);
    item.setForeground(m_chart.IsDrawn(program) ? palette().text() : palette().placeholderText());
}

void TChartLegendList::boxToggled(QListWidgetItem* item)
{
    m_boxToggled = true;
    m_chart.SetProgramShown(item->text(), item->checkState() == Qt::Checked);
}

void TChartLegendList::nameClicked(QListWidgetItem* item)
{
    // Reads and clears the mark in one step, so it never lasts into the next click.
    if (!std::exchange(m_boxToggled, false))
        ChooseProgram(item->text());
}
