// The start-up benchmark's anchor: the least a Qt Widgets program does to show a window.
// It ends as soon as its empty window has been shown and painted once, as the tool does
// with QM_EXIT_WHEN_SHOWN=1.
#include "app/QuitWhenExposed.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(541, 396);
    window.show();
    QuitWhenExposed(window);
    return application.exec();
}
