// Registered window messages, window lookup by class, global atoms, and sent and posted
// messages between the programs of one user, over local sockets.
//
// A "window of class X" is a local server named X in the user's private runtime folder;
// it exists while a server listens there. A message travels with its registered name,
// never with its number, so two processes agree on it however they numbered it. When
// lParam is a global atom of the sending process, the atom's name travels along.
//
// The channel is private to the user: the sockets live in a folder only the user can
// enter, are created for the user alone, and each side checks that the process on the
// other end runs as the same user, so no other account can send to a window or pose as
// one.
//
// Every exchange has a time limit: a receiver that has not taken the connection or
// answered within it is taken to be stopped or hung, so a sender is never held by it.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace qm::platform {

using MessageId = quint32;
using Atom = quint16;

// The system message that ends a receiver's message loop; it is posted, never sent.
inline constexpr MessageId WM_QUIT = 0x0012;

// The limit of each exchange, connecting and answering alike. A receiver of the same user
// on the same machine answers within milliseconds even under load; one that has not in
// two seconds is stopped or hung, and a sender whose window is blocked meanwhile must
// not freeze with it. Its deadlines come from the peer clock (PeerClock.h).
inline constexpr std::chrono::milliseconds exchangeTimeLimit{2000};

// The number of a message name for this process: the same name (compared ignoring case)
// gives the same number, from 0xC000 on; an empty name gives 0.
MessageId registerWindowMessage(const QString& name);

// A global atom's text is 1 to 255 characters; other texts get no atom (0).
inline constexpr qsizetype maximumAtomLength = 255;
Atom addGlobalAtom(const QString& text);
void deleteGlobalAtom(Atom atom);
// The atom's name, or an empty text when the atom does not exist.
QString globalAtomName(Atom atom);

// The path of the window's socket when a window of that class exists, else empty.
QString findWindow(const QString& className);

// Delivers a message and returns once the receiver has handled it; false when it could
// not be delivered, the receiver went away before answering or did not answer in time.
bool sendMessage(const QString& window, MessageId message, quint64 wParam, qint64 lParam);
// Delivers a message without waiting for it to be handled.
bool postMessage(const QString& window, MessageId message, quint64 wParam, qint64 lParam);

// The number of the process that listens as the window (one of this user's), as the
// system recorded it when listening began; nothing when no window answers there. That
// process may have ended since and its number gone to another: compare the number, never
// signal it.
std::optional<qint64> windowOwner(const QString& window);
// Frees the window's name, so that a new window of the class can listen at once; the
// receiver that had it can no longer be reached. For a receiver that no longer answers.
void freeWindowName(const QString& window);

// A message as the receiver sees it: the number its own registration gives the name.
struct WindowMessage
{
    MessageId message = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
    // The name of the atom lParam, when one travelled with the message.
    QString atomName;
};

// The receiving end: a window of one class. Messages reach the handler on the thread
// that owns this object, one at a time; a sender waits until the handler has returned.
class MessageWindow : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const WindowMessage&)>;

    explicit MessageWindow(Handler handler, QObject* parent = nullptr);
    ~MessageWindow() override;

    // Starts listening as a window of the class. Fails when a window of that class
    // already exists, or with the system's reason in *error.
    bool listen(const QString& className, QString* error = nullptr);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    Handler m_handler;
    // A child, so it moves to another thread along with the window.
    QLocalServer* m_server;
};

} // namespace qm::platform
