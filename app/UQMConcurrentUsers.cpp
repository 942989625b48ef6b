/*
 * Builds the main window of the concurrent-user statistics and runs its handlers. The constructor
 * builds the table, the tabs, the button strip, the connection session and the mail component in
 * order. It then routes every button through runHandler and calls FormCreate to find the stored
 * data provider. Every result, whether refreshed from the database, read from a customer file or
 * merged from a customer's files, goes through ShowResult into the table, the chart and the
 * overview. ShownResult is what saving and mailing send. While a customer's rows are shown,
 * CustomerRows holds them, so a refresh selects from them instead of querying the database.
 */
#include "app/UQMConcurrentUsers.h"

#include "app/BusyCursor.h"
#include "app/ButtonPictures.h"
#include "app/ChartLegendList.h"
#include "app/CustomerFileOpening.h"
#include "app/CustomersTab.h"
#include "app/DatePicker.h"
#include "app/FileDialogs.h"
#include "app/OutdatedResultMark.h"
#include "app/OverviewTab.h"
#include "app/ProgramList.h"
#include "app/RadioGroup.h"
#include "app/ResultGrid.h"
#include "platform/Error.h"
#include "platform/MailClients.h"
#include "platform/RegionalSettings.h"
#include "render/StatisticsChart.h"
#include "services/DataLinkFile.h"
#include "services/MessageDialogs.h"
#include "services/ProgressClient.h"
#include "services/QuellmarTools.h"
#include "services/gui/DataProviders.h"
#include "services/gui/Named.h"
#include "statistics/ConnectAndRefresh.h"
#include "statistics/CustomerFiles.h"
#include "statistics/CustomerLedger.h"
#include "statistics/DateForms.h"
#include "statistics/QMVirtualTable.h"
#include "statistics/ResultMail.h"
#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsTable.h"
#include "statistics/VirtualTableModel.h"

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <optional>

