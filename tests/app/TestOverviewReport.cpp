// The printed overview and the chart picture, read back with poppler's tools as a reader
// would see them: the first page is not blank, the text holds the programs, and a report
// of many programs prints every row of the chosen period on numbered pages.
#include "platform/Error.h"
#include "render/OverviewReport.h"
#include "render/ProgramColours.h"
#include "statistics/StatisticsResult.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a poppler tool to its end and gives its standard output.
QByteArray poppler(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

int pageCount(const QString& pdf)
{
    for (const QByteArray& line : poppler(QStringLiteral("pdfinfo"), {pdf}).split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return 0;
}

// The share of the first page's pixels that are not white.
double inkOnFirstPage(const QString& pdf, const QString& folder)
{
    poppler(QStringLiteral("pdftoppm"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), pdf, folder + QStringLiteral("/page")});
    const QImage page(folder + QStringLiteral("/page.png"));
    int inked = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            inked += page.pixelColor(x, y) != QColor(Qt::white);
    }
    return page.isNull() ? 0 : double(inked) / (page.width() * page.height());
}

qsizetype pixelsOf(const QImage& picture, QRgb colour)
{
    qsizetype count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == colour;
    }
    return count;
}

} // namespace

class TestOverviewReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reportShowsTheOverview();
    void everyRowOnNumberedPages();
    void chartFiles();
    void chartLegendNamesEveryProgram();
    void unwritableFileIsAnError();

private:
    // `days` days from 2009-01-01 for each program, peaks varying by day.
    void fill(const QStringList& programs, int days, qm::stats::TStatisticsOrigin origin = {});
    // The text of the pages, in their layout, the first to the last (0: all).
    QString text(const QString& pdf, int first = 0, int last = 0);

    QTemporaryDir m_folder;
    qm::stats::TStatisticsResult m_result;
};

void TestOverviewReport::init()
{
    QVERIFY(m_folder.isValid());
}

void TestOverviewReport::fill(const QStringList& programs, int days, qm::stats::TStatisticsOrigin origin)
{
    QList<qm::stats::TDailyPeak> rows;
    for (int p = 0; p < programs.size(); ++p) {
        for (int day = 0; day < days; ++day)
            rows.append({programs[p], QDateTime(QDate(2009, 1, 1).addDays(day), QTime(8, 0)),
                         1 + (day * 7 + p) % 11});
    }
    m_result = qm::stats::statisticsResult(rows, std::move(origin));
}

QString TestOverviewReport::text(const QString& pdf, int first, int last)
{
    QStringList args{QStringLiteral("-layout")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
             << QString::number(last);
    return QString::fromUtf8(poppler(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")));
}

// Forty identifiers of one length, so none is found inside another.
QStringList fortyPrograms()
{
    QStringList programs;
    for (int program = 1; program <= 40; ++program)
        programs.append(QStringLiteral("SITE%1").arg(program, 2, 10, QLatin1Char('0')));
    return programs;
}

void TestOverviewReport::reportShowsTheOverview()
{
    fill({"ALFA", "BETA SERVER", "GRÖN/3"}, 30,
         qm::stats::TCustomerFileOrigin{QStringLiteral("/tmp/kund.qmz")});
    const QString pdf = m_folder.filePath(QStringLiteral("rapport.pdf"));
    qm::render::writeOverviewReport(pdf, m_result, {qm::stats::TPeriod::Week, {{"ALFA", 8}}, {}});

    QCOMPARE(pageCount(pdf), 1);
    QVERIFY(inkOnFirstPage(pdf, m_folder.path()) > 0.01);
    const QString text = QString::fromUtf8(poppler(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    for (const char* expected : {"ALFA", "BETA SERVER", "GRÖN/3", "kund.qmz", "Dimensionering",
                                 "Högsta antal per period: Vecka", "2009-W01", "Licenser", "Sida 1 av 1"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

void TestOverviewReport::everyRowOnNumberedPages()
{
    // 40 programs × 400 days by the month: 560 rows of the period table, pages of them.
    const QStringList programs = fortyPrograms();
    fill(programs, 400);
    const QString pdf = m_folder.filePath(QStringLiteral("lang.pdf"));
    qm::render::writeOverviewReport(pdf, m_result, {qm::stats::TPeriod::Month, {}, {}});

    const int pages = pageCount(pdf);
    QVERIFY(pages > 2);
    const QString all = text(pdf);
    const qsizetype heading = all.indexOf(QStringLiteral("Högsta antal per period: Månad"));
    QVERIFY(heading > 0);
    const QString periodTable = all.mid(heading);
    for (const QString& program : programs) {
        // The program's first and last month, so none of its rows is left out between.
        for (const char* month : {"2009-01", "2010-02"}) {
            const QRegularExpression row(program + QStringLiteral(" +") + QLatin1String(month) + u' ');
            QVERIFY2(periodTable.contains(row), qPrintable(program + u' ' + QLatin1String(month)));
        }
    }
    QVERIFY(text(pdf, 1, 1).contains(QStringLiteral("Sida 1 av %1").arg(pages)));
    QVERIFY(text(pdf, pages, pages).contains(QStringLiteral("Sida %1 av %1").arg(pages)));
}

void TestOverviewReport::chartFiles()
{
    fill({"ALFA", "BETA"}, 10);
    const QString png = m_folder.filePath(QStringLiteral("diagram.png"));
    qm::render::writeChartFile(png, m_result.rows, {{"BETA", 5}}, {});
    const QImage picture(png);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > picture.height());
    // A program hidden in the legend leaves its lines out of the picture too; only its
    // legend entry keeps the colour.
    const QString withoutBeta = m_folder.filePath(QStringLiteral("utan-beta.png"));
    qm::render::writeChartFile(withoutBeta, m_result.rows, {{"BETA", 5}}, {{}, {"BETA"}, {}, {}});
    const QRgb beta = qm::render::programColours({"ALFA", "BETA"}).value("BETA").rgb();
    QVERIFY(pixelsOf(QImage(withoutBeta), beta) * 4 < pixelsOf(picture, beta));

    const QString pdf = m_folder.filePath(QStringLiteral("diagram.PDF"));
    qm::render::writeChartFile(pdf, m_result.rows, {}, {});
    QCOMPARE(pageCount(pdf), 1);
    QVERIFY(inkOnFirstPage(pdf, m_folder.path()) > 0.01);
}

void TestOverviewReport::chartLegendNamesEveryProgram()
{
    // Three years of forty programs, as a large site has them: monthly, every name whole.
    const QStringList programs = fortyPrograms();
    fill(programs, 1095);
    const QString pdf = m_folder.filePath(QStringLiteral("diagram.pdf"));
    qm::render::writeChartFile(pdf, m_result.rows, {}, {});
    const QString shown = text(pdf);
    for (const QString& program : programs)
        QVERIFY2(shown.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(program))),
                 qPrintable(program));
    QVERIFY(shown.contains(QStringLiteral("Högsta antal användare per månad")));
    // The picture grows below the chart to hold the legend.
    const QString png = m_folder.filePath(QStringLiteral("diagram.png"));
    qm::render::writeChartFile(png, m_result.rows, {}, {});
    QVERIFY(QImage(png).height() > 600);
}

void TestOverviewReport::unwritableFileIsAnError()
{
    fill({"ALFA"}, 2);
    const QString missingFolder = m_folder.filePath(QStringLiteral("saknas/rapport.pdf"));
    QVERIFY_THROWS_EXCEPTION(qm::Error, qm::render::writeOverviewReport(missingFolder, m_result, {}));
}

QTEST_MAIN(TestOverviewReport)
#include "TestOverviewReport.moc"
