// Whether a program file found on disk may be started: only one that the user (or root)
// owns and nobody else can write, so no other account can put its own program in place.
#pragma once

#include <QString>

namespace qm::platform {

// A regular file (not a symbolic link) owned by the user or root, without write
// permission for group or others. False for a missing file.
bool isTrustedProgramFile(const QString& path);

// Leaves the file readable, writable and executable by the user alone.
bool makePrivateProgram(const QString& path);

} // namespace qm::platform
