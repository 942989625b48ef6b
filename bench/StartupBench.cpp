// Start-up of the tool to its first painted main window, against the anchor of an empty
// Qt Widgets window (qm_emptywindow), both ending as soon as their window is shown. Each
// program is started N times in turn (default 10, or the first argument) after one
// unmeasured start each, in a fresh settings and temporary folder, under the offscreen
// platform and, where an X server is reachable ($DISPLAY) or Xvfb is installed, under xcb.
// Prints the mean and median wall times and the ratio of the medians.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr int defaultRuns = 10;
constexpr int startTimeoutMs = 60000;

struct Program
{
    const char* label;
    QString path;
};

struct Figures
{
    double meanMs = 0;
    double medianMs = 0;
};

Figures figuresOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {std::accumulate(times.begin(), times.end(), 0.0) / double(n), median};
}

// Milliseconds from starting the program to its end; the program must end by itself
// with status 0.
double timedRun(const Program& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // The programs' own output (Qt's platform warnings) is shown only when a run fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program.path, {});
    if (!process.waitForFinished(startTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not end by itself: %s\n", program.label,
                     qPrintable(process.errorString()));
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// A private home, settings and temporary folder, so no run reads the user's settings or
// finds files an earlier run left.
QProcessEnvironment isolatedEnvironment(const QString& folder, const QString& platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"home", "config", "data", "tmp", "runtime"})
        QDir(folder).mkpath(QLatin1String(sub));
    environment.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    environment.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/runtime"));
    QFile::setPermissions(folder + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The tool's users work under Swedish settings, which also loads its translations.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("sv_SE.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("sv_SE.UTF-8"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("QM_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    return environment;
}

void measure(const QString& platform, const Program& anchor, const Program& tool, int runs)
{
    QTemporaryDir folder;
    const QProcessEnvironment environment = isolatedEnvironment(folder.path(), platform);
    timedRun(anchor, environment);
    timedRun(tool, environment);
    std::vector<double> anchorTimes;
    std::vector<double> toolTimes;
    for (int i = 0; i < runs; ++i) {
        anchorTimes.push_back(timedRun(anchor, environment));
        toolTimes.push_back(timedRun(tool, environment));
    }
    const Figures anchorFigures = figuresOf(anchorTimes);
    const Figures toolFigures = figuresOf(toolTimes);
    std::printf("%-9s %-26s mean %7.1f ms  median %7.1f ms\n", qPrintable(platform), anchor.label,
                anchorFigures.meanMs, anchorFigures.medianMs);
    std::printf("%-9s %-26s mean %7.1f ms  median %7.1f ms  ratio %.2f (goal 1.50 or less)\n",
                qPrintable(platform), tool.label, toolFigures.meanMs, toolFigures.medianMs,
                toolFigures.medianMs / anchorFigures.medianMs);
    std::fflush(stdout);
}

// An X server for the xcb runs: the one in $DISPLAY, else a private Xvfb, else none.
class XServer
{
public:
    XServer()
    {
        if (qEnvironmentVariableIsSet("DISPLAY")) {
            m_display = qEnvironmentVariable("DISPLAY");
            return;
        }
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_xvfb = std::make_unique<QProcess>();
        // -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
        m_xvfb->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        while (m_xvfb->waitForReadyRead(10000)) {
            m_number += QString::fromLatin1(m_xvfb->readAll());
            if (m_number.endsWith(u'\n')) {
                m_display = u':' + m_number.trimmed();
                return;
            }
        }
    }
    ~XServer()
    {
        if (m_xvfb) {
            m_xvfb->terminate();
            m_xvfb->waitForFinished();
        }
    }
    std::optional<QString> display() const
    {
        return m_display.isEmpty() ? std::nullopt : std::optional(m_display);
    }

private:
    std::unique_ptr<QProcess> m_xvfb;
    QString m_number;
    QString m_display;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : defaultRuns;
    const QString bin = QCoreApplication::applicationDirPath() + u'/';
    const Program anchor{"anchor (empty QWidget)", bin + QStringLiteral("qm_emptywindow")};
    const Program tool{"qmconcurrentusers", bin + QStringLiteral("qmconcurrentusers")};
    std::printf("Start-up to a shown window, %d runs each\n", runs);
    measure(QStringLiteral("offscreen"), anchor, tool, runs);
    const XServer server;
    if (const std::optional<QString> display = server.display()) {
        qputenv("DISPLAY", display->toLocal8Bit());
        measure(QStringLiteral("xcb"), anchor, tool, runs);
    } else {
        std::printf("xcb       skipped: no $DISPLAY and no Xvfb\n");
    }
    return 0;
}
