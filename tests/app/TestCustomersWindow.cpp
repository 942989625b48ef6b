// The window's vendor's desk under the offscreen platform: customers' files written with
// the tool's own writer, opened several at once, shown in "Kunder" and one customer's
// rows shown as a customer's file is.
#include "app/CustomersTab.h"
#include "app/RadioGroup.h"
#include "app/UQMConcurrentUsers.h"
#include "platform/RegionalSettings.h"
#include "render/OverviewTexts.h"
#include "statistics/CustomerFiles.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/OverviewCsv.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/StatisticsDataFile.h"
#include "support/Components.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qm::stats;

namespace {

// A day at 08:00, built the same way the tool builds its row times.
QDateTime at(int y, int m, int d)
{
    return qm::platform::naiveDateTime(QDate(y, m, d), QTime(8, 0));
}

// UTC midnight. It is used only as the written time that ranks one customer file as newer than
// another.
QDateTime writtenOn(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

const QString alfa = QStringLiteral("Alfa AB");
const QString beta = QStringLiteral("Beta"); // named by its mailed file's name

// Each line of the table as shown: customer|program|highest|licences|percent.
QStringList shownLines(const QAbstractItemModel& table)
{
    QStringList lines;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList fields;
        for (int column : {ccCustomer, ccProgram, ccHighest, ccCapacity, ccPeakPercent})
            fields << table.index(row, column).data().toString();
        lines << fields.join(u'|');
    }
    return lines;
}

// Column 0 is the program and column 2 the day's peak, so a row reads as "QMA|4".
QStringList rowsOf(const TVirtualTable& table)
{
    QStringList rows;
    for (int row = 0; row < table.RecordCount(); ++row)
        rows << table.Value(row, 0).toString() + u'|' + table.Value(row, 2).toString();
    return rows;
}

} // namespace

class TestCustomersWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void opensSeveralFilesSideBySide_data();
    void opensSeveralFilesSideBySide();
    void filtersByTextAndOverLicences();
    void typedLicencesArePerCustomerAndKept();
    void doubleClickShowsThatCustomersRows();
    void exportsTheShownRowsAsCsv();

private:
    template <class T = QWidget> T* component(const char* name)
    {
        return findComponent<T>(m_window.get(), name);
    }
    QString path(const QString& name) const { return m_folder->filePath(name); }
    // The view's own model, which is what the filter, the over-licences check and sorting act on.
    QAbstractItemModel& table() { return *component<QTableView>("CustomerTable")->model(); }
    bool tabShown(const char* name);
    void writeFiles();
    void openAll();

    // Rebuilt for every test function by init; cleanup destroys them in reverse order, the window
    // first.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedMessages> m_messages;
    std::unique_ptr<ScriptedFileDialogs> m_dialogs;
    std::unique_ptr<TfrmQMConcurrentUsersMain> m_window;
};

void TestCustomersWindow::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<ScriptedMessages>();
    // The scripted dialogs and messages exist before the window is built, so every dialog and
    // message box it opens goes to them.
    m_dialogs = std::make_unique<ScriptedFileDialogs>();
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
    writeFiles();
}

void TestCustomersWindow::cleanup()
{
    // Typed licences are kept beyond the window's life (typedLicencesArePerCustomerAndKept).
    // Clearing them here stops a typed 4 from reaching the next test.
    for (const QString& customer : {alfa, beta})
        storeCapacity(TCustomerIdentity{customer}, QStringLiteral("QMA"), std::nullopt);
    m_window.reset();
    m_dialogs.reset();
    m_messages.reset();
    m_folder.reset();
}

bool TestCustomersWindow::tabShown(const char* name)
{
    auto* pages = component<QTabWidget>("PageControl1");
    return pages->isTabVisible(pages->indexOf(component(name)));
}

// Alfa's two monthly files hold 2 March both, the newer one's row winning; its newer file
// owns 10 licences of QMA. Beta's file has no customer entry; it peaks over its 10.
void TestCustomersWindow::writeFiles()
{
    // Each file gets a fresh archive object and is written by the tool's own writer, so reading it
    // back goes through the same format.
    const auto write = [this](const QString& name, const QList<TDailyPeak>& rows,
                              std::optional<TCustomerInfo> info) {
        qm::archive::TZLBArchive archive;
        saveStatisticsRows(archive, rows, path(name), info);
    };
    const auto infoOf = [](const QString& customer, const QDateTime& written, const TCapacities& capacities) {
        TCustomerInfo info;
        info.customer = customer;
        info.written = written;
        info.capacities = capacities;
        return info;
    };
    // Alfa's older file lies in a subfolder. openAll names only the top folder, yet Alfa's highest
    // is 5, which comes only from that file: without it the highest would be 4.
    QDir(m_folder->path()).mkpath(QStringLiteral("mars"));
    write(QStringLiteral("mars/alfa-mars.qmz"), {{"QMA", at(2024, 3, 2), 8}, {"QMA", at(2024, 3, 1), 5}},
          infoOf(alfa, writtenOn(2024, 4, 1), {{"QMA", 6}}));
    write(QStringLiteral("alfa-april.qmz"), {{"QMA", at(2024, 4, 1), 4}, {"QMA", at(2024, 3, 2), 3}},
          infoOf(alfa, writtenOn(2024, 5, 1), {{"QMA", 10}}));
    TCustomerInfo betaInfo = infoOf(QString(), writtenOn(2024, 4, 1), {{"QMA", 10}});
    write(QStringLiteral("qmconcurrentUsers-Beta-2024-03.qmz"),
          {{"QMB", at(2024, 3, 5), 2}, {"QMA", at(2024, 3, 5), 12}}, betaInfo);
    // The only unreadable file, which produces the single message every opening test expects.
    writeFile(path(QStringLiteral("trasig.qmz")), "no archive at all");
}

