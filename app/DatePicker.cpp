#include "app/DatePicker.h"

#include <QKeyEvent>
#include <QLineEdit>

TDatePicker::TDatePicker(QWidget* parent) : QDateEdit(parent)
{
    // The click lands on the line edit inside, after the focus has come.
    lineEdit()->installEventFilter(this);
}

void TDatePicker::focusInEvent(QFocusEvent* event)
{
    QDateEdit::focusInEvent(event);
    m_focusedByClick = event->reason() == Qt::MouseFocusReason;
}

bool TDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && m_focusedByClick) {
        m_focusedByClick = false;
        setSelectedSection(sectionAt(0));
    }
    return QDateEdit::eventFilter(watched, event);
}

void TDatePicker::keyPressEvent(QKeyEvent* event)
{
    if (separatorPassed(event->text())) {
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

// The typed character is the separator just before the part being edited.
bool TDatePicker::separatorPassed(const QString& typed) const
{
    if (typed.size() != 1 || typed[0].isDigit())
        return false;
    const QLineEdit* edit = lineEdit();
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    return at > 0 && edit->text().at(at - 1) == typed[0];
}
