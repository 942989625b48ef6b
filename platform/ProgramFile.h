// Whether a program file found on disk may be started: only one that the user (or root)
// owns and nobody else can write, so no other account can put its own program in place.
#pragma once

#include <QString>

namespace qm::platform {

// A regular file (not a symbolic link) owned by the user or root, without write
// permission for group or others. False for a missing file.
bool isTrustedProgramFile(const QString& path);

// A program of the system or the user's own, such as a desktop helper on PATH: `path` as
// it is when it leads (through its links) to an executable file that the user or root
// owns and nobody else can change, else an empty text. It keeps the name it was found
// under, which multi-call programs (busybox, exim) go by.
QString trustedProgramOrEmpty(const QString& path);
// The program `name` on PATH when it is trusted as above, else an empty text.
QString trustedProgramOnPath(const QString& name);

// Leaves the file readable, writable and executable by the user alone.
bool makePrivateProgram(const QString& path);

} // namespace qm::platform
