// The deadlines of the waits on another program: a progress window answering on the local
// channel, xdg-mime naming the mail client. Each wait has a limit, so a program that
// hangs never holds the tool. The deadlines come from the real clock unless a test puts
// in its own, which can let the time run out at once and see the limit each wait asked for.
#pragma once

#include <QDeadlineTimer>
#include <chrono>
#include <functional>

namespace qm::platform {

using PeerClock = std::function<QDeadlineTimer(std::chrono::milliseconds limit)>;

// The deadline of a wait that may last `limit`.
QDeadlineTimer peerDeadline(std::chrono::milliseconds limit);

// Puts in a clock; an empty one puts the real clock back.
void setPeerClock(PeerClock clock);

// What is left of a deadline, in the milliseconds Qt's waits take.
int remainingMs(const QDeadlineTimer& deadline);

} // namespace qm::platform
