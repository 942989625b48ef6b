#include "app/ProgramList.h"

#include <QListWidget>

namespace qm::stats {

void addProgramItem(QListWidget& list, const QString& program)
{
    auto* item = new QListWidgetItem(program, &list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

QStringList checkedPrograms(const QListWidget& list)
{
    QStringList programs;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->checkState() == Qt::Checked)
            programs << list.item(row)->text();
    }
    return programs;
}

} // namespace qm::stats
