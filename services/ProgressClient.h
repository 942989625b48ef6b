// The tool's side of the progress display: the separate progress program is written
// out, started and driven while the tool's own window is blocked.
#pragma once

#include <QString>

void ShowProgress(const QString& caption, const QString& status, qint64 BitmapSize);
void HideProgress();

// Forgets where the progress program was found, so the next display looks afresh.
void ResetProgressAppPath();
