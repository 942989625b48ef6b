// The statistics workflow through the main window under the offscreen platform: choose
// the data provider, connect, check programs, refresh, and read the grid, the count and
// the chart's points; and the messages and window states of a failed connect and a
// failed refresh. The database is a real SQLite file reached through a data link.
#include "app/UQMConcurrentUsers.h"
#include "render/OverviewTexts.h"
#include "render/ProgramColours.h"
#include "render/StatisticsChart.h"
#include "services/DataLinkFile.h"
#include "services/QuellmarTools.h"
#include "services/SettingsTable.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/StatisticsChartPoints.h"
#include "support/Components.h"
#include "support/LicenseLogDatabase.h"
#include "support/QmtoolRun.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QValueAxis>
#include <functional>
#include <memory>

namespace {

// The site of the test's data provider, whose licences owned the overview keeps.
const qm::stats::TSiteLicences testSite{QStringLiteral("Test.udl")};

// Seven samples over three programs and five days (2024-03-29 to 2024-04-02). Grouped by program
// and day they give five rows, which is the count "5" the tests expect from an unfiltered refresh;
// BETA's day peaks are 6 and 8.
const QList<LicenseSample> samples{
    {"ALFA", "2024-03-29 08:00:00", 3},   {"ALFA", "2024-03-29 12:00:00", 7},
    {"ALFA", "2024-03-31 02:30:00", 4},   {"BETA", "2024-03-31 00:00:00", 6},
    {"BETA", "2024-04-02 23:59:59", 8},   {"O'HARA", "2024-03-30 10:00:00", 5},
    {"O'HARA", "2024-03-30 11:00:00", 2},
};

// Installs a data link to the connection string as the default data provider.
void installDefaultDataLink(const QString& connectionString)
{
    // InitPaths runs first so DataLinksDir is set before the path is built from it and the folder
    // is created.
    InitPaths();
    const QString path = DataLinksDir + QStringLiteral("Test.udl");
    QDir().mkpath(DataLinksDir);
    TDataLinkFile dataLink = TDataLinkFile::parse(QByteArray());
    // The link's properties are replaced wholesale by the parsed connection string, so nothing
    // from the parsed empty link is kept.
    dataLink.properties() = qm::platform::OleDbConnectionString::parse(connectionString);
    dataLink.write(path);
    // The setting names the written file, so the window and any later connect use this link as the
    // default data provider.
    WriteSetting(QmSettings::DefaultDataProvider, path);
}

} // namespace

// Each slot runs between init and cleanup, so every test starts from a fresh database file, a
// fresh data link and a newly built, shown window.
class TestStatisticsWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void chooseCancelledKeepsTheDataProvider();
    void connectCheckAndRefresh();
    void failedConnectLeavesTheWindow();
    void failedRefreshKeepsTheCount();
    void emptiedMinimumCountsAsOne();
    void overviewFollowsTheTableAndExports();
    void chartFollowsTheConnectionAndThePeriod();
    void reportHeaderIsTheSameAsQmtools();
    void f5RefreshesOnTheStatisticsTab();
    void changedSelectionMarksTheResultOutdated();
    void newConnectionClearsTheShownResult();
    void tabWalksTheStatisticsTab();
    void reversedDaysAreRefusedBeforeAnyWork();
    void dateTypedAfterAClickIsTakenAsTyped();
    void defaultSizeIsTheSmallestAndShowsEnough();

private:
    // Looks up a child of the window by object name; every test reaches the window's controls this
    // way rather than through members of the window class.
    template <class T> T* component(const char* name) const { return findComponent<T>(m_window.get(), name); }
    bool statisticsTabVisible() const;
    void connectToDatabase();
    void checkPrograms(const QStringList& programs);
    void activate();
    // The result counts as outdated exactly when the label lblOutdatedResult is not hidden; the
    // label's text then gives the reason.
    bool outdated() const { return !component<QWidget>("lblOutdatedResult")->isHidden(); }

    // Owns the SQLite log the data link points at; tests call dropTable on it to make the next
    // query fail.
    std::unique_ptr<LicenseLogDatabase> m_log;
    // Records the messages the window shows instead of letting them block, so tests can read their
    // count and text.
    std::unique_ptr<ScriptedMessages> m_messages;
    std::unique_ptr<TfrmQMConcurrentUsersMain> m_window;
};

