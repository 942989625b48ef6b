// The one exception type of the tool: a failure carrying the text that the user sees.
#pragma once

#include <QString>
#include <stdexcept>

namespace qm {

class Error : public std::runtime_error
{
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace qm
