// Damaged "StoredData": reading must end in qm::Error or a store whose files repack to
// what they unpacked, never in a read or write outside a buffer.
#include "platform/Error.h"
#include "storage/FSSFPack.h"
#include "storage/FileStorage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TFileStorage storage;
    try {
        storage.ReadStoredData(input);
    } catch (const qm::Error&) {
        // Refusing damaged data is the expected outcome.
    }
    for (const auto& file : storage.Files()) {
        if (FSSFPack::UnpackData(FSSFPack::PackData(file->Data())) != file->Data())
            std::abort();
    }
    try {
        FSSFPack::UnpackData(input);
    } catch (const qm::Error&) {
    }
    return 0;
}
