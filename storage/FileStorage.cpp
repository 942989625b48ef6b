/*
 * Keeps the store's files and moves them between memory, the "StoredData" bytes and disk.
 * TFileStorage owns its TStoredFile records in m_files. Writing always emits the tagged form with
 * each record's data packed. Reading accepts the tagged or untagged header, and each record then
 * asks its owner's Compressed() whether to unpack, so the header must be read first. Extract and
 * Loaded reach ExtractToFile, which raises OnExtract before writing and OnExtracted after it, and
 * records written paths so that the destructor can remove them.
 */
#include "storage/FileStorage.h"

#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Folders.h"
#include "platform/LittleEndianBytes.h"
#include "storage/FSSFPack.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <limits>

namespace {

// The four bytes that WriteStoredData writes first; ReadStoredData treats a match as the packed
// form.
const QByteArray StoredDataTag = QByteArrayLiteral("SFP1");
// A record holds at least its name length and its data length.
constexpr qint64 SmallestRecord = 8;

// Every read failure goes through here, so each message carries the same "StoredData is damaged"
// prefix.
[[noreturn]] void damaged(const QString& reason)
{
    throw qm::Error(QStringLiteral("StoredData is damaged: %1").arg(reason));
}

// Both lengths are checked before reading, so a length from damaged data never reads past the end
// or asks for more than remains. For example, a count of 10 with 6 bytes left gives "runs past the
// end"; the last check catches a device that returns fewer bytes than it reported.
QByteArray readExactly(QIODevice& stream, qint64 count, const char* what)
{
    if (count < 0)
        damaged(QStringLiteral("the %1 has a negative length").arg(QLatin1String(what)));
    if (count > stream.bytesAvailable())
        damaged(QStringLiteral("the %1 runs past the end").arg(QLatin1String(what)));
    QByteArray bytes = stream.read(count);
    if (bytes.size() != count)
        damaged(QStringLiteral("the %1 cannot be read").arg(QLatin1String(what)));
    return bytes;
}

// The little-endian word is taken as signed, so bytes FF FF FF FF give -1, which readExactly then
// rejects as a negative length.
qint32 readInt32(QIODevice& stream, const char* what)
{
    return qint32(qm::platform::readLE32(readExactly(stream, 4, what), 0));
}

// The inverse of readInt32: the value is written as four little-endian bytes.
void writeInt32(QIODevice& stream, qint32 value)
{
    QByteArray bytes;
    qm::platform::appendLE32(bytes, quint32(value));
    stream.write(bytes);
}

// An empty folder becomes "/" and "/opt" becomes "/opt/", so a name can be appended directly.
QString withTrailingSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// tdCurrentDir maps here, so it is the running executable's folder, resolved through the
// /proc/self/exe link, and not the working directory.
QString programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

// This is the qm::Error that GetPath and Extract can pass on; the reason comes from
// privateTempFolder.
QString temporaryFolder()
{
    QString reason;
    const QString folder = qm::platform::privateTempFolder(&reason);
    if (folder.isEmpty())
        throw qm::Error(QStringLiteral("Unable to generate temporary path: %1").arg(reason));
    return folder;
}

// A Windows executable runs wherever it is written; an ELF program written here gets the
// execute permission for everyone who may read it, so the extracted program can be started.
void allowExecutionOfPrograms(qm::platform::ReplacementFile& file, const QByteArray& data)
{
    // The literal is split because "\x7fE" would be read as one hex escape, since E is a hex
    // digit. Data without these four magic bytes keeps the file's permissions unchanged.
    if (!data.startsWith("\x7f"
                         "ELF"))
        return;
    // Execute is added only for the classes that may already read, so rw-r----- becomes rwxr-x---.
    QFileDevice::Permissions permissions = file.permissions();
    if (permissions & QFileDevice::ReadOwner)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    file.setPermissions(permissions);
}

// The file appears complete or not at all, and a running copy of a program that is being
// replaced keeps its own bytes: the new content is renamed over the old path.
bool writeWholeFile(const QString& path, const QByteArray& data)
{
    // Any qm::Error from creating, preparing or committing the replacement becomes false, so
    // ExtractToFile can report it through OnExtracted instead of throwing.
    try {
        qm::platform::ReplacementFile file(path);
        allowExecutionOfPrograms(file, data);
        file.file().write(data);
        file.commit();
        return true;
    } catch (const qm::Error&) {
        return false;
    }
}

// With owIfSizeDifferent, an existing 100-byte file and a stored size of 100 are left alone, while
// a stored size of 120 rewrites it. Any value outside the enum writes.
bool targetNeedsWriting(const QString& target, qint32 size, TFileStorageOverwrite overwrite)
{
    const QFileInfo existing(target);
    switch (overwrite) {
    case owAlways:
        return true;
    case owNever:
        return !existing.exists();
    case owIfSizeDifferent:
        return !existing.exists() || existing.size() != size;
    }
    return true;
}

} // namespace

