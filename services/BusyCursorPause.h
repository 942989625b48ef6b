// While a message box or dialog waits for the user, the busy cursor is off: the override
// cursors in force are taken off for the scope and put back, in order, when it ends. The
// connect and refresh handlers keep the hourglass up while the connection set-up may ask
// the user something, so every box and dialog of the shared services goes through this.
#pragma once

#include <QList>
#include <Qt>

class TBusyCursorPause
{
public:
    TBusyCursorPause();
    ~TBusyCursorPause();
    TBusyCursorPause(const TBusyCursorPause&) = delete;
    TBusyCursorPause& operator=(const TBusyCursorPause&) = delete;

private:
    QList<Qt::CursorShape> m_taken; // the first one set first
};