namespace {

// The window's starting size, which placeOnScreen also uses to centre the window.
const QSize clientSize(541, 396);
constexpr int fontPoints = 8;
// The selection strip's height in the default window size, room for six programs in the
// list. In a taller window it takes a third of the statistics tab, so a long program
// list shows more programs.
constexpr int selectionStripHeight = 140;
// With stretches 1 and 2, the selection strip takes a third of the statistics tab's height and the
// result pages take the other two thirds.
constexpr int selectionStripStretch = 1;
constexpr int resultPagesStretch = 2;
// Shown as the record count until a result has been shown since the last connect.
const QString noRefreshYet = QStringLiteral("(tryck uppdatera)");
const QString windowCaption = QStringLiteral("Quellmar samtidiga användarstatistik   version 1.1");
const QString statisticsTabCaption = QStringLiteral("Statistik");

QPushButton* pictureButton(const QString& text, TButtonPicture picture, const char* name, QWidget* parent)
{
    auto* button = named(new QPushButton(text, parent), name);
    button->setIcon(QIcon(QPixmap::fromImage(ButtonPicture(picture))));
    return button;
}

QLabel* captionLabel(const QString& text, const char* name, QWidget* parent)
{
    return named(new QLabel(text, parent), name);
}

QFrame* panel(const char* name, QWidget* parent)
{
    auto* frame = named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// Tahoma as the design has it; where it is not installed the nearest sans-serif stands in.
QFont windowFont()
{
    QFont font(QStringLiteral("Tahoma"), fontPoints);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void setEnabledAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

// The hourglass and the progress display for the length of a long operation (the
// progress program shows its window once the operation has lasted two seconds); reset()
// on an optional takes both back before a message is shown.
class TLongOperation
{
public:
    // m_busy is built before this body runs and destroyed after the destructor's body, so the busy
    // cursor covers the whole time the progress display is up.
    TLongOperation(const QString& caption, const QString& status, qint64 bitmapSize)
    {
        ShowProgress(caption, status, bitmapSize);
    }
    ~TLongOperation() { HideProgress(); }
    TLongOperation(const TLongOperation&) = delete;
    TLongOperation& operator=(const TLongOperation&) = delete;

private:
    TBusyCursor m_busy;
};

// Gives the empty text for an origin that is neither a customer nor a customer file. A customer
// gives " – " and its name. A file gives its name alone when the stored customer equals it;
// otherwise both, as in " – Nord (nord.dat)" for customer Nord read from nord.dat.
QString shownCustomerSuffix(const qm::stats::TStatisticsOrigin& origin)
{
    const QString dash = QStringLiteral(" – ");
    if (const auto* customer = std::get_if<qm::stats::TCustomerOrigin>(&origin))
        return dash + customer->identity.customer;
    const auto* file = std::get_if<qm::stats::TCustomerFileOrigin>(&origin);
    if (!file)
        return {};
    const QString fileName = QFileInfo(file->path).fileName();
    if (file->identity.customer == fileName)
        return dash + fileName;
    return dash + QStringLiteral("%1 (%2)").arg(file->identity.customer, fileName);
}

// Dates are written in the regional short date format, the same one the date pickers display.
QString reversedDatesMessage(const qm::stats::TStatisticsSelection& selection)
{
    const QString format = qm::platform::RegionalSettings().shortDateFormat();
    return QStringLiteral("Datum från och med (%1) är senare än datum till och med (%2). Ändra datumen och "
                          "tryck Uppdatera igen.")
        .arg(selection.firstDay.toString(format), selection.lastDay.toString(format));
}

} // namespace

// The order of building matters: the grid and the chart need the table from buildTable, and the
// connect to TabSheet6 and TabSheet7 needs both tabs built.
TfrmQMConcurrentUsersMain::TfrmQMConcurrentUsersMain(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmQMConcurrentUsersMain"));
    setWindowTitle(windowCaption);
    setFont(windowFont());
    buildTable();

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    TabSheet1 = buildSettingsPage();
    TabSheet2 = buildStatisticsPage();
    // Made without a parent; addTab gives it one.
    TabSheet7 = named(new TCustomersTab, "TabSheet7");
    TabSheet5 = buildHelpPage();
    PageControl1->addTab(TabSheet1, QStringLiteral("Inställningar"));
    PageControl1->addTab(TabSheet2, statisticsTabCaption);
    PageControl1->addTab(TabSheet7, QStringLiteral("Kunder"));
    PageControl1->addTab(TabSheet5, QStringLiteral("Hjälp"));
    PageControl1->setCurrentWidget(TabSheet1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(buildButtonStrip());

    Database1 = named(new qm::stats::TStatisticsSession(QStringLiteral("Database1"), this), "Database1");
    buildMail();
    // Paths handed over by the drop helper go the same way as files chosen in the open dialog
    // after switching to file mode.
    new TCustomerFileDrop(*this, [this](const QStringList& paths) { OpenCustomerFiles(paths); });
    connect(TabSheet7, &TCustomersTab::customerChosen, this,
            [this](const QString& customer) { showCustomer(customer); });
    // A licence count stored on the overview tab tells the customers tab that the stored counts
    // have changed.
    connect(TabSheet6, &TOverviewTab::CapacityStored, TabSheet7, &TCustomersTab::StoredCapacitiesChanged);
    connectHandlers();
    setTabOrders();
    placeOnScreen();

    // Run last, after wiring and placing, so a failure shows its error box and the window still
    // opens.
    try {
        FormCreate();
    } catch (const std::exception& error) {
        ShowUnhandledError(QString::fromUtf8(error.what()));
    }
}

// The stored provider setting is tried first as it stands and then as a name inside DataLinksDir.
// If neither is a file, the connection string stays empty and the label keeps its text.
void TfrmQMConcurrentUsersMain::FormCreate()
{
    InitPaths();
    ConnectionString.clear();
    const QString defaultProvider =
        ReadSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"));
    DataProviderFile = defaultProvider;
    if (!QFileInfo(DataProviderFile).isFile())
        DataProviderFile = DataLinksDir + defaultProvider;
    if (QFileInfo(DataProviderFile).isFile()) {
        // The whole provider line, as connecting reads it: a long connection string is
        // not cut at an INI reader's 255 characters.
        ConnectionString = ReadDataLinkConnectionString(DataProviderFile);
        showDataProvider();
    }
    CustomerName->setText(qm::stats::storedCustomerName());
    // The statistics and customer tabs stay hidden until a connection, a customer file or several
    // files give them something to show.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet7), false);
}

void TfrmQMConcurrentUsersMain::RadioGroup1Click()
{
    // Item 1 is "Fil från kund": it enables the file controls and disables the database ones. Any
    // other index, including none checked, does the opposite.
    const bool fileMode = RadioGroup1->ItemIndex() == 1;
    setEnabledAll({BitBtn6, DateFormBox, GroupBox4}, fileMode);
    setEnabledAll({GroupBox2, BitBtn3, BitBtn2}, !fileMode);
}

void TfrmQMConcurrentUsersMain::BitBtn3Click()
{
    // A cancelled dialog gives back the current file's name, which is thereby placed
    // in DataLinksDir.
    DataProviderFile = DataLinksDir + ChooseDataProvider(QStringLiteral("DefaultDataProvider"));
    showDataProvider();
}

// The progress display stays up until the selection is filled: on a large table reading
// the programs is the longer part of connecting.
void TfrmQMConcurrentUsersMain::BitBtn2Click()
{
    std::optional<TLongOperation> operation(std::in_place, QStringLiteral("Ansluter till databasen"),
                                            QStringLiteral("Ansluter till databasen, vänta..."), 0);
    bool setUp = false;
    // A false result ends the handler with nothing on screen changed and no message.
    try {
        setUp = qm::stats::connectStatistics(*Database1, UserName->text(), Password->text());
    } catch (const qm::Error& error) {
        // On failure, the progress display is taken down first, the provider label is set again,
        // the shown rows are marked outdated, and only then is the warning shown.
        operation.reset();
        showDataProvider();
        markShownResultOutdated(QStringLiteral("anslutningen till databasen misslyckades"));
        ShowWarning(error.message());
        return;
    }
    if (!setUp)
        return;
    showDataProvider();
    // The statistics tab and the send and save buttons follow whether the connection is actually
    // open, not just that connecting returned true.
    const bool connected = Database1->Connected();
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), connected);
    setEnabledAll({BitBtn5, BitBtn1}, connected);
    if (connected)
        CustomerRows.reset();
    std::optional<QString> failure;
    try {
        // Nothing of the previous connection stays on screen: rows, chart and count go.
        ShowResult({{}, ShownResult.origin});
        Label8->setText(noRefreshYet);
        OutdatedResultMark->NoResultShown();
        CheckListBox1->clear();
        const qm::stats::TSelectionChoices choices = qm::stats::selectionChoices(*Database1);
        DateTimePicker1->setDate(choices.range.firstSample.date());
        DateTimePicker2->setDate(choices.range.lastSample.date());
        for (const QString& program : choices.programs)
            qm::stats::addProgramItem(*CheckListBox1, program);
        // Each program's colour is fixed among all of the connection's, whatever is selected.
        StatisticsChart1->SetKnownPrograms(choices.programs);
    } catch (const qm::Error& error) {
        // A failure while reading the choices leaves the statistics tab shown with the list
        // emptied; the warning waits until the progress display is gone.
        failure = error.message();
    }
    operation.reset();
    if (failure)
        ShowWarning(*failure);
}

void TfrmQMConcurrentUsersMain::Button7Click()
{
    close();
}

// Days in the wrong order are refused before any work; a failure leaves the rows shown
// marked as those of the last refresh that succeeded. A customer's rows are selected
// from as they were read.
void TfrmQMConcurrentUsersMain::BitBtn4Click()
{
    const qm::stats::TStatisticsSelection selection = OutdatedResultMark->CurrentSelection();
    // Equal days pass: a one-day selection is allowed.
    if (selection.firstDay > selection.lastDay) {
        ShowWarning(reversedDatesMessage(selection));
        return;
    }
    if (CustomerRows) {
        // A customer's rows are filtered in memory, without a progress display or a database.
        showSelectedResult(qm::stats::selectedRows(*CustomerRows, selection), selection);
        return;
    }
    std::optional<TLongOperation> operation(std::in_place, QStringLiteral("Uppdaterar statistiken"),
                                            QStringLiteral("Uppdaterar statistiken, vänta..."), 1);
    std::optional<QString> failure;
    try {
        showSelectedResult(qm::stats::refreshStatistics(*Database1, selection), selection);
    } catch (const qm::Error& error) {
        failure = error.message();
        // Marks the rows still shown as outdated, and does so only when rows are shown.
        markShownResultOutdated(QStringLiteral("uppdateringen misslyckades"));
    }
    operation.reset();
    if (failure)
        ShowWarning(*failure);
}

// The save dialog presets the same name every time, so an older file of that name is
// replaced only when the user says so.
bool mayReplace(const QString& path)
{
    return !QFileInfo::exists(path) ||
           AskQuestion(QStringLiteral("Filen finns redan. Vill du ersätta den?")) == idYes;
}

void TfrmQMConcurrentUsersMain::BitBtn1Click()
{
    const QString path = ExecuteSaveDialog(this, StatisticsFileSaveRequest());
    // An empty path is a cancelled dialog.
    if (path.isEmpty() || !mayReplace(path))
        return;
    try {
        qm::archive::TZLBArchive archive;
        qm::stats::saveStatisticsRows(archive, ShownResult.rows, path,
                                      qm::stats::storedCustomerInfo(ShownResult));
    } catch (const std::exception& error) {
        // Any std::exception from writing, the archive's included, ends in the write-failure
        // message.
        ShowError(qm::stats::writeFailureMessage(QString::fromUtf8(error.what())));
    }
}

void TfrmQMConcurrentUsersMain::BitBtn6Click()
{
    const QStringList paths = ExecuteOpenFilesDialog(this, StatisticsFileOpenRequest());
    if (!paths.isEmpty())
        readCustomerFiles(paths);
}

void TfrmQMConcurrentUsersMain::OpenCustomerFile(const QString& path)
{
    OpenCustomerFiles({path});
}

// Switches to file mode as a click on "Fil från kund" would, so the enabled controls match before
// reading.
void TfrmQMConcurrentUsersMain::OpenCustomerFiles(const QStringList& paths)
{
    RadioGroup1->SetItemIndex(1);
    RadioGroup1Click();
    readCustomerFiles(paths);
}

void TfrmQMConcurrentUsersMain::readCustomerFiles(const QStringList& paths)
{
    // Exactly one data file is read straight into the statistics tab; none or several go to the
    // customers tab.
    const QStringList files = qm::stats::dataFilesOf(paths);
    if (files.size() == 1)
        readCustomerFile(files.first());
    else
        showCustomers(files);
}

void TfrmQMConcurrentUsersMain::readCustomerFile(const QString& path)
{
    std::optional<TLongOperation> operation(std::in_place, QStringLiteral("Läser filen från kunden"),
                                            QStringLiteral("Läser filen från kunden, vänta..."), 0);
    std::optional<QString> failure;
    try {
        qm::archive::TZLBArchive archive;
        // The date form used is the key stored with the chosen combo item.
        showCustomerRows(qm::stats::loadCustomerFile(archive, path, DateFormBox->currentData().toString()));
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        // The outdated mark names only the file, not its folder.
        markShownResultOutdated(QStringLiteral("filen %1 kunde inte läsas").arg(QFileInfo(path).fileName()));
    }
    operation.reset();
    // Whether or not the file could be read, the window shows a customer file's state.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), QMVirtualTable1->RecordCount() > 0);
    if (failure)
        ShowError(qm::stats::readFailureMessage(path, *failure));
    else if (const auto* file = std::get_if<qm::stats::TCustomerFileOrigin>(&ShownResult.origin);
             file && !qm::stats::readWarningMessage(*file).isEmpty())
        ShowWarning(qm::stats::readWarningMessage(*file));
}

// Another date form reads the customer file shown again in that form.
void TfrmQMConcurrentUsersMain::DateFormBoxChange()
{
    // The path is copied before reading, because reading replaces ShownResult, and with it the
    // origin that file points into.
    if (const auto* file = std::get_if<qm::stats::TCustomerFileOrigin>(&ShownResult.origin))
        readCustomerFile(QString(file->path));
}

void TfrmQMConcurrentUsersMain::showCustomers(const QStringList& files)
{
    // Reset before any message, so the cursor is normal while a box is up.
    std::optional<TBusyCursor> busy(std::in_place);
    qm::stats::TCustomerFilesReading reading = qm::stats::readCustomerFiles(files);
    // The number of files read is the files given minus those that could not be read.
    TabSheet7->SetLedger(std::move(reading.ledger), int(files.size() - reading.unreadable.size()));
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet7), true);
    PageControl1->setCurrentWidget(TabSheet7);
    busy.reset();
    // Any unreadable file makes the message an error; a message without unreadable files is a
    // warning; no message shows nothing.
    if (const QString message = qm::stats::customerFilesMessage(reading); !reading.unreadable.isEmpty())
        ShowError(message);
    else if (!message.isEmpty())
        ShowWarning(message);
}

