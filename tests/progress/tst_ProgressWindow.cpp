// The progress window under the offscreen platform, its time driven by a manual clock:
// the two-second show delay, the caption with the elapsed seconds, the bar's loop, the
// messages from the tool, and the command line.
#include "ManualClock.h"
#include "progress/ProgressCommandLine.h"
#include "progress/UProgressMain.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

using qm::platform::registerWindowMessage;
using qm::platform::WindowMessage;

namespace {

// Builds a message the form can handle, its identifier taken from registerWindowMessage for the
// given name; wParam and lParam default to 0 and atomName to empty, and the text tests carry their
// string in atomName with lParam as the atom.
WindowMessage message(const char* name, quint64 wParam = 0, qint64 lParam = 0, const QString& atomName = {})
{
    return {registerWindowMessage(QLatin1String(name)), wParam, lParam, atomName};
}

// The 25 spaces the title puts between the caption text and the elapsed seconds, e.g. "QM
// ProgressApp G3" + blanks + "2s".
const QString blanks(25, u' ');

} // namespace

class ProgressWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test, so each one starts from a fresh manual clock and sees only the raise
    // calls its own form makes.
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        m_raised.clear();
    }

    void startsHiddenWithDefaultTexts()
    {
        auto form = makeForm();
        // Five seconds with no activation message must neither show the window nor start Timer1,
        // so the show delay only begins on QM_ACTIVATE_PROGRESSAPP.
        m_clock->advance(5000);
        QCOMPARE(form->windowTitle(), QStringLiteral("QM ProgressApp G3"));
        QCOMPARE(form->Label1->text(), QStringLiteral("Waiting for command..."));
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Timer1->Enabled());
    }

    void windowLayoutAndFlags()
    {
        auto form = makeForm();
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        // The type part of the flags must be exactly Qt::Tool, and only the close button is
        // offered.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(form->size(), QSize(247, 63));
        QCOMPARE(form->ProgressBar1->geometry(), QRect(7, 28, 233, 25));
        QCOMPARE(form->ProgressBar1->maximum(), 100);
        QCOMPARE(form->Label1->pos(), QPoint(8, 10));
    }

    // The delay boundary is exact: at 1999 ms the window is still hidden, and the 2000th
    // millisecond shows it, leaving Timer1 running and Timer2 stopped.
    void showsOnlyAfterTwoSecondsOfActivation()
    {
        auto form = makeForm();
        form->HandleMessage(message(QM_ACTIVATE_PROGRESSAPP));
        m_clock->advance(1999);
        QVERIFY(!form->isVisible());
        m_clock->advance(1);
        QVERIFY(form->isVisible());
        QVERIFY(form->Timer1->Enabled());
        QVERIFY(!form->Timer2->Enabled());
    }

    // Inactivating at 1500 ms, before the delay runs out, cancels the pending show: even 5000 ms
    // later the window stays hidden.
    void inactivationWithinTwoSecondsKeepsItHidden()
    {
        auto form = makeForm();
        form->HandleMessage(message(QM_ACTIVATE_PROGRESSAPP));
        m_clock->advance(1500);
        form->HandleMessage(message(QM_INACTIVATE_PROGRESSAPP));
        m_clock->advance(5000);
        QVERIFY(!form->isVisible());
    }

    // Hiding does not stop the bar: one 100 ms tick still moves it by one step of 5.
    void inactivationHidesAShownWindowButTheBarRunsOn()
    {
        auto form = shownForm();
        form->HandleMessage(message(QM_INACTIVATE_PROGRESSAPP));
        QVERIFY(!form->isVisible());
        const int position = form->ProgressBar1->value();
        m_clock->advance(100);
        QCOMPARE(form->ProgressBar1->value(), position + 5);
    }

    // The CAPTION= argument replaces the default title text, and after 3500 ms the elapsed part
    // reads "3,5s".
    void captionCountsElapsedSeconds()
    {
        auto form = makeForm({QStringLiteral("CAPTION=Uppdaterar statistiken")});
        form->HandleMessage(message(QM_ACTIVATE_PROGRESSAPP));
        m_clock->advance(3500);
        QCOMPARE(form->windowTitle(),
                 QStringLiteral("Uppdaterar statistiken") + blanks + QStringLiteral("3,5s"));
    }

    // The window is shown at 2000 ms and gets a second activation at 3000 ms; 2000 ms later the
    // title reads "2s", not "4s", so elapsed time counts from the latest activation.
    void newActivationRestartsTheElapsedTime()
    {
        auto form = shownForm();
        m_clock->advance(1000);
        form->HandleMessage(message(QM_ACTIVATE_PROGRESSAPP));
        m_clock->advance(2000);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("QM ProgressApp G3") + blanks + QStringLiteral("2s"));
    }

    // Starting 1000 ms below 0xFFFFFFFF, the 2500 ms run passes the 32-bit limit, yet the title
    // still reads "2,5s" rather than a huge value.
    void elapsedTimeSurvivesTheTickCountWrapping()
    {
        m_clock->setNow(0xFFFFFFFFull - 1000);
        auto form = makeForm();
        form->HandleMessage(message(QM_ACTIVATE_PROGRESSAPP));
        m_clock->advance(2500);
        QVERIFY(form->windowTitle().endsWith(blanks + QStringLiteral("2,5s")));
    }

    // Each 100 ms tick adds 5: positions 5, 10, 15 … reach 100 at index 19, then restart at 5 and
    // 10, a loop of twenty steps.
    void barRunsInALoopOfTwentySteps()
    {
        auto form = shownForm();
        QList<int> positions;
        for (int tick = 0; tick < 22; ++tick) {
            m_clock->advance(100);
            positions.append(form->ProgressBar1->value());
        }
        QCOMPARE(positions.mid(0, 3), (QList<int>{5, 10, 15}));
        QCOMPARE(positions.at(19), 100);
        QCOMPARE(positions.mid(20), (QList<int>{5, 10}));
    }

    // Seconds are rounded to at most two decimals with trailing zeros dropped: 1236 ms gives
    // 1.236, so "1,24"; 1005 ms gives the half hundredth "1,01"; 2000 ms gives "2". No digit
    // grouping is used, and the decimal sign and digits come from the locale.
    void elapsedSecondsFormat_data()
    {
        QTest::addColumn<quint32>("milliseconds");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole seconds") << 2000u << "sv_SE"
                                       << "2";
        QTest::newRow("one decimal") << 3500u << "sv_SE"
                                     << "3,5";
        QTest::newRow("two decimals, rounded") << 1236u << "sv_SE"
                                               << "1,24";
        QTest::newRow("half a hundredth rounds up") << 1005u << "sv_SE"
                                                    << "1,01";
        QTest::newRow("zero") << 0u << "sv_SE"
                              << "0";
        QTest::newRow("no grouping") << 1234500u << "sv_SE"
                                     << "1234,5";
        QTest::newRow("point locale") << 3500u << "en_US"
                                      << "3.5";
        QTest::newRow("locale's own digits") << 3500u << "ar_EG" << QStringLiteral("٣٫٥");
    }

    void elapsedSecondsFormat()
    {
        QFETCH(quint32, milliseconds);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(FormatElapsedSeconds(milliseconds, QLocale(locale)), expected);
    }

    // Each row names the message, the atom in lParam, the atom's text, and the expected title and
    // label. An atom of 0, an atom with no name, or an unknown message name leaves both defaults
    // unchanged, and a 255-character caption keeps only its first 254 characters.
    void textMessages_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<qint64>("lParam");
        QTest::addColumn<QString>("atomName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");
        const QString caption = QStringLiteral("QM ProgressApp G3");
        const QString status = QStringLiteral("Waiting for command...");
        const QString text = QStringLiteral("Ansluter till databasen, vänta...");
        QTest::newRow("caption") << QByteArray(QM_SET_ACTIVE_CAPTION) << qint64(0xC001) << text << text
                                 << status;
        QTest::newRow("status") << QByteArray(QM_SET_ACTIVE_STATUS) << qint64(0xC001) << text << caption
                                << text;
        const QString longest(255, u'x');
        QTest::newRow("longest caption loses its last character")
            << QByteArray(QM_SET_ACTIVE_CAPTION) << qint64(0xC001) << longest << longest.left(254) << status;
        QTest::newRow("caption, atom 0")
            << QByteArray(QM_SET_ACTIVE_CAPTION) << qint64(0) << text << caption << status;
        QTest::newRow("status, nameless atom")
            << QByteArray(QM_SET_ACTIVE_STATUS) << qint64(0xC001) << QString() << caption << status;
        QTest::newRow("unknown message")
            << QByteArray("QM_SOMETHING_ELSE") << qint64(0xC001) << text << caption << status;
    }

    void textMessages()
    {
        QFETCH(QByteArray, name);
        QFETCH(qint64, lParam);
        QFETCH(QString, atomName);
        auto form = makeForm();
        form->HandleMessage(message(name.constData(), 0, lParam, atomName));
        QTEST(form->windowTitle(), "caption");
        QTEST(form->Label1->text(), "status");
    }

    // CLIENTHWND=77 sets the window to raise, and the first inactivation raises 77.
    // QM_SET_ACTIVE_HWND with wParam 88 replaces it, so the second inactivation raises 88. Closing
    // and destroying the form add two more 88s, giving {77, 88, 88, 88}. close() also emits Closed
    // once and leaves Timer2 stopped.
    void clientWindowIsBroughtToTopWhenHidingAndClosing()
    {
        auto form = makeForm({QStringLiteral("CLIENTHWND=77")});
        form->HandleMessage(message(QM_INACTIVATE_PROGRESSAPP));
        form->HandleMessage(message(QM_SET_ACTIVE_HWND, 88));
        form->HandleMessage(message(QM_INACTIVATE_PROGRESSAPP));
        QSignalSpy closed(form.get(), &TProgressFormG3::Closed);
        form->close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!form->Timer2->Enabled());
        form.reset();
        QCOMPARE(m_raised, (QList<quint64>{77, 88, 88, 88}));
    }

    // With no CLIENTHWND the client window is 0, and neither inactivation, close nor destruction
    // raises anything.
    void noClientWindowNothingIsBroughtToTop()
    {
        auto form = makeForm();
        form->HandleMessage(message(QM_INACTIVATE_PROGRESSAPP));
        form->close();
        form.reset();
        QVERIFY(m_raised.isEmpty());
    }

    // The window may become active when it is shown, and processing those events must not hide it
    // again.
    void showingItselfDoesNotDismissIt()
    {
        auto form = shownForm();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCoreApplication::processEvents();
        QVERIFY(form->isVisible());
    }

    // Another window must be active first, so that activateWindow is a real change of activation.
    // The form then hides, and 1000 ms later the title reads "1s" rather than "3s", so dismissal
    // restarts the elapsed count while the clock keeps driving it.
    void activatingTheShownWindowDismissesIt()
    {
        auto form = shownForm();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QWidget elsewhere;
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        form->activateWindow();
        QTRY_VERIFY(!form->isVisible());
        m_clock->advance(1000);
        QVERIFY(form->windowTitle().endsWith(blanks + QStringLiteral("1s")));
    }

    // The key is searched anywhere in an argument, but its value always starts right after the
    // key's own length plus "=". So "xCAPTION=abc" gives "=abc", and in "STATUS=CAPTION=x" CAPTION
    // is matched first and gives "APTION=x" while the status stays default. CLIENTHWND takes only
    // a whole non-negative number that fits, otherwise 0, and a later argument overrides an
    // earlier one.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("status");
        QTest::addColumn<quint64>("clientWindow");
        const QString caption = QStringLiteral("QM ProgressApp G3");
        const QString status = QStringLiteral("Waiting for command...");
        QTest::newRow("as the tool starts it")
            << ProgressCommandLine(QStringLiteral("Ansluter till databasen"),
                                   QStringLiteral("Ansluter till databasen, vänta..."), 0, 132456)
            << "Ansluter till databasen"
            << "Ansluter till databasen, vänta..." << quint64(132456);
        QTest::newRow("none") << QStringList() << caption << status << quint64(0);
        QTest::newRow("lower case key") << QStringList{"caption=abc"} << "abc" << status << quint64(0);
        QTest::newRow("key inside, value at fixed position")
            << QStringList{"xCAPTION=abc"} << "=abc" << status << quint64(0);
        QTest::newRow("first key of the table wins")
            << QStringList{"STATUS=CAPTION=x"} << "APTION=x" << status << quint64(0);
        QTest::newRow("quotes kept inside a text")
            << QStringList{"STATUS=säg \"hej\""} << caption << "säg \"hej\"" << quint64(0);
        QTest::newRow("empty caption") << QStringList{"CAPTION="} << "" << status << quint64(0);
        QTest::newRow("window not a number")
            << QStringList{"CLIENTHWND=12ab"} << caption << status << quint64(0);
        QTest::newRow("negative window") << QStringList{"CLIENTHWND=-5"} << caption << status << quint64(0);
        QTest::newRow("window too large")
            << QStringList{"CLIENTHWND=99999999999999999999999"} << caption << status << quint64(0);
        QTest::newRow("later argument wins")
            << QStringList{"CLIENTHWND=5", "CLIENTHWND=9"} << caption << status << quint64(9);
        QTest::newRow("others ignored") << QStringList{"VER=102", "CLIENTPROC=0", "BITMAPSIZE=abc", "", "="}
                                        << caption << status << quint64(0);
    }

    // The parsed caption must show both in CaptionText and in the window title, alongside the
    // status label and the client window.
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        auto form = makeForm(arguments);
        QTEST(form->CaptionText(), "caption");
        QTEST(form->windowTitle(), "caption");
        QTEST(form->Label1->text(), "status");
        QTEST(form->ClientWindow(), "clientWindow");
    }

private:
    // The form gets the shared manual clock, so advance() drives its timers, and a raise callback
    // that records each window id in m_raised.
    std::unique_ptr<TProgressFormG3> makeForm(const QStringList& arguments = {})
    {
        return std::make_unique<TProgressFormG3>(*m_clock, arguments,
                                                 [this](quint64 window) { m_raised.append(window); });
    }

    // Activated and advanced by exactly the 2000 ms delay, so the window is visible with an
    // elapsed time of 2 s.
    std::unique_ptr<TProgressFormG3> shownForm()
    {
        auto form = makeForm();
        form->HandleMessage(message(QM_ACTIVATE_PROGRESSAPP));
        m_clock->advance(2000);
        return form;
    }

    // Replaced in init() before every test; the forms keep a reference to it, so a form must not
    // outlive its test.
    std::unique_ptr<ManualClock> m_clock;
    QList<quint64> m_raised;
};

QTEST_MAIN(ProgressWindowTest)
#include "tst_ProgressWindow.moc"
