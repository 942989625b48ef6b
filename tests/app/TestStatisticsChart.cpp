// The statistics chart of a refresh's rows under the offscreen platform: one
// line for one program, a line per program for several, capacity lines, the legend's
// hiding and showing, and what hovering a point says.
#include "render/StatisticsChart.h"
#include "statistics/StatisticsResult.h"

#include <QApplication>
#include <QChart>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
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
    void legendHidesAndShowsAProgram();
    void aLoneProgramIsNeverHidden();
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
    QVERIFY(!chart.legend()->isVisible());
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
    QVERIFY(chart.legend()->isVisible());
    QCOMPARE(chart.legend()->markers().size(), 3);

    // Back to one program: the chart is Series1 alone again.
    fill({{"BETA", stamp(26), 9}});
    QCOMPARE(chart.series().size(), 1);
    QCOMPARE(lines(chart).first()->points(), (QList<QPointF>{{at(26), 9}}));
    QVERIFY(!chart.legend()->isVisible());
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
        QVERIFY(!chart.legend()->markers(const_cast<QLineSeries*>(line)).first()->isVisible());
    }
    QVERIFY(!lineNamed(chart, "Capacity2"));
    // The user axis reaches above the highest capacity, so its line is in sight.
    QVERIFY(qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).first())->max() > 12);

    m_chart->SetCapacities({});
    QCOMPARE(chart.series().size(), 3);
}

void TestStatisticsChart::legendHidesAndShowsAProgram()
{
    fill({{"ALFA", stamp(26), 4}, {"BETA", stamp(27), 6}});
    m_chart->SetCapacities({{"ALFA", 5}});
    QCoreApplication::processEvents();
    const QChart& chart = *m_chart->chart();
    QLineSeries* alfa = lineNamed(chart, "Series1");
    QLineSeries* capacity = lineNamed(chart, "Capacity1");
    QLegendMarker* marker = chart.legend()->markers(alfa).first();
    QVERIFY(marker->isVisible());
    emit marker->clicked();
    QVERIFY(!alfa->isVisible());
    QVERIFY(!capacity->isVisible());
    QVERIFY(lineNamed(chart, "Series2")->isVisible());
    QVERIFY(marker->isVisible());

    // A new licence number rebuilds the lines; the hidden program stays away.
    m_chart->SetCapacities({{"ALFA", 6}});
    capacity = lineNamed(chart, "Capacity1");
    QVERIFY(!alfa->isVisible());
    QVERIFY(!capacity->isVisible());
    QCOMPARE(m_chart->HiddenPrograms(), QSet<QString>{"ALFA"});

    emit marker->clicked();
    QVERIFY(alfa->isVisible());
    QVERIFY(capacity->isVisible());
    QVERIFY(!chart.legend()->markers(capacity).first()->isVisible());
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
