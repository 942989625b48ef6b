// Putting a finished file in place of another so that a crash at any moment leaves the
// old or the new file, never neither and never a half-written one.
#pragma once

#include <QFile>
#include <QString>

namespace qm::archive {

// Flushes the file's buffers and its content to the disk; false on failure.
bool syncToDisk(QFile& file);

// Moves `finished` (a closed, synced file) to `destination` with one rename, replacing any
// file there. When the two are on different file systems the file is first copied beside
// the destination, under an exclusively created unique name beginning with "VAZ". The new
// file takes the permissions of the one it replaces. Throws qm::Error on failure; the
// destination is then untouched and `finished` still exists.
void replaceFile(const QString& finished, const QString& destination);

} // namespace qm::archive
