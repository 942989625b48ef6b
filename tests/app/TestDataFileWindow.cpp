// The main window's data file and mail buttons under the offscreen platform: the dialogs
// answered in advance, the real archive, and a recording mail client put in place
// through $MAILER behind the real xdg-email, with a recording file manager.
#include "app/RadioGroup.h"
#include "app/UQMConcurrentUsers.h"
#include "platform/RegionalSettings.h"
#include "render/OverviewTexts.h"
#include "services/QuellmarTools.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/StatisticsDataFile.h"
#include "support/Components.h"
#include "support/FullFileSystem.h"
#include "support/MailRecorder.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace qm::stats;

namespace {

QDateTime at(int y, int m, int d, int h = 0)
{
    return qm::platform::naiveDateTime(QDate(y, m, d), QTime(h, 0));
}

// Table order after a refresh: programs descending, newest day first.
const QList<TDailyPeak> refreshOrder{
    {"BETA", at(2024, 3, 31, 9), 9}, {"ALFA", at(2024, 3, 30, 8), 4}, {"ALFA", at(2024, 3, 29, 8), 7}};

QStringList rowsOf(const TVirtualTable& table)
{
    QStringList rows;
    for (int row = 0; row < table.RecordCount(); ++row)
        rows << table.Value(row, 0).toString() + u'|' + table.Value(row, 2).toString();
    return rows;
}

// The rows the window's table shows, which its buttons write and mail.
QList<TDailyPeak> tableRows(const TVirtualTable& table)
{
    QList<TDailyPeak> rows;
    for (int row = 0; row < table.RecordCount(); ++row)
        rows.append(
            {table.Value(row, 0).toString(), table.Value(row, 1).toDateTime(), table.Value(row, 2).toInt()});
    return rows;
}

} // namespace

class TestDataFileWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void writesTheTableAsADataFile_data();
    void writesTheTableAsADataFile();
    void cancelledDialogsChangeNothing();
    void readsACustomerFile();
    void selectsFromACustomerFile();
    void namesWhatOfTheSecondEntryCouldNotBeRead();
    void anEmptyFileHidesTheStatisticsTab();
    void datesThatReadTwoWaysWarnAndTheFormCanBeChosen();
    void opensAFileFromOutside_data();
    void opensAFileFromOutside();
    void otherDroppedFilesAreRefused();
    void droppedFilesAndFoldersShowTheCustomers();
    void dialogsOpenInTheLastFolder();
    void failuresShowTheirSwedishMessage_data();
    void failuresShowTheirSwedishMessage();
    void writeFailureShowsItsMessage_data();
    void writeFailureShowsItsMessage();
    void mailsTheResultToTheVendor_data();
    void mailsTheResultToTheVendor();
    void mailClientFailureShowsTheMailError();
    void mailWithoutTemporaryFolderOpensNoMail();

private:
    template <class T = QWidget> T* component(const char* name)
    {
        return findComponent<T>(m_window.get(), name);
    }
    TQMVirtualTable& table() { return *component<TQMVirtualTable>("QMVirtualTable1"); }
    QString path(const char* name) const { return m_folder->filePath(QLatin1String(name)); }
    bool statisticsTabShown() const;
    // The state after a successful connect and refresh.
    void connectAndRefresh();
    void clickReadingFile(const QString& path);
    void writeCustomerFile(const QString& path);
    // Drags the URLs onto the window and drops them there; whether both were taken.
    bool dropOntoWindow(const QList<QUrl>& urls);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScriptedMessages> m_messages;
    std::unique_ptr<ScriptedFileDialogs> m_dialogs;
    // Created inside the test's own folder, so every test gets a fresh recorder.
    std::unique_ptr<MailRecorder> m_mail;
    std::unique_ptr<TfrmQMConcurrentUsersMain> m_window;
};

void TestDataFileWindow::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_messages = std::make_unique<ScriptedMessages>();
    m_dialogs = std::make_unique<ScriptedFileDialogs>();
    m_mail = std::make_unique<MailRecorder>(m_folder->path());
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
}

void TestDataFileWindow::cleanup()
{
    // The window goes first, before the scripted dialogs, messages and folder it may still use.
    m_window.reset();
    m_mail.reset();
    m_dialogs.reset();
    m_messages.reset();
    m_folder.reset();
}

// Looks the widgets up with findChild because component() is not const.
bool TestDataFileWindow::statisticsTabShown() const
{
    auto* pages = m_window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    return pages->isTabVisible(pages->indexOf(m_window->findChild<QWidget*>(QStringLiteral("TabSheet2"))));
}

