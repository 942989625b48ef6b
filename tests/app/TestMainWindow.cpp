// The main window under the offscreen platform: its start state with every caption, the
// data provider found at start, the connection-type switch, closing, and a start whose
// folders cannot be determined.
#include "app/RadioGroup.h"
#include "app/UQMConcurrentUsers.h"
#include "mail/AFQuickMail.h"
#include "services/QuellmarTools.h"
#include "statistics/ResultMail.h"
#include "support/Components.h"
#include "support/ScriptedMessages.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QChartView>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <memory>
#include <unistd.h>

namespace {

const QString noProvider = QStringLiteral("(ingen vald)");
const QString providerValue = QStringLiteral("SQLite;Data Source=/srv/demo.db");

// The text a component shows: a button's or label's text, a box's title, a page's tab.
QString caption(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    for (QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(parent);
            tabs && tabs->indexOf(const_cast<QWidget*>(widget)) >= 0)
            return tabs->tabText(tabs->indexOf(const_cast<QWidget*>(widget)));
    }
    return QStringLiteral("<no caption>");
}

// A data link file as the system's editor writes it: UTF-16LE with a byte-order mark.
void writeDataLink(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                        "Provider=%1\r\n")
                             .arg(providerValue);
    QFile file(path);
    // On failure QVERIFY returns from this helper alone, so the calling test records the failure
    // but keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // FF FE is the little-endian UTF-16 byte-order mark, written ahead of the text.
    file.write("\xFF\xFE");
    // Writes the string's UTF-16 code units raw at two bytes per unit, so a text of n units fills
    // 2n bytes after the mark.
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Every file of both settings hives with its content.
QMap<QString, QByteArray> hiveFiles()
{
    // Keyed by full path, so comparing two snapshots catches new, removed and changed files in one
    // comparison.
    QMap<QString, QByteArray> files;
    // Reads both settings folders from the environment, so the snapshot follows wherever the test
    // run points them.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
        const QString folder = qEnvironmentVariable(variable);
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that cannot be opened is left out of the snapshot instead of failing it.
            if (file.open(QIODevice::ReadOnly))
                files.insert(file.fileName(), file.readAll());
        }
    }
    return files;
}

} // namespace

// init and cleanup give each test function a fresh message recorder and window, so state changed
// by one test does not carry into the next.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void captions_data();
    void captions();
    void startState();
    void controlsForLaterWork();
    void helpPage();
    void dataProvider_data();
    void dataProvider();
    void connectionTypeSwitch();
    void customerNameIsKeptAsTyped();
    void closingSavesNothing();
    void folderFailureStillOpens();
    void takenTemporaryFolderNeverStopsConnecting_data();
    void takenTemporaryFolderNeverStopsConnecting();

private:
    // Looks a named child up in the current window; tests call it again after m_window is
    // replaced, so they never keep a component of a destroyed window.
    template <class T = QWidget> T* component(const char* name)
    {
        return findComponent<T>(m_window.get(), name);
    }

    // Created before the window in init, so messages raised while the window is being constructed
    // are recorded too.
    std::unique_ptr<ScriptedMessages> m_messages;
    // Tests may reset and rebuild it after changing settings, files or the working folder that its
    // constructor reads.
    std::unique_ptr<TfrmQMConcurrentUsersMain> m_window;
};

void TestMainWindow::init()
{
    m_messages = std::make_unique<ScriptedMessages>();
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
}

void TestMainWindow::cleanup()
{
    // Torn down in the reverse order of init, the window before the recorder.
    m_window.reset();
    m_messages.reset();
}

