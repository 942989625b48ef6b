// The progress program's only window. It waits hidden for the tool's messages, shows
// itself once an activation has lasted two seconds without an inactivation, and then
// runs its bar in a loop with the seconds elapsed since the display was requested.
//
// Time comes from a TProgressClock and "bring a window to the top" from a function, both
// handed in, so the window's behaviour can be driven without a window manager or waiting.
#pragma once

#include "platform/LocalChannel.h"
#include "progress/ProgressClock.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

// The message names that both the tool and this program register.
inline constexpr char QM_SET_ACTIVE_CAPTION[] = "QM_SET_ACTIVE_CAPTION";
inline constexpr char QM_SET_ACTIVE_STATUS[] = "QM_SET_ACTIVE_STATUS";
inline constexpr char QM_SET_ACTIVE_HWND[] = "QM_SET_ACTIVE_HWND";
inline constexpr char QM_INACTIVATE_PROGRESSAPP[] = "QM_INACTIVATE_PROGRESSAPP";
inline constexpr char QM_ACTIVATE_PROGRESSAPP[] = "QM_ACTIVATE_PROGRESSAPP";
// The window class under which the tool finds the window.
inline constexpr char ProgressWindowClass[] = "TProgressFormG3";

// "0.##": at most two decimals, the locale's decimal separator, no grouping.
QString FormatElapsedSeconds(quint32 milliseconds, const QLocale& locale);

class TProgressFormG3 : public QWidget
{
    Q_OBJECT
public:
    using WindowActivator = std::function<void(quint64 window)>;

    TProgressFormG3(TProgressClock& clock, const QStringList& arguments, WindowActivator bringToTop);
    ~TProgressFormG3() override;

    // A message from the tool, after the channel's own handling.
    void HandleMessage(const qm::platform::WindowMessage& message);

    QString CaptionText() const { return m_captionText; }
    QString StatusText() const { return m_statusText; }
    quint64 ClientWindow() const { return m_clientWindow; }

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    std::unique_ptr<TTimer> Timer1;
    std::unique_ptr<TTimer> Timer2;

signals:
    // The window was closed, which ends the program.
    void Closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void FormActivate();
    void Timer1Timer();
    void Timer2Timer();
    void bringClientToTop();
    void buildWindow();

    TProgressClock& m_clock;
    WindowActivator m_bringToTop;
    QString m_captionText;
    QString m_statusText;
    quint32 m_startTick = 0;
    quint64 m_clientWindow = 0;
    qm::platform::MessageId m_setCaption = 0;
    qm::platform::MessageId m_setStatus = 0;
    qm::platform::MessageId m_setClientWindow = 0;
    qm::platform::MessageId m_inactivate = 0;
    qm::platform::MessageId m_activate = 0;
    qm::platform::MessageId m_lastCommand = 0;
    // Set from showing the window until the window system has exposed it.
    bool m_showing = false;
};
