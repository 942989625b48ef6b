#include "progress/UProgressMain.h"

#include "progress/ProgressCommandLine.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int clientWidth = 247;
constexpr int clientHeight = 63;
constexpr int animationIntervalMs = 100;
constexpr int showDelayMs = 2000;
constexpr int barStep = 5;
constexpr int captionGap = 25;
// The atom's name is read into a buffer of this many characters, the terminating zero
// included, so of a name of the longest atom (255 characters) the last one is lost.
constexpr qsizetype atomNameBuffer = 255;

} // namespace

QString FormatElapsedSeconds(quint32 milliseconds, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Rounded in whole hundredths first: as a binary fraction, 1.005 s would round down.
    const quint64 hundredths = (quint64(milliseconds) + 5) / 10;
    QString text = plain.toString(double(hundredths) / 100.0, 'f', 2);
    const QString separator = plain.decimalPoint();
    const QString zero = plain.zeroDigit();
    if (text.contains(separator)) {
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(separator))
            text.chop(separator.size());
    }
    return text;
}

TProgressFormG3::TProgressFormG3(TProgressClock& clock, const QStringList& arguments,
                                 WindowActivator bringToTop)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      m_clock(clock), m_bringToTop(std::move(bringToTop))
{
    buildWindow();
    FormCreate(arguments);
}

TProgressFormG3::~TProgressFormG3()
{
    bringClientToTop();
}

void TProgressFormG3::buildWindow()
{
    setObjectName(QStringLiteral("ProgressFormG3"));
    // A window that comes up while the user works elsewhere must not take the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(clientWidth, clientHeight);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 10);
    Label1->resize(clientWidth - 16, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(7, 28, 233, 25);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Timer1 = m_clock.CreateTimer();
    Timer1->SetInterval(animationIntervalMs);
    Timer1->OnTimer = [this] {
        Timer1Timer();
    };
    Timer2 = m_clock.CreateTimer();
    Timer2->SetInterval(showDelayMs);
    Timer2->OnTimer = [this] {
        Timer2Timer();
    };
}

void TProgressFormG3::FormCreate(const QStringList& arguments)
{
    TProgressArguments values{QStringLiteral("QM ProgressApp G3"), QStringLiteral("Waiting for command..."),
                              0};
    m_setCaption = qm::platform::registerWindowMessage(QLatin1String(QM_SET_ACTIVE_CAPTION));
    m_setStatus = qm::platform::registerWindowMessage(QLatin1String(QM_SET_ACTIVE_STATUS));
    m_setClientWindow = qm::platform::registerWindowMessage(QLatin1String(QM_SET_ACTIVE_HWND));
    m_inactivate = qm::platform::registerWindowMessage(QLatin1String(QM_INACTIVATE_PROGRESSAPP));
    m_activate = qm::platform::registerWindowMessage(QLatin1String(QM_ACTIVATE_PROGRESSAPP));
    ReadProgressArguments(arguments, &values);
    m_captionText = values.CaptionText;
    m_statusText = values.StatusText;
    m_clientWindow = values.ClientWindow;
    setWindowTitle(m_captionText);
    Label1->setText(m_statusText);
    ProgressBar1->setMaximum(100);
    Timer2->SetEnabled(true);
}

void TProgressFormG3::HandleMessage(const qm::platform::WindowMessage& message)
{
    const bool namedAtom = message.lParam != 0 && !message.atomName.isEmpty();
    const QString atomName = message.atomName.left(atomNameBuffer - 1);
    if (message.message == m_setCaption && namedAtom) {
        m_captionText = atomName;
        setWindowTitle(m_captionText);
    } else if (message.message == m_setStatus && namedAtom) {
        m_statusText = atomName;
        Label1->setText(m_statusText);
    } else if (message.message == m_setClientWindow) {
        m_clientWindow = message.wParam;
    } else if (message.message == m_activate) {
        m_lastCommand = m_activate;
        m_startTick = m_clock.TickCount();
        Timer2->SetEnabled(true);
    } else if (message.message == m_inactivate) {
        m_lastCommand = m_inactivate;
        hide();
        bringClientToTop();
    }
}

// Showing the window is not the user activating it, although some window systems
// activate a window as they show it (the offscreen one always does): an activation
// counts only once the shown window has been exposed.
bool TProgressFormG3::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && !m_showing)
        FormActivate();
    return handled;
}

bool TProgressFormG3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed())
        m_showing = false;
    return QWidget::eventFilter(watched, event);
}

// Activating the window (a click on it, or a window manager that focuses it when it
// appears) dismisses it until the next display; its time counts from then. As a tool
// window it has no task-bar entry that would need hiding as well.
void TProgressFormG3::FormActivate()
{
    m_startTick = m_clock.TickCount();
    hide();
}

void TProgressFormG3::Timer1Timer()
{
    Timer1->SetEnabled(false);
    if (ProgressBar1->value() >= ProgressBar1->maximum())
        ProgressBar1->setValue(0);
    ProgressBar1->setValue(ProgressBar1->value() + barStep);
    const quint32 elapsed = m_clock.TickCount() - m_startTick;
    setWindowTitle(m_captionText + QString(captionGap, u' ') + FormatElapsedSeconds(elapsed, QLocale()) +
                   u's');
    Timer1->SetEnabled(true);
}

void TProgressFormG3::Timer2Timer()
{
    Timer2->SetEnabled(false);
    if (m_lastCommand != m_activate)
        return;
    Timer1->SetEnabled(true);
    m_showing = !isVisible();
    show();
    windowHandle()->installEventFilter(this);
}

void TProgressFormG3::closeEvent(QCloseEvent* event)
{
    Timer1->SetEnabled(false);
    Timer2->SetEnabled(false);
    bringClientToTop();
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit Closed();
}

void TProgressFormG3::bringClientToTop()
{
    if (m_clientWindow != 0 && m_bringToTop)
        m_bringToTop(m_clientWindow);
}
