// The selection's date pickers. A click into a picker that did not have the focus selects
// its first part, so a whole date typed after the click replaces the date shown rather
// than being typed into the middle of its year; and a separator typed where the picker
// has already moved on past it (after the year's four digits, say) is passed over, so
// "2024-06-30" typed in full gives that day.
#pragma once

#include <QDateEdit>

class TDatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit TDatePicker(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool separatorPassed(const QString& typed) const;

    bool m_focusedByClick = false;
};