// A customer's rows, its files merged, shown as one customer's file is.
void TfrmQMConcurrentUsersMain::showCustomer(const QString& customer)
{
    // The origin carries the customer and the licence counts found in its files.
    const qm::stats::TCustomerLedger& ledger = TabSheet7->Ledger();
    showCustomerRows(
        qm::stats::statisticsResult(ledger.customerRows(customer),
                                    qm::stats::TCustomerOrigin{{customer, ledger.fileCapacities(customer)}}));
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), true);
    PageControl1->setCurrentWidget(TabSheet2);
}

// The selection offers the customer's own programs, coloured among themselves, and the
// days its rows cover.
void TfrmQMConcurrentUsersMain::showCustomerRows(qm::stats::TStatisticsResult rows)
{
    const qm::stats::TSelectionChoices choices = qm::stats::choicesOfRows(rows.rows);
    CheckListBox1->clear();
    for (const QString& program : choices.programs)
        qm::stats::addProgramItem(*CheckListBox1, program);
    // An invalid first sample (no rows) leaves the date pickers as they were.
    if (choices.range.firstSample.isValid()) {
        DateTimePicker1->setDate(choices.range.firstSample.date());
        DateTimePicker2->setDate(choices.range.lastSample.date());
    }
    StatisticsChart1->SetKnownPrograms(choices.programs);
    // Copied before the move on the next line; swapping the two lines would store moved-from rows.
    CustomerRows = rows;
    ShowResult(std::move(rows));
    Label8->setText(QString::number(QMVirtualTable1->RecordCount()));
    // A customer's rows are not tied to a selection, so no outdated mark is kept for them.
    OutdatedResultMark->NoResultShown();
}

