// The command line the tool starts the progress program with, for example
//   CAPTION=Ansluter till databasen STATUS=Ansluter till databasen, vänta... BITMAPSIZE=0
//   VER=102 CLIENTHWND=132456 CLIENTPROC=0
// (one argument per key). Both sides use this one table of keys.
#pragma once

#include <QString>
#include <QStringList>

struct TProgressArguments
{
    QString CaptionText;
    QString StatusText;
    quint64 ClientWindow = 0;
};

// The arguments for a display: the texts are passed as they are, each as one argument.
QStringList ProgressCommandLine(const QString& caption, const QString& status, qint64 bitmapSize,
                                quint64 clientWindow);

// Applies the arguments, first to last, to the values in *into. An argument belongs to
// the first key that occurs anywhere in it, in any letter case; its value is nevertheless
// taken from the fixed position after the key's length, counted from the argument's start.
// A client window that is not a decimal number reads as 0; unknown arguments are ignored.
void ReadProgressArguments(const QStringList& arguments, TProgressArguments* into);
