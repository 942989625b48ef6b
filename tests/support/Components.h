// Finds a window's component by its object name; a missing one ends the test run, since
// every later step would only fail for the same reason.
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

template <class T = QWidget> T* findComponent(const QObject* owner, const char* name)
{
    auto* found = owner->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no component %s", name);
    return found;
}
