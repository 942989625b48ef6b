// The statistics chart of a refresh's rows under the offscreen platform: one
// line for one program, a line per program for several in colours of their own, capacity
// lines, periods, hiding a program and bringing one forward through the legend list, and
// what hovering a point says.
#include "app/ChartLegendList.h"
#include "render/ProgramColours.h"
#include "render/StatisticsChart.h"
#include "statistics/StatisticsResult.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QValueAxis>

namespace {

QDateTime stamp(int day, int hour = 8)
{
    return QDateTime(QDate(2009, 3, day), QTime(hour, 0));
}

qreal at(int day, int hour = 8)
{
    return qm::stats::chartTime(stamp(day, hour));
}

QList<QLineSeries*> lines(const QChart& chart)
{
    QList<QLineSeries*> found;
    for (QAbstractSeries* series : chart.series())
        found.append(qobject_cast<QLineSeries*>(series));
    return found;
}

QLineSeries* lineNamed(const QChart& chart, const char* name)
{
    return chart.findChild<QLineSeries*>(QLatin1String(name));
}

// What a chart draws: each line with its pen, points and whether it shows, in any order,
// and the user axis's top.
QStringList drawing(const QChart& chart)
{
    QStringList drawn;
    for (const QLineSeries* line : lines(chart)) {
        QString points;
        for (const QPointF& point : line->points())
            points += QStringLiteral(" %1,%2").arg(point.x()).arg(point.y());
        drawn.append(QStringLiteral("%1 %2 %3 %4 shown %5:%6")
                         .arg(line->objectName(), line->pen().color().name())
                         .arg(int(line->pen().style()))
                         .arg(line->pen().width())
                         .arg(line->isVisible())
                         .arg(points));
    }
    drawn.sort();
    drawn.append(QStringLiteral("users to %1")
                     .arg(qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).first())->max()));
    return drawn;
}

} // namespace

class TestStatisticsChart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneProgramIsSeries1();
    void severalProgramsHaveALineEach();
    void capacityLines();
    void editedCapacityDrawsAsANewChart_data();
    void editedCapacityDrawsAsANewChart();
    void periodOutOfSightIsDrawnWhenShown();
    void hiddenProgramStaysHidden();
    void aLoneProgramIsNeverHidden();
    void colourFollowsTheIdentifier();
    void fortyProgramsHaveFortyColours();
    void defaultPeriod_data();
    void defaultPeriod();
    void longRangeIsDrawnByPeriod();
    void programBroughtForwardHasItsOwnScale();
    void pointsAcrossClockChanges();
    void legendListNamesAndChoosesPrograms();
    void pointText_data();
    void pointText();

private:
    // Shows rows as a refresh makes them, one row per program and day, in any order.
    void fill(const QList<qm::stats::TDailyPeak>& groups);

    std::unique_ptr<TStatisticsChart> m_chart;
    std::unique_ptr<QChart> m_ownedChart;
};

void TestStatisticsChart::init()
{
    m_chart = std::make_unique<TStatisticsChart>();
    m_ownedChart.reset(m_chart->chart());
    // A legend shows only the entries that fit in it.
    m_ownedChart->resize(800, 500);
}

void TestStatisticsChart::cleanup()
{
    m_ownedChart.reset();
    m_chart.reset();
}

void TestStatisticsChart::fill(const QList<qm::stats::TDailyPeak>& groups)
{
    m_chart->SetRows(qm::stats::statisticsResult(groups, {}).rows);
}

void TestStatisticsChart::oneProgramIsSeries1()
{
    fill({{"ALFA", stamp(27), 4}, {"ALFA", stamp(26, 9), 7}, {"ALFA", stamp(28), 2}});

    const QChart& chart = *m_chart->chart();
    QCOMPARE(chart.series().size(), 1);
    QCOMPARE(chart.series().first()->objectName(), QStringLiteral("Series1"));
    QCOMPARE(lines(chart).first()->points(), (QList<QPointF>{{at(26, 9), 7}, {at(27), 4}, {at(28), 2}}));
    QVERIFY(chart.title().isEmpty());
}