void TestDataFileWindow::connectAndRefresh()
{
    // The write and mail buttons are enabled as a successful connect would leave them; a file read
    // from a customer disables them again.
    component("BitBtn1")->setEnabled(true);
    component("BitBtn5")->setEnabled(true);
    auto* programs = component<QListWidget>("CheckListBox1");
    // Three checkable programs, all unchecked, as after a connect.
    for (const char* program : {"ALFA", "BETA", "GAMMA"}) {
        auto* item = new QListWidgetItem(QLatin1String(program), programs);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    QList<TDailyPeak> madeOrder = refreshOrder;
    // The rows are handed over in the reverse of refreshOrder.
    std::reverse(madeOrder.begin(), madeOrder.end());
    m_window->ShowResult(qm::stats::statisticsResult(madeOrder, {}));
}

// An empty path answers the dialog as a cancel.
void TestDataFileWindow::clickReadingFile(const QString& file)
{
    component<TRadioGroup>("RadioGroup1")->Item(1)->click();
    m_dialogs->answer(file);
    component<QAbstractButton>("BitBtn6")->click();
}

void TestDataFileWindow::writesTheTableAsADataFile_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<int>("answer");
    // The idNo in the first row is never used, since no question is asked when no file exists.
    QTest::newRow("no older file: no question") << false << int(idNo);
    QTest::newRow("older file replaced when the user says so") << true << int(idYes);
    QTest::newRow("older file kept when the user says no") << true << int(idNo);
}

void TestDataFileWindow::writesTheTableAsADataFile()
{
    QFETCH(bool, older);
    QFETCH(int, answer);
    connectAndRefresh();
    if (older)
        writeFile(path("out.qmz"), "an older file");
    m_messages->answer(answer);

    // "out" gets the dialog's default extension, so both the question and the written file concern
    // out.qmz.
    m_dialogs->answer(path("out")); // typed without extension
    component<QAbstractButton>("BitBtn1")->click();

    QCOMPARE(m_dialogs->requests().size(), 1);
    const TFileDialogRequest request = m_dialogs->requests().first();
    QCOMPARE(request.filter, QStringLiteral("Samtidiga användare filer (*.qmz)"));
    QCOMPARE(request.fileName, QStringLiteral("qmconcurrentUsers.qmz"));
    QCOMPARE(request.defaultExtension, QStringLiteral("qmz"));
    QCOMPARE(m_messages->shown().size(), older ? 1 : 0);
    if (older) {
        QCOMPARE(m_messages->shown()[0].caption, QStringLiteral("Fråga"));
        QCOMPARE(m_messages->shown()[0].text, QStringLiteral("Filen finns redan. Vill du ersätta den?"));
        QCOMPARE(m_messages->shown()[0].flags, unsigned(mbYesNo | mbIconQuestion));
    }
    // With an older file and the answer no, the old bytes must be untouched; otherwise the file
    // holds exactly the shown rows' text.
    if (older && answer == idNo) {
        QCOMPARE(readFile(path("out.qmz")), QByteArray("an older file"));
    } else {
        qm::archive::TZLBArchive archive;
        QCOMPARE(readStatisticsDataFile(archive, path("out.qmz")), statisticsTextOf(tableRows(table())));
    }
}

void TestDataFileWindow::cancelledDialogsChangeNothing()
{
    connectAndRefresh();
    // No answer is queued for the write dialog, so it is cancelled as well.
    component<QAbstractButton>("BitBtn1")->click();
    clickReadingFile(QString());
    QCOMPARE(m_dialogs->requests().size(), 2);
    // The reading dialog suggests no file name, unlike the write dialog's default name.
    QCOMPARE(m_dialogs->requests().last().fileName, QString());
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(table().RecordCount(), 3);
    QCOMPARE(QDir(m_folder->path()).entryList({QStringLiteral("*.qmz")}), QStringList());
}

void TestDataFileWindow::writeCustomerFile(const QString& file)
{
    qm::archive::TZLBArchive archive;
    // Written without customer information, as a plain data file.
    saveStatisticsRows(archive, refreshOrder, file);
}

bool TestDataFileWindow::dropOntoWindow(const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_window.get(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_window.get(), &drop);
    QCoreApplication::processEvents();
    return enter.isAccepted() && drop.isAccepted();
}

