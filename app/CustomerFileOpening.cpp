/*
 * Picks local ".qmz" files and folders out of dragged data and lets a window accept only those.
 * TCustomerFileDrop filters its target's drag and drop events and refuses drags that hold none. On
 * a drop it passes the found paths to the open callback through a queued call.
 */
#include "app/CustomerFileOpening.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

QStringList DroppedCustomerFiles(const QMimeData& data)
{
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo dropped(url.toLocalFile());
        // The suffix is compared without regard to letter case, so "DATA.QMZ" counts; folders pass
        // whatever their name.
        if (dropped.isDir() || dropped.suffix().compare(u"qmz", Qt::CaseInsensitive) == 0)
            paths << url.toLocalFile();
    }
    return paths;
}

TCustomerFileDrop::TCustomerFileDrop(QWidget& target, std::function<void(const QStringList&)> open)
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
        if (DroppedCustomerFiles(*drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // The event is consumed either way, so the target's own drag handling cannot override the
        // refusal.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = DroppedCustomerFiles(*drop->mimeData());
        if (files.isEmpty())
            return QObject::eventFilter(watched, event);
        drop->acceptProposedAction();
        // Opened once the drop is over: reading may show a message box, and the
        // dragging program waits for the drop to finish.
        QMetaObject::invokeMethod(
            this, [this, files] { m_open(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