// The order matters: the samples are written before the link to the database is installed, and
// both exist before the window is built, so the window meets a database and a default provider
// already in place.
void TestStatisticsWindow::init()
{
    // init runs before every test, so each test gets a new log with the same seven samples.
    m_log = std::make_unique<LicenseLogDatabase>();
    m_log->insert(samples);
    installDefaultDataLink(m_log->connectionString());
    m_messages = std::make_unique<ScriptedMessages>();
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
    m_window->show();
}

// Members are released in the reverse order of their creation: the window first, while the message
// recorder and the database it may still use are alive.
void TestStatisticsWindow::cleanup()
{
    m_window.reset();
    m_messages.reset();
    m_log.reset();
}

// True when TabSheet2's page is a visible tab of PageControl1; the tests expect it to be visible
// after a connect.
bool TestStatisticsWindow::statisticsTabVisible() const
{
    auto* pages = component<QTabWidget>("PageControl1");
    return pages->isTabVisible(pages->indexOf(component<QWidget>("TabSheet2")));
}

void TestStatisticsWindow::connectToDatabase()
{
    // After this click the tests expect the program list filled and the date pickers set from the
    // log, or a recorded message when the connect fails.
    component<QAbstractButton>("BitBtn2")->click();
}

void TestStatisticsWindow::checkPrograms(const QStringList& programs)
{
    // Each name must be an exact item text in the list, because the first match is taken unchecked
    // for emptiness.
    auto* list = component<QListWidget>("CheckListBox1");
    for (const QString& program : programs)
        list->findItems(program, Qt::MatchExactly).first()->setCheckState(Qt::Checked);
}

void TestStatisticsWindow::chooseCancelledKeepsTheDataProvider()
{
    // The timer is queued before the click because the click opens a modal dialog whose own event
    // loop runs it. The timer then rejects whichever modal dialog is active, which stands for the
    // user cancelling.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    component<QAbstractButton>("BitBtn3")->click();

    // After the cancel, both the global provider file and the label still name the installed link.
    QCOMPARE(DataProviderFile, DataLinksDir + QStringLiteral("Test.udl"));
    QCOMPARE(component<QLabel>("lblDataProvider")->text(), QStringLiteral("Test.udl"));
}

void TestStatisticsWindow::connectCheckAndRefresh()
{
    // After a connect and before any refresh, no message has been shown, the buttons are enabled,
    // and no program is checked.
    connectToDatabase();

    QVERIFY(m_messages->shown().isEmpty());
    QVERIFY(statisticsTabVisible());
    QVERIFY(component<QAbstractButton>("BitBtn1")->isEnabled());
    QVERIFY(component<QAbstractButton>("BitBtn5")->isEnabled());
    auto* list = component<QListWidget>("CheckListBox1");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(1)->text(), QStringLiteral("BETA"));
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    // The pickers default to the first and last days found in the log: 2024-03-29 and 2024-04-02.
    QCOMPARE(component<QDateEdit>("DateTimePicker1")->date(), QDate(2024, 3, 29));
    QCOMPARE(component<QDateEdit>("DateTimePicker2")->date(), QDate(2024, 4, 2));

    checkPrograms({"ALFA", "O'HARA"});
    // With a minimum of 4, ALFA keeps its day peaks 7 and 4 and drops its 3, O'HARA keeps 5, and
    // BETA is unchecked. That leaves the three rows the count and grid show.
    component<QSpinBox>("SpinEdit1")->setValue(4);
    component<QAbstractButton>("BitBtn4")->click();
    // Lets queued updates run before the grid and chart are read.
    QCoreApplication::processEvents();

    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("3"));
    const QAbstractItemModel* grid = component<QTableView>("wwDBGrid1")->model();
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->index(0, 0).data().toString(), QStringLiteral("O'HARA"));
    QCOMPARE(grid->index(2, 2).data().toInt(), 7);
    // Builds a UTC moment and converts it with the same chartTime function, so points can be
    // compared with the series' x values.
    const auto stamp = [](int day, int hour, int minute) {
        return qm::stats::chartTime(QDateTime(QDate(2024, 3, day), QTime(hour, minute), QTimeZone::utc()));
    };
    // One line per checked program.
    const QChart* chart = component<QChartView>("DBChart1")->chart();
    QCOMPARE(chart->series().size(), 2);
    auto* alfa = qobject_cast<QLineSeries*>(chart->series().first());
    QCOMPARE(alfa->name(), QStringLiteral("ALFA"));
    // ALFA's 29 March point carries the day's peak of 7 at 08:00, the day's first sample, not at
    // 12:00 where the 7 was logged.
    QCOMPARE(alfa->points(), (QList<QPointF>{QPointF(stamp(29, 8, 0), 7), QPointF(stamp(31, 2, 30), 4)}));
    auto* ohara = qobject_cast<QLineSeries*>(chart->series().last());
    QCOMPARE(ohara->name(), QStringLiteral("O'HARA"));
    QCOMPARE(ohara->points(), QList<QPointF>{QPointF(stamp(30, 10, 0), 5)});
    // The user count's axis runs from 0 to a round number above the peak of 7, in
    // whole round steps.
    const auto* users = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
    QCOMPARE(users->min(), 0.0);
    // A peak of 7 gives an axis from 0 to 8 in steps of 2.
    QCOMPARE(users->max(), 8.0);
    QCOMPARE(users->tickInterval(), 2.0);
}

