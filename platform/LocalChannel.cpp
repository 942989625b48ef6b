/*
 * Carries window messages between this user's processes over local sockets. A sender encodes the
 * message as a frame keyed by its registered name, connects to the window's socket, checks that
 * the peer runs as the same user, writes the frame and, for a sent message, waits for one
 * acknowledgement byte. A MessageWindow peeks frames off each accepted connection, gives the name
 * its own number through registerWindowMessage, calls the handler and then acknowledges. The
 * registered names and the atom table are process-wide and share one mutex, and every wait is
 * bounded by a deadline from the peer clock.
 */
#include "platform/LocalChannel.h"

#include "platform/Folders.h"
#include "platform/PeerClock.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QPointer>
#include <QtEndian>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::platform {

namespace {

// Frame of one message, all integers little-endian, texts UTF-16LE:
//   u8  delivery (sent or posted)
//   u16 system message number, 0 for a registered message
//   u16 name length n (0 for a system message, else 1..255), n UTF-16 units of name
//   u64 wParam, i64 lParam
//   u16 atom name length a (0..255), a UTF-16 units of atom name
// A sent message is answered with one acknowledgement byte once it has been handled.
enum class Delivery : quint8
{
    // Any other value in a frame's first byte makes the frame invalid.
    Sent = 1,
    Posted = 2
};
// FrameReader::text checks each stated text length against this, the atom name's as well as the
// message name's.
constexpr qsizetype maximumNameLength = 255;
constexpr char acknowledgement = 0x06;
// A frame whose texts are both empty: delivery 1, system number 2, two length fields of 2 each,
// wParam 8 and lParam 8, which is 23 bytes.
constexpr qsizetype fixedFrameSize = 1 + 2 + 2 + 8 + 8 + 2;
// The largest frame: 23 + 2 * (255 + 255) = 1043 bytes; readFrom peeks no more than this, so bytes
// past the frame stay buffered.
constexpr qsizetype maximumFrameSize = fixedFrameSize + 2 * (maximumNameLength + maximumAtomLength);

// A name's position in registeredNames plus this gives its number: the third name registered
// becomes 0xC002.
constexpr MessageId firstRegisteredMessage = 0xC000;
// Atoms are numbered from here up to 0xFFFF.
constexpr Atom firstAtom = 0xC000;

// Guards both the registered names and the atom table; each access to either is made under it.
QMutex tablesMutex;
// Each call starts a new limit, so connecting, disconnecting and waiting for the answer are each
// bounded separately.
QDeadlineTimer exchangeDeadline()
{
    return peerDeadline(exchangeTimeLimit);
}

QStringList& registeredNames()
{
    static QStringList names;
    return names;
}

QHash<Atom, QString>& atomTable()
{
    static QHash<Atom, QString> atoms;
    return atoms;
}

QString registeredName(MessageId message)
{
    QMutexLocker lock(&tablesMutex);
    // Computed signed, so a number below 0xC000 gives a negative index, which the first test
    // rejects before at() is reached.
    const qsizetype index = qsizetype(message) - firstRegisteredMessage;
    return message >= firstRegisteredMessage && index < registeredNames().size() ? registeredNames().at(index)
                                                                                 : QString();
}

// The process on the other end as the system recorded it when the connection was made
// (for a connecting side, the process that listens).
std::optional<ucred> peerCredentials(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // Fails, giving no credentials, when the socket has no usable descriptor or the system refuses
    // the option.
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials;
}

bool peerIsThisUser(const QLocalSocket& socket)
{
    const std::optional<ucred> credentials = peerCredentials(socket);
    // Missing credentials count as another user.
    return credentials && credentials->uid == ::geteuid();
}

bool isUsableClassName(const QString& className)
{
    // The name becomes a file name inside the runtime folder: a '/' would reach another folder,
    // and "." or ".." would name a folder itself.
    return !className.isEmpty() && className.size() <= maximumNameLength && !className.contains(u'/') &&
           className != QLatin1String(".") && className != QLatin1String("..");
}

QString socketPathFor(const QString& className, QString* error = nullptr)
{
    if (!isUsableClassName(className)) {
        if (error)
            *error = QStringLiteral("Invalid window class name");
        return {};
    }
    const QString folder = privateRuntimeFolder(error);
    return folder.isEmpty() ? QString() : folder + u'/' + className;
}

std::unique_ptr<QLocalSocket> connectToWindow(const QString& path)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    // Either failure drops the socket, so a listener of another user is treated like no listener
    // at all.
    if (!socket->waitForConnected(remainingMs(exchangeDeadline())) || !peerIsThisUser(*socket))
        return nullptr;
    return socket;
}

void appendText(QByteArray& frame, const QString& text)
{
    // Writes the 16-bit unit count, then each UTF-16 unit little-endian, so the bytes are the same
    // whatever the host's byte order.
    const auto length = qToLittleEndian(quint16(text.size()));
    frame.append(reinterpret_cast<const char*>(&length), sizeof length);
    for (QChar c : text) {
        const auto unit = qToLittleEndian(c.unicode());
        frame.append(reinterpret_cast<const char*>(&unit), sizeof unit);
    }
}

