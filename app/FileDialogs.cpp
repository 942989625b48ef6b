#include "app/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

class StandardFileDialogs final : public TFileDialogPresenter
{
public:
    QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) override
    {
        QFileDialog dialog(parent, QString(), request.fileName, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setDefaultSuffix(request.defaultExtension);
        return run(dialog);
    }

    QString OpenFileName(QWidget* parent, const TFileDialogRequest& request) override
    {
        QFileDialog dialog(parent, QString(), request.fileName, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return run(dialog);
    }

private:
    static QString run(QFileDialog& dialog)
    {
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    }
};

StandardFileDialogs standardFileDialogs;
TFileDialogPresenter* presenter = &standardFileDialogs;

QString withDefaultExtension(const QString& path, const QString& extension)
{
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + extension;
}

const QString statisticsFileFilter = QStringLiteral("Samtidiga användare filer (*.qmz)");

} // namespace

void SetFileDialogPresenter(TFileDialogPresenter* replacement)
{
    presenter = replacement ? replacement : &standardFileDialogs;
}

QString ExecuteSaveDialog(QWidget* parent, const TFileDialogRequest& request)
{
    return withDefaultExtension(presenter->SaveFileName(parent, request), request.defaultExtension);
}

QString ExecuteOpenDialog(QWidget* parent, const TFileDialogRequest& request)
{
    return presenter->OpenFileName(parent, request);
}

TFileDialogRequest StatisticsFileSaveRequest()
{
    return {statisticsFileFilter, QStringLiteral("qmz"), QStringLiteral("qmconcurrentUsers.qmz")};
}

TFileDialogRequest StatisticsFileOpenRequest()
{
    return {statisticsFileFilter, QString(), QString()};
}
