// The local message channel: registered names, atoms, window lookup, the difference
// between sent and posted messages, damaged frames, and that no other account can reach
// a window. The receiving window runs on a thread of its own, as it would in the other
// process, so a sent message can block until it has been handled.
#include "platform/Folders.h"
#include "platform/LocalChannel.h"
#include "platform/PeerClock.h"

#include <QLocalSocket>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qm::platform;

namespace {

const QString testClass = QStringLiteral("TChannelTestWindow");

// A window of testClass on its own thread; it records the messages it handles and, when
// asked to, holds each one until released.
class ReceiverThread
{
public:
    explicit ReceiverThread(bool holdMessages = false) : m_hold(holdMessages)
    {
        m_window = new MessageWindow([this](const WindowMessage& message) {
            m_entered.release();
            if (m_hold)
                m_release.acquire();
            QMutexLocker lock(&m_mutex);
            m_received.append(message);
        });
        m_window->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_window, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_window, [this] { m_listening = m_window->listen(testClass, &m_error); },
            Qt::BlockingQueuedConnection);
    }
    ~ReceiverThread()
    {
        m_release.release(100);
        m_thread.quit();
        m_thread.wait();
    }

    bool listening() const { return m_listening; }
    QString error() const { return m_error; }
    QList<WindowMessage> received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }
    bool waitUntilEntered() { return m_entered.tryAcquire(1, 10000); }
    void release() { m_release.release(); }

private:
    bool m_hold;
    QThread m_thread;
    MessageWindow* m_window = nullptr;
    bool m_listening = false;
    QString m_error;
    mutable QMutex m_mutex;
    QList<WindowMessage> m_received;
    QSemaphore m_entered;
    QSemaphore m_release;
};

QByteArray frameWithNameLength(quint16 length)
{
    QByteArray frame;
    frame.append(char(1)).append(2, '\0');
    frame.append(char(length & 0xFF)).append(char(length >> 8));
    frame.append(2 * length, 'A');
    return frame + QByteArray(18, '\0');
}

} // namespace

