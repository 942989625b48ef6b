// qmtool storeddata: packs files into "StoredData", lists and extracts its files.
#include "Commands.h"
#include "platform/Error.h"
#include "storage/FileStorage.h"
#include "storage/StoredDataFiles.h"

#include <QTextStream>

namespace {

// Printed in full after every usage error and on its own for --help, so the three forms here must
// match the actions that runStoredData dispatches.
const char Usage[] = "Usage: qmtool storeddata pack NAME=FILE... -o OUT\n"
                     "       qmtool storeddata list BLOB\n"
                     "       qmtool storeddata extract BLOB NAME OUT\n"
                     "Packs files into the StoredData bytes of a file store (NAME is the stored\n"
                     "file name, FILE the file to read), lists the stored files of such bytes\n"
                     "(name and size, one per line) or writes one stored file to OUT.\n";

// Writes the problem followed by the usage text to stderr and returns UsageError; failure() below
// leaves out the usage text and returns Failure, for arguments that were well formed.
int usageError(const QString& problem)
{
    QTextStream(stderr) << "qmtool storeddata: " << qmtool::printable(problem) << '\n' << Usage;
    return qmtool::UsageError;
}

int failure(const QString& problem)
{
    QTextStream(stderr) << "qmtool storeddata: " << qmtool::printable(problem) << '\n';
    return qmtool::Failure;
}

// Reads the whole blob file into memory before parsing it; a qm::Error thrown while reading or
// parsing is turned into a failure by the catch in runStoredData.
void loadStore(TFileStorage& storage, const QString& blobPath)
{
    storage.ReadStoredData(readFileContents(blobPath));
}

int pack(QStringList args)
{
    // "-o" may come anywhere among the arguments and must have a value after it; only the first
    // "-o" counts, so "pack a=x -o out b=y" writes "out" from a=x and b=y.
    const qsizetype outputAt = args.indexOf(QStringLiteral("-o"));
    if (outputAt < 0 || outputAt + 1 >= args.size())
        return usageError(QStringLiteral("pack needs -o OUT"));
    const QString output = args.at(outputAt + 1);
    // Drops "-o" and its value, so only NAME=FILE pairs remain for the parser.
    args.remove(outputAt, 2);
    if (args.isEmpty())
        return usageError(QStringLiteral("pack needs at least one NAME=FILE"));
    QString bad;
    // An empty result means one argument was rejected, and bad then holds that argument for the
    // message.
    const auto files = parseStoredFileArguments(args, &bad);
    if (!files)
        return usageError(QStringLiteral("expected NAME=FILE with a plain file name, got '%1'").arg(bad));
    writeFileContents(output, packStoredData(*files));
    return qmtool::Success;
}

int list(const QStringList& args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("list needs BLOB"));
    TFileStorage storage;
    loadStore(storage, args.first());
    QTextStream out(stdout);
    for (const auto& file : storage.Files())
        out << qmtool::printable(file->FileNameText()) << '\t' << file->Size() << '\n';
    return qmtool::Success;
}

int extract(const QStringList& args)
{
    // An empty OUT is refused here as a usage error, before the blob is read.
    if (args.size() != 3 || args.at(2).isEmpty())
        return usageError(QStringLiteral("extract needs BLOB NAME OUT"));
    TFileStorage storage;
    loadStore(storage, args.at(0));
    // The name is checked before extracting, so a missing name is reported apart from a file that
    // cannot be written.
    if (!storage.FileXists(args.at(1)))
        return failure(QStringLiteral("no stored file is named '%1'").arg(args.at(1)));
    if (!storage.Extract(args.at(1), args.at(2)))
        return failure(QStringLiteral("cannot write %1").arg(args.at(2)));
    return qmtool::Success;
}

} // namespace

int qmtool::runStoredData(const QStringList& args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("missing action"));
    const QString action = args.first();
    if (action == QLatin1String("--help") || action == QLatin1String("-h")) {
        QTextStream(stdout) << Usage;
        return Success;
    }
    // Only the three known actions run inside the try; any other name falls through to the
    // unknown-action usage error.
    try {
        if (action == QLatin1String("pack"))
            return pack(args.mid(1));
        if (action == QLatin1String("list"))
            return list(args.mid(1));
        if (action == QLatin1String("extract"))
            return extract(args.mid(1));
    } catch (const qm::Error& error) {
        return failure(error.message());
    }
    return usageError(QStringLiteral("unknown action '%1'").arg(action));
}