void TfrmQMConcurrentUsersMain::showSelectedResult(qm::stats::TStatisticsResult result,
                                                   const qm::stats::TStatisticsSelection& selection)
{
    ShowResult(std::move(result));
    Label8->setText(QString::number(QMVirtualTable1->RecordCount()));
    // Records the selection that made these rows, against which later changes mark them outdated.
    OutdatedResultMark->ResultShown(selection);
}

// The window's title and the statistics tab name the customer whose rows are shown, and
// its file when there is one.
void TfrmQMConcurrentUsersMain::nameShownCustomer()
{
    // The window title takes the suffix as it is; only the tab text doubles each '&', so "A&B"
    // shows as A&B rather than underlining B.
    const QString suffix = shownCustomerSuffix(ShownResult.origin);
    setWindowTitle(windowCaption + suffix);
    // A tab's text takes '&' as the mark of its shortcut letter; a name's own stays a '&'.
    PageControl1->setTabText(PageControl1->indexOf(TabSheet2),
                             statisticsTabCaption + QString(suffix).replace(u'&', QStringLiteral("&&")));
}

// The customer's name as the "Inställningar" tab gives it, kept when it is left.
void TfrmQMConcurrentUsersMain::CustomerNameChange()
{
    qm::stats::storeCustomerName(CustomerName->text());
}

