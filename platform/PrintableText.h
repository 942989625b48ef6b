// Text from files, databases or users made safe to print on a terminal: its control
// characters shown as \xHH, so that nothing printed can steer the terminal (an escape
// sequence that retitles or recolours it) or break a line into two.
#pragma once

#include <QString>
#include <QStringView>

namespace qm::platform {

// Every control character shown as \xHH but those in `kept`.
QString printable(const QString& text, QStringView kept = {});
// A message that may quote such text: its line breaks stay, as the designed messages
// separate their parts with them, and every other control character is shown as \xHH.
QString printableMessage(const QString& text);

} // namespace qm::platform
