// Opens any bytes as a .qmz archive and extracts every entry into memory: damaged files
// must end in one of the archive's errors, never in a crash, a hang or a stray access.
#include "archive/ZLIBArchive.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>

namespace {

void openAndExtract(const QByteArray& bytes)
{
    // An input that never reaches the reader would pass without being tried.
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        std::abort();
    file.close();
    qm::archive::TZLBArchive archive;
    archive.setCheckCRC(true);
    try {
        archive.OpenArchive(file.fileName());
        archive.FileInArchive(QStringLiteral("qmconcurrentUsers.txt"));
        for (int index = 0; index < archive.FileCount(); ++index) {
            QBuffer content;
            content.open(QIODevice::ReadWrite);
            try {
                archive.ExtractStreamByIndex(content, index);
            } catch (const qm::Error&) {
                // A damaged entry must not stop the others from being read.
            }
        }
    } catch (const qm::Error&) {
    }
}

} // namespace

// Each input is tried as it is and with its whole-file CRC made right, so that mutations
// reach the registry and the entries behind the CRC check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    openAndExtract(bytes);
    if (bytes.size() >= qm::archive::TrailerSize) {
        const qsizetype body = bytes.size() - qm::archive::TrailerSize;
        qToLittleEndian(qm::archive::updateCrc32(0, QByteArrayView(bytes).first(body)), bytes.data() + body);
        openAndExtract(bytes);
    }
    return 0;
}
