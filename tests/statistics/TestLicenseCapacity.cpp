// Licences owned in the settings store: identifiers that the store's own syntax or its
// case-blind names would garble keep numbers of their own, each site keeps its own, the
// earlier versions' numbers go to one site only, a customer's file's numbers give way to
// the vendor's, and stored text that is no number of licences reads as none.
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
    // The identifiers differ only by case or carry path separators, '=', ';', brackets, a newline,
    // non-ASCII letters, an emoji, or nothing. Each of these could garble a settings name or make
    // two names collide.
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
    // The two sites differ only in letter case, so a case-blind store must still keep them apart.
    const TSiteLicences m_site{QStringLiteral("Klinik=Nord.udl")};
    const TSiteLicences m_otherSite{QStringLiteral("klinik=nord.udl")};
    const QString m_section = QString::fromLatin1(QmSettings::LicenseCapacitySection);

    // No site has taken over the earlier versions' numbers yet.
    void forgetTakeOver() { WriteSetting(m_section, QStringLiteral("TakenOverBy"), QString()); }

private slots:
    // InitPaths runs before any setting is read or written, and the take-over is cleared so no
    // earlier run's site holds the earlier numbers.
    void initTestCase()
    {
        InitPaths();
        forgetTakeOver();
    }
    void cleanupTestCase() { forgetTakeOver(); }

    void everyIdentifierKeepsItsOwnNumber()
    {
        TCapacities expected;
        for (qsizetype i = 0; i < m_programs.size(); ++i) {
            // Every program gets a different number, i + 1, so any two names that collide show up
            // as a wrong number.
            storeCapacity(m_site, m_programs[i], int(i) + 1);
            expected.insert(m_programs[i], int(i) + 1);
        }
        QCOMPARE(storedCapacities(m_site, m_programs), expected);
        // The site that differs only in case sees none of these numbers.
        QCOMPARE(storedCapacities(m_otherSite, m_programs), TCapacities());
        // All three kinds of value name are built only from ASCII letters, digits and underscores,
        // whatever the identifier holds.
        const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9_]+$"));
        for (const QString& program : m_programs) {
            for (const QString& name :
                 {siteCapacityValueName(m_site.dataProvider, program),
                  customerCapacityValueName(m_site.dataProvider, program), earlierCapacityValueName(program)})
                QVERIFY2(safeName.match(name).hasMatch(), qPrintable(name));
        }

        // Both nullopt and 0 remove a stored number instead of storing it.
        storeCapacity(m_site, QStringLiteral("x=y"), std::nullopt);
        storeCapacity(m_site, QStringLiteral("a/b"), 0);
        expected.remove(QStringLiteral("x=y"));
        expected.remove(QStringLiteral("a/b"));
        QCOMPARE(storedCapacities(m_site, m_programs), expected);
        QCOMPARE(storedCapacity(m_site, QStringLiteral("never stored")), std::nullopt);
        // Every number is removed again, so later tests start from an empty store.
        for (const QString& program : m_programs)
            storeCapacity(m_site, program, std::nullopt);
    }

    // The first site to read numbers takes the earlier versions' over: it reads them until
    // it stores its own (a number it removes stays removed); no other site ever reads them.
    void earlierNumbersGoToOneSiteOnce()
    {
        forgetTakeOver();
        // The earlier versions' numbers are written straight into the section: 12 for P and 30 for
        // Q.
        WriteSetting(m_section, earlierCapacityValueName(QStringLiteral("P")), QStringLiteral("12"));
        WriteSetting(m_section, earlierCapacityValueName(QStringLiteral("Q")), QStringLiteral("30"));

        // The first site to read takes the earlier numbers over. Neither the other site nor a site
        // with no data provider ever reads them.
        QCOMPARE(storedCapacity(m_site, QStringLiteral("P")), 12);
        QCOMPARE(storedCapacity(m_otherSite, QStringLiteral("P")), std::nullopt);
        QCOMPARE(storedCapacity(TSiteLicences{}, QStringLiteral("P")), std::nullopt);
        storeCapacity(m_site, QStringLiteral("P"), 14);
        // Removing Q must not bring back the earlier 30, and P's stored 14 replaces the earlier
        // 12.
        storeCapacity(m_site, QStringLiteral("Q"), std::nullopt);
        QCOMPARE(storedCapacity(m_site, QStringLiteral("P")), 14);
        QCOMPARE(storedCapacity(m_site, QStringLiteral("Q")), std::nullopt);
        storeCapacity(m_site, QStringLiteral("P"), std::nullopt);
        forgetTakeOver();
    }

    void aCustomersFileNumbersGiveWayToTheVendors()
    {
        // The customer's file says 40 for P; the vendor then stores 45 for that customer.
        const TCustomerIdentity customer{QStringLiteral("Kund;AB"), {{QStringLiteral("P"), 40}}};
        QCOMPARE(storedCapacity(customer, QStringLiteral("P")), 40);
        storeCapacity(customer, QStringLiteral("P"), 45);
        QCOMPARE(storedCapacity(customer, QStringLiteral("P")), 45);
        QCOMPARE(vendorCapacity(customer.customer, QStringLiteral("P")), 45);
        // A number stored for a customer stays apart from the site's numbers.
        QCOMPARE(storedCapacity(m_site, QStringLiteral("P")), std::nullopt);
        storeCapacity(customer, QStringLiteral("P"), std::nullopt);
        // Once the vendor's number is removed, the file's 40 applies again.
        QCOMPARE(storedCapacity(customer, QStringLiteral("P")), 40);
    }

    void ownersOfOrigins()
    {
        // A database origin is owned by its site, a customer file origin by its customer, and an
        // empty origin by a site with no data provider.
        const auto site = std::get<TSiteLicences>(licenceOwnerOf(TDatabaseOrigin{m_site.dataProvider, {}}));
        QCOMPARE(site.dataProvider, m_site.dataProvider);
        const auto file = std::get<TCustomerIdentity>(
            licenceOwnerOf(TCustomerFileOrigin{QStringLiteral("a.qmz"), {}, {QStringLiteral("A"), {}}}));
        QCOMPARE(file.customer, QStringLiteral("A"));
        QVERIFY(std::get<TSiteLicences>(licenceOwnerOf({})).dataProvider.isEmpty());
    }

    void storedTextThatIsNoNumberOfLicences()
    {
        const QString name = siteCapacityValueName(m_site.dataProvider, QStringLiteral("P"));
        // Words, zero, negatives and fractions all read as no number of licences. Blanks around a
        // whole number are ignored, so " 12 " reads as 12.
        for (const char* text : {"many", "0", "-3", "2.5"}) {
            WriteSetting(m_section, name, QLatin1String(text));
            QCOMPARE(storedCapacity(m_site, QStringLiteral("P")), std::nullopt);
        }
        WriteSetting(m_section, name, QStringLiteral(" 12 "));
        QCOMPARE(storedCapacity(m_site, QStringLiteral("P")), 12);
        WriteSetting(m_section, name, QString());
    }
};

QTEST_GUILESS_MAIN(TestLicenseCapacity)
#include "TestLicenseCapacity.moc"
