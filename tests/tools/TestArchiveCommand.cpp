// qmtool archive end to end: the real executable, its output, exit statuses and messages.
#include "archive/ZLIBArchive.h"
#include "support/QmtoolRun.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace {

using namespace qm::archive;

// Prefixes the "archive" subcommand and runs with the unchanged system environment.
QmtoolResult qmtool(const QStringList& args, const QByteArray& input = {})
{
    return runQmtool(QStringList(QStringLiteral("archive")) + args, input);
}

// Reads as `size` zero bytes without holding them.
class Zeros : public QIODevice
{
public:
    // Opened in the constructor so AddStream can read at once; Unbuffered sends each read straight
    // to readData.
    explicit Zeros(qint64 size) : m_size(size) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // QIODevice advances pos() after each read, so once it reaches m_size the count is 0 and
        // marks the end, e.g. size 10, pos 8, maxSize 4 gives 2.
        const qint64 count = std::min(maxSize, m_size - pos());
        std::fill_n(data, count, '\0');
        return count;
    }
    // Read-only device: every write reports an error.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
};

// qmtool archive with its data (heap and anonymous mappings) limited to `limit` bytes.
QmtoolResult qmtoolWithin(qint64 limit, const QStringList& args)
{
    QProcess process;
    // The modifier runs in the child before qmtool starts, so only qmtool is limited; setting the
    // hard limit too keeps it from raising its own.
    process.setChildProcessModifier([limit] {
        const rlimit data{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_DATA, &data);
    });
    process.start(qEnvironmentVariable("QM_BIN_DIR") + QStringLiteral("/qmtool"),
                  QStringList(QStringLiteral("archive")) + args);
    if (!process.waitForFinished(120000))
        qFatal("qmtool did not finish");
    // A crash or kill counts as status -1; unlike runQmtool, nothing is written to standard input.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestArchiveCommand : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole object, removed at its destruction, so files from one test function
    // stay visible to later ones.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void createListAndRead()
    {
        writeFile(path("a.txt"), QByteArray(2000, 'a'));
        writeFile(path("b.txt"), "b");
        const QString archive = path("made.qmz");
        QCOMPARE(qmtool({"create", archive, "--level", "maximum", path("a.txt"), path("b.txt")}).status, 0);
        const QmtoolResult listed = qmtool({"list", archive});
        QCOMPARE(listed.status, 0);
        const QList<QByteArray> lines = listed.out.split('\n');
        // Two lines that both end in '\n' split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        // 2000 repeated bytes deflate to a size that is not pinned, so only the name, size and
        // method are checked.
        QVERIFY2(lines[0].startsWith("0\ta.txt\t2000\t") && lines[0].contains("\tdeflated\t"), lines[0]);
        QCOMPARE(lines[1], QByteArray("1\tb.txt\t1\t1\tstored\t71beeff9"));

        // Creating over an existing archive fails with status 1 instead of replacing it.
        const QmtoolResult again = qmtool({"create", archive, path("b.txt")});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains("File already exists"), again.err);

        QCOMPARE(qmtool({"add-stream", archive, "from stdin.txt"}, "piped content").status, 0);
        // The name lookup ignores case: the entry stored as "from stdin.txt" is found as "FROM
        // STDIN.TXT".
        QCOMPARE(qmtool({"cat", archive, "FROM STDIN.TXT"}).out, QByteArray("piped content"));
        // Index 0 is the first entry added, a.txt.
        QCOMPARE(qmtool({"cat", archive, "--index", "0"}).out, QByteArray(2000, 'a'));
        QCOMPARE(qmtool({"check", archive}).status, 0);

        QCOMPARE(qmtool({"extract", archive, "-C", path("out"), "--check-crc"}).status, 0);
        QCOMPARE(readFile(path("out/from stdin.txt")), QByteArray("piped content"));
    }

    void changeEntries()
    {
        const QString archive = path("change.qmz");
        writeFile(path("x.txt"), "x1");
        QCOMPARE(qmtool({"create", archive, path("x.txt")}).status, 0);
        // A new name without a folder is stored without one, so it works by that name.
        QCOMPARE(qmtool({"rename", archive, "x.txt", "renamed.txt"}).status, 0);
        QVERIFY(qmtool({"list", archive}).out.startsWith("0\trenamed.txt\t"));
        QCOMPARE(qmtool({"cat", archive, "renamed.txt"}).out, QByteArray("x1"));
        QCOMPARE(qmtool({"rename", archive, "renamed.txt", "x.txt"}).status, 0);
        writeFile(path("x.txt"), "x2 longer");
        QCOMPARE(qmtool({"update", archive, path("x.txt")}).status, 0);
        // A backslash in a new name puts the entry in a stored folder.
        QCOMPARE(qmtool({"rename", archive, "x.txt", "dir\\y.txt"}).status, 0);
        QCOMPARE(qmtool({"cat", archive, "dir\\y.txt"}).out, QByteArray("x2 longer"));
        // One name matches and one does not: the status is 1, yet the list below is empty, so the
        // matching entry was deleted anyway.
        const QmtoolResult missing = qmtool({"delete", archive, "dir\\y.txt", "nothing"});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains("nothing: File not found in archive"), missing.err);
        QCOMPARE(qmtool({"list", archive}).out, QByteArray());
    }

    // The issue's own reproduction: stored folders land below -C however it is written.
    void extractWithPathStaysInTheDestination_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("relative") << "x";
        QTest::newRow("relative with slash") << "x/";
        QTest::newRow("absolute") << "WORK/x";
    }

    void extractWithPathStaysInTheDestination()
    {
        QFETCH(QString, destination);
        QTemporaryDir work;
        const QString previousFolder = QDir::currentPath();
        // Relative names below resolve in `work`; the old folder is restored before the first
        // QCOMPARE, because a failing comparison returns early and would otherwise leave the
        // working directory changed.
        QDir::setCurrent(work.path());
        QDir().mkpath("sub");
        writeFile("h.txt", "h");
        writeFile("sub/r.bin", "r");
        const int created = qmtool({"create", "p.qmz", "--save-paths", "h.txt", "sub/r.bin"}).status;
        // Only the "absolute" row has the placeholder, which becomes the temporary folder's full
        // path.
        const QString target = QString(destination).replace(QLatin1String("WORK"), work.path());
        const QmtoolResult extracted = qmtool({"extract", "p.qmz", "-C", target, "--with-path"});
        QDir::setCurrent(previousFolder);
        QCOMPARE(created, 0);
        QCOMPARE(extracted.status, 0);
        // The originals and the archive stay where they were, and the stored folder "sub" is
        // recreated only below x, whichever way the destination was written.
        QCOMPARE(filesBelow(work.path()),
                 QStringList({"h.txt", "p.qmz", "sub/r.bin", "x/h.txt", "x/sub/r.bin"}));
    }

    // Names from an archive, or given by the user, reach the terminal with their control
    // characters escaped: no escape sequence, no extra line, no extra column.
    void printedNamesEscapeControlCharacters_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("list") << QStringList{"list"} << QByteArray("0\te\\x1b[2Jvil\\x09tab\\x0aline.txt\t");
        QTest::newRow("unmatched name") << QStringList{"delete", "\x1b]0;title\x07"}
                                        << QByteArray("\\x1b]0;title\\x07: File not found in archive");
    }

    void printedNamesEscapeControlCharacters()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, printed);
        const QString archive = path("escapes.qmz");
        // Removed so each row starts from an archive holding only the one entry added next.
        QFile::remove(archive);
        QCOMPARE(qmtool({"add-stream", archive, "e\x1b[2Jvil\ttab\nline.txt"}, "x").status, 0);
        // The archive goes right after the subcommand, e.g. {"delete", archive, name}.
        args.insert(1, archive);
        const QmtoolResult result = qmtool(args);
        // Both streams are searched, since list prints to standard output and the unmatched name
        // is reported on standard error.
        const QByteArray shown = result.out + result.err;
        QVERIFY2(shown.contains(printed), shown);
        QVERIFY2(!shown.contains('\x1b') && !shown.contains('\x07'), shown);
        // The only newline is the line's terminator; the '\n' inside the name must show as \x0a.
        QCOMPARE(shown.count('\n'), 1);
    }

    // An entry that expands 1000 to 1 and a registry that claims as much cost the reader
    // memory in proportion to the file: both run in a fraction of what the claims need.
    void memoryStaysInProportionToTheFile()
    {
#ifdef QM_SANITIZED
        QSKIP("AddressSanitizer's shadow memory leaves no memory ceiling to measure");
#endif
        // 256 MiB of zeros against a 96 MiB data limit: holding the expanded entry alone would
        // exceed the limit.
        constexpr qint64 expanded = 256 * 1024 * 1024;
        constexpr qint64 limit = 96 * 1024 * 1024;
        const QString bomb = path("bomb.qmz");
        TZLBArchive archive;
        archive.setCompressionLevel(fcMaximum);
        archive.CreateArchive(bomb);
        Zeros zeros(expanded);
        archive.AddStream(QStringLiteral("zeros"), zeros);
        // The archive's first StoredSize bytes are taken as the entry's compressed stream.
        const QByteArray stream = readFile(bomb).left(archive.GetEntry(0).StoredSize);
        // The same stream as a registry that claims the records it would inflate to.
        const TZLBArchiveRec claims{
            updateCrc32(0, stream), std::int32_t(expanded / RegistryEntrySize), 1, 0, 0, 1};
        const QString hugeCount = path("huge-count.qmz");
        // The trailer claims expanded / RegistryEntrySize records, as many as the inflated 256 MiB
        // could hold.
        writeFile(hugeCount, stream + encodeTrailer(claims));

        const struct
        {
            QStringList args;
            int status;
            QByteArray err;
        } cases[] = {
            {{"check", bomb}, 0, ""},
            {{"list", hugeCount}, 1, "qmtool archive: Unable to read archive file list\n"},
        };
        // Each command must end on its own within the limit: check streams the bomb and succeeds,
        // and list refuses the inflated count with exactly this message.
        for (const auto& [args, status, err] : cases) {
            const QmtoolResult result = qmtoolWithin(limit, args);
            QCOMPARE(result.err, err);
            QCOMPARE(result.status, status);
        }
    }

    void damagedArchivesFail()
    {
        const QString archive = path("damaged.qmz");
        writeFile(path("d.txt"), "damage me");
        QCOMPARE(qmtool({"create", archive, path("d.txt")}).status, 0);
        QByteArray bytes = readFile(archive);
        // Flipping the lowest bit of the first byte damages the entry's stored data, which check
        // must report as corruption with status 1.
        bytes[0] = char(bytes[0] ^ 1);
        writeFile(archive, bytes);
        const QmtoolResult checked = qmtool({"check", archive});
        QCOMPARE(checked.status, 1);
        QCOMPARE(checked.err, QByteArray("qmtool archive: The archive file appears to be corrupted\n"));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("help") << QStringList{"--help"} << 0;
        QTest::newRow("subcommand help") << QStringList{"extract", "--help"} << 0;
        QTest::newRow("no subcommand") << QStringList{} << 2;
        QTest::newRow("unknown subcommand") << QStringList{"pack"} << 2;
        QTest::newRow("unknown level") << QStringList{"create", "x.qmz", "--level", "best", "a"} << 2;
        QTest::newRow("unknown option") << QStringList{"list", "--all", "x.qmz"} << 2;
        QTest::newRow("missing destination") << QStringList{"extract", "x.qmz"} << 2;
        QTest::newRow("name and index") << QStringList{"cat", "x.qmz", "a", "--index", "0"} << 2;
        QTest::newRow("too many") << QStringList{"rename", "x.qmz", "a", "b", "c"} << 2;
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        const QmtoolResult result = qmtool(args);
        QCOMPARE(result.status, status);
        // Help goes to standard output with status 0, and usage errors go to standard error with
        // status 2.
        QVERIFY(!(status == 0 ? result.out : result.err).isEmpty());
    }
};

// A QCoreApplication is enough; nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestArchiveCommand)
#include "TestArchiveCommand.moc"