void TestCustomersWindow::openAll()
{
    m_window->OpenCustomerFiles({m_folder->path()});
}

// Alfa's merged rows are 5, 3 and 4, so the highest is 5 against the newer file's 10 licences,
// giving 50 percent. Beta's QMA peak of 12 against 10 gives 120. QMB has no licence count, so its
// last two cells are empty.
const QStringList allLines{"Alfa AB|QMA|5|10|50", "Beta|QMA|12|10|120", "Beta|QMB|2||"};

void TestCustomersWindow::opensSeveralFilesSideBySide_data()
{
    QTest::addColumn<bool>("fromDialog");
    QTest::newRow("files chosen in the dialog") << true;
    QTest::newRow("a folder named on the command line") << false;
}

void TestCustomersWindow::opensSeveralFilesSideBySide()
{
    QFETCH(bool, fromDialog);
    if (fromDialog) {
        // Switching the radio group to its second item puts the window in "file from customer"
        // mode before the open button is used.
        component<TRadioGroup>("RadioGroup1")->Item(1)->click();
        // saknas.qmz does not exist, and it is named only through the dialog. That is why only the
        // dialog row's message mentions it.
        m_dialogs->answer(QStringList{path("mars/alfa-mars.qmz"), path("alfa-april.qmz"),
                                      path("qmconcurrentUsers-Beta-2024-03.qmz"), path("trasig.qmz"),
                                      path("saknas.qmz")});
        component<QAbstractButton>("BitBtn6")->click();
    } else {
        openAll();
    }

    QCOMPARE(shownLines(table()), allLines);
    QVERIFY(tabShown("TabSheet7"));
    QCOMPARE(component<QTabWidget>("PageControl1")->currentWidget(), component("TabSheet7"));
    QVERIFY(!tabShown("TabSheet2")); // no customer chosen yet
    QCOMPARE(m_messages->shown().size(), 1);
    const QString message = m_messages->shown()[0].text;
    QVERIFY(message.startsWith(QStringLiteral("Följande filer kunde inte läsas och visas inte:")));
    QVERIFY(message.contains(QStringLiteral("\rtrasig.qmz: ")));
    QCOMPARE(message.contains(QStringLiteral("\rsaknas.qmz: ")), fromDialog);
}

void TestCustomersWindow::filtersByTextAndOverLicences()
{
    openAll();
    auto* filter = component<QLineEdit>("CustomerFilter");
    auto* overOnly = component<QCheckBox>("OverCapacityOnly");

    // The match ignores case: "qmb" finds the program QMB, and "alfa" finds the customer Alfa AB.
    filter->setText(QStringLiteral("qmb"));
    QCOMPARE(shownLines(table()), QStringList{"Beta|QMB|2||"});
    filter->setText(QStringLiteral("alfa"));
    QCOMPARE(shownLines(table()), QStringList{"Alfa AB|QMA|5|10|50"});
    filter->clear();
    overOnly->setChecked(true);
    QCOMPARE(shownLines(table()), QStringList{"Beta|QMA|12|10|120"});
    // Only the rows shown while "over licences only" is checked are over 100 percent. Row 0 is
    // then Beta at 120 and has a background; after unchecking, row 0 is Alfa at 50 and has none.
    QVERIFY(table().index(0, ccCustomer).data(Qt::BackgroundRole).isValid());
    overOnly->setChecked(false);
    QCOMPARE(shownLines(table()), allLines);
    QVERIFY(!table().index(0, ccCustomer).data(Qt::BackgroundRole).isValid());

    // Sorted by a column's value, not its text: 12 after 5 and 2.
    component<QTableView>("CustomerTable")->sortByColumn(ccHighest, Qt::AscendingOrder);
    QCOMPARE(shownLines(table()), (QStringList{"Beta|QMB|2||", "Alfa AB|QMA|5|10|50", "Beta|QMA|12|10|120"}));
}

