// Names a new object (the name findChild, tests and the screenshot program find it by) and
// hands it back, so a widget is made, named and kept in one expression.
#pragma once

#include <QLatin1String>

template <class T> T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}
