#include "progress/ClientWindow.h"

#include <QGuiApplication>
#include <QWindow>
#include <memory>

void BringWindowToTop(quint64 window)
{
    if (window == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // A window of another process: the local stand-in never destroys the native window.
    const std::unique_ptr<QWindow> foreign(QWindow::fromWinId(WId(window)));
    if (!foreign)
        return;
    foreign->raise();
    foreign->requestActivate();
}
