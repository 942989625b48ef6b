// The tool's window as the progress program sees it: a native window id of another
// process, which it brings to the top when it hides or ends.
#pragma once

#include <QtGlobal>

// Asks the window manager to raise and activate the window. Does nothing where the
// windowing system has no such ids (everything but X11) or the window is gone.
void BringWindowToTop(quint64 window);
