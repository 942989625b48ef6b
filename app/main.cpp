// The program body: the shared services' unit start-up, the toolkit, the application's
// name and message boxes, and the main window, which runs until it is closed.
//
//   qmconcurrentusers [FILE.qmz|FOLDER...]   with files, the window opens them in "Fil från kund"
//                                            mode, several side by side in "Kunder"
//
// One environment variable exists as a measuring aid for the start-up benchmark and
// changes nothing when unset:
//   QM_EXIT_WHEN_SHOWN=1  the program ends as soon as its main window has been shown
//                         and painted once.
#include "app/QuitWhenExposed.h"
#include "app/Translations.h"
#include "app/UQMConcurrentUsers.h"
#include "services/ConnectionSetup.h"
#include "services/MessageDialogs.h"
#include "services/ProgressClient.h"
#include "services/gui/DataProviders.h"
#include "services/gui/WidgetMessagePresenter.h"

#include <QApplication>
#include <cstdlib>
#include <exception>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The name the task bar shows. Not the display name: Qt would append that to every
    // window title, and the main window's caption must stay as it is.
    QApplication::setApplicationName(QStringLiteral("Quellmar Samtidiga användare Admin"));
    QGuiApplication::setDesktopFileName(QStringLiteral("qmconcurrentusers"));
    InstallSwedishTranslations(application);
    TWidgetMessagePresenter messages;
    SetMessagePresenter(&messages);
    // Connecting without a usable default data provider asks the user in the dialog.
    TWidgetDataProviderChooser dataProviders;
    SetDataProviderChooser(&dataProviders);
    int status = EXIT_FAILURE;
    // The window's handlers catch their own failures; whatever escapes them still ends
    // the program with the toolkit's error box, not with an abort.
    try {
        const TQuellmarToolsUnit toolsUnit;
        TfrmQMConcurrentUsersMain window;
        window.show();
        // Customers' files and folders named on the command line (a double-click on a
        // file in the file manager) open as if chosen with "Välj fil från kund...".
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        if (!arguments.isEmpty())
            window.OpenCustomerFiles(arguments);
        if (qEnvironmentVariableIntValue("QM_EXIT_WHEN_SHOWN") == 1)
            QuitWhenExposed(window);
        status = application.exec();
    } catch (const std::exception& error) {
        ShowUnhandledError(QString::fromUtf8(error.what()));
    }
    SetDataProviderChooser(nullptr);
    SetMessagePresenter(nullptr);
    return status;
}
