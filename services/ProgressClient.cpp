#include "services/ProgressClient.h"

#include "platform/ChildProgram.h"
#include "platform/Error.h"
#include "platform/LocalChannel.h"
#include "platform/ProgramFile.h"
#include "progress/ProgressCommandLine.h"
#include "progress/ProgressStore.h"
#include "services/QuellmarTools.h"
#include "storage/CEVersionInfo.h"
#include "storage/FileStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <vector>

using namespace qm::platform;

TfrmQuellmarTools* frmQuellmarTools = nullptr;
QString ProgressAppPath;
int ProgressAppVersion = 0;

namespace {

const QString progressWindowClass = QStringLiteral("TProgressFormG3");

// Registered at unit start-up; 0 (nothing can be sent) before it.
struct ProgressMessages
{
    MessageId setCaption = 0;
    MessageId setStatus = 0;
    MessageId setClientWindow = 0;
    MessageId inactivate = 0;
    MessageId activate = 0;
};
ProgressMessages messages;

QString fileName()
{
    return QString::fromLatin1(ProgressAppFileName);
}

// The native id of the tool's top-level window where the windowing system has such ids
// (X11), so the progress program can hand the focus back to it; 0 elsewhere.
quint64 ApplicationWindowHandle()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && !window->transientParent())
            return window->winId();
    }
    return 0;
}

// Only a copy that nobody but the user (or root) can have changed counts as present.
bool ProgramPresent(const QString& path)
{
    return isTrustedProgramFile(path);
}

void ExtractProgressApp(const QString& path)
{
    if (!frmQuellmarTools)
        return;
    // The result is not used: whether a usable file is there is checked afterwards.
    if (frmQuellmarTools->DERizudoruRezA3Storage->Extract(fileName(), path))
        makePrivateProgram(path);
}

void LocateProgressApp()
{
    const QString inStartDir = StartDir + fileName();
    const QString inTempFolder = GetTempFolder() + fileName();
    if (!ProgramPresent(inStartDir) && !ProgramPresent(inTempFolder))
        ExtractProgressApp(inTempFolder);
    if (ProgramPresent(inStartDir))
        ProgressAppPath = inStartDir;
    else if (ProgramPresent(inTempFolder))
        ProgressAppPath = inTempFolder;
    ReadProgressAppVersion();
    if (ProgressAppVersion < MinimumProgressAppVersion) {
        QFile::remove(inStartDir);
        QFile::remove(inTempFolder);
        ExtractProgressApp(inTempFolder);
        ReadProgressAppVersion();
    }
}

// The progress programs this tool started, until they are seen to have ended.
std::vector<ChildProgram>& startedPrograms()
{
    static std::vector<ChildProgram> programs;
    return programs;
}

void ForgetEndedPrograms()
{
    std::erase_if(startedPrograms(), [](ChildProgram& program) { return !program.running(); });
}

// A window that does not answer in time belongs to a program that is stopped or hung:
// its name is freed, so the operation goes on without it and the next display starts a
// fresh program. The program is ended only when it is one this tool started and still
// knows; the window's owner as the socket reports it may be a process long gone, whose
// number now names an unrelated one.
void GiveUpOnWindow(const QString& window)
{
    const std::optional<qint64> owner = windowOwner(window);
    freeWindowName(window);
    ForgetEndedPrograms();
    for (ChildProgram& program : startedPrograms()) {
        if (owner == program.pid())
            program.end();
    }
}

// Sends one message of a display; false when it did not get through.
bool SendToProgram(const QString& window, MessageId message, quint64 wParam, qint64 lParam)
{
    // Before the unit start-up the message has no name: nothing is sent, nobody is ended.
    if (message == 0)
        return false;
    if (sendMessage(window, message, wParam, lParam))
        return true;
    GiveUpOnWindow(window);
    return false;
}

// A text travels as a global atom, which exists only for the length of the send; a text
// that can have no atom is not passed on.
bool SendText(const QString& window, MessageId message, const QString& text)
{
    const Atom atom = addGlobalAtom(text);
    if (atom == 0)
        return true;
    const bool sent = SendToProgram(window, message, 0, atom);
    deleteGlobalAtom(atom);
    return sent;
}

