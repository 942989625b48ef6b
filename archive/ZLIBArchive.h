// TZLBArchive: creates, reads and changes .qmz archives (layout in ArchiveFormat.h).
//
// The component keeps the registry of the open archive in memory and works on the file by
// name: each operation opens the file, does its work and closes it again. No change is made
// in place: every change builds a complete new archive in a private temporary file and puts
// it in place with one rename, so a crash leaves the old or the new archive, never neither.
// Failures are qm::Error exceptions carrying fixed English texts; nothing here shows UI.
//
// Names are UTF-16 at this interface and Windows ANSI bytes in the file. Entry paths keep
// "\" inside the file; names given by callers may use "/" or "\", which are the same here.
#pragma once

#include "archive/ArchiveFormat.h"

#include <QFile>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qm::archive {

class TZLBArchive;

using TNotifyEvent = std::function<void(TZLBArchive* Sender)>;
using TReplaceFileEvent = std::function<void(TZLBArchive* Sender, const QString& Filename, bool& Replace)>;
using TFileExtractedEvent = std::function<void(TZLBArchive* Sender, const QString& filename)>;
using TErrorLogEvent = std::function<void(TZLBArchive* Sender, const QString& Msg)>;
using TProgressEvent = std::function<void(TZLBArchive* Sender, const QString& Msg, int Percentage)>;

enum TInternalFlags
{
    ifOpening,
    ifExtracting,
    ifAdding,
    ifUpdating,
    ifWritingRegistry,
    ifClear
};

class TZLBArchive : public QObject
{
    Q_OBJECT

public:
    explicit TZLBArchive(QObject* AOwner = nullptr);
    ~TZLBArchive() override;

    // Events: assign a handler to receive them.
    TReplaceFileEvent OnReplaceFile;
    TFileExtractedEvent OnFileExtracted;
    TNotifyEvent OnArchiveOpened;
    TFileExtractedEvent OnStreamExtracted;
    TErrorLogEvent OnErrorLogged;
    TProgressEvent OnProgress;

    TFileCompressionLevel CompressionLevel() const { return fCompressionLevel; }
    void setCompressionLevel(TFileCompressionLevel level) { fCompressionLevel = level; }
    bool ExtractWithPath() const { return fExtractWithPath; }
    void setExtractWithPath(bool value) { fExtractWithPath = value; }
    bool CheckCRC() const { return fCheckCRC; }
    void setCheckCRC(bool value) { fCheckCRC = value; }
    bool SavePaths() const { return fSavePaths; }
    void setSavePaths(bool value) { fSavePaths = value; }
    bool RecursePaths() const { return fRecursePaths; }
    void setRecursePaths(bool value) { fRecursePaths = value; }

    QString ArchiveName() const { return fArchive; }
    int FileCount() const;
    // A copy of an entry's record ("Index out of bounds" unless 0 <= index < FileCount).
    TZLBRegistryEntry GetEntry(int index) const;
    // The entry's full name (stored path and name) as text.
    QString EntryName(int index) const;

    bool OpenArchive(const QString& filename);
    void CreateArchive(const QString& filename);
    void CloseArchive();
    int FileInArchive(const QString& filename) const;

    void ExtractAll(const QString& Destination);
    void ExtractFileByIndex(const QString& Destination, int index);
    void ExtractFileByName(const QString& Destination, const QString& Filename);
    void ExtractStreamByIndex(QIODevice& OutFile, int index);
    void ExtractStreamByName(QIODevice& OutFile, const QString& Filename);

    void AddFile(const QString& Filename);
    void AddFiles(QStringList& FileList);
    void AddStream(const QString& Filename, QIODevice& InStream);
    void UpdateFile(const QString& FileName, int FileIndex);
    void UpdateFiles(QStringList& FileList);
    void UpdateStream(const QString& FileName, QIODevice& InStream);
    void DeleteFiles(QStringList& FileList);
    void RenameFileByName(const QString& Original, const QString& New);

protected:
    // Creates a new, uniquely named, empty file whose name begins with "VAZ" in the user's
    // private temporary folder, and sets Name to its path. Such files that killed changes
    // left there are removed first.
    virtual void GetTempArchiveName(QString& Name);
    // Appends the files below Dir to FileList.
    virtual void ScanDirectory(const QString& Dir, QStringList& FileList);

private:
    struct Encoded;
    enum class NameRule
    {
        AsLookup,
        StripDrive
    };

    void requireOpen() const;
    void requireIndex(int index) const;
    void SetEntry(int index, const TZLBRegistryEntry& entry);
    void DoProgress(qint64 compressorConsumed = 0);
    void startPhase(TInternalFlags phase, qint64 total, const QString& text);
    void reportPieces(qint64 count);
    void clearPhase();

    void readArchive(QIODevice& file);
    void readRegistry(QIODevice& file, qint64 fileSize);
    qsizetype appendRecords(QByteArrayView records);
    int findEntry(const QByteArray& fullName) const;
    QByteArray lookupName(const QString& filename) const;
    QByteArray addingName(const QString& path, NameRule rule) const;

    void extractEntry(QIODevice& archive, int index, QIODevice& target, bool crcMismatchIsCorrupt);
    static QString extractionRoot(const QString& Destination);
    QStringList entryLevels(const TZLBRegistryEntry& entry) const;
    QString prepareTarget(const QString& root, int index, bool create) const;
    bool extractToFile(QIODevice& archive, const QString& Destination, const QString& root, int index,
                       bool create, bool crcMismatchIsCorrupt);
    void openArchiveFile(QFile& file) const;

    void rewrite(const std::function<void(QFile& target)>& fillDataArea);
    void reopen();
    void takeOverDataArea(QFile& target);
    void rebuildDataArea(QFile& target, const std::function<bool(int index)>& replaceData);
    void WriteRegistry(QFile& target);
    Encoded encode(QIODevice& source, const QString& sourceName, TInternalFlags phase, QFile& target);
    TZLBRegistryEntry newEntry(const QString& path, const Encoded& encoded) const;
    static void applyEncoding(TZLBRegistryEntry& entry, const Encoded& encoded);
    void appendNewEntry(const QString& path, QIODevice& source, QFile& target);
    void replaceEntryData(int index, QIODevice& source, const QString& sourceName, QFile& target);
    void expandDirectories(QStringList& FileList);
    void addListedFile(const QString& path, QFile& target);

    bool fNewArchive = false;
    QString fArchive;
    TZLBArchiveRec fArchiveDetails;
    std::vector<TZLBRegistryEntry> fArchiveRegistry;
    TFileCompressionLevel fCompressionLevel = fcDefault;
    bool fExtractWithPath = false;
    bool fRecursePaths = false;
    bool fSavePaths = false;
    bool fCheckCRC = false;
    TInternalFlags fProgressFlag = ifClear;
    QString fProgressText;
    qint64 fProgressTotal = 0;
    qint64 fProgressIndex = 0;
    bool fDestroying = false;
};

} // namespace qm::archive
