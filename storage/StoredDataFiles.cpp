/*
 * Turns NAME=FILE arguments into name and path pairs, packs the named files in argument order
 * through a temporary TFileStorage, and reads or writes whole files, throwing qm::Error on
 * failure.
 */
#include "storage/StoredDataFiles.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "storage/FileStorage.h"

#include <QFile>

std::optional<std::vector<StoredFileSource>> parseStoredFileArguments(const QStringList& args, QString* bad)
{
    std::vector<StoredFileSource> files;
    for (const QString& arg : args) {
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // Without "=", indexOf gives -1 and both sides become the whole argument; the equals check
        // below rejects it. "=x" gives an empty name, which IsPlainFileName rejects.
        StoredFileSource file{arg.left(equals), arg.mid(equals + 1)};
        if (equals < 0 || !TFileStorage::IsPlainFileName(file.name) || file.path.isEmpty()) {
            if (bad)
                *bad = arg;
            return std::nullopt;
        }
        files.push_back(std::move(file));
    }
    return files;
}

QByteArray packStoredData(const std::vector<StoredFileSource>& files)
{
    TFileStorage storage;
    for (const StoredFileSource& source : files)
        storage.AddFile().Assign(source.name, readFileContents(source.path));
    return storage.StoredData();
}

QByteArray readFileContents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw qm::Error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void writeFileContents(const QString& path, const QByteArray& bytes)
{
    qm::platform::writeFileReplacing(path, bytes);
}
