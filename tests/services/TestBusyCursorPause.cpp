// The hourglass of a long operation is off whenever a box or dialog waits for the user,
// also inside the connection set-up, and back afterwards.
#include "platform/Error.h"
#include "services/ConnectionSetup.h"
#include "services/QuellmarTools.h"
#include "support/ScriptedMessages.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>

namespace {

// Any override cursor on the stack counts as busy, whatever its shape.
bool busy()
{
    return QGuiApplication::overrideCursor() != nullptr;
}

// Records whether the hourglass was off when the data provider dialog would appear, then throws so
// the set-up continues with its error path.
class TCursorRecordingChooser final : public TDataProviderChooser
{
public:
    QList<bool> busyWhenShown;
    QString Choose(const QString&) override
    {
        busyWhenShown.append(busy());
        throw qm::Error(QStringLiteral("dialogen stängdes"));
    }
};

} // namespace

class TestBusyCursorPause : public QObject
{
    Q_OBJECT

private slots:
    void boxesAndTheDataProviderDialogShowNoHourglass()
    {
        InitPaths();
        ScriptedMessages messages;
        TCursorRecordingChooser chooser;
        SetDataProviderChooser(&chooser);
        DataProviderFile = QStringLiteral("/nowhere/gone.udl");
        // Two cursors are stacked so the test can check that pausing for boxes restores both
        // layers in their order.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);

        QVERIFY(!SetupConnection(QString(), QString())); // a warning, the dialog, an error
        AskQuestion(QStringLiteral("Fråga?"));

        SetDataProviderChooser(nullptr);
        // The dialog was reached once with no override cursor. The three boxes are the set-up's
        // warning and error plus the question, and none of them was shown busy.
        QCOMPARE(chooser.busyWhenShown, QList<bool>{false});
        QCOMPARE(messages.shown().size(), 3);
        for (const ShownMessage& shown : messages.shown())
            QVERIFY2(!shown.busyCursor, qPrintable(shown.text));
        // Both stacked cursors are back afterwards: BusyCursor on top, then WaitCursor, then
        // nothing.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QGuiApplication::restoreOverrideCursor();
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
        QVERIFY(!busy());
    }
};

QTEST_MAIN(TestBusyCursorPause)
#include "TestBusyCursorPause.moc"
