// DATUM values as drivers hand them over: the text forms SQLite keeps (read by hand for
// speed, so every form must agree with the full reading), date-times in any zone, and
// what is unreadable (day 0). The day read alone must always be the full value's day.
#include "platform/RegionalSettings.h"
#include "statistics/LicenseLogDates.h"

#include <QTest>
#include <QTimeZone>

using qm::platform::naiveDateTime;

class TestLicenseLogDates : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
};

void TestLicenseLogDates::reading_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("expected");

    const QDateTime dayZero = naiveDateTime(QDate(1899, 12, 30));
    const QDateTime springForward = naiveDateTime(QDate(2024, 3, 31), QTime(2, 30));
    QTest::newRow("text") << QVariant("2024-03-31 02:30:00") << springForward;
    QTest::newRow("text with T and fraction")
        << QVariant("2024-03-31T02:30:00.25") << naiveDateTime(QDate(2024, 3, 31), QTime(2, 30, 0, 250));
    QTest::newRow("date only") << QVariant("2024-03-31") << naiveDateTime(QDate(2024, 3, 31));
    QTest::newRow("blanks around") << QVariant(" 2024-03-31 02:30:00 ") << springForward;
    QTest::newRow("ISO with offset") << QVariant("2024-03-31T02:30:00+05:00") << springForward;
    QTest::newRow("no such day") << QVariant("2024-02-30 10:00:00") << dayZero;
    QTest::newRow("no such hour") << QVariant("2024-03-31 25:00:00") << dayZero;
    QTest::newRow("regional text") << QVariant("31.3.2024") << dayZero;
    QTest::newRow("empty") << QVariant(QString()) << dayZero;
    QTest::newRow("null") << QVariant() << dayZero;
    QTest::newRow("number") << QVariant(45382.5) << dayZero;
    QTest::newRow("local date-time in the skipped hour")
        << QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::LocalTime)) << springForward;
    QTest::newRow("date-time in UTC")
        << QVariant(QDateTime(QDate(2024, 3, 31), QTime(2, 30), QTimeZone::utc())) << springForward;
}

void TestLicenseLogDates::reading()
{
    QFETCH(QVariant, value);
    QFETCH(QDateTime, expected);

    QCOMPARE(qm::stats::datumFromSql(value), expected);
    QCOMPARE(qm::stats::datumDay(value), expected.date());
    if (value.metaType().id() == QMetaType::QString) {
        const QByteArray utf8 = value.toString().toUtf8();
        QCOMPARE(qm::stats::datumFromUtf8(utf8), expected);
        QCOMPARE(qm::stats::datumDayOfUtf8(utf8), expected.date());
    }
}

QTEST_GUILESS_MAIN(TestLicenseLogDates)
#include "TestLicenseLogDates.moc"