void TestMainWindow::captions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const std::pair<const char*, const char*> captions[] = {
        {"TabSheet1", "Inställningar"},
        {"RadioGroup1", "Anslutningstyp"},
        {"GroupBox2", "Databasinställningar"},
        {"BitBtn2", "Anslut till databasen"},
        {"GroupBox3", "Current DataProvider"},
        {"lblDataProvider", "(ingen vald)"},
        {"BitBtn3", "Välj..."},
        {"Label2", "Namn:"},
        {"Label1", "Lösenord:"},
        {"GroupBox4", "Välj fil"},
        {"BitBtn6", "Välj fil från kund..."},
        {"TabSheet2", "Statistik"},
        {"GroupBox1", "Urval"},
        {"Label5", "Program:"},
        {"Label3", "Datum från och med:"},
        {"Label4", "Datum till och med:"},
        {"Label6", "Lägsta antal användare som visas:"},
        {"BitBtn4", "Uppdatera"},
        {"Label7", "Antal poster:"},
        {"Label8", "(tryck uppdatera)"},
        {"GroupBoxCustomer", "Kund"},
        {"lblCustomerName", "Kundnamn:"},
        {"TabSheet3", "Resultat i datagrid"},
        {"TabSheet4", "Resultat i grafisk stolpdiagram"},
        {"TabSheet5", "Hjälp"},
        {"TabSheet7", "Kunder"},
        {"BitBtn5", "Skicka resultat till Quellmar..."},
        {"BitBtn1", "Skapa ut-datafil att skicka till Quellmar..."},
        {"Button7", "&Stäng"},
    };
    // The object name doubles as the row tag, so a failing row names its component.
    for (const auto& [name, text] : captions)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text);
}

void TestMainWindow::captions()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // findChild searches the whole tree, so components nested in tabs and group boxes are found; a
    // null result fails the row before caption() would dereference it.
    auto* widget = m_window->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(caption(widget), text);
}

void TestMainWindow::startState()
{
    m_window->show();
    // Waits until the window is exposed, so the size and visibility checks see it as shown on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Quellmar samtidiga användarstatistik   version 1.1"));
    QCOMPARE(m_window->size(), QSize(541, 396));
    QCOMPARE(m_window->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(m_window->font().pointSize(), 8);

    auto* radio = component<TRadioGroup>("RadioGroup1");
    // The group starts on item 0, the direct database connection.
    QCOMPARE(radio->ItemIndex(), 0);
    QCOMPARE(radio->Item(0)->text(), QStringLiteral("Direkt till databas"));
    QCOMPARE(radio->Item(1)->text(), QStringLiteral("Fil från kund"));

    auto* pages = component<QTabWidget>("PageControl1");
    QCOMPARE(pages->currentWidget(), component("TabSheet1"));
    // At start only the settings and help pages are reachable; the statistics and customer tabs
    // stay hidden.
    QVERIFY(!pages->isTabVisible(pages->indexOf(component("TabSheet2"))));
    QVERIFY(!pages->isTabVisible(pages->indexOf(component("TabSheet7"))));
    QVERIFY(pages->isTabVisible(pages->indexOf(component("TabSheet5"))));

    // With item 0 selected the database controls are enabled and the customer-file controls
    // disabled.
    for (const char* name : {"GroupBox2", "GroupBox3", "BitBtn2", "BitBtn3", "UserName", "Password",
                             "GroupBox1", "BitBtn4", "Button7"})
        QVERIFY2(component(name)->isEnabled(), name);
    for (const char* name : {"GroupBox4", "BitBtn6", "BitBtn1", "BitBtn5"})
        QVERIFY2(!component(name)->isEnabled(), name);
    QCOMPARE(component<QLineEdit>("Password")->echoMode(), QLineEdit::Password);
    QCOMPARE(component("Button7")->toolTip(), QStringLiteral("Stänger Journalen"));
    for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6"})
        QVERIFY2(!component<QAbstractButton>(name)->icon().isNull(), name);
    // Nothing connects at start, so the shared connection string stays empty.
    QCOMPARE(ConnectionString, QString());
}

void TestMainWindow::controlsForLaterWork()
{
    auto* spin = component<QSpinBox>("SpinEdit1");
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 1000);
    QCOMPARE(spin->value(), 1);
    for (const char* name : {"DateTimePicker1", "DateTimePicker2"})
        QVERIFY(component<QDateEdit>(name)->calendarPopup());
    QCOMPARE(component<QListWidget>("CheckListBox1")->count(), 0);

    auto* grid = component<QTableView>("wwDBGrid1");
    // The grid sorts through a proxy; the table's model stays DataSource1.
    const auto* sorted = qobject_cast<const QAbstractProxyModel*>(grid->model());
    QVERIFY(sorted);
    QCOMPARE(sorted->sourceModel()->objectName(), QStringLiteral("DataSource1"));
    QCOMPARE(grid->model()->columnCount(), 3);
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("DATUM"));
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto* chart = component<QChartView>("DBChart1");
    auto* series = chart->chart()->findChild<QLineSeries*>(QStringLiteral("Series1"));
    QVERIFY(series);
    QVERIFY(!series->pointsVisible());
    // The series is attached to exactly two axes, and the chart's first horizontal axis must be a
    // date-time axis.
    QCOMPARE(series->attachedAxes().size(), 2);
    QVERIFY(qobject_cast<QDateTimeAxis*>(chart->chart()->axes(Qt::Horizontal).value(0)));

    const auto* mail = findComponent<TAFQuickMail>(m_window.get(), "AFQuickMail1");
    QCOMPARE(mail->ErrorMessage(), QStringLiteral("Error sending mail"));
    QVERIFY(mail->ShowDialog());
    QVERIFY(!mail->ReceiptRequested());
}

