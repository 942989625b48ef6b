// The statistics text must match, byte for byte, what a Windows system of the same
// language writes, and its reader must take every line it is given without failing and
// read each file's dates in the form its writer used. The
// writer follows the system's regional settings, so this test runs under the Swedish,
// English and German locales; each run checks the rows of its own locale.
#include "platform/AnsiCodePage.h"
#include "platform/Error.h"
#include "platform/PrintableText.h"
#include "statistics/DateTimeValue.h"
#include "statistics/StatisticsText.h"

#include <QTest>

using namespace qm::stats;

namespace {

// Builds an expected stamp from date and time parts, with the time defaulting to midnight. It goes
// through the same naiveDateTime call the statistics code uses, so QCOMPARE on stamps compares
// values built the same way.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return qm::platform::naiveDateTime(QDate(y, m, d), QTime(h, min, s));
}

// The date the reader gives when a date field does not convert. The defaults rows below expect it
// for an empty line, a single field, an impossible day or hour, and a date with words after it.
const QDateTime dayZero = at(1899, 12, 30);

// Renders rows as program|stamp|peak, one per line and with seconds included, so a mismatch in any
// field shows in the failure message as readable text.
QString dump(const QList<TDailyPeak>& rows)
{
    QStringList lines;
    for (const TDailyPeak& row : rows)
        lines << QStringLiteral("%1|%2|%3")
                     .arg(row.program, row.stamp.toString(u"yyyy-MM-dd HH:mm:ss"), QString::number(row.peak));
    return lines.join(u'\n');
}

} // namespace

