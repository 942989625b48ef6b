// The progress program as the tool carries it: the "StoredData" bytes of the tools
// form's file store, packed from the freshly built program and embedded as a resource.
#pragma once

#include <QString>

// The resource path from which TFileStorage::LoadStoredDataResource() loads the store.
QString ProgressStoreResource();