class LocalChannelTest : public QObject
{
    Q_OBJECT

private slots:
    // The tests that open the runtime folder to another account close it again: a runtime
    // folder that others may enter is passed over, never made private by the channel.
    void cleanup() { ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700); }

    void registeredNamesGiveStableNumbers()
    {
        const MessageId first = registerWindowMessage(QStringLiteral("QM_CHANNEL_TEST_A"));
        QVERIFY(first >= 0xC000);
        QCOMPARE(registerWindowMessage(QStringLiteral("qm_channel_test_a")), first);
        QVERIFY(registerWindowMessage(QStringLiteral("QM_CHANNEL_TEST_B")) != first);
        QCOMPARE(registerWindowMessage(QString()), MessageId(0));
    }

    void atomsFollowTheSystemLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasAtom");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one character") << QStringLiteral("x") << true;
        QTest::newRow("255 characters") << QString(255, u'å') << true;
        QTest::newRow("256 characters") << QString(256, u'a') << false;
    }

    void atomsFollowTheSystemLimits()
    {
        QFETCH(QString, text);
        QFETCH(bool, hasAtom);
        const Atom atom = addGlobalAtom(text);
        QCOMPARE(atom != 0, hasAtom);
        QCOMPARE(globalAtomName(atom), hasAtom ? text : QString());
        deleteGlobalAtom(atom);
        QCOMPARE(globalAtomName(atom), QString());
    }

    void noWindowWithoutAListeningServer()
    {
        QCOMPARE(findWindow(testClass), QString());
        QVERIFY(!sendMessage(socketPath(), registerWindowMessage(QStringLiteral("QM_X")), 0, 0));
        QCOMPARE(findWindow(QStringLiteral("../escape")), QString());
    }

    void staleSocketIsReplaced()
    {
        // A socket file that nobody listens on, as a program that was killed leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(socketPath()).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QCOMPARE(findWindow(testClass), QString());

        ReceiverThread receiver;
        QVERIFY2(receiver.listening(), qPrintable(receiver.error()));
        QCOMPARE(findWindow(testClass), socketPath());
    }

    void secondWindowOfAClassIsRefused()
    {
        ReceiverThread first;
        QVERIFY(first.listening());
        ReceiverThread second;
        QVERIFY(!second.listening());
        QVERIFY(second.error().contains(testClass));
        QCOMPARE(findWindow(testClass), socketPath());
    }

    void socketIsForTheUserAlone()
    {
        ReceiverThread receiver;
        QVERIFY(receiver.listening());
        QFileInfo info(socketPath());
        QCOMPARE(info.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void sentMessageCarriesNameParametersAndAtom()
    {
        ReceiverThread receiver;
        const MessageId message = registerWindowMessage(QStringLiteral("QM_CHANNEL_TEST_TEXT"));
        const QString text = QStringLiteral("Uppdaterar statistiken, vänta...");
        const Atom atom = addGlobalAtom(text);
        QVERIFY(sendMessage(findWindow(testClass), message, 0, atom));
        deleteGlobalAtom(atom);
        QVERIFY(sendMessage(findWindow(testClass), message, 0xFFFFFFFFFFull, 0xC000 + 4000));
        const QList<WindowMessage> received = receiver.received();
        QCOMPARE(received.size(), 2);
        QCOMPARE(received[0].message, message);
        QCOMPARE(received[0].lParam, qint64(atom));
        QCOMPARE(received[0].atomName, text);
        QCOMPARE(received[1].wParam, 0xFFFFFFFFFFull);
        QCOMPARE(received[1].atomName, QString());
    }

    void sentWaitsForTheHandlerPostedDoesNot()
    {
        ReceiverThread receiver(true);
        const QString window = findWindow(testClass);
        QVERIFY(postMessage(window, WM_QUIT, 0, 0));
        QVERIFY(receiver.waitUntilEntered());
        QVERIFY(receiver.received().isEmpty());
        receiver.release();
        QTRY_COMPARE(receiver.received().size(), 1);
        QCOMPARE(receiver.received()[0].message, WM_QUIT);

        receiver.release();
        QVERIFY(sendMessage(window, registerWindowMessage(QStringLiteral("QM_CHANNEL_TEST_SYNC")), 1, 0));
        QCOMPARE(receiver.received().size(), 2);
    }

    // Every wait of an exchange is bounded by the two-second limit; the clock put in here
    // lets the time run out at once, so the test does not wait it out.
    void unansweredSendGivesUpAtTheLimit()
    {
        ReceiverThread receiver(true);
        const QString window = findWindow(testClass);
        const MessageId message = registerWindowMessage(QStringLiteral("QM_CHANNEL_TEST_HELD"));
        QList<qint64> limits;
        setPeerClock([&limits](std::chrono::milliseconds limit) {
            limits.append(limit.count());
            return QDeadlineTimer(0);
        });
        const bool answered = sendMessage(window, message, 0, 0);
        setPeerClock({});
        QVERIFY(!answered);
        QVERIFY(!limits.isEmpty());
        QCOMPARE(limits, QList<qint64>(limits.size(), 2000));
        QVERIFY(receiver.waitUntilEntered());
        // Once it answers again, the window is served as before.
        receiver.release();
        receiver.release();
        QVERIFY(sendMessage(window, message, 1, 0));
        QCOMPARE(receiver.received().size(), 2);
    }

    void ownerIsTheListeningProcessAndItsNameCanBeFreed()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(listenWithoutAnswering(QFile::encodeName(socketPath())));
        QTRY_VERIFY(!findWindow(testClass).isEmpty());
        QCOMPARE(windowOwner(socketPath()), std::optional<qint64>(child));

        freeWindowName(socketPath());
        QVERIFY(!QFile::exists(socketPath()));
        QCOMPARE(windowOwner(socketPath()), std::nullopt);
        ReceiverThread successor;
        QVERIFY2(successor.listening(), qPrintable(successor.error()));
        QCOMPARE(windowOwner(socketPath()), std::optional<qint64>(::getpid()));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    void unregisteredNumberIsNotSent()
    {
        ReceiverThread receiver;
        QVERIFY(!sendMessage(findWindow(testClass), 0xBFFF, 0, 0));
        QVERIFY(!sendMessage(findWindow(testClass), 0xFFFF, 0, 0));
        QVERIFY(receiver.received().isEmpty());
    }

    void damagedFramesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("name too long") << frameWithNameLength(256);
        QByteArray badDelivery = frameWithNameLength(3);
        badDelivery[0] = 7;
        QTest::newRow("unknown delivery") << badDelivery;
        QTest::newRow("registered message without name") << frameWithNameLength(0);
        QByteArray otherSystem = QByteArray::fromHex("010100") + QByteArray(20, '\0');
        QTest::newRow("system message other than quit") << otherSystem;
    }

    void damagedFramesAreDropped()
    {
        QFETCH(QByteArray, frame);
        ReceiverThread receiver;
        QLocalSocket socket;
        socket.connectToServer(findWindow(testClass));
        QVERIFY(socket.waitForConnected());
        socket.write(frame);
        QVERIFY(socket.waitForDisconnected());
        QVERIFY(receiver.received().isEmpty());
        // The window goes on serving.
        QVERIFY(sendMessage(findWindow(testClass), registerWindowMessage(QStringLiteral("QM_OK")), 0, 0));
        QCOMPARE(receiver.received().size(), 1);
    }

    void frameArrivingInPiecesIsHandledOnce()
    {
        ReceiverThread receiver;
        const QByteArray frame = QByteArray::fromHex("01") + QByteArray::fromHex("0000") +
                                 QByteArray::fromHex("020041004200050000000000000000000000000000000000");
        QLocalSocket socket;
        socket.connectToServer(findWindow(testClass));
        QVERIFY(socket.waitForConnected());
        for (char byte : frame) {
            socket.write(&byte, 1);
            socket.flush();
            QTest::qWait(1);
        }
        QVERIFY(socket.bytesAvailable() > 0 || socket.waitForReadyRead());
        QCOMPARE(socket.readAll(), QByteArray("\x06"));
        const QList<WindowMessage> received = receiver.received();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].message, registerWindowMessage(QStringLiteral("AB")));
        QCOMPARE(received[0].wParam, quint64(5));
    }

    void otherAccountsCannotReachTheWindow()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another account");
        ReceiverThread receiver;
        QVERIFY(receiver.listening());
        // Open the way to the socket for everyone, so that only the check of the peer's
        // account stands between another account and the window.
        const QByteArray path = QFile::encodeName(socketPath());
        for (const QString& folder : {qEnvironmentVariable("QM_TEST_ROOT"), privateRuntimeFolder()})
            ::chmod(QFile::encodeName(folder).constData(), 0711);
        ::chmod(path.constData(), 0777);
        const QByteArray frame = frameWithNameLength(2);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(answeredAsAnotherAccount(path, frame));
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(receiver.received().isEmpty());
    }

    void otherAccountsCannotPoseAsTheWindow()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another account");
        const QString socket = socketPath();
        for (const QString& folder : {qEnvironmentVariable("QM_TEST_ROOT"), privateRuntimeFolder()})
            ::chmod(QFile::encodeName(folder).constData(), 0777);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(listenAsAnotherAccount(QFile::encodeName(socket)));
        QTRY_VERIFY(QFile::exists(socket));
        cleanup();
        QCOMPARE(findWindow(testClass), QString());
        QVERIFY(!sendMessage(socket, registerWindowMessage(QStringLiteral("QM_X")), 0, 0));
        QCOMPARE(windowOwner(socket), std::nullopt);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

