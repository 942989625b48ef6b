// qmtool: the tool's subsystems on the command line, for scripts and for the vendor.
#include "Commands.h"

#include <QApplication>
#include <QTextStream>
#include <algorithm>
#include <exception>
#include <memory>

namespace {

using qmtool::Command;

// Add a command here and in its own source file.
const Command commands[] = {
    {"archive", "list, create, change, extract and check .qmz archives", qmtool::runArchive},
    {"storeddata", "pack, list and extract the files of a file store", qmtool::runStoredData},
    {"versioninfo", "print the version information of a program file", qmtool::runVersionInfo},
    {"stats", "connect through a data link and print the statistics", qmtool::runStats},
    {"overview", "print each program's peaks per period or its sizing figures", qmtool::runOverview},
    {"demo-database", "write the demo database and its data link", qmtool::runDemoDatabase},
};

void printUsage(QTextStream& out)
{
    out << "Usage: qmtool COMMAND [ARGUMENTS...]\n"
           "       qmtool COMMAND --help\n\nCommands:\n";
    qsizetype nameWidth = 0;
    for (const Command& command : commands)
        nameWidth = std::max(nameWidth, qsizetype(qstrlen(command.name)));
    for (const Command& command : commands)
        out << "  " << QString::fromLatin1(command.name).leftJustified(nameWidth + 2) << command.summary
            << '\n';
}

// A failure no command caught itself (memory running out, say) still ends the tool with
// a message and the failure status, never with an abort.
int runGuarded(const Command& command, const QStringList& args)
{
    QTextStream err(stderr);
    try {
        return command.run(args);
    } catch (const std::exception& error) {
        err << "qmtool " << command.name << ": " << error.what() << '\n';
    } catch (...) {
        err << "qmtool " << command.name << ": unexpected failure\n";
    }
    return qmtool::Failure;
}

// The overview's report draws its chart with the widget toolkit, off screen: qmtool shows
// no window and needs no display.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "overview") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        printUsage(err);
        return qmtool::UsageError;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printUsage(out);
        return qmtool::Success;
    }
    for (const Command& command : commands) {
        if (name == QLatin1String(command.name))
            return runGuarded(command, args);
    }
    err << "qmtool: unknown command '" << qmtool::printable(name) << "'\n";
    printUsage(err);
    return qmtool::UsageError;
}
