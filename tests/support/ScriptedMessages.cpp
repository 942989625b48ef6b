/*
 * Records each presented box, noting whether an override cursor was up, answers Yes/No questions
 * from the queue (No once empty), and answers every other box with OK.
 */
#include "support/ScriptedMessages.h"

#include <QGuiApplication>

ScriptedMessages::ScriptedMessages()
{
    SetMessagePresenter(this);
}

ScriptedMessages::~ScriptedMessages()
{
    SetMessagePresenter(nullptr);
}

int ScriptedMessages::Present(const QString& caption, const QString& text, unsigned flags)
{
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    m_shown.append({caption, text, flags, gui && QGuiApplication::overrideCursor() != nullptr});
    if ((flags & 0x0F) != mbYesNo)
        return idOk;
    return m_answers.isEmpty() ? idNo : m_answers.takeFirst();
}
