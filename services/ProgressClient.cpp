#include "services/ProgressClient.h"

// The progress program is not carried yet: the display calls do nothing.

void ShowProgress(const QString&, const QString&, qint64) {}

void HideProgress() {}

void ResetProgressAppPath() {}