template <typename T> void appendInteger(QByteArray& frame, T value)
{
    const T little = qToLittleEndian(value);
    frame.append(reinterpret_cast<const char*>(&little), sizeof little);
}

QByteArray encodeFrame(Delivery delivery, MessageId message, quint64 wParam, qint64 lParam)
{
    // Only WM_QUIT travels by number; any other number needs a name registered in this process,
    // else the empty frame makes deliver give up.
    const bool system = message == WM_QUIT;
    const QString name = system ? QString() : registeredName(message);
    if (!system && name.isEmpty())
        return {};
    QByteArray frame;
    appendInteger(frame, quint8(delivery));
    appendInteger(frame, quint16(system ? message : 0));
    appendText(frame, name);
    appendInteger(frame, wParam);
    appendInteger(frame, lParam);
    // An lParam from 1 to 0xFFFF is looked up as an atom; when no atom has that number, an empty
    // atom name is sent.
    appendText(frame, lParam > 0 && lParam <= 0xFFFF ? globalAtomName(Atom(lParam)) : QString());
    return frame;
}

// Reads a frame from the front of the bytes received so far. Once a field is missing
// every later one is too, so a frame that has not fully arrived never reads as damaged.
class FrameReader
{
public:
    explicit FrameReader(const QByteArray& bytes) : m_bytes(bytes) {}

    template <typename T> std::optional<T> integer()
    {
        // Once one read has come up short, every later read fails too, even if enough bytes
        // follow, so no field is ever read out of place.
        if (m_short || m_bytes.size() - m_offset < qsizetype(sizeof(T))) {
            m_short = true;
            return std::nullopt;
        }
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_offset);
        m_offset += sizeof(T);
        return value;
    }

    // A stated length beyond the limit marks the frame damaged before it is trusted.
    std::optional<QString> text()
    {
        const std::optional<quint16> length = integer<quint16>();
        if (!length)
            return std::nullopt;
        if (*length > maximumNameLength) {
            m_damaged = true;
            m_short = true;
            return std::nullopt;
        }
        // Filled unit by unit; a unit that has not arrived leaves the frame incomplete rather than
        // damaged.
        QString result(*length, Qt::Uninitialized);
        for (quint16 i = 0; i < *length; ++i) {
            const std::optional<quint16> unit = integer<quint16>();
            if (!unit)
                return std::nullopt;
            result[i] = QChar(*unit);
        }
        return result;
    }

    bool damaged() const { return m_damaged; }
    qsizetype consumed() const { return m_offset; }

private:
    // Held by reference: the bytes must outlive the reader.
    const QByteArray& m_bytes;
    qsizetype m_offset = 0;
    bool m_short = false;
    bool m_damaged = false;
};

struct Frame
{
    Delivery delivery;
    WindowMessage message;
};

enum class ParseResult
{
    Incomplete,
    Invalid,
    Complete
};

ParseResult parseFrame(const QByteArray& bytes, Frame* frame, qsizetype* consumed)
{
    // Every field is read in turn; those after a short one come back empty, which is what the
    // checks below rely on.
    FrameReader reader(bytes);
    const auto delivery = reader.integer<quint8>();
    const auto system = reader.integer<quint16>();
    const auto name = reader.text();
    const auto wParam = reader.integer<quint64>();
    const auto lParam = reader.integer<qint64>();
    const auto atomName = reader.text();
    // Damage or a bad delivery byte is invalid even before the rest arrives, so a bad frame is
    // refused as early as its first byte.
    if (reader.damaged() ||
        (delivery && *delivery != quint8(Delivery::Sent) && *delivery != quint8(Delivery::Posted)))
        return ParseResult::Invalid;
    // The atom name is the last field: when it is present, every earlier field has a value below.
    if (!atomName)
        return ParseResult::Incomplete;
    // Exactly one of system number and name must be set, and the only system number accepted is
    // WM_QUIT: number 0 with a name passes, 0x12 with a name fails.
    if ((*system == 0) == name->isEmpty() || (*system != 0 && *system != WM_QUIT))
        return ParseResult::Invalid;
    frame->delivery = Delivery(*delivery);
    frame->message = {*system != 0 ? MessageId(*system) : registerWindowMessage(*name), *wParam, *lParam,
                      *atomName};
    *consumed = reader.consumed();
    return ParseResult::Complete;
}

