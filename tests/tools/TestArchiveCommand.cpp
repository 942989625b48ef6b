// qmtool archive end to end: the real executable, its output, exit statuses and messages.
#include "support/QmtoolRun.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QmtoolResult qmtool(const QStringList& args, const QByteArray& input = {})
{
    return runQmtool(QStringList(QStringLiteral("archive")) + args, input);
}

} // namespace

class TestArchiveCommand : public QObject
{
    Q_OBJECT

private:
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
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith("0\ta.txt\t2000\t") && lines[0].contains("\tdeflated\t"), lines[0]);
        QCOMPARE(lines[1], QByteArray("1\tb.txt\t1\t1\tstored\t71beeff9"));

        const QmtoolResult again = qmtool({"create", archive, path("b.txt")});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains("File already exists"), again.err);

        QCOMPARE(qmtool({"add-stream", archive, "from stdin.txt"}, "piped content").status, 0);
        QCOMPARE(qmtool({"cat", archive, "FROM STDIN.TXT"}).out, QByteArray("piped content"));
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
        writeFile(path("x.txt"), "x2 longer");
        QCOMPARE(qmtool({"update", archive, path("x.txt")}).status, 0);
        QCOMPARE(qmtool({"rename", archive, "x.txt", "dir\\y.txt"}).status, 0);
        QCOMPARE(qmtool({"cat", archive, "dir\\y.txt"}).out, QByteArray("x2 longer"));
        const QmtoolResult missing = qmtool({"delete", archive, "dir\\y.txt", "nothing"});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains("nothing: File not found in archive"), missing.err);
        QCOMPARE(qmtool({"list", archive}).out, QByteArray());
    }

    void damagedArchivesFail()
    {
        const QString archive = path("damaged.qmz");
        writeFile(path("d.txt"), "damage me");
        QCOMPARE(qmtool({"create", archive, path("d.txt")}).status, 0);
        QByteArray bytes = readFile(archive);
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
        QVERIFY(!(status == 0 ? result.out : result.err).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestArchiveCommand)
#include "TestArchiveCommand.moc"
