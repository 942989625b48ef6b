// The result grid under the offscreen platform: a header click sorts the view by the
// table's values and leaves the table's order alone; Ctrl+A and Ctrl+C copy the selected
// rows as tab-separated text; each row is one line and the columns fit their content;
// Tab and Shift+Tab move the focus out of the grid.
#include "app/ResultGrid.h"
#include "platform/RegionalSettings.h"
#include "statistics/StatisticsTable.h"
#include "statistics/VirtualTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace qm::stats;

namespace {

// Dates are built without a time zone, with the hour alone varying.
QDateTime at(int month, int day, int hour)
{
    return qm::platform::naiveDateTime(QDate(2024, month, day), QTime(hour, 0));
}

// Inserted each in front of the one before, so the table holds them bottom up. The
// program name is the longest a data file carries; 100 sorts after 93 as a number only.
const QList<TDailyPeak> rowsBottomUp{
    {"GAMMA", at(3, 29, 8), 7},
    {"ALFA", at(11, 2, 9), 93},
    {"BETA-MED-LANGT-NAMN1", at(3, 5, 10), 100},
};
// The reverse of rowsBottomUp, since each row was inserted in front of the one before.
const QStringList tableOrder{"BETA-MED-LANGT-NAMN1", "ALFA", "GAMMA"};

} // namespace

// Each test builds a three-column table, a grid over it between two line edits, and fills it with
// the three rows; cleanup tears this down in order.
class TestResultGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void headerClickSortsTheViewOnly_data();
    void headerClickSortsTheViewOnly();
    void copiesSelectedRowsWithColumnNames();
    void rowsAreOneLineAndColumnsFitTheirContent();
    void tabLeavesTheGrid();

private:
    QStringList programsInView() const;
    void clickTitle(int column);
    QString line(int tableRow) const;

    // The table is declared outside the window because the grid and its model only refer to it.
    std::unique_ptr<TVirtualTable> m_table;
    std::unique_ptr<QWidget> m_window;
    // The line edits before and after the grid are where Tab and Shift+Tab should take the focus.
    QLineEdit* m_before = nullptr;
    TResultGrid* m_grid = nullptr;
    QLineEdit* m_after = nullptr;
};

void TestResultGrid::init()
{
    m_table = std::make_unique<TVirtualTable>();
    // These field names are the column titles the copy test expects on the clipboard's first line.
    m_table->AddFieldDef(QStringLiteral("SITEIDTYP"), ftString, 20);
    m_table->AddFieldDef(QStringLiteral("DATUM"), ftDateTime);
    m_table->AddFieldDef(QStringLiteral("USERSJUSTNU"), ftInteger);
    m_table->Open();
    m_window = std::make_unique<QWidget>();
    m_before = new QLineEdit(m_window.get());
    m_grid = new TResultGrid(*m_table, new TVirtualTableModel(*m_table, m_window.get()), m_window.get());
    m_after = new QLineEdit(m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    for (QWidget* widget :
         {static_cast<QWidget*>(m_before), static_cast<QWidget*>(m_grid), static_cast<QWidget*>(m_after)})
        layout->addWidget(widget);
    // The width 541 is used again by the column width test.
    m_window->resize(541, 300);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The rows are shown only after the window is exposed, and processEvents lets the grid pick
    // them up before a test reads it.
    showStatisticsRows(*m_table, qm::stats::statisticsResult(rowsBottomUp, {}).rows);
    QCoreApplication::processEvents();
}

void TestResultGrid::cleanup()
{
    m_window.reset();
    m_table.reset();
}

QStringList TestResultGrid::programsInView() const
{
    QStringList programs;
    // Reads through the grid's model, so this is the view's order after sorting, unlike the
    // table's own rows.
    for (int row = 0; row < m_grid->model()->rowCount(); ++row)
        programs << m_grid->model()->index(row, 0).data().toString();
    return programs;
}

void TestResultGrid::clickTitle(int column)
{
    QHeaderView* titles = m_grid->horizontalHeader();
    // The point is the middle of the column's title, in the header viewport's coordinates.
    const QPoint middle(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                        titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, middle);
}

QString TestResultGrid::line(int tableRow) const
{
    // One expected clipboard line: the table's display texts of the three columns, tab-separated
    // and ended by a newline.
    return m_table->DisplayText(tableRow, 0) + u'\t' + m_table->DisplayText(tableRow, 1) + u'\t' +
           m_table->DisplayText(tableRow, 2) + u'\n';
}

void TestResultGrid::headerClickSortsTheViewOnly_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("viewOrder");
    QTest::newRow("no click: the table's order") << 0 << 0 << tableOrder;
    QTest::newRow("program") << 0 << 1 << QStringList{"ALFA", "BETA-MED-LANGT-NAMN1", "GAMMA"};
    QTest::newRow("program, reversed") << 0 << 2 << QStringList{"GAMMA", "BETA-MED-LANGT-NAMN1", "ALFA"};
    // By date: 5 March (BETA), 29 March (GAMMA), 2 November (ALFA).
    QTest::newRow("date") << 1 << 1 << QStringList{"BETA-MED-LANGT-NAMN1", "GAMMA", "ALFA"};
    // Numeric order is 7, 93, 100; sorted as text, "100" would come before "7" and "93".
    QTest::newRow("users as numbers") << 2 << 1 << QStringList{"GAMMA", "ALFA", "BETA-MED-LANGT-NAMN1"};
    QTest::newRow("users, reversed") << 2 << 2 << QStringList{"BETA-MED-LANGT-NAMN1", "ALFA", "GAMMA"};
}