// ---- TExtractTo

QString TExtractTo::BaseFolder(TToplevelDir kind)
{
    using namespace qm::platform;
    // Nearest FHS and XDG counterparts of the Windows folders: the Windows folder is
    // /usr/share, whose sounds, icons (cursor themes), help and doc (examples) folders
    // stand in for MEDIA, CURSORS, HELP and SAMPLES; the system folder is /usr/lib;
    // program files go to /opt; the shell folders are the xdg-user-dirs folders and
    // AppData is $XDG_DATA_HOME.
    switch (kind) {
    case tdCurrentDir:
        return programFolder();
    case tdWindowsDir:
        return systemDataFolder();
    case tdTempDir:
        return temporaryFolder();
    case tdSystemDir:
        return systemLibraryFolder();
    case tdMediaDir:
        return systemDataFolder() + QStringLiteral("/sounds");
    case tdCursorsDir:
        return systemDataFolder() + QStringLiteral("/icons");
    case tdHelpDir:
        return systemDataFolder() + QStringLiteral("/help");
    case tdSamplesDir:
        return systemDataFolder() + QStringLiteral("/doc");
    case tdDesktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case tdProgramFiles:
        return QStringLiteral("/opt");
    case tdMyDocuments:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case tdMyPictures:
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    case tdAppData:
        return userDataFolder();
    case tdNone:
        break;
    }
    return QString();
}

QString TExtractTo::GetPath() const
{
    // No slash is added here, and callers append the file name directly, so a Subdirectory meant
    // as a folder must end in "/" itself.
    if (ToplevelDir == tdNone)
        return Subdirectory;
    // A user folder that cannot be determined is empty, so the path starts at the root,
    // as a missing shell folder does on Windows.
    QString path = withTrailingSlash(BaseFolder(ToplevelDir));
    // Leading slashes are dropped, so "/data" under "/opt" gives "/opt/data/" rather than
    // "/opt//data/".
    QString below = Subdirectory;
    while (below.startsWith(QLatin1Char('/')))
        below.remove(0, 1);
    if (!below.isEmpty())
        path += withTrailingSlash(below);
    return path;
}

// ---- TStoredFile

TStoredFile::TStoredFile(TFileStorage* aOwner) : m_owner(aOwner) {}

QString TStoredFile::FileNameText() const
{
    return qm::platform::fromAnsi(m_fileName);
}

void TStoredFile::Assign(const QString& fileName, QByteArray data)
{
    // The limit follows from the qint32 record lengths and Size(). It is checked before anything
    // is assigned, so a throw leaves the record unchanged.
    if (data.size() > std::numeric_limits<qint32>::max())
        throw qm::Error(QStringLiteral("A file of %1 bytes is too large to store").arg(data.size()));
    m_fileName = qm::platform::toAnsi(fileName);
    m_data = std::move(data);
}

bool TStoredFile::Upload(const QString& FileName, QString* error)
{
    QFile file(FileName);
    // Oversized files are refused here, so Upload returns false instead of letting Assign throw.
    // The stored name is the last path component only.
    if (!file.open(QIODevice::ReadOnly) || file.size() > std::numeric_limits<qint32>::max()) {
        if (error)
            *error = QStringLiteral("This file can not be uploaded.");
        return false;
    }
    Assign(QFileInfo(FileName).fileName(), file.readAll());
    return true;
}

void TStoredFile::ClearData()
{
    m_fileName.clear();
    m_data.clear();
}

