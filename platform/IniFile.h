// An INI-file reader that reads what the Windows reader reads: UTF-16 with a byte-order
// mark (as data link files are written), UTF-8, or the 8-bit code page; "\r\n" or "\n"
// line ends; section and key names compared case-insensitively; the first matching
// section and key win; blanks around names and values and one pair of enclosing quotes
// are removed.
#pragma once

#include <QString>

namespace qm::platform {

// The key's whole value, or an empty text when the file, section or key is missing.
// Never fails.
QString readIniValue(const QString& fileName, const QString& section, const QString& key);

// Decodes an INI file's bytes by their byte-order mark; without one, as UTF-8 when
// valid, else in the 8-bit code page.
QString decodeIniText(const QByteArray& bytes);

} // namespace qm::platform
