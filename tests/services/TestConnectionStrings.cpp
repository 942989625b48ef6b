// The connection-string grammar: the set-up's key lookups with their quirks (a plain,
// case-sensitive substring search), its edits, and the quoting that keeps a value with
// ";" or quotes from adding properties of its own.
#include "platform/Error.h"
#include "platform/OleDbConnectionString.h"
#include "services/ConnectionSetup.h"

#include <QTest>

using qm::platform::OleDbConnectionString;

class TestConnectionStrings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a text, a key that already ends in "=", and the value GetConnectionValue must
    // return with ";" as the separator.
    void getConnectionValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Three properties, so a key can be tested in the middle and at the end of the text.
        const QString s = QStringLiteral("Provider=X;User ID=a;Data Source=S");
        QTest::newRow("middle") << s << "User ID="
                                << "a";
        // The last property has no ";" after it, so the value runs to the end of the text: "Data
        // Source=" yields "S".
        QTest::newRow("last, no separator after") << s << "Data Source="
                                                  << "S";
        QTest::newRow("missing") << s << "Initial Catalog="
                                 << "";
        // "user id=" does not match "User ID=", so the lookup is case-sensitive and returns an
        // empty string.
        QTest::newRow("case-sensitive") << "Provider=X;user id=a"
                                        << "User ID="
                                        << "";
        // "Password=" is first found inside "Old Password=p", so the plain substring search
        // returns "p", not "q".
        QTest::newRow("inside a longer key") << "Provider=X;Old Password=p;Password=q"
                                             << "Password="
                                             << "p";
        // With a duplicated key, the first occurrence wins: "A", not "B".
        QTest::newRow("first occurrence") << "Data Source=A;Data Source=B"
                                          << "Data Source="
                                          << "A";
        // A value opened with a double quote runs to its closing quote, so the ";" inside belongs
        // to the value and the quotes are dropped.
        QTest::newRow("quoted with ;") << "Provider=X;Password=\"a;b\";User ID=u"
                                       << "Password="
                                       << "a;b";
        // Inside single quotes a doubled quote reads as one: 'it''s' gives it's.
        QTest::newRow("doubled quote") << "Password='it''s';X=1"
                                       << "Password="
                                       << "it's";
        // Without a closing quote the quote is plain text and the value still ends at the next
        // ";", giving "\"ab".
        QTest::newRow("unterminated quote is plain text") << "Password=\"ab;X=1"
                                                          << "Password="
                                                          << "\"ab";
        // An empty value returns the same empty string as a missing key, so a caller cannot tell
        // the two apart.
        QTest::newRow("empty value") << "Password=;User ID=u"
                                     << "Password="
                                     << "";
    }

    void getConnectionValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The third argument is the separator, ";" in every row.
        QCOMPARE(GetConnectionValue(text, key, QStringLiteral(";")), expected);
    }

    // Each row gives a starting text, a key, the value SetConnectionValue writes into the text in
    // place, and the whole text expected afterwards.
    void setConnectionValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString s = QStringLiteral("Provider=X;User ID=a;Data Source=S");
        QTest::newRow("replace") << s << "User ID="
                                 << "b"
                                 << "Provider=X;User ID=b;Data Source=S";
        // A missing key is appended after a new ";" at the end of the text.
        QTest::newRow("append") << s << "Initial Catalog="
                                << "D" << s + ";Initial Catalog=D";
        // An empty value for a missing key leaves the text unchanged and adds no "Initial
        // Catalog=".
        QTest::newRow("empty value, missing key") << s << "Initial Catalog="
                                                  << "" << s;
        QTest::newRow("replace last") << s << "Data Source="
                                      << "T"
                                      << "Provider=X;User ID=a;Data Source=T";
        // An empty value for a key that is present keeps the key with nothing after "=".
        QTest::newRow("replace with empty") << s << "User ID="
                                            << ""
                                            << "Provider=X;User ID=;Data Source=S";
        // The whole quoted old value, its inner ";" included, is replaced, so no stray b" is left
        // behind.
        QTest::newRow("quoted old value") << "Password=\"a;b\";User ID=u"
                                          << "Password="
                                          << "c"
                                          << "Password=c;User ID=u";
        // A value containing ";" is wrapped in double quotes, so "Data Source=evil" stays inside
        // Password instead of becoming a property of its own.
        QTest::newRow("value with ;") << s << "Password="
                                      << "x;Data Source=evil" << s + ";Password=\"x;Data Source=evil\"";
        // The value holds both quote kinds, so it is put in double quotes and its leading quote is
        // doubled: opening quote, doubled quote, a'b, closing quote.
        QTest::newRow("leading quote, both kinds") << "Password=p"
                                                   << "Password="
                                                   << "\"a'b"
                                                   << "Password=\"\"\"a'b\"";
        // Quotes that are not at the start of the value are written bare, because the lookup
        // treats a quote as special only at the start.
        QTest::newRow("inner quotes stay bare") << "Password=p"
                                                << "Password="
                                                << "a\"b'c"
                                                << "Password=a\"b'c";
        // With only a double quote in the value, single quotes are chosen, so nothing inside has
        // to be doubled.
        QTest::newRow("leading double quote") << "Password=p"
                                              << "Password="
                                              << "\"ab"
                                              << "Password='\"ab'";
        // A leading or trailing blank also forces double quotes around the value.
        QTest::newRow("surrounding blanks") << "Password=p"
                                            << "Password="
                                            << " p "
                                            << "Password=\" p \"";
    }

    void setConnectionValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The separator is passed as ";", the same as in the lookup that checks the result.
        SetConnectionValue(text, key, QStringLiteral(";"), value);
        QCOMPARE(text, expected);
        // For non-empty values the edited text must also read back through GetConnectionValue to
        // exactly the value written, which ties the quoting rules to the lookup's unquoting.
        if (!value.isEmpty())
            QCOMPARE(GetConnectionValue(text, key, QStringLiteral(";")), value);
    }

    // Whatever the value, the string still names only the data source it named.
    void awkwardValuesCannotAddProperties_data()
    {
        // Each value is written into both User ID and Password of the same text.
        QTest::addColumn<QString>("value");
        QTest::newRow("semicolon") << "a;Data Source=evil";
        // Both quote kinds and a ";" inside quotes try to close the quoting early.
        QTest::newRow("quotes") << "\"';Data Source=evil;'\"";
        QTest::newRow("braces") << "{a};}b{";
        QTest::newRow("non-ASCII") << QString::fromUtf8("lösenÅÄÖ€");
        QTest::newRow("leading quote") << "\"abc";
    }

    void awkwardValuesCannotAddProperties()
    {
        QFETCH(QString, value);
        // The starting text has exactly two properties.
        QString text = QStringLiteral("Provider=SQLite;Data Source=/db/file");
        SetConnectionValue(text, QStringLiteral("User ID="), QStringLiteral(";"), value);
        SetConnectionValue(text, QStringLiteral("Password="), QStringLiteral(";"), value);
        // OleDbConnectionString is a separate parser, so the quoting written by SetConnectionValue
        // is checked against a second reader.
        const OleDbConnectionString parsed = OleDbConnectionString::parse(text);
        // Provider, Data Source, User ID and Password make four; any property smuggled in through
        // a value would raise the count.
        QCOMPARE(parsed.properties().size(), 4);
        QCOMPARE(parsed.value(u"Data Source"), QStringLiteral("/db/file"));
        QCOMPARE(parsed.value(u"Password"), value);
        // "user id" finds "User ID", so this parser's lookup ignores case, unlike
        // GetConnectionValue.
        QCOMPARE(parsed.value(u"user id"), value);
    }

    void parseWindowsString()
    {
        // The string mixes a quoted ";", a backslash, a blank before a key, a key with "==", and a
        // single-quoted value holding ";" and "=".
        const QString text =
            QStringLiteral("Provider=SQLOLEDB.1;Password=\"p;w\";Persist Security Info=True;User ID=sa;"
                           "Initial Catalog=Quellmar;Data Source=SRV\\SQL2019; Use Procedure for "
                           "Prepare=1;Auto Translate=True;"
                           "Packet Size=4096;Weird==Key=v;Extended Properties='DSN=x;UID=y'");
        const OleDbConnectionString parsed = OleDbConnectionString::parse(text);
        // Eleven properties: the quoted and single-quoted values each count as one, despite their
        // inner ";".
        QCOMPARE(parsed.properties().size(), 11);
        QCOMPARE(parsed.value(u"password"), QStringLiteral("p;w"));
        QCOMPARE(parsed.value(u"Data Source"), QStringLiteral("SRV\\SQL2019"));
        // Index 6 is the seventh property, so properties keep their input order and the key lost
        // its leading blank.
        QCOMPARE(parsed.properties()[6].key, QStringLiteral("Use Procedure for Prepare"));
        // "==" inside a key reads as a literal "=", so "Weird==Key=v" gives the key "Weird=Key"
        // and the value "v".
        QCOMPARE(parsed.value(u"Weird=Key"), QStringLiteral("v"));
        QCOMPARE(parsed.value(u"Extended Properties"), QStringLiteral("DSN=x;UID=y"));
        // Written back, it reads the same, in the same order.
        const OleDbConnectionString again = OleDbConnectionString::parse(parsed.toString());
        QCOMPARE(again.toString(), parsed.toString());
        // The count is compared as well as the text, so a property merged or split on writing
        // would still be caught.
        QCOMPARE(again.properties().size(), parsed.properties().size());
    }

    void parseErrors_data()
    {
        QTest::addColumn<QString>("text");
        // Unlike GetConnectionValue, this parser refuses an unterminated quote.
        QTest::newRow("unterminated quote") << "Provider=X;Password=\"abc";
        // Any text between a closing quote and the next ";" is also refused.
        QTest::newRow("text after closing quote") << "Provider=X;Password=\"a\"b;User ID=u";
    }

    void parseErrors()
    {
        QFETCH(QString, text);
        // The test fails if nothing is thrown or if the exception is not a qm::Error.
        QVERIFY_THROWS_EXCEPTION(qm::Error, OleDbConnectionString::parse(text));
    }

    void parseTolerates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 0;
        // Empty fragments between separators are skipped.
        QTest::newRow("only separators") << ";;;" << 0;
        // A fragment with no "=" is dropped, and the properties around it still count: two.
        QTest::newRow("fragment without =") << "Provider=X;junk;User ID=u" << 2;
        QTest::newRow("trailing separator") << "Provider=X;" << 1;
        // A fragment with an empty key is dropped, leaving only Provider.
        QTest::newRow("empty key") << "=x;Provider=X" << 1;
    }

    void parseTolerates()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        // Only the number of properties is checked; none of these texts throws.
        QCOMPARE(OleDbConnectionString::parse(text).properties().size(), count);
    }
};

QTEST_GUILESS_MAIN(TestConnectionStrings)
#include "TestConnectionStrings.moc"