void TestStatisticsWindow::failedConnectLeavesTheWindow()
{
    connectToDatabase();
    // A successful refresh first, so the grid holds the five rows that must survive the failed
    // connect.
    component<QAbstractButton>("BitBtn4")->click();
    const QString missing =
        QStringLiteral("Provider=SQLite;Data Source=%1/missing.sqlite;Initial Catalog=licenses")
            .arg(QDir::currentPath());
    // The link is rewritten to point at a file that does not exist in the working directory.
    installDefaultDataLink(missing);
    // Clearing the global connection string and resetting the provider file makes the next connect
    // start from the rewritten link.
    ConnectionString.clear();
    DataProviderFile = DataLinksDir + QStringLiteral("Test.udl");
    connectToDatabase();

    QCOMPARE(m_messages->shown().size(), 1);
    const QString text = m_messages->shown().first().text;
    // Only the start is compared, because the message continues past the two carriage returns with
    // the database's own text.
    QVERIFY2(
        text.startsWith(QStringLiteral("Det gick inte att ansluta till databasen %1/missing.sqlite: licenses "
                                       "med användarnamnet dbgast\r\r")
                            .arg(QDir::currentPath())),
        qPrintable(text));
    QVERIFY(statisticsTabVisible());
    QVERIFY(component<QAbstractButton>("BitBtn1")->isEnabled());
    // The earlier database's rows stay, marked.
    QCOMPARE(component<QTableView>("wwDBGrid1")->model()->rowCount(), 5);
    QVERIFY(outdated());
    QCOMPARE(component<QLabel>("lblOutdatedResult")->text(),
             QStringLiteral("Inaktuellt: anslutningen till databasen misslyckades"));

    // "Uppdatera" is still offered; it says why it cannot refresh.
    component<QAbstractButton>("BitBtn4")->click();
    // A refresh with no connection adds a second message and changes the outdated reason to the
    // refresh failure.
    QCOMPARE(m_messages->shown().size(), 2);
    QCOMPARE(m_messages->shown().last().text,
             QStringLiteral("Det gick inte att uppdatera statistiken!\r\rIngen anslutning till databasen."));
    QCOMPARE(component<QLabel>("lblOutdatedResult")->text(),
             QStringLiteral("Inaktuellt: uppdateringen misslyckades"));
}

