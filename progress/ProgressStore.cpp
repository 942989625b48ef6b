#include "progress/ProgressStore.h"

QString ProgressStoreResource()
{
    // Named by qm_embed_stored_data in progress/CMakeLists.txt.
    return QStringLiteral(":/storeddata/DERizudoruRezA3Storage");
}
