/*
 * Runs file dialogs through one replaceable presenter, remembers the last folder used, and saves
 * through a dialog with error reporting. ExecuteSaveDialog and ExecuteOpenFilesDialog fill an
 * empty folder from the last one, ask the current presenter, and record the chosen file's folder.
 * SaveThroughDialog builds on the save dialog: it runs the writer under a busy cursor and turns a
 * qm::Error into a message. SetFileDialogPresenter swaps the presenter for every later dialog.
 */
#include "app/FileDialogs.h"

#include "app/BusyCursor.h"
#include "platform/Error.h"
#include "services/MessageDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

class StandardFileDialogs final : public TFileDialogPresenter
{
public:
    QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) override
    {
        // The proposed name is placed in the request's folder when one is given.
        const QString preset =
            request.folder.isEmpty() ? request.fileName : QDir(request.folder).filePath(request.fileName);
        QFileDialog dialog(parent, QString(), preset, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(request.defaultExtension);
        return run(dialog).value(0);
    }

    QStringList OpenFileNames(QWidget* parent, const TFileDialogRequest& request) override
    {
        QFileDialog dialog(parent, QString(), request.folder, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        return run(dialog);
    }

private:
    static QStringList run(QFileDialog& dialog)
    {
        // A cancelled dialog gives an empty list, which value(0) above turns into an empty path.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    }
};

StandardFileDialogs standardFileDialogs;
TFileDialogPresenter* presenter = &standardFileDialogs;

QString withDefaultExtension(const QString& path, const QString& extension)
{
    // Only a name with no extension gains one: "kunder" becomes "kunder.csv", while "kunder.txt"
    // stays as it is.
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + extension;
}

// The folder of the last file a dialog gave.
QString lastFolder;

QString firstPath(const QString& path)
{
    return path;
}

QString firstPath(const QStringList& paths)
{
    return paths.value(0);
}

// Runs a dialog in the folder last used and remembers the chosen file's folder.
template <class Answer>
Answer inLastFolder(TFileDialogRequest request,
                    Answer (TFileDialogPresenter::*show)(QWidget*, const TFileDialogRequest&),
                    QWidget* parent)
{
    // The request is a copy, so filling its folder leaves the caller's request alone. A cancel
    // leaves lastFolder as it was.
    if (request.folder.isEmpty())
        request.folder = lastFolder;
    const Answer chosen = (presenter->*show)(parent, request);
    if (!firstPath(chosen).isEmpty())
        lastFolder = QFileInfo(firstPath(chosen)).absolutePath();
    return chosen;
}

const QString statisticsFileFilter = QStringLiteral("Samtidiga användare filer (*.qmz)");

} // namespace

void SetFileDialogPresenter(TFileDialogPresenter* replacement)
{
    // A null replacement brings back the standard dialogs.
    presenter = replacement ? replacement : &standardFileDialogs;
}

QString ExecuteSaveDialog(QWidget* parent, const TFileDialogRequest& request)
{
    return withDefaultExtension(inLastFolder(request, &TFileDialogPresenter::SaveFileName, parent),
                                request.defaultExtension);
}

QStringList ExecuteOpenFilesDialog(QWidget* parent, const TFileDialogRequest& request)
{
    return inLastFolder(request, &TFileDialogPresenter::OpenFileNames, parent);
}

void SaveThroughDialog(QWidget* parent, const TFileDialogRequest& request,
                       const std::function<void(const QString& path)>& write,
                       const std::function<QString(const QString& path, const QString& reason)>& failureText)
{
    const QString path = ExecuteSaveDialog(parent, request);
    if (path.isEmpty())
        return;
    try {
        // The cursor object ends with the try block, so the busy cursor is gone before any error
        // message is shown. Errors other than qm::Error pass on uncaught.
        TBusyCursor busy;
        write(path);
    } catch (const qm::Error& error) {
        ShowError(failureText(path, error.message()));
    }
}

TFileDialogRequest StatisticsFileSaveRequest()
{
    return {statisticsFileFilter, QStringLiteral("qmz"), QStringLiteral("qmconcurrentUsers.qmz"), QString()};
}

TFileDialogRequest StatisticsFileOpenRequest()
{
    // With no folder set, the dialog opens in the last one used.
    return {statisticsFileFilter, QString(), QString(), QString()};
}
