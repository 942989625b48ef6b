// qmtool customers end to end: the real executable over a folder of customers' data files
// written by the tool's own writer, against rows worked out by hand.
#include "platform/RegionalSettings.h"
#include "statistics/StatisticsDataFile.h"
#include "support/QmtoolRun.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace qm::stats;

namespace {

TDailyPeak row(const char* program, QDate day, int peak)
{
    return {QString::fromUtf8(program), qm::platform::naiveDateTime(day, QTime(9, 15)), peak};
}

TCustomerInfo written(const QString& customer, QDate day, const TCapacities& capacities = {})
{
    TCustomerInfo info;
    info.customer = customer;
    info.written = QDateTime(day, QTime(6, 0), Qt::UTC);
    info.capacities = capacities;
    return info;
}

const QByteArray header =
    "customer;program;first;last;days;highest;p95;capacity;peak_percent;days_at_capacity;trend_percent\n";

} // namespace

class TestQmtoolCustomers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Norra's two monthly files overlap on 2 October, where the newer one's 8 wins; its
    // licences come from the older file, the only one with a number. Söder's file has no
    // customer entry and is named by its file name.
    void initTestCase()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("in/sub"));
        qm::archive::TZLBArchive archive;
        saveStatisticsRows(archive,
                           {row("ALFA", QDate(2026, 10, 2), 12), row("ALFA", QDate(2026, 10, 1), 10)},
                           path("in/oktober.qmz"), written("Norra", QDate(2026, 11, 1), {{"ALFA", 10}}));
        saveStatisticsRows(archive,
                           {row("BETA", QDate(2026, 11, 1), 3), row("ALFA", QDate(2026, 11, 1), 11),
                            row("ALFA", QDate(2026, 10, 2), 8)},
                           path("in/sub/november.qmz"), written("Norra", QDate(2026, 12, 1)));
        saveStatisticsRows(archive, {row("GAMMA", QDate(2026, 11, 5), 4)},
                           path("in/qmconcurrentUsers-Söder-2026-11.qmz"));
        writeFile(path("in/trasig.qmz"), "inget arkiv");
    }

    void folderGivesOneLinePerCustomerAndProgramAndNamesUnreadableFiles()
    {
        const QmtoolResult result = runQmtool({"customers", path("in")});
        QCOMPARE(result.out, header + "Norra;ALFA;2026-10-01;2026-11-01;3;11;11;10;110;2;\n"
                                      "Norra;BETA;2026-11-01;2026-11-01;1;3;3;;;;\n"
                                      "Söder;GAMMA;2026-11-05;2026-11-05;1;4;4;;;;\n");
        QVERIFY2(result.err.contains("cannot read " + path("in/trasig.qmz").toUtf8()),
                 result.err.constData());
        QCOMPARE(result.status, 1);
    }

    // A file whose customer entry is damaged still gives its lines; the reason is said on
    // standard error, and the file counts as read.
    void damagedCustomerEntryIsNamedAndItsLinesShown()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("partly"));
        qm::archive::TZLBArchive archive;
        writeStatisticsDataFile(archive, path("partly/skadad.qmz"),
                                statisticsTextOf({row("ALFA", QDate(2026, 10, 2), 5)}),
                                "customer=Kund\r\nskräp\r\n");
        const QmtoolResult result = runQmtool({"customers", path("partly")});
        QCOMPARE(result.out, header + "Kund;ALFA;2026-10-02;2026-10-02;1;5;5;;;;\n");
        QVERIFY2(result.err.contains(path("partly/skadad.qmz").toUtf8() + ": Rad 2"), result.err.constData());
        QCOMPARE(result.status, 0);
    }

    void overCapacityFilterAndCsvFile()
    {
        const QmtoolResult result = runQmtool({"customers", path("in/oktober.qmz"), path("in/sub"),
                                               "--over-capacity", "--csv", path("over.csv")});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, header + "Norra;ALFA;2026-10-01;2026-11-01;3;11;11;10;110;2;\n");
        QCOMPARE(readFile(path("over.csv")), "\xEF\xBB\xBF" + QByteArray(header).replace("\n", "\r\n") +
                                                 "Norra;ALFA;2026-10-01;2026-11-01;3;11;11;10;110;2;\r\n");
    }

    // The report holds every line on numbered pages.
    void pdfReport()
    {
        const QmtoolResult result =
            runQmtool({"customers", path("in/oktober.qmz"), path("in/sub"),
                       path("in/qmconcurrentUsers-Söder-2026-11.qmz"), "--pdf", path("kunder.pdf")});
        QCOMPARE(result.status, 0);
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-layout", path("kunder.pdf"), "-"});
        QVERIFY(pdftotext.waitForFinished());
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        for (const char* expected :
             {"Rader: 3", "Norra", "ALFA", "BETA", "Söder", "GAMMA", "110", "Sida 1 av 1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }

    void usageErrors()
    {
        expectQmtoolFailure(runQmtool({"customers"}), 2, "FILE.qmz or FOLDER");
        expectQmtoolFailure(runQmtool({"customers", path("in"), "--bogus"}), 2, "bogus");
    }
};

QTEST_GUILESS_MAIN(TestQmtoolCustomers)
#include "TestQmtoolCustomers.moc"
