/*
 * Signal handlers set one process-wide flag that nothing here clears, and loops poll it; a signal
 * that came before a sleep therefore ends that sleep at its first check.
 */
#include "interrupt.h"

#include <csignal>
#include <thread>

namespace kvx7ctl {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) { interrupted = 1; }

}  // namespace

void CatchInterrupts() {
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() { return interrupted != 0; }

bool SleepUnlessInterrupted(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!Interrupted()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return true;
        }
        // Short slices keep the flag checked: 50 ms sleeps as roughly 20, 20 and 10.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

}  // namespace kvx7ctl
