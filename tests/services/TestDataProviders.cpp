// The data provider dialog under the offscreen platform: its layout, the list with the
// default drawn in green and selected on activation, and every action, with message
// boxes, the input box and the editor launch answered or recorded by the test.
#include "services/QuellmarTools.h"
#include "services/gui/DataProviders.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Answers each Ask from the front of answers, so a test queues its replies in the order the dialog
// will ask for them. A queued nullopt, or an empty queue, reports a cancel by returning false and
// leaves value as the caller passed it. Every call, answered or not, is logged in captions as
// caption, prompt and starting value joined by '|'.
class TScriptedInputBox final : public TInputBox
{
public:
    QList<std::optional<QString>> answers;
    QStringList captions;
    bool Ask(QWidget*, const QString& caption, const QString& prompt, QString& value) override
    {
        // The value is logged before the answer overwrites it, so the log shows the text the
        // dialog offered, such as the empty name when adding.
        captions.append(caption + u'|' + prompt + u'|' + value);
        const std::optional<QString> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (answer)
            value = *answer;
        return answer.has_value();
    }
};

// Records each editor launch as file name and working folder joined by '|' instead of starting
// anything, so tests can compare the exact paths the dialog passes on.
class TRecordingLauncher final : public TDataLinkEditorLauncher
{
public:
    QStringList opened;
    void Open(QWidget*, const QString& fileName, const QString& workingFolder) override
    {
        opened.append(fileName + u'|' + workingFolder);
    }
};

// Pixels are compared by exact equality, so only pixels painted in precisely these RGB values
// count; smoothed edge shades between them do not.
const QColor green(0, 128, 0);
const QColor silver(192, 192, 192);

// How many pixels of the item's row have the colour.
int pixelsOf(QListWidget* list, const QString& entry, const QColor& colour)
{
    const QImage image = list->viewport()->grab().toImage();
    const QList<QListWidgetItem*> items = list->findItems(entry, Qt::MatchExactly);
    // Returning -1 for a name with no exact-text item keeps a missing row apart from a row that
    // merely lacks the colour, so a QCOMPARE against 0 fails when the row is missing.
    if (items.isEmpty())
        return -1;
    const QRect rect = list->visualItemRect(items.first());
    int count = 0;
    // QRect's bottom() and right() are inclusive, so the <= bounds cover the whole row: a 17-pixel
    // row runs from top() to top() + 16.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

} // namespace

// Each test slot runs against a freshly built dialog: init rebuilds the link folder and the
// default setting, then creates, shows and activates the dialog, and cleanup destroys it. Only the
// scripted message, input and launcher objects outlive a slot, and init clears their logs.
class TestDataProviders : public QObject
{
    Q_OBJECT

private:
    // Tests queue replies on it with answer() and read the boxes that were shown through shown().
    ScriptedMessages m_messages;
    TScriptedInputBox m_inputBox;
    TRecordingLauncher m_launcher;
    // Held by pointer so init can build a new dialog for each slot and cleanup can destroy it;
    // chooseDataProviderReturnsTheChoice resets it so that the modal dialog it opens is the only
    // visible one.
    std::unique_ptr<TfrmDataProviders> m_dialog;

    // Sends the activation event straight to the dialog, synchronously and without any window
    // manager, which works under the offscreen platform. The dialog's response is what
    // activationSelectsTheDefaultAndDrawsItGreen checks: the list is re-read and the default
    // selected.
    void activate()
    {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(m_dialog.get(), &activation);
    }

    // Sorted so that comparisons do not depend on the order in which the dialog fills its list.
    QStringList entries() const
    {
        QStringList names;
        for (int i = 0; i < m_dialog->ListBox1->count(); ++i)
            names.append(m_dialog->ListBox1->item(i)->text());
        names.sort();
        return names;
    }

