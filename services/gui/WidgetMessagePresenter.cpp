#include "services/gui/WidgetMessagePresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

QMessageBox::Icon iconFor(unsigned flags)
{
    switch (flags & 0xF0) {
    case mbIconStop:
        return QMessageBox::Critical;
    case mbIconQuestion:
        return QMessageBox::Question;
    case mbIconExclamation:
        return QMessageBox::Warning;
    case mbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Qt lets Escape or the window's close button stand for a box's No; a question must be
// answered with one of its two buttons.
class MessageBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    void RequireAnswer()
    {
        m_answerRequired = true;
        setWindowFlag(Qt::WindowCloseButtonHint, false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_answerRequired && event->matches(QKeySequence::Cancel))
            return;
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (m_answerRequired)
            event->ignore();
        else
            QMessageBox::closeEvent(event);
    }

private:
    bool m_answerRequired = false;
};

} // namespace

int TWidgetMessagePresenter::Present(const QString& caption, const QString& text, unsigned flags)
{
    const bool yesNo = (flags & 0x0F) == mbYesNo;
    QWidget* owner = QApplication::activeWindow();
    // Callers join lines with carriage returns, drivers with CR LF; the box breaks lines at
    // '\n'. The text is shown as it stands, never taken for rich text (a data link named
    // "<b>x").
    MessageBox box(iconFor(flags), caption,
                   QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'),
                   yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    if (yesNo)
        box.RequireAnswer();
    const int pressed = box.exec();
    if (!yesNo)
        return idOk;
    return pressed == QMessageBox::Yes ? idYes : idNo;
}
