// Data providers and the connection set-up: the connection-string editing the tool
// does, the search for data link files, and SetupConnection, which turns the current
// data provider into a complete connection string with credentials in ConnectionString
// and DBConnection (services/QuellmarTools.h).
//
// The set-up runs the data provider dialog when it finds no data link; the dialog is a
// window, so this core code reaches it through TDataProviderChooser, which the GUI
// installs (services/gui/DataProviders.h). Without one the choice behaves as cancelled.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Turns a stored credential into plain text. The program assigns none, so the
// credential fetch always ends with the fallback credentials of the settings table.
class TCredentialDecoder
{
public:
    virtual ~TCredentialDecoder() = default;
    virtual QByteArray Decode(const QByteArray& encoded) = 0;
};

// Not owned; empty for the life of the program.
extern TCredentialDecoder* CredentialDecoder;

class TDataProviderChooser
{
public:
    virtual ~TDataProviderChooser() = default;
    // Runs the data provider dialog; returns the chosen data link's file name, or the
    // current one's when cancelled.
    virtual QString Choose(const QString& valueName) = 0;
};

// Installs the chooser (not owned); nullptr removes it.
void SetDataProviderChooser(TDataProviderChooser* chooser);

namespace qm::platform {
class ConnectDeadline;
}

// True when ConnectionString and DBConnection are ready; false after the user was shown
// why not. The credential fetch's attempts count against the deadline, which the
// connect that follows goes on sharing.
bool SetupConnection(const QString& userName, const QString& password,
                     qm::platform::ConnectDeadline& deadline);
bool SetupConnection(const QString& userName, const QString& password);

// The value after the first occurrence of `key` (a plain, case-sensitive substring
// search) up to `separator`; a value in quotes is read to its closing quote. Empty when
// the key is missing.
QString GetConnectionValue(const QString& connectionString, const QString& key, const QString& separator);

// Replaces the value after the first occurrence of `key`, or appends ";" + key + value
// when the key is missing and the value is not empty. A value that holds ";", begins
// with a quote or has surrounding blanks is quoted, so it cannot end early and add
// properties of its own.
void SetConnectionValue(QString& connectionString, const QString& key, const QString& separator,
                        const QString& value);

// Full paths of the files matching `pattern` below `folder`, depth first; a folder stops
// at its first file once the pattern has matched in it. Scan errors are shown and the
// scan goes on.
QStringList FindFiles(const QString& folder, const QString& pattern);

// The file name part of a path written with "/" or "\".
QString FileNamePart(const QString& path);
