// Opening a customer's statistics data file from outside the window: a file named on the
// command line (the desktop entry passes a double-clicked ".qmz" file so) and a ".qmz"
// file dropped onto the window. The window opens either as "Välj fil från kund..." opens
// the file chosen in its dialog.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

// The first local ".qmz" file among dropped data, or an empty text.
QString DroppedCustomerFile(const QMimeData& data);

// Lets the target window take a dragged ".qmz" file and hands a dropped one to `open`.
// Other data is refused, so the pointer shows that it cannot be dropped.
class TCustomerFileDrop : public QObject
{
    Q_OBJECT

public:
    TCustomerFileDrop(QWidget& target, std::function<void(const QString&)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> m_open;
};
