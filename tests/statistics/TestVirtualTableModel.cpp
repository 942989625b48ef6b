// The grid's item model follows the table through inserts in front and in the middle,
// clearing, field changes and a bulk fill with controls disabled, under the model tester.
#include "statistics/DateTimeValue.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/VirtualTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

void insertRow(TVirtualTable& table, const QString& program, int users)
{
    table.Insert();
    table.FieldByName(QStringLiteral("SITEIDTYP")).SetAsString(program);
    // Unlike the other test's helper, this one also fills DATUM: day 39898.5 is 2009-03-26 12:00,
    // as showsFieldsAndRows expects.
    table.FieldByName(QStringLiteral("DATUM")).SetAsDateTime(qm::datetime::fromDays(39898.5));
    table.FieldByName(QStringLiteral("USERSJUSTNU")).SetAsInteger(users);
    table.Post();
}

// Joins one column's display text from the top row down; an empty model gives an empty string.
QString columnDump(const QAbstractItemModel& model, int column)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, column).data().toString();
    return values.join(u',');
}

} // namespace

class TestVirtualTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsFieldsAndRows();
    void followsInsertsAndClear();
    void followsFieldChanges();
    void bulkFillResetsOnce();

private:
    // All three are created anew in init for each test and deleted in cleanup.
    TQMVirtualTable* m_table = nullptr;
    TVirtualTableModel* m_model = nullptr;
    QAbstractItemModelTester* m_tester = nullptr;
};

void TestVirtualTableModel::init()
{
    m_table = new TQMVirtualTable(this);
    m_table->AddFieldDef(QStringLiteral("SITEIDTYP"), ftString, 20);
    m_table->AddFieldDef(QStringLiteral("DATUM"), ftDateTime);
    m_table->AddFieldDef(QStringLiteral("USERSJUSTNU"), ftInteger);
    m_table->Open();
    // The model holds the table by reference, so the table has to outlive it.
    m_model = new TVirtualTableModel(*m_table, this);
    m_tester =
        new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, this);
}

void TestVirtualTableModel::cleanup()
{
    // The tester watches the model, and the model refers to the table, so each is deleted before
    // what it depends on.
    delete m_tester;
    delete m_model;
    delete m_table;
}

void TestVirtualTableModel::showsFieldsAndRows()
{
    insertRow(*m_table, QStringLiteral("A"), 7);
    QCOMPARE(m_model->columnCount(), 3);
    QStringList titles;
    for (int column = 0; column < m_model->columnCount(); ++column)
        titles << m_model->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"SITEIDTYP", "DATUM", "USERSJUSTNU"}));
    QCOMPARE(columnDump(*m_model, 1), QStringLiteral("2009-03-26 12:00:00"));
    // The integer column is aligned right, and no cell may be edited.
    QCOMPARE(m_model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignRight | Qt::AlignVCenter);
    QVERIFY(!(m_model->flags(m_model->index(0, 0)) & Qt::ItemIsEditable));
}

void TestVirtualTableModel::followsInsertsAndClear()
{
    QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_model, &QAbstractItemModel::rowsRemoved);
    for (const char* program : {"A", "B", "C"})
        insertRow(*m_table, QLatin1String(program), 1);
    m_table->First();
    m_table->Next();
    insertRow(*m_table, QStringLiteral("X"), 2);
    QCOMPARE(columnDump(*m_model, 0), QStringLiteral("C,X,B,A"));
    // One rowsInserted comes for each Post; the fourth, for X, starts at row 1, in front of B.
    QCOMPARE(inserted.count(), 4);
    QCOMPARE(inserted.last().at(1).toInt(), 1);

    // Clear comes out as one removal whose last row is 3, covering all four rows.
    m_table->Clear();
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.last().at(2).toInt(), 3);

    insertRow(*m_table, QStringLiteral("D"), 1);
    // Close also empties the model, as a second removal.
    m_table->Close();
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(removed.count(), 2);
}

void TestVirtualTableModel::followsFieldChanges()
{
    insertRow(*m_table, QStringLiteral("A"), 5);
    QSignalSpy reset(m_model, &QAbstractItemModel::modelReset);
    // DeleteField and the SetSQL load each reset the model, two resets in all; the existing row
    // reads empty under the new NOTE column.
    m_table->DeleteField(QStringLiteral("DATUM"));
    QCOMPARE(m_model->columnCount(), 2);
    QCOMPARE(columnDump(*m_model, 1), QStringLiteral("5"));
    m_table->BeginLoad();
    m_table->SetSQL({QStringLiteral("SELECT SITEIDTYP, USERSJUSTNU, NOTE FROM T")});
    m_table->EndLoad();
    QCOMPARE(m_model->columnCount(), 3);
    QCOMPARE(m_model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("NOTE"));
    QCOMPARE(columnDump(*m_model, 2), QString());
    QCOMPARE(reset.count(), 2);
}

void TestVirtualTableModel::bulkFillResetsOnce()
{
    insertRow(*m_table, QStringLiteral("old"), 1);
    QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(m_model, &QAbstractItemModel::modelReset);
    // DisableControls nests: only the second EnableControls resets the model, once, with no row
    // signals in between.
    m_table->DisableControls();
    m_table->DisableControls();
    m_table->Clear();
    for (int i = 0; i < 1000; ++i)
        insertRow(*m_table, QStringLiteral("P%1").arg(i), i);
    m_table->EnableControls();
    QCOMPARE(reset.count(), 0);
    m_table->EnableControls();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(m_model->rowCount(), 1000);
    // P999 is at the top because each insert goes in front of the previous one.
    QCOMPARE(m_model->index(0, 0).data().toString(), QStringLiteral("P999"));
}

QTEST_GUILESS_MAIN(TestVirtualTableModel)
#include "TestVirtualTableModel.moc"
