// The program body: the toolkit, the application's title and message boxes, and the main
// window, which runs until it is closed.
#include "app/UQMConcurrentUsers.h"
#include "services/gui/WidgetMessagePresenter.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quellmar Samtidiga användare Admin"));
    TWidgetMessagePresenter messages;
    SetMessagePresenter(&messages);

    // The shared services' unit start-up goes here, before the window, and their
    // shut-down after the loop.

    TfrmQMConcurrentUsersMain window;
    window.show();
    const int status = application.exec();
    SetMessagePresenter(nullptr);
    return status;
}
