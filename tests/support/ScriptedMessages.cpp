#include "support/ScriptedMessages.h"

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
    m_shown.append({caption, text, flags});
    if ((flags & 0x0F) != mbYesNo)
        return idOk;
    return m_answers.isEmpty() ? idNo : m_answers.takeFirst();
}