void TStoredFile::ReadData(QIODevice& stream)
{
    // Name and data go into locals, and the members are set only after unpacking succeeds, so a
    // throw leaves the record as it was.
    QByteArray name = readExactly(stream, readInt32(stream, "name length"), "name");
    const qint32 length = readInt32(stream, "data length");
    QByteArray bytes = readExactly(stream, length, "file data");
    // A record without an owner is always unpacked; otherwise the flag set from the last header
    // read decides.
    const bool packed = !m_owner || m_owner->Compressed();
    m_data = packed ? FSSFPack::UnpackData(bytes) : std::move(bytes);
    m_fileName = std::move(name);
}

void TStoredFile::WriteData(QIODevice& stream) const
{
    // Data is always packed, whatever form was read, so every record matches the "SFP1" header
    // that WriteStoredData writes.
    const QByteArray packed = FSSFPack::PackData(m_data);
    writeInt32(stream, qint32(m_fileName.size()));
    stream.write(m_fileName);
    writeInt32(stream, qint32(packed.size()));
    stream.write(packed);
}

bool TStoredFile::ExtractToFile(const QString& path, bool createFolders)
{
    QObject* sender = m_owner ? m_owner->parent() : nullptr;
    bool allowExtracting = true;
    if (m_owner && m_owner->OnExtract)
        m_owner->OnExtract(sender, path, Size(), allowExtracting);
    if (!allowExtracting)
        return true;
    if (createFolders)
        qm::platform::makeFolderPath(QFileInfo(path).absolutePath());
    const bool written = writeWholeFile(path, m_data);
    // Only successful writes are recorded, and only while RemoveOnTerminate is set. The destructor
    // also requires Enabled before it removes them.
    if (written && m_owner && m_owner->AutoExtract.RemoveOnTerminate)
        m_owner->ExtractedFilesList.append(path);
    // OnExtracted receives the outcome, failures included.
    if (m_owner && m_owner->OnExtracted)
        m_owner->OnExtracted(sender, path, Size(), written);
    return written;
}

// ---- TFileStorage

TFileStorage::TFileStorage(QObject* aOwner) : QObject(aOwner) {}

TFileStorage::~TFileStorage()
{
    if (AutoExtract.Enabled && AutoExtract.RemoveOnTerminate && !ExtractedFilesList.isEmpty())
        removeExtractedFiles();
}

// The list must not be empty because first() is used; the destructor checks this. Failed removals
// are ignored, and rmdir removes the folder only when it is empty.
void TFileStorage::removeExtractedFiles()
{
    for (const QString& path : std::as_const(ExtractedFilesList))
        QFile::remove(path);
    // Only the first file's folder, and only when nothing else is left in it.
    QDir().rmdir(QFileInfo(ExtractedFilesList.first()).absolutePath());
}

// "a.txt" passes, while "sub/a", ".." and "" fail. A backslash is an ordinary character here.
bool TFileStorage::IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

// The sum is kept in qint64 because several files of up to the qint32 maximum can exceed 32 bits.
qint64 TFileStorage::DataSize() const
{
    qint64 total = 0;
    for (const auto& file : m_files)
        total += file->Size();
    return total;
}

TStoredFile& TFileStorage::File(int index) const
{
    if (index < 0 || index >= Count())
        throw qm::Error(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_files[size_t(index)];
}

TStoredFile& TFileStorage::AddFile()
{
    // The owner is set to this store, so the new file raises this store's events and follows its
    // Compressed() flag.
    m_files.push_back(std::make_unique<TStoredFile>(this));
    return *m_files.back();
}

void TFileStorage::ClearFiles()
{
    m_files.clear();
}

// The comparison uses the converted text, so "Readme.TXT" matches a stored "README.txt".
bool TFileStorage::FileXists(const QString& FileName) const
{
    return std::any_of(m_files.begin(), m_files.end(), [&](const auto& file) {
        return file->FileNameText().compare(FileName, Qt::CaseInsensitive) == 0;
    });
}

bool TFileStorage::Extract(const QString& FileName, const QString& OutputFile)
{
    // With names that differ only in case, the first in list order is extracted; no match gives
    // false.
    for (const auto& file : m_files) {
        if (file->FileNameText().compare(FileName, Qt::CaseInsensitive) == 0)
            return extractFile(*file, OutputFile, FileName);
    }
    return false;
}

bool TFileStorage::Extract(int FileIndex, const QString& OutputFile)
{
    TStoredFile& file = File(FileIndex);
    return extractFile(file, OutputFile, file.FileNameText());
}

bool TFileStorage::extractFile(TStoredFile& file, const QString& outputFile, const QString& fileName)
{
    const TExtractTo& extractTo = AutoExtract.ExtractTo;
    // An explicit output path is used as given; only joining a stored name to the folder needs the
    // plain-name check.
    if (!outputFile.isEmpty())
        return file.ExtractToFile(outputFile, extractTo.CreatePath);
    if (!IsPlainFileName(fileName))
        return false;
    return file.ExtractToFile(extractTo.GetPath() + fileName, extractTo.CreatePath);
}

QByteArray TFileStorage::StoredData() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteStoredData(buffer);
    return buffer.data();
}

