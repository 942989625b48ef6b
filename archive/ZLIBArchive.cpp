#include "archive/ZLIBArchive.h"

#include "archive/ZlibStreams.h"
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <sys/stat.h>

namespace qm::archive {

namespace {

const QString NotOpen = QStringLiteral("No archive is currently open");
const QString ArchiveNotFound = QStringLiteral("Archive file not found");
const QString UnableToOpen = QStringLiteral("Unable to open file (%1)");
const QString ArchiveCorrupted = QStringLiteral("The archive file appears to be corrupted");
const QString UnreadableList = QStringLiteral("Unable to read archive file list");
const QString FileExists = QStringLiteral("File already exists");
const QString OutOfBounds = QStringLiteral("Index out of bounds");
const QString NotInArchive = QStringLiteral("File not found in archive");
const QString NoDestination = QStringLiteral("Unable to create destination path");
const QString EntryCorrupt = QStringLiteral("File (%1) is corrupt");
const QString EntryCrcFailed = QStringLiteral("File (%1) failed CRC check");
const QString AlreadyInArchive = QStringLiteral("%1 already exists in the archive");
const QString NoTempPath = QStringLiteral("Unable to generate temporary path");
const QString UnsafeName = QStringLiteral("Unsafe name in archive (%1)");
const QString UnableToWrite = QStringLiteral("Unable to write file (%1)");
const QString TooLarge = QStringLiteral("Archive would exceed 2 GB (%1)");
const QString OutsideDestination = QStringLiteral("Folder leads outside the destination (%1)");

// Temporary archives are this followed by six random characters.
const QString TempPrefix = QStringLiteral("VAZ");

const QString RegistryProgress = QStringLiteral("Extracting archive registry");
const QString ExtractingProgress = QStringLiteral("Extracting %1");
const QString UpdatingProgress = QStringLiteral("Updating %1");
const QString WritingRegistryProgress = QStringLiteral("Writing archive registry");

// Progress is reported per piece of this size; data move in larger chunks for speed.
constexpr qint64 ProgressPiece = 4096;
constexpr qint64 ChunkSize = 256 * 1024;
// Small enough to stay in the processor's cache between reading and checking.
constexpr qint64 CrcChunkSize = 32 * 1024;
// Deflate cannot expand data by more than this factor, so a size claimed beyond it is a lie.
constexpr qint64 MaxInflateRatio = 1032;
// Registry records hold sizes, offsets and CRCs that differ from entry to entry; even a
// registry of identical empty entries compresses less than 350 to 1. A registry claiming
// more is damaged, and refusing it keeps opening in proportion to the file.
constexpr qint64 MaxRegistryRatio = 512;
constexpr qint64 MaxFileOffset = std::numeric_limits<std::int32_t>::max();

[[noreturn]] void fail(const QString& message)
{
    throw Error(message);
}

QString withBackslashes(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Everything up to and including the last "\" or ":" is the directory part.
qsizetype directoryLength(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))) + 1;
}

QString directoryPart(const QString& path)
{
    return path.left(directoryLength(path));
}

QString namePart(const QString& path)
{
    return path.mid(directoryLength(path));
}

QString withoutDrive(const QString& directory)
{
    return directory.mid(directory.indexOf(QLatin1Char(':')) + 1);
}

QByteArray ansi(const QString& text)
{
    return platform::toAnsi(text);
}

QByteArray ansiField(const QString& text)
{
    return ansi(text).left(MaxNameLength);
}

// Both the whole-archive CRC and the CheckCRC comparison read the device from its start.
std::uint32_t streamCrc(QIODevice& device, qint64 tail)
{
    const qint64 position = device.pos();
    device.seek(0);
    QByteArray buffer(CrcChunkSize, Qt::Uninitialized);
    std::uint32_t crc = 0;
    for (qint64 left = device.size() - tail; left > 0;) {
        const qint64 asked = std::min(left, CrcChunkSize);
        const qint64 count = device.read(buffer.data(), asked);
        if (count <= 0)
            break;
        crc = updateCrc32(crc, QByteArrayView(buffer.constData(), count));
        left -= count;
    }
    device.seek(position);
    return crc;
}

bool copyBytes(QIODevice& from, qint64 count, QIODevice& to)
{
    if (count < 0)
        return false;
    QByteArray buffer(std::min(count, ChunkSize), Qt::Uninitialized);
    while (count > 0) {
        const qint64 got = from.read(buffer.data(), std::min(count, ChunkSize));
        if (got <= 0 || to.write(buffer.constData(), got) != got)
            return false;
        count -= got;
    }
    return true;
}

