// The statistics a command works on, chosen on the command line: a database reached
// through a data link, with the selection of "Uppdatera" (--udl and the options after
// it), or a statistics data file (--read), with no database.
#pragma once

#include "archive/ZLIBArchive.h"
#include "platform/Error.h"
#include "statistics/ConnectAndRefresh.h"
#include "statistics/StatisticsOverview.h"

#include <QCommandLineParser>
#include <QTextStream>
#include <functional>

namespace qmtool {

struct StatisticsInput
{
    qm::stats::TStatisticsRequest request;
    QString passwordFile;
    QString readFile; // not empty: the rows of this data file
    QString dateForm; // the key of the form the file's dates are read in; empty: found from them
    // --to names a last day and, for a mail, a recipient: the values with an '@', which no
    // date holds, are recipients.
    QStringList toAddresses;
};

class StatisticsInputOptions
{
public:
    // The usage lines of the options, for a command's help text.
    static const char usage[];

    StatisticsInputOptions();
    void addTo(QCommandLineParser& parser) const;
    // Throws qm::Error for a usage error: neither or both of --udl and --read, or a
    // selection option with --read, --date-form without it, or a value out of range.
    StatisticsInput parse(const QCommandLineParser& parser) const;

private:
    QCommandLineOption m_udl;
    QCommandLineOption m_user;
    QCommandLineOption m_passwordFile;
    QCommandLineOption m_from;
    QCommandLineOption m_to;
    QCommandLineOption m_program;
    QCommandLineOption m_minimum;
    QCommandLineOption m_read;
    QCommandLineOption m_dateForm;
};

// The statistics of the data file, or of connecting and refreshing. A warning of how the
// file's dates were read goes to standard error as "qmtool COMMAND: ...". Throws
// qm::Error; its message is empty when the connection set-up has already said why.
qm::stats::TStatisticsResult loadStatistics(StatisticsInput input, const char* command);

// Runs one step on a data file, naming the file in its error: the archive's texts name
// none. `verb` is "read" or "write".
template <typename Step> void onDataFile(const char* verb, const QString& fileName, Step step)
{
    try {
        qm::archive::TZLBArchive archive;
        step(archive);
    } catch (const qm::Error& error) {
        throw qm::Error(
            QStringLiteral("cannot %1 %2: %3").arg(QLatin1String(verb), fileName, error.message()));
    }
}

// The values of --capacity ID=N options; throws qm::Error for a usage error.
qm::stats::TCapacities parseCapacities(const QStringList& values);

bool isHelp(const QStringList& args);

// Whether the arguments set any of the options.
bool anyIsSet(const QCommandLineParser& parser, const QList<QCommandLineOption>& options);

// Parses the arguments of the command `name` ("stats") as options alone; throws qm::Error
// for a usage error, an argument that is no option among them.
void parseOptions(QCommandLineParser& parser, const char* name, const QStringList& args);

// The steps of a command on the statistics, which the runner wraps in its help, messages
// and exit status.
struct StatisticsCommandSteps
{
    // Turns the arguments into the command's request, reading any files they name; a
    // qm::Error here is a failure (exit 1). Optional: without it the arguments go on as
    // they are.
    std::function<QStringList(const QStringList&)> expand;
    // Reads the arguments; a qm::Error here is a usage error: its message and the usage, exit 2.
    std::function<void(const QStringList&)> parse;
    // Does the work, writing to standard output; a qm::Error here is a failure, exit 1,
    // whose message is left out when empty (the connection set-up has already said why).
    std::function<void(QTextStream& out)> work;
};

// Runs a command named `name` ("stats"): --help prints the usage; messages on standard
// error start "qmtool NAME: "; both streams are UTF-8. Returns the exit status.
int runStatisticsCommand(const char* name, const QString& usage, const QStringList& args,
                         const StatisticsCommandSteps& steps);

} // namespace qmtool
