// Ctrl-C ends watching and waiting loops cleanly instead of killing the process, so that the
// controller is closed and the output is complete.
#ifndef KVX7CTL_INTERRUPT_H
#define KVX7CTL_INTERRUPT_H

#include <chrono>

namespace kvx7ctl {

// Catches SIGINT and SIGTERM from now on.
void CatchInterrupts();
bool Interrupted();
// Sleeps for the duration or until an interrupt arrives; false when interrupted.
bool SleepUnlessInterrupted(std::chrono::milliseconds duration);

}  // namespace kvx7ctl

#endif  // KVX7CTL_INTERRUPT_H