void TestMainWindow::helpPage()
{
    auto* help = component<QTextBrowser>("wwDBRichEdit1");
    QVERIFY(help->isReadOnly());
    const QString text = help->toPlainText();
    QVERIFY(text.contains(QStringLiteral("För att skapa ut-datafil att skicka till Quellmar:")));
    QVERIFY(text.contains(QStringLiteral("För att visa ut-datafil skapad enligt ovan:")));
    const QString html = help->toHtml();
    // Counting the checked pictures confirms the loop ran over all six names.
    int pictures = 0;
    for (const char* name : {"connect", "choose", "openfile", "refresh", "sendmail", "savefile"}) {
        // Each picture is referenced in the HTML as a "bild:" URL and must resolve to a non-null
        // image among the document's resources.
        const QUrl url(QStringLiteral("bild:") + QLatin1String(name));
        QVERIFY2(html.contains(url.toString()), name);
        const QVariant image = help->document()->resource(QTextDocument::ImageResource, url);
        QVERIFY2(!image.value<QImage>().isNull(), name);
        ++pictures;
    }
    QCOMPARE(pictures, 6);
}

void TestMainWindow::dataProvider_data()
{
    QTest::addColumn<QString>("stored"); // the setting; "" stores none
    QTest::addColumn<QString>(
        "linkFile"); // where a data link file is written, relative to DataLinksDir or absolute
    QTest::addColumn<QString>("label");
    // With no setting and no file, the label shows the placeholder and the connection string stays
    // empty.
    QTest::newRow("nothing stored") << QString() << QString() << noProvider;
    QTest::newRow("bare name found in the data links folder")
        << QStringLiteral("Demo databas.udl") << QStringLiteral("Demo databas.udl")
        << QStringLiteral("Demo databas.udl");
    // An absolute stored path is used as is and the label shows its file name alone:
    // "@/elsewhere/kund.udl" becomes "<tmp>/elsewhere/kund.udl" and the label reads "kund.udl".
    QTest::newRow("full path used unchanged")
        << QStringLiteral("@/elsewhere/kund.udl") << QStringLiteral("@/elsewhere/kund.udl")
        << QStringLiteral("kund.udl");
    // The setting names a file that is never written; the label falls back to the placeholder and
    // no message box appears.
    QTest::newRow("stored file missing") << QStringLiteral("borta.udl") << QString() << noProvider;
    // The label must show this name literally, not render the "<b>" as markup.
    QTest::newRow("a name that looks like markup stays text")
        << QStringLiteral("<b>x.udl") << QStringLiteral("<b>x.udl") << QStringLiteral("<b>x.udl");
}

