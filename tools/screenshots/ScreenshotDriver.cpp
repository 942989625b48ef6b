// qmscreenshots FOLDER: shows the tool's real windows one after another and saves what the
// X server displays of each, title bar included, as a PNG in FOLDER, for the README. Run it
// through scripts/screenshots.sh, which gives it an X server (Xvfb) with a window manager
// and private settings folders.
//
// The statistics shots come from the demo database, connected and refreshed through the
// main window's own buttons; the large site's from a customer's file of 40 programs over
// three years, read as the vendor reads one. Modal dialogs are shown without their modal
// loop, which would wait for a user.
#include "app/ChartLegendList.h"
#include "app/FileDialogs.h"
#include "app/RadioGroup.h"
#include "app/Translations.h"
#include "app/UQMConcurrentUsers.h"
#include "archive/ZLIBArchive.h"
#include "progress/ProgressClock.h"
#include "progress/ProgressCommandLine.h"
#include "progress/UProgressMain.h"
#include "services/DataLinkFile.h"
#include "services/QuellmarTools.h"
#include "services/datalink/DataLinkEditor.h"
#include "services/gui/DataProviders.h"
#include "services/gui/WidgetMessagePresenter.h"
#include "statistics/DemoDatabase.h"
#include "statistics/LicenseCapacity.h"
#include "statistics/StatisticsDataFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QWindow>