void TestResultGrid::headerClickSortsTheViewOnly()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, viewOrder);
    for (int i = 0; i < clicks; ++i)
        clickTitle(column);

    QCOMPARE(programsInView(), viewOrder);
    QStringList tableRows;
    // Read straight from the table, whose order must stay as inserted whatever the view shows.
    for (int row = 0; row < m_table->RecordCount(); ++row)
        tableRows << m_table->Value(row, 0).toString();
    QCOMPARE(tableRows, tableOrder);
}

void TestResultGrid::copiesSelectedRowsWithColumnNames()
{
    const QString titles = QStringLiteral("SITEIDTYP\tDATUM\tUSERSJUSTNU\n");
    QApplication::clipboard()->setText(QStringLiteral("before"));
    m_grid->setFocus();
    QTest::keyClick(m_grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before")); // nothing selected

    QTest::keyClick(m_grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_grid, Qt::Key_C, Qt::ControlModifier);
    // Ctrl+A selects every row, copied under the titles in the unsorted order.
    QCOMPARE(QApplication::clipboard()->text(), titles + line(0) + line(1) + line(2));

    // Two rows of a sorted view, in the view's order.
    clickTitle(2);
    m_grid->clearSelection();
    m_grid->selectionModel()->select(m_grid->model()->index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_grid->selectionModel()->select(m_grid->model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // After sorting by users the view is GAMMA, ALFA, BETA; view row 2 is table row 0 and view row
    // 0 is table row 2, and the copy follows the view order, not the order of selecting.
    QTest::keyClick(m_grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), titles + line(2) + line(0));
}

void TestResultGrid::rowsAreOneLineAndColumnsFitTheirContent()
{
    const QFontMetrics metrics = m_grid->fontMetrics();
    // Less than two lines of text high means no row wraps.
    QVERIFY(m_grid->rowHeight(0) < 2 * metrics.height());
    for (int row = 0; row < m_table->RecordCount(); ++row) {
        // Only the first two columns are checked here; the last one is stretched and checked
        // below.
        for (int column : {0, 1})
            QVERIFY2(m_grid->columnWidth(column) >
                         metrics.horizontalAdvance(m_table->DisplayText(row, column)),
                     qPrintable(m_table->DisplayText(row, column)));
    }
    // The last column reaches the grid's right edge, at any width.
    for (int width : {541, 900}) {
        m_window->resize(width, 300);
        QCoreApplication::processEvents();
        QHeaderView* titles = m_grid->horizontalHeader();
        // The last column's right edge equals the viewport width, so no gap is left and nothing
        // needs scrolling.
        QCOMPARE(titles->sectionViewportPosition(2) + titles->sectionSize(2), m_grid->viewport()->width());
    }
}

void TestResultGrid::tabLeavesTheGrid()
{
    // Focus only moves between widgets of the active window, so the window is activated first.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_grid->setFocus();
    // With a current cell set, Tab could otherwise move between cells inside the grid.
    m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    QTest::keyClick(m_grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_after);
    m_grid->setFocus();
    // Backtab with Shift is how Shift+Tab arrives as a key event.
    QTest::keyClick(m_grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), m_before);
}

QTEST_MAIN(TestResultGrid)
#include "TestResultGrid.moc"
