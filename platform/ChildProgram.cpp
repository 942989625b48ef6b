/*
 * Spawns a detached child with posix_spawn and keeps a pidfd to it, so later status checks and
 * kills go through the descriptor rather than the process number. DetachedAttributes prepares the
 * session, signal mask, default dispositions and /dev/null streams for one spawn. start then opens
 * the pidfd. running and end both wait on it with waitid and record collection in m_collected, so
 * a collected child is never waited on or signalled again.
 */
#include "platform/ChildProgram.h"

#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace qm::platform {

namespace {

// P_PIDFD of the kernel, which glibc 2.36 does not name yet.
constexpr idtype_t byPidfd = idtype_t(3);

// The system calls themselves: glibc 2.36 declares its wrappers without C linkage.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdKill(int pidfd)
{
    // A result other than 0 means the signal was not sent, and end then reports false.
    return int(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0));
}

// The spawn attributes for a program that stands on its own: its own session, no
// blocked signals and every signal at its default (an ignored one would stay ignored
// through the exec).
class DetachedAttributes
{
public:
    DetachedAttributes()
    {
        ::posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigset_t all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        ::sigdelset(&all, SIGKILL);
        ::sigdelset(&all, SIGSTOP);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        ::posix_spawnattr_setsigdefault(&m_attributes, &all);
        ::posix_spawnattr_setflags(&m_attributes,
                                   POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        ::posix_spawn_file_actions_init(&m_actions);
        ::posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_addopen(&m_actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    ~DetachedAttributes()
    {
        ::posix_spawn_file_actions_destroy(&m_actions);
        ::posix_spawnattr_destroy(&m_attributes);
    }
    DetachedAttributes(const DetachedAttributes&) = delete;
    DetachedAttributes& operator=(const DetachedAttributes&) = delete;

    const posix_spawnattr_t* attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

} // namespace

std::optional<ChildProgram> ChildProgram::start(const QString& program, const QStringList& arguments)
{
    // encoded owns the bytes that argv points into, so it must outlive the posix_spawn call.
    QList<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        encoded.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const DetachedAttributes detached;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must name the file to run.
    if (::posix_spawn(&pid, argv.front(), detached.actions(), detached.attributes(), argv.data(), environ) !=
        0)
        return std::nullopt;
    // Nobody but this process collects its children, so the number still names the child.
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return ChildProgram(pid, pidfd);
}

ChildProgram::ChildProgram(ChildProgram&& other) noexcept
    : m_pid(other.m_pid), m_pidfd(std::exchange(other.m_pidfd, -1)), m_collected(other.m_collected)
{}

ChildProgram& ChildProgram::operator=(ChildProgram&& other) noexcept
{
    std::swap(m_pid, other.m_pid);
    std::swap(m_pidfd, other.m_pidfd);
    // Swapping hands this object's old pidfd to other, whose destructor then closes it.
    std::swap(m_collected, other.m_collected);
    return *this;
}

ChildProgram::~ChildProgram()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool ChildProgram::running()
{
    if (m_collected)
        return false;
    siginfo_t info{};
    // info starts zeroed, so si_pid stays 0 while the child still runs. A failing waitid also
    // counts as collected, so that pidfd is not waited on again.
    m_collected = ::waitid(byPidfd, id_t(m_pidfd), &info, WEXITED | WNOHANG) != 0 || info.si_pid != 0;
    return !m_collected;
}

bool ChildProgram::end()
{
    // A collected child is never signalled; after the kill, the blocking waitid below collects it.
    if (!running() || pidfdKill(m_pidfd) != 0)
        return false;
    siginfo_t info{};
    ::waitid(byPidfd, id_t(m_pidfd), &info, WEXITED);
    m_collected = true;
    return true;
}

} // namespace qm::platform