void TestDataFileWindow::readsACustomerFile()
{
    writeCustomerFile(path("customer.qmz"));

    clickReadingFile(path("customer.qmz"));

    QVERIFY(m_messages->shown().isEmpty());
    // The rows appear in the file's order, not refreshOrder's. Label8 counts the three rows.
    QCOMPARE(rowsOf(table()), (QStringList{"ALFA|7", "ALFA|4", "BETA|9"}));
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("3"));
    QVERIFY(statisticsTabShown());
    // Rows read from a customer file cannot be written or mailed on.
    QVERIFY(!component("BitBtn1")->isEnabled());
    QVERIFY(!component("BitBtn5")->isEnabled());
}

// The selection offers the file's programs and days, and "Uppdatera" selects from the
// file's rows; the overview counts the customer's licences, as its file gives them.
void TestDataFileWindow::selectsFromACustomerFile()
{
    TCustomerInfo info;
    info.customer = QStringLiteral("Kund & Co");
    info.capacities.insert(QStringLiteral("ALFA"), 5);
    qm::archive::TZLBArchive archive;
    saveStatisticsRows(archive, refreshOrder, path("customer.qmz"), info);

    clickReadingFile(path("customer.qmz"));

    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(m_window->windowTitle(),
             QStringLiteral("Quellmar samtidiga användarstatistik   version 1.1 – Kund & Co (customer.qmz)"));
    auto* pages = component<QTabWidget>("PageControl1");
    QCOMPARE(pages->tabText(pages->indexOf(component("TabSheet2"))),
             QStringLiteral("Statistik – Kund && Co (customer.qmz)")); // no shortcut letter
    auto* programs = component<QListWidget>("CheckListBox1");
    // Only the file's two programs are offered, and the date range spans the file's first to last
    // day.
    QCOMPARE(programs->count(), 2);
    QCOMPARE(programs->item(0)->text(), QStringLiteral("ALFA"));
    QCOMPARE(component<QDateEdit>("DateTimePicker1")->date(), QDate(2024, 3, 29));
    QCOMPARE(component<QDateEdit>("DateTimePicker2")->date(), QDate(2024, 3, 31));
    QAbstractItemModel* sizing = component<QTableView>("SizingGrid")->model();
    QCOMPARE(sizing->index(0, qm::render::scCapacity).data().toString(), QStringLiteral("5"));

    // Moving the start one day later drops ALFA's 7, leaving ALFA 4 and BETA 9. Checking BETA then
    // leaves only BETA's 9.
    component<QDateEdit>("DateTimePicker1")->setDate(QDate(2024, 3, 30));
    component<QAbstractButton>("BitBtn4")->click();
    QCOMPARE(rowsOf(table()), (QStringList{"ALFA|4", "BETA|9"}));
    programs->item(1)->setCheckState(Qt::Checked);
    component<QAbstractButton>("BitBtn4")->click();
    QCOMPARE(rowsOf(table()), QStringList{"BETA|9"});
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("1"));
    QVERIFY(component<QLabel>("lblOutdatedResult")->isHidden());
    QVERIFY(m_messages->shown().isEmpty());

    // Another file's rows are selected from, not the first one's.
    saveStatisticsRows(archive, {{"GAMMA", at(2024, 5, 1, 7), 3}}, path("other.qmz"));
    clickReadingFile(path("other.qmz"));
    component<QAbstractButton>("BitBtn4")->click();
    QCOMPARE(rowsOf(table()), QStringList{"GAMMA|3"});
}

// A second entry that cannot be read whole costs the rows nothing; the window says what
// could not be read.
void TestDataFileWindow::namesWhatOfTheSecondEntryCouldNotBeRead()
{
    qm::archive::TZLBArchive archive;
    writeStatisticsDataFile(archive, path("customer.qmz"), statisticsTextOf(refreshOrder),
                            "format=1\r\ncapacity=many;ALFA\r\n");

    clickReadingFile(path("customer.qmz"));

    QCOMPARE(table().RecordCount(), 3);
    QCOMPARE(m_messages->shown().size(), 1);
    const QString text = m_messages->shown()[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Uppgifterna om kunden i filen \"customer.qmz\" kunde inte läsas "
                                            "helt; raderna visas ändå.\r")) &&
                 text.contains(QStringLiteral("Rad 2 i kundinfo.txt")),
             qPrintable(text));
}

