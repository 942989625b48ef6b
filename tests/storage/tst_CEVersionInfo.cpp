// The version reader against blocks written by an independent resource compiler (the
// .res files and the Windows program in data/, made by data/make-res.sh), against an ELF
// program given its block by qm_add_version_info, and against damaged blocks.
#include "platform/LittleEndianBytes.h"
#include "platform/VersionResource.h"
#include "storage/CEVersionInfo.h"

#include <QFile>
#include <QTest>

namespace {

// The text expected for each property that could not be read.
const QString NA = QStringLiteral("<info not available>");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // qFatal ends the test run, since no test can go on without its data file.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The version resource's data in a compiled resource file: a list of entries "data size,
// header size, header, data", each at a 4-byte boundary; the type is 0xFFFF, 16.
QByteArray versionBlockOfRes(const QString& name)
{
    using qm::platform::readLE16;
    using qm::platform::readLE32;
    const QByteArray res = readFile(QStringLiteral(QM_TEST_DATA_DIR "/") + name);
    // Each entry needs at least 12 bytes: the two 32-bit sizes and the two 16-bit type words.
    for (qsizetype at = 0; at + 12 <= res.size();) {
        const qsizetype dataSize = readLE32(res, at);
        const qsizetype headerSize = readLE32(res, at + 4);
        if (readLE16(res, at + 8) == 0xFFFF && readLE16(res, at + 10) == 16)
            return res.mid(at + headerSize, dataSize);
        // Rounds up to the next multiple of 4: an entry at 0 with a 32-byte header and 6 bytes of
        // data ends at 38, so the next is read at 40.
        at = (at + headerSize + dataSize + 3) & ~qsizetype(3);
    }
    qFatal("no version resource in %s", qPrintable(name));
}

QStringList allProperties(const TCEVersionInfo& info)
{
    QStringList values;
    // Reads each property through the member pointer in TCEVersionInfo::Properties, in that
    // table's order, which AllStrings and the list of 14 NA values follow.
    for (const auto& property : TCEVersionInfo::Properties)
        values << info.*property.member;
    return values;
}

const QStringList AllStrings{"Exempel AB",
                             QString::fromUtf8("Förloppsfönster"),
                             "2.0.0.0",
                             "Progress",
                             "Copyright Exempel AB",
                             "Inga",
                             "DERizudoruRezA3.exe",
                             "Exempelprodukt",
                             "2.0.0.0",
                             "Testdata",
                             "2",
                             "0",
                             "0",
                             "0"};

} // namespace

class TestCEVersionInfo : public QObject
{
    Q_OBJECT
private slots:
    void splitsTheFileVersion_data()
    {
        QTest::addColumn<QString>("res");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("four parts") << "split-dots.res" << QStringList{"1", "2", "3", "4"};
        QTest::newRow("commas keep the blanks") << "split-commas.res" << QStringList{"1", " 2", " 3", " 4"};
        // With fewer than four parts the last one goes to Build and the missing middle ones stay
        // empty; without a separator, or with no version at all, each part reads NA.
        QTest::newRow("two parts: the last is Build") << "split-two.res" << QStringList{"1", "", "", "2"};
        QTest::newRow("three parts") << "split-three.res" << QStringList{"1", "2", "", "3"};
        QTest::newRow("five parts: Build keeps the rest")
            << "split-five.res" << QStringList{"1", "2", "3", "4.5"};
        QTest::newRow("a dot wins over a comma") << "split-mixed.res" << QStringList{"1,2", "", "", "3"};
        QTest::newRow("no separator") << "split-none.res" << QStringList{NA, NA, NA, NA};
        QTest::newRow("empty") << "split-empty.res" << QStringList{NA, NA, NA, NA};
        QTest::newRow("the progress program's check")
            << "split-program.res" << QStringList{"2", "0", "0", "15"};
    }
    void splitsTheFileVersion()
    {
        QFETCH(QString, res);
        QFETCH(QStringList, parts);
        TCEVersionInfo info;
        info.GetInfoFromBlock(versionBlockOfRes(res));
        QCOMPARE(QStringList({info.MajorVersion, info.MinorVersion, info.Release, info.Build}), parts);
        // The strings are read whatever the version looks like.
        QCOMPARE(info.CompanyName, QStringLiteral("Exempel AB"));
        QCOMPARE(info.FileDescription, QString());
    }

