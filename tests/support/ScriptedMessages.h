// A message presenter that records every box and answers from a queue, so no test
// blocks on a modal dialog. Installs itself for its lifetime.
#pragma once

#include "services/MessageDialogs.h"

#include <QList>
#include <QString>

struct ShownMessage
{
    QString caption;
    QString text;
    unsigned flags;
    bool busyCursor; // an override cursor was in force while the box was up
};

class ScriptedMessages final : public TMessagePresenter
{
public:
    ScriptedMessages();
    ~ScriptedMessages() override;

    // The answers to the next questions, in order; an unanswered question gets No.
    void answer(int buttonId) { m_answers.append(buttonId); }
    const QList<ShownMessage>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }

    int Present(const QString& caption, const QString& text, unsigned flags) override;

private:
    QList<int> m_answers;
    QList<ShownMessage> m_shown;
};
