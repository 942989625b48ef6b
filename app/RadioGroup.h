// The toolkit's radio group: a captioned box of radio buttons in columns, one of which
// is selected, reported by its index.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int ItemIndex() const { return m_buttons.checkedId(); }
    void SetItemIndex(int index);
    QAbstractButton* Item(int index) const { return m_buttons.button(index); }

signals:
    // A click on an item, also on the one already selected.
    void clicked();

private:
    QButtonGroup m_buttons;
};
