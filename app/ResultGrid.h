// The result grid over the statistics table. Each row stays on one line; the columns fit
// their content and the last one takes the rest of the width. A click on a column title
// sorts the view by that column (a second click reverses it) through a proxy, so the
// table, and the data file written from it, keep their own order. Ctrl+A selects every
// row and Ctrl+C copies the selected rows as tab-separated text, column names first, as
// a spreadsheet pastes it. Tab and Shift+Tab move the focus on to the next control.
#pragma once

#include <QTableView>

class QSortFilterProxyModel;
class QTimer;
class TVirtualTable;

// Makes every row of the view one line of text high in its current font, with a little
// room above and below: the style's default row is nearly two lines high.
void fitRowsToOneLine(QTableView& view);

class TResultGrid : public QTableView
{
    Q_OBJECT

public:
    // The source model shows the table; the grid sorts by the table's values, not by
    // their display texts, so numbers and dates sort as such.
    TResultGrid(const TVirtualTable& table, QAbstractItemModel* source, QWidget* parent = nullptr);

    // The selected rows in view order as tab-separated lines, the column names first;
    // empty when no row is selected.
    QString SelectedRowsText() const;
    void CopySelectedRows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitColumns();

    QSortFilterProxyModel* m_sorted;
    QTimer* m_fitColumns;
};
