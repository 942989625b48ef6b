// The program list's tools under the offscreen platform: checking all or none (buttons and
// context menu), and the filter field that long lists bring, which keeps the checks of
// the programs it hides.
#include "app/ProgramList.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace qm::stats;

// Each test gets a new window in init, holding the program list tools above a list widget, and
// cleanup deletes it, so no check or filter text carries over from one test to the next.
class TestProgramList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void checksAndUnchecksAll();
    void longListFiltersAndKeepsHiddenChecks();

private:
    void fill(int count);
    QStringList shown() const;
    // findChild gives nullptr when no child of that object name exists, so a renamed field makes
    // the test crash here instead of failing a comparison.
    QLineEdit* filter() const { return m_tools->findChild<QLineEdit*>(QStringLiteral("edProgramFilter")); }
    QPushButton* button(const char* name) const
    {
        return m_tools->findChild<QPushButton*>(QLatin1String(name));
    }

    // The window owns the list and the tools through Qt parenting; the two raw pointers below own
    // nothing and are only valid between init and cleanup.
    std::unique_ptr<QWidget> m_window;
    QListWidget* m_list = nullptr;
    TProgramListTools* m_tools = nullptr;
};

void TestProgramList::init()
{
    m_window = std::make_unique<QWidget>();
    m_list = new QListWidget(m_window.get());
    // The tools are built on the list they act on, so their buttons, menu and filter all work on
    // m_list.
    m_tools = new TProgramListTools(*m_list, m_window.get());
    auto* layout = new QVBoxLayout(m_window.get());
    layout->addWidget(m_tools);
    layout->addWidget(m_list);
    m_window->show();
}

void TestProgramList::cleanup()
{
    // Resetting the window also deletes the list and the tools, its children.
    m_window.reset();
}

// QM00 ... QMnn, with every fifth one a "LAGER" program.
void TestProgramList::fill(int count)
{
    // Clearing first makes each fill replace the list, which the last test needs when it swaps a
    // long list for a short one.
    m_list->clear();
    // For example, i = 0 gives "QM00LAGER", i = 1 gives "QM01" and i = 5 gives "QM05LAGER".
    for (int i = 0; i < count; ++i)
        addProgramItem(*m_list, QStringLiteral("QM%1%2")
                                    .arg(i, 2, 10, QLatin1Char('0'))
                                    .arg(QLatin1String(i % 5 ? "" : "LAGER")));
}

QStringList TestProgramList::shown() const
{
    QStringList programs;
    for (int row = 0; row < m_list->count(); ++row) {
        // The filter hides rows instead of removing them, so hidden rows still count in
        // m_list->count().
        if (!m_list->isRowHidden(row))
            programs << m_list->item(row)->text();
    }
    return programs;
}

void TestProgramList::checksAndUnchecksAll()
{
    fill(3);
    // With this policy the context menu is the list's own actions, so their order is the menu's
    // order.
    QCOMPARE(m_list->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> menu = m_list->actions();
    QCOMPARE(menu.size(), 2);
    QCOMPARE(menu[0]->text(), QStringLiteral("Markera alla"));
    QCOMPARE(menu[1]->text(), QStringLiteral("Avmarkera alla"));

    button("btnCheckAllPrograms")->click();
    QCOMPARE(checkedPrograms(*m_list), (QStringList{"QM00LAGER", "QM01", "QM02"}));
    menu[1]->trigger();
    QCOMPARE(checkedPrograms(*m_list), QStringList());
    menu[0]->trigger();
    QCOMPARE(checkedPrograms(*m_list).size(), 3);
    button("btnUncheckAllPrograms")->click();
    QCOMPARE(checkedPrograms(*m_list), QStringList());
}

void TestProgramList::longListFiltersAndKeepsHiddenChecks()
{
    // programsWithoutFilter is the longest list that keeps the field hidden; one more program
    // brings it.
    fill(TProgramListTools::programsWithoutFilter);
    QVERIFY(filter()->isHidden());
    fill(TProgramListTools::programsWithoutFilter + 1);
    QVERIFY(!filter()->isHidden());

    m_list->item(1)->setCheckState(Qt::Checked); // QM01, hidden by the filter below
    QTest::keyClicks(filter(), QStringLiteral("lager"));
    // The lowercase "lager" matching "LAGER" shows the filter ignores case, and four matches mean
    // the list holds 16 to 20 programs.
    QCOMPARE(shown(), (QStringList{"QM00LAGER", "QM05LAGER", "QM10LAGER", "QM15LAGER"}));
    button("btnCheckAllPrograms")->click(); // the programs shown
    filter()->clear();
    QCOMPARE(shown().size(), m_list->count());
    // QM01 stays checked although it was hidden when the check-all button ran.
    QCOMPARE(checkedPrograms(*m_list),
             (QStringList{"QM00LAGER", "QM01", "QM05LAGER", "QM10LAGER", "QM15LAGER"}));

    // A new, short list (another connection) starts unfiltered and without the field.
    QTest::keyClicks(filter(), QStringLiteral("QM1"));
    // The filter text typed just before must be cleared by the refill, not only the field hidden.
    fill(2);
    QVERIFY(filter()->isHidden());
    QCOMPARE(filter()->text(), QString());
    QCOMPARE(shown(), (QStringList{"QM00LAGER", "QM01"}));
}

QTEST_MAIN(TestProgramList)
#include "TestProgramList.moc"
