// Small helpers the archive tests share: files in a private folder, archives built in
// one call, hand-made archives for damaged layouts, and a device that fails on demand.
#pragma once

#include "archive/ArchiveFormat.h"
#include "archive/ZLIBArchive.h"
#include "platform/Error.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>
#include <QTest>
#include <utility>
#include <vector>

namespace archivetest {

using namespace qm::archive;

using ::readFile;
using ::writeFile;

// Statistics-like text: compresses well.
inline QByteArray sampleText(int size)
{
    QByteArray text;
    for (int row = 0; text.size() < size; ++row)
        text += QByteArray("PROGRAM") + QByteArray::number(row % 7) + "\xA4" + "2024-03-" +
                QByteArray::number(10 + row % 20) + " 10:00:00\xA4" + QByteArray::number(row % 13) +
                "\xA4\r\n";
    return text.left(size);
}

inline QByteArray randomBytes(int size, quint32 seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.generate() & 0xFF);
    return bytes;
}

using Entries = std::vector<std::pair<QString, QByteArray>>;

// Writes an archive through the component, entry by entry with AddStream.
inline void makeArchive(const QString& path, const Entries& entries, TFileCompressionLevel level = fcDefault,
                        bool savePaths = false)
{
    QFile::remove(path);
    TZLBArchive archive;
    archive.setCompressionLevel(level);
    archive.setSavePaths(savePaths);
    archive.CreateArchive(path);
    for (const auto& [name, content] : entries) {
        QBuffer buffer;
        buffer.setData(content);
        buffer.open(QIODevice::ReadOnly);
        archive.AddStream(name, buffer);
    }
    archive.CloseArchive();
}

// An archive laid out by hand: data area, plain or compressed registry, trailer with a
// correct CRC. Lets tests describe files this writer would never produce.
inline QByteArray assembleArchive(const QByteArray& dataArea, const std::vector<TZLBRegistryEntry>& records,
                                  bool compressRegistry, TZLBArchiveRec trailer = {})
{
    QByteArray registry;
    for (const TZLBRegistryEntry& record : records)
        appendRegistryEntry(registry, record);
    if (compressRegistry)
        registry = qCompress(registry).mid(4); // qCompress prefixes the length to a zlib stream
    QByteArray file = dataArea + registry;
    if (trailer == TZLBArchiveRec{}) {
        trailer.FileCount = std::int32_t(records.size());
        trailer.Version = 1;
        trailer.RegistrySize = compressRegistry ? std::int32_t(registry.size()) : 0;
        trailer.ArchiveSize = std::int32_t(dataArea.size());
        trailer.CompressedRegistry = compressRegistry ? 1 : 0;
    }
    trailer.CRC = updateCrc32(0, file);
    return file + encodeTrailer(trailer);
}

inline TZLBRegistryEntry storedRecord(const QByteArray& name, const QByteArray& path,
                                      const QByteArray& content, std::int32_t offset = 0)
{
    TZLBRegistryEntry record;
    record.FileName = name;
    record.FilePath = path;
    record.UncompressedSize = std::int32_t(content.size());
    record.StoredSize = std::int32_t(content.size());
    record.Offset = offset;
    record.FileCRC = updateCrc32(0, content);
    record.Stored = 1;
    return record;
}

// Reads like a buffer but fails once `failAt` bytes have been read.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray content, qint64 failAt) : m_content(std::move(content)), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_content.size(); }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 start = pos();
        if (start >= m_failAt)
            return -1;
        const qint64 count = std::min({maxSize, m_failAt - start, qint64(m_content.size()) - start});
        std::copy_n(m_content.constData() + start, count, data);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_content;
    qint64 m_failAt;
};

// Runs `action` and returns the text of the qm::Error it raised (empty when none).
template <typename Action> QString errorOf(Action&& action)
{
    try {
        action();
    } catch (const qm::Error& error) {
        return error.message();
    }
    return {};
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace archivetest