void TestStatisticsChart::severalProgramsHaveALineEach()
{
    // Days of different programs interleave, as in the table; each line keeps its own.
    fill({{"GAMMA", stamp(27), 3},
          {"ALFA", stamp(28), 5},
          {"BETA", stamp(26), 9},
          {"ALFA", stamp(26), 1},
          {"GAMMA", stamp(26), 6},
          {"ALFA", stamp(27), 8}});

    const QChart& chart = *m_chart->chart();
    const QList<QLineSeries*> found = lines(chart);
    QCOMPARE(found.size(), 3);
    const QList<std::pair<QString, QList<QPointF>>> expected{
        {"ALFA", {{at(26), 1}, {at(27), 8}, {at(28), 5}}},
        {"BETA", {{at(26), 9}}},
        {"GAMMA", {{at(26), 6}, {at(27), 3}}},
    };
    QSet<QRgb> colours;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(found[i]->objectName(), QStringLiteral("Series%1").arg(i + 1));
        QCOMPARE(found[i]->name(), expected[i].first);
        QCOMPARE(found[i]->points(), expected[i].second);
        colours.insert(found[i]->color().rgb());
    }
    QCOMPARE(colours.size(), 3);
    QCOMPARE(chart.title(), QStringLiteral("Högsta antal användare per dag"));

    // Back to one program: the chart is Series1 alone again.
    fill({{"BETA", stamp(26), 9}});
    QCOMPARE(chart.series().size(), 1);
    QCOMPARE(lines(chart).first()->points(), (QList<QPointF>{{at(26), 9}}));
    QVERIFY(chart.title().isEmpty());
}

void TestStatisticsChart::capacityLines()
{
    fill({{"ALFA", stamp(26), 4}, {"BETA", stamp(27), 6}, {"GAMMA", stamp(28), 2}});
    m_chart->SetCapacities({{"ALFA", 12}, {"GAMMA", 3}, {"NOT SHOWN", 50}});

    const QChart& chart = *m_chart->chart();
    QCOMPARE(chart.series().size(), 5);
    const auto* xAxis = qobject_cast<QDateTimeAxis*>(chart.axes(Qt::Horizontal).first());
    const qreal from = qreal(xAxis->min().toMSecsSinceEpoch());
    const qreal to = qreal(xAxis->max().toMSecsSinceEpoch());
    for (const auto& [name, program, capacity] :
         {std::tuple{"Capacity1", "Series1", 12}, std::tuple{"Capacity3", "Series3", 3}}) {
        const QLineSeries* line = lineNamed(chart, name);
        QVERIFY2(line, name);
        QCOMPARE(line->pen().style(), Qt::DashLine);
        QCOMPARE(line->color(), lineNamed(chart, program)->color());
        QCOMPARE(line->points(), (QList<QPointF>{{from, qreal(capacity)}, {to, qreal(capacity)}}));
    }
    QVERIFY(!lineNamed(chart, "Capacity2"));
    // The user axis reaches above the highest capacity, so its line is in sight.
    QVERIFY(qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).first())->max() > 12);

    m_chart->SetCapacities({});
    QCOMPARE(chart.series().size(), 3);
}

using TCapacities = QHash<QString, int>;

void TestStatisticsChart::editedCapacityDrawsAsANewChart_data()
{
    QTest::addColumn<TCapacities>("before");
    QTest::addColumn<TCapacities>("after");
    QTest::addColumn<QSet<QString>>("hidden");
    QTest::addColumn<QString>("forward");
    QTest::newRow("added to a hidden program")
        << TCapacities{{"ALFA", 5}} << TCapacities{{"ALFA", 5}, {"BETA", 7}} << QSet<QString>{"BETA"}
        << QString();
    QTest::newRow("moved above every peak")
        << TCapacities{{"ALFA", 5}, {"BETA", 7}} << TCapacities{{"ALFA", 5}, {"BETA", 70}} << QSet<QString>()
        << QString();
    QTest::newRow("removed, the axis back to the peaks")
        << TCapacities{{"BETA", 70}} << TCapacities() << QSet<QString>() << QString();
    QTest::newRow("added, then its program forward")
        << TCapacities{{"ALFA", 50}} << TCapacities{{"ALFA", 50}, {"GAMMA", 3}} << QSet<QString>() << "GAMMA";
}