// One new connection per message; it is closed when the socket is destroyed on return.
bool deliver(Delivery delivery, const QString& window, MessageId message, quint64 wParam, qint64 lParam)
{
    const QByteArray frame = encodeFrame(delivery, message, wParam, lParam);
    if (frame.isEmpty())
        return false;
    const std::unique_ptr<QLocalSocket> socket = connectToWindow(window);
    if (!socket || socket->write(frame) != frame.size())
        return false;
    if (delivery == Delivery::Posted) {
        // Disconnecting first writes out any pending bytes; the message counts as delivered once
        // the socket is closed, at once or within a new deadline.
        socket->disconnectFromServer();
        return socket->state() == QLocalSocket::UnconnectedState ||
               socket->waitForDisconnected(remainingMs(exchangeDeadline()));
    }
    socket->flush();
    const QDeadlineTimer deadline = exchangeDeadline();
    // Every wait draws on the one deadline, so the whole wait for the answer stays within a single
    // limit.
    while (socket->bytesAvailable() < 1) {
        if (!socket->waitForReadyRead(remainingMs(deadline)))
            return false;
    }
    char answer = 0;
    // Any other byte counts as a failed delivery.
    return socket->getChar(&answer) && answer == acknowledgement;
}

} // namespace

MessageId registerWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    QMutexLocker lock(&tablesMutex);
    QStringList& names = registeredNames();
    // Searched linearly, ignoring case; names are never removed, so a name keeps its number for
    // the life of the process.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return firstRegisteredMessage + MessageId(i);
    }
    names.append(name);
    return firstRegisteredMessage + MessageId(names.size() - 1);
}

Atom addGlobalAtom(const QString& text)
{
    if (text.isEmpty() || text.size() > maximumAtomLength)
        return 0;
    QMutexLocker lock(&tablesMutex);
    QHash<Atom, QString>& atoms = atomTable();
    // The lowest free number wins, so deleted atoms are reused, and the same text added twice gets
    // two atoms; 0 once all 0x4000 numbers are taken. The counter is 32-bit so that it can pass
    // 0xFFFF and end the loop.
    for (quint32 candidate = firstAtom; candidate <= 0xFFFF; ++candidate) {
        if (!atoms.contains(Atom(candidate))) {
            atoms.insert(Atom(candidate), text);
            return Atom(candidate);
        }
    }
    return 0;
}

void deleteGlobalAtom(Atom atom)
{
    QMutexLocker lock(&tablesMutex);
    atomTable().remove(atom);
}

QString globalAtomName(Atom atom)
{
    QMutexLocker lock(&tablesMutex);
    return atomTable().value(atom);
}

QString findWindow(const QString& className)
{
    const QString path = socketPathFor(className);
    // The test connection is closed at once; a window counts only when something answers as this
    // user.
    return !path.isEmpty() && connectToWindow(path) ? path : QString();
}

bool sendMessage(const QString& window, MessageId message, quint64 wParam, qint64 lParam)
{
    return deliver(Delivery::Sent, window, message, wParam, lParam);
}

bool postMessage(const QString& window, MessageId message, quint64 wParam, qint64 lParam)
{
    return deliver(Delivery::Posted, window, message, wParam, lParam);
}

std::optional<qint64> windowOwner(const QString& window)
{
    // Only a window that still takes connections, and only as this user, names its owner.
    const std::unique_ptr<QLocalSocket> socket = connectToWindow(window);
    // On the connecting side the credentials are those of the listening process, recorded when it
    // began listening.
    const std::optional<ucred> owner = socket ? peerCredentials(*socket) : std::nullopt;
    if (!owner)
        return std::nullopt;
    return owner->pid;
}

void freeWindowName(const QString& window)
{
    // Removes the socket's name, so a new server can listen at that path.
    QLocalServer::removeServer(window);
}

MessageWindow::MessageWindow(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QLocalServer(this))
{
    // The socket file is made for the user alone.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &MessageWindow::acceptConnections);
}

MessageWindow::~MessageWindow() = default;

bool MessageWindow::listen(const QString& className, QString* error)
{
    const QString path = socketPathFor(className, error);
    if (path.isEmpty())
        return false;
    // A live listener is checked for before the path is removed, so a running window is never
    // displaced.
    if (connectToWindow(path)) {
        if (error)
            *error = QStringLiteral("A window of class %1 already exists").arg(className);
        return false;
    }
    // Nobody answers on the socket: it is left over from a program that ended.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    return true;
}

void MessageWindow::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Connected before the user check, so an aborted socket is freed too.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Read at once, because bytes may have arrived before readyRead was connected.
        readFrom(socket);
    }
}

void MessageWindow::readFrom(QLocalSocket* socket)
{
    Frame frame{};
    qsizetype consumed = 0;
    // Peeked rather than read, so a frame that has not fully arrived stays buffered until the next
    // readyRead; it is skipped only when complete.
    const ParseResult result = parseFrame(socket->peek(maximumFrameSize), &frame, &consumed);
    if (result == ParseResult::Invalid) {
        socket->abort();
        return;
    }
    if (result == ParseResult::Incomplete)
        return;
    socket->skip(consumed);
    // The handler may run code that deletes the socket; the guard then turns null and no answer is
    // attempted.
    const QPointer<QLocalSocket> guard(socket);
    m_handler(frame.message);
    // A posted message gets no answer, since its sender does not wait for one.
    if (guard && frame.delivery == Delivery::Sent) {
        guard->putChar(acknowledgement);
        guard->flush();
    }
}

} // namespace qm::platform
