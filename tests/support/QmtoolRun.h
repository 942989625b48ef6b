// Runs the built qmtool ($QM_BIN_DIR) to its end with the given standard input, and
// keeps its exit status (-1 when it did not end normally) and everything it printed.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTest>

struct QmtoolResult
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

inline QmtoolResult
runQmtool(const QStringList& args, const QByteArray& input = {},
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("QM_BIN_DIR") + QStringLiteral("/qmtool"), args);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        qFatal("qmtool did not finish");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// A run that must fail: its exit status, a part of its message on standard error, and
// nothing on standard output.
inline void expectQmtoolFailure(const QmtoolResult& result, int status, const QString& message)
{
    QCOMPARE(result.status, status);
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
    QCOMPARE(result.out, QByteArray());
}