bool isPathComponentSafe(QByteArrayView component)
{
    return component != ".." && !component.contains('\0') && !component.contains(':');
}

// An entry's name may only lead into the destination folder: no "..", no drive or stream
// part, no separator inside the file name.
bool isSafeForExtraction(const TZLBRegistryEntry& entry, bool withPath)
{
    const QByteArray& name = entry.FileName;
    if (name.isEmpty() || name == "." || !isPathComponentSafe(name) || name.contains('\\') ||
        name.contains('/'))
        return false;
    if (!withPath)
        return true;
    const QList<QByteArray> components = QByteArray(entry.FilePath).replace('/', '\\').split('\\');
    return std::all_of(components.begin(), components.end(), isPathComponentSafe);
}

// Sizes and offsets of a record that the data area cannot hold make the entry corrupt
// before anything is read or allocated for it.
bool isPlausible(const TZLBRegistryEntry& entry, qint64 archiveSize)
{
    if (entry.Offset < 0 || entry.StoredSize < 0 || entry.UncompressedSize < 0)
        return false;
    if (entry.Stored)
        return qint64(entry.Offset) + entry.UncompressedSize <= archiveSize;
    return qint64(entry.Offset) + entry.StoredSize <= archiveSize &&
           entry.UncompressedSize <= (qint64(entry.StoredSize) + 1) * MaxInflateRatio;
}

// Whether the existing `folder` resolves, links followed, to `root` or a folder below it.
bool isWithin(const QString& folder, const QString& root)
{
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (resolvedRoot.isEmpty() || resolved.isEmpty())
        return false;
    const QString rootAsParent = resolvedRoot.endsWith(QLatin1Char('/')) ? resolvedRoot : resolvedRoot + '/';
    return resolved == resolvedRoot || resolved.startsWith(rootAsParent);
}

// One level of an entry's folder: made where nothing has its name (mkdir follows no
// link), refused where what has it leads outside `root` or is no folder.
void makeFolderLevel(const QString& folder, const QString& root, const QString& entryName)
{
    if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0 && errno != EEXIST)
        fail(NoDestination);
    if (!isWithin(folder, root))
        fail(OutsideDestination.arg(entryName));
    if (!QFileInfo(folder).isDir())
        fail(NoDestination);
}

void openForReading(QFile& file, const QString& nameInMessage)
{
    if (!file.open(QIODevice::ReadOnly))
        fail(UnableToOpen.arg(nameInMessage));
}

std::int32_t checkedOffset(QFile& target, const QString& nameInMessage)
{
    const qint64 position = target.pos();
    if (position > MaxFileOffset)
        fail(TooLarge.arg(nameInMessage));
    return std::int32_t(position);
}

} // namespace

// What encoding one content produced: the fields of its registry record.
struct TZLBArchive::Encoded
{
    std::int32_t Offset = 0;
    std::int32_t UncompressedSize = 0;
    std::int32_t StoredSize = 0;
    std::uint32_t FileCRC = 0;
    bool Stored = false;
    TFileCompressionLevel UsedLevel = fcNone;
};

TZLBArchive::TZLBArchive(QObject* AOwner) : QObject(AOwner) {}

TZLBArchive::~TZLBArchive()
{
    fDestroying = true;
    CloseArchive();
}

// ---------------------------------------------------------------- state and lookup

void TZLBArchive::requireOpen() const
{
    if (fArchive.isEmpty())
        fail(NotOpen);
}

void TZLBArchive::requireIndex(int index) const
{
    if (index < 0 || std::size_t(index) >= fArchiveRegistry.size())
        fail(OutOfBounds);
}

int TZLBArchive::FileCount() const
{
    requireOpen();
    return int(fArchiveRegistry.size());
}

TZLBRegistryEntry TZLBArchive::GetEntry(int index) const
{
    requireIndex(index);
    return fArchiveRegistry[std::size_t(index)];
}

void TZLBArchive::SetEntry(int index, const TZLBRegistryEntry& entry)
{
    fArchiveRegistry[std::size_t(index)] = entry;
}

QString TZLBArchive::EntryName(int index) const
{
    return platform::fromAnsi(GetEntry(index).fullName());
}

int TZLBArchive::findEntry(const QByteArray& fullName) const
{
    const auto found =
        std::find_if(fArchiveRegistry.begin(), fArchiveRegistry.end(), [&](const TZLBRegistryEntry& entry) {
            return sameEntryName(entry.fullName(), fullName);
        });
    return found == fArchiveRegistry.end() ? -1 : int(found - fArchiveRegistry.begin());
}

