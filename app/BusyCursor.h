// The hourglass for the length of a long operation, taken back on every path; reset()
// on an optional takes it back early, before a message is shown.
#pragma once

#include <QCursor>
#include <QGuiApplication>

class TBusyCursor
{
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
