// Putting a finished file in place of another so that a crash at any moment leaves the
// old or the new file, never neither and never a half-written one, and so that whatever a
// killed process leaves behind is recognised and removed by the next replacement.
#pragma once

#include <QFile>
#include <QString>

namespace qm::archive {

// Flushes the file's buffers and its content to the disk; false on failure.
bool syncToDisk(QFile& file);

// Moves `finished` (a synced file) to `destination` with one rename, replacing any file
// there. When the two are on different file systems the file is first copied beside the
// destination as a ReplacementFile; stale replacements of the destination are removed
// first in any case. The new file takes the permissions of the one it
// replaces, or the ordinary ones (0666 less the umask). Throws qm::Error on failure; the
// destination is then untouched and `finished` still exists.
void replaceFile(const QString& finished, const QString& destination);

// Removes from `folder` the files named `prefix` and six more characters that a killed
// process left behind: regular files of this user, last written before this process
// started and not locked by a process still writing them.
void removeStaleFiles(const QString& folder, const QString& prefix);

// Marks an open file as in use, so that removeStaleFiles leaves it alone until it is
// closed.
void lockInUse(QFile& file);

// A new file that is to take the place of `destination`, written beside it under the name
// of the destination followed by ".VAZ" and six random characters, created exclusively and
// locked while in use. Stale files of that form are removed first. commit() puts the file
// in place; without a commit it is removed and the destination stays as it was.
class ReplacementFile
{
public:
    explicit ReplacementFile(const QString& destination);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    QFile& file() { return m_file; }
    void commit();

private:
    QString m_destination;
    QFile m_file;
    bool m_committed = false;
};

} // namespace qm::archive
