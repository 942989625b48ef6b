// Opening, closing, lookup and every extraction: results, events, progress reports,
// each failure message with the state it leaves, and extraction that stays inside its
// destination whatever the archive's names say.
#include "ArchiveTestSupport.h"

#include <QTemporaryDir>
#include <string_view>

using namespace archivetest;

namespace {

using Event = std::pair<QString, int>;

// Extracts one entry into an in-memory buffer and returns the bytes written. Any failure raised by
// ExtractStreamByIndex passes through to the caller.
QByteArray extract(TZLBArchive& archive, int index)
{
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    archive.ExtractStreamByIndex(out, index);
    return out.data();
}

} // namespace

// initTestCase builds one two-entry archive that the tests share, and each test opens it in its
// own component. Tests that need special content write their own files into the temporary folder.
class TestArchiveReading : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_archive;
    // 10000 bytes of sample text, enough for extraction to report progress in several steps.
    const QByteArray m_content = sampleText(10000);

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        m_archive = path("read.qmz");
        makeArchive(m_archive,
                    {{QStringLiteral("qmconcurrentUsers.txt"), m_content},
                     {QStringLiteral("\\data\\DATA.TXT"), QByteArray("second")}},
                    fcDefault, true);
    }

    void opensAndExtractsWhatWasAdded()
    {
        TZLBArchive archive;
        QVERIFY(archive.OpenArchive(m_archive));
        QCOMPARE(archive.ArchiveName(), m_archive);
        QCOMPARE(archive.FileCount(), 2);
        QCOMPARE(extract(archive, 0), m_content);
        QBuffer byName;
        byName.open(QIODevice::ReadWrite);
        // The lookup by name ignores ASCII case.
        archive.ExtractStreamByName(byName, QStringLiteral("QMCONCURRENTUSERS.TXT"));
        QCOMPARE(byName.data(), m_content);
        QStringList extracted;
        // The handler is set only after the first two extractions, so only entry 1 is reported,
        // under its full stored name.
        archive.OnStreamExtracted = [&](TZLBArchive*, const QString& name) {
            extracted << name;
        };
        QCOMPARE(extract(archive, 1), QByteArray("second"));
        QCOMPARE(extracted, QStringList(QStringLiteral("\\data\\DATA.TXT"))); // the stored path included
        archive.CloseArchive();
        // CloseArchive clears the name.
        QCOMPARE(archive.ArchiveName(), QString());
    }

    void namesCompareCaseInsensitivelyForAToZOnly_data()
    {
        // Each name is looked up below a folder matching the stored \data\. The index is the
        // expected result, with -1 for not found.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << QStringLiteral("data.txt") << 1;
        QTest::newRow("upper") << QStringLiteral("DATA.TXT") << 1;
        QTest::newRow("mixed") << QStringLiteral("Data.Txt") << 1;
        QTest::newRow("different name") << QStringLiteral("data.txu") << -1;
    }

    void namesCompareCaseInsensitivelyForAToZOnly()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        TZLBArchive archive;
        archive.setSavePaths(true);
        archive.OpenArchive(m_archive);
        // With paths saved, a drive prefix and either separator style reach the same entry.
        QCOMPARE(archive.FileInArchive(QStringLiteral("C:\\data\\") + name), index);
        QCOMPARE(archive.FileInArchive(QStringLiteral("/data/") + name), index);
        archive.setSavePaths(false);
        QCOMPARE(archive.FileInArchive(name), -1); // the stored path is part of the name
    }

    void lettersWithDiacriticsMustMatchExactly()
    {
        // Case folding covers only A to Z. The stored lowercase å is found as given but not by its
        // capital.
        makeArchive(path("nordic.qmz"), {{QStringLiteral("å.txt"), QByteArray("1")}});
        TZLBArchive archive;
        archive.OpenArchive(path("nordic.qmz"));
        QCOMPARE(archive.FileInArchive(QStringLiteral("å.txt")), 0);
        QCOMPARE(archive.FileInArchive(QStringLiteral("Å.txt")), -1);
    }

    void failuresRaiseTheirTextAndLeaveTheDocumentedState()
    {
        TZLBArchive archive;
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        // Each call that needs an open archive raises the same text while none is open.
        const QString notOpen = QStringLiteral("No archive is currently open");
        QCOMPARE(errorOf([&] { archive.FileCount(); }), notOpen);
        QCOMPARE(errorOf([&] { archive.FileInArchive(QStringLiteral("x")); }), notOpen);
        QCOMPARE(errorOf([&] { archive.ExtractStreamByIndex(out, 0); }), notOpen);
        QCOMPARE(errorOf([&] { archive.ExtractAll(path("out")); }), notOpen);

        // An empty name makes OpenArchive return false without raising.
        QVERIFY(!archive.OpenArchive(QString()));
        QCOMPARE(errorOf([&] { archive.OpenArchive(path("missing.qmz")); }),
                 QStringLiteral("Archive file not found"));
        // A failed open or create leaves no archive name behind.
        QCOMPARE(archive.ArchiveName(), QString());
        QCOMPARE(errorOf([&] { archive.CreateArchive(m_archive); }), QStringLiteral("File already exists"));
        QCOMPARE(archive.ArchiveName(), QString());
        // A 20-byte file is shorter than a trailer, so it is reported as corrupted, not as an
        // empty archive.
        writeFile(path("twenty.qmz"), QByteArray(20, 'x'));
        QCOMPARE(errorOf([&] { archive.OpenArchive(path("twenty.qmz")); }),
                 QStringLiteral("The archive file appears to be corrupted"));
        QCOMPARE(archive.ArchiveName(), QString());

        archive.OpenArchive(m_archive);
        // Indices -1 and 2 both lie outside the two entries.
        QCOMPARE(errorOf([&] { archive.ExtractStreamByIndex(out, -1); }),
                 QStringLiteral("Index out of bounds"));
        QCOMPARE(errorOf([&] { archive.ExtractStreamByIndex(out, 2); }),
                 QStringLiteral("Index out of bounds"));
        QCOMPARE(errorOf([&] { archive.ExtractFileByIndex(path("out"), 2); }),
                 QStringLiteral("Index out of bounds"));
        QCOMPARE(errorOf([&] { archive.ExtractStreamByName(out, QStringLiteral("nothing")); }),
                 QStringLiteral("File not found in archive"));
        QCOMPARE(errorOf([&] { archive.ExtractFileByName(path("out"), QStringLiteral("nothing")); }),
                 QStringLiteral("File not found in archive"));
        // An empty destination cannot be created.
        QCOMPARE(errorOf([&] { archive.ExtractFileByIndex(QString(), 0); }),
                 QStringLiteral("Unable to create destination path"));
        // None of these failures closed the archive or wrote to the stream.
        QCOMPARE(archive.FileCount(), 2);
        QCOMPARE(out.size(), 0);
    }

    void createdArchiveExistsOnlyInMemoryUntilTheFirstAddition()
    {
        TZLBArchive archive;
        // CreateArchive fires the opened event once and gives an empty archive under the new name.
        // Closing without any addition leaves no file on disk.
        int opened = 0;
        archive.OnArchiveOpened = [&](TZLBArchive*) {
            ++opened;
        };
        archive.CreateArchive(path("new.qmz"));
        QCOMPARE(opened, 1);
        QCOMPARE(archive.FileCount(), 0);
        QCOMPARE(archive.ArchiveName(), path("new.qmz"));
        archive.CloseArchive();
        QVERIFY(!QFile::exists(path("new.qmz")));
    }

    void failingOpenedHandlerClosesTheArchive()
    {
        TZLBArchive archive;
        // An exception from the opened handler is reported as a failure to read the file list, and
        // the archive is closed again.
        archive.OnArchiveOpened = [](TZLBArchive*) {
            throw qm::Error(QStringLiteral("handler"));
        };
        QCOMPARE(errorOf([&] { archive.OpenArchive(m_archive); }),
                 QStringLiteral("Unable to read archive file list"));
        QCOMPARE(archive.ArchiveName(), QString());
    }

    void checkCrcCoversTheWholeTargetStream()
    {
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        archive.setCheckCRC(true);
        QCOMPARE(extract(archive, 1), QByteArray("second"));
        // The buffer already holds "old", and extraction appends after it. The check runs over the
        // whole stream, "oldsecond", so it fails although the entry is sound. The written bytes
        // stay in the buffer.
        QBuffer used;
        used.open(QIODevice::ReadWrite);
        used.write("old");
        QCOMPARE(errorOf([&] { archive.ExtractStreamByIndex(used, 1); }),
                 QStringLiteral("File (1) failed CRC check"));
        QCOMPARE(used.data(), QByteArray("oldsecond"));
        // With checking off, the same call succeeds and appends a second copy.
        archive.setCheckCRC(false);
        archive.ExtractStreamByIndex(used, 1);
        QCOMPARE(used.data(), QByteArray("oldsecondsecond"));
    }

    void wrongContentFailsTheCrcCheck()
    {
        // The record carries the CRC of "right" while the data area holds "wrong", which is also
        // five bytes long, so only the CRC can tell them apart.
        TZLBRegistryEntry record = storedRecord("x.txt", "", QByteArray("right"));
        writeFile(path("crc.qmz"), assembleArchive("wrong", {record}, true));
        TZLBArchive archive;
        archive.OpenArchive(path("crc.qmz"));
        archive.setCheckCRC(true);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        QCOMPARE(errorOf([&] { archive.ExtractStreamByIndex(out, 0); }),
                 QStringLiteral("File (0) failed CRC check"));
        // ExtractAll reports the same entry with the corrupt message.
        QCOMPARE(errorOf([&] { archive.ExtractAll(path("crcout")); }), QStringLiteral("File (0) is corrupt"));
    }

    // OpenArchive of a one-entry file, ExtractStreamByIndex, CloseArchive.
    void progressOfATypicalRead()
    {
        makeArchive(path("one.qmz"), {{QStringLiteral("qmconcurrentUsers.txt"), m_content}});
        std::vector<Event> events;
        TZLBArchive archive;
        archive.OnProgress = [&](TZLBArchive*, const QString& message, int percentage) {
            events.emplace_back(message, percentage);
        };
        archive.OpenArchive(path("one.qmz"));
        extract(archive, 0);
        archive.CloseArchive();
        const QString name = path("one.qmz");
        const QString extracting = QStringLiteral("Extracting qmconcurrentUsers.txt");
        // These are all the events from the three calls, in order. The extraction steps 41 and 82
        // match 4096 and 8192 of the 10000 bytes, rounded, and 100 comes after the last byte.
        const std::vector<Event> expected{
            {QString(), 0},   {QStringLiteral("Extracting archive registry"), 100},
            {name, 0},        {extracting, 41},
            {extracting, 82}, {extracting, 100},
            {name, 0},        {QString(), 0}};
        QCOMPARE(events, expected);
    }

    void extractionToFiles()
    {
        const QString out = path("files");
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        QStringList extracted;
        archive.OnFileExtracted = [&](TZLBArchive*, const QString& name) {
            extracted << name;
        };
        // Without paths, each entry is written under its bare name straight into the destination,
        // which ExtractAll creates.
        archive.ExtractAll(out);
        QCOMPARE(readFile(out + "/DATA.TXT"), QByteArray("second"));
        QCOMPARE(extracted, QStringList({out + "qmconcurrentUsers.txt", out + "DATA.TXT"}));

        // With paths, the stored folder is recreated below the destination, and the lookup still
        // ignores case.
        archive.setExtractWithPath(true);
        archive.ExtractFileByName(out, QStringLiteral("\\data\\data.txt"));
        QCOMPARE(readFile(out + "/data/DATA.TXT"), QByteArray("second"));

        writeFile(out + "/DATA.TXT", "keep");
        archive.setExtractWithPath(false);
        QStringList asked;
        // The handler leaves the flag as it came. The existing file is then kept and no extraction
        // event fires.
        archive.OnReplaceFile = [&](TZLBArchive*, const QString& target, bool&) {
            asked << target;
        };
        extracted.clear();
        archive.ExtractFileByIndex(out, 1);
        QCOMPARE(asked, QStringList(out + "/DATA.TXT"));
        QCOMPARE(readFile(out + "/DATA.TXT"), QByteArray("keep"));
        QVERIFY(extracted.isEmpty());
        // With no handler, an existing file is replaced.
        archive.OnReplaceFile = nullptr;
        archive.ExtractFileByIndex(out, 1);
        QCOMPARE(readFile(out + "/DATA.TXT"), QByteArray("second"));

        // ExtractFileByIndex does not create a missing destination. It fails and leaves nothing
        // behind.
        QVERIFY(!errorOf([&] { archive.ExtractFileByIndex(path("absent"), 1); }).isEmpty());
        QVERIFY(!QFile::exists(path("absent")));
    }

    // However the stored folder and the destination are spelled, the entry lands below the
    // destination, one level per stored folder, and nothing is written beside it.
    void extractionStaysBelowTheDestination_data()
    {
        // Each row gives the stored folder, the destination and the one file path expected below
        // the work folder.
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative folder") << QByteArray("sub\\") << "x"
                                         << "x/sub/r.bin";
        QTest::newRow("rooted folder, trailing slash") << QByteArray("\\sub\\") << "x/"
                                                       << "x/sub/r.bin";
        QTest::newRow("folder without separator") << QByteArray("sub") << "x"
                                                  << "x/sub/r.bin";
        // A lone dot adds no folder level, while three dots are kept as an ordinary folder name.
        QTest::newRow("dot") << QByteArray(".\\") << "x"
                             << "x/r.bin";
        QTest::newRow("three dots") << QByteArray("...\\") << "x"
                                    << "x/.../r.bin";
        // Doubled separators collapse. The leading double backslash gives no special meaning, so
        // server and share become plain folders.
        QTest::newRow("doubled separators") << QByteArray("\\\\server\\\\share\\") << "./x//"
                                            << "x/server/share/r.bin";
        QTest::newRow("absolute destination") << QByteArray("sub\\") << "WORK/x"
                                              << "x/sub/r.bin";
        QTest::newRow("absolute destination, slash") << QByteArray("...\\") << "WORK/x/"
                                                     << "x/.../r.bin";
    }

    void extractionStaysBelowTheDestination()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QString, destination);
        QFETCH(QString, expected);
        writeFile(path("paths.qmz"), assembleArchive("r", {storedRecord("r.bin", folder, "r")}, true));
        const QString previousFolder = QDir::currentPath();
        // Each of the three extraction calls runs in a fresh work folder that is also the current
        // folder. Relative destinations land inside it, and filesBelow sees everything written.
        for (const char* operation : {"all", "by index", "by name"}) {
            QTemporaryDir work;
            QDir::setCurrent(work.path());
            // A destination naming WORK becomes an absolute path inside the work folder.
            const QString target = QString(destination).replace(QLatin1String("WORK"), work.path());
            TZLBArchive archive;
            archive.setExtractWithPath(true);
            archive.OpenArchive(path("paths.qmz"));
            const QString error = errorOf([&] {
                if (operation == std::string_view("all"))
                    archive.ExtractAll(target);
                else if (operation == std::string_view("by index"))
                    archive.ExtractFileByIndex(target, 0);
                else
                    archive.ExtractFileByName(target, archive.EntryName(0));
            });
            // The earlier current folder is restored before any check, because a failing check
            // returns from the test at once.
            QDir::setCurrent(previousFolder);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY2(filesBelow(work.path()) == QStringList(expected), operation);
            QCOMPARE(readFile(work.filePath(expected)), QByteArray("r"));
        }
    }

    // A link inside the destination that leads elsewhere is not a way out either, and
    // nothing is made through it before the entry is refused.
    void linkedFolderLeadingOutIsRefused_data()
    {
        QTest::addColumn<QByteArray>("storedFolder");
        QTest::newRow("the link itself") << QByteArray("sub\\");
        QTest::newRow("a folder below the link") << QByteArray("sub\\deeper\\");
    }

    void linkedFolderLeadingOutIsRefused()
    {
        QFETCH(QByteArray, storedFolder);
        const QString outside = path("outside");
        const QString destination = path("linked");
        // Both rows use the same folders, so what the previous row left behind is removed first.
        QVERIFY(QDir(outside).removeRecursively() && QDir(destination).removeRecursively());
        QVERIFY(QDir().mkpath(outside) && QDir().mkpath(destination));
        // destination/sub becomes a symbolic link to a folder outside the destination.
        QVERIFY(QFile::link(outside, destination + "/sub"));
        writeFile(path("link.qmz"), assembleArchive("r", {storedRecord("r.bin", storedFolder, "r")}, true));
        TZLBArchive archive;
        archive.setExtractWithPath(true);
        archive.OpenArchive(path("link.qmz"));
        // The message shows the stored folder followed by the name.
        QCOMPARE(errorOf([&] { archive.ExtractAll(destination); }),
                 QStringLiteral("Folder leads outside the destination (%1r.bin)")
                     .arg(QLatin1String(storedFolder)));
        // Nothing was made through the link, not even the deeper folder.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // An entry is written beside its target and renamed over it only when complete and, if
    // asked, checked: a failure leaves an existing file as it was and a missing one missing.
    void failedExtractionLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("checkCrc");
        QTest::addColumn<QString>("error");
        // 300000 bytes of sample text, compressed into a raw zlib stream for the damaged rows.
        const QByteArray content = sampleText(300000);
        const QByteArray compressed = qCompress(content).mid(4); // without qCompress's length prefix
        TZLBRegistryEntry deflated = storedRecord("a.txt", "", content);
        deflated.Stored = 0;
        deflated.StoredSize = std::int32_t(compressed.size());
        TZLBRegistryEntry wrongCrc = storedRecord("a.txt", "", content);
        // Flipping the CRC's lowest bit gives a record whose content no longer matches its CRC.
        wrongCrc.FileCRC ^= 1;
        // One stream holds only the first half; the other is a full copy with its middle byte
        // inverted.
        const QByteArray cut = compressed.left(compressed.size() / 2);
        QByteArray damaged = compressed;
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0xFF);
        QTest::newRow("sound entry") << assembleArchive(compressed, {deflated}, true) << true << QString();
        QTest::newRow("stream cut short")
            << assembleArchive(cut, {deflated}, true) << false << "File (0) is corrupt";
        QTest::newRow("damaged stream")
            << assembleArchive(damaged, {deflated}, true) << false << "File (0) is corrupt";
        QTest::newRow("wrong CRC, checked")
            << assembleArchive(content, {wrongCrc}, true) << true << "File (0) failed CRC check";
        // Without the check, a wrong CRC goes unnoticed and the content is written.
        QTest::newRow("wrong CRC, unchecked")
            << assembleArchive(content, {wrongCrc}, true) << false << QString();
    }

    void failedExtractionLeavesTheTargetAsItWas()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, checkCrc);
        QFETCH(QString, error);
        writeFile(path("target.qmz"), file);
        QTemporaryDir out;
        // The target already exists, holding "old" and readable only by its owner.
        writeFile(out.filePath("a.txt"), "old");
        QFile::setPermissions(out.filePath("a.txt"), QFile::ReadOwner | QFile::WriteOwner);
        TZLBArchive archive;
        archive.setCheckCRC(checkCrc);
        archive.OpenArchive(path("target.qmz"));
        QCOMPARE(errorOf([&] { archive.ExtractFileByIndex(out.path(), 0); }), error);
        // Success replaces the content with the full 300000 bytes, and any failure keeps "old".
        QCOMPARE(readFile(out.filePath("a.txt")), error.isEmpty() ? sampleText(300000) : QByteArray("old"));
        // A replaced file keeps its permissions.
        QVERIFY(!(QFile::permissions(out.filePath("a.txt")) & (QFile::ReadGroup | QFile::ReadOther)));
        // No temporary file is left beside the target either way.
        QCOMPARE(filesIn(out.path()), QStringList("a.txt"));

        const QString fresh = out.filePath("fresh");
        // ExtractAll into a missing folder succeeds or fails as the single extraction did. After a
        // failure the folder holds no file.
        QCOMPARE(errorOf([&] { archive.ExtractAll(fresh); }).isEmpty(), error.isEmpty());
        QCOMPARE(filesIn(fresh), error.isEmpty() ? QStringList("a.txt") : QStringList());
    }

    // Names from the archive never lead outside the destination.
    void unsafeNamesAreRefused_data()
    {
        // Each row gives a stored name, a stored folder, and how the message shows them, with the
        // folder first and then the name.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QString>("shown");
        QTest::newRow("parent in path")
            << QByteArray("x.txt") << QByteArray("\\..\\..\\") << "\\..\\..\\x.txt";
        QTest::newRow("drive in path") << QByteArray("x.txt") << QByteArray("C:\\") << "C:\\x.txt";
        QTest::newRow("parent as name") << QByteArray("..") << QByteArray() << "..";
        QTest::newRow("slash in name") << QByteArray("../x.txt") << QByteArray() << "../x.txt";
        QTest::newRow("backslash in name") << QByteArray("..\\x.txt") << QByteArray() << "..\\x.txt";
        // An empty name is refused as well, and the message shows only its folder.
        QTest::newRow("empty name") << QByteArray() << QByteArray("\\a\\") << "\\a\\";
    }

    void unsafeNamesAreRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, folder);
        QFETCH(QString, shown);
        writeFile(path("evil.qmz"), assembleArchive("evil", {storedRecord(name, folder, "evil")}, true));
        const QString destination = path("jail/inner");
        QVERIFY(QDir().mkpath(destination));
        TZLBArchive archive;
        archive.setExtractWithPath(true);
        archive.OpenArchive(path("evil.qmz"));
        const QString expected = QStringLiteral("Unsafe name in archive (%1)").arg(shown);
        QCOMPARE(errorOf([&] { archive.ExtractAll(destination); }), expected);
        // A single extraction is refused with the same text as ExtractAll.
        QCOMPARE(errorOf([&] { archive.ExtractFileByIndex(destination, 0); }), expected);
        QDir jail(path("jail"));
        // Nothing was made beside the destination or inside it.
        QCOMPARE(jail.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList("inner"));
        QCOMPARE(filesIn(destination), QStringList());
        QVERIFY(!QFile::exists(m_dir.filePath("x.txt")));
    }
};

QTEST_GUILESS_MAIN(TestArchiveReading)
#include "TestArchiveReading.moc"