void TestCustomersWindow::typedLicencesArePerCustomerAndKept()
{
    openAll();
    // Surrounding spaces are accepted, but "fyra" is refused and leaves the 4. Alfa's 5 against 4
    // is 125 percent.
    QVERIFY(table().setData(table().index(0, ccCapacity), QStringLiteral(" 4 ")));
    QVERIFY(!table().setData(table().index(0, ccCapacity), QStringLiteral("fyra")));
    // Lets the edit reach the shown rows before they are read.
    QCoreApplication::processEvents();
    const QStringList typed{"Alfa AB|QMA|5|4|125", "Beta|QMA|12|10|120", "Beta|QMB|2||"};
    QCOMPARE(shownLines(table()), typed);

    // Kept for the next time the vendor opens the files.
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
    openAll();
    QCOMPARE(shownLines(table()), typed);

    // Emptied, the customer's own number counts again.
    QVERIFY(table().setData(table().index(0, ccCapacity), QString()));
    QCoreApplication::processEvents();
    QCOMPARE(shownLines(table()), allLines);
}

void TestCustomersWindow::doubleClickShowsThatCustomersRows()
{
    openAll();
    auto* view = component<QTableView>("CustomerTable");
    // The signal is emitted directly, as a double click on Alfa's row would.
    emit view->doubleClicked(table().index(0, ccProgram));

    auto* pages = component<QTabWidget>("PageControl1");
    QCOMPARE(pages->currentWidget(), component("TabSheet2"));
    QCOMPARE(pages->tabText(pages->indexOf(component("TabSheet2"))), QStringLiteral("Statistik – Alfa AB"));
    QVERIFY(m_window->windowTitle().endsWith(QStringLiteral(" – Alfa AB")));
    // Its two files merged, the newer one's 3 winning on 2 March.
    QCOMPARE(rowsOf(*component<TQMVirtualTable>("QMVirtualTable1")),
             (QStringList{"QMA|4", "QMA|3", "QMA|5"}));
    // The overview counts the customer's licences: its newer file's 10, then the vendor's.
    QAbstractItemModel* sizing = component<QTableView>("SizingGrid")->model();
    // Typing in the overview stores the vendor's count for that customer; the customers table then
    // shows 5 against 4.
    QCOMPARE(sizing->index(0, qm::render::scCapacity).data().toString(), QStringLiteral("10"));
    QVERIFY(sizing->setData(sizing->index(0, qm::render::scCapacity), QStringLiteral("4")));
    QCOMPARE(vendorCapacity(alfa, QStringLiteral("QMA")), 4);
    m_window->show();
    pages->setCurrentWidget(component("TabSheet7"));
    QCOMPARE(shownLines(table()).first(), QStringLiteral("Alfa AB|QMA|5|4|125"));
    pages->setCurrentWidget(component("TabSheet2"));
    // Clearing the overview's count brings back the customer file's 10.
    QVERIFY(sizing->setData(sizing->index(0, qm::render::scCapacity), QString()));
    QCOMPARE(sizing->index(0, qm::render::scCapacity).data().toString(), QStringLiteral("10"));

    // One customer's file names the customer and the file.
    m_window->OpenCustomerFile(path("alfa-april.qmz"));
    QCOMPARE(pages->tabText(pages->indexOf(component("TabSheet2"))),
             QStringLiteral("Statistik – Alfa AB (alfa-april.qmz)"));
    // Only the newer file is read, so the day it shares with the older one keeps 3 and the older
    // file's 5 is gone.
    QCOMPARE(rowsOf(*component<TQMVirtualTable>("QMVirtualTable1")), (QStringList{"QMA|3", "QMA|4"}));
}

void TestCustomersWindow::exportsTheShownRowsAsCsv()
{
    openAll();
    // With only Beta's QMA row shown, the export must hold exactly that one row.
    component<QCheckBox>("OverCapacityOnly")->setChecked(true);
    // The name is answered without an extension; the dialog's default extension gives "kunder.csv"
    // and, below, "kunder.pdf".
    m_dialogs->answer(path("kunder"));
    component<QAbstractButton>("ExportCustomersCsv")->click();

    QCOMPARE(m_dialogs->requests().last().defaultExtension, QStringLiteral("csv"));
    // Splitting on CRLF leaves an empty last element after the final line end, hence three parts
    // for a header and one row.
    const QStringList lines = QString::fromUtf8(readFile(path("kunder.csv"))).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.value(1), QStringLiteral("Beta;QMA;2024-03-05;2024-03-05;1;12;12;10;120;1;"));
    QCOMPARE(lines.size(), 3); // header, the one row shown, the last line's end

    m_dialogs->answer(path("kunder"));
    component<QAbstractButton>("PrintCustomersReport")->click();
    QCOMPARE(m_dialogs->requests().last().defaultExtension, QStringLiteral("pdf"));
    QVERIFY(readFile(path("kunder.pdf")).startsWith("%PDF"));
    QCOMPARE(m_messages->shown().size(), 1); // the unreadable file's, on opening
}

QTEST_MAIN(TestCustomersWindow)
#include "TestCustomersWindow.moc"