void TestStatisticsWindow::failedRefreshKeepsTheCount()
{
    connectToDatabase();
    component<QAbstractButton>("BitBtn4")->click();
    // An unfiltered refresh counts all five program-day rows.
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("5"));
    // Dropping the table makes the next query fail inside the database, not in the connect.
    m_log->dropTable();
    component<QAbstractButton>("BitBtn4")->click();

    QCOMPARE(m_messages->shown().size(), 1);
    // The message starts with the provider's file name and the database's reply; the rest of that
    // reply is not compared.
    QVERIFY2(m_messages->shown().first().text.startsWith(QStringLiteral(
                 "Det gick inte att uppdatera statistiken!\r\rDatabasen bakom dataleverantören "
                 "\"Test.udl\" svarade: no such table")),
             qPrintable(m_messages->shown().first().text));
    // After the failed refresh, the count, the grid and the outdated mark keep the last good
    // result.
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("5"));
    QCOMPARE(component<QTableView>("wwDBGrid1")->model()->rowCount(), 5);
    QVERIFY(outdated());
    QCOMPARE(component<QLabel>("lblOutdatedResult")->text(),
             QStringLiteral("Inaktuellt: uppdateringen misslyckades"));
}

void TestStatisticsWindow::emptiedMinimumCountsAsOne()
{
    connectToDatabase();
    auto* minimum = component<QSpinBox>("SpinEdit1");
    // At 9 no row would pass, since the highest peak is 8; the value is set first so that clearing
    // the edit is a real change.
    minimum->setValue(9);
    minimum->findChild<QLineEdit*>()->clear();
    // The focus-out is sent by hand because the spin box commits its text on leaving focus, as it
    // does when the user clicks "Uppdatera".
    QFocusEvent leaving(QEvent::FocusOut, Qt::MouseFocusReason); // as clicking "Uppdatera" does
    QApplication::sendEvent(minimum, &leaving);
    component<QAbstractButton>("BitBtn4")->click();

    // The emptied field reads as 1, so every day peak passes and the count is again all five rows.
    QCOMPARE(minimum->value(), 1);
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("5"));
}

// The "Översikt" tab after "Uppdatera": both tables, a licence number typed into the
// sizing table reaching the chart and the settings, and the exports through the tab's buttons.
void TestStatisticsWindow::overviewFollowsTheTableAndExports()
{
    // The sizing grid is checked right after an unfiltered refresh, so it holds one row per
    // program for all three programs.
    connectToDatabase();
    component<QAbstractButton>("BitBtn4")->click();
    QCoreApplication::processEvents();

    auto* sizingView = component<QTableView>("SizingGrid");
    QAbstractItemModel* sizing = sizingView->model();
    QCOMPARE(sizing->rowCount(), 3);
    QCOMPARE(sizing->headerData(1, Qt::Vertical).toString(), QStringLiteral("BETA"));
    // The program column is hidden because the vertical header names each row.
    QVERIFY(sizingView->isColumnHidden(qm::render::scProgram)); // the row titles name the programs
    auto* statisticsChart = component<TStatisticsChart>("StatisticsChart1");
    // Double-clicking BETA's row header sets the chart's forward program; a second double-click on
    // the same row clears it.
    emit sizingView->verticalHeader()->sectionDoubleClicked(1);
    QCOMPARE(statisticsChart->ForwardProgram(), QStringLiteral("BETA"));
    emit sizingView->verticalHeader()->sectionDoubleClicked(1);
    QVERIFY(statisticsChart->ForwardProgram().isEmpty());
    QAbstractItemModel* periods = component<QTableView>("PeriodGrid")->model();
    // In months there are four rows, and in years there are three (one per program), since every
    // sample falls in 2024.
    QCOMPARE(periods->rowCount(), 4); // months: ALFA 2024-03, BETA 2024-03 and 2024-04, O'HARA 2024-03
    component<QComboBox>("cbPeriod")->setCurrentText(QStringLiteral("År"));
    QCOMPARE(periods->rowCount(), 3);

    // Typing 7 as BETA's licence number gives a peak share of 8/7 ≈ 1.143, shown as "114 %", and
    // stores 7 for BETA under the test site.
    QVERIFY(sizing->setData(sizing->index(1, qm::render::scCapacity), QStringLiteral("7")));
    QCOMPARE(sizing->index(1, qm::render::scPeakPercent).data().toString(), QStringLiteral("114 %"));
    QCOMPARE(qm::stats::storedCapacity(testSite, QStringLiteral("BETA")), std::optional<int>(7));
    // Text that is not a number is refused, and the earlier 7 stays.
    QVERIFY(!sizing->setData(sizing->index(1, qm::render::scCapacity), QStringLiteral("sju")));
    QCOMPARE(sizing->index(1, qm::render::scCapacity).data().toString(), QStringLiteral("7"));
    const QChart* chart = component<QChartView>("DBChart1")->chart();
    // Once a capacity is set, the chart holds a line series named Capacity2.
    QVERIFY(chart->findChild<QLineSeries*>(QStringLiteral("Capacity2")));

    QTemporaryDir folder;
    ScriptedFileDialogs dialogs;
    // The scripted dialog answers the next save dialog with this path, and the menu's last action
    // writes the sizing table there.
    dialogs.answer(folder.filePath(QStringLiteral("dimensionering.csv")));
    component<QPushButton>("btnSaveCsv")->menu()->actions().last()->trigger();
    const QByteArray csv = readFile(folder.filePath(QStringLiteral("dimensionering.csv")));
    // The file starts with the UTF-8 byte-order mark and a semicolon header, and has CRLF line
    // ends. BETA's row ends with its capacity 7, a 1 and the share 114.
    QVERIFY2(csv.startsWith("\xEF\xBB\xBFprogram;days;") && csv.contains("\r\nBETA;2;8;8;8;6;7;1;114\r\n"),
             csv.constData());

    // The answer has no extension, and the report is expected at that name with ".pdf" appended.
    dialogs.answer(folder.filePath(QStringLiteral("rapport")));
    component<QAbstractButton>("btnPrintReport")->click();
    QVERIFY(readFile(folder.filePath(QStringLiteral("rapport.pdf"))).startsWith("%PDF"));
    QVERIFY(m_messages->shown().isEmpty());
    // The stored capacity lives in the settings beyond the window, so it is cleared here to leave
    // no licence number for later tests.
    qm::stats::storeCapacity(testSite, QStringLiteral("BETA"), std::nullopt);
}