QByteArray TZLBArchive::lookupName(const QString& filename) const
{
    const QString path = withBackslashes(filename);
    const QString directory = fSavePaths ? withoutDrive(directoryPart(path)) : directoryPart(path);
    return ansi(directory + namePart(path));
}

// The name an adding or updating operation looks for: with SavePaths the stored
// directory, else the file name alone. DeleteFiles always keeps the directory.
QByteArray TZLBArchive::addingName(const QString& path, NameRule rule) const
{
    const QString name = withBackslashes(path);
    if (rule == NameRule::StripDrive)
        return ansi(withoutDrive(directoryPart(name)) + namePart(name));
    return lookupName(fSavePaths ? name : namePart(name));
}

int TZLBArchive::FileInArchive(const QString& filename) const
{
    requireOpen();
    return findEntry(lookupName(filename));
}

// ---------------------------------------------------------------- progress

void TZLBArchive::startPhase(TInternalFlags phase, qint64 total, const QString& text)
{
    fProgressFlag = phase;
    fProgressTotal = total;
    fProgressIndex = 0;
    fProgressText = text;
}

void TZLBArchive::DoProgress(qint64 compressorConsumed)
{
    if (fDestroying || !OnProgress)
        return;
    if (fProgressFlag == ifClear) {
        OnProgress(this, fArchive, 0);
        return;
    }
    const bool reading = fProgressFlag == ifOpening || fProgressFlag == ifExtracting;
    const qint64 done = reading ? fProgressIndex : compressorConsumed;
    // Rounded to nearest, ties to even, as the percentages of the original product are.
    const int percentage =
        fProgressTotal > 0 ? int(std::nearbyint(double(done) * 100.0 / double(fProgressTotal))) : 0;
    OnProgress(this, fProgressText, percentage);
}

// Data move in large chunks, but listeners see one report per 4096-byte piece.
void TZLBArchive::reportPieces(qint64 count)
{
    while (count > 0) {
        const qint64 piece = std::min(count, ProgressPiece);
        fProgressIndex += piece;
        count -= piece;
        DoProgress();
    }
}

void TZLBArchive::clearPhase()
{
    fProgressFlag = ifClear;
    DoProgress();
}

// ---------------------------------------------------------------- open, create, close

bool TZLBArchive::OpenArchive(const QString& filename)
{
    CloseArchive();
    if (filename.isEmpty())
        return false;
    if (!QFileInfo(filename).isFile())
        fail(ArchiveNotFound);
    QFile file(filename);
    openForReading(file, filename);
    readArchive(file);
    fArchive = filename;
    try {
        if (OnArchiveOpened)
            OnArchiveOpened(this);
    } catch (...) {
        CloseArchive();
        fail(UnreadableList);
    }
    file.close();
    clearPhase();
    return true;
}

void TZLBArchive::readArchive(QIODevice& file)
{
    const qint64 size = file.size();
    if (size == 0)
        return;
    if (size < TrailerSize)
        fail(ArchiveCorrupted);
    const std::uint32_t crc = streamCrc(file, TrailerSize);
    file.seek(size - TrailerSize);
    const QByteArray trailer = file.read(TrailerSize);
    if (trailer.size() != TrailerSize)
        fail(ArchiveCorrupted);
    fArchiveDetails = decodeTrailer(trailer);
    if (crc != fArchiveDetails.CRC) {
        fArchiveDetails = {};
        fail(ArchiveCorrupted);
    }
    try {
        readRegistry(file, size);
    } catch (...) {
        CloseArchive();
        fail(UnreadableList);
    }
}

