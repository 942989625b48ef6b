#include "app/ResultGrid.h"

#include "statistics/VirtualTable.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// Room above and below a line of text, so a row does not touch the grid lines.
constexpr int rowPadding = 6;

// Orders rows by the table's own values: the display text would put "100" before "93",
// and a date text follows the regional format.
class TTableValueOrder final : public QSortFilterProxyModel
{
public:
    TTableValueOrder(const TVirtualTable& table, QObject* parent)
        : QSortFilterProxyModel(parent), m_table(table)
    {}

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const QVariant a = m_table.Value(left.row(), left.column());
        const QVariant b = m_table.Value(right.row(), right.column());
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    }

private:
    const TVirtualTable& m_table;
};

} // namespace

TResultGrid::TResultGrid(const TVirtualTable& table, QAbstractItemModel* source, QWidget* parent)
    : QTableView(parent), m_sorted(new TTableValueOrder(table, this)), m_fitColumns(new QTimer(this))
{
    m_sorted->setSourceModel(source);
    setModel(m_sorted);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    QHeaderView* titles = horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setStretchLastSection(true);
    // No column is sorted until the user clicks one: the view starts in the table's order.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    verticalHeader()->setVisible(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowsToOneLine(*this);

    // A refresh or a file load changes many rows in one turn of the event loop; the
    // columns are fitted once afterwards.
    m_fitColumns->setSingleShot(true);
    m_fitColumns->setInterval(0);
    connect(m_fitColumns, &QTimer::timeout, this, &TResultGrid::fitColumns);
    const auto refit = [this] {
        m_fitColumns->start();
    };
    connect(m_sorted, &QAbstractItemModel::modelReset, this, refit);
    connect(m_sorted, &QAbstractItemModel::rowsInserted, this, refit);
    connect(m_sorted, &QAbstractItemModel::rowsRemoved, this, refit);
}

QString TResultGrid::SelectedRowsText() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return {};
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const int columns = model()->columnCount();
    const auto line = [columns](const auto& cell) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << cell(column);
        return cells.join(u'\t') + u'\n';
    };
    QString text =
        line([this](int column) { return model()->headerData(column, Qt::Horizontal).toString(); });
    for (const QModelIndex& row : std::as_const(rows))
        text += line([&](int column) { return model()->index(row.row(), column).data().toString(); });
    return text;
}

void TResultGrid::CopySelectedRows() const
{
    const QString text = SelectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TResultGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopySelectedRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TResultGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowsToOneLine(*this);
}

// Every column but the last, which takes the width left over: sizing it to its content
// would end the stretch until the grid's width changes.
void TResultGrid::fitColumns()
{
    for (int column = 0; column + 1 < model()->columnCount(); ++column)
        resizeColumnToContents(column);
}

void fitRowsToOneLine(QTableView& view)
{
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + rowPadding);
}
