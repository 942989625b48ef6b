// qmtool stats for schedules, end to end: the real executable on an SQLite LICENSELOGG,
// "today" fixed on the Monday after ISO week 53 of 2020, and a recording sendmail in
// $QM_SENDMAIL that keeps the whole message.
#include "statistics/RelativePeriod.h"
#include "statistics/StatisticsDataFile.h"
#include "support/DataLinkBytes.h"
#include "support/LicenseLogDatabase.h"
#include "support/MailRecorder.h"
#include "support/QmtoolRun.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {

// 2021-01-04 is the Monday right after ISO week 2020-W53 (28 December to 3 January); initTestCase
// puts it in QM_TODAY.
const QByteArray today = "2021-01-04";

QList<QByteArray> lines(const QByteArray& text)
{
    QList<QByteArray> result = text.split('\n');
    // If the text is empty, split gives one empty element, and removing it leaves an empty list.
    result.removeLast(); // after the last line break
    return result;
}

// Sets an environment variable for one scope.
class ScopedVariable
{
public:
    // Keeps the old value and restores it in the destructor. A variable that was unset comes back
    // set to an empty value.
    ScopedVariable(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable() { qputenv(m_name, m_old); }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* m_name;
    QByteArray m_old;
};

} // namespace

class TestStatsReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void relativePeriods_data();
    void relativePeriods();
    void mailsTheSelection_data();
    void mailsTheSelection();
    void failedHandOver_data();
    void failedHandOver();
    void misuse_data();
    void misuse();

private:
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // Every run here reads the SQLite LICENSELOGG through the same data link and adds the caller's
    // options after it.
    QmtoolResult stats(const QStringList& args) const
    {
        return runQmtool(QStringList{"stats", "--udl", m_dataLink} + args);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<LicenseLogDatabase> m_database;
    std::unique_ptr<MailRecorder> m_sendmail;
    QString m_dataLink;
};

void TestStatsReport::initTestCase()
{
    m_database = std::make_unique<LicenseLogDatabase>();
    // Each row lies at a boundary: 30 November just before December, 1 and 28 December inside it,
    // the last second of week 53, and today, which no past period includes.
    m_database->insert({
        {"ALFA", "2020-11-30 10:00:00", 3},
        {"ALFA", "2020-12-01 09:00:00", 5},
        {"BETA", "2020-12-28 08:00:00", 4}, // Monday of week 53
        {"ALFA", "2021-01-03 23:59:59", 6}, // its Sunday
        {"BETA", "2021-01-04 07:00:00", 2}, // today
    });
    m_dataLink = path("log.udl");
    writeFile(m_dataLink, windowsDataLinkBytes(m_database->connectionString()));
    QVERIFY(QDir(m_dir.path()).mkpath("sendmail"));
    m_sendmail = std::make_unique<MailRecorder>(path("sendmail"));
    // Set in this process's environment, so every qmtool run started afterwards takes 2021-01-04
    // as today.
    qputenv("QM_TODAY", today);
}

void TestStatsReport::init()
{
    // Each test row starts with an empty recorder, so submitted() and submittedMail() only see
    // that row's mail.
    m_sendmail->reset();
}

void TestStatsReport::relativePeriods_data()
{
    QTest::addColumn<QStringList>("period");
    QTest::addColumn<QByteArray>("expected");

    // Last month is December 2020 as a whole: 28 and 1 December are in it, while 30 November and 3
    // January are left out.
    QTest::newRow("last month, the year before")
        << QStringList{"--last-month"}
        << QByteArray("BETA¤2020-12-28 08:00:00¤4¤\nALFA¤2020-12-01 09:00:00¤5¤\n");
    // Last week is 2020-W53, Monday 28 December to Sunday 3 January, including 23:59:59 on its
    // last day; today's BETA row falls outside it.
    QTest::newRow("last week, across the year boundary")
        << QStringList{"--last-week"}
        << QByteArray("BETA¤2020-12-28 08:00:00¤4¤\nALFA¤2021-01-03 23:59:59¤6¤\n");
    // The last two days are 2 and 3 January and exclude today, so only ALFA's row at 23:59:59 on 3
    // January is selected.
    QTest::newRow("last two days, up to midnight")
        << QStringList{"--last-days", "2"} << QByteArray("ALFA¤2021-01-03 23:59:59¤6¤\n");
}

void TestStatsReport::relativePeriods()
{
    QFETCH(QStringList, period);
    QFETCH(QByteArray, expected);

    const QmtoolResult result = stats(period);

    QVERIFY2(result.status == 0, result.err.constData());
    QCOMPARE(result.out, expected);
}

