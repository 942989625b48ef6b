// The progress protocol between two real processes: this test is the tool, the stored
// progress program is written out and started by ShowProgress. The program runs its
// clock 20 times faster (two seconds pass in a tenth) and appends its window state to a
// trace file, so the test observes it without waiting for seconds.
#include "platform/Folders.h"
#include "platform/LocalChannel.h"
#include "platform/PeerClock.h"
#include "platform/ProgramFile.h"
#include "services/ProgressClient.h"
#include "services/QuellmarTools.h"
#include "support/ScriptedMessages.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString programName = QString::fromLatin1(ProgressAppFileName);
const QString windowClass = QStringLiteral("TProgressFormG3");
const QString connectCaption = QStringLiteral("Ansluter till databasen");
const QString connectStatus = QStringLiteral("Ansluter till databasen, vänta...");
const QString refreshCaption = QStringLiteral("Uppdaterar statistiken");
const QString refreshStatus = QStringLiteral("Uppdaterar statistiken, vänta...");
// Long enough for a program under load to start and listen.
constexpr int startTimeoutMs = 20000;
// Ten seconds of the program's time, well past its two-second show delay.
constexpr int programTenSecondsMs = 500;

struct TraceLine
{
    qint64 pid = 0;
    bool visible = false;
    QString caption;
    QString status;
};

bool processEnded(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    // A program that ended but was not yet collected counts as ended.
    return !status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z ");
}

void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QVERIFY(file.setPermissions(permissions));
}

const QFile::Permissions userOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

class ProgressClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("QM_PROGRESS_CLOCK_SPEED", "20"); }

    void init()
    {
        static int run = 0;
        m_traceFile = qEnvironmentVariable("QM_TEST_ROOT") + QStringLiteral("/trace-%1.txt").arg(++run);
        qputenv("QM_PROGRESS_TRACE_FILE", QFile::encodeName(m_traceFile));
        InitPaths();
        ProgressAppVersion = 0;
        InitializeQuellmarTools();
    }

    void cleanup()
    {
        // A failed test never leaves a stopped program behind.
        if (m_stoppedPid != 0 && !processEnded(m_stoppedPid))
            ::kill(pid_t(m_stoppedPid), SIGKILL);
        m_stoppedPid = 0;
        if (m_squatters != 0) {
            ::kill(-m_squatters, SIGKILL);
            ::waitpid(m_squatters, nullptr, 0);
            m_squatters = 0;
        }
        FinalizeQuellmarTools();
        QTRY_VERIFY_WITH_TIMEOUT(qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
        QFile::remove(tempCopy());
        QFile::remove(startDirCopy());
    }

    void versionNumbers_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<int>("number");
        QTest::newRow("2.0.0.0") << "2.0.0.0" << 2000;
        QTest::newRow("digits joined") << "1.5.0.12" << 15012;
        QTest::newRow("below the minimum") << "1.9.0.0" << 1900;
        QTest::newRow("commas") << "2, 0, 0, 0" << 0;
        QTest::newRow("no information") << "<info not available>" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("too large") << "65535.65535.65535.65535" << 0;
    }

    void versionNumbers()
    {
        QFETCH(QString, fileVersion);
        QTEST(ProgressVersionNumber(fileVersion), "number");
    }

    void displaysDriveOneProgressProgram()
    {
        HideProgress();
        QVERIFY(!QFile::exists(tempCopy()));

        ShowProgress(connectCaption, connectStatus, 0);
        QCOMPARE(ProgressAppPath, tempCopy());
        QVERIFY(qm::platform::isTrustedProgramFile(tempCopy()));
        QCOMPARE(ProgressAppVersion, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
        const qint64 pid = trace().first().pid;
        QCOMPARE(trace().first().caption, connectCaption);
        QCOMPARE(trace().first().status, connectStatus);
        // Started hidden, and no activation has come: it stays hidden.
        QTest::qWait(programTenSecondsMs);
        QVERIFY(!everVisible(trace()));

        ShowProgress(refreshCaption, refreshStatus, 1);
        QCOMPARE(trace().last().caption, refreshCaption);
        QCOMPARE(trace().last().status, refreshStatus);
        QVERIFY(!trace().last().visible);
        QTRY_VERIFY_WITH_TIMEOUT(trace().last().visible, startTimeoutMs);
        const QRegularExpression elapsed(QRegularExpression::escape(refreshCaption) +
                                         QStringLiteral(" {25}\\d+(,\\d{1,2})?s"));
        QTRY_VERIFY_WITH_TIMEOUT(elapsed.match(trace().last().caption).hasMatch(), startTimeoutMs);

        HideProgress();
        QVERIFY(!trace().last().visible);

        // An activation that an inactivation follows within two seconds shows nothing.
        const qsizetype seen = trace().size();
        ShowProgress(connectCaption, connectStatus, 0);
        HideProgress();
        QTest::qWait(programTenSecondsMs);
        QVERIFY(!everVisible(trace().mid(seen)));

        for (const TraceLine& line : trace())
            QCOMPARE(line.pid, pid);
        FinalizeQuellmarTools();
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(pid), startTimeoutMs);
        QVERIFY(qm::platform::findWindow(windowClass).isEmpty());
    }

    // The step of an operation at which the progress program is first asked for something
    // after it was stopped; the operation carries on from there to its message box.
    void stoppedProgramFreezesNothing_data()
    {
        QTest::addColumn<int>("firstStep");
        QTest::newRow("next display") << 0;
        QTest::newRow("hiding") << 1;
        QTest::newRow("message box") << 2;
    }

    void stoppedProgramFreezesNothing()
    {
        QFETCH(int, firstStep);
        ScriptedMessages boxes;
        ShowProgress(connectCaption, connectStatus, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
        m_stoppedPid = trace().first().pid;
        QCOMPARE(::kill(pid_t(m_stoppedPid), SIGSTOP), 0);

        const std::function<void()> steps[] = {
            [] { ShowProgress(refreshCaption, refreshStatus, 1); },
            [] { HideProgress(); },
            [] { ShowWarning(QStringLiteral("Det gick inte att ansluta")); },
        };
        // The stopped program's limit runs out at once instead of after its two seconds.
        QList<qint64> limits;
        qm::platform::setPeerClock([&limits](std::chrono::milliseconds limit) {
            limits.append(limit.count());
            return QDeadlineTimer(0);
        });
        for (int step = firstStep; step < int(std::size(steps)); ++step)
            steps[step]();
        qm::platform::setPeerClock({});
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(!limits.isEmpty());
        QCOMPARE(limits, QList<qint64>(limits.size(), 2000));
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(m_stoppedPid), startTimeoutMs);
        QVERIFY(qm::platform::findWindow(windowClass).isEmpty());

        ShowProgress(connectCaption, connectStatus, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(trace().last().pid != m_stoppedPid, startTimeoutMs);
        QCOMPARE(trace().last().caption, connectCaption);
    }

    // Another process of the user took the window's name, handed the socket to a child
    // that never answers, and ended; its number went to an unrelated program. Giving up
    // on the window leaves that program running and frees the name for a fresh program.
    void unrelatedProgramIsNeverEnded()
    {
        const QByteArray socket =
            QFile::encodeName(qm::platform::privateRuntimeFolder() + u'/' + windowClass);
        const pid_t standIn = ::fork();
        if (standIn == 0)
            squatAndBecomeStandIn(socket);
        m_squatters = standIn;
        QTRY_COMPARE(readFile(QStringLiteral("/proc/%1/comm").arg(standIn)), QByteArray("sleep\n"));
        QCOMPARE(qm::platform::windowOwner(qm::platform::findWindow(windowClass)),
                 std::optional<qint64>(standIn));

        ShowProgress(connectCaption, connectStatus, 0);
        QVERIFY(!processEnded(standIn));
        QVERIFY(qm::platform::findWindow(windowClass).isEmpty());

        ShowProgress(connectCaption, connectStatus, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!trace().isEmpty(), startTimeoutMs);
        QVERIFY(trace().last().pid != standIn);
        QVERIFY(!processEnded(standIn));
    }

    void outdatedCopyInTheTemporaryFolderIsReplaced()
    {
        writeFile(tempCopy(), "#!/bin/sh\n", userOnly);
        ShowProgress(connectCaption, connectStatus, 0);
        QCOMPARE(ProgressAppPath, tempCopy());
        QCOMPARE(ProgressAppVersion, 2000);
        QVERIFY(readFile(tempCopy())
                    .startsWith("\x7f"
                                "ELF"));
        QTRY_VERIFY_WITH_TIMEOUT(!qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
    }

    void outdatedCopyInTheStartFolderTakesTwoDisplays()
    {
        writeFile(startDirCopy(), "#!/bin/sh\n", userOnly);
        ShowProgress(connectCaption, connectStatus, 0);
        // Both copies were deleted and a fresh one written, but the path still names the
        // deleted copy, so this display shows nothing.
        QCOMPARE(ProgressAppPath, startDirCopy());
        QVERIFY(!QFile::exists(startDirCopy()));
        QVERIFY(qm::platform::isTrustedProgramFile(tempCopy()));
        QTest::qWait(programTenSecondsMs);
        QVERIFY(qm::platform::findWindow(windowClass).isEmpty());

        ShowProgress(connectCaption, connectStatus, 0);
        QCOMPARE(ProgressAppPath, tempCopy());
        QTRY_VERIFY_WITH_TIMEOUT(!qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
    }

    void untrustedCopyIsNeverStarted_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("writable by the group") << "group";
        QTest::newRow("writable by everyone") << "others";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("another account's file") << "owner";
    }

    void untrustedCopyIsNeverStarted()
    {
        QFETCH(QString, kind);
        // A copy that would leave a mark if it ever ran.
        const QString marker = qEnvironmentVariable("QM_TEST_ROOT") + QStringLiteral("/ran");
        const QByteArray script = "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n";
        plantUntrustedCopy(kind, script);

        ShowProgress(connectCaption, connectStatus, 0);
        QCOMPARE(ProgressAppPath, tempCopy());
        QCOMPARE(ProgressAppVersion, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!qm::platform::findWindow(windowClass).isEmpty(), startTimeoutMs);
        QVERIFY(!QFile::exists(marker));
    }

private:
    static QString tempCopy() { return GetTempFolder() + programName; }
    static QString startDirCopy() { return StartDir + programName; }

    void plantUntrustedCopy(const QString& kind, const QByteArray& script)
    {
        const QString path = startDirCopy();
        if (kind == QLatin1String("link")) {
            const QString target = qEnvironmentVariable("QM_TEST_ROOT") + QStringLiteral("/elsewhere");
            writeFile(target, script, userOnly);
            QVERIFY(QFile::link(target, path));
            return;
        }
        writeFile(path, script,
                  userOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (kind == QLatin1String("group"))
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteGroup));
        else if (kind == QLatin1String("others"))
            QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOther));
        else if (::geteuid() != 0)
            QSKIP("needs root to give the file to another account");
        else
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }

    QList<TraceLine> trace() const
    {
        static const QRegularExpression pattern(
            QStringLiteral("^pid=(\\d+) visible=([01]) caption=(.*) status=(.*)$"));
        QList<TraceLine> lines;
        for (const QString& text :
             QString::fromUtf8(readFile(m_traceFile)).split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = pattern.match(text);
            if (match.hasMatch())
                lines.append({match.captured(1).toLongLong(), match.captured(2) == QLatin1String("1"),
                              match.captured(3), match.captured(4)});
        }
        return lines;
    }

    static bool everVisible(const QList<TraceLine>& lines)
    {
        return std::any_of(lines.begin(), lines.end(), [](const TraceLine& line) { return line.visible; });
    }

    // Runs in a forked child, so plain system calls only: listens at the path in a process
    // group of its own, hands the socket to a child that never takes a connection, and
    // becomes an unrelated program under the same number, as a reused number would be.
    [[noreturn]] static void squatAndBecomeStandIn(const QByteArray& path)
    {
        ::setpgid(0, 0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 8) != 0)
            ::_exit(3);
        if (::fork() == 0) {
            for (;;)
                ::pause();
        }
        ::close(fd);
        ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }

    QString m_traceFile;
    qint64 m_stoppedPid = 0;
    pid_t m_squatters = 0; // the process group of a squatter and its stand-in
};

QTEST_MAIN(ProgressClientTest)
#include "tst_ProgressClient.moc"