private:
    static QString socketPath() { return privateRuntimeFolder() + u'/' + testClass; }
    static QString runtimeFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }

    // Runs in a forked child, so plain system calls only: 0 when the window hung up
    // without answering, 1 when it answered, 2 and 3 when the test itself could not run.
    static int answeredAsAnotherAccount(const QByteArray& path, const QByteArray& frame)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return 3;
        const timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::write(fd, frame.constData(), frame.size()) != frame.size())
            return 0;
        char answer = 0;
        return ::read(fd, &answer, 1) == 1 ? 1 : 0;
    }

    // Runs in a forked child: listens on the window's socket and never takes a connection,
    // until it is killed.
    static int listenWithoutAnswering(const QByteArray& path)
    {
        if (listeningSocket(path) < 0)
            return 3;
        for (;;)
            ::pause();
    }

    // Runs in a forked child: listens on the window's socket as another account and
    // accepts whoever comes, until it is killed.
    static int listenAsAnotherAccount(const QByteArray& path)
    {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 2;
        const int fd = listeningSocket(path);
        if (fd < 0)
            return 3;
        for (;;)
            ::accept(fd, nullptr, nullptr);
    }

    // Plain system calls, for forked children: a socket listening at the path, or -1.
    static int listeningSocket(const QByteArray& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
            return -1;
        return fd;
    }
};

QTEST_GUILESS_MAIN(LocalChannelTest)
#include "tst_LocalChannel.moc"
