// Opening customers' statistics data files from outside the window: files named on the
// command line (the desktop entry passes a double-clicked ".qmz" file so) and ".qmz"
// files or folders dropped onto the window. The window opens them as "Välj fil från
// kund..." opens the files chosen in its dialog: one file shows its statistics, several
// or a folder the "Kunder" tab.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

// The local ".qmz" files and folders among dropped data, in their order; empty when
// there are none.
QStringList DroppedCustomerFiles(const QMimeData& data);

// Lets the target window take dragged ".qmz" files and folders and hands dropped ones
// to `open`. Other data is refused, so the pointer shows that it cannot be dropped.
class TCustomerFileDrop : public QObject
{
    Q_OBJECT

public:
    TCustomerFileDrop(QWidget& target, std::function<void(const QStringList&)> open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QStringList&)> m_open;
};
