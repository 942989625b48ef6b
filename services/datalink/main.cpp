// qmdatalink FILE: the data link editor, started for a ".udl" file as the shell's
// "open" starts it. Exit status 0 when closed, 1 when the file is no data link, 2 for
// a usage error.
#include "platform/Error.h"
#include "services/datalink/DataLinkEditor.h"
#include "services/gui/WidgetMessagePresenter.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && (args.first() == u"--help" || args.first() == u"-h")) {
        QTextStream(stdout)
            << "Usage: qmdatalink FILE.udl\nEdits a data link file (creates it when missing).\n";
        return 0;
    }
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        QTextStream(stderr) << "Usage: qmdatalink FILE.udl\n";
        return 2;
    }
    TWidgetMessagePresenter presenter;
    SetMessagePresenter(&presenter);
    const QString fileName = args.first();
    try {
        const TDataLinkFile dataLink =
            QFile::exists(fileName) ? TDataLinkFile::read(fileName) : TDataLinkFile();
        TfrmDataLinkEditor editor(fileName, dataLink);
        editor.exec();
        return 0;
    } catch (const qm::Error& error) {
        ShowError(QString::fromUtf8("Det gick inte att öppna datalänken \"%1\"!\r\r").arg(fileName) +
                  error.message());
        return 1;
    }
}
