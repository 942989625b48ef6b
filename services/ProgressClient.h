// The tool's side of the progress display. The separate progress program, which the tool
// carries in the file store of its hidden tools form, is written to the user's private
// temporary folder when needed, started with a command line, and driven over the local
// message channel while the tool's own window is blocked. A program that does not answer
// within the channel's time limit is given up: its window's name is freed, the display
// goes on without it and the next one starts a fresh program. It is ended only when it is
// a program this tool started and has not yet seen end.
//
// The program body runs the unit start-up before the main window and the shut-down after
// the message loop has ended, most simply with a TQuellmarToolsUnit on main()'s stack:
//
//     QApplication application(argc, argv);
//     TQuellmarToolsUnit toolsUnit;          // start-up: tools form, message names
//     ...create the main window, run application.exec()...
//     // toolsUnit's end: tools form released, WM_QUIT posted to the progress window
//
// Without the start-up, ShowProgress has no program to write and the messages have no
// names: the display calls then do nothing.
#pragma once

#include <QObject>
#include <QString>

class TFileStorage;

// The file name under which the progress program is stored, written and started.
inline constexpr char ProgressAppFileName[] = "DERizudoruRezA3.exe";
// A copy whose version reads below this is replaced.
inline constexpr int MinimumProgressAppVersion = 2000;

// The hidden tools form: never shown, its only content the file store holding the
// progress program.
class TfrmQuellmarTools : public QObject
{
    Q_OBJECT
public:
    TfrmQuellmarTools();
    ~TfrmQuellmarTools() override;

    QString Caption() const { return QStringLiteral("QM Tools"); }

    TFileStorage* DERizudoruRezA3Storage;
};

// Created by the unit start-up, released by the shut-down.
extern TfrmQuellmarTools* frmQuellmarTools;

// Where the progress program was found; empty at start and after InitPaths.
extern QString ProgressAppPath;
// The version number of that copy, read once while it is 0.
extern int ProgressAppVersion;

void InitializeQuellmarTools();
void FinalizeQuellmarTools();

// Runs the unit start-up for its lifetime.
class TQuellmarToolsUnit
{
public:
    TQuellmarToolsUnit() { InitializeQuellmarTools(); }
    ~TQuellmarToolsUnit() { FinalizeQuellmarTools(); }
    TQuellmarToolsUnit(const TQuellmarToolsUnit&) = delete;
    TQuellmarToolsUnit& operator=(const TQuellmarToolsUnit&) = delete;
};

// Shows the progress display: passes the texts to a running progress program and asks
// it to show itself, or writes out and starts the program. Any failure, an unusable
// temporary folder included, just leaves the display away.
void ShowProgress(const QString& caption, const QString& status, qint64 BitmapSize);
// Asks a running progress program to hide; it keeps running.
void HideProgress();
// Reads the version of the copy at ProgressAppPath while ProgressAppVersion is 0.
void ReadProgressAppVersion();
// The version number of a FileVersion text: its digits joined, "2.0.0.0" giving 2000;
// 0 when the text without its dots is no decimal number.
int ProgressVersionNumber(const QString& fileVersion);

// Forgets where the progress program was found, so the next display looks afresh.
void ResetProgressAppPath();
