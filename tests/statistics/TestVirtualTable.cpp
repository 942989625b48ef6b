// The in-memory table: the column handling of its SQL text, row order under Insert and
// Post, walking, clearing and deleting fields, typed field access and the day count of
// date-times.
#include "platform/Error.h"
#include "statistics/DateTimeValue.h"
#include "statistics/QMVirtualTable.h"

#include <QSignalSpy>
#include <QTest>
#include <time.h>

namespace {

// The column list names exactly the three fields that defineStatisticsFields defines, so setting
// this statement leaves their stored types and sizes as they are.
const QString mainStatement = QStringLiteral("SELECT SITEIDTYP, DATUM, USERSJUSTNU FROM LICENSELOGG");

// ftString and any value outside the three listed cases fall through to "text".
QString typeName(TFieldType type)
{
    switch (type) {
    case ftInteger:
        return QStringLiteral("integer");
    case ftDateTime:
        return QStringLiteral("datetime");
    case ftString:
        break;
    }
    return QStringLiteral("text");
}

// "NAME:type:size" for every field definition, in order.
QString fieldDump(const TVirtualTable& table)
{
    QStringList fields;
    // Size is printed as the definition holds it, so fields defined without a size, such as the
    // date-time and integer ones, show 0.
    for (const TFieldDef& def : table.FieldDefs())
        fields << QStringLiteral("%1:%2:%3").arg(def.Name, typeName(def.DataType)).arg(def.Size);
    return fields.join(u';');
}

// Defines the fields in the order mainStatement names them; the string field is 20 wide, which
// fieldAccess relies on when it expects a 26-letter value cut to 20.
void defineStatisticsFields(TVirtualTable& table)
{
    table.AddFieldDef(QStringLiteral("SITEIDTYP"), ftString, 20);
    table.AddFieldDef(QStringLiteral("DATUM"), ftDateTime);
    table.AddFieldDef(QStringLiteral("USERSJUSTNU"), ftInteger);
}

// DATUM is left unset. The new row goes in front of the current one and then becomes current, so
// repeated calls build the table in reverse order of the calls.
void insertRow(TVirtualTable& table, const QString& program, int users)
{
    table.Insert();
    table.FieldByName(QStringLiteral("SITEIDTYP")).SetAsString(program);
    table.FieldByName(QStringLiteral("USERSJUSTNU")).SetAsInteger(users);
    table.Post();
}

// The rows from first to last, walked as the program walks them.
QString walk(TVirtualTable& table, const QString& field = QStringLiteral("SITEIDTYP"))
{
    QStringList values;
    // First moves to the first row and Eof turns true once Next passes the last one; on an empty
    // table First already leaves Eof true. The cursor is left past the end.
    for (table.First(); !table.Eof(); table.Next())
        values << table.FieldByName(field).AsString();
    return values.join(u',');
}

// The dump expected after defineStatisticsFields: 20 for the string field, 0 for the two fields
// defined without a size.
const QString statisticsDump = QStringLiteral("SITEIDTYP:text:20;DATUM:datetime:0;USERSJUSTNU:integer:0");

} // namespace

class TestVirtualTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sqlColumns_data();
    void sqlColumns();
    void sqlChangeClosesUnlessLoading();
    void insertGoesInFrontOfTheCurrentRow();
    void clearDeleteFieldAndWalk();
    void closedTableRefusesRows();
    void fieldAccess();
    void fieldErrors_data();
    void fieldErrors();
    void dateTimesKeepTheirWallClock();
    void dayCount_data();
    void dayCount();
    void millionInserts();
    void changedIsCoalesced();
};

void TestVirtualTable::initTestCase()
{
    // A zone with daylight saving, so a conversion through local time would show.
    qputenv("TZ", "Europe/Stockholm");
    // tzset makes the C runtime reread TZ, so the zone set above takes effect for local-time
    // conversions in this process.
    tzset();
}

