// Adding, updating, deleting and renaming entries, and the rule that a failed change
// leaves the archive file and the registry exactly as they were, with no temporary file.
#include "ArchiveTestSupport.h"
#include "platform/Folders.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace archivetest;

namespace {

// Remembers the temporary files it hands out, so tests can see they are gone again.
class RecordingArchive : public TZLBArchive
{
public:
    // Exercises the archive component's changing operations on an archive rebuilt before each test
    // with three entries, checking extracted contents, registry fields and offsets, and the raw
    // file bytes. Every change goes through one temporary archive, so RecordingArchive keeps each
    // name the base class hands out, letting tests count them (one per change) and check the file
    // is gone afterwards. After every test, cleanup requires the private temporary folder to hold
    // no VAZ* files. Failure cases snapshot the file bytes and the registry before the change and
    // compare both afterwards.
    QStringList tempNames;

protected:
    // Calls the base first so that the recorded name is exactly the one the change will use; a
    // count of one in tempNames means the change built a single temporary archive.
    void GetTempArchiveName(QString& Name) override
    {
        TZLBArchive::GetTempArchiveName(Name);
        tempNames << Name;
    }
};

// The buffer is opened ReadWrite because the archive writes the entry into it; the whole buffer is
// returned, so a missing entry would show as a thrown qm::Error, not as empty data.
QByteArray extract(TZLBArchive& archive, const QString& name)
{
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    archive.ExtractStreamByName(out, name);
    return out.data();
}

// A copy of every registry entry by index; comparing two of these vectors with == needs
// TZLBRegistryEntry equality, which the failure test relies on.
std::vector<TZLBRegistryEntry> registryOf(const TZLBArchive& archive)
{
    std::vector<TZLBRegistryEntry> entries;
    for (int index = 0; index < archive.FileCount(); ++index)
        entries.push_back(archive.GetEntry(index));
    return entries;
}

// Hidden files are listed too, so a leftover temporary archive cannot escape the check by its
// name.
QStringList leftoverTempFiles()
{
    return QDir(qm::platform::privateTempFolder())
        .entryList({QStringLiteral("VAZ*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestArchiveChanging : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole test object; init rewrites the archive in it, while files written
    // by earlier tests stay until the object is destroyed.
    QTemporaryDir m_dir;
    QString m_archive;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString source(const QString& name, const QByteArray& content)
    {
        writeFile(path(name), content);
        return path(name);
    }

private Q_SLOTS:
    // Runs before every test: makeArchive removes and rebuilds the file, so each test starts with
    // a.txt (3000 bytes of sample text), b.txt ("bee") and c.bin (700 random bytes) at indexes 0,
    // 1 and 2.
    void init()
    {
        m_archive = path("change.qmz");
        makeArchive(m_archive, {{QStringLiteral("a.txt"), sampleText(3000)},
                                {QStringLiteral("b.txt"), QByteArray("bee")},
                                {QStringLiteral("c.bin"), randomBytes(700)}});
    }

    // Runs after every test, including failed ones, so any change that left a temporary archive
    // behind fails here.
    void cleanup() { QCOMPARE(leftoverTempFiles(), QStringList()); }

    void addStreamTakesTheWholeStreamFromItsStart()
    {
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        QBuffer input;
        input.setData("whole content");
        input.open(QIODevice::ReadOnly);
        // The stream is left at its end on purpose: the entry must still hold all 13 bytes, so
        // AddStream cannot simply read from the current position.
        input.seek(input.size());
        archive.AddStream(QStringLiteral("d.txt"), input);
        QCOMPARE(input.pos(), input.size());
        QCOMPARE(archive.FileCount(), 4);
        QCOMPARE(extract(archive, QStringLiteral("d.txt")), QByteArray("whole content"));
        QCOMPARE(extract(archive, QStringLiteral("a.txt")), sampleText(3000));
        // An empty stream is kept as stored rather than compressed, with size 0 and a CRC of 0,
        // the CRC-32 of no bytes when started from 0.
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        archive.AddStream(QStringLiteral("empty"), empty);
        const TZLBRegistryEntry entry = archive.GetEntry(4);
        QCOMPARE(entry.Stored, 1);
        QCOMPARE(entry.StoredSize, 0);
        QCOMPARE(entry.FileCRC, 0u);
    }

    void addingChecksTheName()
    {
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        const QByteArray before = readFile(m_archive);
        // Names are compared without regard to case, so B.TXT collides with b.txt; neither failed
        // add may change a byte of the file.
        QCOMPARE(errorOf([&] { archive.AddFile(source("B.TXT", "x")); }),
                 QStringLiteral("File already exists"));
        const QString missing = path("missing.txt");
        QCOMPARE(errorOf([&] { archive.AddFile(missing); }),
                 QStringLiteral("Unable to open file (%1)").arg(missing));
        QCOMPARE(readFile(m_archive), before);
        QCOMPARE(archive.FileCount(), 3);

        archive.setSavePaths(true);
        QBuffer input;
        input.open(QIODevice::ReadOnly);
        archive.AddStream(QStringLiteral("C:\\data\\x.txt"), input);
        QCOMPARE(archive.GetEntry(3).FilePath, QByteArray("\\data\\"));
        QCOMPARE(archive.GetEntry(3).FileName, QByteArray("x.txt"));
        QCOMPARE(errorOf([&] { archive.AddStream(QStringLiteral("D:\\data\\x.txt"), input); }),
                 QStringLiteral("File already exists"));
        const QString file = source("saved.txt", "saved");
        archive.AddFile(file);
        // The expected folder is the disk path with a trailing separator, in backslash form: a
        // folder /tmp/abc becomes \tmp\abc\.
        const QByteArray folder = QString(m_dir.path() + '/').replace('/', '\\').toLocal8Bit();
        QCOMPARE(archive.GetEntry(4).FilePath, folder);
        QCOMPARE(archive.FileInArchive(file), 4);
    }

    // AddFiles does not throw for single files: it logs each problem through OnErrorLogged and
    // goes on, and it empties the list it was given.
    void addFilesReportsProblemsAndGoesOn()
    {
        RecordingArchive archive;
        archive.OpenArchive(m_archive);
        QStringList logged;
        archive.OnErrorLogged = [&](TZLBArchive*, const QString& message) {
            logged << message;
        };
        const QString missing = path("gone.txt");
        QStringList list{source("b.txt", "second b"), missing, source("new.txt", sampleText(500))};
        const QStringList given = list;
        archive.AddFiles(list);
        QVERIFY(list.isEmpty());
        QCOMPARE(logged, QStringList({given[0] + " already exists in the archive",
                                      QStringLiteral("Unable to open file (%1)").arg(missing)}));
        // Three entries plus the second b.txt and new.txt make five: the duplicate is logged yet
        // still added at index 3, while the missing file is skipped.
        QCOMPARE(archive.FileCount(), 5);
        QCOMPARE(archive.EntryName(3), QStringLiteral("b.txt"));
        QCOMPARE(extract(archive, QStringLiteral("new.txt")), sampleText(500));
        // New entries are packed one after the other, so entry 4 starts where entry 3's stored
        // bytes end; the whole batch uses one temporary archive.
        QCOMPARE(archive.GetEntry(4).Offset, archive.GetEntry(3).Offset + archive.GetEntry(3).StoredSize);
        QCOMPARE(archive.tempNames.size(), 1);
    }

    void addFilesSearchesFoldersOnce()
    {
        const QString tree = path("tree");
        QDir().mkpath(tree + "/sub/deeper");
        writeFile(tree + "/top.txt", "top");
        writeFile(tree + "/sub/mid.txt", "mid");
        writeFile(tree + "/sub/deeper/low.txt", "low");
        writeFile(tree + "/sub/.hidden.txt", "hidden");
        // A named pipe is no file to add. The test holds it open for writing, so that
        // opening it cannot block here but would show as a reported failure.
        const QByteArray pipe = QFile::encodeName(tree + "/sub/pipe");
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        // Opening the pipe for reading and writing succeeds without waiting for another end, and
        // keeps a writer present while the archive runs.
        const int pipeHandle = ::open(pipe.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(pipeHandle >= 0);
        TZLBArchive archive;
        archive.setRecursePaths(true);
        archive.setSavePaths(true);
        QStringList logged;
        archive.OnErrorLogged = [&](TZLBArchive*, const QString& message) {
            logged << message;
        };
        archive.CreateArchive(path("tree.qmz"));
        QStringList list{tree};
        archive.AddFiles(list);
        ::close(pipeHandle);
        // No message at all: the hidden file is taken in, and the pipe is passed over without
        // being reported.
        QCOMPARE(logged, QStringList());
        QStringList names;
        for (int index = 0; index < archive.FileCount(); ++index)
            names << archive.EntryName(index);
        const QString base = QString(tree).replace('/', '\\');
        // With recursion each folder is searched once and the files of deeper folders come first;
        // names keep the full folder in backslash form.
        QCOMPARE(names, QStringList({base + "\\sub\\deeper\\low.txt", base + "\\sub\\.hidden.txt",
                                     base + "\\sub\\mid.txt", base + "\\top.txt"}));
    }

    void updateFileMovesTheLaterEntries()
    {
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        const std::vector<TZLBRegistryEntry> before = registryOf(archive);
        const QString file = source("a.txt", randomBytes(100));
        // Index 1 is b.txt, whose name does not match a.txt, so the update is refused instead of
        // replacing the wrong entry.
        QCOMPARE(errorOf([&] { archive.UpdateFile(file, 1); }), QStringLiteral("File not found in archive"));
        archive.UpdateFile(file, 0);
        QCOMPARE(extract(archive, QStringLiteral("a.txt")), randomBytes(100));
        QCOMPARE(extract(archive, QStringLiteral("b.txt")), QByteArray("bee"));
        QCOMPARE(extract(archive, QStringLiteral("c.bin")), randomBytes(700));
        // Entries after the updated one move by its change in stored size: if entry 0 shrank by
        // 500 bytes, b.txt and c.bin each start 500 bytes earlier.
        const std::int32_t shift = archive.GetEntry(0).StoredSize - before[0].StoredSize;
        QCOMPARE(archive.GetEntry(1).Offset, before[1].Offset + shift);
        QCOMPARE(archive.GetEntry(2).Offset, before[2].Offset + shift);

        QBuffer input;
        input.setData("updated bee");
        input.open(QIODevice::ReadOnly);
        // Update by name also ignores case, so B.txt replaces b.txt.
        archive.UpdateStream(QStringLiteral("B.txt"), input);
        QCOMPARE(extract(archive, QStringLiteral("b.txt")), QByteArray("updated bee"));
        QCOMPARE(errorOf([&] { archive.UpdateStream(QStringLiteral("none"), input); }),
                 QStringLiteral("File not found in archive"));

        QStringList list{source("c.bin", "new c"), path("unmatched.txt")};
        archive.UpdateFiles(list);
        // UpdateFiles removes the names it matched from the list and leaves the unmatched ones for
        // the caller.
        QCOMPARE(list, QStringList(path("unmatched.txt")));
        QCOMPARE(extract(archive, QStringLiteral("c.bin")), QByteArray("new c"));
        QCOMPARE(extract(archive, QStringLiteral("b.txt")), QByteArray("updated bee"));
    }

    void deleteFilesRemovesOneEntryPerName()
    {
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        QStringList duplicate{source("b.txt", "another b")};
        // AddFiles adds a second b.txt even though the name exists, giving two entries with the
        // same name.
        archive.AddFiles(duplicate);
        QCOMPARE(archive.FileCount(), 4);
        QStringList list{QStringLiteral("B.TXT"), QStringLiteral("nothing")};
        // Each listed name deletes only one entry, the first one found, so the newer b.txt
        // survives; found names leave the list.
        archive.DeleteFiles(list);
        QCOMPARE(list, QStringList("nothing"));
        QCOMPARE(archive.FileCount(), 3);
        QCOMPARE(extract(archive, QStringLiteral("b.txt")), QByteArray("another b"));
        QCOMPARE(extract(archive, QStringLiteral("c.bin")), randomBytes(700));

        QStringList all{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.bin")};
        archive.DeleteFiles(all);
        QCOMPARE(archive.FileCount(), 0);
        const QByteArray file = readFile(m_archive);
        // With every entry deleted the data area is empty and the expected file is 44 bytes in
        // all.
        QCOMPARE(decodeTrailer(QByteArrayView(file).last(TrailerSize)).ArchiveSize, 0);
        QCOMPARE(file.size(), 44);
    }

    void deleteFilesOnANewArchiveEndsClosed()
    {
        TZLBArchive archive;
        archive.CreateArchive(path("never.qmz"));
        QStringList list{QStringLiteral("x")};
        // A created archive that has never been written has no file to delete from; the error also
        // leaves the archive closed, with an empty name.
        QCOMPARE(errorOf([&] { archive.DeleteFiles(list); }), QStringLiteral("Archive file not found"));
        QCOMPARE(archive.ArchiveName(), QString());
    }

    // The entry takes the new name's folder as given; a name without one gets none, so the
    // entry is found, updated and deleted by that very name afterwards.
    void renameStoresTheNewFolder_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QByteArray>("storedFolder");
        QTest::newRow("no folder") << "y.txt" << QByteArray();
        QTest::newRow("folder") << "dir\\y.txt" << QByteArray("dir\\");
        QTest::newRow("folder with slash") << "dir/y.txt" << QByteArray("dir\\");
        QTest::newRow("root folder") << "\\y.txt" << QByteArray("\\");
    }

    void renameStoresTheNewFolder()
    {
        QFETCH(QString, newName);
        QFETCH(QByteArray, storedFolder);
        TZLBArchive archive;
        archive.setSavePaths(true); // so that updating looks for the folder as well
        archive.OpenArchive(m_archive);
        // A slash in the new name is stored as a backslash, and a leading backslash alone becomes
        // the root folder.
        archive.RenameFileByName(QStringLiteral("b.txt"), newName);
        QCOMPARE(archive.GetEntry(1).FilePath, storedFolder);
        QCOMPARE(archive.GetEntry(1).FileName, QByteArray("y.txt"));
        // The entry is then found under the full new name, folder included.
        QCOMPARE(archive.FileInArchive(newName), 1);
        QCOMPARE(extract(archive, newName), QByteArray("bee"));
        QBuffer changed;
        changed.setData("changed");
        changed.open(QIODevice::ReadOnly);
        archive.UpdateStream(newName, changed);
        QCOMPARE(extract(archive, newName), QByteArray("changed"));
        QStringList gone{newName};
        archive.DeleteFiles(gone);
        QCOMPARE(archive.FileCount(), 2);
    }

    void renameOfAnAbsentNameChangesNothing()
    {
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        const QByteArray before = readFile(m_archive);
        // Renaming a name that is not in the archive raises nothing and leaves every byte as it
        // was.
        archive.RenameFileByName(QStringLiteral("absent"), QStringLiteral("q"));
        QCOMPARE(readFile(m_archive), before);
    }

    // A failure after the temporary file exists leaves the archive as it was.
    void failedChangeLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("read failure while adding") << "add"
                                                   << "Unable to open file (failing)";
        QTest::newRow("progress handler failure") << "handler"
                                                  << "handler failed";
        QTest::newRow("read failure while updating") << "update"
                                                     << "Unable to open file (b.txt)";
        QTest::newRow("missing file in update list") << "updatefiles"
                                                     << "Unable to open file (%1)";
    }

    void failedChangeLeavesEverythingAsItWas()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        RecordingArchive archive;
        archive.OpenArchive(m_archive);
        const QByteArray fileBefore = readFile(m_archive);
        const std::vector<TZLBRegistryEntry> registryBefore = registryOf(archive);
        // 400000 bytes that fail once 300000 have been read, so the failure comes partway through
        // compressing, after the temporary archive has been created.
        FailingDevice failing(randomBytes(400000), 300000);
        QStringList list{path("nowhere/a.txt")};
        const QString error = errorOf([&] {
            if (operation == "add") {
                archive.AddStream(QStringLiteral("failing"), failing);
            } else if (operation == "handler") {
                // Throwing from the progress handler on the first Updating report breaks off the
                // change the same way a read failure does.
                archive.OnProgress = [](TZLBArchive*, const QString& text, int) {
                    if (text.startsWith(QStringLiteral("Updating")))
                        throw qm::Error(QStringLiteral("handler failed"));
                };
                QBuffer big;
                big.setData(randomBytes(300000));
                big.open(QIODevice::ReadOnly);
                archive.AddStream(QStringLiteral("big"), big);
            } else if (operation == "update") {
                archive.UpdateStream(QStringLiteral("b.txt"), failing);
            } else {
                archive.UpdateFiles(list);
            }
        });
        // Only the last message has a %1, which is filled with the missing path.
        QCOMPARE(error, message.arg(path("nowhere/a.txt")));
        // Exactly one temporary archive was started and it no longer exists, while the original
        // file, the registry in memory and the open archive's name are unchanged.
        QCOMPARE(archive.tempNames.size(), 1);
        QVERIFY(!QFile::exists(archive.tempNames.first()));
        QCOMPARE(readFile(m_archive), fileBefore);
        QVERIFY(registryOf(archive) == registryBefore);
        QCOMPARE(archive.ArchiveName(), m_archive);
    }

    // Compressing reports after each 64 KB of output, with the share of the content taken
    // in so far; the reopening then reports as any opening does.
    void progressOfAChange()
    {
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        std::vector<std::pair<QString, int>> events;
        archive.OnProgress = [&](TZLBArchive*, const QString& message, int percentage) {
            events.emplace_back(message, percentage);
        };
        QBuffer input;
        // Random bytes hardly compress, so 300000 of them give about four 64 KB steps of output,
        // more than the three reports the test asks for.
        input.setData(randomBytes(300000));
        input.open(QIODevice::ReadOnly);
        archive.AddStream(QStringLiteral("big"), input);

        const std::vector<std::pair<QString, int>> reopening{
            {QString(), 0},
            {QString(), 0},
            {QStringLiteral("Extracting archive registry"), 100},
            {m_archive, 0}};
        QVERIFY(events.size() > reopening.size() + 3);
        // The last four events come from reopening the archive; everything before them must be
        // Updating big with strictly rising percentages up to 100.
        const auto compressing = events.end() - qsizetype(reopening.size());
        QVERIFY(std::equal(compressing, events.end(), reopening.begin()));
        int previous = 0;
        for (auto event = events.begin(); event != compressing; ++event) {
            QCOMPARE(event->first, QStringLiteral("Updating big"));
            QVERIFY(event->second > previous && event->second <= 100);
            previous = event->second;
        }
    }

    // What killed changes left behind goes with the next change: temporary archives and
    // copies beside this archive, written before this process started and held by nobody.
    void staleTemporaryFilesAreRemoved_data()
    {
        QTest::addColumn<bool>("inTempFolder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("old");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("removed");
        QTest::newRow("stale temporary archive") << true << "VAZa1B2c3" << true << false << true;
        QTest::newRow("fresh temporary archive") << true << "VAZa1B2c3" << false << false << false;
        QTest::newRow("stale one still in use") << true << "VAZa1B2c3" << true << true << false;
        QTest::newRow("other name") << true << "VAZa1B2c3.keep" << true << false << false;
        QTest::newRow("stale copy beside the archive")
            << false << "change.qmz.VAZa1B2c3" << true << false << true;
        QTest::newRow("copy beside another file") << false << "other.qmz.VAZa1B2c3" << true << false << false;
    }

    void staleTemporaryFilesAreRemoved()
    {
        QFETCH(bool, inTempFolder);
        QFETCH(QString, name);
        QFETCH(bool, old);
        QFETCH(bool, inUse);
        QFETCH(bool, removed);
        const QString folder = inTempFolder ? qm::platform::privateTempFolder() : m_dir.path();
        QFile leftover(folder + QLatin1Char('/') + name);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("left behind");
        leftover.flush();
        // Dating the file one day back makes it older than this process, which is what marks it as
        // stale.
        if (old)
            QVERIFY(leftover.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                         QFileDevice::FileModificationTime));
        // An exclusive flock on the open handle shows the file as held, so it must survive even
        // though it is old.
        if (inUse)
            QCOMPARE(::flock(leftover.handle(), LOCK_EX), 0);
        else
            leftover.close();
        TZLBArchive archive;
        archive.OpenArchive(m_archive);
        QBuffer content;
        content.setData("new");
        content.open(QIODevice::ReadOnly);
        archive.AddStream(QStringLiteral("new.txt"), content);
        QCOMPARE(QFile::exists(leftover.fileName()), !removed);
        // Closing releases the lock, and removing the kept files stops cleanup's VAZ* check from
        // failing on them.
        leftover.close();
        QFile::remove(leftover.fileName());
    }

    // Large contents go through without a second temporary file and leave none behind.
    void largeFileThroughAddFiles()
    {
        // Just over 20 MB of content, added through AddFiles; still only one temporary archive is
        // recorded.
        const QByteArray content = sampleText(20 * 1024 * 1024 + 1);
        RecordingArchive archive;
        archive.OpenArchive(m_archive);
        QStringList list{source("large.txt", content)};
        archive.AddFiles(list);
        QCOMPARE(archive.tempNames.size(), 1);
        QCOMPARE(extract(archive, QStringLiteral("large.txt")), content);
    }

    // The temporary folder and the archive on different file systems: the new archive is
    // copied beside the old one and renamed over it.
    void replacesAcrossFileSystems()
    {
        const QString shm = QStringLiteral("/dev/shm");
        struct stat tempInfo
        {
        }, shmInfo{};
        // st_dev tells whether two paths lie on the same file system; the test only runs when
        // /dev/shm and the temporary folder are on different ones.
        if (::stat(QFile::encodeName(qm::platform::privateTempFolder()).constData(), &tempInfo) != 0 ||
            ::stat(QFile::encodeName(shm).constData(), &shmInfo) != 0 || tempInfo.st_dev == shmInfo.st_dev)
            QSKIP("needs /dev/shm on a file system of its own");
        QTemporaryDir other(shm + "/qmarchiveXXXXXX");
        QVERIFY(other.isValid());
        const QString name = other.filePath("far.qmz");
        makeArchive(name, {{QStringLiteral("far.txt"), QByteArray("far away")}});
        TZLBArchive archive;
        archive.OpenArchive(name);
        QCOMPARE(extract(archive, QStringLiteral("far.txt")), QByteArray("far away"));
        // Building the archive was itself a change, so the folder must hold only far.qmz, with no
        // copy left beside it after the rename.
        QCOMPARE(filesIn(other.path()), QStringList("far.qmz"));
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestArchiveChanging)
#include "TestArchiveChanging.moc"
