// The file store: its "StoredData" bytes (both forms, damage, truncation), the target
// folders of GetPath, Extract with its events and veto, automatic extraction and clean-up,
// and loading from a Qt resource embedded by qm_embed_stored_data.
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/LittleEndianBytes.h"
#include "storage/FileStorage.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes a signed value as 4 little-endian bytes, the width of every count and length in
// StoredData. Negative values give the byte patterns the damage rows need.
QByteArray le32(qint32 value)
{
    QByteArray bytes;
    qm::platform::appendLE32(bytes, quint32(value));
    return bytes;
}

// Every seventh index adds 40 equal bytes, long enough to pack as a run. The other indices add
// single, varying bytes. The loop overshoots by up to 39 bytes, which first() trims off.
QByteArray mixedBytes(qsizetype size)
{
    QByteArray bytes;
    for (qsizetype i = 0; bytes.size() < size; ++i)
        bytes.append(i % 7 == 0 ? QByteArray(40, char(i)) : QByteArray(1, char(i * 31)));
    return bytes.first(size);
}

// A store owned by a form-like parent, recording its events as text.
struct StoreWithEvents
{
    // The parent passed to the store. The handlers write 1 when an event's sender is this object.
    QObject form;
    TFileStorage storage{&form};
    QStringList events;
    // Set to false to veto extraction from the OnExtract handler.
    bool allow = true;

    StoreWithEvents()
    {
        // The extract event records the target name, the file size and whether the sender was
        // form, then passes the veto on.
        storage.OnExtract = [this](QObject* sender, const QString& name, qint32 size, bool& allowExtracting) {
            events << QStringLiteral("extract %1 %2 %3").arg(name).arg(size).arg(sender == &form);
            allowExtracting = allow;
        };
        // The extracted event adds whether the write succeeded, as 1 or 0.
        storage.OnExtracted = [this](QObject* sender, const QString& name, qint32 size, bool successfully) {
            events << QStringLiteral("extracted %1 %2 %3 %4")
                          .arg(name)
                          .arg(size)
                          .arg(sender == &form)
                          .arg(successfully);
        };
        // A 5-byte text file and 1000 mixed bytes; the size 5 appears in the event text.
        storage.AddFile().Assign(QStringLiteral("a.txt"), "hello");
        storage.AddFile().Assign(QStringLiteral("Bild.bin"), mixedBytes(1000));
    }
};

} // namespace

class TestFileStorage : public QObject
{
    Q_OBJECT
private:
    // One temporary folder serves every test function of this object. Each test uses its own names
    // inside it.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void storedDataRoundTrip()
    {
        TFileStorage storage;
        // A store with no files has no stored data.
        QVERIFY(!storage.HasStoredData());
        storage.AddFile().Assign(QStringLiteral("a.txt"), "hello");
        storage.AddFile().Assign(QStringLiteral("tom.bin"), QByteArray());
        storage.AddFile().Assign(QString::fromUtf8("Överst.dat"), mixedBytes(70000));
        QVERIFY(storage.HasStoredData());
        // 5 + 0 + 70000 bytes of content.
        QCOMPARE(storage.DataSize(), 70005);

        const QByteArray stored = storage.StoredData();
        // "SFP1", 3 files; the first record: name length 5, "a.txt", packed length 13
        // (size 5, block length 7, escape 0 and five literals).
        QCOMPARE(stored.first(8 + 4 + 5 + 4 + 13).toHex(),
                 (QByteArray("SFP1") + le32(3) + le32(5) + "a.txt" + le32(13) + le32(5) +
                  QByteArray::fromHex("0700"
                                      "0000") +
                  "hello")
                     .toHex());

        TFileStorage copy;
        copy.ReadStoredData(stored);
        // Reading the tagged form marks the store as compressed.
        QVERIFY(copy.Compressed());
        QCOMPARE(copy.Count(), 3);
        QCOMPARE(copy.File(1).FileName(), QByteArray("tom.bin"));
        QCOMPARE(copy.File(1).Size(), 0);
        QCOMPARE(copy.File(2).FileName(), QByteArray("\xd6verst.dat")); // windows-1252
        QCOMPARE(copy.File(2).Data(), mixedBytes(70000));
        // Writing the read store again reproduces the input byte for byte.
        QCOMPARE(copy.StoredData(), stored);
    }