void TfrmQMConcurrentUsersMain::BitBtn5Click()
{
    try {
        qm::archive::TZLBArchive archive;
        // The mail carries the shown rows with the customer's stored details and options taken
        // from the shown result.
        qm::stats::sendResultMail(*AFQuickMail1, archive, ShownResult.rows,
                                  qm::stats::storedCustomerInfo(ShownResult),
                                  qm::stats::resultMailOptions(ShownResult));
    } catch (const std::exception& error) {
        ShowError(qm::stats::mailFailureMessage(QString::fromUtf8(error.what())));
        return;
    }
    // The compose window is open without the data file: the user attaches it from its
    // folder, where it stays.
    for (const QString& file : AFQuickMail1->FilesLeftToAttach()) {
        qm::platform::openFolderInFileManager(QFileInfo(file).absolutePath());
        ShowInformation(qm::stats::attachByHandMessage(file));
    }
}

// The result flows one way: into the table (the grid's data), the chart and the overview.
void TfrmQMConcurrentUsersMain::ShowResult(qm::stats::TStatisticsResult result)
{
    // ShownResult is set first because the overview and nameShownCustomer read it, not the
    // argument.
    ShownResult = std::move(result);
    qm::stats::showStatisticsRows(*QMVirtualTable1, ShownResult.rows);
    StatisticsChart1->SetRows(ShownResult.rows);
    TabSheet6->SetResult(ShownResult);
    nameShownCustomer();
}

void TfrmQMConcurrentUsersMain::markShownResultOutdated(const QString& reason)
{
    // With no rows shown, there is nothing to mark outdated.
    if (!ShownResult.rows.isEmpty())
        OutdatedResultMark->OperationFailed(reason);
}

void TfrmQMConcurrentUsersMain::showDataProvider()
{
    // Only the file name is shown, not its folder.
    lblDataProvider->setText(QFileInfo(DataProviderFile).fileName());
}

void TfrmQMConcurrentUsersMain::buildTable()
{
    QMVirtualTable1 = named(new TQMVirtualTable(this), "QMVirtualTable1");
    qm::stats::defineStatisticsTable(*QMVirtualTable1);
    // The model over the virtual table that the result grid shows.
    DataSource1 = named(new TVirtualTableModel(*QMVirtualTable1, this), "DataSource1");
}

// The mail component has no event handlers, so a failure shows its error dialog, here
// the window's error box.
void TfrmQMConcurrentUsersMain::buildMail()
{
    AFQuickMail1 = named(new TAFQuickMail(this), "AFQuickMail1");
    // The mail component shows its dialog and asks for no read receipt; its errors go to the
    // window's error dialog.
    AFQuickMail1->setShowDialog(true);
    AFQuickMail1->setReceiptRequested(false);
    AFQuickMail1->setErrorPresenter([](const QString& text) { ShowErrorDialog(text); });
}

