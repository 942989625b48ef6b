// qmtool demo-database: the embedded default's SQLite database and its data link.
#include "Commands.h"
#include "platform/Error.h"
#include "services/QuellmarTools.h"
#include "statistics/DemoDatabase.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// The help text, printed on --help and after a usage error.
const char usage[] =
    "Usage: qmtool demo-database FILE [--data-link NAME]\n"
    "Writes a demo database to FILE (SQLite) unless the file exists: a LICENSELOGG with\n"
    "several programs sampled over three years of working days, the same rows on every run.\n"
    "  --data-link NAME   also write the data link NAME.udl to FILE into the common data\n"
    "                     links folder and make it the default data provider (for the\n"
    "                     settings branch of the current folder)\n";

} // namespace

int qmtool::runDemoDatabase(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    // --help or -h anywhere prints the help and succeeds.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out << usage;
        return Success;
    }
    // Only the exact shape "FILE --data-link NAME" with a non-empty NAME is accepted. For example,
    // "--data-link x db.sqlite" is rejected because args[1] is "x".
    const bool withLink = args.size() == 3 && args[1] == QLatin1String("--data-link") && !args[2].isEmpty();
    if (args.size() != 1 && !withLink) {
        err << "qmtool demo-database: expected FILE [--data-link NAME]\n" << usage;
        return UsageError;
    }
    try {
        // An existing file is left untouched, but the data link below is still written for it.
        if (!QFileInfo::exists(args[0]))
            qm::stats::createDemoDatabase(args[0]);
        if (withLink) {
            // Called before the link is installed, as runCapacities also does before reading
            // settings.
            InitPaths();
            // Prints what installDemoDataLink returns.
            out << qm::stats::installDemoDataLink(args[0], args[2]) << '\n';
        }
    } catch (const qm::Error& error) {
        err << "qmtool demo-database: " << error.message() << '\n';
        return Failure;
    }
    return Success;
}
