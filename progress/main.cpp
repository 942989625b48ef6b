// The progress program: a window that the tool drives over the local message channel.
//
// Two environment variables exist for tests of the whole program and change nothing
// when unset:
//   QM_PROGRESS_CLOCK_SPEED  a number above 1 makes the window's time run that many
//                            times faster (timers and elapsed seconds alike);
//   QM_PROGRESS_TRACE_FILE   a file to which the window's state is appended, one line
//                            at start and each time it is shown, hidden, retitled or
//                            sent a message: pid=N visible=0|1 caption=... status=...
#include "platform/LocalChannel.h"
#include "progress/ClientWindow.h"
#include "progress/ProgressClock.h"
#include "progress/UProgressMain.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>

namespace {

double clockSpeedFromEnvironment()
{
    bool ok = false;
    const double speed = qEnvironmentVariable("QM_PROGRESS_CLOCK_SPEED").toDouble(&ok);
    return ok && speed >= 1.0 ? speed : 1.0;
}

class StateTrace : public QObject
{
public:
    StateTrace(const QString& fileName, TProgressFormG3& form) : m_file(fileName), m_form(form)
    {
        if (!fileName.isEmpty() && m_file.open(QIODevice::Append | QIODevice::Text))
            m_form.installEventFilter(this);
        record();
    }

    void record()
    {
        if (!m_file.isOpen())
            return;
        m_file.write(QStringLiteral("pid=%1 visible=%2 caption=%3 status=%4\n")
                         .arg(QCoreApplication::applicationPid())
                         .arg(m_form.isVisible() ? 1 : 0)
                         .arg(m_form.windowTitle(), m_form.Label1->text())
                         .toUtf8());
        m_file.flush();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowTitleChange)
            record();
        return QObject::eventFilter(watched, event);
    }

private:
    QFile m_file;
    TProgressFormG3& m_form;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuellmarProgressApplicationG3"));
    TSystemClock clock(clockSpeedFromEnvironment());
    TProgressFormG3 form(clock, QApplication::arguments().mid(1), BringWindowToTop);
    StateTrace trace(qEnvironmentVariable("QM_PROGRESS_TRACE_FILE"), form);
    QObject::connect(&form, &TProgressFormG3::Closed, &application, &QCoreApplication::quit);
    qm::platform::MessageWindow window([&](const qm::platform::WindowMessage& message) {
        if (message.message == qm::platform::WM_QUIT) {
            QCoreApplication::quit();
            return;
        }
        form.HandleMessage(message);
        trace.record();
    });
    // A second copy, started while the first was not yet listening, cannot be reached by
    // the tool, so it ends at once instead of waiting hidden for ever.
    if (!window.listen(QLatin1String(ProgressWindowClass)))
        return 1;
    return application.exec();
}