QWidget* TfrmQMConcurrentUsersMain::buildSettingsPage()
{
    auto* page = named(new QWidget, "TabSheet1");
    RadioGroup1 = named(
        new TRadioGroup(QStringLiteral("Anslutningstyp"),
                        {QStringLiteral("Direkt till databas"), QStringLiteral("Fil från kund")}, 2, page),
        "RadioGroup1");
    // The window starts in database mode; the file controls are disabled to match it below, and
    // the database controls start enabled.
    RadioGroup1->SetItemIndex(0);

    GroupBox4 = named(new QGroupBox(QStringLiteral("Välj fil"), page), "GroupBox4");
    BitBtn6 = pictureButton(QStringLiteral("Välj fil från kund..."), bpOpenFile, "BitBtn6", GroupBox4);
    DateFormBox = named(new QComboBox(GroupBox4), "DateFormBox");
    // The first item carries no key; each following item carries a date form's key, listed from
    // the regional settings.
    DateFormBox->addItem(QStringLiteral("Datumform: den som passar filen"));
    for (const qm::stats::TDateForm& form : qm::stats::dateForms(qm::platform::RegionalSettings()))
        DateFormBox->addItem(QStringLiteral("Datumform: ") + form.name, form.key);
    DateFormBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* fileLayout = new QVBoxLayout(GroupBox4);
    fileLayout->addWidget(BitBtn6);
    fileLayout->addWidget(DateFormBox);
    fileLayout->addStretch();
    setEnabledAll({GroupBox4, BitBtn6, DateFormBox}, false);

    // The customer's name goes below the file's box, where the database's box is taller.
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(GroupBox4, 1);
    rightColumn->addWidget(buildCustomerSettings());
    auto* columns = new QHBoxLayout;
    // The database box and the right column share the width 3 to 2.
    columns->addWidget(buildDatabaseSettings(), 3);
    columns->addLayout(rightColumn, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(RadioGroup1);
    layout->addLayout(columns, 1);
    return page;
}

QGroupBox* TfrmQMConcurrentUsersMain::buildDatabaseSettings()
{
    GroupBox2 = named(new QGroupBox(QStringLiteral("Databasinställningar")), "GroupBox2");
    GroupBox3 = named(new QGroupBox(QStringLiteral("Current DataProvider"), GroupBox2), "GroupBox3");

    Panel5 = named(new QFrame(GroupBox3), "Panel5");
    Panel5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel5->setAutoFillBackground(true);
    QPalette silver = Panel5->palette();
    silver.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    Panel5->setPalette(silver);
    lblDataProvider = captionLabel(QStringLiteral("(ingen vald)"), "lblDataProvider", Panel5);
    // Plain text so that a file name containing '<' is not read as markup.
    lblDataProvider->setTextFormat(Qt::PlainText); // a file name, never markup
    QPalette blue = lblDataProvider->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblDataProvider->setPalette(blue);
    (new QHBoxLayout(Panel5))->addWidget(lblDataProvider);

    BitBtn3 = pictureButton(QStringLiteral("Välj..."), bpChoose, "BitBtn3", GroupBox3);
    Label2 = captionLabel(QStringLiteral("Namn:"), "Label2", GroupBox3);
    UserName = named(new QLineEdit(GroupBox3), "UserName");
    Label1 = captionLabel(QStringLiteral("Lösenord:"), "Label1", GroupBox3);
    Password = named(new QLineEdit(GroupBox3), "Password");
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    Label2->setBuddy(UserName);
    Label1->setBuddy(Password);

    auto* providerLayout = new QGridLayout(GroupBox3);
    providerLayout->addWidget(Panel5, 0, 0, 1, 2);
    providerLayout->addWidget(BitBtn3, 0, 2);
    providerLayout->addWidget(Label2, 1, 0);
    providerLayout->addWidget(UserName, 1, 1, 1, 2);
    providerLayout->addWidget(Label1, 2, 0);
    providerLayout->addWidget(Password, 2, 1, 1, 2);

    BitBtn2 = pictureButton(QStringLiteral("Anslut till databasen"), bpConnect, "BitBtn2", GroupBox2);
    auto* layout = new QVBoxLayout(GroupBox2);
    layout->addWidget(GroupBox3);
    layout->addWidget(BitBtn2);
    layout->addStretch();
    return GroupBox2;
}

QGroupBox* TfrmQMConcurrentUsersMain::buildCustomerSettings()
{
    GroupBoxCustomer = named(new QGroupBox(QStringLiteral("Kund")), "GroupBoxCustomer");
    lblCustomerName = captionLabel(QStringLiteral("Kundnamn:"), "lblCustomerName", GroupBoxCustomer);
    CustomerName = named(new QLineEdit(GroupBoxCustomer), "CustomerName");
    CustomerName->setToolTip(QStringLiteral(
        "Namnet står i datafilen och i brevet till Quellmar, så att statistiken hamnar rätt."));
    // The name is part of the mailed file's name, so it holds nothing a file name cannot.
    CustomerName->setValidator(
        new QRegularExpressionValidator(qm::stats::customerNamePattern(), CustomerName));
    lblCustomerName->setBuddy(CustomerName);
    auto* layout = new QHBoxLayout(GroupBoxCustomer);
    layout->addWidget(lblCustomerName);
    layout->addWidget(CustomerName, 1);
    return GroupBoxCustomer;
}

QWidget* TfrmQMConcurrentUsersMain::buildStatisticsPage()
{
    auto* page = named(new QWidget, "TabSheet2");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(buildSelectionStrip(), selectionStripStretch);
    layout->addWidget(buildResultPages(), resultPagesStretch);
    return page;
}

QFrame* TfrmQMConcurrentUsersMain::buildSelectionStrip()
{
    // Made without a parent; the statistics page's layout takes it over.
    Panel2 = panel("Panel2", nullptr);
    // Keeps the strip at least this high when the window is shorter than the default.
    Panel2->setMinimumHeight(selectionStripHeight);

    GroupBox1 = named(new QGroupBox(QStringLiteral("Urval"), Panel2), "GroupBox1");
    Label5 = captionLabel(QStringLiteral("Program:"), "Label5", GroupBox1);
    CheckListBox1 = named(new QListWidget(GroupBox1), "CheckListBox1");
    Label3 = captionLabel(QStringLiteral("Datum från och med:"), "Label3", GroupBox1);
    DateTimePicker1 = named(new TDatePicker(GroupBox1), "DateTimePicker1");
    Label4 = captionLabel(QStringLiteral("Datum till och med:"), "Label4", GroupBox1);
    DateTimePicker2 = named(new TDatePicker(GroupBox1), "DateTimePicker2");
    for (QDateEdit* picker : {DateTimePicker1, DateTimePicker2}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(qm::platform::RegionalSettings().shortDateFormat());
    }
    Label6 = captionLabel(QStringLiteral("Lägsta antal användare som visas:"), "Label6", GroupBox1);
    SpinEdit1 = named(new QSpinBox(GroupBox1), "SpinEdit1");
    // The minimum user count shown starts at the lowest value allowed.
    SpinEdit1->setRange(qm::stats::lowestMinimumUsers, qm::stats::highestMinimumUsers);
    SpinEdit1->setValue(qm::stats::lowestMinimumUsers);
    // Text that is no whole number in range counts as the nearest bound: an emptied box
    // means the lowest minimum, 1, not the value it held before.
    SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    ProgramListTools = named(new TProgramListTools(*CheckListBox1, GroupBox1), "ProgramListTools");
    Label5->setBuddy(CheckListBox1);

    // The program tools run above the whole box, so the list's column stays as wide as
    // the dates leave it; the list takes every row below them and the height left over.
    auto* programHeader = new QHBoxLayout;
    programHeader->addWidget(Label5);
    programHeader->addWidget(ProgramListTools, 1);
    auto* selection = new QGridLayout(GroupBox1);
    // The program header spans all three columns; the list fills column 0 from row 1 to row 4, and
    // row 4 takes the spare height.
    selection->addLayout(programHeader, 0, 0, 1, 3);
    selection->addWidget(CheckListBox1, 1, 0, 4, 1);
    selection->addWidget(Label3, 1, 1);
    selection->addWidget(DateTimePicker1, 1, 2);
    selection->addWidget(Label4, 2, 1);
    selection->addWidget(DateTimePicker2, 2, 2);
    selection->addWidget(Label6, 3, 1);
    selection->addWidget(SpinEdit1, 3, 2);
    selection->setColumnStretch(0, 1);
    selection->setRowStretch(4, 1);
    selection->setContentsMargins(4, 2, 4, 4);
    selection->setVerticalSpacing(2);

    Panel3 = panel("Panel3", Panel2);
    BitBtn4 = pictureButton(QStringLiteral("Uppdatera"), bpRefresh, "BitBtn4", Panel3);
    Label7 = captionLabel(QStringLiteral("Antal poster:"), "Label7", Panel3);
    Label8 = captionLabel(noRefreshYet, "Label8", Panel3);
    // Watches the program list, both dates and the minimum, which together form the selection
    // checked against the last result shown.
    OutdatedResultMark =
        new TOutdatedResultMark(*CheckListBox1, *DateTimePicker1, *DateTimePicker2, *SpinEdit1, Panel3);
    auto* countLayout = new QVBoxLayout(Panel3);
    countLayout->setContentsMargins(4, 4, 4, 4);
    countLayout->addWidget(BitBtn4);
    countLayout->addWidget(Label7);
    countLayout->addWidget(Label8);
    countLayout->addWidget(OutdatedResultMark);
    countLayout->addStretch();

    auto* layout = new QGridLayout(Panel2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(GroupBox1, 0, 0);
    layout->addWidget(Panel3, 0, 1);
    layout->setColumnStretch(0, 1);
    return Panel2;
}

QTabWidget* TfrmQMConcurrentUsersMain::buildResultPages()
{
    PageControl2 = named(new QTabWidget, "PageControl2");
    TabSheet3 = named(new QWidget, "TabSheet3");
    // The grid sorts by the table's values and shows them through DataSource1.
    wwDBGrid1 = named(new TResultGrid(*QMVirtualTable1, DataSource1, TabSheet3), "wwDBGrid1");
    (new QVBoxLayout(TabSheet3))->addWidget(wwDBGrid1);

    TabSheet4 = named(new QWidget, "TabSheet4");
    (new QVBoxLayout(TabSheet4))->addWidget(buildChart());

    TabSheet6 = named(new TOverviewTab(*StatisticsChart1), "TabSheet6");

    PageControl2->addTab(TabSheet3, QStringLiteral("Resultat i datagrid"));
    PageControl2->addTab(TabSheet4, QStringLiteral("Resultat i grafisk stolpdiagram"));
    PageControl2->addTab(TabSheet6, QStringLiteral("Översikt"));
    PageControl2->setCurrentWidget(TabSheet3);
    return PageControl2;
}

// The chart with its legend list beside it, the split movable by the user.
QWidget* TfrmQMConcurrentUsersMain::buildChart()
{
    StatisticsChart1 = named(new TStatisticsChart(this), "StatisticsChart1");
    DBChart1 = named(new QChartView(StatisticsChart1->chart()), "DBChart1");
    DBChart1->setRenderHint(QPainter::Antialiasing);
    auto* split = named(new QSplitter(Qt::Horizontal), "ChartSplitter");
    split->addWidget(DBChart1);
    split->addWidget(named(new TChartLegendList(*StatisticsChart1), "ChartLegend"));
    split->setStretchFactor(0, 1);
    // Neither the chart nor the legend can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    return split;
}

QWidget* TfrmQMConcurrentUsersMain::buildHelpPage()
{
    auto* page = named(new QWidget, "TabSheet5");
    wwDBRichEdit1 = named(new QTextBrowser(page), "wwDBRichEdit1");
    wwDBRichEdit1->setReadOnly(true);
    wwDBRichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wwDBRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wwDBRichEdit1->setFont(windowFont());
    QFile help(QStringLiteral(":/app/help.html"));
    // A help resource that does not open leaves the browser empty; the pictures are still added.
    if (help.open(QIODevice::ReadOnly))
        wwDBRichEdit1->setHtml(QString::fromUtf8(help.readAll()));
    // Setting the text clears the document's resources, so the pictures come after it.
    for (TButtonPicture picture : allButtonPictures)
        wwDBRichEdit1->document()->addResource(QTextDocument::ImageResource, QUrl(ButtonPictureUrl(picture)),
                                               ButtonPicture(picture));
    (new QVBoxLayout(page))->addWidget(wwDBRichEdit1);
    return page;
}

QFrame* TfrmQMConcurrentUsersMain::buildButtonStrip()
{
    Panel1 = panel("Panel1", this);
    BitBtn5 =
        pictureButton(QStringLiteral("Skicka resultat till Quellmar..."), bpSendMail, "BitBtn5", Panel1);
    BitBtn1 = pictureButton(QStringLiteral("Skapa ut-datafil att skicka till Quellmar..."), bpSaveFile,
                            "BitBtn1", Panel1);
    // Sending and saving stay disabled until a connection opens; connecting enables them.
    setEnabledAll({BitBtn5, BitBtn1}, false);
    // The '&' makes Alt+S close the window.
    Button7 = named(new QPushButton(QStringLiteral("&Stäng"), Panel1), "Button7");
    Button7->setToolTip(QStringLiteral("Stänger Journalen"));

    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(BitBtn5);
    layout->addWidget(BitBtn1);
    layout->addStretch();
    layout->addWidget(Button7);
    return Panel1;
}

void TfrmQMConcurrentUsersMain::connectHandlers()
{
    connect(RadioGroup1, &TRadioGroup::clicked, this,
            [this] { runHandler(&TfrmQMConcurrentUsersMain::RadioGroup1Click); });
    // Each button's clicked signal goes through runHandler, so an exception from any handler ends
    // in the error box.
    const std::pair<QPushButton*, void (TfrmQMConcurrentUsersMain::*)()> handlers[] = {
        {BitBtn3, &TfrmQMConcurrentUsersMain::BitBtn3Click},
        {BitBtn2, &TfrmQMConcurrentUsersMain::BitBtn2Click},
        {Button7, &TfrmQMConcurrentUsersMain::Button7Click},
        {BitBtn4, &TfrmQMConcurrentUsersMain::BitBtn4Click},
        {BitBtn1, &TfrmQMConcurrentUsersMain::BitBtn1Click},
        {BitBtn6, &TfrmQMConcurrentUsersMain::BitBtn6Click},
        {BitBtn5, &TfrmQMConcurrentUsersMain::BitBtn5Click},
    };
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this, [this, handler = handler] { runHandler(handler); });
    // activated fires only on the user's choice, also when the same item is chosen again, so a
    // file can be read again in the same form.
    connect(DateFormBox, &QComboBox::activated, this,
            [this] { runHandler(&TfrmQMConcurrentUsersMain::DateFormBoxChange); });
    // editingFinished comes on Enter or when the field loses the focus, so the name is stored once
    // per edit, not once per key.
    connect(CustomerName, &QLineEdit::editingFinished, this,
            [this] { runHandler(&TfrmQMConcurrentUsersMain::CustomerNameChange); });

    // F5 refreshes while the statistics are in front, as the button would.
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refreshKey, &QShortcut::activated, this, [this] {
        // F5 does nothing on another tab or while the refresh button is disabled.
        if (PageControl1->currentWidget() == TabSheet2 && BitBtn4->isEnabled())
            BitBtn4->click();
    });
}