void TestMainWindow::dataProvider()
{
    QFETCH(QString, stored);
    QFETCH(QString, linkFile);
    QFETCH(QString, label);
    // Drops the window from init, so the row's setting and file exist before the next constructor
    // reads them.
    m_window.reset();
    // "@" stands for a private folder outside the data links folder.
    QTemporaryDir elsewhere;
    // Every "@" becomes the temporary folder's path; writeDataLink creates the "elsewhere"
    // subfolder under it.
    stored.replace(u'@', elsewhere.path());
    linkFile.replace(u'@', elsewhere.path());
    // Runs before DataLinksDir is read below.
    InitPaths();
    if (!stored.isEmpty())
        WriteSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"), stored);
    if (!linkFile.isEmpty())
        writeDataLink(QDir::isAbsolutePath(linkFile) ? linkFile : DataLinksDir + linkFile);

    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
    QCOMPARE(component<QLabel>("lblDataProvider")->text(), label);
    QCOMPARE(component<QLabel>("lblDataProvider")->textFormat(), Qt::PlainText);
    // ConnectionString is "Provider=" plus providerValue exactly when a link file was written; the
    // missing-file row expects it empty.
    QCOMPARE(ConnectionString, linkFile.isEmpty() ? QString() : QStringLiteral("Provider=") + providerValue);
    // No row, the missing file included, raises a message box.
    QVERIFY(m_messages->shown().isEmpty());
}

void TestMainWindow::connectionTypeSwitch()
{
    m_window->show();
    auto* pages = component<QTabWidget>("PageControl1");
    // The statistics tab index is taken once and used for every visibility check below.
    const int statistics = pages->indexOf(component("TabSheet2"));
    // The state a loaded customer file leaves behind.
    pages->setTabVisible(statistics, true);
    component("BitBtn1")->setEnabled(true);
    pages->setCurrentIndex(statistics);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    const char* const fileControls[] = {"BitBtn6", "GroupBox4"};
    const char* const databaseControls[] = {"GroupBox2", "BitBtn3", "BitBtn2"};
    auto* radio = component<TRadioGroup>("RadioGroup1");
    // Switches to file, back to database, then to file again, so both directions are checked and a
    // switch also starts from a state left by an earlier one.
    for (int index : {1, 0, 1}) {
        radio->Item(index)->click();
        QCOMPARE(radio->ItemIndex(), index);
        // The customer-file controls are enabled only at index 1, the database controls only at
        // index 0.
        for (const char* name : fileControls)
            QVERIFY2(component(name)->isEnabled() == (index == 1), name);
        for (const char* name : databaseControls)
            QVERIFY2(component(name)->isEnabled() == (index == 0), name);
        // The selection serves a customer's rows as well as a database's.
        QVERIFY(component("GroupBox1")->isEnabled());
        QVERIFY(component("BitBtn4")->isEnabled());
        // Switching leaves the statistics tab and BitBtn1 as set above, and BitBtn5 stays
        // disabled.
        QVERIFY(pages->isTabVisible(statistics));
        QVERIFY(component("BitBtn1")->isEnabled());
        QVERIFY(!component("BitBtn5")->isEnabled());
        QVERIFY(component("Button7")->isEnabled());
    }
}

// The name the data file and the mail give the site: kept when the field is left, without
// the characters a file name cannot hold, and shown again in the next window.
void TestMainWindow::customerNameIsKeptAsTyped()
{
    const QString before = qm::stats::storedCustomerName();
    // The guard puts the stored name back when the test ends, even after a failed check.
    const auto restore = qScopeGuard([&before] { qm::stats::storeCustomerName(before); });
    auto* name = component<QLineEdit>("CustomerName");
    name->clear();
    // Typed key by key, so the field drops "/", ":" and the quotes as they arrive and keeps the
    // space, leaving "KommunNorr Öst".
    QTest::keyClicks(name, QStringLiteral("Kommun/Norr: \"Öst\""));
    QCOMPARE(name->text(), QStringLiteral("KommunNorr Öst"));
    // Emitted directly, as leaving the field would; the name is stored on this signal.
    emit name->editingFinished();
    QCOMPARE(qm::stats::storedCustomerName(), QStringLiteral("KommunNorr Öst"));
    // The new window's constructor reads the stored name back into the field.
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
    QCOMPARE(component<QLineEdit>("CustomerName")->text(), QStringLiteral("KommunNorr Öst"));
}

