// Which form a data file's dates are read in: the traps of files that cross languages,
// each as a row. A reading is certain, and says nothing, only where one reading fits
// every date; otherwise it names the form used and the others that fit, and counts the
// dates shown as 30 December 1899.
#include "platform/Error.h"
#include "statistics/DateForms.h"

#include <QTest>

using namespace qm::stats;

namespace {

// An unknown key gives a text no form is named, so a wrong key fails the comparison visibly
// instead of matching an empty name.
QString nameOf(const QList<TDateForm>& forms, const QString& key)
{
    for (const TDateForm& form : forms) {
        if (form.key == key)
            return form.name;
    }
    return QStringLiteral("no form %1").arg(key);
}

} // namespace

class TestDateForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the reader's locale, the date texts, a chosen form key (empty to detect), the
    // form expected to be used, the other forms that also fit, how many dates land on day 0, and
    // each date as read.
    void readsInTheFormThatFitsAndSaysWhenNotCertain_data()
    {
        QTest::addColumn<QString>("locale"); // the reader's
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("chosen"); // a key, or empty to detect
        QTest::addColumn<QString>("used");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("dayZero");
        QTest::addColumn<QStringList>("read"); // yyyy-MM-dd HH:mm

        QTest::newRow("Swedish file, certain")
            << "sv_SE" << QStringList{"2024-03-04 10:00:00", "2024-03-14"} << ""
            << "local" << QStringList{} << 0 << QStringList{"2024-03-04 10:00", "2024-03-14 00:00"};
        QTest::newRow("German file read in US English, certain")
            << "en_US" << QStringList{"04.03.2024 22:05:00", "14.03.2024"} << ""
            << "de" << QStringList{} << 0 << QStringList{"2024-03-04 22:05", "2024-03-14 00:00"};
        QTest::newRow("Australian file read in Swedish, certain")
            << "sv_SE" << QStringList{"4/03/2024 9:05:00 AM", "14/03/2024 2:30:00 PM", "25/12/2024"} << ""
            << "au" << QStringList{} << 0
            << QStringList{"2024-03-04 09:05", "2024-03-14 14:30", "2024-12-25 00:00"};
        // Every day here is 12 or less, so both day-first and month-first read every date. The US
        // reader's own form is used, and the British and Australian forms are named as also
        // fitting.
        QTest::newRow("British days up to 12 read in US English")
            << "en_US" << QStringList{"10/11/2024", "12/10/2024"} << ""
            << "local" << QStringList{"gb", "au"} << 0 << QStringList{"2024-10-11 00:00", "2024-12-10 00:00"};
        // The Swedish form reads none of these, so the British form is used, with the US form
        // named as also fitting.
        QTest::newRow("US midnights with days and months 10 to 12 read in Swedish")
            << "sv_SE" << QStringList{"10/11/2024", "12/10/2024"} << ""
            << "gb" << QStringList{"us"} << 0 << QStringList{"2024-11-10 00:00", "2024-10-12 00:00"};
        QTest::newRow("the same read in German")
            << "de_DE" << QStringList{"10/11/2024", "12/10/2024"} << ""
            << "gb" << QStringList{"us"} << 0 << QStringList{"2024-11-10 00:00", "2024-10-12 00:00"};
        QTest::newRow("the same read in British English")
            << "en_GB" << QStringList{"10/11/2024", "12/10/2024"} << ""
            << "local" << QStringList{"us"} << 0 << QStringList{"2024-11-10 00:00", "2024-10-12 00:00"};
        // 13/11 cannot be month-first and 11/25 cannot be day-first, so no form reads them all.
        // The local form is used, and its one unreadable date becomes 1899-12-30.
        QTest::newRow("British file with one US line read in US English")
            << "en_US" << QStringList{"13/11/2024", "10/11/2024", "11/25/2024"} << ""
            << "local" << QStringList{"gb", "au"} << 1
            << QStringList{"1899-12-30 00:00", "2024-10-11 00:00", "2024-11-25 00:00"};
        // An empty date is counted as day 0, just like an unreadable one.
        QTest::newRow("an empty date is day 0")
            << "sv_SE" << QStringList{"2024-03-04", ""} << ""
            << "local" << QStringList{} << 1 << QStringList{"2024-03-04 00:00", "1899-12-30 00:00"};
        QTest::newRow("day 0 itself is counted")
            << "sv_SE" << QStringList{"1899-12-30"} << ""
            << "local" << QStringList{} << 1 << QStringList{"1899-12-30 00:00"};
        // A chosen form is used without detection, so nothing else is named even though the
        // British form would also fit.
        QTest::newRow("the US form chosen in Swedish")
            << "sv_SE" << QStringList{"10/11/2024", "12/10/2024"} << "us"
            << "us" << QStringList{} << 0 << QStringList{"2024-10-11 00:00", "2024-12-10 00:00"};
        // Under the chosen US form, 13/10 has no month 13, so it lands on day 0 and is counted.
        QTest::newRow("a chosen form that reads only some")
            << "sv_SE" << QStringList{"10/11/2024", "13/10/2024"} << "us"
            << "us" << QStringList{} << 1 << QStringList{"2024-10-11 00:00", "1899-12-30 00:00"};
        QTest::newRow("no dates") << "sv_SE" << QStringList{} << ""
                                  << "local" << QStringList{} << 0 << QStringList{};
    }

    void readsInTheFormThatFitsAndSaysWhenNotCertain()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, dates);
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QFETCH(QStringList, others);
        QFETCH(int, dayZero);
        QFETCH(QStringList, read);
        const QList<TDateForm> forms = dateForms(qm::platform::RegionalSettings(QLocale(locale)));
        // The views point into `dates`, which lives until the end of the test, so the reading
        // never outlives its text.
        const TDateReading reading = readDates(QList<QStringView>(dates.begin(), dates.end()), forms, chosen);

        QStringList stamps;
        for (const QDateTime& stamp : reading.stamps)
            stamps << stamp.toString(u"yyyy-MM-dd HH:mm");
        QCOMPARE(stamps, read);
        QCOMPARE(reading.form, nameOf(forms, used));
        QStringList otherNames;
        for (const QString& key : others)
            otherNames << nameOf(forms, key);
        QCOMPARE(reading.otherFits, otherNames);
        QCOMPARE(reading.dayZero, qsizetype(dayZero));

        const QString warning = reading.warning();
        // The warning is empty exactly when no other form fits and no date landed on day 0, and it
        // names the form used beside each other fit.
        QCOMPARE(warning.isEmpty(), others.isEmpty() && dayZero == 0);
        for (const QString& name : otherNames)
            QVERIFY2(warning.contains(name) && warning.contains(reading.form), qPrintable(warning));
        if (dayZero > 0)
            QVERIFY2(warning.contains(QString::number(dayZero)) && warning.contains(u"1899-12-30"),
                     qPrintable(warning));
    }

    // What a machine writes, it reads back in its own form, whatever its locale: the C
    // locale's short date names the month, which no reader of the files reads.
    void everyLocaleReadsWhatItWrites_data()
    {
        // The C locale is included because its short date names the month in words.
        QTest::addColumn<QLocale>("locale");
        for (const QLocale& locale :
             {QLocale::c(), QLocale(QStringLiteral("sv_SE")), QLocale(QStringLiteral("en_US")),
              QLocale(QStringLiteral("de_DE")), QLocale(QStringLiteral("fr_FR")),
              QLocale(QStringLiteral("ja_JP")), QLocale(QStringLiteral("fi_FI"))})
            QTest::newRow(qPrintable(locale.name())) << locale;
    }
    void everyLocaleReadsWhatItWrites()
    {
        QFETCH(QLocale, locale);
        const qm::platform::RegionalSettings regional(locale);
        for (const QDateTime& stamp : {qm::platform::naiveDateTime(QDate(2024, 1, 3), QTime(6, 5, 9)),
                                       qm::platform::naiveDateTime(QDate(2022, 12, 31), QTime(23, 0))}) {
            // Two moments, one with single-digit parts and one at a year's end, are written in the
            // locale's form and must be read back exactly by its written form.
            const QString text = regional.dateTimeToText(stamp);
            QCOMPARE(regional.writtenForm().read(text), std::optional(stamp));
        }
    }

    // An unknown key throws qm::Error instead of falling back to detection. The message quotes the
    // key and lists the known keys, "us" among them.
    void anUnknownFormIsRefusedWithTheKeys()
    {
        const QList<TDateForm> forms =
            dateForms(qm::platform::RegionalSettings(QLocale(QStringLiteral("sv_SE"))));
        try {
            readDates({}, forms, QStringLiteral("xx"));
            QFAIL("no error");
        } catch (const qm::Error& error) {
            QVERIFY2(error.message().contains(u"\"xx\"") && error.message().contains(u"us"),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestDateForms)
#include "TestDateForms.moc"
