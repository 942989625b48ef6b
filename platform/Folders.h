// Where things live on Linux: the XDG folders that stand in for the Windows special
// folders, and the per-user private temporary and runtime folders.
#pragma once

#include <QString>

namespace qm::platform {

// The process's working directory; empty when the system reports none.
QString currentDirectory();

// $XDG_CONFIG_HOME (default ~/.config): holds the current user's settings hive.
QString userConfigFolder();
// The first folder of $XDG_CONFIG_DIRS (default /etc/xdg): holds the machine-wide hive.
QString machineConfigFolder();
// $XDG_DATA_HOME (default ~/.local/share): stands in for the common program files folder.
QString userDataFolder();
// Nearest FHS counterparts of the Windows and system folders.
QString systemDataFolder();
QString systemLibraryFolder();

// The user's private temporary folder below $TMPDIR (or /tmp): qmconcurrentusers-<uid>,
// created with mode 0700 when missing and made 0700 again when the user's own folder lets
// others in. When that name is taken by anything else (another account's folder, a file,
// a link), it is qmconcurrentusers-<uid>-XXXXXX instead: the first such folder that is the
// user's alone, or a new one. Returns an empty text, with the reason in *error, when no
// such folder can be had.
QString privateTempFolder(QString* error = nullptr);
// $XDG_RUNTIME_DIR when it is set and private (the user's, mode 0700: its mode is never
// changed), else the private temporary folder.
QString privateRuntimeFolder(QString* error = nullptr);

// Creates a folder and its missing parents with the ordinary mode; on failure returns
// false with the system's reason in *error.
bool makeFolderPath(const QString& path, QString* error = nullptr);

} // namespace qm::platform
