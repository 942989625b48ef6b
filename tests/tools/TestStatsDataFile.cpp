// qmtool stats --write and --read end to end: the real executable on the demo database.
#include "support/QmtoolRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QList<QByteArray> lines(const QByteArray& text)
{
    return text.split('\n');
}

} // namespace

class TestStatsDataFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QString dataLink() const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quellmar/Data Links/demo.udl");
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QmtoolResult made = runQmtool({"demo-database", path("demo.db"), "--data-link", "demo"});
        QVERIFY2(made.status == 0, made.err.constData());
        QVERIFY(QFile::exists(dataLink()));
    }

    void writtenFileReadsBackInTheOppositeOrder()
    {
        const QStringList selection{"--udl", dataLink(), "--from", "2024-01-01", "--to", "2024-03-31"};
        const QmtoolResult printed = runQmtool(QStringList{"stats"} + selection);
        QCOMPARE(printed.status, 0);
        QVERIFY(lines(printed.out).size() > 10);

        const QmtoolResult written =
            runQmtool(QStringList{"stats"} + selection + QStringList{"--write", path("out.qmz")});
        QVERIFY2(written.status == 0, written.err.constData());
        QCOMPARE(written.out, QByteArray());

        const QmtoolResult read = runQmtool({"stats", "--read", path("out.qmz")});
        QVERIFY2(read.status == 0, read.err.constData());
        QList<QByteArray> expected = lines(printed.out.chopped(1));
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(lines(read.out.chopped(1)), expected);
    }

    void failuresAndMisuse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing file")
            << QStringList{"--read", path("none.qmz")} << 1 << QByteArray("cannot read");
        QTest::newRow("not an archive")
            << QStringList{"--read", path("demo.db")} << 1 << QByteArray("cannot read");
        QTest::newRow("read with a database") << QStringList{"--read", path("x.qmz"), "--udl", dataLink()}
                                              << 2 << QByteArray("no other option");
        QTest::newRow("read without a file")
            << QStringList{"--read", ""} << 2 << QByteArray("no other option");
        QTest::newRow("write into no folder")
            << QStringList{"--udl", dataLink(), "--write", path("no/such/out.qmz")} << 1
            << QByteArray("cannot write");
    }

    void failuresAndMisuse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        const QmtoolResult result = runQmtool(QStringList{"stats"} + args);
        QCOMPARE(result.status, status);
        QVERIFY2(result.err.contains(message), result.err.constData());
        QCOMPARE(result.out, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestStatsDataFile)
#include "TestStatsDataFile.moc"
