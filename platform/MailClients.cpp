#include "platform/MailClients.h"

#include "platform/PeerClock.h"
#include "platform/ProgramFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qm::platform {

namespace {

// The mail clients whose compose window gets the attachments, by program name.
// Thunderbird (Icedove on older Debian) ignores attach= in a URI, but xdg-email starts it
// itself with -compose attachment=... when it is the default mailto: handler; KDE is the
// exception, where xdg-email asks KDE's own e-mail profile instead and otherwise hands
// the URI to kde-open. Evolution and KMail read attach= from the URI.
struct AttachingClient
{
    const char* program;
    bool readsUri; // false: only when xdg-email starts it with its -compose option
};

constexpr AttachingClient attachingClients[] = {
    {"thunderbird", false},
    {"icedove", false},
    {"evolution", true},
    {"kmail", true},
};

QString environment(const char* name)
{
    return qEnvironmentVariable(name);
}

// xdg-email knows the desktop by $XDG_CURRENT_DESKTOP and falls back on older variables
// for names it does not know. Here the older variables count whatever the name, which
// errs towards "not carried".
bool isXfce()
{
    static const QStringList xfceSessions = {QStringLiteral("xfce"), QStringLiteral("xfce4"),
                                             QStringLiteral("Xfce Session")};
    return environment("XDG_CURRENT_DESKTOP") == u"XFCE" ||
           xfceSessions.contains(environment("DESKTOP_SESSION"));
}

bool isKde()
{
    return environment("XDG_CURRENT_DESKTOP") == u"KDE" || !environment("KDE_FULL_SESSION").isEmpty();
}

// The ways by which xdg-email hands the bare URI to a program this tool cannot know: a
// hook script, $MAILER, the flatpak portal, Xfce's exo-open. Each comes before the
// default mailto: handler in xdg-email's choice.
bool goesToUnknownProgram()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-email-hook.sh")).isEmpty() ||
           !environment("MAILER").isEmpty() ||
           QFileInfo::exists(environment("XDG_RUNTIME_DIR") + QStringLiteral("/flatpak-info")) || isXfce();
}

// The desktop entry of the default mailto: handler, as xdg-mime names it ("x.desktop").
QString defaultMailtoEntry()
{
    const QString xdgMime = trustedProgramOnPath(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("x-scheme-handler/mailto")});
    if (!query.waitForFinished(remainingMs(peerDeadline(mailClientQueryLimit))) ||
        query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

// The program a desktop entry starts, as xdg-email finds it: the first word of its
// first Exec line, looked up on PATH and followed through its links.
QString programOfEntry(const QString& entryName)
{
    const QString entryPath = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entryName);
    QFile entry(entryPath);
    if (entryPath.isEmpty() || !entry.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression execLine(QStringLiteral("^Exec(\\[[^]=]*\\])?=\\s*(\\S+)"),
                                             QRegularExpression::MultilineOption);
    const QString command = execLine.match(QString::fromUtf8(entry.readAll())).captured(2);
    const QString program = command.isEmpty() ? QString() : QStandardPaths::findExecutable(command);
    return program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
}

bool takesAttachments(const QString& program, bool onKde)
{
    const QString name = QFileInfo(program).fileName();
    for (const AttachingClient& client : attachingClients) {
        if (name == QLatin1String(client.program))
            return client.readsUri || !onKde;
    }
    return false;
}

} // namespace

// xdg-email's choice, in its order: a hook script, $MAILER, the flatpak portal and Xfce
// get the bare URI, so the files are not carried; otherwise the default mailto: handler
// gets the message, and the table above tells whether its compose window takes them.
// A client the table does not know, or no client at all: not carried.
bool composeWindowTakesAttachments()
{
    if (goesToUnknownProgram())
        return false;
    const QString entry = defaultMailtoEntry();
    return !entry.isEmpty() && takesAttachments(programOfEntry(entry), isKde());
}

bool openFolderInFileManager(const QString& folder)
{
    const QString xdgOpen = trustedProgramOnPath(QStringLiteral("xdg-open"));
    // An absolute path: never read as an option or a URL.
    return !xdgOpen.isEmpty() && QProcess::startDetached(xdgOpen, {QDir(folder).absolutePath()});
}

} // namespace qm::platform
