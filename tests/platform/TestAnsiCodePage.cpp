// 8-bit text must match what a Windows system of the same language writes.
#include "platform/AnsiCodePage.h"

#include <QTest>

using namespace qm::platform;

class TestAnsiCodePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each locale's language must select the same 8-bit code page Windows uses for it.
    void codePageFollowsLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("codePage");
        QTest::newRow("Swedish") << "sv_SE" << QByteArray("windows-1252");
        QTest::newRow("German") << "de_DE" << QByteArray("windows-1252");
        QTest::newRow("Polish") << "pl_PL" << QByteArray("windows-1250");
        QTest::newRow("Russian") << "ru_RU" << QByteArray("windows-1251");
        QTest::newRow("Greek") << "el_GR" << QByteArray("windows-1253");
    }

    void codePageFollowsLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, codePage);
        QCOMPARE(ansiCodePageName(QLocale(locale)), codePage);
    }

    void windows1252MapsEveryByteAsWindows()
    {
        // Bytes that glibc's iconv rejects decode to the same C1 code points as on Windows.
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all += char(byte);
        // The input holds every byte value 0 to 255 once.
        const QString text = fromAnsi(all, "windows-1252");
        // Each byte decodes to exactly one character, none dropped or doubled.
        QCOMPARE(text.size(), 256);
        QCOMPARE(text[0x80], QChar(0x20AC));
        // 0x81 and 0x8D have no windows-1252 character, yet decode to the C1 code points of the
        // same value.
        QCOMPARE(text[0x81], QChar(0x81));
        QCOMPARE(text[0x8D], QChar(0x8D));
        QCOMPARE(text[0xA4], QChar(0xA4));
        // Encoding the decoded text again gives back all 256 bytes.
        QCOMPARE(toAnsi(text, "windows-1252"), all);
    }

    void unmappableCharactersBecomeQuestionMarks()
    {
        // å and € each map to one byte. The Cyrillic letter and the emoji, which is a surrogate
        // pair, each give a single "?".
        QCOMPARE(toAnsi(u"å€Ж\U0001F600z", "windows-1252"), QByteArray("\xE5\x80??z"));
    }
};

QTEST_GUILESS_MAIN(TestAnsiCodePage)
#include "TestAnsiCodePage.moc"
