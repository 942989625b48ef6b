// qmtool archive: lists, creates, changes, extracts and checks .qmz archives through the
// same TZLBArchive component the tool itself uses, so what works here works there.
#include "Commands.h"
#include "archive/ZLIBArchive.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

using qm::archive::TZLBArchive;

// The parsed command line. Positionals keep their given order, flags hold each known flag as
// typed, and values maps each value option to its argument. Because QMap::insert replaces, a
// repeated option such as "-C a -C b" keeps only "b".
struct Arguments
{
    QStringList positional;
    QStringList flags;
    QMap<QString, QString> values;

    // Matches the flag exactly as typed, so "--Recurse" is not "--recurse". parse would already
    // have rejected it as an unknown option.
    bool has(const char* flag) const { return flags.contains(QLatin1String(flag)); }
};

// One row of the subcommand table. parse uses flags and valueOptions to sort the raw arguments,
// then checks the positional count against the two bounds. run gets the parsed result and returns
// an exit status. usage and help are printed by printOverview, by --help and after usage errors.
struct SubCommand
{
    const char* name;
    const char* usage;
    const char* help;
    QStringList flags;
    QStringList valueOptions;
    int minimumPositional;
    // A negative value skips only the upper bound check. The minimum still applies.
    int maximumPositional; // -1: any number
    std::function<int(const Arguments&)> run;
};

// The header printed before each subcommand's usage and help lines.
const char Overview[] = "Usage: qmtool archive SUBCOMMAND ARGUMENTS...\n"
                        "       qmtool archive SUBCOMMAND --help\n"
                        "Reads and changes .qmz archives. Entry names use \\ as the folder separator.\n\n"
                        "Subcommands:\n";

// A single static stream on standard error shared by every message, so messages keep their order.
// Qt::endl flushes it.
QTextStream& errorStream()
{
    static QTextStream stream(stderr);
    return stream;
}

// Returns Failure so that callers can write "return failure(...)" and report and exit in one step.
int failure(const QString& message)
{
    errorStream() << "qmtool archive: " << qmtool::printable(message) << Qt::endl;
    return qmtool::Failure;
}

// The problem line ends in '\n' without a flush. The usage line's Qt::endl flushes both. With a
// null command only the problem is written; runSubCommand then adds the usage line when run
// returns UsageError.
int usageError(const SubCommand* command, const QString& problem)
{
    errorStream() << "qmtool archive: " << qmtool::printable(problem) << '\n';
    if (command)
        errorStream() << "Usage: qmtool archive " << command->usage << Qt::endl;
    return qmtool::UsageError;
}

// Problems AddFiles meets are reported as they come; the command fails at the end.
struct ProblemLog
{
    // Set by the first logged message and never cleared, so a single problem among many added
    // files still fails the command.
    bool any = false;
    // The callback holds this log's address, so the log must stay alive for as long as the archive
    // may log through it. Each message is printed at once and the archive goes on.
    void attach(TZLBArchive& archive)
    {
        archive.OnErrorLogged = [this](TZLBArchive*, const QString& message) {
            any = true;
            failure(message);
        };
    }
    int status() const { return any ? qmtool::Failure : qmtool::Success; }
};

// Only the four exact lowercase names are known. For example, "Fast" or "MAXIMUM" gives nullopt,
// which parse reports as an unknown level.
std::optional<qm::archive::TFileCompressionLevel> levelNamed(const QString& name)
{
    static const QMap<QString, qm::archive::TFileCompressionLevel> levels{
        {QStringLiteral("none"), qm::archive::fcNone},
        {QStringLiteral("fastest"), qm::archive::fcFastest},
        {QStringLiteral("default"), qm::archive::fcDefault},
        {QStringLiteral("maximum"), qm::archive::fcMaximum}};
    const auto found = levels.find(name);
    return found == levels.end() ? std::nullopt : std::optional(*found);
}

// The options shared by the adding and updating subcommands.
void applyWritingOptions(TZLBArchive& archive, const Arguments& args)
{
    // The dereference depends on parse having already rejected an unknown --level. Without the
    // option, "default" is used. Subcommands with no writing flags, such as add-stream, get
    // save-paths and recurse off.
    archive.setCompressionLevel(
        *levelNamed(args.values.value(QStringLiteral("--level"), QStringLiteral("default"))));
    archive.setSavePaths(args.has("--save-paths"));
    archive.setRecursePaths(args.has("--recurse"));
}