// The records are decoded as they come, so opening holds the decoded registry and one
// piece, never the whole inflated registry besides.
void TZLBArchive::readRegistry(QIODevice& file, qint64 fileSize)
{
    const TZLBArchiveRec& details = fArchiveDetails;
    const qint64 registryEnd = fileSize - TrailerSize;
    const qint64 needed = qint64(details.FileCount) * RegistryEntrySize;
    if (details.FileCount < 0 || needed > MaxFileOffset || details.ArchiveSize < 0 ||
        details.ArchiveSize > registryEnd || !file.seek(details.ArchiveSize))
        fail(UnreadableList);
    const qint64 available = registryEnd - details.ArchiveSize;
    // A non-zero flag reads as compressed, as a Boolean field does.
    const bool compressed = details.CompressedRegistry != 0;
    if (needed > available * (compressed ? MaxRegistryRatio : 1))
        fail(UnreadableList);
    fArchiveRegistry.reserve(std::size_t(details.FileCount));
    if (!compressed) {
        const QByteArray records = file.read(needed);
        if (records.size() != needed)
            fail(UnreadableList);
        appendRecords(records);
        return;
    }
    startPhase(ifOpening, needed, RegistryProgress);
    Decompressor registry(file, available);
    QByteArray pending;
    for (qint64 left = needed; left > 0;) {
        const qint64 asked = std::min(left, ProgressPiece);
        const qsizetype kept = pending.size();
        pending.resize(kept + asked);
        const qint64 got = registry.read(pending.data() + kept, asked);
        if (got != asked)
            fail(UnreadableList);
        fProgressIndex += got;
        DoProgress();
        pending.remove(0, appendRecords(pending));
        left -= asked;
    }
}

// Decodes the whole records at the start of `records`; returns the bytes they took.
qsizetype TZLBArchive::appendRecords(QByteArrayView records)
{
    qsizetype start = 0;
    for (; start + RegistryEntrySize <= records.size(); start += RegistryEntrySize)
        fArchiveRegistry.push_back(decodeRegistryEntry(records.sliced(start, RegistryEntrySize)));
    return start;
}

void TZLBArchive::CreateArchive(const QString& filename)
{
    CloseArchive();
    if (filename.isEmpty())
        return;
    if (QFileInfo::exists(filename))
        fail(FileExists);
    fArchive = filename;
    fNewArchive = true;
    if (OnArchiveOpened)
        OnArchiveOpened(this);
}

void TZLBArchive::CloseArchive()
{
    fArchiveRegistry.clear();
    fNewArchive = false;
    fArchiveDetails = {};
    fArchive.clear();
    clearPhase();
}

// ---------------------------------------------------------------- extraction

void TZLBArchive::openArchiveFile(QFile& file) const
{
    file.setFileName(fArchive);
    openForReading(file, fArchive);
}

void TZLBArchive::extractEntry(QIODevice& archive, int index, QIODevice& target, bool crcMismatchIsCorrupt)
{
    const TZLBRegistryEntry entry = GetEntry(index);
    const QString corrupt = EntryCorrupt.arg(index);
    if (!isPlausible(entry, fArchiveDetails.ArchiveSize) || !archive.seek(entry.Offset))
        fail(corrupt);
    const bool targetWasEmpty = target.size() == 0;
    startPhase(ifExtracting, entry.UncompressedSize,
               ExtractingProgress.arg(platform::fromAnsi(entry.FileName)));
    std::optional<Decompressor> inflater;
    if (!entry.Stored)
        inflater.emplace(archive, entry.StoredSize);
    QByteArray buffer(std::min<qint64>(entry.UncompressedSize, ChunkSize), Qt::Uninitialized);
    std::uint32_t crc = 0;
    for (qint64 left = entry.UncompressedSize; left > 0;) {
        const qint64 asked = std::min(left, ChunkSize);
        const qint64 got =
            inflater ? inflater->read(buffer.data(), asked) : archive.read(buffer.data(), asked);
        // A short piece means the data end early: that is damage, never a shorter file.
        if (got > 0 && target.write(buffer.constData(), got) != got)
            fail(UnableToWrite.arg(platform::fromAnsi(entry.FileName)));
        reportPieces(std::max<qint64>(got, 0));
        if (got != asked)
            fail(corrupt);
        crc = updateCrc32(crc, QByteArrayView(buffer.constData(), got));
        left -= asked;
    }
    if (!fCheckCRC)
        return;
    // A target that started empty holds exactly what was written, so its CRC is known.
    const std::uint32_t targetCrc = targetWasEmpty ? crc : streamCrc(target, 0);
    if (targetCrc != entry.FileCRC)
        fail(crcMismatchIsCorrupt ? corrupt : EntryCrcFailed.arg(index));
}

void TZLBArchive::ExtractStreamByIndex(QIODevice& OutFile, int index)
{
    requireOpen();
    requireIndex(index);
    QFile archive;
    openArchiveFile(archive);
    extractEntry(archive, index, OutFile, false);
    if (OnStreamExtracted)
        OnStreamExtracted(this, EntryName(index));
    clearPhase();
}

void TZLBArchive::ExtractStreamByName(QIODevice& OutFile, const QString& Filename)
{
    requireOpen();
    const int index = findEntry(ansi(withBackslashes(Filename)));
    if (index < 0)
        fail(NotInArchive);
    ExtractStreamByIndex(OutFile, index);
}

