// A program this process started as its own child, known by a pidfd until it has been
// collected. Only such a program is ever ended: a process number read from elsewhere (a
// socket's peer, a file) may by then name an unrelated process that took the number
// over, while a child's number is never given to another before it is collected, and a
// pidfd always names the very process that was started.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qm::platform {

class ChildProgram
{
public:
    // Starts the program with the arguments as they are, in a session of its own, with
    // its standard streams on /dev/null and the default signal handling, so it can outlive
    // this process and holds none of its streams. Nothing when it cannot be started.
    static std::optional<ChildProgram> start(const QString& program, const QStringList& arguments);

    ChildProgram(ChildProgram&& other) noexcept;
    ChildProgram& operator=(ChildProgram&& other) noexcept;
    // Leaves the program running.
    ~ChildProgram();

    qint64 pid() const { return m_pid; }
    // Whether it still runs; collects it once it has ended.
    bool running();
    // Ends it and collects it; false when it had already ended.
    bool end();

private:
    ChildProgram(qint64 pid, int pidfd) : m_pid(pid), m_pidfd(pidfd) {}

    qint64 m_pid = 0;
    int m_pidfd = -1;
    bool m_collected = false;
};

} // namespace qm::platform