// A program's colour is fixed among all of the connection's programs, whichever are
// checked, and the chart draws by the period chosen on "Översikt".
void TestStatisticsWindow::chartFollowsTheConnectionAndThePeriod()
{
    connectToDatabase();
    // Only BETA is checked, so the chart's programs differ from the connection's full list.
    checkPrograms({QStringLiteral("BETA")});
    component<QAbstractButton>("BitBtn4")->click();
    QCoreApplication::processEvents();

    // The list's texts in their order are the connection's programs, the list the colours are
    // fixed against.
    QStringList all;
    const auto* list = component<QListWidget>("CheckListBox1");
    for (int row = 0; row < list->count(); ++row)
        all.append(list->item(row)->text());
    auto* chart = component<TStatisticsChart>("StatisticsChart1");
    QCOMPARE(chart->Programs(), QStringList{QStringLiteral("BETA")});
    QCOMPARE(chart->Choices().knownPrograms, all);
    // BETA's colour is the one programColours gives it among all programs, so checking other
    // programs does not change it.
    QCOMPARE(chart->ProgramColour(QStringLiteral("BETA")),
             qm::render::programColours(all).value(QStringLiteral("BETA")));

    // The chart starts by day; choosing "Vecka" on the overview's period box switches the chart to
    // weeks and retitles it.
    QCOMPARE(chart->ShownPeriod(), qm::stats::TPeriod::Day);
    component<QComboBox>("cbPeriod")->setCurrentText(QStringLiteral("Vecka"));
    QCOMPARE(chart->ShownPeriod(), qm::stats::TPeriod::Week);
    QCOMPARE(chart->chart()->title(), QStringLiteral("Högsta antal användare per vecka"));
}

namespace {

// The report's first lines, up to the row count (the moment it was written left out).
QStringList reportHeader(const QString& pdf)
{
    // pdftotext writes the text to standard output when given "-" as its output. A run longer than
    // a minute, or a non-zero exit, gives a one-line list naming the file, which then fails the
    // comparison visibly.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {QStringLiteral("pdftotext failed on ") + pdf};
    QStringList header;
    for (const QString& line : QString::fromUtf8(pdftotext.readAllStandardOutput()).split(u'\n')) {
        // Each line is cut at "Skriven:" so the moment of writing, which differs between the two
        // reports, never enters the comparison.
        header << line.section(QStringLiteral("Skriven:"), 0, 0).trimmed();
        // The row-count line is kept and ends the header, so the rows themselves are not compared.
        if (line.startsWith(QStringLiteral("Antal rader")))
            break;
    }
    return header;
}

} // namespace

