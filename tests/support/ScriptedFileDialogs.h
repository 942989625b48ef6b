// A file dialog presenter that answers from a queue (an empty answer cancels) and keeps
// each request, so no test blocks on a modal file dialog. Installs itself for its lifetime.
#pragma once

#include "app/FileDialogs.h"

#include <QList>

class ScriptedFileDialogs final : public TFileDialogPresenter
{
public:
    ScriptedFileDialogs() { SetFileDialogPresenter(this); }
    ~ScriptedFileDialogs() override { SetFileDialogPresenter(nullptr); }

    void answer(const QString& path) { m_answers.append(path); }
    const QList<TFileDialogRequest>& requests() const { return m_requests; }

    QString SaveFileName(QWidget*, const TFileDialogRequest& request) override { return next(request); }
    QString OpenFileName(QWidget*, const TFileDialogRequest& request) override { return next(request); }

private:
    QString next(const TFileDialogRequest& request)
    {
        m_requests.append(request);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    }

    QList<QString> m_answers;
    QList<TFileDialogRequest> m_requests;
};
