// The main window at a real site's size: 40 programs sampled every five minutes over three
// years (the demo generator's shape, generated once into the build folder and reused).
// Each interaction runs through the window's own controls with "Översikt" in front (the
// chart for its period) and is timed until the window has painted; the refresh and the opening of a
// customer's file beside qmtool doing the same work as a program of its own, in the same run.
//
//     refresh-overview: <ms> ms (qmtool-stats <ms> ms)
//     period-change: <ms> ms
//     capacity-edit: <ms> ms
//     chart-period-week: <ms> ms
//     open-customer-file: <ms> ms (qmtool-read <ms> ms)
//
// Each figure is the best of a few rounds. Goals: the interactions within 100 ms, the
// refresh and the opening within 1.2 times their anchor.
#include "Timing.h"
#include "app/UQMConcurrentUsers.h"
#include "archive/ZLIBArchive.h"
#include "render/OverviewTexts.h"
#include "services/QuellmarTools.h"
#include "statistics/DemoDatabase.h"
#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsResult.h"
#include "statistics/StatisticsSession.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int rounds = 3;

qm::stats::TDemoShape siteShape()
{
    qm::stats::TDemoShape shape;
    shape.programCount = 40;
    shape.minutesBetweenSamples = 5;
    return shape;
}

// Settings, data links and temporary files of the run's own, never the user's.
void useFoldersIn(const QTemporaryDir& folder)
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "XDG_RUNTIME_DIR"}) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(path));
    }
}

template <typename Widget> Widget* component(const QWidget& window, const char* name)
{
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    if (!widget) {
        std::fprintf(stderr, "bench_window: the window has no %s\n", name);
        std::exit(1);
    }
    return widget;
}

// The interaction and everything it leaves for the event loop, up to the painted window.
double timedUntilPainted(QWidget& window, const std::function<void()>& interaction)
{
    return timed([&] {
        interaction();
        QCoreApplication::processEvents();
        window.repaint();
    });
}

double best(const std::function<double()>& round)
{
    double fastest = 1e300;
    for (int i = 0; i < rounds; ++i)
        fastest = std::min(fastest, round());
    return fastest;
}

// qmtool as a user runs it, its output thrown away.
double qmtoolRun(const QStringList& arguments)
{
    QProcess qmtool;
    qmtool.setStandardOutputFile(QProcess::nullDevice());
    qmtool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return timed([&] {
        qmtool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/qmtool"), arguments);
        if (!qmtool.waitForFinished(-1) || qmtool.exitCode() != 0) {
            std::fprintf(stderr, "bench_window: qmtool %s failed\n", qPrintable(arguments.join(u' ')));
            std::exit(1);
        }
    });
}

class WindowBench
{
public:
    WindowBench(const QString& dataLink, const QString& customerFile)
        : m_dataLink(dataLink), m_customerFile(customerFile)
    {
        m_window.show();
        component<QPushButton>(m_window, "BitBtn2")->click();
        auto* pages = component<QTabWidget>(m_window, "PageControl1");
        pages->setCurrentWidget(component<QWidget>(m_window, "TabSheet2"));
        auto* results = component<QTabWidget>(m_window, "PageControl2");
        results->setCurrentWidget(component<QWidget>(m_window, "TabSheet6"));
        m_period = component<QComboBox>(m_window, "cbPeriod");
        QCoreApplication::processEvents();
    }

    void refresh()
    {
        auto* refresh = component<QPushButton>(m_window, "BitBtn4");
        const double window = best([&] { return timedUntilPainted(m_window, [&] { refresh->click(); }); });
        const double anchor = best([&] {
            return qmtoolRun({QStringLiteral("stats"), QStringLiteral("--udl"), m_dataLink});
        });
        std::printf("refresh-overview: %.1f ms (qmtool-stats %.1f ms)\n", window, anchor);
    }

    void periodChange()
    {
        std::printf("period-change: %.1f ms\n", best([&] {
                        choosePeriod(QStringLiteral("Månad"));
                        return timedUntilPainted(m_window, [&] { choosePeriod(QStringLiteral("Dag")); });
                    }));
    }

    void capacityEdit()
    {
        QAbstractItemModel* sizing = component<QTableView>(m_window, "SizingGrid")->model();
        int licences = 40;
        std::printf("capacity-edit: %.1f ms\n", best([&] {
                        const QModelIndex cell = sizing->index(0, qm::render::scCapacity);
                        return timedUntilPainted(m_window,
                                                 [&] { sizing->setData(cell, QString::number(++licences)); });
                    }));
    }

    // The chart draws the period chosen on "Översikt"; here it is in front while the
    // weekly period is chosen.
    void chartPeriodWeek()
    {
        auto* results = component<QTabWidget>(m_window, "PageControl2");
        results->setCurrentWidget(component<QWidget>(m_window, "TabSheet4"));
        std::printf("chart-period-week: %.1f ms\n", best([&] {
                        choosePeriod(QStringLiteral("Månad"));
                        return timedUntilPainted(m_window, [&] { choosePeriod(QStringLiteral("Vecka")); });
                    }));
        results->setCurrentWidget(component<QWidget>(m_window, "TabSheet6"));
        choosePeriod(QStringLiteral("Månad"));
    }

    void openCustomerFile()
    {
        const double window = best(
            [&] { return timedUntilPainted(m_window, [&] { m_window.OpenCustomerFile(m_customerFile); }); });
        const double anchor = best([&] {
            return qmtoolRun({QStringLiteral("stats"), QStringLiteral("--read"), m_customerFile});
        });
        std::printf("open-customer-file: %.1f ms (qmtool-read %.1f ms)\n", window, anchor);
    }

private:
    void choosePeriod(const QString& label)
    {
        m_period->setCurrentIndex(m_period->findText(label));
        QCoreApplication::processEvents();
    }

    TfrmQMConcurrentUsersMain m_window;
    QComboBox* m_period = nullptr;
    QString m_dataLink;
    QString m_customerFile;
};

void writeCustomerFile(const QString& database, const QString& path)
{
    qm::stats::TStatisticsSession session(QStringLiteral("bench"));
    session.Connect(QStringLiteral("Provider=SQLite;Data Source=") + database, {});
    const qm::stats::TSampleRange range = session.DateRange();
    const qm::stats::TStatisticsSelection everything{
        {}, range.firstSample.date(), range.lastSample.date(), 1};
    qm::archive::TZLBArchive archive;
    qm::stats::saveStatisticsRows(archive, qm::stats::statisticsResult(session.Refresh(everything), {}).rows,
                                  path);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    useFoldersIn(folder);
    QApplication application(argc, argv);
    const QString database =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench-licenselogg-40x3y.sqlite");
    if (!QFileInfo::exists(database)) {
        std::printf("generating %s ...\n", qPrintable(database));
        std::fflush(stdout);
        qm::stats::createDemoDatabase(database, siteShape());
    }
    InitPaths();
    const QString dataLink = qm::stats::installDemoDataLink(database, QStringLiteral("BenchWindow"));
    const QString customerFile = folder.filePath(QStringLiteral("kund.qmz"));
    writeCustomerFile(database, customerFile);

    WindowBench bench(dataLink, customerFile);
    bench.refresh();
    bench.periodChange();
    bench.capacityEdit();
    bench.chartPeriodWeek();
    bench.openCustomerFile();
    return 0;
}
