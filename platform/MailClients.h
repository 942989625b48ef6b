// What the desktop's mail client does with the files xdg-email is asked to attach, and
// the file manager that lets the user attach them by hand where it drops them.
//
// xdg-email (1.1.3) writes attachments into the mailto: URI as attach=file://... . They
// reach the compose window only when xdg-email starts the client itself with the
// client's own attachment option, or when the client that gets the URI reads attach=;
// most clients ignore it, so the compose window would open without the file and
// nobody would notice.
#pragma once

#include <QString>
#include <chrono>

namespace qm::platform {

// Whether the compose window xdg-email opens now would hold the attachments. Decided
// anew each time, from the same environment and settings xdg-email reads: the user may
// change the default mail client while the tool runs. When in doubt: false.
bool composeWindowTakesAttachments();

// xdg-mime answers from local files; one that has not named the default mail client in
// this time counts as no answer, so the client is taken not to carry the file.
inline constexpr std::chrono::milliseconds mailClientQueryLimit{10000};

// Shows `folder` in the user's file manager through xdg-open and returns without
// waiting for it; false when xdg-open is missing, not trusted or did not start.
bool openFolderInFileManager(const QString& folder);

} // namespace qm::platform
