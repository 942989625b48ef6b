// The shared services' process-wide state and settings store: the start-up folders,
// the settings branch made from the start folder, the registry primitives over the two
// settings hives, the settings layer on top of them, and the INI reader for data link
// files. Folders end in "/" (the Linux path delimiter).
#pragma once

#include "platform/RegistryHive.h"

#include <QString>

// The registry roots of the settings store.
using THKey = qm::platform::RegistryRoot;
inline constexpr THKey HKEY_CURRENT_USER = THKey::CurrentUser;
inline constexpr THKey HKEY_LOCAL_MACHINE = THKey::LocalMachine;

// The parts of the current connection (filled by SetupConnection).
struct TDBConnection
{
    QString Databasename;
    QString ServerName;
    QString Username;
    QString Password;
    QString SQLProcessID;
};

// Folder state, set once by InitPaths.
extern QString StartDir;
extern QString RegistryBranch;
extern QString WindowsDir;
extern QString SystemDir;
extern QString DataLinksDir;
// The system's text for the latest failure to create or open a settings key for writing.
extern QString LastRegistryError;

// Connection state shared by the main window, the connection set-up and the data
// provider dialog.
extern QString DataProviderFile;
extern QString ConnectionString;
extern TDBConnection DBConnection;

// Works out the folders and the settings branch, clears ConnectionString and the
// progress program's path. Throws qm::Error when a folder cannot be determined.
void InitPaths();

// The user's private temporary folder, ending in "/". Throws qm::Error with
// "Unable to generate temporary path" when there is none.
QString GetTempFolder();

// The key's value in an INI file, at most 255 characters; empty when missing.
QString ReadIniString(const QString& fileName, const QString& section, const QString& key);

QString ReadRegistryString(THKey root, const QString& keyPath, const QString& valueName);
bool WriteRegistryString(THKey root, const QString& keyPath, const QString& valueName, const QString& value);

// A setting from the current user's hive, else the machine's; "ERROR" when stored nowhere.
QString ReadSetting(const QString& section, const QString& name);
// Writes to both hives; a refused machine-wide write leaves its reason in the marker key.
// False when neither hive took the value, with both hives' reasons in *failure; the
// window ignores that, as the settings store always has, while commands report it.
bool WriteSetting(const QString& section, const QString& name, const QString& value,
                  QString* failure = nullptr);

// The branch name made from a start folder: "/opt/QM Stat/" gives "_opt_QM_Stat\".
QString RegistryBranchFor(const QString& startDir);
