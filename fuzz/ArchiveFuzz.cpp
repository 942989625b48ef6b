// Opens any bytes as a .qmz archive and extracts every entry into memory: damaged files
// must end in one of the archive's errors, never in a crash, a hang or a stray access.
#include "archive/ZLIBArchive.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryFile file;
    if (!file.open() || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return 0;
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
    return 0;
}