// A licence number typed changes only that program's line; the chart then draws, and
// hides or brings forward, as a chart made with the new numbers does.
void TestStatisticsChart::editedCapacityDrawsAsANewChart()
{
    QFETCH(TCapacities, before);
    QFETCH(TCapacities, after);
    QFETCH(QSet<QString>, hidden);
    QFETCH(QString, forward);
    const auto rows = qm::stats::statisticsResult(
                          {{"ALFA", stamp(26), 4}, {"BETA", stamp(27), 6}, {"GAMMA", stamp(28), 2}}, {})
                          .rows;
    m_chart->SetRows(rows);
    m_chart->SetHiddenPrograms(hidden);
    m_chart->SetCapacities(before);
    m_chart->SetCapacities(after);
    m_chart->SetForwardProgram(forward);

    TStatisticsChart made;
    const std::unique_ptr<QChart> madeChart(made.chart());
    made.SetChoices(m_chart->Choices());
    made.SetRows(rows);
    made.SetCapacities(after);
    QCOMPARE(drawing(*m_chart->chart()), drawing(*madeChart));
}

// A chart on a page not in front draws the period chosen when it comes in front; what it
// says, and what a saved picture takes, follow the choice at once.
void TestStatisticsChart::periodOutOfSightIsDrawnWhenShown()
{
    const auto rows = qm::stats::statisticsResult({{"ALFA", QDateTime(QDate(2009, 3, 2), QTime(8, 0)), 4},
                                                   {"BETA", QDateTime(QDate(2009, 7, 1), QTime(8, 0)), 1}},
                                                  {})
                          .rows;
    TStatisticsChart shown;
    QChartView view(shown.chart());
    view.resize(400, 300);
    shown.SetRows(rows);
    shown.SetPeriod(qm::stats::TPeriod::Month);
    QCOMPARE(shown.Choices().period, std::optional(qm::stats::TPeriod::Month));
    QCOMPARE(shown.ShownPeriod(), qm::stats::TPeriod::Month);
    QCOMPARE(shown.chart()->title(), QStringLiteral("Högsta antal användare per månad"));

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    TStatisticsChart made;
    const std::unique_ptr<QChart> madeChart(made.chart());
    made.SetRows(rows);
    made.SetPeriod(qm::stats::TPeriod::Month);
    QCOMPARE(drawing(*shown.chart()), drawing(*madeChart));
}

void TestStatisticsChart::hiddenProgramStaysHidden()
{
    fill({{"ALFA", stamp(26), 4}, {"BETA", stamp(27), 6}});
    m_chart->SetCapacities({{"ALFA", 5}});
    const QChart& chart = *m_chart->chart();
    QLineSeries* alfa = lineNamed(chart, "Series1");
    m_chart->SetProgramShown("ALFA", false);
    QVERIFY(!alfa->isVisible());
    QVERIFY(!lineNamed(chart, "Capacity1")->isVisible());
    QVERIFY(lineNamed(chart, "Series2")->isVisible());

    // A new licence number rebuilds the lines; the hidden program stays away.
    m_chart->SetCapacities({{"ALFA", 6}});
    QVERIFY(!alfa->isVisible());
    QVERIFY(!lineNamed(chart, "Capacity1")->isVisible());
    QCOMPARE(m_chart->HiddenPrograms(), QSet<QString>{"ALFA"});

    m_chart->SetProgramShown("ALFA", true);
    QVERIFY(alfa->isVisible());
    QVERIFY(lineNamed(chart, "Capacity1")->isVisible());
    QVERIFY(m_chart->HiddenPrograms().isEmpty());
}

void TestStatisticsChart::aLoneProgramIsNeverHidden()
{
    // Without a legend there would be nothing to click to show it again.
    m_chart->SetHiddenPrograms({"ALFA"});
    fill({{"ALFA", stamp(26), 4}, {"ALFA", stamp(27), 6}});
    QVERIFY(lineNamed(*m_chart->chart(), "Series1")->isVisible());
    fill({{"ALFA", stamp(26), 4}, {"BETA", stamp(27), 6}});
    QVERIFY(!lineNamed(*m_chart->chart(), "Series1")->isVisible());
}

