// Captions, icons and buttons of the four message functions, and the rewrite of the
// driver's row-changed sentence.
#include "services/MessageDialogs.h"
#include "support/ScriptedMessages.h"

#include <QTest>

namespace {

// The English row-changed sentence, 92 characters long without a full stop.
const QString english = QStringLiteral(
    "Row cannot be located for updating. Some values may have been changed since it was last read");
const QString swedish = QStringLiteral(
    "Det gick inte att hitta raden för uppdatering. Vissa värden kan ha ändrats sedan den lästes sist");
// The \r breaks are part of the text both sentences are replaced with.
const QString explanation = QStringLiteral("Uppgifterna kan ha ändrats av en annan användare.\r"
                                           "Om möjligt, kopiera dina ändringar till klippbordet.\r\r"
                                           "Tryck sedan Ångra för att se de aktuella uppgifterna.");

} // namespace

class TestMessageDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ShowWarning is recorded under the Information caption like ShowInformation, and ShowError
    // leaves a text without the sentence unchanged. The first question takes the queued idYes; the
    // second, with nothing queued, gets idNo.
    void captionsAndFlags()
    {
        ScriptedMessages messages;
        ShowInformation(QStringLiteral("i"));
        ShowWarning(QStringLiteral("w"));
        ShowError(QStringLiteral("e\r\rdetail"));
        messages.answer(idYes);
        QCOMPARE(AskQuestion(QStringLiteral("q?")), int(idYes));
        QCOMPARE(AskQuestion(QStringLiteral("q2?")), int(idNo));

        const QList<ShownMessage>& shown = messages.shown();
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown[0].caption, QStringLiteral("Information"));
        QCOMPARE(shown[0].flags, 0x30u);
        QCOMPARE(shown[1].caption, QStringLiteral("Information"));
        QCOMPARE(shown[1].flags, 0x30u);
        QCOMPARE(shown[2].text, QStringLiteral("e\r\rdetail"));
        QCOMPARE(shown[2].flags, 0x30u);
        QCOMPARE(shown[3].caption, QStringLiteral("Fråga"));
        QCOMPARE(shown[3].flags, 0x24u);
    }

    void rowChangedRewrite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<unsigned>("flags");
        // From the sentence's start 184 characters are cut, twice its 92: english plus 100 t is
        // 192 characters, so the last 8 t remain.
        const QString tail(100, u't');
        QTest::newRow("english with full stop") << QStringLiteral("Fel:\r\r") + english + u'.'
                                                << QStringLiteral("Fel:\r\r") + explanation << 0x10u;
        QTest::newRow("swedish") << swedish << explanation << 0x10u;
        QTest::newRow("keeps what lies beyond 92 characters")
            << english + tail << explanation + tail.right(8) << 0x10u;
        // The 92 x fill the second half of the 184-character cut, so the second English sentence
        // begins right after it and stays.
        QTest::newRow("only the first occurrence")
            << english + QString(92, u'x') + english << explanation + english << 0x10u;
        // The English sentence is looked for first; once it is found, the Swedish one before it
        // stays untouched.
        QTest::newRow("english before swedish") << swedish + english << swedish + explanation << 0x10u;
        // Without the whole sentence the text is unchanged and the flags stay 0x30 rather than
        // 0x10.
        QTest::newRow("no phrase") << QStringLiteral("Row cannot be located") << "Row cannot be located"
                                   << 0x30u;
    }

    void rowChangedRewrite()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(unsigned, flags);
        ScriptedMessages messages;
        // Warning and error must give the same text and flags.
        ShowWarning(text);
        ShowError(text);
        for (const ShownMessage& shown : messages.shown()) {
            QCOMPARE(shown.text, expected);
            QCOMPARE(shown.flags, flags);
        }
    }
};

// Runs on a QCoreApplication; no widget is needed.
QTEST_GUILESS_MAIN(TestMessageDialogs)
#include "TestMessageDialogs.moc"