// The destination as an absolute, clean path, taken once per operation so that every
// entry lands below the same folder however the caller spelled it. An empty destination is
// refused rather than read as the working directory: extraction writes only where the
// caller named.
QString TZLBArchive::extractionRoot(const QString& Destination)
{
    if (Destination.isEmpty())
        fail(NoDestination);
    return QDir::cleanPath(QDir(Destination).absolutePath());
}

// With ExtractWithPath one level below the destination per stored folder, so no
// spelling of the stored path ("\sub\", "sub\", ".\", "...\") can lead beside it. Empty
// and "." levels add nothing; ".." never gets here (isSafeForExtraction).
QStringList TZLBArchive::entryLevels(const TZLBRegistryEntry& entry) const
{
    if (!fExtractWithPath)
        return {};
    QStringList levels = platform::fromAnsi(entry.FilePath)
                             .replace(QLatin1Char('\\'), QLatin1Char('/'))
                             .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    levels.removeAll(QStringLiteral("."));
    return levels;
}

// The target file of an entry; with `create` its folders are made first, one level at a
// time, so that a level leading outside the destination (through a link already there)
// is refused before anything is made below it.
QString TZLBArchive::prepareTarget(const QString& root, int index, bool create) const
{
    const TZLBRegistryEntry entry = GetEntry(index);
    if (!isSafeForExtraction(entry, fExtractWithPath))
        fail(UnsafeName.arg(EntryName(index)));
    if (create && !(platform::makeFolderPath(root) && QFileInfo(root).isDir()))
        fail(NoDestination);
    QString folder = root;
    for (const QString& level : entryLevels(entry)) {
        folder += QLatin1Char('/') + level;
        if (create)
            makeFolderLevel(folder, root, EntryName(index));
    }
    return folder + QLatin1Char('/') + platform::fromAnsi(entry.FileName);
}

// The content goes into a new file beside the target, is checked there and only then
// renamed over the target: a damaged entry or a failed check leaves an existing file as
// it was, and a missing one missing.
bool TZLBArchive::extractToFile(QIODevice& archive, const QString& Destination, const QString& root,
                                int index, bool create, bool crcMismatchIsCorrupt)
{
    const QString targetName = prepareTarget(root, index, create);
    if (QFileInfo::exists(targetName) && OnReplaceFile) {
        bool replace = false;
        OnReplaceFile(this, targetName, replace);
        if (!replace)
            return false;
    }
    platform::ReplacementFile target(targetName);
    extractEntry(archive, index, target.file(), crcMismatchIsCorrupt);
    target.commit();
    if (OnFileExtracted)
        OnFileExtracted(this, Destination + platform::fromAnsi(GetEntry(index).FileName));
    return true;
}

void TZLBArchive::ExtractFileByIndex(const QString& Destination, int index)
{
    requireOpen();
    requireIndex(index);
    const QString root = extractionRoot(Destination);
    QFile archive;
    openArchiveFile(archive);
    extractToFile(archive, Destination, root, index, fExtractWithPath, false);
    clearPhase();
}

void TZLBArchive::ExtractFileByName(const QString& Destination, const QString& Filename)
{
    requireOpen();
    const int index = findEntry(ansi(withBackslashes(Filename)));
    if (index < 0)
        fail(NotInArchive);
    const QString root = extractionRoot(Destination);
    QFile archive;
    openArchiveFile(archive);
    extractToFile(archive, Destination, root, index, true, false);
    clearPhase();
}

void TZLBArchive::ExtractAll(const QString& Destination)
{
    requireOpen();
    const QString root = extractionRoot(Destination);
    QFile archive;
    openArchiveFile(archive);
    try {
        for (int index = 0; index < int(fArchiveRegistry.size()); ++index)
            extractToFile(archive, Destination, root, index, true, true);
    } catch (...) {
        clearPhase();
        throw;
    }
    clearPhase();
}

// ---------------------------------------------------------------- the rewrite procedure

