/*
 * Pops every override cursor off the application's stack when built, keeping their shapes, and
 * pushes them back when destroyed; without a GUI application it does nothing.
 */
#include "services/BusyCursorPause.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// qmtool has no window system, hence no cursor.
bool hasCursor()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

TBusyCursorPause::TBusyCursorPause()
{
    if (!hasCursor())
        return;
    while (const QCursor* cursor = QGuiApplication::overrideCursor()) {
        // Prepended, so the oldest is restored first.
        m_taken.prepend(cursor->shape());
        QGuiApplication::restoreOverrideCursor();
    }
}

TBusyCursorPause::~TBusyCursorPause()
{
    for (const Qt::CursorShape shape : m_taken)
        QGuiApplication::setOverrideCursor(shape);
}
