// Files in and out of "StoredData" for the build's packer and for qmtool: the command
// line's NAME=FILE pairs, packing them, and reading and writing a StoredData file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct StoredFileSource
{
    QString name; // the stored name: a file name without folder
    QString path; // the file on disk
};

// Parses NAME=FILE arguments; nothing, with the offending argument in *bad, when one has
// no "=", an empty side, or a name that is not a plain file name.
std::optional<std::vector<StoredFileSource>> parseStoredFileArguments(const QStringList& args, QString* bad);

// The "StoredData" of the files in this order. Throws qm::Error when one cannot be read.
QByteArray packStoredData(const std::vector<StoredFileSource>& files);

// Throw qm::Error with the path and the system's reason on failure. Writing replaces the
// file in one step.
QByteArray readFileContents(const QString& path);
void writeFileContents(const QString& path, const QByteArray& bytes);