void TestVirtualTable::sqlColumns_data()
{
    QTest::addColumn<bool>("statisticsFields");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fields");

    // sixty becomes the select list C0 to C59, while fifty collects the expected dump of only C0
    // to C49, each text:64.
    QString sixty = QStringLiteral("SELECT C0");
    QStringList fifty = {QStringLiteral("C0:text:64")};
    for (int i = 1; i < 60; ++i) {
        sixty += QStringLiteral(", C%1").arg(i);
        // i runs from 1 to 59; only 1 to 49 are added next to the C0 already in the list, giving
        // 50 entries.
        if (i < 50)
            fifty << QStringLiteral("C%1:text:64").arg(i);
    }
    sixty += QStringLiteral(" FROM T");

    // statisticsFields true means the three fields exist before SetSQL, so the rows can show which
    // definitions are kept and which are dropped.
    QTest::newRow("main statement keeps the stored types") << true << mainStatement << statisticsDump;
    QTest::newRow("statement over several lines")
        << true << QStringLiteral("SELECT SITEIDTYP,\nDATUM, USERSJUSTNU\nFROM X") << statisticsDump;
    // Without SELECT, or with FROM before SELECT, no column list is found and the defined fields
    // stay as they were.
    QTest::newRow("no SELECT") << true << QStringLiteral("UPDATE LICENSELOGG SET A = 1") << statisticsDump;
    QTest::newRow("no FROM after SELECT") << true << QStringLiteral("FROM T SELECT A") << statisticsDump;
    // Key words are found in lower case. SITEIDTYP keeps its definition, while the defined DATUM
    // is not kept for "datum": a new text:64 field takes the name as written, and USERSJUSTNU,
    // absent from the list, is dropped.
    QTest::newRow("lower case key words, names as written")
        << true << QStringLiteral("select SITEIDTYP, datum from licenselogg")
        << QStringLiteral("SITEIDTYP:text:20;datum:text:64");
    // A new SOPInstanceUID column gets width 255; other new columns get 64.
    QTest::newRow("SOPInstanceUID is wide") << false << QStringLiteral("SELECT SOPInstanceUID, Other FROM T")
                                            << QStringLiteral("SOPInstanceUID:text:255;Other:text:64");
    // Reading stops at the first empty item, so B is never reached.
    QTest::newRow("an empty item ends the list")
        << false << QStringLiteral("SELECT A, , B FROM T") << QStringLiteral("A:text:64");
    // The expected dump keeps SITEIDTYP and DATUM, whose names occur only inside longer items,
    // appends the two longer items as new columns and drops USERSJUSTNU.
    QTest::newRow("a name inside another survives")
        << true << QStringLiteral("SELECT SITEIDTYP2, DATUMX FROM T")
        << QStringLiteral("SITEIDTYP:text:20;DATUM:datetime:0;SITEIDTYP2:text:64;DATUMX:text:64");
    // Expressions, aliases and qualified names become column names verbatim.
    QTest::newRow("items are taken literally")
        << false << QStringLiteral("SELECT MAX(DATUM) AS M, T.A FROM T")
        << QStringLiteral("MAX(DATUM) AS M:text:64;T.A:text:64");
    // A full upper-case mapping turns "ß" into "SS" and would move every position after it.
    QTest::newRow("upper-casing keeps positions")
        << false << QStringLiteral("SELECT Straße, B FROM T") << QStringLiteral("Straße:text:64;B:text:64");
    // Sixty items in, fifty columns out.
    QTest::newRow("sixty columns add fifty") << false << sixty << fifty.join(u';');
}

void TestVirtualTable::sqlColumns()
{
    QFETCH(bool, statisticsFields);
    QFETCH(QString, sql);
    QFETCH(QString, fields);
    TQMVirtualTable table;
    if (statisticsFields)
        defineStatisticsFields(table);
    // SetSQL takes a list of lines, and SQL() must return that list unchanged however the columns
    // were parsed.
    table.SetSQL({sql});
    QCOMPARE(fieldDump(table), fields);
    QCOMPARE(table.SQL(), QStringList{sql});
}