void TestStatisticsChart::colourFollowsTheIdentifier()
{
    // All six of the connection's programs, then three of them: each keeps its colour, and
    // a saved picture's chart, made afresh with the same choices, draws it alike. KAPPA and
    // OMIKRON want the same place in the palette, as GAMMA and RHO do: OMIKRON and RHO keep
    // the next one even when shown without the program that took theirs.
    const QStringList all{"ALFA", "BETA", "GAMMA", "KAPPA", "OMIKRON", "RHO"};
    m_chart->SetKnownPrograms(all);
    QList<qm::stats::TDailyPeak> rows;
    for (const QString& program : all)
        rows.append({program, stamp(26), 3});
    fill(rows);
    QHash<QString, QRgb> colours;
    for (const QString& program : all)
        colours.insert(program, m_chart->ProgramColour(program).rgb());
    QCOMPARE(QSet<QRgb>(colours.cbegin(), colours.cend()).size(), all.size());

    const QList<qm::stats::TDailyPeak> some{
        {"RHO", stamp(26), 3}, {"BETA", stamp(27), 5}, {"OMIKRON", stamp(27), 1}};
    fill(some);
    TStatisticsChart saved;
    std::unique_ptr<QChart> savedChart(saved.chart());
    saved.SetChoices(m_chart->Choices());
    saved.SetRows(qm::stats::statisticsResult(some, {}).rows);
    for (const char* program : {"BETA", "OMIKRON", "RHO"}) {
        QCOMPARE(m_chart->ProgramColour(program).rgb(), colours.value(program));
        QCOMPARE(saved.ProgramColour(program).rgb(), colours.value(program));
    }
    QCOMPARE(lineNamed(*m_chart->chart(), "Series2")->color().rgb(), colours.value("OMIKRON"));
}

void TestStatisticsChart::fortyProgramsHaveFortyColours()
{
    QList<qm::stats::TDailyPeak> rows;
    for (int program = 1; program <= 40; ++program)
        rows.append({QStringLiteral("SITE%1").arg(program), stamp(26), program});
    fill(rows);
    QSet<QRgb> colours;
    for (const QLineSeries* line : lines(*m_chart->chart()))
        colours.insert(line->color().rgb());
    QCOMPARE(colours.size(), 40);

    // And clearly different: no two palette colours within a small distance of each other.
    const QList<QColor>& palette = qm::render::programPalette();
    QVERIFY(palette.size() >= 40);
    for (qsizetype a = 0; a < palette.size(); ++a) {
        for (qsizetype b = a + 1; b < palette.size(); ++b) {
            const int distance = std::abs(palette[a].red() - palette[b].red()) +
                                 std::abs(palette[a].green() - palette[b].green()) +
                                 std::abs(palette[a].blue() - palette[b].blue());
            QVERIFY2(distance >= 30, qPrintable(palette[a].name() + u' ' + palette[b].name()));
        }
    }
}

void TestStatisticsChart::defaultPeriod_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("period");
    QTest::newRow("no rows") << 0 << int(qm::stats::TPeriod::Day);
    QTest::newRow("one day") << 1 << int(qm::stats::TPeriod::Day);
    QTest::newRow("three months") << 92 << int(qm::stats::TPeriod::Day);
    QTest::newRow("a day longer") << 93 << int(qm::stats::TPeriod::Week);
    QTest::newRow("two years") << 731 << int(qm::stats::TPeriod::Week);
    QTest::newRow("three years") << 1095 << int(qm::stats::TPeriod::Month);
}

void TestStatisticsChart::defaultPeriod()
{
    QFETCH(int, days);
    QFETCH(int, period);
    // The last day's row comes first: the range is the rows', not their order's.
    QList<qm::stats::TDailyPeak> rows;
    if (days > 0)
        rows = {{"BETA", QDateTime(QDate(2009, 1, 1).addDays(days - 1), QTime(23, 0)), 1},
                {"ALFA", QDateTime(QDate(2009, 1, 1), QTime(8, 0)), 1}};
    QCOMPARE(int(qm::stats::defaultChartPeriod(rows)), period);
}

