// Programs started as the tool's own children: ended while they run, collected once they
// have ended, and never signalled after that.
#include "platform/ChildProgram.h"

#include <QFile>
#include <QTest>

using qm::platform::ChildProgram;

namespace {

bool processExists(qint64 pid)
{
    // A process has a /proc entry until its parent collects it, even after it has exited, so
    // absence shows it was both ended and collected.
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

class TestChildProgram : public QObject
{
    Q_OBJECT

private slots:
    void runningProgramIsEndedOnce()
    {
        std::optional<ChildProgram> program = ChildProgram::start(QStringLiteral("/bin/sleep"), {"600"});
        QVERIFY(program);
        QVERIFY(program->running());
        // The first end() on a running program returns true and leaves no /proc entry behind.
        QVERIFY(program->end());
        QVERIFY(!processExists(program->pid()));
        QVERIFY(!program->running());
        // A second end() returns false: a collected program is never signalled again.
        QVERIFY(!program->end());
    }

    void endedProgramIsCollectedAndNotEnded()
    {
        std::optional<ChildProgram> program = ChildProgram::start(QStringLiteral("/bin/true"), {});
        QVERIFY(program);
        // QTRY_VERIFY polls until the program has exited on its own.
        QTRY_VERIFY(!program->running());
        QVERIFY(!processExists(program->pid()));
        // A program that ended by itself is collected, and end() returns false without sending a
        // signal.
        QVERIFY(!program->end());
    }

    void missingProgramIsNotStarted()
    {
        // A path that does not exist yields no ChildProgram at all.
        QCOMPARE(ChildProgram::start(QStringLiteral("/nonexistent/program"), {}).has_value(), false);
    }
};

QTEST_GUILESS_MAIN(TestChildProgram)
#include "TestChildProgram.moc"