void TFileStorage::WriteStoredData(QIODevice& stream) const
{
    stream.write(StoredDataTag);
    writeInt32(stream, Count());
    for (const auto& file : m_files)
        file->WriteData(stream);
}

void TFileStorage::ReadStoredData(QIODevice& stream)
{
    // The flag is changed before the records are read, because ReadData consults it, so the old
    // value is kept to restore on failure.
    const bool wasCompressed = m_compressed;
    try {
        // These four bytes are either the tag or, in the untagged form, the file count itself.
        const QByteArray head = readExactly(stream, 4, "file count");
        m_compressed = head == StoredDataTag;
        // The older untagged form begins with the count, followed by a word of no use.
        const qint32 count =
            m_compressed ? readInt32(stream, "file count") : qint32(qm::platform::readLE32(head, 0));
        if (!m_compressed)
            readExactly(stream, 4, "header");
        // Each record takes at least 8 bytes, so 20 remaining bytes allow at most 2 records; a
        // larger count is rejected before any record is read.
        if (count < 0 || count > stream.bytesAvailable() / SmallestRecord)
            damaged(QStringLiteral("the file count %1 does not fit the data").arg(count));
        // New records are built aside and moved in only after all of them are read, so a throw
        // leaves m_files unchanged.
        std::vector<std::unique_ptr<TStoredFile>> files;
        for (qint32 i = 0; i < count; ++i) {
            files.push_back(std::make_unique<TStoredFile>(this));
            files.back()->ReadData(stream);
        }
        m_files = std::move(files);
    } catch (...) {
        m_compressed = wasCompressed;
        throw;
    }
}

void TFileStorage::ReadStoredData(const QByteArray& storedData)
{
    QBuffer buffer;
    buffer.setData(storedData);
    buffer.open(QIODevice::ReadOnly);
    ReadStoredData(buffer);
}

void TFileStorage::LoadStoredData(const QByteArray& storedData)
{
    ReadStoredData(storedData);
    // Loaded runs only after a successful read; a throw skips it.
    Loaded();
}

void TFileStorage::LoadStoredDataResource(const QString& resourcePath)
{
    QFile resource(resourcePath);
    if (!resource.open(QIODevice::ReadOnly))
        throw qm::Error(QStringLiteral("The embedded file store %1 is missing").arg(resourcePath));
    LoadStoredData(resource.readAll());
}

void TFileStorage::Loaded()
{
    if (!AutoExtract.Enabled)
        return;
    const TExtractTo& extractTo = AutoExtract.ExtractTo;
    try {
        // GetPath is inside the try, so an unusable temporary folder silently skips all
        // extraction.
        const QString folder = extractTo.GetPath();
        for (const auto& file : m_files) {
            const QString name = file->FileNameText();
            const QString target = folder + name;
            // Names that could leave the folder are skipped. The result of ExtractToFile is
            // ignored here, so one failed file does not stop the rest.
            if (IsPlainFileName(name) && targetNeedsWriting(target, file->Size(), AutoExtract.Overwrite))
                file->ExtractToFile(target, extractTo.CreatePath);
        }
    } catch (const qm::Error&) {
        // Automatic extraction ignores every failure, an unusable temporary folder included.
    }
}
