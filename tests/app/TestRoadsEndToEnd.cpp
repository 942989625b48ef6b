// Both roads through the real program, as a user walks them, under the offscreen
// platform. At the customer site: choose the data provider in its dialog, connect to the
// real PostgreSQL server while the real progress program runs as a child process, check
// two programs, refresh, write the data file and send it to a recording mail client. At
// the vendor: switch to "Fil från kund", open that file and see the same rows in the
// opposite order. Shut-down ends the progress program. Only the true outside edge is
// replaced: the file dialogs are answered in advance, and the mail client records.
#include "app/RadioGroup.h"
#include "app/UQMConcurrentUsers.h"
#include "platform/LocalChannel.h"
#include "services/DataLinkFile.h"
#include "services/ProgressClient.h"
#include "services/QuellmarTools.h"
#include "services/gui/DataProviders.h"
#include "support/Components.h"
#include "support/LicenseLogDatabase.h"
#include "support/MailRecorder.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

const QList<LicenseSample> samples{
    {"ALFA", "2024-03-29 08:00:00", 3}, {"ALFA", "2024-03-29 12:00:00", 7},
    {"ALFA", "2024-03-31 02:30:00", 4}, {"BETA", "2024-03-31 00:00:00", 6},
    {"BETA", "2024-04-02 23:59:59", 8}, {"GAMMA", "2024-03-30 10:00:00", 5},
};

const QString progressWindowClass = QStringLiteral("TProgressFormG3");

QStringList gridRows(const QTableView* grid)
{
    const QAbstractItemModel* model = grid->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < model->columnCount(); ++column)
            fields << model->index(row, column).data().toString();
        rows << fields.join(u'|');
    }
    return rows;
}

// Chooses the entry in the data provider dialog once it is shown and has listed its
// files (it reads them when it is activated), and confirms.
void chooseInDataProviderDialog(const QString& entry)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, entry] {
        auto* dialog = qobject_cast<TfrmDataProviders*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const QList<QListWidgetItem*> items = dialog->ListBox1->findItems(entry, Qt::MatchExactly);
        if (items.isEmpty())
            return;
        poll->deleteLater();
        poll->stop();
        dialog->ListBox1->setCurrentItem(items.first());
        dialog->BitBtn1->click();
    });
    poll->start(20);
}

} // namespace

class TestRoadsEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void customerSiteThenVendor();
};

void TestRoadsEndToEnd::customerSiteThenVendor()
{
    LicenseLogDatabase log;
    QVERIFY(log.isPostgres());
    log.insert(samples);
    QTemporaryDir work;
    MailRecorder mailClient(work.path());
    ScriptedMessages messages;
    ScriptedFileDialogs fileDialogs;
    const QString progressTrace = work.filePath(QStringLiteral("progress.trace"));
    qputenv("QM_PROGRESS_TRACE_FILE", QFile::encodeName(progressTrace));

    auto toolsUnit = std::make_unique<TQuellmarToolsUnit>();
    auto window = std::make_unique<TfrmQMConcurrentUsersMain>();
    window->show();
    QCOMPARE(findComponent<QLabel>(window.get(), "lblDataProvider")->text(), QStringLiteral("(ingen vald)"));

    // A data link to the customer's database waits in the data links folder.
    QVERIFY(QDir().mkpath(DataLinksDir));
    TDataLinkFile dataLink = TDataLinkFile::parse(QByteArray());
    dataLink.properties() = qm::platform::OleDbConnectionString::parse(log.connectionString());
    dataLink.write(DataLinksDir + QStringLiteral("Kund.udl"));

    chooseInDataProviderDialog(QStringLiteral("Kund.udl"));
    findComponent<QAbstractButton>(window.get(), "BitBtn3")->click();
    QCOMPARE(findComponent<QLabel>(window.get(), "lblDataProvider")->text(), QStringLiteral("Kund.udl"));

    findComponent<QAbstractButton>(window.get(), "BitBtn2")->click();
    QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.shown().value(0).text));
    // The connect started the progress program, which now waits hidden.
    QTRY_VERIFY(!qm::platform::findWindow(progressWindowClass).isEmpty());
    QVERIFY(QFile::exists(progressTrace));
    auto* pages = findComponent<QTabWidget>(window.get(), "PageControl1");
    QVERIFY(pages->isTabVisible(pages->indexOf(findComponent<QWidget>(window.get(), "TabSheet2"))));

    auto* programs = findComponent<QListWidget>(window.get(), "CheckListBox1");
    QCOMPARE(programs->count(), 3);
    for (const QString& program : {QStringLiteral("ALFA"), QStringLiteral("GAMMA")})
        programs->findItems(program, Qt::MatchExactly).first()->setCheckState(Qt::Checked);
    findComponent<QAbstractButton>(window.get(), "BitBtn4")->click();
    QVERIFY(messages.shown().isEmpty());
    const QStringList refreshed = gridRows(findComponent<QTableView>(window.get(), "wwDBGrid1"));
    QCOMPARE(refreshed.size(), 3);
    QVERIFY2(refreshed.first().startsWith(QStringLiteral("GAMMA|")), qPrintable(refreshed.first()));
    QCOMPARE(findComponent<QLabel>(window.get(), "Label8")->text(), QStringLiteral("3"));

    const QString dataFile = work.filePath(QStringLiteral("kund.qmz"));
    fileDialogs.answer(dataFile);
    findComponent<QAbstractButton>(window.get(), "BitBtn1")->click();
    QVERIFY(messages.shown().isEmpty());
    QVERIFY(QFile::exists(dataFile));

    // The recording client in $MAILER takes no attachments: the file is left to the user.
    findComponent<QAbstractButton>(window.get(), "BitBtn5")->click();
    const QString attachment = GetTempFolder() + QStringLiteral("qmconcurrentUsers.qmz");
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY(messages.shown()[0].text.endsWith(attachment));
    messages.clear();
    QVERIFY(mailClient.composed());
    const ComposedMail mail = mailClient.composedMail();
    QCOMPARE(mail.subject, QStringLiteral("Information om samtidiga användare i GAMMA, ALFA"));
    QVERIFY(mail.attach.isEmpty());
    QVERIFY(QFile::exists(attachment));

    // At the vendor: the same file, read without a database.
    findComponent<TRadioGroup>(window.get(), "RadioGroup1")->Item(1)->click();
    fileDialogs.answer(dataFile);
    findComponent<QAbstractButton>(window.get(), "BitBtn6")->click();
    QVERIFY(messages.shown().isEmpty());
    QStringList reversed = refreshed;
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(gridRows(findComponent<QTableView>(window.get(), "wwDBGrid1")), reversed);

    // Shut-down: the window closes, the unit's end tells the progress program to quit.
    window.reset();
    toolsUnit.reset();
    QTRY_VERIFY_WITH_TIMEOUT(qm::platform::findWindow(progressWindowClass).isEmpty(), 10000);
    qunsetenv("QM_PROGRESS_TRACE_FILE");
}

QTEST_MAIN(TestRoadsEndToEnd)
#include "TestRoadsEndToEnd.moc"