void TestStatisticsChart::longRangeIsDrawnByPeriod()
{
    const auto midnight = [](int month, int day) {
        return qm::stats::chartTime(QDateTime(QDate(2009, month, day), QTime(0, 0)));
    };
    // Monday 2 March to 1 July: longer than three months, so by the ISO week.
    const QList<qm::stats::TDailyPeak> rows{{"ALFA", QDateTime(QDate(2009, 3, 2), QTime(8, 0)), 4},
                                            {"ALFA", QDateTime(QDate(2009, 3, 4), QTime(9, 0)), 9},
                                            {"ALFA", QDateTime(QDate(2009, 3, 9), QTime(8, 0)), 2},
                                            {"ALFA", QDateTime(QDate(2009, 7, 1), QTime(8, 0)), 1}};
    fill(rows);
    const QChart& chart = *m_chart->chart();
    const auto* days = qobject_cast<QDateTimeAxis*>(chart.axes(Qt::Horizontal).first());
    QCOMPARE(lines(chart).first()->points(),
             (QList<QPointF>{{midnight(3, 2), 9}, {midnight(3, 9), 2}, {midnight(6, 29), 1}}));
    QCOMPARE(chart.title(), QStringLiteral("Högsta antal användare per vecka"));
    QCOMPARE(m_chart->ShownPeriod(), qm::stats::TPeriod::Week);
    const qm::stats::TChartLine weekly{"ALFA", {{midnight(3, 2), 9}}, qm::stats::TPeriod::Week};
    QCOMPARE(qm::stats::chartPointText(weekly, midnight(3, 3)),
             QStringLiteral("ALFA\n2009-W10\nToppvärde: 9"));

    m_chart->SetPeriod(qm::stats::TPeriod::Month);
    QCOMPARE(lines(chart).first()->points(), (QList<QPointF>{{midnight(3, 1), 9}, {midnight(7, 1), 1}}));
    QCOMPARE(chart.title(), QStringLiteral("Högsta antal användare per månad"));
    QCOMPARE(days->format(), QStringLiteral("yyyy-MM"));
    // The first and last points stand clear of the frame.
    QVERIFY(days->min().toMSecsSinceEpoch() < midnight(3, 1));
    QVERIFY(days->max().toMSecsSinceEpoch() > midnight(7, 1));

    // By the day, one program is the designed chart again, whatever its range.
    m_chart->SetPeriod(qm::stats::TPeriod::Day);
    QCOMPARE(lines(chart).first()->points().size(), 4);
    QVERIFY(chart.title().isEmpty());
    m_chart->SetPeriod(std::nullopt);
    QCOMPARE(m_chart->ShownPeriod(), qm::stats::TPeriod::Week);
}

void TestStatisticsChart::programBroughtForwardHasItsOwnScale()
{
    fill(
        {{"BIG", stamp(26), 400}, {"BIG", stamp(27), 380}, {"SMALL", stamp(26), 3}, {"SMALL", stamp(27), 2}});
    m_chart->SetCapacities({{"SMALL", 4}, {"BIG", 420}});
    const QChart& chart = *m_chart->chart();
    const auto* users = qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).first());
    QVERIFY(users->max() > 420);

    m_chart->SetForwardProgram("SMALL");
    QVERIFY(!lineNamed(chart, "Series1")->isVisible());
    QVERIFY(!lineNamed(chart, "Capacity1")->isVisible());
    QVERIFY(lineNamed(chart, "Series2")->isVisible());
    QVERIFY(lineNamed(chart, "Capacity2")->isVisible());
    // Its licence line in sight, its peaks over half the height.
    QVERIFY(users->max() > 4 && users->max() <= 6);
    QVERIFY(chart.title().startsWith(QStringLiteral("SMALL: ")));

    // It stays forward over new rows that hold it; without it, all are drawn.
    fill({{"BIG", stamp(26), 400}, {"SMALL", stamp(28), 3}});
    QVERIFY(!lineNamed(chart, "Series1")->isVisible());
    fill({{"BIG", stamp(26), 400}, {"OTHER", stamp(28), 3}});
    QVERIFY(lineNamed(chart, "Series1")->isVisible());
    QVERIFY(lineNamed(chart, "Series2")->isVisible());

    m_chart->SetForwardProgram({});
    fill({{"BIG", stamp(26), 400}, {"SMALL", stamp(28), 3}});
    QVERIFY(lineNamed(chart, "Series1")->isVisible());
    QVERIFY(users->max() > 400);
}