void TestVirtualTable::sqlChangeClosesUnlessLoading()
{
    TQMVirtualTable table;
    defineStatisticsFields(table);
    table.Open();
    insertRow(table, QStringLiteral("A"), 3);

    // Between BeginLoad and EndLoad, SetSQL reshapes the fields but leaves the table open with its
    // row: DATUM goes and the stored 3 still reads from USERSJUSTNU.
    table.BeginLoad();
    table.SetSQL({QStringLiteral("SELECT SITEIDTYP, USERSJUSTNU FROM LICENSELOGG")});
    table.EndLoad();
    QVERIFY(table.Active());
    QCOMPARE(fieldDump(table), QStringLiteral("SITEIDTYP:text:20;USERSJUSTNU:integer:0"));
    QCOMPARE(table.RecordCount(), 1);
    QCOMPARE(table.FieldByName(QStringLiteral("USERSJUSTNU")).AsInteger(), 3);

    // Outside a load, SetSQL closes the table and drops its rows, and a text without SELECT leaves
    // the field definitions unchanged.
    table.SetSQL({QStringLiteral("no statement at all")});
    QVERIFY(!table.Active());
    QCOMPARE(table.RecordCount(), 0);
    QCOMPARE(fieldDump(table), QStringLiteral("SITEIDTYP:text:20;USERSJUSTNU:integer:0"));
}

void TestVirtualTable::insertGoesInFrontOfTheCurrentRow()
{
    TQMVirtualTable table;
    defineStatisticsFields(table);
    table.Open();
    for (const char* program : {"A", "B", "C"})
        insertRow(table, QLatin1String(program), 1);
    // Each row goes in front of the current row, and the posted row becomes current, so A, B, C
    // read back as C,B,A.
    QCOMPARE(walk(table), QStringLiteral("C,B,A"));

    table.First();
    // First then Next makes B current; X is inserted in front of it and is current right after the
    // Post, as the next check reads.
    table.Next();
    insertRow(table, QStringLiteral("X"), 1);
    QCOMPARE(table.FieldByName(QStringLiteral("SITEIDTYP")).AsString(), QStringLiteral("X"));
    QCOMPARE(walk(table), QStringLiteral("C,X,B,A"));

    // Insert while a row is pending posts it first.
    table.First();
    // Y stays pending while insertRow calls Insert again; that Insert posts Y in front of C before
    // Z goes in front of Y, giving six rows.
    table.Insert();
    table.FieldByName(QStringLiteral("SITEIDTYP")).SetAsString(QStringLiteral("Y"));
    insertRow(table, QStringLiteral("Z"), 1);
    QCOMPARE(walk(table), QStringLiteral("Z,Y,C,X,B,A"));
    QCOMPARE(table.RecordCount(), 6);
}

void TestVirtualTable::clearDeleteFieldAndWalk()
{
    TQMVirtualTable table;
    defineStatisticsFields(table);
    table.Open();
    // First on an open, empty table does not throw and leaves Eof true.
    table.First();
    QVERIFY(table.Eof());
    for (int users : {1, 2, 3}) {
        table.Insert();
        table.FieldByName(QStringLiteral("SITEIDTYP")).SetAsString(QStringLiteral("P%1").arg(users));
        // 40001 to 40003 days give each row a different date, so the DATUM values are not all
        // alike when the field is deleted.
        table.FieldByName(QStringLiteral("DATUM")).SetAsDateTime(qm::datetime::fromDays(40000 + users));
        table.FieldByName(QStringLiteral("USERSJUSTNU")).SetAsInteger(users);
        table.Post();
    }

    // After DeleteField the rows keep their other values: SITEIDTYP and USERSJUSTNU still read
    // back in full.
    table.DeleteField(QStringLiteral("DATUM"));
    QCOMPARE(fieldDump(table), QStringLiteral("SITEIDTYP:text:20;USERSJUSTNU:integer:0"));
    QCOMPARE(walk(table), QStringLiteral("P3,P2,P1"));
    QCOMPARE(walk(table, QStringLiteral("USERSJUSTNU")), QStringLiteral("3,2,1"));

    // Clear drops the rows but keeps the table open with both field definitions, so insertRow
    // works again without another Open.
    table.Clear();
    QCOMPARE(table.RecordCount(), 0);
    QVERIFY(table.Active());
    QCOMPARE(table.FieldCount(), 2);
    table.First();
    QVERIFY(table.Eof());
    insertRow(table, QStringLiteral("again"), 4);
    QCOMPARE(walk(table), QStringLiteral("again"));
}

