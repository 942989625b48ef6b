// A file dialog presenter that answers from a queue (an empty answer cancels; a dialog of
// several files takes one answer of several paths) and keeps each request, so no test blocks on a modal file
// dialog. Installs itself for its lifetime.
#pragma once

#include "app/FileDialogs.h"

#include <QList>

class ScriptedFileDialogs final : public TFileDialogPresenter
{
public:
    ScriptedFileDialogs() { SetFileDialogPresenter(this); }
    ~ScriptedFileDialogs() override { SetFileDialogPresenter(nullptr); }

    void answer(const QString& path) { m_answers.append(path.isEmpty() ? QStringList() : QStringList{path}); }
    void answer(const QStringList& paths) { m_answers.append(paths); }
    const QList<TFileDialogRequest>& requests() const { return m_requests; }

    QString SaveFileName(QWidget*, const TFileDialogRequest& request) override { return next(request); }
    QStringList OpenFileNames(QWidget*, const TFileDialogRequest& request) override
    {
        return nextFiles(request);
    }

private:
    QString next(const TFileDialogRequest& request) { return nextFiles(request).value(0); }
    QStringList nextFiles(const TFileDialogRequest& request)
    {
        m_requests.append(request);
        return m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
    }

    QList<QStringList> m_answers;
    QList<TFileDialogRequest> m_requests;
};