void TestDataFileWindow::anEmptyFileHidesTheStatisticsTab()
{
    connectAndRefresh();
    // The tab is made visible first, so hiding it can only come from reading the empty file.
    component<QTabWidget>("PageControl1")->setTabVisible(1, true);
    qm::archive::TZLBArchive archive;
    saveStatisticsRows(archive, {}, path("empty.qmz"));

    clickReadingFile(path("empty.qmz"));

    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(table().RecordCount(), 0);
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("0"));
    QVERIFY(!statisticsTabShown());
}

// 10/11/2024 is a date to day-first and month-first readers alike: the window says which
// form it read the file in, and the form chosen beside the button reads it again.
void TestDataFileWindow::datesThatReadTwoWaysWarnAndTheFormCanBeChosen()
{
    qm::archive::TZLBArchive archive;
    // One row whose date has a day and a month that are both 12 or less, so it reads two ways.
    writeStatisticsDataFile(archive, path("twoways.qmz"),
                            "P\xA4"
                            "10/11/2024\xA4"
                            "1\xA4\r\n");
    const auto shownDate = [this] {
        return table().Value(0, 1).toDateTime().date();
    };

    clickReadingFile(path("twoways.qmz"));

    QCOMPARE(m_messages->shown().size(), 1);
    const QString warning = m_messages->shown()[0].text;
    QVERIFY2(warning.contains(u"brittisk") && warning.contains(u"amerikansk"), qPrintable(warning));
    // The first reading is day first, giving 10 November.
    QCOMPARE(shownDate(), QDate(2024, 11, 10));

    auto* forms = component<QComboBox>("DateFormBox");
    QVERIFY(forms->isEnabled());
    forms->setCurrentIndex(forms->findData(QStringLiteral("us")));
    // The change is signalled as a user's choice would be. Reading again month first gives 11
    // October, with no second warning and the count still 1.
    emit forms->activated(forms->currentIndex());

    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(shownDate(), QDate(2024, 10, 11));
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("1"));
}

void TestDataFileWindow::opensAFileFromOutside_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("named on the command line") << false;
    QTest::newRow("dropped onto the window") << true;
}

void TestDataFileWindow::opensAFileFromOutside()
{
    QFETCH(bool, dropped);
    connectAndRefresh();
    // A space in the name and an upper-case extension are still taken as a data file.
    const QString file = path("Kund AB.QMZ");
    writeCustomerFile(file);

    if (dropped) {
        // Only one of the two dropped files is a data file; the drop as a whole is still accepted.
        QVERIFY(dropOntoWindow({QUrl::fromLocalFile(path("notes.txt")), QUrl::fromLocalFile(file)}));
    } else {
        m_window->OpenCustomerFile(file);
    }

    // As "Välj fil från kund..." in "Fil från kund" mode, without its dialog.
    QVERIFY(m_dialogs->requests().isEmpty());
    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(component<TRadioGroup>("RadioGroup1")->ItemIndex(), 1);
    QVERIFY(component("BitBtn6")->isEnabled());
    QVERIFY(!component("GroupBox2")->isEnabled());
    QCOMPARE(rowsOf(table()), (QStringList{"ALFA|7", "ALFA|4", "BETA|9"}));
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("3"));
    QVERIFY(statisticsTabShown());
    // Unlike reading through the dialog without a connect, the write button keeps the state the
    // connect gave it.
    QVERIFY(component("BitBtn1")->isEnabled()); // as the connect left it
}