void TZLBArchive::GetTempArchiveName(QString& Name)
{
    const QString folder = platform::privateTempFolder();
    if (folder.isEmpty())
        fail(NoTempPath);
    platform::removeStaleFiles(folder, TempPrefix);
    // Created exclusively (O_EXCL) under a unique name, so nobody can slip a file in.
    QTemporaryFile file(folder + QLatin1Char('/') + TempPrefix + QStringLiteral("XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        fail(NoTempPath);
    Name = file.fileName();
}

// Builds the new archive in a temporary file and puts it in place. Until the one rename
// in replaceFile nothing touches the archive, so any failure before it only has to remove
// the temporary file and restore the registry.
void TZLBArchive::rewrite(const std::function<void(QFile& target)>& fillDataArea)
{
    const std::vector<TZLBRegistryEntry> registryBefore = fArchiveRegistry;
    QString tempName;
    GetTempArchiveName(tempName);
    try {
        QFile target(tempName);
        if (!target.open(QIODevice::ReadWrite))
            fail(UnableToOpen.arg(tempName));
        // Held until the file is in place, so no cleanup by another change removes it.
        platform::lockInUse(target);
        fillDataArea(target);
        WriteRegistry(target);
        if (!platform::syncToDisk(target))
            fail(UnableToWrite.arg(tempName));
        platform::replaceFile(tempName, fArchive);
    } catch (...) {
        QFile::remove(tempName);
        fArchiveRegistry = registryBefore;
        throw;
    }
    reopen();
}

void TZLBArchive::reopen()
{
    const QString name = fArchive;
    CloseArchive();
    OpenArchive(name);
}

void TZLBArchive::takeOverDataArea(QFile& target)
{
    if (fNewArchive)
        return;
    QFile current;
    openArchiveFile(current);
    if (!copyBytes(current, fArchiveDetails.ArchiveSize, target))
        fail(UnableToOpen.arg(fArchive));
}

// Entry data either come new from `replaceData` (when it returns true for that entry) or
// are copied unchanged from the current archive, always back to back.
void TZLBArchive::rebuildDataArea(QFile& target, const std::function<bool(int index)>& replaceData)
{
    QFile current;
    openArchiveFile(current);
    for (int index = 0; index < int(fArchiveRegistry.size()); ++index) {
        if (replaceData(index))
            continue;
        TZLBRegistryEntry entry = GetEntry(index);
        const std::int32_t offset = checkedOffset(target, fArchive);
        if (!current.seek(entry.Offset) || !copyBytes(current, entry.StoredSize, target))
            fail(UnableToOpen.arg(fArchive));
        entry.Offset = offset;
        SetEntry(index, entry);
    }
}

void TZLBArchive::WriteRegistry(QFile& target)
{
    TZLBArchiveRec trailer;
    trailer.FileCount = std::int32_t(fArchiveRegistry.size());
    trailer.Version = ArchiveVersion;
    trailer.ArchiveSize = checkedOffset(target, fArchive);
    QByteArray records;
    records.reserve(qsizetype(fArchiveRegistry.size()) * RegistryEntrySize);
    for (const TZLBRegistryEntry& entry : fArchiveRegistry)
        appendRegistryEntry(records, entry);
    startPhase(ifWritingRegistry, records.size(), WritingRegistryProgress);
    Compressor compressor(target, zlibLevel(fCompressionLevel),
                          [this](qint64 consumed) { DoProgress(consumed); });
    if (compressor.write(records) && compressor.finish()) {
        trailer.RegistrySize = std::int32_t(target.pos() - trailer.ArchiveSize);
        trailer.CompressedRegistry = 1;
    } else if (!target.resize(trailer.ArchiveSize) || !target.seek(trailer.ArchiveSize) ||
               target.write(records) != records.size()) {
        fail(UnableToWrite.arg(target.fileName()));
    }
    checkedOffset(target, fArchive);
    trailer.CRC = streamCrc(target, 0);
    if (!target.seek(target.size()) || target.write(encodeTrailer(trailer)) != TrailerSize)
        fail(UnableToWrite.arg(target.fileName()));
}

// Compresses the whole of `source` into `target` at its position; when that is not
// smaller than the content, the content goes in as it is instead. Compressing straight
// into the target keeps memory flat for any size of content.
TZLBArchive::Encoded TZLBArchive::encode(QIODevice& source, const QString& sourceName, TInternalFlags phase,
                                         QFile& target)
{
    const qint64 size = source.size();
    Encoded encoded;
    encoded.Offset = checkedOffset(target, sourceName);
    if (size > MaxFileOffset - encoded.Offset)
        fail(TooLarge.arg(sourceName));
    if (!source.seek(0))
        fail(UnableToOpen.arg(sourceName));
    startPhase(phase, size, UpdatingProgress.arg(sourceName));
    Compressor compressor(target, zlibLevel(fCompressionLevel),
                          [this](qint64 consumed) { DoProgress(consumed); });
    QByteArray buffer(std::min(size, ChunkSize), Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 got = source.read(buffer.data(), std::min(left, ChunkSize));
        if (got <= 0)
            fail(UnableToOpen.arg(sourceName));
        if (!compressor.write(QByteArrayView(buffer.constData(), got)))
            fail(UnableToWrite.arg(target.fileName()));
        encoded.FileCRC = updateCrc32(encoded.FileCRC, QByteArrayView(buffer.constData(), got));
        left -= got;
    }
    if (!compressor.finish())
        fail(UnableToWrite.arg(target.fileName()));
    encoded.UncompressedSize = std::int32_t(size);
    const qint64 compressedSize = target.pos() - encoded.Offset;
    if (compressedSize < size) {
        encoded.StoredSize = std::int32_t(compressedSize);
        encoded.UsedLevel = fCompressionLevel;
        return encoded;
    }
    // The content overwrites the compressed data in place, which were at least as long.
    if (!target.seek(encoded.Offset) || !source.seek(0))
        fail(UnableToWrite.arg(target.fileName()));
    if (!copyBytes(source, size, target))
        fail(UnableToOpen.arg(sourceName));
    if (!target.resize(encoded.Offset + size) || !target.seek(encoded.Offset + size))
        fail(UnableToWrite.arg(target.fileName()));
    encoded.StoredSize = std::int32_t(size);
    encoded.Stored = true;
    return encoded;
}

TZLBRegistryEntry TZLBArchive::newEntry(const QString& path, const Encoded& encoded) const
{
    const QString name = withBackslashes(path);
    TZLBRegistryEntry entry;
    entry.FileName = ansiField(namePart(name));
    if (fSavePaths)
        entry.FilePath = ansiField(withoutDrive(directoryPart(name)));
    applyEncoding(entry, encoded);
    return entry;
}

void TZLBArchive::applyEncoding(TZLBRegistryEntry& entry, const Encoded& encoded)
{
    entry.Offset = encoded.Offset;
    entry.UncompressedSize = encoded.UncompressedSize;
    entry.StoredSize = encoded.StoredSize;
    entry.FileCRC = encoded.FileCRC;
    entry.Stored = encoded.Stored ? 1 : 0;
    entry.UsedLevel = encoded.Stored ? fcNone : encoded.UsedLevel;
}

void TZLBArchive::appendNewEntry(const QString& path, QIODevice& source, QFile& target)
{
    fArchiveRegistry.push_back(newEntry(path, encode(source, path, ifAdding, target)));
}

void TZLBArchive::replaceEntryData(int index, QIODevice& source, const QString& sourceName, QFile& target)
{
    TZLBRegistryEntry entry = GetEntry(index);
    applyEncoding(entry, encode(source, sourceName, ifUpdating, target));
    SetEntry(index, entry);
}

// ---------------------------------------------------------------- changing operations

void TZLBArchive::AddFile(const QString& Filename)
{
    requireOpen();
    if (findEntry(addingName(Filename, NameRule::AsLookup)) >= 0)
        fail(FileExists);
    rewrite([&](QFile& target) {
        takeOverDataArea(target);
        QFile source(Filename);
        openForReading(source, Filename);
        appendNewEntry(Filename, source, target);
    });
}

void TZLBArchive::AddStream(const QString& Filename, QIODevice& InStream)
{
    requireOpen();
    if (findEntry(addingName(Filename, NameRule::AsLookup)) >= 0)
        fail(FileExists);
    rewrite([&](QFile& target) {
        takeOverDataArea(target);
        appendNewEntry(Filename, InStream, target);
    });
}

void TZLBArchive::AddFiles(QStringList& FileList)
{
    requireOpen();
    expandDirectories(FileList);
    rewrite([&](QFile& target) {
        takeOverDataArea(target);
        while (!FileList.isEmpty()) {
            addListedFile(FileList.first(), target);
            FileList.removeFirst();
        }
    });
}

// A listed file that cannot be added is reported and left out; whatever of it already
// reached the target is cut off, so the data area stays without gaps.
void TZLBArchive::addListedFile(const QString& path, QFile& target)
{
    if (findEntry(addingName(path, NameRule::AsLookup)) >= 0 && OnErrorLogged)
        OnErrorLogged(this, AlreadyInArchive.arg(path));
    const qint64 start = target.pos();
    try {
        QFile source(path);
        openForReading(source, path);
        appendNewEntry(path, source, target);
    } catch (const Error&) {
        if (!target.resize(start) || !target.seek(start))
            fail(UnableToWrite.arg(target.fileName()));
        if (OnErrorLogged)
            OnErrorLogged(this, UnableToOpen.arg(path));
    }
}

void TZLBArchive::expandDirectories(QStringList& FileList)
{
    for (qsizetype i = 0; i < FileList.size();) {
        if (!QFileInfo(FileList[i]).isDir()) {
            ++i;
            continue;
        }
        const QString folder = FileList[i];
        if (fRecursePaths)
            ScanDirectory(folder, FileList);
        FileList.removeAt(i);
    }
}

// Files of subfolders come first, then the folder's own, each group in name order. The
// listed paths are files only: listing the subfolders as well would have them searched a
// second time and every file below them listed twice. Linked folders are not followed, so
// a link loop cannot make the search endless. Hidden files count, but only regular ones:
// opening a named pipe found in a folder would wait for a writer for ever.
void TZLBArchive::ScanDirectory(const QString& Dir, QStringList& FileList)
{
    QString folder = Dir;
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QFileInfoList found = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QStringList files;
    for (const QFileInfo& info : found) {
        const QString path = folder + QLatin1Char('/') + info.fileName();
        if (!info.isDir())
            files << path;
        else if (fRecursePaths && !info.isSymLink())
            ScanDirectory(path, FileList);
    }
    FileList += files;
}

void TZLBArchive::UpdateFile(const QString& FileName, int FileIndex)
{
    requireOpen();
    if (FileIndex < 0 || findEntry(addingName(FileName, NameRule::AsLookup)) != FileIndex)
        fail(NotInArchive);
    rewrite([&](QFile& target) {
        rebuildDataArea(target, [&](int index) {
            if (index != FileIndex)
                return false;
            QFile source(FileName);
            openForReading(source, FileName);
            replaceEntryData(index, source, FileName, target);
            return true;
        });
    });
}

void TZLBArchive::UpdateStream(const QString& FileName, QIODevice& InStream)
{
    requireOpen();
    const int entryIndex = findEntry(addingName(FileName, NameRule::AsLookup));
    if (entryIndex < 0)
        fail(NotInArchive);
    rewrite([&](QFile& target) {
        rebuildDataArea(target, [&](int index) {
            if (index != entryIndex)
                return false;
            replaceEntryData(index, InStream, FileName, target);
            return true;
        });
    });
}

void TZLBArchive::UpdateFiles(QStringList& FileList)
{
    requireOpen();
    expandDirectories(FileList);
    rewrite([&](QFile& target) {
        rebuildDataArea(target, [&](int index) {
            const QByteArray name = GetEntry(index).fullName();
            const auto item = std::find_if(FileList.begin(), FileList.end(), [&](const QString& path) {
                return sameEntryName(addingName(path, NameRule::AsLookup), name);
            });
            if (item == FileList.end())
                return false;
            const QString path = *item;
            try {
                QFile source(path);
                openForReading(source, path);
                replaceEntryData(index, source, path, target);
            } catch (const Error&) {
                fail(UnableToOpen.arg(path));
            }
            FileList.erase(item);
            return true;
        });
    });
}

void TZLBArchive::DeleteFiles(QStringList& FileList)
{
    requireOpen();
    for (std::size_t index = 0; index < fArchiveRegistry.size();) {
        const QByteArray name = fArchiveRegistry[index].fullName();
        const auto item = std::find_if(FileList.begin(), FileList.end(), [&](const QString& path) {
            return sameEntryName(addingName(path, NameRule::StripDrive), name);
        });
        if (item == FileList.end()) {
            ++index;
            continue;
        }
        FileList.erase(item);
        fArchiveRegistry.erase(fArchiveRegistry.begin() + std::ptrdiff_t(index));
    }
    // Closed and reopened on failure too, so the registry is again the unchanged file's.
    try {
        rewrite([&](QFile& target) { rebuildDataArea(target, [](int) { return false; }); });
    } catch (...) {
        reopen();
        throw;
    }
}

void TZLBArchive::RenameFileByName(const QString& Original, const QString& New)
{
    const int index = FileInArchive(Original);
    if (index < 0)
        return;
    rewrite([&](QFile& target) {
        takeOverDataArea(target);
        // A new name without a folder gets none, as an entry added without paths, so that
        // it is found again by that name.
        const QString name = withBackslashes(New);
        QString folder = directoryPart(name);
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('\\');
        TZLBRegistryEntry entry = GetEntry(index);
        entry.FileName = ansiField(namePart(name));
        entry.FilePath = ansiField(folder);
        SetEntry(index, entry);
    });
}

} // namespace qm::archive