    void readsAllStringsOfAWindowsProgram()
    {
        TCEVersionInfo info;
        // The block must be found inside a Windows program made by another resource compiler.
        info.GetInfo(QStringLiteral(QM_TEST_DATA_DIR "/all-strings.exe"));
        QCOMPARE(allProperties(info), AllStrings);
    }

    void readsItsBlockFromOurProgram()
    {
        TCEVersionInfo info;
        info.GetInfo(QStringLiteral(VERSIONED_PROGRAM));
        QCOMPARE(allProperties(info), AllStrings);
    }

    void writerMatchesTheResourceCompiler()
    {
        qm::platform::VersionInfoContent content;
        content.fileVersion = content.productVersion = {2, 0, 0, 0};
        // The comparison below is byte for byte, so language and code page must be the ones that
        // all-strings.res declares.
        content.language = 0x041D;
        content.codePage = 1252;
        const char* names[] = {"CompanyName",    "FileDescription", "FileVersion",      "InternalName",
                               "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName",
                               "ProductVersion", "Comments"};
        // The names pair up with the first ten AllStrings entries, in the order they go into the
        // block.
        for (int index = 0; index < 10; ++index)
            content.strings.emplace_back(QString::fromLatin1(names[index]), AllStrings[index]);
        // Comparing hex text makes a mismatch print readably.
        QCOMPARE(qm::platform::buildVersionInfo(content).toHex(),
                 versionBlockOfRes("all-strings.res").toHex());
    }

    void withoutTranslationTheFirstTableIsRead()
    {
        TCEVersionInfo info;
        info.GetInfoFromBlock(versionBlockOfRes("no-translation.res"));
        // Without a translation entry the first string table is read, and the version still splits
        // into four parts.
        QCOMPARE(info.CompanyName, QStringLiteral("First table"));
        QCOMPARE(info.Build, QStringLiteral("0"));
    }

    void aTranslationWithoutItsTableReadsEmptyStrings()
    {
        TCEVersionInfo info;
        info.GetInfoFromBlock(versionBlockOfRes("other-translation.res"));
        // The translation names a table the block lacks: the strings read empty and the version
        // parts NA.
        QCOMPARE(info.CompanyName, QString());
        QCOMPARE(info.MajorVersion, NA);
    }

    void filesWithoutVersionInformation_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << QStringLiteral(QM_TEST_DATA_DIR "/no-such-file.exe");
        QTest::newRow("not a program") << QStringLiteral(QM_TEST_DATA_DIR "/all-strings.rc");
        // This test program carries no version block.
        QTest::newRow("our program without a block") << QCoreApplication::applicationFilePath();
        QTest::newRow("empty file") << QStringLiteral("/dev/null");
    }
    void filesWithoutVersionInformation()
    {
        QFETCH(QString, path);
        TCEVersionInfo info;
        info.GetInfo(path);
        // Each of the 14 properties reads NA.
        QCOMPARE(allProperties(info), QStringList(14, NA));
    }

    void theOwnProgramIsReadOnCreation()
    {
        TCEVersionInfo info;
        // A default-constructed object reads the running program at once.
        QCOMPARE(info.CompanyName, NA); // this test program carries no block
    }

    void everyTruncatedBlockReadsAsMissing()
    {
        const QByteArray block = versionBlockOfRes("all-strings.res");
        // Every prefix, from zero bytes up to one byte short of the whole block, must read as
        // missing, so FileVersion is NA, not empty.
        for (qsizetype length = 0; length < block.size(); ++length) {
            TCEVersionInfo info;
            info.GetInfoFromBlock(block.first(length));
            QCOMPARE(info.FileVersion, NA);
        }
    }

    void damagedChildrenAreLeftOut()
    {
        // A string whose length runs past its table: the table keeps what came before.
        QByteArray block = versionBlockOfRes("split-dots.res");
        // A child in a version block starts with three 16-bit words (length, value length, type)
        // before its UTF-16 key, so 6 bytes before "FileV" is the low byte of its length.
        const qsizetype fileVersion = block.indexOf(QByteArray("F\0i\0l\0e\0V\0", 10)) - 6;
        block[fileVersion] = char(0xFF);
        TCEVersionInfo info;
        info.GetInfoFromBlock(block);
        QCOMPARE(info.CompanyName, QStringLiteral("Exempel AB"));
        // Only the damaged string and what follows it are lost: FileVersion reads empty, not NA.
        QCOMPARE(info.FileVersion, QString());
    }
};

QTEST_GUILESS_MAIN(TestCEVersionInfo)
#include "tst_CEVersionInfo.moc"
