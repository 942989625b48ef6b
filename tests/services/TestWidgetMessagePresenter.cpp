// The message boxes as the user sees them: caption, icon, buttons and line breaks, and a
// question that neither Escape nor the window's close button can dismiss.
#include "services/gui/WidgetMessagePresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

struct SeenBox
{
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool openAfterEscapeAndClose = false;
};

// Once the modal box is up: records it, tries Escape and the close button, and then
// presses the given button unless the box has closed already.
void answerWhenShown(SeenBox& seen, QMessageBox::StandardButton press)
{
    QTimer::singleShot(0, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->windowTitle(), box->text(), box->textFormat(), box->icon(), box->standardButtons()};
        QWidget* focused = box->focusWidget();
        QTest::keyClick(focused ? focused : box, Qt::Key_Escape);
        box->close();
        seen.openAfterEscapeAndClose = box->isVisible();
        if (seen.openAfterEscapeAndClose)
            box->button(press)->click();
    });
}

} // namespace

class TestWidgetMessagePresenter : public QObject
{
    Q_OBJECT

private slots:
    void shownBox_data()
    {
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("press");
        QTest::addColumn<bool>("mustAnswer");
        QTest::addColumn<int>("result");
        const int ok = QMessageBox::Ok;
        QTest::newRow("message, Escape closes it") << 0x30u << int(QMessageBox::Warning) << ok << false << 1;
        QTest::newRow("row changed") << 0x10u << int(QMessageBox::Critical) << ok << false << 1;
        QTest::newRow("question answered Yes")
            << 0x24u << int(QMessageBox::Question) << int(QMessageBox::Yes) << true << 6;
        QTest::newRow("question answered No")
            << 0x24u << int(QMessageBox::Question) << int(QMessageBox::No) << true << 7;
    }

    void shownBox()
    {
        QFETCH(unsigned, flags);
        QFETCH(int, icon);
        QFETCH(int, press);
        QFETCH(bool, mustAnswer);
        QFETCH(int, result);
        SeenBox seen;
        answerWhenShown(seen, QMessageBox::StandardButton(press));

        TWidgetMessagePresenter presenter;
        // Carriage returns and a driver's CR LF break lines; markup stays text.
        QCOMPARE(presenter.Present(QStringLiteral("Fråga"),
                                   QStringLiteral("<b>Första</b>\r\rAndra\r\nTredje"), flags),
                 result);
        QCOMPARE(seen.caption, QStringLiteral("Fråga"));
        QCOMPARE(seen.text, QStringLiteral("<b>Första</b>\n\nAndra\nTredje"));
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(seen.buttons, mustAnswer ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
        QCOMPARE(seen.openAfterEscapeAndClose, mustAnswer);
    }
};

QTEST_MAIN(TestWidgetMessagePresenter)
#include "TestWidgetMessagePresenter.moc"