// Tab walks each page from top to bottom and left to right, then the buttons at the
// bottom; the grid passes Tab on instead of moving between its cells.
void TfrmQMConcurrentUsersMain::setTabOrders()
{
    // Each chain is linked pair by pair; the three chains are not joined to each other.
    const QList<QWidget*> chains[] = {
        {RadioGroup1->Item(0), RadioGroup1->Item(1), BitBtn3, UserName, Password, BitBtn2, BitBtn6,
         DateFormBox, CustomerName},
        ProgramListTools->Controls() + QList<QWidget*>{CheckListBox1, DateTimePicker1, DateTimePicker2,
                                                       SpinEdit1, BitBtn4, PageControl2, wwDBGrid1, DBChart1},
        {BitBtn5, BitBtn1, Button7},
    };
    for (const QList<QWidget*>& chain : chains) {
        for (qsizetype i = 0; i + 1 < chain.size(); ++i)
            setTabOrder(chain[i], chain[i + 1]);
    }
}

// An exception must not leave a slot: a failure that the handler did not catch itself
// (no private temporary folder for the progress program, say) ends the operation with
// the toolkit's error box, and the window goes on.
void TfrmQMConcurrentUsersMain::runHandler(void (TfrmQMConcurrentUsersMain::*handler)())
{
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        // The progress display is taken down before the error box, so it does not stay up over it.
        HideProgress();
        ShowUnhandledError(QString::fromUtf8(error.what()));
    }
}

void TfrmQMConcurrentUsersMain::placeOnScreen()
{
    resize(clientSize);
    // The frame is centred on the screen's available area; without a screen the window is only
    // resized.
    if (const QScreen* screen = this->screen()) {
        QRect frame(QPoint(), clientSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
