// A measuring aid for start-up benchmarks: the program quits as soon as a window has been
// exposed and painted once, so the time from starting it to its end is the time to a
// shown window. The tool and the benchmark's empty-window anchor use the same rule.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

class TQuitWhenExposed final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // Queued, so the window still paints in answer to this exposure.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
        }
        return false;
    }
};

// Call after show(): the widget's native window exists from then on.
inline void QuitWhenExposed(QWidget& window)
{
    QWindow* native = window.windowHandle();
    native->installEventFilter(new TQuitWhenExposed(native));
}
