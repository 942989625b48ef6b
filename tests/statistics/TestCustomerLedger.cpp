// Customers' data files at the vendor: the second entry through real archives, files
// without it or with a damaged one, and the ledger's merge, names, percent and trend.
#include "platform/RegionalSettings.h"
#include "statistics/CustomerFiles.h"
#include "statistics/CustomerLedger.h"
#include "statistics/OverviewCsv.h"

#include <QTemporaryDir>
#include <QTest>

using qm::archive::TZLBArchive;
using qm::platform::naiveDateTime;
using namespace qm::stats;

namespace {

// Every row built here is stamped 08:00 on its day, so tests that need other times within a day
// build their TDailyPeak values directly instead.
TDailyPeak row(const QString& program, QDate day, int peak)
{
    return {program, naiveDateTime(day, QTime(8, 0)), peak};
}

// `count` days from `first`, the peak of each given by `peakOf(i)`.
QList<TDailyPeak> days(const QString& program, QDate first, int count, const std::function<int(int)>& peakOf)
{
    QList<TDailyPeak> rows;
    for (int i = 0; i < count; ++i)
        rows << row(program, first.addDays(i), peakOf(i));
    return rows;
}

// The modification time defaults to 2024-01-01 UTC, older than every entry time used below. Only
// the tests that give it decide which file is newer by this time. The trailing brace leaves the
// last member value-initialized.
TCustomerFile file(const QString& path, QList<TDailyPeak> rows, std::optional<TCustomerInfo> info = {},
                   QDateTime modified = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC))
{
    return {path, modified, std::move(rows), std::move(info), {}};
}

// The version, date form, data provider and selection stay default, so only tests that set them
// compare them.
TCustomerInfo infoOf(const QString& customer, const QDateTime& written, const TCapacities& capacities = {})
{
    TCustomerInfo info;
    info.customer = customer;
    info.written = written;
    info.capacities = capacities;
    return info;
}

// Noon UTC keeps the written moment well inside its day whatever zone reads it.
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC);
}

} // namespace

