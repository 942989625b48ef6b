/*
 * Keeps a check list of programs and the strip of tools over it. The free functions add unchecked
 * items and collect the checked names. TProgramListTools attaches its buttons, two matching
 * context-menu actions and a filter field to a list it does not own. The filter hides rows rather
 * than removing them, so checking all or none acts on the rows shown. The tools follow the list's
 * model: each insert, removal or reset decides again whether the filter field is shown and applies
 * its text again.
 */
#include "app/ProgramList.h"

#include "services/gui/Named.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace qm::stats {

// The flags leave out ItemIsSelectable, so a program can be checked and unchecked but never
// becomes the list's selection.
void addProgramItem(QListWidget& list, const QString& program)
{
    auto* item = new QListWidgetItem(program, &list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // A name too long for the list's width is shown whole when the pointer rests on it.
    item->setToolTip(program);
}

// Every row is scanned, including rows the filter hides, so a hidden program that is still checked
// is returned too.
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

namespace {

// autoDefault is off so the button does not act as the default button when it has the focus; the
// fixed size policy lets the filter field take the spare width.
QPushButton* smallButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = named(new QPushButton(text, parent), name);
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

// The filter field starts hidden and stays so until the list's model reports more than
// programsWithoutFilter rows.
TProgramListTools::TProgramListTools(QListWidget& list, QWidget* parent)
    : QWidget(parent), m_list(list),
      m_checkAll(smallButton(QStringLiteral("Markera alla"), "btnCheckAllPrograms", this)),
      m_uncheckAll(smallButton(QStringLiteral("Avmarkera alla"), "btnUncheckAllPrograms", this)),
      m_filter(named(new QLineEdit(this), "edProgramFilter"))
{
    m_filter->setPlaceholderText(QStringLiteral("Filtrera program"));
    m_filter->setClearButtonEnabled(true);
    m_filter->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_checkAll);
    layout->addWidget(m_uncheckAll);
    layout->addWidget(m_filter, 1);
    layout->addStretch();

    connect(m_checkAll, &QPushButton::clicked, this, [this] { CheckShown(Qt::Checked); });
    connect(m_uncheckAll, &QPushButton::clicked, this, [this] { CheckShown(Qt::Unchecked); });
    connect(m_filter, &QLineEdit::textChanged, this, &TProgramListTools::ApplyFilter);

    // Each context-menu action clicks its button, so the menu and the buttons run the same code,
    // and the actions take their texts from the buttons.
    m_list.setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* checkAll = new QAction(m_checkAll->text(), &m_list);
    auto* uncheckAll = new QAction(m_uncheckAll->text(), &m_list);
    connect(checkAll, &QAction::triggered, m_checkAll, &QPushButton::click);
    connect(uncheckAll, &QAction::triggered, m_uncheckAll, &QPushButton::click);
    m_list.addActions({checkAll, uncheckAll});

    // Whole names, never a sideways scroll bar; the list grows with the window instead.
    m_list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_programs = m_list.model();
    connect(m_programs, &QAbstractItemModel::rowsInserted, this, &TProgramListTools::showFilterWhenLong);
    connect(m_programs, &QAbstractItemModel::rowsRemoved, this, &TProgramListTools::showFilterWhenLong);
    connect(m_programs, &QAbstractItemModel::modelReset, this, &TProgramListTools::showFilterWhenLong);
}

QList<QWidget*> TProgramListTools::Controls() const
{
    return {m_checkAll, m_uncheckAll, m_filter};
}

void TProgramListTools::CheckShown(Qt::CheckState state)
{
    for (int row = 0; row < m_list.count(); ++row) {
        if (!m_list.isRowHidden(row))
            m_list.item(row)->setCheckState(state);
    }
}

// The text is trimmed before matching, and QString::contains finds an empty text in every name, so
// a cleared or blank filter shows every row. With "exc", a program named "Excel" stays shown
// whatever its case.
void TProgramListTools::ApplyFilter(const QString& text)
{
    const QString wanted = text.trimmed();
    for (int row = 0; row < m_list.count(); ++row)
        m_list.setRowHidden(row, !m_list.item(row)->text().contains(wanted, Qt::CaseInsensitive));
}

// A new program list (after a connect) starts unfiltered.
// The count comes from the model and the list is touched only while it has rows: the model's
// last reset arrives while the list itself is being destroyed.
void TProgramListTools::showFilterWhenLong()
{
    const int programs = m_programs->rowCount();
    // With exactly 15 programs the field stays hidden; a 16th program shows it.
    const bool longList = programs > programsWithoutFilter;
    m_filter->setVisible(longList);
    if (!longList) {
        // Blocked so that clearing the field does not set off ApplyFilter through textChanged; the
        // filter is applied once, explicitly, below.
        const QSignalBlocker quiet(m_filter);
        m_filter->clear();
    }
    // Rows that have just arrived are hidden or shown by the current text; a hidden, cleared field
    // shows them all.
    if (programs > 0)
        ApplyFilter(m_filter->text());
}
