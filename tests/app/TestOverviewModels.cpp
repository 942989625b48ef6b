// The "Översikt" tab's models: the cells read as the report's and the CSV's texts for
// every period, a typed licence number changes its program's row alone, and the sizing
// table sorts numbers as numbers.
#include "app/OverviewModels.h"
#include "render/OverviewTexts.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimeZone>

using namespace qm::stats;

namespace {

TDailyPeak row(const char* program, const char* day, int users)
{
    // Every peak falls at 08:15 UTC on the given ISO day.
    return {QString::fromUtf8(program),
            QDateTime(QDate::fromString(QLatin1String(day), Qt::ISODate), QTime(8, 15), QTimeZone::utc()),
            users};
}

// Three programs over a year end, one of them with a peak of three digits.
const QList<TDailyPeak> rows{
    row("BETA", "2023-12-29", 93), row("BETA", "2024-01-02", 100), row("ALFA", "2023-12-31", 8),
    row("ALFA", "2024-03-31", 4),  row("ÖRE", "2024-02-01", 12),
};

// The chart's colour of a program, here one made from its name's length.
QColor colourOf(const QString& program)
{
    // Hue is 40 per UTF-16 unit: "BETA" and "ALFA" get 160, "ÖRE" gets 120.
    return QColor::fromHsv(int(program.size()) * 40, 255, 200);
}

QList<QStringList> shownRows(const QAbstractItemModel& model)
{
    QList<QStringList> shown;
    // Collects each cell's display text row by row, so one comparison covers every column.
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(r, column).data().toString();
        shown << cells;
    }
    return shown;
}

} // namespace

class TestOverviewModels : public QObject
{
    Q_OBJECT

private slots:
    void periodCellsAreTheReportsTexts_data()
    {
        QTest::addColumn<TPeriod>("period");
        for (const auto& name : periodNames())
            QTest::newRow(qPrintable(name.label)) << name.period;
    }

    void periodCellsAreTheReportsTexts()
    {
        QFETCH(TPeriod, period);
        TPeriodPeakModel model;
        // The tester checks the model's consistency on every change and reports failures through
        // QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model gets peaks built from the overview days while the expected rows come from the
        // raw peaks, so equality also shows overviewDays keeps what periodPeaks needs.
        model.SetPeaks(periodPeaks(overviewDays(rows), period));

        QList<QStringList> expected;
        for (const TPeriodPeak& peak : periodPeaks(rows, period))
            expected << qm::render::periodPeakCells(peak);
        QCOMPARE(shownRows(model), expected);
    }

    void typedLicencesChangeTheirRowAlone()
    {
        TSizingModel model(colourOf);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Only ALFA has a licence count, 4.
        const TCapacities capacities{{QStringLiteral("ALFA"), 4}};
        model.SetOverview(overviewDays(rows), capacities);
        QList<QStringList> expected;
        for (const TProgramSizing& sizing : programSizing(rows, capacities))
            expected << qm::render::sizingCells(sizing);
        QCOMPARE(shownRows(model), expected);
        // The vertical header names the programs; in this model row 1 is BETA and row 2 is ÖRE.
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("BETA"));
        QCOMPARE(model.headerData(2, Qt::Vertical, Qt::DecorationRole).value<QColor>(),
                 colourOf(QStringLiteral("ÖRE")));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy edited(&model, &TSizingModel::CapacityEdited);
        // Surrounding spaces are trimmed, so " 50 " sets BETA's licence count to 50.
        QVERIFY(model.setData(model.index(1, qm::render::scCapacity), QStringLiteral(" 50 ")));
        QCOMPARE(changed.size(), 1);
        // dataChanged covers row 1 alone, from its first to its last index.
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 1);
        QCOMPARE(edited[0][0].toString(), QStringLiteral("BETA"));
        QCOMPARE(edited[0][1].value<std::optional<int>>(), std::optional<int>(50));
        expected[1] = qm::render::sizingCells(programSizing(overviewDays(rows)[1], 50));
        QCOMPARE(shownRows(model), expected);
        // BETA's peak of 100 against 50 licences reads "200 %".
        QCOMPARE(model.index(1, qm::render::scPeakPercent).data().toString(), QStringLiteral("200 %"));

        // Text that is no number of licences is refused; emptied text forgets the number.
        for (const char* refused : {"0", "many", "-3"})
            QVERIFY2(!model.setData(model.index(0, qm::render::scCapacity), QString::fromLatin1(refused)),
                     refused);
        // All three refused texts leave ALFA's count at 4.
        QCOMPARE(model.index(0, qm::render::scCapacity).data().toString(), QStringLiteral("4"));
        QVERIFY(model.setData(model.index(0, qm::render::scCapacity), QString()));
        QCOMPARE(model.index(0, qm::render::scDaysAtCapacity).data().toString(), QString());
        QCOMPARE(edited.last()[1].value<std::optional<int>>(), std::nullopt);
        // The two changes are the accepted 50 and the cleared count; the refusals emit no
        // dataChanged.
        QCOMPARE(changed.size(), 2);
    }

    // "100" after "93", and a figure that needs licences below every number.
    void sizingSortsNumbersAsNumbers()
    {
        TSizingModel model(colourOf);
        model.SetOverview(overviewDays(rows), {{QStringLiteral("ÖRE"), 6}});
        QSortFilterProxyModel sorted;
        sorted.setSourceModel(&model);
        // SortRole gives numeric values, so 100 sorts above 93 rather than below it as text would.
        sorted.setSortRole(TSizingModel::SortRole);
        const auto programsBy = [&](int column) {
            sorted.sort(column, Qt::DescendingOrder);
            QStringList programs;
            for (int r = 0; r < sorted.rowCount(); ++r)
                programs << sorted.headerData(r, Qt::Vertical).toString();
            return programs;
        };
        // Descending by highest peak: BETA 100, ÖRE 12, ALFA 8.
        QCOMPARE(programsBy(qm::render::scHighest), (QStringList{"BETA", "ÖRE", "ALFA"}));
        // ÖRE's 12 against 6 licences is 200 %; the programs without a count sort below it.
        QCOMPARE(programsBy(qm::render::scPeakPercent).first(), QStringLiteral("ÖRE"));
        QCOMPARE(programsBy(qm::render::scProgram), (QStringList{"ÖRE", "BETA", "ALFA"}));
    }
};

QTEST_MAIN(TestOverviewModels)
#include "TestOverviewModels.moc"
