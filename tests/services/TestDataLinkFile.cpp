// Data link files: the exact bytes written, files as Windows writes them, properties
// nobody shows surviving an edit, the full initialisation string however long, and
// damaged files ending in a clear error.
#include "platform/Error.h"
#include "services/DataLinkFile.h"
#include "support/DataLinkBytes.h"
#include "support/FullFileSystem.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Eleven properties as written on Windows, most of them ones the editor has no field for.
const QString windowsInitString = QStringLiteral(
    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=Quellmar;"
    "Data Source=SRV\\INST;Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
    "Workstation ID=PC-12;Use Encryption for Data=False;Tag with column collation when possible=False");

// Mode 0600: the owner reads and writes, nobody else anything.
bool isOwnerOnly(QFileDevice::Permissions permissions)
{
    // Every group and other bit, whether read, write or execute.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The owner must still be able to read and write, so a mode of 0000 fails as well.
    return (permissions & others) == 0 &&
           permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

class TestDataLinkFile : public QObject
{
    Q_OBJECT

private:
    // Every file a test writes goes into this folder, which QTemporaryDir deletes with the test
    // object.
    QTemporaryDir m_folder;

private Q_SLOTS:
    void writesTheDataLinkFormat()
    {
        TDataLinkFile dataLink;
        // Data Source is set before Provider, yet the expected file puts Provider first; the
        // non-ASCII value must survive the encoding.
        dataLink.properties().setValue(QStringLiteral("Data Source"), QString::fromUtf8("/data/stat ÅÄÖ.db"));
        dataLink.properties().setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
        const QString path = m_folder.filePath(QStringLiteral("new.udl"));
        dataLink.write(path);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 windowsDataLinkBytes(QString::fromUtf8("Provider=SQLite;Data Source=/data/stat ÅÄÖ.db")));
        QVERIFY(isOwnerOnly(file.permissions()));
    }

    void rewriteKeepsModeAndReplacesContent()
    {
        const QString path = m_folder.filePath(QStringLiteral("shared.udl"));
        writeFile(path, windowsDataLinkBytes(QStringLiteral("Provider=SQLite;Data Source=a")));
        // The old file can be read by others, and after the rewrite it must be owner-only anyway.
        QFile::setPermissions(path,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        TDataLinkFile dataLink = TDataLinkFile::read(path);
        dataLink.properties().setValue(QStringLiteral("Password"), QStringLiteral("secret"));
        // The rewrite replaces the content: the new Password is read back from the same path.
        dataLink.write(path);
        QVERIFY(isOwnerOnly(QFile(path).permissions()));
        QCOMPARE(TDataLinkFile::read(path).properties().value(u"Password"), QStringLiteral("secret"));
    }

    void aFullDiskKeepsTheOldFile()
    {
        const FullFileSystem disk(m_folder.filePath(QStringLiteral("disk")));
        QM_REQUIRE_FULL_FILE_SYSTEM(disk);
        const QString path = disk.filePath(QStringLiteral("old.udl"));
        const QByteArray old = windowsDataLinkBytes(QStringLiteral("Provider=SQLite;Data Source=a"));
        // The old file is written before the disk is filled, so it exists with known bytes.
        writeFile(path, old);
        disk.fill();
        TDataLinkFile dataLink = TDataLinkFile::read(path);
        dataLink.properties().setValue(QStringLiteral("Password"), QStringLiteral("secret"));
        QString failure;
        try {
            dataLink.write(path);
        } catch (const qm::Error& error) {
            failure = error.message();
        }
        // The error names the file path in its message.
        QVERIFY2(failure.startsWith(QStringLiteral("Datalänken \"%1\" kan inte sparas").arg(path)),
                 qPrintable(failure));
        // After the failed write the file still holds exactly its old bytes.
        QCOMPARE(readFile(path), old);
    }

    void keepsPropertiesItDoesNotShow()
    {
        TDataLinkFile dataLink = TDataLinkFile::parse(windowsDataLinkBytes(windowsInitString));
        // Parsing keeps the string exactly as written, order included.
        QCOMPARE(dataLink.connectionString(), windowsInitString);
        dataLink.properties().setValue(QStringLiteral("Initial Catalog"), QStringLiteral("Other"));
        QString expected = windowsInitString;
        expected.replace(QStringLiteral("Quellmar"), QStringLiteral("Other"));
        QCOMPARE(dataLink.connectionString(), expected);
        // Serializing and parsing again gives the same string, so nothing is lost on the round
        // trip.
        QCOMPARE(TDataLinkFile::parse(dataLink.serialize()).connectionString(), expected);
    }

    // A saved file gives back every value as it was set, whatever characters it holds.
    void savedValuesReadBackUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        // Each value is also its row name, so the empty value makes a row with an empty name.
        for (const char* value :
             {"=leading equals", "a==b", "x;Data Source=y", "\"quoted", " blanks ", "", "ünï€"})
            QTest::newRow(value) << QString::fromUtf8(value);
    }

    void savedValuesReadBackUnchanged()
    {
        QFETCH(QString, value);
        TDataLinkFile dataLink = TDataLinkFile::parse(windowsDataLinkBytes(windowsInitString));
        dataLink.properties().setValue(QStringLiteral("Password"), value);
        const TDataLinkFile reread = TDataLinkFile::parse(dataLink.serialize());
        QCOMPARE(reread.properties().value(u"Password"), value);
        // The whole string is compared too, so no other property is disturbed by the quoting.
        QCOMPARE(reread.connectionString(), dataLink.connectionString());
    }

    void providerComesFirst()
    {
        TDataLinkFile dataLink =
            TDataLinkFile::parse(windowsDataLinkBytes(QStringLiteral("Provider=SQLite;Data Source=x")));
        // Provider is removed and added again, which would normally place it last.
        dataLink.properties().remove(u"Provider");
        dataLink.properties().setValue(QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
        // It is written first regardless of the order in which it was set.
        QCOMPARE(dataLink.connectionString(), QStringLiteral("Provider=PostgreSQL;Data Source=x"));
    }

    void readsOtherEncodingsAndLayouts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("dataSource");
        // A UTF-8 file with LF line ends and a comment line starting with ";".
        QTest::newRow("UTF-8, LF") << QByteArray("[oledb]\n; comment\nProvider=SQLite;Data Source=a.db\n")
                                   << "a.db";
        // Section and key names match without regard to case, and blanks around the key and "="
        // are ignored.
        QTest::newRow("lower-case names, blanks")
            << QByteArray("[OLEDB]\r\n  provider = SQLite;Data Source=b\r\n") << "b";
        // Only the [oledb] section is read, so Provider=no in [x] is ignored.
        QTest::newRow("other sections")
            << QByteArray("[x]\nProvider=no\n[oledb]\nProvider=SQLite;Data Source=c\n") << "c";
        // An empty file reads as no properties and does not throw.
        QTest::newRow("empty file") << QByteArray() << "";
    }

    void readsOtherEncodingsAndLayouts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, dataSource);
        QCOMPARE(TDataLinkFile::parse(bytes).properties().value(u"Data Source"), dataSource);
    }

    void rejectsWhatIsNoDataLink_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Binary content that is not in INI form.
        QTest::newRow("not INI") << QByteArray("\x89PNG\r\n\x1a\n binary");
        QTest::newRow("no [oledb]") << QByteArray("[other]\nProvider=SQLite\n");
        // A file whose line has no Provider is refused.
        QTest::newRow("no Provider line") << windowsDataLinkBytes(QStringLiteral("Data Source=x"));
        QTest::newRow("UTF-16 without byte-order mark")
            << utf16leBytes(QStringLiteral("[oledb]\r\nProvider=SQLite;Data Source=x\r\n"), false);
        QTest::newRow("unterminated quote")
            << windowsDataLinkBytes(QStringLiteral("Provider=SQLite;Password=\"abc"));
        // A 2 MiB file of one repeated byte.
        QTest::newRow("huge") << QByteArray(2 * 1024 * 1024, 'a');
    }

    void rejectsWhatIsNoDataLink()
    {
        QFETCH(QByteArray, bytes);
        // Each of these must fail with a qm::Error, never with another exception.
        QVERIFY_THROWS_EXCEPTION(qm::Error, TDataLinkFile::parse(bytes));
    }

    void unknownProviderIsKept()
    {
        const TDataLinkFile dataLink = TDataLinkFile::parse(
            windowsDataLinkBytes(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb")));
        QCOMPARE(dataLink.properties().value(u"Provider"), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    }

    // The INI reader stops at 255 characters; a data link's string is read whole, so a
    // long one does not lose or shorten its later properties.
    void longLinesAreReadWhole()
    {
        // 10000 characters, far past the 255 the INI reader would keep.
        const QString longValue(10000, u'x');
        const QString initString = QStringLiteral("Provider=SQLite;Workstation ID=") + longValue +
                                   QStringLiteral(";Data Source=server.example.com");
        const QString path = m_folder.filePath(QStringLiteral("long.udl"));
        writeFile(path, windowsDataLinkBytes(initString));
        // ReadDataLinkConnectionString returns the string unchanged, all 10000 characters
        // included.
        QCOMPARE(ReadDataLinkConnectionString(path), initString);
        QCOMPARE(TDataLinkFile::read(path).properties().value(u"Data Source"),
                 QStringLiteral("server.example.com"));
    }

    void readConnectionStringOfMissingOrDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Windows file") << windowsDataLinkBytes(windowsInitString) << windowsInitString;
        // ReadDataLinkConnectionString does not throw on bad input: an empty, damaged or
        // unreadable file gives "Provider=".
        QTest::newRow("empty") << QByteArray() << "Provider=";
        QTest::newRow("no [oledb]") << QByteArray("[x]\nProvider=SQLite\n") << "Provider=";
        QTest::newRow("UTF-16 without byte-order mark")
            << utf16leBytes(QStringLiteral("[oledb]\r\nProvider=SQLite\r\n"), false) << "Provider=";
    }

    void readConnectionStringOfMissingOrDamagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString path = m_folder.filePath(QStringLiteral("read.udl"));
        writeFile(path, bytes);
        QCOMPARE(ReadDataLinkConnectionString(path), expected);
        // A file that does not exist gives "Provider=" as well.
        QCOMPARE(ReadDataLinkConnectionString(m_folder.filePath(QStringLiteral("missing.udl"))),
                 QStringLiteral("Provider="));
    }

    // Every prefix of a valid file is read or refused with qm::Error, never anything worse.
    void truncationSweep()
    {
        const QByteArray bytes = windowsDataLinkBytes(windowsInitString);
        // Every proper prefix from zero bytes up to one short of the whole file, cut anywhere,
        // even inside a multi-byte character.
        for (qsizetype length = 0; length < bytes.size(); ++length) {
            try {
                // A prefix that parses is accepted without further checks; only the way a failure
                // happens is tested.
                TDataLinkFile::parse(bytes.left(length));
            } catch (const qm::Error& error) {
                // A refusal must carry a message; any other exception escapes the catch and fails
                // the test.
                QVERIFY(!error.message().isEmpty());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDataLinkFile)
#include "TestDataLinkFile.moc"
