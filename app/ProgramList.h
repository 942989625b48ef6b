// The check list of programs on the "Statistik" tab (a QListWidget of checkable items).
#pragma once

#include <QStringList>

class QListWidget;

namespace qm::stats {

// Adds a program as a checkable, unchecked item at the end of the list.
void addProgramItem(QListWidget& list, const QString& program);
// The checked programs, in list order.
QStringList checkedPrograms(const QListWidget& list);

} // namespace qm::stats