// Each data-driven slot pairs a _data table with its test. Rows that depend on the writer's locale
// are skipped in the runs of the other locales, while the reader tests build their own format from
// a named locale and run in every run.
class TestStatisticsText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a locale, one peak and the exact bytes the writer must give for it. Every
    // field, the last included, ends with the separator byte, and the line ends with CR LF.
    void writesTheWindowsBytesOfTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<TDailyPeak>("row");
        QTest::addColumn<QByteArray>("line");
        const TDailyPeak sample{QStringLiteral("P"), at(2009, 3, 26, 10, 23, 45), 7};
        const TDailyPeak midnight{QStringLiteral("P"), at(2009, 3, 26), 7};
        // Swedish writes year-month-day with a 24-hour time, English writes M/d/yyyy with a
        // 12-hour time and AM or PM, and German writes dd.MM.yyyy.
        QTest::newRow("Swedish") << "sv_SE" << sample
                                 << QByteArray("P\xA4"
                                               "2009-03-26 10:23:45\xA4"
                                               "7\xA4\r\n");
        QTest::newRow("English") << "en_US" << sample
                                 << QByteArray("P\xA4"
                                               "3/26/2009 10:23:45 AM\xA4"
                                               "7\xA4\r\n");
        QTest::newRow("German") << "de_DE" << sample
                                << QByteArray("P\xA4"
                                              "26.03.2009 10:23:45\xA4"
                                              "7\xA4\r\n");
        // 22:05 shows the 12-hour English form: 22 - 12 = 10, so the line reads 10:05:00 PM, with
        // seconds even when they are zero.
        QTest::newRow("English afternoon")
            << "en_US" << TDailyPeak{QStringLiteral("P"), at(2009, 3, 26, 22, 5), 7}
            << QByteArray("P\xA4"
                          "3/26/2009 10:05:00 PM\xA4"
                          "7\xA4\r\n");
        // A stamp at exactly midnight is written as its date alone, in each locale's date form.
        // The row one second past midnight shows that any other time keeps its full time of day.
        QTest::newRow("midnight has no time, Swedish") << "sv_SE" << midnight
                                                       << QByteArray("P\xA4"
                                                                     "2009-03-26\xA4"
                                                                     "7\xA4\r\n");
        QTest::newRow("midnight has no time, German") << "de_DE" << midnight
                                                      << QByteArray("P\xA4"
                                                                    "26.03.2009\xA4"
                                                                    "7\xA4\r\n");
        QTest::newRow("one second past midnight")
            << "sv_SE" << TDailyPeak{QStringLiteral("P"), at(2009, 3, 26, 0, 0, 1), 7}
            << QByteArray("P\xA4"
                          "2009-03-26 00:00:01\xA4"
                          "7\xA4\r\n");
        // Å, Ö and € each become one code-page byte, and a negative count is written with its
        // minus sign, not refused.
        QTest::newRow("code page letters and negative count")
            << "sv_SE" << TDailyPeak{QStringLiteral("Åsa-Öl€"), at(2009, 3, 26), -3}
            << QByteArray("\xC5sa-\xD6l\x80\xA4"
                          "2009-03-26\xA4-3\xA4\r\n");
        // Once a letter is outside the code page, the whole line switches to UTF-8 after the EF BB
        // BF mark. The separator itself then takes two bytes, so every byte of the line changes,
        // not just the letter's.
        QTest::newRow("letter outside the code page: UTF-8 with a mark")
            << "sv_SE" << TDailyPeak{QStringLiteral("Ł"), at(2009, 3, 26), 1}
            << QByteArray("\xEF\xBB\xBF\xC5\x81\xC2\xA4"
                          "2009-03-26\xC2\xA4"
                          "1\xC2\xA4\r\n");
    }

    void writesTheWindowsBytesOfTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(TDailyPeak, row);
        QFETCH(QByteArray, line);
        // The writer follows QLocale::system(), so a row can only be checked in the run started
        // under its own locale.
        if (QLocale::system().name() != locale)
            QSKIP("written in another locale's run");
        QCOMPARE(statisticsTextOf({row}), line);
    }

    void writesRowsInTheirOrderAndNothingForNoRows()
    {
        // No rows give no bytes at all, not even a lone line break.
        QCOMPARE(statisticsTextOf({}), QByteArray());
        // Splitting at LF leaves the CR on each line and one empty part after the final break, so
        // two rows give three parts. B, written before A although its date is later, shows that
        // the writer keeps the given order and does not sort.
        const QList<QByteArray> lines =
            statisticsTextOf({{"B", at(2009, 3, 27), 2}, {"A", at(2009, 3, 26), 1}}).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("B\xA4") && lines[0].endsWith("\xA4"
                                                                  "2\xA4\r"));
        QVERIFY(lines[1].startsWith("A\xA4") && lines[1].endsWith("\xA4"
                                                                  "1\xA4\r"));
        QCOMPARE(lines[2], QByteArray());
    }

    void readsBackWhatItWrote()
    {
        // The round trip covers a non-code-page-ASCII letter, a bare midnight, the last second of
        // a day, and 02:30 on the night the clocks move forward in Stockholm. That last moment
        // must come back unchanged and not be moved by any zone rule.
        const QList<TDailyPeak> rows{{"Öga", at(2009, 3, 26, 10, 23, 45), 7},
                                     {"P", at(2009, 3, 27), 1},
                                     {"Q", at(1999, 12, 31, 23, 59, 59), 1000},
                                     {"R", at(2024, 3, 31, 2, 30), 0}};
        QCOMPARE(dump(parseStatisticsText(statisticsTextOf(rows))), dump(rows));
    }

    // The format has no escape, so whatever the reader gives a meaning must never reach a
    // file: either the identifier is refused by name or the file reads back as written.
    void anIdentifierReadsBackAsWrittenOrIsRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a forged row after CR LF") << QStringLiteral("P\r\nZ¤2024-01-01¤999¤") << true;
        QTest::newRow("CR") << QStringLiteral("A\rB") << true;
        QTest::newRow("LF") << QStringLiteral("A\nB") << true;
        QTest::newRow("separator") << QStringLiteral("A¤B") << true;
        QTest::newRow("leading blank") << QStringLiteral(" A") << true;
        QTest::newRow("trailing blank") << QStringLiteral("A ") << true;
        QTest::newRow("trailing tab") << QStringLiteral("A\t") << true;
        QTest::newRow("leading escape") << QStringLiteral("\x1b[31mA") << true;
        QTest::newRow("blank inside") << QStringLiteral("Min app") << false;
        QTest::newRow("tab inside") << QStringLiteral("A\tB") << false;
        QTest::newRow("escape inside") << QStringLiteral("A\x1b]0;T\aB") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void anIdentifierReadsBackAsWrittenOrIsRefused()
    {
        QFETCH(QString, program);
        QFETCH(bool, refused);
        // The identifier sits between two ordinary rows, so a forged or split row would change the
        // row count or the neighbours in the dump.
        const QList<TDailyPeak> rows{
            {"A", at(2024, 1, 1), 1}, {program, at(2024, 1, 2, 10, 0), 2}, {"B", at(2024, 1, 3), 3}};
        // Either outcome passes, but only the one the row names: a clean read must equal what was
        // written, and a refusal must quote the identifier, run through printable(), between
        // double quotes.
        try {
            const QList<TDailyPeak> read = parseStatisticsText(statisticsTextOf(rows));
            QVERIFY(!refused);
            QCOMPARE(dump(read), dump(rows));
        } catch (const qm::Error& error) {
            QVERIFY2(refused, qPrintable(error.message()));
            QVERIFY(error.message().contains(u'"' + qm::platform::printable(program) + u'"'));
        }
    }

    // Programs the code page cannot hold would all be written as "?" and read back as one;
    // a first identifier whose bytes look like a byte-order mark would change how the whole
    // file is decoded. Both go into UTF-8 with a mark; a text the code page holds does not.
    void identifiersBeyondTheCodePageReadBackAsThemselves_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<bool>("marked");
        QTest::newRow("two other scripts") << QStringList{"Программа", "程序"} << true;
        QTest::newRow("a symbol") << QStringList{"A→B"} << true;
        QTest::newRow("code page only") << QStringList{"Åsa", "€uro"} << false;
        QTest::newRow("first identifier reads as a UTF-8 mark") << QStringList{"ï»¿P"} << true;
        QTest::newRow("first identifier reads as a UTF-16 mark") << QStringList{"ÿþP", "þÿP"} << true;
        // Letters that spell a mark matter only in the first identifier, because only the start of
        // the file is checked for a mark. The same letters later stay in the code page.
        QTest::newRow("a mark's letters later") << QStringList{"P", "ÿþP"} << false;
    }

    void identifiersBeyondTheCodePageReadBackAsThemselves()
    {
        QFETCH(QStringList, programs);
        QFETCH(bool, marked);
        QList<TDailyPeak> rows;
        // Counts 1, 2, … keep rows with equal stamps apart in the dump.
        for (const QString& program : programs)
            rows.append({program, at(2024, 1, 2), int(rows.size()) + 1});
        // The text is written with windows-1252 named outright, but read with the system locale's
        // format. The mark is what has to make the reader decode it as UTF-8.
        const QByteArray bytes = statisticsTextOf(rows, "windows-1252");
        QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), marked);
        QCOMPARE(dump(parseStatisticsText(bytes, TStatisticsTextFormat::forLocale(QLocale::system()))),
                 dump(rows));
    }

    // What the writer writes, the reader reads: under the same limits (here just below
    // what three rows need, in place of the reader's 64 MiB, million lines and 1024
    // characters) the writer refuses with the reader's reason whatever the reader refuses.
    void writesNothingTheReaderWouldRefuse()
    {
        // The program BB and the count 22 make the middle line the longest, so lowering the line
        // length by one refuses that line alone.
        const QList<TDailyPeak> rows{
            {"A", at(2024, 1, 1), 1}, {"BB", at(2024, 1, 2, 10, 0), 22}, {"C", at(2024, 1, 3), 3}};
        const QByteArray written = statisticsTextOf(rows);
        // Line lengths are counted in bytes, each less its CR; the empty part after the last break
        // counts as -1 and never wins.
        qsizetype longestLine = 0;
        for (const QByteArray& line : written.split('\n'))
            longestLine = std::max(longestLine, line.size() - 1); // less its CR
        // These are the smallest limits at which the written text still reads: its own size, its
        // three lines and its longest line.
        const TStatisticsTextLimits exact{written.size(), rows.size(), longestLine};
        struct Case
        {
            TStatisticsTextLimits limits;
            const char* reason;
        };
        // Each case lowers exactly one limit by one. Its reason is a fragment of the Swedish
        // message expected; for example, 3 lines less one gives a limit of 2, and the message
        // names "fler än 2 rader".
        const Case beyond[] = {{{exact.size - 1, exact.lineCount, exact.lineLength}, "mer än de"},
                               {{exact.size, exact.lineCount - 1, exact.lineLength}, "fler än 2 rader"},
                               {{exact.size, exact.lineCount, exact.lineLength - 1}, "är längre än"}};
        TStatisticsTextFormat format = TStatisticsTextFormat::forLocale();
        for (const Case& refused : beyond) {
            format.limits = refused.limits;
            // The reader refuses first, which shows the lowered limit really is exceeded. The
            // writer must then refuse with the same reason, so returning from it is a failure.
            QVERIFY_THROWS_EXCEPTION(qm::Error, parseStatisticsText(written, format));
            try {
                statisticsTextOf(rows, format.codePage, refused.limits);
                QFAIL(refused.reason);
            } catch (const qm::Error& error) {
                QVERIFY2(error.message().startsWith(u"Datafilen skulle inte kunna läsas: ") &&
                             error.message().contains(QString::fromUtf8(refused.reason)),
                         qPrintable(error.message()));
            }
        }
        // At the exact limits the writer gives the same bytes as with the default limits, and the
        // reader takes them back unchanged.
        format.limits = exact;
        QCOMPARE(statisticsTextOf(rows, format.codePage, exact), written);
        QCOMPARE(dump(parseStatisticsText(written, format)), dump(rows));
    }

    // Each row is one line and the single row it must read to. A date that does not convert gives
    // dayZero, a count that does not convert gives 0, and missing fields take those defaults,
    // while the other fields of the line still read.
    void readsEachLineWithDefaultsForWhatDoesNotConvert_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<TDailyPeak>("row");
        const QDateTime moment = at(2009, 3, 26, 10, 23, 45);
        QTest::newRow("as written") << "P¤2009-03-26 10:23:45¤7¤" << TDailyPeak{"P", moment, 7};
        QTest::newRow("blanks and tabs around fields")
            << "  P \t¤ 2009-03-26 10:23:45 ¤ 7 ¤" << TDailyPeak{"P", moment, 7};
        QTest::newRow("blanks inside a program identifier stay")
            << "Min app¤2009-03-26¤1¤" << TDailyPeak{"Min app", at(2009, 3, 26), 1};
        QTest::newRow("no final separator") << "P¤2009-03-26 10:23:45¤7" << TDailyPeak{"P", moment, 7};
        QTest::newRow("extra fields are ignored")
            << "P¤2009-03-26¤7¤x¤9¤" << TDailyPeak{"P", at(2009, 3, 26), 7};
        QTest::newRow("two fields: 0 users") << "P¤2009-03-26¤" << TDailyPeak{"P", at(2009, 3, 26), 0};
        QTest::newRow("one field") << "P" << TDailyPeak{"P", dayZero, 0};
        QTest::newRow("empty line") << "" << TDailyPeak{"", dayZero, 0};
        QTest::newRow("only separators") << "¤¤¤" << TDailyPeak{"", dayZero, 0};
        // Counts may be hexadecimal after $ or 0x, in either letter case and with a sign: $1F is
        // 31 and -$10 is -16.
        QTest::newRow("hexadecimal with $") << "P¤2009-03-26¤$1F¤" << TDailyPeak{"P", at(2009, 3, 26), 31};
        QTest::newRow("hexadecimal with 0x") << "P¤2009-03-26¤0x1f¤" << TDailyPeak{"P", at(2009, 3, 26), 31};
        QTest::newRow("negative hexadecimal")
            << "P¤2009-03-26¤-$10¤" << TDailyPeak{"P", at(2009, 3, 26), -16};
        QTest::newRow("plus sign") << "P¤2009-03-26¤+5¤" << TDailyPeak{"P", at(2009, 3, 26), 5};
        // -2147483648 is INT_MIN and reads. 2147483648 is one past INT_MAX and gives 0, never a
        // wrapped value.
        QTest::newRow("smallest int")
            << "P¤2009-03-26¤-2147483648¤" << TDailyPeak{"P", at(2009, 3, 26), INT_MIN};
        QTest::newRow("int overflow") << "P¤2009-03-26¤2147483648¤" << TDailyPeak{"P", at(2009, 3, 26), 0};
        QTest::newRow("trailing letters") << "P¤2009-03-26¤12abc¤" << TDailyPeak{"P", at(2009, 3, 26), 0};
        QTest::newRow("decimal fraction") << "P¤2009-03-26¤1.5¤" << TDailyPeak{"P", at(2009, 3, 26), 0};
        QTest::newRow("sign alone") << "P¤2009-03-26¤-¤" << TDailyPeak{"P", at(2009, 3, 26), 0};
        QTest::newRow("hours and minutes only")
            << "P¤2009-03-26 10:23¤1¤" << TDailyPeak{"P", at(2009, 3, 26, 10, 23), 1};
        QTest::newRow("numbers without leading zeros")
            << "P¤2009-3-6 7:05:09¤1¤" << TDailyPeak{"P", at(2009, 3, 6, 7, 5, 9), 1};
        // Dates are taken in several written forms, with or without leading zeros or seconds and
        // with a two-digit year. The T form, a zone word after the time and impossible values give
        // dayZero.
        QTest::newRow("two-digit year") << "P¤09-03-26¤1¤" << TDailyPeak{"P", at(2009, 3, 26), 1};
        QTest::newRow("German date") << "P¤26.03.2009 10:23:45¤7¤" << TDailyPeak{"P", moment, 7};
        QTest::newRow("English date") << "P¤3/26/2009 10:23:45 AM¤7¤" << TDailyPeak{"P", moment, 7};
        QTest::newRow("no such day") << "P¤2009-02-30¤7¤" << TDailyPeak{"P", dayZero, 7};
        QTest::newRow("no such hour") << "P¤2009-03-26 24:00:00¤7¤" << TDailyPeak{"P", dayZero, 7};
        QTest::newRow("words after the time")
            << "P¤2009-03-26 10:23:45 CET¤7¤" << TDailyPeak{"P", dayZero, 7};
        QTest::newRow("date with T") << "P¤2009-03-26T10:23:45¤7¤" << TDailyPeak{"P", dayZero, 7};
        QTest::newRow("huge numbers") << "P¤99999999999-1-1¤7¤" << TDailyPeak{"P", dayZero, 7};
    }

    void readsEachLineWithDefaultsForWhatDoesNotConvert()
    {
        QFETCH(QString, line);
        QFETCH(TDailyPeak, row);
        // The format is built from sv_SE, not the system locale, so these rows give the same
        // results in every locale's run. The line is encoded in that format's code page, with CR
        // LF added.
        const auto format = TStatisticsTextFormat::forLocale(QLocale(QStringLiteral("sv_SE")));
        const QByteArray text = qm::platform::toAnsi(line + QStringLiteral("\r\n"), format.codePage);
        QCOMPARE(dump(parseStatisticsText(text, format)), dump({row}));
    }

    // The reader's own locale decides the 12-hour rules: 12:30 AM is 00:30 and 12:30 PM is 12:30.
    // A 24-hour time without AM or PM still reads, but 13:30 PM reads as nothing and gives
    // dayZero.
    void readsDatesInTheReadersOwnFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QDateTime>("datum");
        QTest::newRow("English twelve o'clock at night") << "en_US"
                                                         << "3/26/2009 12:30:00 AM" << at(2009, 3, 26, 0, 30);
        QTest::newRow("English noon") << "en_US"
                                      << "3/26/2009 12:30:00 PM" << at(2009, 3, 26, 12, 30);
        QTest::newRow("English 24-hour time") << "en_US"
                                              << "3/26/2009 13:30" << at(2009, 3, 26, 13, 30);
        QTest::newRow("English PM after 12") << "en_US"
                                             << "3/26/2009 13:30 PM" << dayZero;
        // Two-digit years read as 2009 for 09 and 1999 for 99.
        QTest::newRow("English two-digit year from Qt") << "en_US"
                                                        << "3/26/09" << at(2009, 3, 26);
        QTest::newRow("German short year") << "de_DE"
                                           << "26.03.99" << at(1999, 3, 26);
        // The Hungarian form ends the date with a dot, and the Finnish form separates hours,
        // minutes and seconds with dots.
        QTest::newRow("Hungarian trailing separator")
            << "hu_HU"
            << "2009. 03. 26. 10:23:45" << at(2009, 3, 26, 10, 23, 45);
        QTest::newRow("Finnish dotted time") << "fi_FI"
                                             << "26.3.2009 10.23.45" << at(2009, 3, 26, 10, 23, 45);
    }

    void readsDatesInTheReadersOwnFormat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, date);
        QFETCH(QDateTime, datum);
        const auto format = TStatisticsTextFormat::forLocale(QLocale(locale));
        const auto rows = parseStatisticsText(
            qm::platform::toAnsi(QStringLiteral("P¤") + date + QStringLiteral("¤1¤"), format.codePage),
            format);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].stamp, datum);
    }

    // Several dates make up one file, and each row lists the stamps expected, in file order. In
    // the US file, 3/14 and the AM or PM times show that the first number is the month.
    void readsEachFileInTheFormItsWriterUsed_data()
    {
        QTest::addColumn<QString>("locale"); // the reader's
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("datums");
        QTest::newRow("US file read in Swedish")
            << "sv_SE" << QStringList{"3/4/2024 10:23:45 AM", "3/14/2024", "12/1/2024 12:05:00 PM"}
            << QStringList{"2024-03-04 10:23:45", "2024-03-14 00:00:00", "2024-12-01 12:05:00"};
        QTest::newRow("German file read in US English")
            << "en_US" << QStringList{"04.03.2024 22:05:00", "14.03.2024"}
            << QStringList{"2024-03-04 22:05:00", "2024-03-14 00:00:00"};
        QTest::newRow("British file read in US English, days up to 12")
            << "en_US" << QStringList{"04/03/2024 14:00:00", "12/11/2024"}
            << QStringList{"2024-03-04 14:00:00", "2024-11-12 00:00:00"};
        QTest::newRow("Finnish file read in German, seconds left out")
            << "de_DE" << QStringList{"4.3.2024 9.05", "14.3.2024 10.00.30"}
            << QStringList{"2024-03-04 09:05:00", "2024-03-14 10:00:30"};
        QTest::newRow("Swedish file read in German")
            << "de_DE" << QStringList{"2024-03-04 09:05:00"} << QStringList{"2024-03-04 09:05:00"};
        // Dates that both a day-month and a month-day form read: the reader's own form
        // decides, and where it fits neither, day-month.
        QTest::newRow("both fit, the reader's own form wins")
            << "en_US" << QStringList{"10/11/2024", "12/10/2024"}
            << QStringList{"2024-10-11 00:00:00", "2024-12-10 00:00:00"};
        QTest::newRow("both fit, else day-month")
            << "sv_SE" << QStringList{"10/11/2024", "12/10/2024"}
            << QStringList{"2024-11-10 00:00:00", "2024-10-12 00:00:00"};
        // A date that no form reads takes dayZero alone; the dates around it still read in the
        // file's day-month form.
        QTest::newRow("one date no form reads keeps the default")
            << "sv_SE" << QStringList{"04.03.2024", "4 mars", "14.03.2024"}
            << QStringList{"2024-03-04 00:00:00", "1899-12-30 00:00:00", "2024-03-14 00:00:00"};
    }

    void readsEachFileInTheFormItsWriterUsed()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, datums);
        const auto format = TStatisticsTextFormat::forLocale(QLocale(locale));
        QString text;
        // Each date becomes its own line for program P with count 1. Only the stamps are compared,
        // as text.
        for (const QString& date : dates)
            text += QStringLiteral("P¤") + date + QStringLiteral("¤1¤\r\n");
        QStringList read;
        for (const TDailyPeak& row : parseStatisticsText(qm::platform::toAnsi(text, format.codePage), format))
            read << row.stamp.toString(u"yyyy-MM-dd HH:mm:ss");
        QCOMPARE(read, datums);
    }

    // Each row gives raw bytes and the text they must decode to with windows-1252 as the code
    // page. A byte-order mark chooses UTF-8, UTF-16LE or UTF-16BE; without one the code page
    // decodes the bytes.
    void decodesByByteOrderMarkElseInTheCodePage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("Windows-1252") << QByteArray("\xC5\xA4") << QStringLiteral("Å¤");
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF\xC3\x85\xC2\xA4") << QStringLiteral("Å¤");
        // The explicit length is needed because the UTF-16 bytes contain NUL, which would
        // otherwise end the literal.
        QTest::newRow("UTF-16LE mark") << QByteArray("\xFF\xFE\xC5\x00\xA4\x00", 6) << QStringLiteral("Å¤");
        QTest::newRow("UTF-16BE mark") << QByteArray("\xFE\xFF\x00\xC5\x00\xA4", 6) << QStringLiteral("Å¤");
        // Without its mark, UTF-8 is not guessed: each byte is read as a code-page character.
        QTest::newRow("UTF-8 without mark is read as the code page")
            << QByteArray("\xC3\x85") << QStringLiteral("Ã…");
        // After the two-byte mark, five bytes leave one byte with no partner, which becomes U+FFFD
        // instead of being dropped.
        QTest::newRow("odd UTF-16 length")
            << QByteArray("\xFF\xFE\x41\x00\x42", 5) << QStringLiteral("A\uFFFD");
    }

    void decodesByByteOrderMarkElseInTheCodePage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeStatisticsText(bytes, "windows-1252"), text);
    }

    // Only the program field is checked, so each row lists the lines seen, blank ones included.
    void splitsLinesAtEveryKindOfBreak_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("programs");
        QTest::newRow("CR LF") << QByteArray("A\r\nB\r\n") << QStringList{"A", "B"};
        QTest::newRow("LF") << QByteArray("A\nB\n") << QStringList{"A", "B"};
        QTest::newRow("CR") << QByteArray("A\rB\r") << QStringList{"A", "B"};
        QTest::newRow("no final break") << QByteArray("A\r\nB") << QStringList{"A", "B"};
        QTest::newRow("blank line between") << QByteArray("A\r\n\r\nB\r\n") << QStringList{"A", "", "B"};
        // LF followed by CR makes two breaks with an empty line between them, unlike CR LF, which
        // is one break.
        QTest::newRow("LF CR is two breaks") << QByteArray("A\n\rB") << QStringList{"A", "", "B"};
        QTest::newRow("empty text") << QByteArray() << QStringList{};
        // A final break ends its line and does not start another, so one lone break gives one
        // empty row and empty text gives none.
        QTest::newRow("a lone break is one empty line") << QByteArray("\r\n") << QStringList{""};
    }

    void splitsLinesAtEveryKindOfBreak()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, programs);
        QStringList seen;
        for (const TDailyPeak& row : parseStatisticsText(bytes))
            seen << row.program;
        QCOMPARE(seen, programs);
    }

    void aMillionBlankLinesGiveAMillionDefaultRows()
    {
        // A million lines is the reader's own line limit, and the text is two bytes a line, well
        // under its size limit. Every blank line still becomes a default row, and none is dropped.
        const QList<TDailyPeak> rows = parseStatisticsText(QByteArray("\r\n").repeated(1000000));
        QCOMPARE(rows.size(), 1000000);
        QCOMPARE(dump({rows.first(), rows.last()}), dump({{"", dayZero, 0}, {"", dayZero, 0}}));
    }

    // The table has always listed a file's rows in reverse, and kept identifiers to its
    // field's 20 characters.
    void aResultListsTheFileOrderReversedAsTheTableKeepsThem()
    {
        // The third identifier has 21 characters. statisticsResult keeps the first 20 and drops
        // the final 1, and it lists the rows in reverse.
        const TStatisticsResult result = statisticsResult({{"A", at(2009, 3, 26), 1},
                                                           {"B", at(2009, 3, 27), 2},
                                                           {"C23456789012345678901", at(2009, 3, 28), 3}},
                                                          {});
        QCOMPARE(dump(result.rows), dump({{"C2345678901234567890", at(2009, 3, 28), 3},
                                          {"B", at(2009, 3, 27), 2},
                                          {"A", at(2009, 3, 26), 1}}));
        // No rows in gives no rows out.
        QVERIFY(statisticsResult({}, {}).rows.isEmpty());
    }
};

// Runs without a GUI. The locale each run checks comes from the environment the run is started in.
QTEST_GUILESS_MAIN(TestStatisticsText)
#include "TestStatisticsText.moc"
