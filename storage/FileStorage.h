// TFileStorage keeps whole files inside the program and writes them to disk on request.
// Its files travel as the "StoredData" bytes (see StoredData()/ReadStoredData()), which
// the build embeds into the executable as a Qt resource (cmake/QmStoredData.cmake);
// LoadStoredData() then does what loading the carrying form does: read the bytes and run
// Loaded(), which extracts automatically when AutoExtract.Enabled is set.
//
// "StoredData" (little-endian, signed 32-bit lengths and counts):
//   "SFP1", file count, then per file: name length, 8-bit name, packed length p, p bytes
//   of packed data (FSSFPack::PackData). The older untagged form, read only: file count,
//   a skipped 32-bit word, then per file name length, name, size s and s raw bytes.
//
// The store never shows anything: failures come back as results or as qm::Error.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TFileStorage;

enum TFileStorageOverwrite
{
    owIfSizeDifferent = 0,
    owNever = 1,
    owAlways = 2
};

// The base folder of TExtractTo::GetPath. The Windows folders of the design map to their
// nearest Linux counterparts (see TExtractTo::BaseFolder).
enum TToplevelDir
{
    tdCurrentDir = 0,
    tdWindowsDir = 1,
    tdTempDir = 2,
    tdSystemDir = 3,
    tdMediaDir = 4,
    tdCursorsDir = 5,
    tdHelpDir = 6,
    tdSamplesDir = 7,
    tdDesktop = 8,
    tdProgramFiles = 9,
    tdMyDocuments = 10,
    tdMyPictures = 11,
    tdAppData = 12,
    tdNone = 13
};

// Sender is the store's owner; FileName the full destination path; FileSize the stored
// file's size. Setting AllowExtracting to false skips the file (Extract still succeeds).
using TOnExtractEvent =
    std::function<void(QObject* Sender, const QString& FileName, qint32 FileSize, bool& AllowExtracting)>;
using TOnExtractedEvent =
    std::function<void(QObject* Sender, const QString& FileName, qint32 FileSize, bool Successfully)>;

class TExtractTo
{
public:
    bool CreatePath = true;
    TToplevelDir ToplevelDir = tdCurrentDir;
    QString Subdirectory;

    // The base folder followed by Subdirectory, ending in "/"; for tdNone, Subdirectory
    // unchanged. Throws qm::Error when the temporary folder is asked for and unusable.
    QString GetPath() const;
    // The base folder of a kind, with or without a trailing "/"; empty for tdNone and for
    // a user folder that cannot be determined. Throws qm::Error like GetPath.
    static QString BaseFolder(TToplevelDir kind);
};

class TAutoExtract
{
public:
    bool Enabled = false;
    TExtractTo ExtractTo;
    TFileStorageOverwrite Overwrite = owIfSizeDifferent;
    bool RemoveOnTerminate = false;
};

class TStoredFile
{
public:
    explicit TStoredFile(TFileStorage* aOwner = nullptr);
    virtual ~TStoredFile() = default;

    TFileStorage* Owner() const { return m_owner; }
    // The name without folder, 8-bit in the system's ANSI code page as stored.
    const QByteArray& FileName() const { return m_fileName; }
    QString FileNameText() const;
    qint32 Size() const { return qint32(m_data.size()); }
    const QByteArray& Data() const { return m_data; }

    // Sets the stored name (converted to the ANSI code page) and bytes.
    void Assign(const QString& fileName, QByteArray data);
    // Loads a disk file; false, with the reason in *error, when it cannot be read.
    bool Upload(const QString& FileName, QString* error = nullptr);
    void ClearData();

    // One stored-file record. ReadData throws qm::Error on damaged or cut-off records and
    // never reads past the stream's end; the record is unchanged then.
    void ReadData(QIODevice& stream);
    void WriteData(QIODevice& stream) const;

    // Writes the bytes to path, raising the owner's events; see FileStorage.cpp.
    virtual bool ExtractToFile(const QString& path, bool createFolders);

private:
    TFileStorage* m_owner;
    QByteArray m_fileName;
    QByteArray m_data;
};

class TFileStorage : public QObject
{
    Q_OBJECT
public:
    explicit TFileStorage(QObject* aOwner = nullptr);
    ~TFileStorage() override;

    TAutoExtract AutoExtract;
    TOnExtractEvent OnExtract;
    TOnExtractedEvent OnExtracted;
    // Paths written while AutoExtract.RemoveOnTerminate was true.
    QStringList ExtractedFilesList;

    int Count() const { return int(m_files.size()); }
    qint64 DataSize() const;
    // The "StoredData" last read carried the tag "SFP1".
    bool Compressed() const { return m_compressed; }
    const std::vector<std::unique_ptr<TStoredFile>>& Files() const { return m_files; }
    TStoredFile& File(int index) const;

    // Appends an empty stored file owned by the store.
    TStoredFile& AddFile();
    void ClearFiles();

    // Stored names compare ignoring case.
    bool FileXists(const QString& FileName) const;
    // An empty OutputFile means AutoExtract.ExtractTo.GetPath() followed by the name (then
    // GetPath's qm::Error can reach the caller); a stored name that is not a plain file
    // name is not joined to that folder and gives false.
    bool Extract(const QString& FileName, const QString& OutputFile = QString());
    // Throws qm::Error for an index outside the list.
    bool Extract(int FileIndex, const QString& OutputFile = QString());

    // The "StoredData" property: carried only while the store holds files.
    bool HasStoredData() const { return Count() != 0; }
    QByteArray StoredData() const;
    void WriteStoredData(QIODevice& stream) const;
    // Replaces the stored files. Throws qm::Error on damaged data; the store is then
    // unchanged.
    void ReadStoredData(QIODevice& stream);
    void ReadStoredData(const QByteArray& storedData);

    // What loading the carrying form does: read "StoredData", then Loaded().
    void LoadStoredData(const QByteArray& storedData);
    // The same from an embedded Qt resource (":/..."); throws qm::Error when it is missing.
    void LoadStoredDataResource(const QString& resourcePath);

    // Runs after loading: extracts every file when AutoExtract.Enabled is set.
    virtual void Loaded();

    // Stored names are joined to a folder only when they cannot leave it: no "/", not
    // "." or "..", not empty.
    static bool IsPlainFileName(const QString& name);

private:
    bool extractFile(TStoredFile& file, const QString& outputFile, const QString& fileName);
    void removeExtractedFiles();

    std::vector<std::unique_ptr<TStoredFile>> m_files;
    bool m_compressed = false;
};