// Once one message has not got through, the rest of the display is skipped.
void DriveRunningProgram(const QString& window, const QString& caption, const QString& status)
{
    const quint64 toolWindow = ApplicationWindowHandle();
    if (SendText(window, messages.setCaption, caption) && SendText(window, messages.setStatus, status) &&
        SendToProgram(window, messages.setClientWindow, toolWindow, 0))
        SendToProgram(window, messages.activate, toolWindow, 0);
}

void StartProgressApp(const QString& caption, const QString& status, qint64 bitmapSize)
{
    // An argument list, so the texts reach the program as they are, whatever they hold.
    // The program outlives this one, so it holds none of the tool's standard streams:
    // whoever reads the tool's output would otherwise wait for the program to end.
    std::optional<ChildProgram> program = ChildProgram::start(
        ProgressAppPath, ProgressCommandLine(caption, status, bitmapSize, ApplicationWindowHandle()));
    ForgetEndedPrograms();
    if (program)
        startedPrograms().push_back(std::move(*program));
}

} // namespace

TfrmQuellmarTools::TfrmQuellmarTools() : DERizudoruRezA3Storage(new TFileStorage(this))
{
    setObjectName(QStringLiteral("frmQuellmarTools"));
    DERizudoruRezA3Storage->setObjectName(QStringLiteral("DERizudoruRezA3Storage"));
    DERizudoruRezA3Storage->LoadStoredDataResource(ProgressStoreResource());
}

TfrmQuellmarTools::~TfrmQuellmarTools() = default;

void InitializeQuellmarTools()
{
    frmQuellmarTools = new TfrmQuellmarTools;
    messages.setCaption = registerWindowMessage(QStringLiteral("QM_SET_ACTIVE_CAPTION"));
    messages.setStatus = registerWindowMessage(QStringLiteral("QM_SET_ACTIVE_STATUS"));
    messages.setClientWindow = registerWindowMessage(QStringLiteral("QM_SET_ACTIVE_HWND"));
    messages.inactivate = registerWindowMessage(QStringLiteral("QM_INACTIVATE_PROGRESSAPP"));
    messages.activate = registerWindowMessage(QStringLiteral("QM_ACTIVATE_PROGRESSAPP"));
}

void FinalizeQuellmarTools()
{
    delete frmQuellmarTools;
    frmQuellmarTools = nullptr;
    const QString window = findWindow(progressWindowClass);
    if (!window.isEmpty())
        postMessage(window, WM_QUIT, 0, 0);
}

void ShowProgress(const QString& caption, const QString& status, qint64 BitmapSize)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    try {
        if (!ProgramPresent(ProgressAppPath))
            LocateProgressApp();
    } catch (const qm::Error&) {
        // No temporary folder to write the program to: the operation goes on without
        // the display, which is never a condition of it.
        return;
    }
    if (!ProgramPresent(ProgressAppPath))
        return;
    const QString window = findWindow(progressWindowClass);
    if (window.isEmpty())
        StartProgressApp(caption, status, BitmapSize);
    else
        DriveRunningProgram(window, caption, status);
}

void HideProgress()
{
    const QString window = findWindow(progressWindowClass);
    if (!window.isEmpty())
        SendToProgram(window, messages.inactivate, ApplicationWindowHandle(), 0);
}

int ProgressVersionNumber(const QString& fileVersion)
{
    bool ok = false;
    const int number = QString(fileVersion).remove(u'.').toInt(&ok, 10);
    return ok ? number : 0;
}

void ReadProgressAppVersion()
{
    if (ProgressAppVersion != 0 || !ProgramPresent(ProgressAppPath))
        return;
    TCEVersionInfo info;
    info.GetInfo(ProgressAppPath);
    ProgressAppVersion = ProgressVersionNumber(info.FileVersion);
}

void ResetProgressAppPath()
{
    ProgressAppPath.clear();
}