// Names a changing subcommand was given that matched no entry.
int reportUnmatched(const QStringList& names)
{
    // Prints one "File not found in archive" line for each leftover name. The result is Failure if
    // even one is left, and Success for an empty list.
    for (const QString& name : names)
        failure(QStringLiteral("%1: File not found in archive").arg(name));
    return names.isEmpty() ? qmtool::Success : qmtool::Failure;
}

// Takes extracted content and keeps none of it: checking needs only the CRC, which the
// component computes piece by piece while it inflates into an empty target.
class Discard : public QIODevice
{
public:
    // Opens itself on construction, so the extractor can write without the caller opening the
    // device.
    Discard() { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    // Nothing written is kept, so there is never anything to read back.
    qint64 readData(char*, qint64) override { return -1; }
    // Claims every byte as written, so the writer never sees a short write, while the data is
    // dropped.
    qint64 writeData(const char*, qint64 size) override { return size; }
};

// Eight lowercase hex digits padded with zeros. For example, 0x1A2B prints as "00001a2b".
QString crcText(std::uint32_t crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

// Prints one tab-separated line per entry, numbered from 0 in archive order. The columns are
// index, name, uncompressed size, stored size, method and CRC, as the table's help text lists
// them.
int list(const Arguments& args)
{
    TZLBArchive archive;
    // A qm::Error thrown here or by any run function is caught by runSubCommand and printed as a
    // failure.
    archive.OpenArchive(args.positional[0]);
    QTextStream out(stdout);
    for (int index = 0; index < archive.FileCount(); ++index) {
        const qm::archive::TZLBRegistryEntry entry = archive.GetEntry(index);
        out << index << '\t' << qmtool::printable(archive.EntryName(index)) << '\t' << entry.UncompressedSize
            << '\t' << entry.StoredSize << '\t' << (entry.Stored ? "stored" : "deflated") << '\t'
            << crcText(entry.FileCRC) << '\n';
    }
    return qmtool::Success;
}

int addFiles(const Arguments& args, bool create)
{
    TZLBArchive archive;
    // Options are set before the archive is created or opened, and the log is attached before
    // AddFiles, so per-file problems are reported while the rest are still added.
    applyWritingOptions(archive, args);
    ProblemLog problems;
    problems.attach(archive);
    // create makes a new archive at FILE. add opens an existing one.
    if (create)
        archive.CreateArchive(args.positional[0]);
    else
        archive.OpenArchive(args.positional[0]);
    // Everything after the archive name is an input.
    QStringList inputs = args.positional.mid(1);
    archive.AddFiles(inputs);
    return problems.status();
}

// The entry name is positional[1]. Its content is the whole of standard input.
int addStream(const Arguments& args)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read standard input"));
    // Standard input cannot be rewound, and the content is read from its start twice when
    // it does not shrink, so it is held in memory.
    QBuffer content;
    // readAll holds all of standard input in memory before the archive is touched.
    content.setData(input.readAll());
    content.open(QIODevice::ReadOnly);
    TZLBArchive archive;
    applyWritingOptions(archive, args);
    // Missing archives are created and existing ones opened, so add-stream works either way.
    // Unlike create, it never refuses an existing file.
    if (!QFile::exists(args.positional[0]))
        archive.CreateArchive(args.positional[0]);
    else
        archive.OpenArchive(args.positional[0]);
    archive.AddStream(args.positional[1], content);
    return qmtool::Success;
}

// Update and delete take from the list the names they used; what remains matched nothing.
int consumeNames(const Arguments& args, void (TZLBArchive::*operation)(QStringList&))
{
    TZLBArchive archive;
    applyWritingOptions(archive, args);
    archive.OpenArchive(args.positional[0]);
    // A mutable copy, because args is const and the operation changes the list.
    QStringList names = args.positional.mid(1);
    (archive.*operation)(names);
    return reportUnmatched(names);
}

int rename(const Arguments& args)
{
    TZLBArchive archive;
    archive.OpenArchive(args.positional[0]);
    // A negative index means the entry does not exist. This gives the same message as update and
    // delete, and nothing is renamed.
    if (archive.FileInArchive(args.positional[1]) < 0)
        return reportUnmatched({args.positional[1]});
    archive.RenameFileByName(args.positional[1], args.positional[2]);
    return qmtool::Success;
}

int extract(const Arguments& args)
{
    // Checked here rather than in parse. The nullptr means runSubCommand prints the usage line
    // after the UsageError status.
    if (!args.values.contains(QStringLiteral("-C")))
        return usageError(nullptr, QStringLiteral("extract needs -C DIR"));
    const QString destination = args.values.value(QStringLiteral("-C"));
    TZLBArchive archive;
    archive.setExtractWithPath(args.has("--with-path"));
    archive.setCheckCRC(args.has("--check-crc"));
    archive.OpenArchive(args.positional[0]);
    const QStringList names = args.positional.mid(1);
    // With no names everything is extracted; the loop below then does not run.
    if (names.isEmpty())
        archive.ExtractAll(destination);
    for (const QString& name : names)
        archive.ExtractFileByName(destination, name);
    return qmtool::Success;
}

int cat(const Arguments& args)
{
    const bool byIndex = args.values.contains(QStringLiteral("--index"));
    // Exactly one of NAME and --index is allowed. With both, both sides are true; with neither,
    // both are false. For example, "cat a.qmz x --index 3" gives true == true and is rejected.
    if (byIndex == (args.positional.size() == 2))
        return usageError(nullptr, QStringLiteral("cat needs either NAME or --index N"));
    bool numeric = true;
    // Without --index the empty string gives 0 with numeric false. That result is ignored because
    // byIndex is false.
    const int index = args.values.value(QStringLiteral("--index")).toInt(&numeric);
    if (byIndex && !numeric)
        return usageError(nullptr, QStringLiteral("--index needs a number"));
    TZLBArchive archive;
    archive.OpenArchive(args.positional[0]);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write standard output"));
    if (byIndex)
        archive.ExtractStreamByIndex(out, index);
    else
        archive.ExtractStreamByName(out, args.positional[1]);
    return qmtool::Success;
}

int check(const Arguments& args)
{
    TZLBArchive archive;
    // CRC checking is switched on, and each entry is inflated into a Discard. A bad entry then
    // surfaces as a qm::Error from the extraction.
    archive.setCheckCRC(true);
    archive.OpenArchive(args.positional[0]);
    int failures = 0;
    for (int index = 0; index < archive.FileCount(); ++index) {
        // A fresh sink per entry. Nothing is kept between entries.
        Discard content;
        // Each entry's error is reported and counted, and the loop goes on, so one run names every
        // bad entry. Errors from OpenArchive propagate to runSubCommand instead.
        try {
            archive.ExtractStreamByIndex(content, index);
        } catch (const qm::Error& error) {
            failure(archive.EntryName(index) + QStringLiteral(": ") + error.message());
            ++failures;
        }
    }
    return failures == 0 ? qmtool::Success : qmtool::Failure;
}

const QStringList WritingFlags{QStringLiteral("--save-paths"), QStringLiteral("--recurse")};
const QStringList LevelOption{QStringLiteral("--level")};

// Table order is both the order printed in the overview and the order searched by runArchive.
const SubCommand subCommands[] = {
    {"list",
     "list FILE",
     "One line per entry: index, name, size, stored size, stored|deflated, CRC-32.",
     {},
     {},
     1,
     1,
     list},
    {"create", "create FILE [--level none|fastest|default|maximum] [--save-paths] [--recurse] INPUT...",
     "Creates a new archive (FILE must not exist) holding the files and folders given.", WritingFlags,
     LevelOption, 1, -1,
     [](const Arguments& args) {
         // Because minimumPositional is 1, create accepts FILE alone, while add needs at least one
         // input.
         return addFiles(args, true);
     }},
    {"add", "add FILE [--level L] [--save-paths] [--recurse] INPUT...", "Adds files to an archive.",
     WritingFlags, LevelOption, 2, -1,
     [](const Arguments& args) {
         return addFiles(args, false);
     }},
    {"add-stream",
     "add-stream FILE [--level L] NAME",
     "Adds standard input as the entry NAME.",
     {},
     LevelOption,
     2,
     2,
     addStream},
    {"update", "update FILE [--level L] [--save-paths] [--recurse] INPUT...",
     "Replaces the content of the entries named like the files given.", WritingFlags, LevelOption, 2, -1,
     [](const Arguments& args) {
         // UpdateFiles removes the names it matched from the list, so consumeNames reports the
         // rest.
         return consumeNames(args, &TZLBArchive::UpdateFiles);
     }},
    {"delete",
     "delete FILE NAME...",
     "Removes the entries named.",
     {},
     {},
     2,
     -1,
     [](const Arguments& args) {
         // DeleteFiles also consumes the names it removed. Names left over are reported as not
         // found.
         return consumeNames(args, &TZLBArchive::DeleteFiles);
     }},
    {"rename",
     "rename FILE OLD NEW",
     "Gives the entry OLD the name and folder of NEW.",
     {},
     {},
     3,
     3,
     rename},
    {"extract",
     "extract FILE -C DIR [--with-path] [--check-crc] [NAME...]",
     "Writes the entries named (all without names) into DIR.",
     {QStringLiteral("--with-path"), QStringLiteral("--check-crc")},
     {QStringLiteral("-C")},
     1,
     -1,
     extract},
    {"cat",
     "cat FILE (NAME | --index N)",
     "Writes one entry's content to standard output.",
     {},
     {QStringLiteral("--index")},
     1,
     2,
     cat},
    {"check",
     "check FILE",
     "Checks the archive's CRC and every entry's content; exit 0 when all is sound.",
     {},
     {},
     1,
     1,
     check},
};

void printOverview(QTextStream& out)
{
    out << Overview;
    for (const SubCommand& command : subCommands)
        out << "  " << command.usage << "\n      " << command.help << '\n';
}

// Splits the arguments into positionals, known flags and options with a value; "--"
// ends the options.
std::optional<Arguments> parse(const SubCommand& command, const QStringList& raw, QString& problem)
{
    // A value option takes the next argument even when that argument starts with '-'. For example,
    // "-C --with-path" sets -C to "--with-path".
    Arguments args;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString& arg = raw[i];
        // After "--" every argument is positional, even "-x".
        if (arg == QLatin1String("--")) {
            args.positional += raw.mid(i + 1);
            break;
        }
        if (command.valueOptions.contains(arg)) {
            if (++i == raw.size()) {
                problem = QStringLiteral("%1 needs a value").arg(arg);
                return std::nullopt;
            }
            args.values.insert(arg, raw[i]);
        } else if (command.flags.contains(arg)) {
            args.flags << arg;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            problem = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else {
            args.positional << arg;
        }
    }
    // The count is checked only after all arguments are sorted. For example, "rename a.qmz old"
    // has two positionals against a minimum of three and fails.
    const auto count = args.positional.size();
    if (count < command.minimumPositional ||
        (command.maximumPositional >= 0 && count > command.maximumPositional))
        problem = QStringLiteral("wrong number of arguments");
    else if (args.values.contains(QStringLiteral("--level")) &&
             !levelNamed(args.values.value(QStringLiteral("--level"))))
        problem = QStringLiteral("unknown level %1").arg(args.values.value(QStringLiteral("--level")));
    // The caller passes an empty problem, so a non-empty problem means parse failed.
    return problem.isEmpty() ? std::optional(args) : std::nullopt;
}

int runSubCommand(const SubCommand& command, const QStringList& raw)
{
    // --help or -h anywhere in the arguments wins, even after "--" or in the place of an option's
    // value.
    if (raw.contains(QLatin1String("--help")) || raw.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << "Usage: qmtool archive " << command.usage << '\n' << command.help << '\n';
        return qmtool::Success;
    }
    QString problem;
    const std::optional<Arguments> args = parse(command, raw, problem);
    if (!args)
        return usageError(&command, problem);
    try {
        const int status = command.run(*args);
        // A run function that returns UsageError has printed only the problem, so the usage line
        // is added here.
        if (status == qmtool::UsageError)
            errorStream() << "Usage: qmtool archive " << command.usage << Qt::endl;
        return status;
    } catch (const qm::Error& error) {
        return failure(error.message());
    }
}

} // namespace

// With no arguments the overview goes to standard error with UsageError. With --help or -h first
// it goes to standard output with Success. Otherwise the first argument must match a subcommand
// name exactly, and the rest are passed on.
int qmtool::runArchive(const QStringList& args)
{
    if (args.isEmpty()) {
        QTextStream err(stderr);
        printOverview(err);
        return UsageError;
    }
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        QTextStream out(stdout);
        printOverview(out);
        return Success;
    }
    for (const SubCommand& command : subCommands) {
        if (args.first() == QLatin1String(command.name))
            return runSubCommand(command, args.mid(1));
    }
    return usageError(nullptr, QStringLiteral("unknown subcommand '%1'").arg(args.first()));
}
