// qmtool: the tool's subsystems on the command line, for scripts and for the vendor.
#include "Commands.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace {

using qmtool::Command;

// Add a command here and in its own source file.
const Command commands[] = {
    {"archive", "list, create, change, extract and check .qmz archives", qmtool::runArchive},
    {"storeddata", "pack, list and extract the files of a file store", qmtool::runStoredData},
    {"versioninfo", "print the version information of a program file", qmtool::runVersionInfo},
    {"stats", "connect through a data link and print the statistics", qmtool::runStats},
    {"overview", "print each program's peaks per period or its sizing figures", qmtool::runOverview},
    {"customers", "print many customers' data files side by side, one line per program",
     qmtool::runCustomers},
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

// The overview's and the customers' reports are drawn with the widget toolkit, off
// screen: qmtool shows no window and needs no display.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    if (argc > 1 && (qstrcmp(argv[1], "overview") == 0 || qstrcmp(argv[1], "customers") == 0)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Qt reads every argument as UTF-8 and keeps U+FFFD for a byte sequence that is none, so
// a file name holding one would name no file and be reported as missing. The first such
// argument, its other bytes than printable ASCII shown as \xHH; nothing when all are UTF-8.
std::optional<QString> argumentNotInUtf8(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QFile::encodeName(QFile::decodeName(raw)) == raw)
            continue;
        QString shown;
        for (const char byte : raw) {
            const auto code = uchar(byte);
            shown += code >= 0x20 && code < 0x7f ? QString(QChar(code))
                                                 : QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        }
        return shown;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const std::optional<QString> undecodable = argumentNotInUtf8(argc, argv)) {
        err << "qmtool: the argument '" << *undecodable
            << "' is not UTF-8, which qmtool reads arguments and file names as\n";
        return qmtool::UsageError;
    }
    if (args.isEmpty()) {
        printUsage(err);
        return qmtool::UsageError;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("help") || name == QLatin1String("--help") || name == QLatin1String("-h")) {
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