// The window and qmtool overview --pdf describe the same rows alike: the data provider,
// the programs and the days the refresh resolved, not what the command line left open.
void TestStatisticsWindow::reportHeaderIsTheSameAsQmtools()
{
    // The window's report comes from an unfiltered refresh, while qmtool gets only the data link
    // and must resolve the same programs and days itself.
    connectToDatabase();
    component<QAbstractButton>("BitBtn4")->click();
    QTemporaryDir folder;
    ScriptedFileDialogs dialogs;
    dialogs.answer(folder.filePath(QStringLiteral("fonster.pdf")));
    component<QAbstractButton>("btnPrintReport")->click();
    const QString qmtoolPdf = folder.filePath(QStringLiteral("qmtool.pdf"));
    const QmtoolResult run = runQmtool({"overview", "--udl", DataProviderFile, "--pdf", qmtoolPdf});
    // A non-zero exit status fails with qmtool's error output as the message.
    QVERIFY2(run.status == 0, run.err.constData());

    const QStringList header = reportHeader(folder.filePath(QStringLiteral("fonster.pdf")));
    // The first day comes from the log, as evidence that the resolved days, not open ones, reach
    // the header.
    QVERIFY2(header.contains(QStringLiteral("Datum från och med: 2024-03-29")),
             qPrintable(header.join(u'|')));
    QCOMPARE(reportHeader(qmtoolPdf), header);
}

void TestStatisticsWindow::activate()
{
    // Key clicks below go to the active window, so the window is made active and the helper waits
    // until it is.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestStatisticsWindow::f5RefreshesOnTheStatisticsTab()
{
    activate();
    connectToDatabase();
    // On the first tab, F5 does not refresh, and the count keeps its placeholder text.
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("(tryck uppdatera)"));

    component<QTabWidget>("PageControl1")->setCurrentWidget(component<QWidget>("TabSheet2"));
    // With TabSheet2 current, F5 refreshes, and the count shows the five unfiltered rows.
    QTest::keyClick(m_window.get(), Qt::Key_F5);
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("5"));
}

void TestStatisticsWindow::changedSelectionMarksTheResultOutdated()
{
    connectToDatabase();
    auto* minimum = component<QSpinBox>("SpinEdit1");
    // A minimum of 3 is the selection shown by the refresh that follows; each change below is
    // measured against it.
    minimum->setValue(3);
    QVERIFY(!outdated()); // nothing shown yet
    component<QAbstractButton>("BitBtn4")->click();
    QVERIFY(!outdated());

    // Each entry changes one part of the selection and then restores it. The outdated mark must
    // follow whether the selection equals the one last shown, not merely whether anything was
    // touched.
    const std::pair<const char*, std::function<void(bool)>> changes[] = {
        {"minimum",
         [&](bool change) {
             minimum->setValue(change ? 4 : 3);
         }},
        {"first day",
         [&](bool change) {
             // The first day moves from 29 to 30 March.
             component<QDateEdit>("DateTimePicker1")->setDate(QDate(2024, 3, change ? 30 : 29));
         }},
        {"last day",
         [&](bool change) {
             // The last day moves from 2 April to 2 March.
             component<QDateEdit>("DateTimePicker2")->setDate(QDate(2024, change ? 3 : 4, 2));
         }},
        {"programs",
         [&](bool change) {
             // Item 0 is checked and then unchecked again, since no program is checked when the
             // refresh runs.
             component<QListWidget>("CheckListBox1")
                 ->item(0)
                 ->setCheckState(change ? Qt::Checked : Qt::Unchecked);
         }},
    };
    for (const auto& [what, change] : changes) {
        change(true);
        QVERIFY2(outdated(), what);
        change(false); // back to the selection shown
        QVERIFY2(!outdated(), what);
    }
    // A real change followed by a refresh clears the mark again.
    minimum->setValue(4);
    component<QAbstractButton>("BitBtn4")->click();
    QVERIFY(!outdated());
}