void TestStatsReport::mailsTheSelection_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("mailOptions");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("programs");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("closingLine");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<int>("alfaLicences"); // 0: none

    QTest::newRow("last week, to an address, with the customer's name")
        << QStringList{"--last-week"}
        << QStringList{"--mail",     "--to",  "statistik@example.se", "--customer", "Vårdcentralen Åby",
                       "--capacity", "ALFA=7"}
        << QByteArray("statistik@example.se") << "qmconcurrentUsers-Vårdcentralen Åby-2020-W53.qmz"
        << "BETA, ALFA"
        << "2020-W53"
        << "Vårdcentralen Åby"
        << "Vårdcentralen Åby" << 7;
    // The file mixes a comment, a blank line, keys with and without spaces around '=', and a bare
    // flag. It selects ALFA in December 2020 with at least 5 users, which leaves only the 1
    // December row.
    writeFile(path("report.conf"), "# the site's report\n\nudl = " + m_dataLink.toUtf8() +
                                       "\nprogram = ALFA\nmin=5\nlast-month\n");
    // Without --to or --customer the mail goes to the vendor address, the attachment gets the
    // plain name and the closing line keeps the placeholder text.
    QTest::newRow("from a configuration file, to the vendor as the window writes it")
        << QStringList{"--config", path("report.conf")} << QStringList{"--mail"}
        << QByteArray("support@quellmar.se") << "qmconcurrentUsers.qmz"
        << "ALFA"
        << "2020-12"
        << "(Skriv kliniknamn och konaktinfo här)"
        << "" << 0;
}

void TestStatsReport::mailsTheSelection()
{
    QFETCH(QStringList, selection);
    QFETCH(QStringList, mailOptions);
    QFETCH(QByteArray, to);
    QFETCH(QString, attachment);
    QFETCH(QString, programs);
    QFETCH(QString, period);
    QFETCH(QString, closingLine);
    QFETCH(QString, customer);
    QFETCH(int, alfaLicences);
    // The same selection printed first gives the rows the attachment must contain; an empty result
    // would make the comparison meaningless.
    const QmtoolResult printed = stats(selection);
    QVERIFY2(printed.status == 0 && !printed.out.isEmpty(), printed.err.constData());

    const QmtoolResult sent = stats(selection + mailOptions);

    QVERIFY2(sent.status == 0, sent.err.constData());
    QCOMPARE(sent.out, QByteArray());
    const SubmittedMail mail = m_sendmail->submittedMail();
    // The only argument is -t, so sendmail takes the recipients from the message headers.
    QCOMPARE(mail.arguments, QStringList{"-t"});
    QCOMPARE(mail.headers.value("to"), to);
    // The raw subject header is RFC 2047 encoded-word Base64 of UTF-8; the recorder's decoded
    // subject is checked next.
    QVERIFY2(mail.headers.value("subject").startsWith("=?UTF-8?B?"), mail.headers.value("subject"));
    QCOMPARE(mail.subject, "Information om samtidiga användare i " + programs);
    // The body lines are joined by CRLF; the last, empty element comes after the final line break.
    QCOMPARE(mail.text.split("\r\n"),
             QStringList({"Hej Quellmar!", "",
                          "Bifogat finns information om våra samtidiga använda licenser för " + programs +
                              " under perioden " + period,
                          "", "", "Med vänlig hälsning", closingLine, ""}));
    QCOMPARE(mail.attachments.size(), 1);
    QCOMPARE(mail.attachments[0].fileName, attachment);
    // The attachment is saved and read back like any data file, so its rows come out in the
    // reverse of the printed order.
    writeFile(path("received.qmz"), mail.attachments[0].content);
    const QmtoolResult read = runQmtool({"stats", "--read", path("received.qmz")});
    QVERIFY2(read.status == 0, read.err.constData());
    QList<QByteArray> expected = lines(printed.out);
    std::reverse(expected.begin(), expected.end());
    QCOMPARE(lines(read.out), expected);
    // The file names its customer and period for the vendor's desk.
    qm::archive::TZLBArchive archive;
    const qm::stats::TCustomerFile received = qm::stats::readCustomerFile(archive, path("received.qmz"));
    QVERIFY(received.info);
    QCOMPARE(received.info->customer, customer);
    // value() gives 0 for a program with no stored count, which matches the column's "0: none".
    QCOMPARE(received.info->capacities.value("ALFA"), alfaLicences);
    // The selection stored in the file yields the same period label that the mail body states.
    QCOMPARE(qm::stats::periodLabel({received.info->selection.firstDay, received.info->selection.lastDay}),
             period);
}

