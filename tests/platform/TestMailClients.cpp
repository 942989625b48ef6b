// The query that names the default mail client waits on another program with a limit:
// here that program never answers, and a clock put in lets the limit run out at once,
// so the test sees the limit the wait asked for without waiting it out.
#include "platform/MailClients.h"
#include "platform/PeerClock.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace qm::platform;

class TestMailClients : public QObject
{
    Q_OBJECT

private slots:
    void unansweredQueryCountsAsNoClient()
    {
        QTemporaryDir bin;
        const QString xdgMime = bin.filePath(QStringLiteral("xdg-mime"));
        writeFile(xdgMime, "#!/bin/sh\nexec /bin/sleep 60\n");
        QVERIFY(QFile::setPermissions(xdgMime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", QFile::encodeName(bin.path()));
        for (const char* name : {"MAILER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
            qunsetenv(name);
        QList<qint64> limits;
        setPeerClock([&limits](std::chrono::milliseconds limit) {
            limits.append(limit.count());
            return QDeadlineTimer(0);
        });

        const bool carried = composeWindowTakesAttachments();

        setPeerClock({});
        QVERIFY(!carried);
        QCOMPARE(limits, QList<qint64>{10000});
    }
};

QTEST_GUILESS_MAIN(TestMailClients)
#include "TestMailClients.moc"