void TestStatisticsWindow::newConnectionClearsTheShownResult()
{
    connectToDatabase();
    auto* chart = component<QChartView>("DBChart1")->chart();
    const auto* days = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).first());
    const auto* users = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).first());
    // The empty chart's axis ranges are kept so they can be compared after the reconnect.
    const std::pair<QDateTime, QDateTime> emptyDays{days->min(), days->max()};
    const qreal emptyUsers = users->max();
    QVERIFY(!days->labelsVisible()); // no invented dates on an empty chart
    component<QAbstractButton>("BitBtn4")->click();
    QCoreApplication::processEvents();
    QVERIFY(days->labelsVisible());
    // The change marks the shown result outdated before the reconnect, so the reconnect must also
    // clear that mark.
    component<QSpinBox>("SpinEdit1")->setValue(2);
    QVERIFY(outdated());
    // After the refresh, the user axis no longer has its empty-chart maximum.
    QVERIFY(users->max() != emptyUsers);

    // The same data link is connected again.
    connectToDatabase();
    QCoreApplication::processEvents();

    QVERIFY(m_messages->shown().isEmpty());
    QCOMPARE(component<QTableView>("wwDBGrid1")->model()->rowCount(), 0);
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("(tryck uppdatera)"));
    QVERIFY(!outdated());
    // After the reconnect, the grid, count and chart return to their empty state: the first series
    // has no points, and the axes are back to the ranges and hidden labels captured before any
    // refresh.
    QVERIFY(qobject_cast<QLineSeries*>(chart->series().first())->points().isEmpty());
    QCOMPARE((std::pair{days->min(), days->max()}), emptyDays);
    QVERIFY(!days->labelsVisible());
    QCOMPARE(users->max(), emptyUsers);
}

void TestStatisticsWindow::tabWalksTheStatisticsTab()
{
    activate();
    connectToDatabase();
    component<QTabWidget>("PageControl1")->setCurrentWidget(component<QWidget>("TabSheet2"));
    // The walk starts at btnCheckAllPrograms on the statistics tab.
    component<QWidget>("btnCheckAllPrograms")->setFocus();
    // Tab walks a date's sections before it leaves the date, as date fields do.
    QStringList walked;
    // The walk stops at 13 distinct names or after 30 presses. The cap keeps a focus cycle from
    // looping forever, and each date picker takes several presses, one per section.
    for (int presses = 0; walked.size() < 13 && presses < 30; ++presses) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // Focus is read before the press, so the list records the widget each press leaves.
        QTest::keyClick(focus, Qt::Key_Tab);
        // A control's inner part (a tab bar, a spin box's edit) stands for the control.
        while (focus->objectName().startsWith(u"qt_"))
            focus = focus->parentWidget();
        // Only changes of focus are recorded, so a date's several sections count once.
        if (walked.isEmpty() || walked.last() != focus->objectName())
            walked << focus->objectName();
    }
    QCOMPARE(walked,
             (QStringList{"btnCheckAllPrograms", "btnUncheckAllPrograms", "CheckListBox1", "DateTimePicker1",
                          "DateTimePicker2", "SpinEdit1", "BitBtn4", "PageControl2", "wwDBGrid1", "BitBtn5",
                          "BitBtn1", "Button7", "PageControl1"}));
}

void TestStatisticsWindow::reversedDaysAreRefusedBeforeAnyWork()
{
    connectToDatabase();
    component<QAbstractButton>("BitBtn4")->click();
    // Dropping the table means any query would fail. A single date message shows the window
    // refused before querying.
    m_log->dropTable(); // any refresh would fail now
    // The pickers are reversed: the first day is 2 April and the last day is 29 March.
    component<QDateEdit>("DateTimePicker1")->setDate(QDate(2024, 4, 2));
    component<QDateEdit>("DateTimePicker2")->setDate(QDate(2024, 3, 29));
    component<QAbstractButton>("BitBtn4")->click();

    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().text,
             QStringLiteral("Datum från och med (2024-04-02) är senare än datum till och med (2024-03-29). "
                            "Ändra datumen och tryck Uppdatera igen."));
    // The refused refresh leaves the last count of 5 and marks the result outdated because the
    // selection changed.
    QCOMPARE(component<QLabel>("Label8")->text(), QStringLiteral("5"));
    QCOMPARE(component<QLabel>("lblOutdatedResult")->text(),
             QStringLiteral("Inaktuellt: urvalet har ändrats"));
}