void TestVirtualTable::closedTableRefusesRows()
{
    TQMVirtualTable table;
    defineStatisticsFields(table);
    // Insert and First both throw qm::Error before Open.
    QVERIFY_THROWS_EXCEPTION(qm::Error, table.Insert());
    QVERIFY_THROWS_EXCEPTION(qm::Error, table.First());
    table.Open();
    insertRow(table, QStringLiteral("A"), 1);
    // Close discards the stored rows: after Open the table is empty again.
    table.Close();
    table.Open();
    QCOMPARE(table.RecordCount(), 0);
    table.First();
    QVERIFY(table.Eof());
}

void TestVirtualTable::fieldAccess()
{
    TQMVirtualTable table;
    defineStatisticsFields(table);
    table.AddFieldDef(QStringLiteral("NOTE"), ftString, 64);
    table.Open();
    // With no row at all, reading a field gives an empty string instead of throwing.
    QCOMPARE(table.FieldByName(QStringLiteral("SITEIDTYP")).AsString(), QString());

    table.Insert();
    // Names are found without regard to letter case.
    table.FieldByName(QStringLiteral("siteidtyp")).SetAsString(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // SetAsString parses text into the date-time and integer fields, and SetAsInteger stores its
    // number into the string field NOTE; AsInteger reads it back as 12.
    table.FieldByName(QStringLiteral("DATUM")).SetAsString(QStringLiteral("2009-03-26 10:23:45"));
    table.FieldByName(QStringLiteral("USERSJUSTNU")).SetAsString(QStringLiteral("-7"));
    table.FieldByName(QStringLiteral("NOTE")).SetAsInteger(12);
    table.Post();

    // The 26 letters are cut to the field's size of 20.
    QCOMPARE(table.FieldByName(QStringLiteral("SITEIDTYP")).AsString(),
             QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    QCOMPARE(table.FieldByName(QStringLiteral("DATUM")).AsDateTime(),
             qm::platform::naiveDateTime(QDate(2009, 3, 26), QTime(10, 23, 45)));
    QCOMPARE(table.FieldByName(QStringLiteral("USERSJUSTNU")).AsInteger(), -7);
    QCOMPARE(table.FieldByName(QStringLiteral("NOTE")).AsInteger(), 12);
    QStringList texts;
    // Fields(i) goes by position in definition order, and AsString gives each type's text form,
    // with dates as yyyy-MM-dd hh:mm:ss.
    for (int i = 0; i < table.FieldCount(); ++i)
        texts << table.Fields(i).AsString();
    QCOMPARE(texts, QStringList({"ABCDEFGHIJKLMNOPQRST", "2009-03-26 10:23:45", "-7", "12"}));
    // DisplayText(row, column) gives row 0, column 1 (DATUM) in the same text form as AsString.
    QCOMPARE(table.DisplayText(0, 1), QStringLiteral("2009-03-26 10:23:45"));
}

namespace {
// Each value picks one failing action in fieldErrors; the data rows carry it as int, because that
// is the column's declared type.
enum FieldMistake
{
    fmUnknownField,
    fmOutsideInsert,
    fmNotAnInteger,
    fmNotADate,
    fmRequiredEmpty
};
} // namespace

void TestVirtualTable::fieldErrors_data()
{
    QTest::addColumn<int>("mistake");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown field") << int(fmUnknownField) << QStringLiteral("Field 'NOPE' not found");
    QTest::newRow("assignment outside insert")
        << int(fmOutsideInsert) << QStringLiteral("Dataset not in edit or insert mode");
    QTest::newRow("not an integer") << int(fmNotAnInteger)
                                    << QStringLiteral("'12a' is not a valid integer value");
    QTest::newRow("not a date") << int(fmNotADate) << QStringLiteral("'igår' is not a valid date and time");
    QTest::newRow("required field empty")
        << int(fmRequiredEmpty) << QStringLiteral("Field 'KEY' must have a value");
}

void TestVirtualTable::fieldErrors()
{
    QFETCH(int, mistake);
    QFETCH(QString, expected);
    TQMVirtualTable table;
    defineStatisticsFields(table);
    // The fourth argument makes KEY required, so posting a row that leaves it empty fails, while
    // the other unset fields do not.
    table.AddFieldDef(QStringLiteral("KEY"), ftString, 10, true);
    table.Open();
    try {
        // Every case except fmOutsideInsert starts a row first, so only that case assigns to a
        // field while no row is being inserted.
        if (mistake != fmOutsideInsert)
            table.Insert();
        switch (FieldMistake(mistake)) {
        case fmUnknownField:
            table.FieldByName(QStringLiteral("NOPE"));
            break;
        case fmOutsideInsert:
            table.FieldByName(QStringLiteral("SITEIDTYP")).SetAsString(QStringLiteral("A"));
            break;
        case fmNotAnInteger:
            table.FieldByName(QStringLiteral("USERSJUSTNU")).SetAsString(QStringLiteral("12a"));
            break;
        case fmNotADate:
            table.FieldByName(QStringLiteral("DATUM")).SetAsString(QStringLiteral("igår"));
            break;
        case fmRequiredEmpty:
            table.Post();
            break;
        }
        // Reached only if nothing threw; otherwise the catch compares the whole message text.
        QFAIL("no error");
    } catch (const qm::Error& error) {
        QCOMPARE(error.message(), expected);
    }
}

void TestVirtualTable::dateTimesKeepTheirWallClock()
{
    TQMVirtualTable table;
    defineStatisticsFields(table);
    table.Open();
    // 02:30 does not exist in Stockholm on 31 March 2024, yet such samples are stored.
    const QDateTime springForward = qm::platform::naiveDateTime(QDate(2024, 3, 31), QTime(2, 30));
    // Unlike springForward, this value carries Qt::LocalTime; the table still keeps and shows its
    // wall-clock time of 09:15.
    const QDateTime localMorning(QDate(2024, 10, 27), QTime(9, 15), Qt::LocalTime);
    for (const QDateTime& value : {springForward, localMorning}) {
        table.Insert();
        table.FieldByName(QStringLiteral("DATUM")).SetAsDateTime(value);
        table.Post();
    }
    // The later insert went in front, so First shows localMorning and Next shows springForward.
    table.First();
    QCOMPARE(table.FieldByName(QStringLiteral("DATUM")).AsString(), QStringLiteral("2024-10-27 09:15:00"));
    table.Next();
    // The 02:30 that the zone skips comes back unchanged, both as a value and as text.
    QCOMPARE(table.FieldByName(QStringLiteral("DATUM")).AsDateTime(), springForward);
    QCOMPARE(table.FieldByName(QStringLiteral("DATUM")).AsString(), QStringLiteral("2024-03-31 02:30:00"));
}

void TestVirtualTable::dayCount_data()
{
    // Days count from 1899-12-30 as day 0, and the fraction is the time of day.
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("value");
    const auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0) {
        return qm::platform::naiveDateTime(QDate(y, m, d), QTime(h, min, s));
    };
    QTest::newRow("day 0") << 0.0 << at(1899, 12, 30);
    // 1.5 is day 1 (1899-12-31) plus half a day, so 12:00.
    QTest::newRow("noon of day 1") << 1.5 << at(1899, 12, 31, 12);
    // -1.25 gives day -1 (1899-12-29) with 0.25 day, 06:00, added forward from its midnight, not
    // 1899-12-28 18:00 as a plain linear count would give.
    QTest::newRow("before day 0 the time counts away") << -1.25 << at(1899, 12, 29, 6);
    // Day 39898 is 2009-03-26, and 37425 seconds over 86400 is the fraction for 10:23:45.
    QTest::newRow("a sample") << 39898.0 + (10 * 3600 + 23 * 60 + 45) / 86400.0
                              << at(2009, 3, 26, 10, 23, 45);
    // Day 45382 is 2024-03-31, and 2.5/24 of a day is 02:30, a wall-clock time the local zone
    // skips.
    QTest::newRow("spring-forward night") << 45382.0 + 2.5 / 24 << at(2024, 3, 31, 2, 30);
    // 1e-10 day is about 0.0086 ms, so rounding to whole milliseconds gives midnight of day 2,
    // 1900-01-01.
    QTest::newRow("a hair before midnight rounds to the next day") << 2.0 - 1e-10 << at(1900, 1, 1);
    // A NaN, like a count too large for a date, gives an invalid QDateTime.
    QTest::newRow("not finite") << qQNaN() << QDateTime();
    // 3e6 days is about 8200 years after 1899, past year 9999.
    QTest::newRow("beyond year 9999") << 3e6 << QDateTime();
}

void TestVirtualTable::dayCount()
{
    QFETCH(double, days);
    QFETCH(QDateTime, value);
    QCOMPARE(qm::datetime::fromDays(days), value);
    // The round trip is checked only for values on whole seconds, and an invalid value must
    // convert back to 0.0 days.
    if (value.isValid() && value.time().msecsSinceStartOfDay() % 1000 == 0)
        QCOMPARE(qm::datetime::fromDays(qm::datetime::toDays(value)), value);
    if (!value.isValid())
        QCOMPARE(qm::datetime::toDays(value), 0.0);
}

void TestVirtualTable::millionInserts()
{
    // Each insert goes in front of the previous one, which is current after its Post, so row k
    // holds rows - 1 - k: row 0 has 999999, row 500000 has 499999 and the last row has 0.
    constexpr int rows = 1'000'000;
    TQMVirtualTable table;
    defineStatisticsFields(table);
    table.Open();
    const QString program = QStringLiteral("P");
    for (int i = 0; i < rows; ++i) {
        table.Insert();
        table.FieldByName(QStringLiteral("SITEIDTYP")).SetAsString(program);
        table.FieldByName(QStringLiteral("USERSJUSTNU")).SetAsInteger(i);
        table.Post();
    }
    QCOMPARE(table.RecordCount(), rows);
    // Value(row, column) goes by position; column 2 is USERSJUSTNU.
    QCOMPARE(table.Value(0, 2).toInt(), rows - 1);
    QCOMPARE(table.Value(rows / 2, 2).toInt(), rows / 2 - 1);
    QCOMPARE(table.Value(rows - 1, 2).toInt(), 0);
}

void TestVirtualTable::changedIsCoalesced()
{
    TQMVirtualTable table;
    defineStatisticsFields(table);
    table.Open();
    QSignalSpy changed(&table, &TVirtualTable::changed);
    // processEvents delivers any changed signal queued by Open, and clear() discards it, so
    // counting starts at zero.
    QCoreApplication::processEvents();
    changed.clear();
    for (int i = 0; i < 100; ++i)
        insertRow(table, QStringLiteral("A"), i);
    table.Clear();
    // A hundred inserts and a Clear emit nothing right away; the next event-loop pass delivers a
    // single changed, and a later insert gives one more.
    QCOMPARE(changed.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    insertRow(table, QStringLiteral("B"), 1);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 2);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which the processEvents calls in
// changedIsCoalesced need.
QTEST_GUILESS_MAIN(TestVirtualTable)
#include "TestVirtualTable.moc"
