// The registry of the design as two INI hives: the current user's in
// $XDG_CONFIG_HOME/Quellmar/registry.ini and the machine's in the first folder of
// $XDG_CONFIG_DIRS. A key path ("SOFTWARE\Quellmar\...") is a section, a value a line
// "name=text". Key paths and value names compare case-insensitively, as in the registry.
//
// A hive file is rewritten atomically under a lock, so a crash or a concurrent writer
// never leaves it half written; the rewrite changes only the written value's line and
// keeps comments, blank lines and the line ends (LF or CR LF). Only a regular file of at
// most a few megabytes is read as a hive: a FIFO, a device or a link to one, a larger
// file or one that cannot be parsed reads as empty and is never overwritten: a write to
// it fails instead of replacing its content with less.
#pragma once

#include <QString>
#include <optional>

namespace qm::platform {

enum class RegistryRoot
{
    CurrentUser,
    LocalMachine
};

QString hiveFilePath(RegistryRoot root);

// The value's text, or nothing when the hive, the key or the value is missing or unreadable.
std::optional<QString> readHiveValue(RegistryRoot root, const QString& keyPath, const QString& valueName);

// Creates the key when needed and stores the value. On failure returns false with the
// system's reason in *error.
bool writeHiveValue(RegistryRoot root, const QString& keyPath, const QString& valueName, const QString& value,
                    QString* error = nullptr);

} // namespace qm::platform
