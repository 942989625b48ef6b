// Damaged version information: the input is tried as an executable image (ELF section or
// PE resource) and as a version block itself; reading must never leave the input.
#include "storage/CEVersionInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    static TCEVersionInfo info;
    info.GetInfoFromImage(input);
    info.GetInfoFromBlock(input);
    return 0;
}