void TestStatsReport::failedHandOver_data()
{
    QTest::addColumn<int>("sendmailExit");
    QTest::addColumn<QByteArray>("sendmailProgram");
    QTest::addColumn<QByteArray>("temporaryFolder");
    QTest::addColumn<bool>("handedOver");
    QTest::addColumn<QByteArray>("reason");

    // The current values are kept so that rows which do not replace them can pass them on
    // unchanged to the ScopedVariable in failedHandOver.
    const QByteArray recorder = qgetenv("QM_SENDMAIL");
    const QByteArray temporary = qgetenv("TMPDIR");
    // Exit status 75 from the recorder: the mail was handed over, yet the run fails and reports it
    // as a temporary failure.
    QTest::newRow("sendmail fails for now")
        << 75 << recorder << temporary << true
        << QByteArray("the mail was not sent: Error sending mail (2). " + recorder +
                      " ended with exit status 75 (temporary failure, try again later)");
    QTest::newRow("no sendmail") << 0 << path("none").toUtf8() << temporary << false
                                 << QByteArray("no sendmail: " + path("none").toUtf8());
    // A temporary folder that cannot be made: the data file is never written, so sendmail
    // is never started.
    writeFile(path("not-a-folder"), {});
    // TMPDIR names a regular file, so no temporary path can be made under it.
    QTest::newRow("no data file") << 0 << recorder << path("not-a-folder").toUtf8() << false
                                  << QByteArray("Unable to generate temporary path");
    // A relay that never answers: sendmail is stopped at its time limit (shortened here
    // to five seconds), and the run fails instead of waiting for ever.
    const QString hanging = path("hanging-sendmail");
    writeFile(hanging, "#!/bin/sh\nexec sleep 600\n");
    // Owner read, write and execute only, so the script can be started as a program.
    QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTest::newRow("sendmail never returns")
        << 0 << hanging.toUtf8() << temporary << false
        << QByteArray(hanging.toUtf8() + " did not finish within 5 seconds and was stopped");
}

void TestStatsReport::failedHandOver()
{
    QFETCH(int, sendmailExit);
    QFETCH(QByteArray, sendmailProgram);
    QFETCH(QByteArray, temporaryFolder);
    QFETCH(bool, handedOver);
    QFETCH(QByteArray, reason);
    // The recorder's exit status for this row; 0 where it should succeed or is not run at all.
    m_sendmail->failWith(sendmailExit);
    const ScopedVariable sendmail("QM_SENDMAIL", sendmailProgram);
    const ScopedVariable temporary("TMPDIR", temporaryFolder);
    // The time limit of five seconds for sendmail, read by the run; the hanging script sleeps for
    // 600.
    const ScopedVariable timeLimit("QM_SENDMAIL_TIME_LIMIT", "5");

    const QmtoolResult result = stats({"--last-month", "--mail"});

    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(reason), result.err.constData());
    // Says whether the recorder received the message, which separates a refused hand-over from one
    // never attempted.
    QCOMPARE(m_sendmail->submitted(), handedOver);
}

void TestStatsReport::misuse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("period and --from") << QStringList{"--last-month", "--from", "2020-12-01"} << 2
                                       << QByteArray("cannot be combined with --from or --to");
    QTest::newRow("period and a last day") << QStringList{"--last-days", "3", "--to", "2020-12-31", "--mail"}
                                           << 2 << QByteArray("cannot be combined with --from or --to");
    QTest::newRow("two periods") << QStringList{"--last-week", "--last-days", "3"} << 2
                                 << QByteArray("exclude each other");
    QTest::newRow("no days") << QStringList{"--last-days", "0"} << 2 << QByteArray("--last-days expects");
    QTest::newRow("address without --mail")
        << QStringList{"--to", "statistik@example.se"} << 2 << QByteArray("go with --mail");
    QTest::newRow("customer without --mail or --write")
        << QStringList{"--customer", "Åby"} << 2 << QByteArray("go with --mail or --write");
    // The customer name goes into the attachment's file name, so a name holding a path is refused.
    QTest::newRow("customer with a path")
        << QStringList{"--mail", "--customer", "../Åby"} << 2 << QByteArray("a customer name cannot hold");
    QTest::newRow("mail and write") << QStringList{"--mail", "--write", path("x.qmz")} << 2
                                    << QByteArray("--mail excludes --write and --csv");
    QTest::newRow("no configuration file") << QStringList{"--config", path("none.conf")} << 1
                                           << QByteArray("cannot read the configuration file");
    // Only a regular file of sane size is a configuration: a FIFO would block, a device
    // or a huge file fill the memory.
    ::mkfifo(QFile::encodeName(path("fifo.conf")).constData(), 0600);
    QTest::newRow("configuration in a FIFO")
        << QStringList{"--config", path("fifo.conf")} << 1 << QByteArray("not a regular file");
    QTest::newRow("configuration in a device")
        << QStringList{"--config", "/dev/zero"} << 1 << QByteArray("not a regular file");
    QFile large(path("large.conf"));
    // resize to 1 MiB gives a file well beyond the configuration size limit without writing its
    // content.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(1 << 20));
    QTest::newRow("configuration too large")
        << QStringList{"--config", path("large.conf")} << 1 << QByteArray("larger than");
}

void TestStatsReport::misuse()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, message);

    expectQmtoolFailure(stats(args), status, QString::fromUtf8(message));
    // No misuse hands mail to sendmail, not even the rows that include --mail.
    QVERIFY(!m_sendmail->submitted());
}

QTEST_GUILESS_MAIN(TestStatsReport)
#include "TestStatsReport.moc"
