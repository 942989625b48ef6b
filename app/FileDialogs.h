// The window's file dialogs go through one replaceable presenter, like its message
// boxes: the window installs nothing and gets Qt's standard dialogs, tests install a
// presenter that answers in advance, so no test blocks on a modal dialog.
#pragma once

#include <QStringList>
#include <functional>

class QWidget;

struct TFileDialogRequest
{
    QString filter;           // Qt name filter, e.g. "Samtidiga användare filer (*.qmz)"
    QString defaultExtension; // appended (with a dot) to a chosen name that has none
    QString fileName;         // preset name; empty for none
    QString folder;           // folder the dialog opens in; empty for the working folder
};

class TFileDialogPresenter
{
public:
    virtual ~TFileDialogPresenter() = default;
    // The chosen path as the user gave it, or an empty text when the dialog was cancelled.
    virtual QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
    // The chosen existing files; none when the dialog was cancelled.
    virtual QStringList OpenFileNames(QWidget* parent, const TFileDialogRequest& request) = 0;
};

// Installs the presenter (not owned); nullptr restores the standard dialogs.
void SetFileDialogPresenter(TFileDialogPresenter* presenter);

// The save dialog asks no overwrite question; the open dialog takes several files at once. Empty when
// cancelled. Both dialogs open in the folder of the last file either of them gave, for the life of the
// process.
QString ExecuteSaveDialog(QWidget* parent, const TFileDialogRequest& request);
QStringList ExecuteOpenFilesDialog(QWidget* parent, const TFileDialogRequest& request);

// Asks where to save and writes there under the hourglass; nothing happens when the dialog
// is cancelled. A write's qm::Error shows as an error box with the text that
// `failureText(path, reason)` gives.
void SaveThroughDialog(QWidget* parent, const TFileDialogRequest& request,
                       const std::function<void(const QString& path)>& write,
                       const std::function<QString(const QString& path, const QString& reason)>& failureText);

// The dialogs of the statistics data file, save with its preset name.
TFileDialogRequest StatisticsFileSaveRequest();
TFileDialogRequest StatisticsFileOpenRequest();
