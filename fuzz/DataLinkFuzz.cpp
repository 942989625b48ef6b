// Data link files from anywhere: parsing, writing back and translating to a driver
// connection end in a result or qm::Error, never a crash or a hang. Nothing connects.
#include "platform/DatabaseDriver.h"
#include "platform/Error.h"
#include "services/ConnectionSetup.h"
#include "services/DataLinkFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const TDataLinkFile dataLink = TDataLinkFile::parse(bytes);
        QString connectionString = dataLink.connectionString();
        if (TDataLinkFile::parse(dataLink.serialize()).connectionString() != connectionString)
            __builtin_trap();
        SetConnectionValue(
            connectionString, QStringLiteral("Password="), QStringLiteral(";"),
            GetConnectionValue(connectionString, QStringLiteral("User ID="), QStringLiteral(";")));
        qm::platform::translateConnection(connectionString);
    } catch (const qm::Error&) {
    }
    return 0;
}
