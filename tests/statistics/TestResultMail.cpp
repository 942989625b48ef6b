// The result mail names the programs whose rows it carries, whatever the window's
// program checks say.
#include "statistics/ResultMail.h"
#include "statistics/StatisticsText.h"

#include <QTest>

using namespace qm::stats;

class TestResultMail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Programs are named once each, in order of first appearance; empty names are skipped, and
    // when none remain the text reads "(inga program)".
    void namesTheProgramsOfTheRows_data()
    {
        QTest::addColumn<QStringList>("rowPrograms"); // in table order
        QTest::addColumn<QString>("named");
        QTest::newRow("first appearance, each once")
            << QStringList{"BETA", "ALFA", "BETA", "ALFA", "GAMMA"} << "BETA, ALFA, GAMMA";
        QTest::newRow("one program") << QStringList{"ALFA", "ALFA"} << "ALFA";
        QTest::newRow("a row without program names none") << QStringList{"", "ALFA", ""} << "ALFA";
        QTest::newRow("no rows") << QStringList{} << "(inga program)";
        QTest::newRow("only rows without program") << QStringList{""} << "(inga program)";
    }

    void namesTheProgramsOfTheRows()
    {
        QFETCH(QStringList, rowPrograms);
        QFETCH(QString, named);
        QList<TDailyPeak> rows;
        // Only each row's program matters here; the null stamp and the peak of 1 are filler.
        for (const QString& program : rowPrograms)
            rows.append({program, QDateTime(), 1});

        QCOMPARE(resultMailSubject(rows), QStringLiteral("Information om samtidiga användare i ") + named);
        // value(2) is the body's third line, or an empty string when the body is shorter, which
        // then fails the comparison instead of reading out of range.
        QCOMPARE(resultMailBody(rows).value(2),
                 QStringLiteral("Bifogat finns information om våra samtidiga använda licenser för ") + named);
    }
};

QTEST_MAIN(TestResultMail)
#include "TestResultMail.moc"
