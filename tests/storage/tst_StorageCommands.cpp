// qmtool storeddata and qmtool versioninfo as scripts use them: outputs, exit statuses
// and messages for good, damaged and wrong input.
#include "support/QmtoolRun.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each test runs qmtool through runQmtool and checks its exit status, its standard output or its
// message. The list and extract tests read the store.sd that initTestCase packs, so they rely on
// that pack having exited with 0.
class TestStorageCommands : public QObject
{
    Q_OBJECT
private:
    // Holds every input and output of the run; all of it goes when the test object is destroyed.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Runs once, before any test. The stored name "Första.txt" checks that a non-ASCII name
    // survives pack and list. The 100000-byte file is far larger than the 10 bytes of "first
    // file".
    void initTestCase()
    {
        writeFile(path("first.txt"), "first file");
        writeFile(path("second.bin"), QByteArray(100000, 'x'));
        // The length 14 is given explicitly because the bytes hold NULs, where construction from a
        // plain char pointer would stop.
        writeFile(path("damaged.sd"), QByteArray("SFP1\x01\0\0\0\x05\0\0\0ab", 14));
        // Each NAME=FILE argument packs FILE under NAME, so the stored name need not match the
        // file on disk.
        QCOMPARE(runQmtool({"storeddata", "pack", "Första.txt=" + path("first.txt"),
                            "second.bin=" + path("second.bin"), "-o", path("store.sd")})
                     .status,
                 0);
    }

    void listShowsNamesAndSizes()
    {
        const QmtoolResult result = runQmtool({"storeddata", "list", path("store.sd")});
        QCOMPARE(result.status, 0);
        // One line per stored file, as the name, a tab and the size in bytes, in the order they
        // were packed. The 10 is the length of "first file".
        QCOMPARE(QString::fromUtf8(result.out), QString::fromUtf8("Första.txt\t10\nsecond.bin\t100000\n"));
    }

    void extractWritesTheFileWhateverTheCase()
    {
        // The name "SECOND.BIN" has to find "second.bin" regardless of case. Nothing creates out/
        // beforehand, so the command must make the folder itself.
        QCOMPARE(
            runQmtool({"storeddata", "extract", path("store.sd"), "SECOND.BIN", path("out/second")}).status,
            0);
        QCOMPARE(readFile(path("out/second")), QByteArray(100000, 'x'));
    }

    // Each row gives the arguments, the expected exit status and the text expectQmtoolFailure
    // looks for. In these rows, failures while working (unreadable, damaged or unknown input) exit
    // with 1, and wrong command lines exit with 2.
    void failuresAndUsageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString store = path("store.sd");
        QTest::newRow("unknown stored name")
            << QStringList{"storeddata", "extract", store, "third", path("x")} << 1 << "no stored file";
        QTest::newRow("damaged StoredData")
            << QStringList{"storeddata", "list", path("damaged.sd")} << 1 << "damaged";
        QTest::newRow("missing StoredData")
            << QStringList{"storeddata", "list", path("none.sd")} << 1 << "Cannot read";
        QTest::newRow("unreadable input file")
            << QStringList{"storeddata", "pack", "a=" + path("none"), "-o", path("y")} << 1 << "Cannot read";
        QTest::newRow("no action") << QStringList{"storeddata"} << 2 << "missing action";
        QTest::newRow("pack without -o") << QStringList{"storeddata", "pack", "a=b"} << 2 << "-o OUT";
        // A stored name with a folder part, here "../a", is refused as a usage error before any
        // file is read.
        QTest::newRow("name with a folder")
            << QStringList{"storeddata", "pack", "../a=" + path("first.txt"), "-o", path("z")} << 2
            << "plain";
        QTest::newRow("extract without OUT")
            << QStringList{"storeddata", "extract", store, "x"} << 2 << "extract";
        QTest::newRow("versioninfo of a missing file")
            << QStringList{"versioninfo", path("none")} << 1 << "cannot read";
        QTest::newRow("versioninfo without a file") << QStringList{"versioninfo"} << 2 << "one FILE";
    }
    void failuresAndUsageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        expectQmtoolFailure(runQmtool(args), status, message);
    }

    // Help is asked for on each subcommand separately, and each must exit with 0.
    void helpOnEveryLevel()
    {
        QCOMPARE(runQmtool({"storeddata", "--help"}).status, 0);
        QCOMPARE(runQmtool({"versioninfo", "--help"}).status, 0);
    }

    void versionInfoPrintsTheFourteenProperties()
    {
        // The file comes from the test data folder fixed at build time through QM_TEST_DATA_DIR.
        const QmtoolResult result =
            runQmtool({"versioninfo", QStringLiteral(QM_TEST_DATA_DIR "/all-strings.exe")});
        QCOMPARE(result.status, 0);
        // Fourteen lines in a fixed order: ten version strings, then the four numbers of the file
        // version, which here agree with FileVersion 2.0.0.0.
        QCOMPARE(QString::fromUtf8(result.out), QString::fromUtf8("CompanyName: Exempel AB\n"
                                                                  "FileDescription: Förloppsfönster\n"
                                                                  "FileVersion: 2.0.0.0\n"
                                                                  "Internalname: Progress\n"
                                                                  "LegalCopyright: Copyright Exempel AB\n"
                                                                  "LegalTradeMarks: Inga\n"
                                                                  "OriginalFilename: DERizudoruRezA3.exe\n"
                                                                  "ProductName: Exempelprodukt\n"
                                                                  "ProductVersion: 2.0.0.0\n"
                                                                  "Comments: Testdata\n"
                                                                  "MajorVersion: 2\n"
                                                                  "MinorVersion: 0\n"
                                                                  "Release: 0\n"
                                                                  "Build: 0\n"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStorageCommands)
#include "tst_StorageCommands.moc"