    // An item counts only when it is both current and selected; a current item without selection
    // reads as empty, which is how a cleared selection after deletion is seen.
    QString selected() const
    {
        const QListWidgetItem* item = m_dialog->ListBox1->currentItem();
        return item && item->isSelected() ? item->text() : QString();
    }

    // findItems(...).value(0) is null for a name not in the list, and a null current item clears
    // the choice instead of failing.
    void select(const QString& entry)
    {
        m_dialog->ListBox1->setCurrentItem(m_dialog->ListBox1->findItems(entry, Qt::MatchExactly).value(0));
    }

    // DataLinksDir ends in '/', so the entry name is appended as it is.
    QString link(const QString& entry) const { return DataLinksDir + entry; }

private Q_SLOTS:
    // The input box and launcher are installed once for all slots; they are members, so the
    // pointers stay valid for the whole run.
    void initTestCase()
    {
        InitPaths();
        SetInputBox(&m_inputBox);
        SetDataLinkEditorLauncher(&m_launcher);
    }

    // The folder gets three .udl files and a .txt that the list must leave out. The stored default
    // names a different folder and upper case, so the dialog can only land on beta.udl by matching
    // the bare file name without regard to case.
    void init()
    {
        QDir(DataLinksDir).removeRecursively();
        QDir().mkpath(DataLinksDir);
        for (const char* name : {"alfa.udl", "beta.udl", "gamma.udl", "notes.txt"})
            writeFile(link(QString::fromLatin1(name)), "content");
        WriteSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider"),
                     QStringLiteral("/elsewhere/BETA.UDL"));
        m_messages.clear();
        m_inputBox.captions.clear();
        m_launcher.opened.clear();
        m_dialog = std::make_unique<TfrmDataProviders>();
        // Set before show and the first activation, which selects the default.
        m_dialog->IniTextPosision = QStringLiteral("DefaultDataProvider");
        m_dialog->show();
        activate();
    }

    void cleanup() { m_dialog.reset(); }

    // Each row names one button with its caption and geometry; the dialog-wide checks in layout
    // run again for every row.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("BitBtn4") << "BitBtn4" << QString::fromUtf8("Lägg till...") << QRect(5, 4, 97, 25);
        QTest::newRow("BitBtn5") << "BitBtn5"
                                 << "Redigera..." << QRect(107, 4, 93, 25);
        QTest::newRow("BitBtn3") << "BitBtn3" << QString::fromUtf8("Välj som standard")
                                 << QRect(5, 33, 97, 25);
        QTest::newRow("BitBtn6") << "BitBtn6"
                                 << "Radera" << QRect(107, 33, 93, 25);
        QTest::newRow("BitBtn1") << "BitBtn1"
                                 << "OK" << QRect(54, 6, 75, 25);
        QTest::newRow("BitBtn2") << "BitBtn2"
                                 << "Avbryt" << QRect(128, 6, 75, 25);
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        const auto* button = m_dialog->findChild<QPushButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->geometry(), geometry);
        // Panel1 starts at y 212 and is 38 high, so it ends at 250, the dialog's full height.
        QCOMPARE(m_dialog->size(), QSize(209, 250));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("DataProviders"));
        QCOMPARE(m_dialog->GroupBox1->title(), QStringLiteral("DataProviders"));
        QCOMPARE(m_dialog->Label1->text(), QStringLiteral("Befintliga DataProviders"));
        QCOMPARE(m_dialog->Panel2->height(), 64);
        QCOMPARE(m_dialog->Panel1->geometry(), QRect(0, 212, 209, 38));
        QCOMPARE(m_dialog->ListBox1->font().pointSize(), 10);
        QVERIFY(m_dialog->BitBtn1->isDefault());
    }

    // The default is compared by its file name alone and without regard to case.
    void activationSelectsTheDefaultAndDrawsItGreen()
    {
        // notes.txt is absent: only .udl files are listed.
        QCOMPARE(entries(), (QStringList{"alfa.udl", "beta.udl", "gamma.udl"}));
        QCOMPARE(selected(), QStringLiteral("beta.udl"));
        // The row height is pinned because pixelsOf scans exactly the item's visual rectangle.
        QVERIFY(m_dialog->ListBox1->visualItemRect(m_dialog->ListBox1->item(0)).height() == 17);
        // beta.udl is both default and selected and shows both colours; alfa.udl is neither and
        // shows none.
        QVERIFY(pixelsOf(m_dialog->ListBox1, QStringLiteral("beta.udl"), green) > 0);
        QVERIFY(pixelsOf(m_dialog->ListBox1, QStringLiteral("beta.udl"), silver) > 0);
        QCOMPARE(pixelsOf(m_dialog->ListBox1, QStringLiteral("alfa.udl"), green), 0);
        QCOMPARE(pixelsOf(m_dialog->ListBox1, QStringLiteral("alfa.udl"), silver), 0);

        // Coming back (from the editor) re-reads the list and returns to the default.
        select(QStringLiteral("gamma.udl"));
        // delta.udl appears behind the dialog's back, so a count of 4 proves the activation
        // re-read the folder.
        writeFile(link(QStringLiteral("delta.udl")), "x");
        activate();
        QCOMPARE(entries().size(), 4);
        QCOMPARE(selected(), QStringLiteral("beta.udl"));
    }

    void markingTheDefault()
    {
        select(QStringLiteral("alfa.udl"));
        m_dialog->BitBtn3->click();
        // The setting receives the bare file name, not a path like the one init stored.
        QCOMPARE(ReadSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider")),
                 QStringLiteral("alfa.udl"));
        // Green follows the new default and leaves the old one.
        QVERIFY(pixelsOf(m_dialog->ListBox1, QStringLiteral("alfa.udl"), green) > 0);
        QCOMPARE(pixelsOf(m_dialog->ListBox1, QStringLiteral("beta.udl"), green), 0);
    }

    // One row for each action that works on the selection: OK, mark as default, edit and delete.
    void actionsNeedASelection_data()
    {
        QTest::addColumn<QString>("button");
        for (const char* button : {"BitBtn1", "BitBtn3", "BitBtn5", "BitBtn6"})
            QTest::newRow(button) << QString::fromLatin1(button);
    }

    void actionsNeedASelection()
    {
        QFETCH(QString, button);
        // Row -1 leaves no current item, so each action finds nothing selected.
        m_dialog->ListBox1->setCurrentRow(-1);
        m_dialog->findChild<QPushButton*>(button)->click();
        // Each action shows exactly one Information message and stops there: nothing is launched,
        // OK does not close the dialog, and delete removes nothing, so all three entries remain.
        QCOMPARE(m_messages.shown().size(), 1);
        QCOMPARE(m_messages.shown().first().caption, QStringLiteral("Information"));
        QCOMPARE(m_messages.shown().first().text, QString::fromUtf8("Välj en DataProvider först!"));
        QVERIFY(m_launcher.opened.isEmpty());
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(entries().size(), 3);
    }

    void addingCreatesAnEmptyPrivateFileAndOpensIt()
    {
        m_inputBox.answers = {QString::fromUtf8("Ny källa")};
        m_dialog->BitBtn4->click();
        // The answer gets .udl appended and the file is made in the link folder.
        const QString created = link(QString::fromUtf8("Ny källa.udl"));
        // One question was asked, offering an empty starting name.
        QCOMPARE(m_inputBox.captions, QStringList{QStringLiteral("Ny DataProvider|DataProviderns namn:|")});
        QVERIFY(QFile::exists(created));
        QCOMPARE(QFileInfo(created).size(), 0);
        // The new file is empty and readable by neither group nor others.
        QCOMPARE(QFile(created).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        // The editor opens it with the link folder as working folder, and the refreshed list
        // selects it.
        QCOMPARE(m_launcher.opened, QStringList{created + u'|' + DataLinksDir});
        QCOMPARE(selected(), QString::fromUtf8("Ny källa.udl"));
    }

    void addingAnExistingNameOpensItUntouched()
    {
        m_inputBox.answers = {QStringLiteral("GAMMA")};
        // GAMMA.udl is written after the dialog was built, so the list has not seen it yet.
        writeFile(link(QStringLiteral("GAMMA.udl")), "keep me");
        m_dialog->BitBtn4->click();
        // Adding a name that already exists keeps the file's content and still opens it once.
        QCOMPARE(readFile(link(QStringLiteral("GAMMA.udl"))), QByteArray("keep me"));
        QCOMPARE(m_launcher.opened.size(), 1);
    }

    void addingCancelledOrUnsafeNames_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("refused");
        // A cancel is silent; each unsafe name, a path separator of either kind or a dot name,
        // must bring one refusal.
        QTest::newRow("cancelled") << std::optional<QString>() << false;
        QTest::newRow("parent folder") << std::optional<QString>(QStringLiteral("../evil")) << true;
        QTest::newRow("slash") << std::optional<QString>(QStringLiteral("a/b")) << true;
        QTest::newRow("backslash") << std::optional<QString>(QStringLiteral("a\\b")) << true;
        QTest::newRow("dot") << std::optional<QString>(QStringLiteral(".")) << true;
        QTest::newRow("dot dot") << std::optional<QString>(QStringLiteral("..")) << true;
    }

    void addingCancelledOrUnsafeNames()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, refused);
        m_inputBox.answers = {answer};
        m_dialog->BitBtn4->click();
        QVERIFY(m_launcher.opened.isEmpty());
        // Hidden files are counted as well, so a file made from a dot name would raise the count
        // above the 4 written by init.
        QCOMPARE(QDir(DataLinksDir).entryList(QDir::Files | QDir::Hidden).size(), 4);
        // Nothing may be written beside the link folder through "..".
        QVERIFY(!QFile::exists(DataLinksDir + QStringLiteral("../evil.udl")));
        QCOMPARE(m_messages.shown().size(), refused ? 1 : 0);
        if (refused)
            QVERIFY(m_messages.shown().first().text.contains(QString::fromUtf8("får inte innehålla")));
    }

    // An empty answer is not refused: it makes the dot file ".udl", which the list still shows and
    // selects.
    void anEmptyNameMakesDotUdl()
    {
        m_inputBox.answers = {QString()};
        m_dialog->BitBtn4->click();
        QVERIFY(QFile::exists(link(QStringLiteral(".udl"))));
        QCOMPARE(selected(), QStringLiteral(".udl"));
    }

    void editingAndDoubleClickOpenTheSelection()
    {
        // Both the Edit button and a double click launch the selected file with the link folder as
        // working folder.
        select(QStringLiteral("gamma.udl"));
        m_dialog->BitBtn5->click();
        m_dialog->ListBox1DblClick();
        const QString expected = link(QStringLiteral("gamma.udl")) + u'|' + DataLinksDir;
        QCOMPARE(m_launcher.opened, (QStringList{expected, expected}));
    }

    void deletingAsksFirst()
    {
        select(QStringLiteral("beta.udl"));
        // The queued No is taken by the first question, so the file must survive it; the second
        // click gets Yes.
        m_messages.answer(idNo);
        m_dialog->BitBtn6->click();
        QVERIFY(QFile::exists(link(QStringLiteral("beta.udl"))));
        m_messages.answer(idYes);
        m_dialog->BitBtn6->click();
        // Both clicks asked; the first question names the selected file under the Fråga caption.
        QCOMPARE(m_messages.shown().size(), 2);
        QCOMPARE(m_messages.shown().first().text, QStringLiteral("Radera DataProvider-filen beta.udl"));
        QCOMPARE(m_messages.shown().first().caption, QString::fromUtf8("Fråga"));
        QVERIFY(!QFile::exists(link(QStringLiteral("beta.udl"))));
        // After deletion the list is re-read and nothing is selected.
        QCOMPARE(entries(), (QStringList{"alfa.udl", "gamma.udl"}));
        QVERIFY(selected().isEmpty());
        // The default still names the deleted file.
        QCOMPARE(ReadSetting(QStringLiteral("DataProvider"), QStringLiteral("DefaultDataProvider")),
                 QStringLiteral("/elsewhere/BETA.UDL"));
    }

    // A real question box takes the activation while it is open and hands it back only
    // after the handler has run: the deletion's empty selection must stand. Coming back
    // from another program still re-reads the list and selects the default.
    void returningFromOwnBoxKeepsTheHandlersSelection()
    {
        // qWaitForWindowActive takes a box for active while its owner still is.
        const auto activate = [](QWidget* window) {
            // Real activation through the window system replaces the member activate here, so
            // activation actually moves between the windows.
            window->activateWindow();
            return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
        };
        QVERIFY(activate(m_dialog.get()));
        select(QStringLiteral("gamma.udl"));
        // A box owned by the dialog and active during the delete, as a shown question box would
        // be.
        QDialog box(m_dialog.get());
        box.show();
        QVERIFY(activate(&box));
        m_messages.answer(idYes);
        m_dialog->BitBtn6->click();
        // Hiding the box hands activation back to the dialog, which must keep the empty selection.
        box.hide();
        QVERIFY(activate(m_dialog.get()));
        QCOMPARE(entries(), (QStringList{"alfa.udl", "beta.udl"}));
        QVERIFY(selected().isEmpty());

        // An unrelated top-level window; activation coming back from it counts as a return from
        // another program.
        QWidget otherProgram;
        otherProgram.show();
        QVERIFY(activate(&otherProgram));
        QVERIFY(activate(m_dialog.get()));
        QCOMPARE(selected(), QStringLiteral("beta.udl"));
    }

    void okClearsTheConnectionString()
    {
        // A non-empty value set beforehand shows that OK empties it.
        ConnectionString = QStringLiteral("Provider=X");
        select(QStringLiteral("alfa.udl"));
        m_dialog->BitBtn1->click();
        // With an entry selected, OK accepts the dialog.
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QVERIFY(ConnectionString.isEmpty());
    }

    void chooseDataProviderReturnsTheChoice()
    {
        // Destroying the fixture's dialog leaves the one ChooseDataProvider opens as the only
        // visible TfrmDataProviders.
        m_dialog.reset();
        // The current choice, whose file name comes back when the dialog is cancelled.
        DataProviderFile = QStringLiteral("/some/where/current.udl");
        // Answers the modal dialog as soon as its event loop runs.
        const auto answer = [](const char* entry) {
            // The zero-delay timer fires once the modal dialog's event loop runs; entry is a
            // string literal, so the captured pointer stays valid.
            QTimer::singleShot(0, [entry] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    auto* dialog = qobject_cast<TfrmDataProviders*>(window);
                    if (!dialog || !dialog->isVisible())
                        continue;
                    // With an entry the item is selected and OK pressed; with null, Cancel is
                    // pressed.
                    if (entry)
                        dialog->ListBox1->setCurrentItem(
                            dialog->ListBox1->findItems(QString::fromLatin1(entry), Qt::MatchExactly)
                                .value(0));
                    (entry ? dialog->BitBtn1 : dialog->BitBtn2)->click();
                }
            });
        };
        answer("gamma.udl");
        // OK returns the chosen entry's name.
        QCOMPARE(ChooseDataProvider(QStringLiteral("DefaultDataProvider")), QStringLiteral("gamma.udl"));
        answer(nullptr);
        // Cancel returns the current choice's file name without its folder.
        QCOMPARE(ChooseDataProvider(QStringLiteral("DefaultDataProvider")), QStringLiteral("current.udl"));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestDataProviders)
#include "TestDataProviders.moc"