namespace {

constexpr int settleMs = 400;
constexpr int exposeTimeoutMs = 5000;
// The progress window shows itself two seconds into a display.
constexpr int progressShowTimeoutMs = 2000 + exposeTimeoutMs;
// The shots show the last four weeks of the demo database for three of its programs.
constexpr int shownProgramCount = 3;
constexpr int shownDays = 28;
// The statistics as a user works with them: the window enlarged from its default size,
// so the grid and the program list have the room the layout gives them.
const QSize statisticsSize(780, 560);
// The large site as an administrator would look at it on a larger screen.
const QSize largeSiteSize(1180, 720);
const QString smallProgram = QStringLiteral("QM MOBILAPP");

// Runs the event loop for a while, so layouts, paints and the chart have settled.
void settle(int milliseconds = settleMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void waitUntilExposed(const QWidget& window, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void showAndWait(QWidget& window)
{
    window.show();
    waitUntilExposed(window, exposeTimeoutMs);
    window.raise();
    window.activateWindow();
    settle();
}

// What the X server shows of the window with its frame, as a user would see it.
void saveShot(QWidget& window, const QString& folder, const QString& name)
{
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (shot.isNull() || !shot.save(path))
        qFatal("could not save %s", qPrintable(path));
    QTextStream(stdout) << path << '\n';
}

template <class T> T& component(QObject& owner, const char* name)
{
    auto* found = owner.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no component %s", name);
    return *found;
}

QString installDemo(const QString& folder)
{
    InitPaths();
    const QString database = folder + QStringLiteral("/licenselogg.sqlite");
    qm::stats::createDemoDatabase(database);
    return qm::stats::installDemoDataLink(database, QStringLiteral("Demo"));
}

// Answers a save dialog with its preset name in the working folder, and the open dialog
// with the statistics data file saved there before.
class TWorkFolderFileDialogs final : public TFileDialogPresenter
{
public:
    QString SaveFileName(QWidget*, const TFileDialogRequest& request) override
    {
        return inWorkFolder(request.fileName);
    }
    QStringList OpenFileNames(QWidget*, const TFileDialogRequest&) override
    {
        return {inWorkFolder(StatisticsFileSaveRequest().fileName)};
    }

private:
    static QString inWorkFolder(const QString& name) { return QDir::current().absoluteFilePath(name); }
};

void showStatistics(TfrmQMConcurrentUsersMain& window, const char* resultPage)
{
    auto& pages = component<QTabWidget>(window, "PageControl1");
    pages.setCurrentWidget(&component<QWidget>(window, "TabSheet2"));
    auto& results = component<QTabWidget>(window, "PageControl2");
    results.setCurrentWidget(&component<QWidget>(window, resultPage));
    settle();
}

// Licences owned for the shown programs, near their highest peaks of the period, so the
// chart's dashed lines and the sizing table's days at capacity have something to show.
void storeShownCapacities(const QListWidget& programs)
{
    const int licences[shownProgramCount] = {20, 55, 95};
    const qm::stats::TSiteLicences site{QFileInfo(DataProviderFile).fileName()};
    for (int i = 0; i < std::min(shownProgramCount, programs.count()); ++i)
        qm::stats::storeCapacity(site, programs.item(i)->text(), licences[i]);
}

void connectAndRefresh(TfrmQMConcurrentUsersMain& window)
{
    component<QAbstractButton>(window, "BitBtn2").click();
    auto& programs = component<QListWidget>(window, "CheckListBox1");
    for (int i = 0; i < std::min(shownProgramCount, programs.count()); ++i)
        programs.item(i)->setCheckState(Qt::Checked);
    const QDate last = component<QDateEdit>(window, "DateTimePicker2").date();
    component<QDateEdit>(window, "DateTimePicker1").setDate(last.addDays(-shownDays));
    storeShownCapacities(programs);
    component<QAbstractButton>(window, "BitBtn4").click();
}

// The customer's road: connect, refresh, grid and chart; then the statistics data file is
// written for the vendor's road.
void shootCustomerRoad(const QString& folder)
{
    TfrmQMConcurrentUsersMain window;
    showAndWait(window);
    saveShot(window, folder, QStringLiteral("main-window"));
    connectAndRefresh(window);
    window.resize(statisticsSize);
    showStatistics(window, "TabSheet3");
    saveShot(window, folder, QStringLiteral("statistics-grid"));
    showStatistics(window, "TabSheet4");
    saveShot(window, folder, QStringLiteral("statistics-chart"));
    showStatistics(window, "TabSheet6");
    saveShot(window, folder, QStringLiteral("statistics-overview"));
    // The report goes into the working folder; the script shows its first page.
    component<QAbstractButton>(window, "btnPrintReport").click();
    component<QAbstractButton>(window, "BitBtn1").click();
}

// Forty programs of 3 to 400 users, each working day's peak over three years, with
// quieter weekends; the same every run.
QList<qm::stats::TDailyPeak> largeSiteRows()
{
    const QStringList programs{
        "QM ANLÄGGNING",  "QM ARKIV",      "QM ATTEST",       "QM AVTAL",     "QM BANK",
        "QM BOKFÖRING",   "QM BUDGET",     "QM EKONOMI",      "QM EXPORT",    "QM FAKTURA",
        "QM FASTIGHET",   "QM FORDON",     "QM HYRA",         "QM IMPORT",    "QM INKÖP",
        "QM KASSA",       "QM KONCERN",    "QM KUNDREGISTER", "QM LAGER",     "QM LÖN",
        "QM MOBILAPP",    "QM MOMS",       "QM OFFERT",       "QM ORDER",     "QM PERSONAL",
        "QM PLANERING",   "QM PRODUKTION", "QM PROJEKT",      "QM RAPPORT",   "QM REKRYTERING",
        "QM RESERVDELAR", "QM RESKONTRA",  "QM SERVICE",      "QM STATISTIK", "QM TIDREDOVISNING",
        "QM TRANSPORT",   "QM UTBILDNING", "QM VALUTA",       "QM VERKSTAD",  "QM WEBBUTIK",
    };
    QRandomGenerator random(2026);
    const QDate first(2023, 12, 1);
    QList<qm::stats::TDailyPeak> rows;
    for (int index = 0; index < programs.size(); ++index) {
        const int size = programs[index] == smallProgram ? 3 : 5 + (index * 37) % 396;
        for (QDate day = first; day < first.addYears(3); day = day.addDays(1)) {
            const bool weekend = day.dayOfWeek() > 5;
            const double share = weekend ? 0.1 : 0.6 + 0.4 * random.generateDouble();
            const int peak = int(size * share + 0.5);
            if (peak >= 1)
                rows.append({programs[index], QDateTime(day, QTime(7, 30)), peak});
        }
    }
    return rows;
}

// The large site's file at the vendor: the chart by the month with its legend, one small
// program brought forward, and the report of every program by the month, which the
// script shows the last page of.
void shootLargeSite(const QString& folder)
{
    const QString file = QDir::current().absoluteFilePath(QStringLiteral("stor-kund.qmz"));
    qm::archive::TZLBArchive archive;
    qm::stats::saveStatisticsRows(archive, largeSiteRows(), file);
    TfrmQMConcurrentUsersMain window;
    showAndWait(window);
    window.OpenCustomerFile(file);
    window.resize(largeSiteSize);
    showStatistics(window, "TabSheet4");
    saveShot(window, folder, QStringLiteral("chart-40-programs"));
    auto& legend = component<TChartLegendList>(window, "ChartLegend");
    legend.ChooseProgram(smallProgram);
    settle();
    saveShot(window, folder, QStringLiteral("chart-program-forward"));
    legend.ChooseProgram(smallProgram);
    showStatistics(window, "TabSheet6");
    component<QAbstractButton>(window, "btnPrintReport").click();
    QDir().rename(QStringLiteral("licensoversikt.pdf"), QStringLiteral("licensoversikt-40.pdf"));
}

// Three customers' monthly files at the vendor, one customer in two of them: their
// programs' daily peaks over a year, growing or shrinking, some over the licences owned.
struct ScreenshotCustomer
{
    const char* name;
    QList<std::pair<const char*, int>> programs; // identifier and licences owned
    double growth;                               // per year
};

QStringList writeCustomerFiles()
{
    const ScreenshotCustomer customers[] = {
        {"Kommun Norr", {{"QM EKONOMI", 40}, {"QM LÖN", 25}, {"QM PERSONAL", 60}}, 0.3},
        {"Region Syd", {{"QM EKONOMI", 120}, {"QM INKÖP", 30}, {"QM LAGER", 45}, {"QM ORDER", 80}}, -0.2},
        {"Bolaget Väst", {{"QM FAKTURA", 10}, {"QM KASSA", 6}}, 0.15},
    };
    QRandomGenerator random(2027);
    const QDate first(2025, 12, 1);
    qm::archive::TZLBArchive archive;
    QStringList files;
    for (const ScreenshotCustomer& customer : customers) {
        qm::stats::TCustomerInfo info;
        info.customer = QString::fromUtf8(customer.name);
        QList<qm::stats::TDailyPeak> rows;
        for (const auto& [program, licences] : customer.programs) {
            info.capacities.insert(QString::fromUtf8(program), licences);
            for (QDate day = first; day < first.addYears(1); day = day.addDays(1)) {
                const double trend = 1 + customer.growth * first.daysTo(day) / 365.0;
                const double share = day.dayOfWeek() > 5 ? 0.15 : 0.5 + 0.4 * random.generateDouble();
                rows.append({QString::fromUtf8(program), QDateTime(day, QTime(7, 45)),
                             std::max(1, int(licences * share * trend + 0.5))});
            }
        }
        // The first half of the year in one file, the second in a later one.
        const qsizetype half = rows.size() / 2;
        for (const auto& [part, name] : {std::pair(rows.mid(0, half), "1"), std::pair(rows.mid(half), "2")}) {
            info.written = QDateTime::currentDateTimeUtc();
            files << QDir::current().absoluteFilePath(QStringLiteral("%1-%2.qmz").arg(info.customer, name));
            qm::stats::saveStatisticsRows(archive, part, files.last(), info);
        }
    }
    return files;
}

void shootCustomers(const QString& folder)
{
    TfrmQMConcurrentUsersMain window;
    showAndWait(window);
    window.OpenCustomerFiles(writeCustomerFiles());
    window.resize(statisticsSize.width() + 200, statisticsSize.height() - 140);
    settle();
    saveShot(window, folder, QStringLiteral("customers"));
}

// The vendor's road: a fresh window reads the customer's file, without a database.
void shootVendorRoad(const QString& folder)
{
    TfrmQMConcurrentUsersMain window;
    showAndWait(window);
    component<TRadioGroup>(window, "RadioGroup1").Item(1)->click();
    component<QAbstractButton>(window, "BitBtn6").click();
    showStatistics(window, "TabSheet3");
    saveShot(window, folder, QStringLiteral("customer-file"));
}

void shootDataProviders(const QString& folder)
{
    TfrmDataProviders dialog;
    dialog.IniTextPosision = QStringLiteral("DefaultDataProvider");
    showAndWait(dialog);
    // Without a window manager the dialog is never activated, which is when it reads the list.
    dialog.FormActivate();
    settle();
    saveShot(dialog, folder, QStringLiteral("data-providers"));
}

void shootDataLinkEditor(const QString& folder, const QString& dataLink)
{
    TfrmDataLinkEditor editor(dataLink, TDataLinkFile::read(dataLink));
    showAndWait(editor);
    saveShot(editor, folder, QStringLiteral("data-link-editor"));
}

// The progress window comes up as the tool brings it: asked over its channel, shown by
// itself once the display has lasted its delay, without taking the focus. An activation
// would dismiss it, as a click does.
void shootProgressWindow(const QString& folder)
{
    TSystemClock clock;
    TProgressFormG3 progress(clock,
                             ProgressCommandLine(QStringLiteral("Ansluter till databasen"),
                                                 QString::fromUtf8("Ansluter till databasen, vänta..."), 0,
                                                 0),
                             nullptr);
    qm::platform::WindowMessage activate;
    activate.message = qm::platform::registerWindowMessage(QStringLiteral("QM_ACTIVATE_PROGRESSAPP"));
    progress.HandleMessage(activate);
    waitUntilExposed(progress, progressShowTimeoutMs);
    settle();
    saveShot(progress, folder, QStringLiteral("progress-window"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    InstallSwedishTranslations(application);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 1) {
        QTextStream(stderr) << "Usage: qmscreenshots FOLDER\n";
        return 2;
    }
    const QString folder = QDir(args.first()).absolutePath();
    QDir().mkpath(folder);
    TWidgetMessagePresenter messages;
    SetMessagePresenter(&messages);
    const QString dataLink = installDemo(QDir::currentPath());
    TWorkFolderFileDialogs fileDialogs;
    SetFileDialogPresenter(&fileDialogs);
    // First, as its report is moved aside before the customer road writes one of the same name.
    shootLargeSite(folder);
    shootCustomerRoad(folder);
    shootVendorRoad(folder);
    shootCustomers(folder);
    shootDataProviders(folder);
    shootDataLinkEditor(folder, dataLink);
    shootProgressWindow(folder);
    SetFileDialogPresenter(nullptr);
    SetMessagePresenter(nullptr);
    return 0;
}