    void readsTheOlderUntaggedForm()
    {
        TFileStorage storage;
        // The untagged form has no "SFP1" tag and keeps data unpacked. It holds the file count and
        // a further 32-bit field, then the name length and name, then the data length and bytes.
        storage.ReadStoredData(le32(1) + le32(12345) + le32(3) + "abc" + le32(4) + "data");
        QVERIFY(!storage.Compressed());
        QCOMPARE(storage.File(0).FileNameText(), QStringLiteral("abc"));
        QCOMPARE(storage.File(0).Data(), QByteArray("data"));
    }

    void damagedStoredDataLeavesTheStoreUnchanged_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("reason");
        const QByteArray tag("SFP1");
        // With no bytes there is nothing to read a file count from.
        QTest::newRow("empty") << QByteArray() << "file count runs past";
        // Declares two files, but only one record follows.
        QTest::newRow("count past the data")
            << tag + le32(2) + le32(1) + "a" + le32(4) + le32(0) << "does not fit";
        // A count of -1 cannot fit.
        QTest::newRow("negative count") << tag + le32(-1) << "does not fit";
        // Name length 50 with only 4 bytes left.
        QTest::newRow("name past the end") << tag + le32(1) + le32(50) + "abcd"
                                           << "name runs past";
        QTest::newRow("negative name length") << tag + le32(1) + le32(-4) + "abcd"
                                              << "negative length";
        // Packed length 9 with only 4 bytes left.
        QTest::newRow("data past the end")
            << tag + le32(1) + le32(1) + "a" + le32(9) + le32(0) << "runs past";
        // The packed data is just a size of 7 with no blocks, so the packer's own message comes
        // through.
        QTest::newRow("packed data damaged")
            << tag + le32(1) + le32(1) + "a" + le32(4) + le32(7) << "larger than its blocks";
        // Untagged form: data length 100, but only two bytes follow.
        QTest::newRow("untagged data past the end") << le32(1) + le32(0) + le32(1) + "a" + le32(100) + "xy"
                                                    << "runs past";
    }
    void damagedStoredDataLeavesTheStoreUnchanged()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, reason);
        TFileStorage storage;
        storage.AddFile().Assign(QStringLiteral("keep.txt"), "kept");
        // Rereading its own StoredData marks the store compressed, so the checks below can tell
        // whether a failed read reset that flag.
        storage.ReadStoredData(storage.StoredData());
        try {
            storage.ReadStoredData(stored);
            QFAIL("damaged StoredData was accepted");
        } catch (const qm::Error& error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        // A failed read leaves the count, the compressed flag and the data as they were.
        QCOMPARE(storage.Count(), 1);
        QVERIFY(storage.Compressed());
        QCOMPARE(storage.File(0).Data(), QByteArray("kept"));
    }

    void everyTruncationIsRefused()
    {
        StoreWithEvents source;
        const QByteArray stored = source.storage.StoredData();
        TFileStorage storage;
        // Every prefix, from empty up to one byte short, throws, and nothing is added to the
        // store.
        for (qsizetype length = 0; length < stored.size(); ++length)
            QVERIFY_THROWS_EXCEPTION(qm::Error, storage.ReadStoredData(stored.first(length)));
        QCOMPARE(storage.Count(), 0);
    }

    void getPath_data()
    {
        QTest::addColumn<int>("toplevel");
        QTest::addColumn<QString>("subdirectory");
        QTest::addColumn<QString>("expected");
        const QString temp = qm::platform::privateTempFolder() + "/";
        QTest::newRow("none: the subdirectory unchanged") << int(tdNone) << "rel/dir"
                                                          << "rel/dir";
        QTest::newRow("none, empty") << int(tdNone) << ""
                                     << "";
        // Every choice except tdNone ends in a slash, with or without a subdirectory.
        QTest::newRow("temporary folder") << int(tdTempDir) << "" << temp;
        QTest::newRow("subdirectory gets a slash") << int(tdTempDir) << "sub" << temp + "sub/";
        QTest::newRow("leading slashes dropped") << int(tdTempDir) << "//a/b/" << temp + "a/b/";
        // getPath sets the current folder to the temporary folder, so a path built from the
        // current folder would differ from this one.
        QTest::newRow("program folder, not the current one")
            << int(tdCurrentDir) << "x" << QCoreApplication::applicationDirPath() + "/x/";
        // These choices map to fixed Unix folders.
        QTest::newRow("Windows folder") << int(tdWindowsDir) << ""
                                        << "/usr/share/";
        QTest::newRow("system folder") << int(tdSystemDir) << ""
                                       << "/usr/lib/";
        QTest::newRow("media") << int(tdMediaDir) << ""
                               << "/usr/share/sounds/";
        QTest::newRow("program files") << int(tdProgramFiles) << "Quellmar"
                                       << "/opt/Quellmar/";
        QTest::newRow("desktop") << int(tdDesktop) << ""
                                 << QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/";
        QTest::newRow("application data") << int(tdAppData) << "" << qm::platform::userDataFolder() + "/";
    }
    void getPath()
    {
        QFETCH(int, toplevel);
        QFETCH(QString, subdirectory);
        QFETCH(QString, expected);
        // Makes the current folder differ from the program folder, for the tdCurrentDir row.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        TExtractTo extractTo;
        extractTo.ToplevelDir = TToplevelDir(toplevel);
        extractTo.Subdirectory = subdirectory;
        QCOMPARE(extractTo.GetPath(), expected);
    }

    void extractRaisesEventsAndCreatesFolders()
    {
        StoreWithEvents store;
        const QString target = path("x/y/a.txt");
        // Neither x nor x/y exists yet; Extract creates both.
        QVERIFY(store.storage.Extract(QStringLiteral("A.TXT"), target)); // any letter case
        QCOMPARE(readFile(target), QByteArray("hello"));
        // One event comes before the write and one after it. In each, the 5 is the size and the
        // first 1 means the sender was the form; the last 1 is success.
        QCOMPARE(store.events, QStringList({"extract " + target + " 5 1", "extracted " + target + " 5 1 1"}));
        // In a default store, extracted files are not listed.
        QVERIFY(store.storage.ExtractedFilesList.isEmpty());
    }

    void extractReplacesAnExistingFile()
    {
        StoreWithEvents store;
        const QString target = path("replace.txt");
        // The longer old content must not survive as a tail, which reading back exactly "hello"
        // shows.
        writeFile(target, "much older and longer content");
        QVERIFY(store.storage.Extract(QStringLiteral("a.txt"), target));
        QCOMPARE(readFile(target), QByteArray("hello"));
    }

    void vetoedExtractionSucceedsWithoutWriting()
    {
        StoreWithEvents store;
        store.allow = false;
        const QString target = path("vetoed.txt");
        // A veto still counts as success, but nothing is written and no OnExtracted event follows.
        QVERIFY(store.storage.Extract(QStringLiteral("a.txt"), target));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(store.events, QStringList("extract " + target + " 5 1"));
    }

    void failedWriteIsReported()
    {
        StoreWithEvents store;
        // Without path creation, the write into the missing folder fails. Extract returns false,
        // and OnExtracted reports 0.
        store.storage.AutoExtract.ExtractTo.CreatePath = false;
        const QString target = path("missing/folder/a.txt");
        QVERIFY(!store.storage.Extract(QStringLiteral("a.txt"), target));
        QCOMPARE(store.events.last(), "extracted " + target + " 5 1 0");
    }

    void unknownNameRaisesNothing()
    {
        StoreWithEvents store;
        QVERIFY(!store.storage.FileXists(QStringLiteral("b.txt")));
        // An unknown name returns false before any event is raised.
        QVERIFY(!store.storage.Extract(QStringLiteral("b.txt"), path("b.txt")));
        QVERIFY(store.events.isEmpty());
    }

    void extractByIndexIntoGetPath()
    {
        StoreWithEvents store;
        // tdNone uses the subdirectory as it stands; its final slash makes it a folder for the
        // stored name.
        store.storage.AutoExtract.ExtractTo.ToplevelDir = tdNone;
        store.storage.AutoExtract.ExtractTo.Subdirectory = path("index/");
        // With no target given, the file goes to GetPath followed by its stored name.
        QVERIFY(store.storage.Extract(1));
        QCOMPARE(readFile(path("index/Bild.bin")), mixedBytes(1000));
        // Index 2 is past the two files and throws rather than returning false.
        QVERIFY_THROWS_EXCEPTION(qm::Error, store.storage.Extract(2));
    }

    void noneWithoutSlashGluesTheName()
    {
        StoreWithEvents store;
        store.storage.AutoExtract.ExtractTo.ToplevelDir = tdNone;
        // Without a final slash, GetPath plus the name becomes glued-a.txt in the temporary
        // folder.
        store.storage.AutoExtract.ExtractTo.Subdirectory = path("glued-");
        QVERIFY(store.storage.Extract(QStringLiteral("a.txt")));
        QVERIFY(QFile::exists(path("glued-a.txt")));
    }

    void storedNamesNeverLeaveTheTargetFolder()
    {
        TFileStorage storage;
        storage.AddFile().Assign(QStringLiteral("../escaped.txt"), "x");
        storage.AutoExtract.ExtractTo.ToplevelDir = tdNone;
        storage.AutoExtract.ExtractTo.Subdirectory = path("inside/");
        // The parent step in the stored name is refused. Extract returns false, and nothing
        // appears above "inside".
        QVERIFY(!storage.Extract(0));
        QVERIFY(!QFile::exists(path("escaped.txt")));
    }

    void programsAreWrittenExecutable()
    {
        TFileStorage storage;
        // Content beginning with 0x7f "ELF" gets the execute bit; plain text does not.
        storage.AddFile().Assign(QStringLiteral("program"), QByteArray("\x7f"
                                                                       "ELF rest of a program"));
        storage.AddFile().Assign(QStringLiteral("text"), QByteArray("plain text"));
        QVERIFY(storage.Extract(0, path("program")));
        QVERIFY(storage.Extract(1, path("text")));
        QVERIFY(QFileInfo(path("program")).isExecutable());
        QVERIFY(!QFileInfo(path("text")).isExecutable());
    }

    void automaticExtractionFollowsOverwrite_data()
    {
        QTest::addColumn<int>("overwrite");
        QTest::addColumn<QByteArray>("existing"); // null: no file
        QTest::addColumn<bool>("written");
        // Same length as "hello" but different letters, so a kept file reads back unequal.
        const QByteArray sameSize("HELLO");
        const QByteArray otherSize("hello, world");
        QTest::newRow("always, same size") << int(owAlways) << sameSize << true;
        QTest::newRow("never, missing") << int(owNever) << QByteArray() << true;
        QTest::newRow("never, other size") << int(owNever) << otherSize << false;
        QTest::newRow("size different, missing") << int(owIfSizeDifferent) << QByteArray() << true;
        QTest::newRow("size different, same size") << int(owIfSizeDifferent) << sameSize << false;
        QTest::newRow("size different, other size") << int(owIfSizeDifferent) << otherSize << true;
    }
    void automaticExtractionFollowsOverwrite()
    {
        QFETCH(int, overwrite);
        QFETCH(QByteArray, existing);
        QFETCH(bool, written);
        // Each row gets its own folder, named after its data tag.
        const QString folder = path(QStringLiteral("auto-%1/").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        if (!existing.isNull())
            writeFile(folder + "a.txt", existing);
        StoreWithEvents source;
        TFileStorage storage;
        storage.AutoExtract.Enabled = true;
        storage.AutoExtract.Overwrite = TFileStorageOverwrite(overwrite);
        storage.AutoExtract.ExtractTo.ToplevelDir = tdNone;
        storage.AutoExtract.ExtractTo.Subdirectory = folder;
        // With Enabled set, loading extracts each file into the folder under the Overwrite rule.
        // Bild.bin never exists beforehand, so it is written in every row.
        storage.LoadStoredData(source.storage.StoredData());
        QCOMPARE(readFile(folder + "a.txt") == "hello", written);
        QCOMPARE(readFile(folder + "Bild.bin"), mixedBytes(1000));
    }

    void removeOnTerminate_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("removeOnTerminate");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("removed");
        // Files are listed whenever RemoveOnTerminate is set. They are removed only if Enabled is
        // also set when the store goes away.
        QTest::newRow("enabled and removing") << true << true << true << true;
        QTest::newRow("removing without enabled: listed, kept") << false << true << true << false;
        QTest::newRow("enabled only") << true << false << false << false;
    }
    void removeOnTerminate()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, removeOnTerminate);
        QFETCH(bool, listed);
        QFETCH(bool, removed);
        const QString folder = path(QStringLiteral("terminate-%1/").arg(QTest::currentDataTag()));
        {
            StoreWithEvents store;
            store.storage.AutoExtract.RemoveOnTerminate = removeOnTerminate;
            QVERIFY(store.storage.Extract(QStringLiteral("a.txt"), folder + "a.txt"));
            QVERIFY(store.storage.Extract(QStringLiteral("Bild.bin"), folder + "Bild.bin"));
            QCOMPARE(store.storage.ExtractedFilesList.size(), listed ? 2 : 0);
            // Enabled is set only after extracting, so it is read when the store is destroyed, not
            // during Extract.
            store.storage.AutoExtract.Enabled = enabled;
        }
        QCOMPARE(QFile::exists(folder + "a.txt"), !removed);
        QCOMPARE(QFileInfo::exists(folder), !removed); // the emptied folder goes too
    }

    void uploadReadsAFileOrSaysWhyNot()
    {
        writeFile(path("upload.dat"), "uploaded");
        TStoredFile file;
        // FileName keeps only the file's own name, without its folder.
        QVERIFY(file.Upload(path("upload.dat")));
        QCOMPARE(file.FileName(), QByteArray("upload.dat"));
        QCOMPARE(file.Data(), QByteArray("uploaded"));
        QString error;
        // On failure, the optional error text is filled in.
        QVERIFY(!file.Upload(path("no-such.dat"), &error));
        QCOMPARE(error, QStringLiteral("This file can not be uploaded."));
        // ClearData empties both the data and the name.
        file.ClearData();
        QCOMPARE(file.Size(), 0);
        QVERIFY(file.FileName().isEmpty());
    }

    void loadsFromAnEmbeddedResource()
    {
        TFileStorage storage;
        // The resource is produced at build time by qm_embed_stored_data.
        storage.LoadStoredDataResource(QStringLiteral(":/storeddata/TestStorage"));
        // Name lookup ignores letter case here, as in the Extract test above.
        QVERIFY(storage.FileXists(QStringLiteral("HELLO.txt")));
        QCOMPARE(storage.File(0).Data(), readFile(QStringLiteral(QM_TEST_DATA_DIR "/hello.txt")));
        // A resource that doesn't exist throws.
        QVERIFY_THROWS_EXCEPTION(qm::Error,
                                 storage.LoadStoredDataResource(QStringLiteral(":/storeddata/None")));
    }
};

QTEST_GUILESS_MAIN(TestFileStorage)
#include "tst_FileStorage.moc"
