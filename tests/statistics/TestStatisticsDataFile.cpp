// Statistics data files through the real archive component: what a file holds, the round
// trip of a refresh, replacing an old file, and damaged files of every kind.
#include "platform/Error.h"
#include "platform/Folders.h"
#include "platform/RegionalSettings.h"
#include "statistics/StatisticsDataFile.h"
#include "statistics/StatisticsQueries.h"
#include "support/LicenseLogDatabase.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using qm::archive::TZLBArchive;
using namespace qm::stats;

namespace {

// Flattens rows to program|stamp|peak so lists compare as strings and a failure prints readable
// values; stamps are compared to the second only.
QStringList rowsOf(const QList<TDailyPeak>& rows)
{
    QStringList texts;
    for (const TDailyPeak& row : rows)
        texts << QStringLiteral("%1|%2|%3")
                     .arg(row.program, row.stamp.toString(u"yyyy-MM-dd HH:mm:ss"), QString::number(row.peak));
    return texts;
}

// In table order, as a refresh lists them.
QList<TDailyPeak> sampleRows()
{
    using qm::platform::naiveDateTime;
    // The first row, at midnight, is the one holdsOneEntryWithTheStatisticsText expects to open
    // the saved text, written with its date alone.
    return {{"BETA", naiveDateTime(QDate(2024, 3, 31)), 9},
            {"ALFA", naiveDateTime(QDate(2024, 3, 31), QTime(2, 30)), 4},
            {"ALFA", naiveDateTime(QDate(2024, 3, 29), QTime(8, 0)), 7}};
}

// Fails every change of an archive, as a full disk or a vanished temporary folder would.
class FailingArchive : public TZLBArchive
{
protected:
    // Throwing qm::Error here fails every write that asks for a temporary archive name; the tests
    // then check the target keeps its old bytes.
    void GetTempArchiveName(QString&) override { throw qm::Error(QStringLiteral("No room left")); }
};

} // namespace

class TestStatisticsDataFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function, so each gets a fresh folder; assigning the new QTemporaryDir
    // destroys the previous one, which removes it.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void holdsOneEntryWithTheStatisticsText()
    {
        TZLBArchive archive;
        // The same archive object writes the file and then reopens it for inspection.
        saveStatisticsRows(archive, sampleRows(), path("out.qmz"));
        QVERIFY(archive.OpenArchive(path("out.qmz")));
        QCOMPARE(archive.FileCount(), 1);
        QCOMPARE(archive.EntryName(0), QStringLiteral("qmconcurrentUsers.txt"));
        QBuffer content;
        content.open(QIODevice::ReadWrite);
        archive.ExtractStreamByIndex(content, 0);
        QCOMPARE(content.data(), statisticsTextOf(sampleRows()));
        // Fields end in \xA4 and lines in CRLF; the literal is split so the hex escape does not
        // swallow the digits that follow it.
        QVERIFY(content.data().startsWith("BETA\xA4"
                                          "2024-03-31\xA4"
                                          "9\xA4\r\n"));
        archive.CloseArchive();
        // Hidden files are listed too, so the write must leave nothing but its target in the
        // folder.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.qmz"});
    }

    void aRefreshComesBackInTheOppositeOrder()
    {
        LicenseLogDatabase log;
        // ALFA has two rows on 2024-03-29, which one daily peak takes in, so the six log rows give
        // five refreshed rows.
        log.insert({{"ALFA", "2024-03-29 08:00:00", 3},
                    {"ALFA", "2024-03-29 12:00:00", 7},
                    {"ALFA", "2024-03-31 02:30:00", 2},
                    {"BETA", "2024-03-31 00:00:00", 6},
                    {"BETA", "2024-04-01 23:59:59", 9},
                    {"ÖSTER", "2024-04-01 10:00:00", 1}});
        // An empty program list selects every program, and a minimum peak of 1 keeps even ÖSTER's
        // single user.
        const TStatisticsSelection everything{{}, QDate(2024, 1, 1), QDate(2024, 12, 31), 1};
        const QList<TDailyPeak> refreshed =
            statisticsResult(readDailyPeaks(log.database(), everything), {}).rows;
        QCOMPARE(refreshed.size(), 5);

        TZLBArchive archive;
        saveStatisticsRows(archive, refreshed, path("refresh.qmz"));
        // Loading returns the rows in reverse of the refresh's order, and the test pins that
        // order.
        QStringList reversed = rowsOf(refreshed);
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(rowsOf(loadCustomerFile(archive, path("refresh.qmz")).rows), reversed);
    }

    void noRowsGiveAnEmptyEntry()
    {
        TZLBArchive archive;
        // An empty row list still yields an archive whose entry holds no bytes, and it loads as no
        // rows.
        saveStatisticsRows(archive, {}, path("empty.qmz"));
        QCOMPARE(readStatisticsDataFile(archive, path("empty.qmz")), QByteArray());
        QVERIFY(loadCustomerFile(archive, path("empty.qmz")).rows.isEmpty());
    }

    void readsTheFirstEntryWhateverItsName()
    {
        TZLBArchive archive;
        QBuffer first, second;
        // The entries differ in program and peak, so the rows returned show which entry was read.
        first.setData("X\xA4"
                      "2009-03-26\xA4"
                      "5\xA4\r\n");
        second.setData("Y\xA4"
                       "2009-03-26\xA4"
                       "6\xA4\r\n");
        first.open(QIODevice::ReadOnly);
        second.open(QIODevice::ReadOnly);
        archive.CreateArchive(path("two.qmz"));
        archive.AddStream(QStringLiteral("data.txt"), first);
        // The entry named as saved files name theirs comes second; loading still takes data.txt,
        // the first.
        archive.AddStream(QStringLiteral("qmconcurrentUsers.txt"), second);
        archive.CloseArchive();
        // A date without a time reads back as midnight.
        QCOMPARE(rowsOf(loadCustomerFile(archive, path("two.qmz")).rows),
                 QStringList{"X|2009-03-26 00:00:00|5"});
    }

    void replacesAnOldFileAndKeepsItWhenWritingFails()
    {
        // A target that is no archive at all is replaced outright, not opened or added to.
        writeFile(path("old.qmz"), "old content");
        TZLBArchive archive;
        saveStatisticsRows(archive, sampleRows(), path("old.qmz"));
        QCOMPARE(readStatisticsDataFile(archive, path("old.qmz")), statisticsTextOf(sampleRows()));

        writeFile(path("kept.qmz"), "old content");
        FailingArchive failing;
        QVERIFY_THROWS_EXCEPTION(qm::Error, saveStatisticsRows(failing, sampleRows(), path("kept.qmz")));
        QCOMPARE(readFile(path("kept.qmz")), QByteArray("old content"));
        // A target inside a missing folder raises too, with the working archive.
        QVERIFY_THROWS_EXCEPTION(qm::Error,
                                 saveStatisticsRows(archive, sampleRows(), path("no/such/folder/x.qmz")));
        // Neither failure leaves a file of its own beside the two targets.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"kept.qmz", "old.qmz"}));
        const QStringList leftovers{QStringLiteral("qmz*"), QStringLiteral("VAZ*")};
        // Nor may either failure leave files matching these patterns in the private temporary
        // folder.
        QCOMPARE(QDir(qm::platform::privateTempFolder()).entryList(leftovers, QDir::Files), QStringList());
    }

    // A write killed before its archive was in place leaves it in the temporary folder;
    // the next write removes it.
    void aKilledWritesArchiveGoesWithTheNextWrite()
    {
        // Named to match the qmz* pattern the failing-write test looks for.
        QFile leftover(qm::platform::privateTempFolder() + QStringLiteral("/qmzAbC123"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        // The leftover is backdated an hour before the write that must delete it.
        QVERIFY(leftover.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        leftover.close();
        TZLBArchive archive;
        saveStatisticsRows(archive, sampleRows(), path("new.qmz"));
        QVERIFY(!leftover.exists());
    }

    void damagedFilesRaise_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not an archive") << QByteArray("P\xA4"
                                                      "2009-03-26\xA4"
                                                      "7\xA4\r\n");
        // 4096 zero bytes: a file of some size with no archive structure in it.
        QTest::newRow("zeros") << QByteArray(4096, '\0');
    }

    void damagedFilesRaise()
    {
        QFETCH(QByteArray, bytes);
        writeFile(path("bad.qmz"), bytes);
        TZLBArchive archive;
        QVERIFY_THROWS_EXCEPTION(qm::Error, loadCustomerFile(archive, path("bad.qmz")));
    }

    void everyTruncationRaisesAndEveryFlippedByteIsSurvived()
    {
        TZLBArchive archive;
        saveStatisticsRows(archive, sampleRows(), path("whole.qmz"));
        const QByteArray whole = readFile(path("whole.qmz"));
        // Every prefix, from zero bytes to one byte short of the whole file, must raise.
        for (qsizetype size = 0; size < whole.size(); ++size) {
            writeFile(path("cut.qmz"), whole.left(size));
            QVERIFY_THROWS_EXCEPTION(qm::Error, loadCustomerFile(archive, path("cut.qmz")));
        }
        for (qsizetype at = 0; at < whole.size(); ++at) {
            QByteArray flipped = whole;
            // XOR with 0x5A changes every byte value; a load may succeed or raise qm::Error, but
            // any other exception or a crash fails the test.
            flipped[at] = char(flipped[at] ^ 0x5A);
            writeFile(path("flipped.qmz"), flipped);
            try {
                loadCustomerFile(archive, path("flipped.qmz"));
            } catch (const qm::Error&) {
            }
        }
    }

    // Input beyond the reader's limits is refused with the reason before any row is made
    // of it. Each text starts with a real row, as a file
    // that a bad edit or an attacker blew up would.
    void textsBeyondTheLimitsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        const QByteArray row("P\xA4"
                             "2009-03-26\xA4"
                             "7\xA4\r\n");
        // The spaces make the text exactly one byte larger than maximumStatisticsTextSize.
        QTest::newRow("entry too large")
            << row + QByteArray(maximumStatisticsTextSize + 1 - row.size(), ' ')
            << QStringLiteral("mer än de %1 byte").arg(maximumStatisticsTextSize);
        // After the row's own CRLF line, maximumStatisticsLineCount line feeds add that many empty
        // lines, one more than the limit.
        QTest::newRow("too many lines") << row + QByteArray(maximumStatisticsLineCount, '\n')
                                        << QString::fromUtf8("fler än 1000000 rader");
        QTest::newRow("line too long") << row + QByteArray(maximumStatisticsLineLength + 1, 'x')
                                       << QString::fromUtf8("Rad 2 i datafilen är längre än 1024 tecken");
        // \xFF\xFE is a UTF-16 little-endian byte-order mark; 2*(limit+1) bytes decode to limit+1
        // characters, so the check counts characters, and the mark starts no line of its own.
        QTest::newRow("UTF-16 line too long")
            << "\xFF\xFE" + QByteArray(2 * (maximumStatisticsLineLength + 1), 'x')
            << QString::fromUtf8("Rad 1 i datafilen är längre än 1024 tecken");
    }

    void textsBeyondTheLimitsAreRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        TZLBArchive archive;
        // The raw text is stored as the entry as given, so the limits are met only when reading.
        writeStatisticsDataFile(archive, path("large.qmz"), text);
        try {
            loadCustomerFile(archive, path("large.qmz"));
            // Reaching this line means no qm::Error was raised.
            QFAIL("the text was read");
        } catch (const qm::Error& error) {
            // On failure the actual message is printed.
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
    }

    // A file far larger than any data file is refused by its size, before a byte of it is
    // read: the archive's check sum alone would read a sparse file of gigabytes through.
    void aHugeFileIsRefusedByItsSize()
    {
        QFile huge(path("huge.qmz"));
        // resize to 1 << 30, 1073741824 bytes, makes the file that large without writing its
        // bytes.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 30));
        huge.close();
        TZLBArchive archive;
        try {
            loadCustomerFile(archive, path("huge.qmz"));
            QFAIL("the file was read");
        } catch (const qm::Error& error) {
            QVERIFY2(error.message().startsWith(QString::fromUtf8("Datafilen är 1073741824 byte")),
                     qPrintable(error.message()));
        }
    }

    // The limits themselves are still read: the longest line and the most lines.
    void textsAtTheLimitsAreRead()
    {
        // limit-4 'P's, two separators, the peak and a closing separator make a line of exactly
        // maximumStatisticsLineLength, its date field empty.
        const QByteArray longest = QByteArray(maximumStatisticsLineLength - 4, 'P') + "\xA4\xA4"
                                                                                      "5\xA4";
        QCOMPARE(parseStatisticsText(longest).value(0).peak, 5);
        // Exactly the limit's count of line feeds; each empty line still loads as one row.
        const QByteArray most(maximumStatisticsLineCount, '\n');
        TZLBArchive archive;
        writeStatisticsDataFile(archive, path("most.qmz"), most);
        QCOMPARE(loadCustomerFile(archive, path("most.qmz")).rows.size(), maximumStatisticsLineCount);
    }

    void aMissingFileRaises()
    {
        TZLBArchive archive;
        // A file that does not exist raises rather than loading as no rows.
        QVERIFY_THROWS_EXCEPTION(qm::Error, loadCustomerFile(archive, path("none.qmz")));
    }

private:
    // Valid only after init has made m_folder for the current test.
    QString path(const char* name) const { return m_folder->filePath(QLatin1String(name)); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_GUILESS_MAIN(TestStatisticsDataFile)
#include "TestStatisticsDataFile.moc"
