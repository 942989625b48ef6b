// The INI reader must read data link files as the Windows reader does, whatever their
// encoding, and never fail on damaged ones.
#include "platform/IniFile.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using qm::platform::readIniValue;

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // A single directory serves every row and is removed when the test object is destroyed.
    QTemporaryDir m_dir;

    // The static counter gives each call a new name, file1.udl, file2.udl and so on, so no row
    // reads another row's bytes. A short write stops the whole run through qFatal, because the row
    // could not test anything.
    QString write(const QByteArray& bytes)
    {
        static int counter = 0;
        const QString path = m_dir.filePath(QStringLiteral("file%1.udl").arg(++counter));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write test file");
        return path;
    }

    // Encodes as UTF-16 little-endian, with or without a byte order mark, to test both cases of
    // the same text.
    static QByteArray utf16le(const QString& text, bool withMark)
    {
        QStringEncoder encoder(QStringEncoder::Utf16LE,
                               withMark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return encoder.encode(text);
    }

private Q_SLOTS:
    void readsValue_data()
    {
        // CRLF line ends and a comment line starting with ";", as such files use.
        const QString dataLink =
            QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                           "Provider=SQLOLEDB.1;Data Source=srv\r\n");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf16le with mark") << utf16le(dataLink, true) << "oledb"
                                           << "Provider"
                                           << "SQLOLEDB.1;Data Source=srv";
        QTest::newRow("utf8, \\n lines")
            << QByteArray("[oledb]\nProvider=SQLite;Data Source=/tmp/å.db\n") << "oledb"
            << "Provider"
            << "SQLite;Data Source=/tmp/å.db";
        // A lone 0xE5 byte is not valid UTF-8, and the row expects it to be read as "å".
        QTest::newRow("8-bit code page") << QByteArray("[oledb]\nProvider=x\xE5y\n") << "oledb"
                                         << "Provider"
                                         << "xåy";
        // Section and key match without regard to case, and the spaces around the value are
        // trimmed: " a " reads as "a".
        QTest::newRow("names ignore case") << QByteArray("[OLEDB]\nPROVIDER = a \n") << "oledb"
                                           << "provider"
                                           << "a";
        QTest::newRow("quotes removed") << QByteArray("[s]\nk=\"quoted value\"\n") << "s"
                                        << "k"
                                        << "quoted value";
        // When a key appears twice in a section, the first value is kept.
        QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nk=2\n") << "s"
                                        << "k"
                                        << "1";
        // k exists only under [a], so looking it up in [s] must give an empty result and not fall
        // through to another section.
        QTest::newRow("key of another section") << QByteArray("[a]\nk=1\n[s]\nj=2\n") << "s"
                                                << "k"
                                                << "";
        // The same bytes as the first row but without the mark. They are not recognised as UTF-16,
        // so the lookup finds nothing.
        QTest::newRow("utf16 without mark") << utf16le(dataLink, false) << "oledb"
                                            << "Provider"
                                            << "";
        QTest::newRow("empty file") << QByteArray() << "oledb"
                                    << "Provider"
                                    << "";
        // The explicit length of 10 is needed because the literal holds NUL bytes, which would
        // otherwise end the array early.
        QTest::newRow("not an ini file") << QByteArray("\x7F"
                                                       "ELF\x02\x01\x01\0\0\0",
                                                       10)
                                         << "oledb"
                                         << "Provider"
                                         << "";
    }

    void readsValue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Each row's bytes go to a new file, which is then read back.
        QCOMPARE(readIniValue(write(bytes), section, key), expected);
    }

    // A file that does not exist gives a null string, the same result as a missing key.
    void missingFileReadsEmpty()
    {
        QCOMPARE(readIniValue(m_dir.filePath(QStringLiteral("absent.udl")), QStringLiteral("oledb"),
                              QStringLiteral("Provider")),
                 QString());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "TestIniFile.moc"