void TestMainWindow::closingSavesNothing()
{
    // Writing a setting ensures at least one settings file exists, so the snapshot below is not
    // empty.
    InitPaths();
    WriteSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"),
                 QStringLiteral("x.udl"));
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Taken after the window is built and shown, so only the close itself can change the files.
    const QMap<QString, QByteArray> before = hiveFiles();
    QVERIFY(!before.isEmpty());

    QTest::mouseClick(component<QAbstractButton>("Button7"), Qt::LeftButton);
    QVERIFY(!m_window->isVisible());
    // Closing hides the window, and every settings file must match the earlier snapshot byte for
    // byte.
    QCOMPARE(hiveFiles(), before);
}

void TestMainWindow::folderFailureStillOpens()
{
    m_window.reset();
    // Remembers the working folder, to restore it right after construction.
    const QString home = QDir::currentPath();
    {
        // The temporary folder is deleted at the end of this block while it is still current, so
        // the process is left in a folder that no longer exists.
        QTemporaryDir gone;
        QVERIFY(QDir::setCurrent(gone.path()));
    }
    m_window = std::make_unique<TfrmQMConcurrentUsersMain>();
    // Restored before any check, so a failing comparison below cannot leave later tests in the
    // deleted folder.
    QVERIFY(QDir::setCurrent(home));

    // The toolkit's own error box: the application's name and the stop icon.
    QCOMPARE(m_messages->shown().size(), 1);
    QCOMPARE(m_messages->shown().first().caption, QCoreApplication::applicationName());
    QCOMPARE(m_messages->shown().first().text, QStringLiteral("Unable to get Current path"));
    QCOMPARE(m_messages->shown().first().flags, unsigned(mbOk | mbIconStop));
    // The rest of the start-up is skipped, the statistics tab included.
    auto* pages = component<QTabWidget>("PageControl1");
    // The tab is still visible because the start-up steps that hide it never ran.
    QVERIFY(pages->isTabVisible(pages->indexOf(component("TabSheet2"))));
    QCOMPARE(component<QLabel>("lblDataProvider")->text(), noProvider);
    // Despite the error, the window still shows.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::takenTemporaryFolderNeverStopsConnecting_data()
{
    // true points TMPDIR at the folder that holds the plain file; false points TMPDIR at the plain
    // file itself, where no folder can be made.
    QTest::addColumn<bool>("anotherFolder");
    QTest::newRow("another folder is taken") << true;
    QTest::newRow("no temporary folder at all") << false;
}

void TestMainWindow::takenTemporaryFolderNeverStopsConnecting()
{
    QFETCH(bool, anotherFolder);
    // Someone else's file where the private temporary folder belongs: the tool takes a
    // folder of its own beside it. Where none can be made, the progress window stays
    // away, and connecting goes on all the same.
    QTemporaryDir tmp;
    // A plain file takes the name built from the effective user id, for example
    // "qmconcurrentusers-1000", before any window code runs.
    QFile squatter(tmp.filePath(QStringLiteral("qmconcurrentusers-%1").arg(::geteuid())));
    QVERIFY(squatter.open(QIODevice::WriteOnly));
    squatter.close();
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(anotherFolder ? tmp.path() : squatter.fileName()));
    // Restores TMPDIR after the row, even after a failed check.
    const auto restoreTmp = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });
    writeDataLink(tmp.filePath(QStringLiteral("demo.udl")));
    // Sets the provider file directly instead of going through the choose dialog.
    DataProviderFile = tmp.filePath(QStringLiteral("demo.udl"));

    component<QAbstractButton>("BitBtn2")->click();

    // Connecting goes on to its own outcome with the data link (no database there), and
    // nothing stops it for the temporary folder.
    for (const auto& shown : m_messages->shown())
        QVERIFY2(!shown.text.contains(QStringLiteral("temporary path")), qPrintable(shown.text));
    // After the attempt the connect button is still enabled.
    QVERIFY(component("BitBtn2")->isEnabled());
}

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
