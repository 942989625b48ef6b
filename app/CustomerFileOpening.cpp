#include "app/CustomerFileOpening.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

QString DroppedCustomerFile(const QMimeData& data)
{
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile() &&
            QFileInfo(url.toLocalFile()).suffix().compare(u"qmz", Qt::CaseInsensitive) == 0)
            return url.toLocalFile();
    }
    return {};
}

TCustomerFileDrop::TCustomerFileDrop(QWidget& target, std::function<void(const QString&)> open)
    : QObject(&target), m_open(std::move(open))
{
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool TCustomerFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedCustomerFile(*drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = DroppedCustomerFile(*drop->mimeData());
        if (file.isEmpty())
            return QObject::eventFilter(watched, event);
        drop->acceptProposedAction();
        // Opened once the drop is over: reading may show a message box, and the
        // dragging program waits for the drop to finish.
        QMetaObject::invokeMethod(
            this, [this, file] { m_open(file); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