// A click lands in the year; the whole date typed then replaces the date shown.
void TestStatisticsWindow::dateTypedAfterAClickIsTakenAsTyped()
{
    activate();
    connectToDatabase();
    component<QTabWidget>("PageControl1")->setCurrentWidget(component<QWidget>("TabSheet2"));
    for (const char* name : {"DateTimePicker1", "DateTimePicker2"}) {
        auto* picker = component<QDateEdit>(name);
        auto* edit = picker->findChild<QLineEdit*>();
        // The click lands one and a half digit widths in, inside the first digits of the date
        // text, and vertically centred.
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          QPoint(edit->fontMetrics().horizontalAdvance(u'2') * 3 / 2, edit->height() / 2));
        QVERIFY(picker->hasFocus());
        // The whole date typed from there must replace the date, not only the section that was
        // clicked.
        QTest::keyClicks(picker, QStringLiteral("2023-06-30"));
        QCOMPARE(picker->date(), QDate(2023, 6, 30));
        // Moving focus away commits the date before the next picker is tried.
        component<QWidget>("SpinEdit1")->setFocus();
    }
}

// The window opens at its designed size, which stays its smallest after every tab has
// been shown, and at that size the lists show enough to work with.
void TestStatisticsWindow::defaultSizeIsTheSmallestAndShowsEnough()
{
    // The designed size the window must open at and be able to return to.
    const QSize designed(541, 396);
    connectToDatabase();
    // A site's forty programs, whose names the chart's legend lists.
    QList<qm::stats::TDailyPeak> rows;
    // There are 40 programs named QMPROGRAM001 to QMPROGRAM040, each on 1 to 3 March at 08:00.
    // Their peaks run from program + 0 to program + 2, so the last program peaks at 42.
    for (int program = 1; program <= 40; ++program)
        for (int day = 0; day < 3; ++day)
            rows.append({QStringLiteral("QMPROGRAM%1").arg(program, 3, 10, QLatin1Char('0')),
                         QDateTime(QDate(2024, 3, 1 + day), QTime(8, 0)), program + day});
    // The result is shown directly, without the database, so the chart and lists carry forty
    // programs.
    m_window->ShowResult(qm::stats::statisticsResult(rows, {}));
    auto* pages = component<QTabWidget>("PageControl1");
    auto* results = component<QTabWidget>("PageControl2");
    pages->setCurrentWidget(component<QWidget>("TabSheet2"));
    // Every result page and then every main page is shown, so each page's layout has been realised
    // before sizes are measured.
    for (int page = 0; page < results->count(); ++page) {
        results->setCurrentIndex(page);
        QCoreApplication::processEvents();
    }
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
    }
    QCOMPARE(m_window->size(), designed);
    // Growing and shrinking back checks that nothing raised the minimum above the designed size.
    m_window->resize(designed + QSize(200, 200));
    m_window->resize(designed);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), designed);
    // The smallest size is the larger of the layout's minimum hint and any explicit minimum, in
    // each dimension.
    const QSize smallest = m_window->minimumSizeHint().expandedTo(m_window->minimumSize());
    QVERIFY2(smallest.width() <= designed.width() && smallest.height() <= designed.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));

    pages->setCurrentWidget(component<QWidget>("TabSheet2"));
    results->setCurrentWidget(component<QWidget>("TabSheet6"));
    QCoreApplication::processEvents();
    auto* programs = component<QListWidget>("CheckListBox1");
    // At the designed size, the program list shows at least six rows.
    QVERIFY2(programs->viewport()->height() >= 6 * programs->sizeHintForRow(0),
             qPrintable(QString::number(programs->viewport()->height())));
    auto* periods = component<QTableView>("PeriodGrid");
    // The period grid on TabSheet6 shows at least five rows at the default row height.
    QVERIFY2(periods->viewport()->height() >= 5 * periods->verticalHeader()->defaultSectionSize(),
             qPrintable(QString::number(periods->viewport()->height())));
}

// Builds the QApplication and runs each private slot, with init before and cleanup after each one.
QTEST_MAIN(TestStatisticsWindow)
#include "TestStatisticsWindow.moc"
