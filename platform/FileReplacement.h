// Putting a finished file in place of another so that a crash at any moment leaves the
// old or the new file, never neither and never a half-written one, and so that whatever a
// killed process leaves behind is recognised and removed by the next replacement. Every
// file the tool writes goes through ReplacementFile: a write that fails (a full disk, a
// lost device) leaves the old file as it was and is reported, and a symbolic link at the
// destination is replaced itself, never the file it points to.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace qm::platform {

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

// A file that remembers the first write that did not take all its bytes, whoever wrote
// and whether or not they looked at the result: a writer such as a picture or PDF
// encoder goes on after a failed write, and the file device forgets the failure at the
// next write.
class CheckedFile : public QFile
{
public:
    // Empty while every write went through, else why the first one did not.
    const QString& writeFailure() const { return m_writeFailure; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    QString m_writeFailure;
};

// A new file that is to take the place of `destination`, written beside it under the name
// of the destination followed by ".VAZ" and six random characters, created exclusively and
// locked while in use. Stale files of that form are removed first. commit() checks that
// every write reached the disk and puts the file in place; without a commit it is removed
// and the destination stays as it was. Failures throw qm::Error naming the destination.
class ReplacementFile
{
public:
    explicit ReplacementFile(const QString& destination);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    QFile& file() { return m_file; }
    // The permissions the file gets in place: those set, else those of the regular file it
    // replaces, else the ordinary ones.
    QFileDevice::Permissions permissions() const;
    void setPermissions(QFileDevice::Permissions permissions) { m_permissions = permissions; }
    void commit();

private:
    QString m_destination;
    CheckedFile m_file;
    std::optional<QFileDevice::Permissions> m_permissions;
    bool m_committed = false;
};

// Replaces `destination` with a file holding `bytes`, through a ReplacementFile.
void writeFileReplacing(const QString& destination, const QByteArray& bytes,
                        std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace qm::platform
