#include "services/gui/WidgetMessagePresenter.h"

#include <QApplication>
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
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int TWidgetMessagePresenter::Present(const QString& caption, const QString& text, unsigned flags)
{
    const bool yesNo = (flags & 0x0F) == mbYesNo;
    QWidget* owner = QApplication::activeWindow();
    // Lines are joined with carriage returns alone; the box breaks lines at '\n'.
    QMessageBox box(iconFor(flags), caption, QString(text).replace(u'\r', u'\n'),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    if (yesNo)
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    const int pressed = box.exec();
    if (!yesNo)
        return idOk;
    return pressed == QMessageBox::Yes ? idYes : idNo;
}
