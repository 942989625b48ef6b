/*
 * Puts one radio button per item in a grid and registers it in a button group under its index, so
 * the group's checked id is the item index.
 */
#include "app/RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent)
{
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        m_buttons.addButton(button, i);
        // With 5 items in 2 columns, item 4 lands in row 2, column 0.
        layout->addWidget(button, i / columns, i % columns);
    }
    connect(&m_buttons, &QButtonGroup::idClicked, this, [this] { emit clicked(); });
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index with no button leaves the selection as it is.
    if (QAbstractButton* button = m_buttons.button(index))
        button->setChecked(true);
}