void TestDataFileWindow::otherDroppedFilesAreRefused()
{
    QMimeData data;
    // Neither URL is a local data file, one being a text file and the other a web address, so the
    // drag is refused and the mode stays at its first item.
    data.setUrls({QUrl::fromLocalFile(path("notes.txt")), QUrl(QStringLiteral("https://example.org/a.qmz"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(component<TRadioGroup>("RadioGroup1")->ItemIndex(), 0);
}

// Several files, or a folder, dropped at once are the vendor's customers side by side.
void TestDataFileWindow::droppedFilesAndFoldersShowTheCustomers()
{
    QVERIFY(QDir().mkpath(path("kunder")));
    for (const char* name : {"kunder/a.qmz", "kunder/b.qmz", "c.qmz"})
        writeCustomerFile(path(name));
    QVERIFY(dropOntoWindow({QUrl::fromLocalFile(path("kunder")), QUrl::fromLocalFile(path("c.qmz"))}));

    QVERIFY(m_messages->shown().isEmpty());
    auto* pages = component<QTabWidget>("PageControl1");
    QCOMPARE(pages->currentWidget(), component("TabSheet7"));
    QCOMPARE(component<QTableView>("CustomerTable")->model()->rowCount(), 6); // 3 customers, 2 programs
}

void TestDataFileWindow::dialogsOpenInTheLastFolder()
{
    connectAndRefresh();
    QVERIFY(QDir().mkpath(path("kunder")));
    // The first dialog's folder, kunder, becomes the last folder even though that file does not
    // exist.
    clickReadingFile(path("kunder/missing.qmz"));
    m_dialogs->answer(QString());
    component<QAbstractButton>("BitBtn1")->click();
    m_dialogs->answer(path("ut.qmz"));
    // Only a completed save moves the last folder, here to the test folder, which the next reading
    // dialog then opens in.
    component<QAbstractButton>("BitBtn1")->click();
    clickReadingFile(QString());

    QCOMPARE(m_dialogs->requests().size(), 4);
    QCOMPARE(m_dialogs->requests()[1].folder, path("kunder"));
    QCOMPARE(m_dialogs->requests()[1].fileName, QStringLiteral("qmconcurrentUsers.qmz"));
    QCOMPARE(m_dialogs->requests()[2].folder, path("kunder")); // a cancel changes nothing
    QCOMPARE(m_dialogs->requests()[3].folder, m_folder->path());
}

void TestDataFileWindow::failuresShowTheirSwedishMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rowsBefore");
    // A null byte array means no file is written at all, while an empty but non-null one writes a
    // zero-length file; the isNull check tells the two apart.
    QTest::newRow("missing file, rows kept") << QByteArray() << true;
    QTest::newRow("not an archive, rows kept") << QByteArray("P\xA4"
                                                             "2009-03-26\xA4"
                                                             "7\xA4\r\n")
                                               << true;
    QTest::newRow("empty file, table empty") << QByteArray("") << false;
}

void TestDataFileWindow::failuresShowTheirSwedishMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rowsBefore);
    if (rowsBefore)
        connectAndRefresh();
    if (!bytes.isNull()) {
        QFile file(path("bad.qmz"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The row count label must be the same after the failure.
    const QString before = component<QLabel>("Label8")->text();

    clickReadingFile(path("bad.qmz"));

    QCOMPARE(m_messages->shown().size(), 1);
    const QString named =
        QStringLiteral("Det gick inte att läsa data från filen!\r\rFilen \"%1\" kunde inte läsas: ")
            .arg(path("bad.qmz"));
    // The fixed prefix must be followed by a non-empty reason.
    QVERIFY2(m_messages->shown()[0].text.startsWith(named) &&
                 m_messages->shown()[0].text.size() > named.size(),
             qPrintable(m_messages->shown()[0].text));
    // Rows from the last successful operation stay: three after a refresh, none when there was
    // none.
    QCOMPARE(table().RecordCount(), rowsBefore ? 3 : 0);
    // Rows of the last operation that succeeded stay, marked as such; none, no mark.
    auto* mark = component<QLabel>("lblOutdatedResult");
    QCOMPARE(!mark->isHidden(), rowsBefore);
    if (rowsBefore)
        QCOMPARE(mark->text(), QStringLiteral("Inaktuellt: filen bad.qmz kunde inte läsas"));
    QCOMPARE(component<QLabel>("Label8")->text(), before);
    QCOMPARE(statisticsTabShown(), rowsBefore);
}

void TestDataFileWindow::writeFailureShowsItsMessage_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("no such folder") << false;
    QTest::newRow("full disk, the older file kept") << true;
}

void TestDataFileWindow::writeFailureShowsItsMessage()
{
    QFETCH(bool, fullDisk);
    connectAndRefresh();
    QString target = path("no/such/folder/out.qmz");
    std::optional<FullFileSystem> disk;
    if (fullDisk) {
        disk.emplace(path("disk"));
        QM_REQUIRE_FULL_FILE_SYSTEM(*disk);
        target = disk->filePath(QStringLiteral("out.qmz"));
        writeFile(target, "an older file");
        disk->fill();
        // The yes answers the replace question, so the full-disk row shows two messages, the
        // question and then the failure.
        m_messages->answer(idYes);
    }
    m_dialogs->answer(target);
    component<QAbstractButton>("BitBtn1")->click();
    QCOMPARE(m_messages->shown().size(), fullDisk ? 2 : 1);
    const QString shown = m_messages->shown().last().text;
    QVERIFY2(shown.startsWith(QStringLiteral("Det gick inte att skapa ut-datafilen!\r\r")) &&
                 shown.contains(target),
             qPrintable(shown));
    if (fullDisk)
        QCOMPARE(readFile(target), QByteArray("an older file"));
    QCOMPARE(table().RecordCount(), 3);
}

void TestDataFileWindow::mailsTheResultToTheVendor_data()
{
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("storedMailbox");
    QTest::addColumn<QString>("mailbox");
    // The mail names the programs of the rows it sends, not the checks changed since.
    QTest::newRow("other programs checked, default mailbox")
        << QStringList{"ALFA", "GAMMA"} << QString() << "support@quellmar.se";
    QTest::newRow("no program checked, mailbox from the settings") << QStringList{} << "statistik@example.org"
                                                                   << "statistik@example.org";
}

void TestDataFileWindow::mailsTheResultToTheVendor()
{
    QFETCH(QStringList, checked);
    QFETCH(QString, storedMailbox);
    QFETCH(QString, mailbox);
    // The subject and body name the programs of the shown rows, BETA then ALFA, whatever is
    // checked afterwards.
    const QString programs = QStringLiteral("BETA, ALFA");
    InitPaths();
    if (!storedMailbox.isEmpty())
        WriteSetting(QStringLiteral("Mail"), QStringLiteral("VendorMailbox"), storedMailbox);
    connectAndRefresh();
    for (const QString& program : checked)
        component<QListWidget>("CheckListBox1")
            ->findItems(program, Qt::MatchExactly)[0]
            ->setCheckState(Qt::Checked);
    // An older file at the attachment's path must be replaced: the comparison at the end reads the
    // table's rows from it.
    QFile stale(GetTempFolder() + QStringLiteral("qmconcurrentUsers.qmz"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("from an earlier send");
    stale.close();

    component<QAbstractButton>("BitBtn5")->click();

    // The client in $MAILER gets a mailto: URI, which carries no file: the user is shown
    // where it is, in the file manager too.
    const QString attachment = GetTempFolder() + QStringLiteral("qmconcurrentUsers.qmz");
    QCOMPARE(m_messages->shown().size(), 1);
    QVERIFY2(m_messages->shown()[0].text.endsWith(QStringLiteral("Bifoga filen för hand:\r\r") + attachment),
             qPrintable(m_messages->shown()[0].text));
    QTRY_COMPARE(m_mail->opened(), QStringList{QFileInfo(attachment).absolutePath()});
    QVERIFY(m_mail->composed());
    const ComposedMail mail = m_mail->composedMail();
    QCOMPARE(mail.to, QStringList{mailbox});
    QVERIFY(mail.cc.isEmpty() && mail.bcc.isEmpty());
    QCOMPARE(mail.subject, QStringLiteral("Information om samtidiga användare i ") + programs);
    QCOMPARE(
        QString(mail.body).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n'),
        (QStringList{"Hej Quellmar!", "",
                     QStringLiteral("Bifogat finns information om våra samtidiga använda licenser för ") +
                         programs,
                     "", "", "Med vänlig hälsning", "(Skriv kliniknamn och konaktinfo här)"}));
    QCOMPARE(mail.attach, QStringList());
    qm::archive::TZLBArchive archive;
    QCOMPARE(readStatisticsDataFile(archive, attachment), statisticsTextOf(tableRows(table())));
}

void TestDataFileWindow::mailClientFailureShowsTheMailError()
{
    connectAndRefresh();
    // The window's message carries its own code (1), not the client's exit status.
    m_mail->failWith(4); // the mail client failed, as a dismissed compose window does
    component<QAbstractButton>("BitBtn5")->click();
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown()[0].text, QStringLiteral("Error sending mail (1)."));
    QCOMPARE(m_messages->shown()[0].flags, unsigned(mbOk | mbIconStop));
}

void TestDataFileWindow::mailWithoutTemporaryFolderOpensNoMail()
{
    connectAndRefresh();
    QFile blocker(path("a-file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    // The guard puts TMPDIR back even if a check fails. While it points at a plain file no
    // temporary folder can be made, so the send stops before any mail is composed.
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", temporaryFolder); });
    qputenv("TMPDIR", QFile::encodeName(path("a-file")));
    component<QAbstractButton>("BitBtn5")->click();
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown()[0].text,
             QStringLiteral("Det gick inte att skicka e-brevet!\r\rUnable to generate temporary path"));
    QVERIFY(!m_mail->composed());
}

QTEST_MAIN(TestDataFileWindow)
#include "TestDataFileWindow.moc"
