// The standard file dialogs as the program shows them on a Swedish system (the test runs
// under LANG=sv_SE.UTF-8): Qt's own Swedish texts, and the folder of the file chosen last.
#include "app/FileDialogs.h"
#include "app/Translations.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `answer` on the file dialog once it is shown, while `show` waits in its modal loop.
QString answered(const std::function<QString()>& show, const std::function<void(QFileDialog&)>& answer)
{
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(*dialog);
    });
    return show();
}

} // namespace

class TestSwedishDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSwedishTranslations(*QCoreApplication::instance()); }

    void fileDialogSpeaksSwedishInTheLastFolder()
    {
        QTemporaryDir folder;
        const QString saved = folder.filePath(QStringLiteral("ut.qmz"));
        QString label;
        const QString chosen =
            answered([] { return ExecuteSaveDialog(nullptr, StatisticsFileSaveRequest()); },
                     [&](QFileDialog& dialog) {
                         label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text();
                         dialog.selectFile(saved);
                         static_cast<QDialog&>(dialog).accept();
                     });
        QCOMPARE(label, QStringLiteral("Fil&namn:"));
        QCOMPARE(chosen, saved);

        QString openedIn;
        answered([] { return ExecuteOpenFilesDialog(nullptr, StatisticsFileOpenRequest()).value(0); },
                 [&](QFileDialog& dialog) {
                     openedIn = dialog.directory().absolutePath();
                     dialog.reject();
                 });
        QCOMPARE(openedIn, folder.path());
    }
};

QTEST_MAIN(TestSwedishDialogs)
#include "TestSwedishDialogs.moc"