class TestCustomerLedger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh temporary folder for each test function lets tests reuse file names such as
    // "damaged.qmz" without seeing another test's files.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    // Every character the entry gives a meaning survives, and the designed first entry
    // stays exactly what a file without the second entry holds.
    void secondEntryRoundTripsBesideTheUnchangedFirst()
    {
        // The text holds the separators '=' and ';', a CR LF pair, a backslash followed by 'x' as
        // in an escape, a tab and non-ASCII letters, so each must be escaped on writing and
        // restored on reading.
        const QString hostile = QStringLiteral("A=B;C\r\nD\\x\tÅÄÖ\u00A4\u4E2D");
        TCustomerInfo info = infoOf(QStringLiteral("Kund=;\r\nÖrebro\\"), utc(2026, 11, 30),
                                    {{hostile, 30}, {QStringLiteral("QMPERSONAL"), 7}});
        info.version = QStringLiteral("1.1.0");
        info.dateForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        info.dataProvider = QStringLiteral("Sjukhus.udl");
        info.selection = {
            {hostile, QStringLiteral("QMPERSONAL")}, QDate(2026, 10, 1), QDate(2026, 10, 31), 3};
        const QList<TDailyPeak> rows = {row(QStringLiteral("QMPERSONAL"), QDate(2026, 10, 2), 5)};

        TZLBArchive archive;
        // The same rows are saved once with the second entry and once without. Their first entries
        // must then be byte-for-byte equal, so older readers see no difference.
        saveStatisticsRows(archive, rows, path("with.qmz"), info);
        saveStatisticsRows(archive, rows, path("without.qmz"));
        QCOMPARE(readStatisticsDataFile(archive, path("with.qmz")),
                 readStatisticsDataFile(archive, path("without.qmz")));

        const TCustomerFile read = readCustomerFile(archive, path("with.qmz"));
        QCOMPARE(read.infoProblems, QStringList());
        QVERIFY(read.info);
        // The whole struct is compared, so version, date form, data provider, selection and both
        // capacities must all come back unchanged.
        QCOMPARE(*read.info, info);
        QCOMPARE(read.rows.size(), 1);
    }

    void fileWithoutSecondEntryReadsAsBefore()
    {
        TZLBArchive archive;
        const QList<TDailyPeak> rows = {row(QStringLiteral("ALFA"), QDate(2026, 10, 2), 5)};
        saveStatisticsRows(archive, rows, path("designed.qmz"));
        const TCustomerFile read = readCustomerFile(archive, path("designed.qmz"));
        QVERIFY(!read.info);
        QCOMPARE(read.infoProblems, QStringList());
        // With no second entry, the rows must equal a plain parse of the first entry's text, with
        // nothing added or dropped.
        QCOMPARE(read.rows, parseStatisticsText(readStatisticsDataFile(archive, path("designed.qmz"))));
    }

    // Each row gives raw entry bytes, the customer still expected to be read (empty when no info
    // survives) and a word that the single problem text must contain. A broken line before or
    // after the customer line does not lose the customer in the "no equals", "bad capacity" and
    // "bad date" rows. A broken customer line itself ("cut escape", "bad hex") leaves no info at
    // all.
    void damagedSecondEntry_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not UTF-8") << QByteArray("customer=G\xF6teborg\r\n") << QString() << "inte UTF-8";
        // One byte over maximumCustomerInfoSize is enough to refuse the entry whole.
        QTest::newRow("too large") << QByteArray(maximumCustomerInfoSize + 1, 'x') << QString()
                                   << "större än";
        QTest::newRow("no equals") << QByteArray("customer=Kund\r\nskräp\r\n") << "Kund"
                                   << "Rad 2";
        QTest::newRow("cut escape") << QByteArray("customer=Kund\\\r\n") << QString() << "ofullständig";
        QTest::newRow("bad hex") << QByteArray("customer=K\\xZZ\r\n") << QString() << "ofullständig";
        QTest::newRow("bad capacity") << QByteArray("capacity=-5;ALFA\r\ncustomer=Kund\r\n") << "Kund"
                                      << "licenser";
        QTest::newRow("bad date") << QByteArray("first=2026-02-30\r\ncustomer=Kund\r\n") << "Kund"
                                  << "datum";
    }

    // The rows are read whatever is wrong with the second entry, and the reason is named.
    void damagedSecondEntry()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, customer);
        QFETCH(QString, problem);
        TZLBArchive archive;
        // The raw bytes are written as the second entry directly, bypassing the encoder, so
        // malformed text actually reaches the reader.
        writeStatisticsDataFile(archive, path("damaged.qmz"),
                                statisticsTextOf({row(QStringLiteral("ALFA"), QDate(2026, 10, 2), 5)}),
                                entry);
        const TCustomerFile read = readCustomerFile(archive, path("damaged.qmz"));
        QCOMPARE(read.rows.size(), 1);
        // An absent info is compared as an empty customer, so the data rows with an empty customer
        // demand that no info is kept at all.
        QCOMPARE(read.info ? read.info->customer : QString(), customer);
        QCOMPARE(read.infoProblems.size(), 1);
        QVERIFY2(read.infoProblems.first().contains(problem), qPrintable(read.infoProblems.first()));
    }

    // Of many files, one that cannot be read is skipped and one whose second entry is
    // damaged gives its rows; one message names both, each with its reasons.
    void readingNamesUnreadableFilesAndFilesReadInPart()
    {
        TZLBArchive archive;
        // Three files: one with a damaged second entry, one whole, and one that is plain text and
        // no archive.
        writeStatisticsDataFile(archive, path("skadad.qmz"),
                                statisticsTextOf({row(QStringLiteral("ALFA"), QDate(2026, 10, 2), 5)}),
                                "customer=Kund\r\nskräp\r\n");
        saveStatisticsRows(archive, {row(QStringLiteral("BETA"), QDate(2026, 10, 2), 3)}, path("hel.qmz"),
                           infoOf(QStringLiteral("Hel"), utc(2026, 11, 1)));
        QFile broken(path("trasig.qmz"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("inget arkiv") > 0);
        broken.close();

        const TCustomerFilesReading reading =
            readCustomerFiles({path("skadad.qmz"), path("hel.qmz"), path("trasig.qmz")});
        // Two rows, one each from the damaged and the whole file; the file that is no archive adds
        // none and is listed as unreadable.
        QCOMPARE(reading.ledger.rows().size(), 2);
        // The damaged entry's first line still names the customer "Kund", so its row is filed
        // under that name.
        QCOMPARE(reading.ledger.customerRows(QStringLiteral("Kund")).size(), 1);
        QCOMPARE(reading.unreadable.size(), 1);
        QCOMPARE(reading.partlyRead.size(), 1);
        QCOMPARE(reading.partlyRead[0].path, path("skadad.qmz"));
        QCOMPARE(reading.partlyRead[0].reasons.size(), 1);
        // The message separates lines with '\r'. Unreadable files come first, then files read in
        // part, each heading followed by a blank line. Files are named without their folder.
        const QStringList lines = customerFilesMessage(reading).split(u'\r');
        const QStringList expected = {
            QStringLiteral("Följande filer kunde inte läsas och visas inte:"),
            QString(),
            QStringLiteral("trasig.qmz: ") + reading.unreadable[0].reason,
            QString(),
            QStringLiteral("Följande filer kunde inte läsas helt; filernas rader visas:"),
            QString(),
            QStringLiteral("skadad.qmz: ") + reading.partlyRead[0].reasons[0]};
        QCOMPARE(lines, expected);
        // When every file is read whole, the message is empty, so a caller can show it only when
        // non-empty.
        QCOMPARE(customerFilesMessage(readCustomerFiles({path("hel.qmz")})), QString());
    }

    // A date no form reads costs its row the day, as the designed reader has it; the
    // reading says so, as reading the file alone does.
    void datesReadWithoutCertaintyAreNamed()
    {
        TZLBArchive archive;
        // Of the two rows, only the second day's date is replaced with text that no date form
        // reads.
        QByteArray text = statisticsTextOf({row(QStringLiteral("ALFA"), QDate(2026, 10, 2), 5),
                                            row(QStringLiteral("ALFA"), QDate(2026, 10, 3), 6)});
        const QByteArray day =
            QDate(2026, 10, 3).toString(qm::platform::RegionalSettings().shortDateFormat()).toUtf8();
        QVERIFY(text.contains(day));
        writeStatisticsDataFile(archive, path("datum.qmz"), text.replace(day, "den tredje"));

        const TCustomerFilesReading reading = readCustomerFiles({path("datum.qmz")});
        // With no second entry and no period in the name, the customer is the file name. Both rows
        // are still kept, the unreadable one on 1899-12-30.
        QCOMPARE(reading.ledger.customerRows(QStringLiteral("datum.qmz")).size(), 2);
        QCOMPARE(reading.partlyRead.size(), 1);
        // The reason given by the multi-file reading is exactly the date warning that loading the
        // file alone puts in its origin.
        QCOMPARE(
            reading.partlyRead[0].reasons,
            QStringList{std::get<TCustomerFileOrigin>(loadCustomerFile(archive, path("datum.qmz")).origin)
                            .dateWarning});
        QVERIFY(reading.partlyRead[0].reasons[0].contains(u"1899-12-30"));
    }

    // The entry's customer wins over the file name. Otherwise the name between
    // "qmconcurrentUsers-" and a month, ISO week, day or day span before ".qmz" is used: the
    // prefix in any case, hyphens inside allowed as in "Ö-län". Any other name gives the whole
    // file name.
    void customerIsNamedByEntryThenFileName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("entryName");
        QTest::addColumn<QString>("customer");
        QTest::newRow("entry wins") << "qmconcurrentUsers-Fil-2026-11.qmz"
                                    << "Kund AB"
                                    << "Kund AB";
        QTest::newRow("month") << "qmconcurrentUsers-Norra Sjukhuset-2026-11.qmz"
                               << ""
                               << "Norra Sjukhuset";
        QTest::newRow("week") << "qmconcurrentUsers-Ö-län-2026-W05.qmz"
                              << ""
                              << "Ö-län";
        QTest::newRow("day") << "QMCONCURRENTUSERS-a-2026-11-05.qmz"
                             << ""
                             << "a";
        QTest::newRow("span") << "qmconcurrentUsers-b-2026-11-01_2026-11-20.qmz"
                              << ""
                              << "b";
        QTest::newRow("no period") << "qmconcurrentUsers-c.qmz"
                                   << ""
                                   << "qmconcurrentUsers-c.qmz";
        QTest::newRow("other name") << "stats.qmz"
                                    << ""
                                    << "stats.qmz";
    }

    void customerIsNamedByEntryThenFileName()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, entryName);
        QFETCH(QString, customer);
        const std::optional<TCustomerInfo> info =
            entryName.isEmpty() ? std::nullopt : std::optional(infoOf(entryName, utc(2026, 1, 1)));
        // The "/in/" folder shows that only the file name, not the path, becomes the customer.
        QCOMPARE(customerOfFile(file(QStringLiteral("/in/") + fileName, {}, info)), customer);
    }

    // Monthly files of one customer are merged; for a day both hold, the newer file wins,
    // whatever order they are added in; files without an entry are as new as their
    // modification time.
    void newerFileWinsTheDaysBothHold()
    {
        // Worked case for October 31, held by all three files. "nov" (written 2026-12-01) has 9,
        // "oct" (2026-11-01) has 50, and the file without an entry (modified 2026-10-01, customer
        // "K" from its name) has 70. The newest gives 9. The days merged are October 30, 31 and
        // November 1, so 3 days and a highest peak of 9.
        const QDate day(2026, 10, 31);
        TCustomerLedger ledger;
        // The newest file is added first, so its win cannot come from being added last.
        ledger.add(file(QStringLiteral("nov.qmz"), {row("ALFA", day, 9), row("ALFA", day.addDays(1), 4)},
                        infoOf("K", utc(2026, 12, 1))));
        ledger.add(file(QStringLiteral("oct.qmz"), {row("ALFA", day.addDays(-1), 2), row("ALFA", day, 50)},
                        infoOf("K", utc(2026, 11, 1))));
        ledger.add(file(QStringLiteral("qmconcurrentUsers-K-2026-09.qmz"), {row("ALFA", day, 70)},
                        std::nullopt, utc(2026, 10, 1)));
        const QList<TCustomerProgramRow> rows = ledger.rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].customer, QStringLiteral("K"));
        QCOMPARE(rows[0].first, day.addDays(-1));
        QCOMPARE(rows[0].last, day.addDays(1));
        QCOMPARE(rows[0].sizing.days, 3);
        QCOMPARE(rows[0].sizing.highest, 9);
    }

    // A customer's merged rows keep each day's moment from the row that wins the day: the
    // newer file's, and of a day a file holds twice, the row of the higher peak.
    void customerRowsKeepTheWinningRowsMoment()
    {
        // The new file holds day+1 twice (peaks 3 and 6); the old file holds day and day+1 (peak
        // 7).
        const QDate day(2026, 10, 1);
        const auto at = [](QDate date, QTime time) {
            return naiveDateTime(date, time);
        };
        TCustomerLedger ledger;
        ledger.add(file(QStringLiteral("new.qmz"),
                        {{"ALFA", at(day.addDays(1), QTime(13, 45, 10)), 3},
                         {"ALFA", at(day.addDays(1), QTime(7, 0, 0)), 6},
                         {"BETA", at(day, QTime(10, 0, 0)), 1}},
                        infoOf("K", utc(2026, 11, 1))));
        ledger.add(
            file(QStringLiteral("old.qmz"),
                 {{"ALFA", at(day, QTime(8, 15, 30)), 5}, {"ALFA", at(day.addDays(1), QTime(9, 0)), 7}},
                 infoOf("K", utc(2026, 10, 2))));
        // Day from the old file, which alone holds it. Day+1 from the new file at 07:00 with 6,
        // its higher peak, even though the old file's 7 is higher. The list is ordered by program,
        // then day, as the comparison demands.
        const QList<TDailyPeak> expected = {{"ALFA", at(day, QTime(8, 15, 30)), 5},
                                            {"ALFA", at(day.addDays(1), QTime(7, 0, 0)), 6},
                                            {"BETA", at(day, QTime(10, 0, 0)), 1}};
        QCOMPARE(ledger.customerRows("K"), expected);
    }

    // Licences owned: the customer's newest file with numbers, unless the vendor typed
    // another for that customer; the same program at another customer keeps its own.
    void capacityFromNewestFileUnlessVendorTypedOne()
    {
        // A's newer file (February, 20 licences) beats its older one (January, 80). The older file
        // has no rows, so it adds no row of its own.
        TCustomerLedger ledger;
        ledger.add(file("a1.qmz", {row("ALFA", QDate(2026, 1, 1), 40)},
                        infoOf("A", utc(2026, 2, 1), {{"ALFA", 20}})));
        ledger.add(file("a0.qmz", {}, infoOf("A", utc(2026, 1, 1), {{"ALFA", 80}})));
        ledger.add(file("b.qmz", {row("ALFA", QDate(2026, 1, 1), 40)},
                        infoOf("B", utc(2026, 2, 1), {{"ALFA", 20}})));
        ledger.add(file("c.qmz", {row("ALFA", QDate(2026, 1, 1), 40)}, infoOf("C", utc(2026, 2, 1))));
        // rows() takes the vendor's typed numbers per customer and program; only B has one here.
        const QList<TCustomerProgramRow> rows = ledger.rows({{"B", {{"ALFA", 50}}}});
        QCOMPARE(rows.size(), 3);
        // Rows come in customer order A, B, C. A: peak 40 of 20 licences is 200 percent and over
        // capacity.
        QCOMPARE(rows[0].sizing.capacity, 20);
        QCOMPARE(rows[0].sizing.peakPercent, 200);
        QVERIFY(rows[0].overCapacity());
        // B's file says 20 but the vendor's 50 wins: 40 of 50 is 80 percent, not over.
        QCOMPARE(rows[1].sizing.capacity, 50);
        QCOMPARE(rows[1].sizing.peakPercent, 80);
        QVERIFY(!rows[1].overCapacity());
        // C's file gives no number, so there is no percent and the row never counts as over
        // capacity.
        QCOMPARE(rows[2].sizing.capacity, std::nullopt);
        QCOMPARE(rows[2].sizing.peakPercent, std::nullopt);
        QVERIFY(!rows[2].overCapacity());
    }

    // Trend is (recent peak − earlier peak) / earlier peak as a percent. Growing: earlier 20,
    // recent 30, (30−20)/20 = 50. Shrinking: (30−60)/60 = −50. With 90 days no earlier day exists,
    // so no trend. One earlier day already gives one. An earlier peak of 0 gives no trend instead
    // of a division by zero.
    void trendComparesTheLastNinetyDaysWithTheNinetyBefore_data()
    {
        QTest::addColumn<int>("dayCount");
        QTest::addColumn<int>("earlierPeak");
        QTest::addColumn<std::optional<int>>("trend");
        QTest::newRow("growing") << 180 << 20 << std::optional(50);
        QTest::newRow("no earlier day") << 90 << 20 << std::optional<int>();
        QTest::newRow("one earlier day") << 91 << 20 << std::optional(50);
        QTest::newRow("earlier at zero") << 180 << 0 << std::optional<int>();
        QTest::newRow("shrinking") << 180 << 60 << std::optional(-50);
    }

    // The recent 90 days peak at 30, the days before at `earlierPeak`.
    void trendComparesTheLastNinetyDaysWithTheNinetyBefore()
    {
        QFETCH(int, dayCount);
        QFETCH(int, earlierPeak);
        QFETCH(std::optional<int>, trend);
        TCustomerLedger ledger;
        // Day i belongs to the earlier part while i < dayCount − trendWindowDays. With 180 days
        // that is days 0 to 89; with 91 days it is day 0 alone.
        ledger.add(file("k.qmz", days("ALFA", QDate(2026, 1, 1), dayCount, [&](int i) {
                            return i < dayCount - trendWindowDays ? earlierPeak : 30;
                        })));
        QCOMPARE(ledger.rows().first().trendPercent, trend);
        // A falling trend is written as a number, not as text.
        const QString csv = csvLines(customerRowsCsv(ledger.rows()), QStringLiteral("\n"));
        QVERIFY2(csv.endsWith(u';' + (trend ? QString::number(*trend) : QString()) + u'\n'), qPrintable(csv));
    }

private:
    QString path(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder;
};

QTEST_GUILESS_MAIN(TestCustomerLedger)
#include "TestCustomerLedger.moc"
