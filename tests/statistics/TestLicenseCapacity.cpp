// Licences owned per program in the settings store: identifiers that the store's own
// syntax or its case-blind names would garble keep numbers of their own, a number can
// be removed, and stored text that is no number of licences reads as none.
#include "services/QuellmarTools.h"
#include "services/SettingsTable.h"
#include "statistics/LicenseCapacity.h"

#include <QRegularExpression>
#include <QTest>

using namespace qm::stats;

class TestLicenseCapacity : public QObject
{
    Q_OBJECT

private:
    const QStringList m_programs{QStringLiteral("ALFA"),
                                 QStringLiteral("alfa"),
                                 QStringLiteral("with space"),
                                 QStringLiteral("a/b"),
                                 QStringLiteral("a\\b"),
                                 QStringLiteral("x=y"),
                                 QStringLiteral("semi;colon"),
                                 QStringLiteral("[section]"),
                                 QStringLiteral("two\nlines"),
                                 QStringLiteral("Åsa Ölänning"),
                                 QString::fromUtf8("\xF0\x9F\x98\x80"),
                                 QString()};

private slots:
    void initTestCase() { InitPaths(); }

    void everyIdentifierKeepsItsOwnNumber()
    {
        TCapacities expected;
        for (qsizetype i = 0; i < m_programs.size(); ++i) {
            storeCapacity(m_programs[i], int(i) + 1);
            expected.insert(m_programs[i], int(i) + 1);
        }
        QCOMPARE(storedCapacities(m_programs), expected);
        for (const QString& program : m_programs)
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_]+$"))
                         .match(capacityValueName(program))
                         .hasMatch(),
                     qPrintable(capacityValueName(program)));

        storeCapacity(QStringLiteral("x=y"), std::nullopt);
        storeCapacity(QStringLiteral("a/b"), 0);
        expected.remove(QStringLiteral("x=y"));
        expected.remove(QStringLiteral("a/b"));
        QCOMPARE(storedCapacities(m_programs), expected);
        QCOMPARE(storedCapacity(QStringLiteral("never stored")), std::nullopt);
    }

    void storedTextThatIsNoNumberOfLicences()
    {
        const QString section = QString::fromLatin1(QmSettings::LicenseCapacitySection);
        const QString name = capacityValueName(QStringLiteral("P"));
        for (const char* text : {"many", "0", "-3", "2.5"}) {
            WriteSetting(section, name, QLatin1String(text));
            QCOMPARE(storedCapacity(QStringLiteral("P")), std::nullopt);
        }
        WriteSetting(section, name, QStringLiteral(" 12 "));
        QCOMPARE(storedCapacity(QStringLiteral("P")), 12);
    }
};

QTEST_GUILESS_MAIN(TestLicenseCapacity)
#include "TestLicenseCapacity.moc"
