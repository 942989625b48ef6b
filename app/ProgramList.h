// The check list of programs on the "Statistik" tab (a QListWidget of checkable items)
// and the tools around it.
#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractItemModel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qm::stats {

// Adds a program as a checkable, unchecked item at the end of the list.
void addProgramItem(QListWidget& list, const QString& program);
// The checked programs, in list order.
QStringList checkedPrograms(const QListWidget& list);

} // namespace qm::stats

// The strip above the program list: "Markera alla" and "Avmarkera alla", which the list's
// context menu offers too, and a filter field, shown once the list holds more programs
// than fit at a glance, that hides the programs not containing the typed text. Hidden
// programs keep their checks, and checking all or none applies to the programs shown.
class TProgramListTools : public QWidget
{
    Q_OBJECT

public:
    // More programs than this bring the filter field.
    static constexpr int programsWithoutFilter = 15;

    explicit TProgramListTools(QListWidget& list, QWidget* parent = nullptr);

    // Its controls from left to right, for the window's tab order.
    QList<QWidget*> Controls() const;

    void CheckShown(Qt::CheckState state);
    void ApplyFilter(const QString& text);

private:
    void showFilterWhenLong();

    QListWidget& m_list;
    QPushButton* m_checkAll;
    QPushButton* m_uncheckAll;
    QLineEdit* m_filter;
    QAbstractItemModel* m_programs;
};