void TestStatisticsChart::pointsAcrossClockChanges()
{
    // The test runs in Stockholm's time, whose clocks go forward on 29 March 2009 and
    // back on 25 October: every point stands where chartTime puts its reading, on those
    // days and beside them.
    const QList<QDateTime> readings{
        {QDate(2009, 3, 28), QTime(8, 0)},   {QDate(2009, 3, 29), QTime(1, 30)},
        {QDate(2009, 3, 30), QTime(9, 0)},   {QDate(2009, 10, 24), QTime(12, 0)},
        {QDate(2009, 10, 25), QTime(12, 0)}, {QDate(2009, 10, 26), QTime(8, 0)},
    };
    QList<qm::stats::TDailyPeak> rows;
    QList<QPointF> expected;
    for (const QDateTime& reading : readings) {
        rows.append({"ALFA", reading, 1});
        expected.append({qm::stats::chartTime(reading), 1});
    }
    QCOMPARE(qm::stats::statisticsChartLines(rows).first().points, expected);
    QCOMPARE(qm::stats::statisticsChartLines(rows, qm::stats::TPeriod::Month).first().points,
             (QList<QPointF>{{qm::stats::chartTime(QDateTime(QDate(2009, 3, 1), QTime(0, 0))), 1},
                             {qm::stats::chartTime(QDateTime(QDate(2009, 10, 1), QTime(0, 0))), 1}}));
}

void TestStatisticsChart::legendListNamesAndChoosesPrograms()
{
    TChartLegendList legend(*m_chart);
    legend.resize(120, 300);
    fill({{"ETT MYCKET LÅNGT NAMN", stamp(26), 4}, {"BETA", stamp(27), 6}, {"GAMMA", stamp(27), 2}});
    legend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&legend));
    auto* list = legend.findChild<QListWidget*>(QStringLiteral("lstChartPrograms"));
    QCOMPARE(list->count(), 3);
    for (int row = 0; row < 3; ++row) {
        const QString program = m_chart->Programs().at(row);
        QCOMPARE(list->item(row)->text(), program);
        const QImage swatch = list->item(row)->icon().pixmap(QSize(16, 10)).toImage();
        QCOMPARE(swatch.pixelColor(8, 5).rgb(), m_chart->ProgramColour(program).rgb());
    }

    // A click on a name brings that program forward; a click on it again brings all back.
    QListWidgetItem* beta = list->findItems(QStringLiteral("BETA"), Qt::MatchExactly).first();
    const QPoint name = list->visualItemRect(beta).center() + QPoint(20, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name);
    QCOMPARE(m_chart->ForwardProgram(), QStringLiteral("BETA"));
    QVERIFY(beta->font().bold());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name);
    QVERIFY(m_chart->ForwardProgram().isEmpty());

    // The box hides the program; "Visa alla" shows it again.
    beta->setCheckState(Qt::Unchecked);
    QCOMPARE(m_chart->HiddenPrograms(), QSet<QString>{"BETA"});
    QVERIFY(m_chart->ForwardProgram().isEmpty());
    legend.ChooseProgram(QStringLiteral("GAMMA"));
    legend.findChild<QPushButton*>(QStringLiteral("btnShowAllPrograms"))->click();
    QVERIFY(m_chart->HiddenPrograms().isEmpty());
    QVERIFY(m_chart->ForwardProgram().isEmpty());
    QCOMPARE(beta->checkState(), Qt::Checked);

    // One program has no legend.
    fill({{"BETA", stamp(27), 6}});
    QVERIFY(legend.isHidden());
}

void TestStatisticsChart::pointText_data()
{
    QTest::addColumn<qreal>("x");
    QTest::addColumn<QString>("text");
    const QString day26 = QStringLiteral("ALFA\n2009-03-26\nToppvärde: 7");
    const QString day27 = QStringLiteral("ALFA\n2009-03-27\nToppvärde: 4");
    QTest::newRow("on a point") << at(26, 9) << day26;
    QTest::newRow("before the first") << at(20) << day26;
    QTest::newRow("nearer the earlier") << at(26, 20) << day26;
    QTest::newRow("nearer the later") << at(27, 2) << day27;
    QTest::newRow("after the last") << at(31) << day27;
}

void TestStatisticsChart::pointText()
{
    QFETCH(qreal, x);
    QFETCH(QString, text);
    const qm::stats::TChartLine line{"ALFA", {{at(26, 9), 7}, {at(27), 4}}};
    QCOMPARE(qm::stats::chartPointText(line, x), text);
    QCOMPARE(qm::stats::chartPointText({"ALFA", {}}, x), QString());
}

QTEST_MAIN(TestStatisticsChart)
#include "TestStatisticsChart.moc"
