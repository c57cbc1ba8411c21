#include "link/line_step.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kvx7 {
namespace {

using Clock = std::chrono::steady_clock;

// What is kept of a handle: only handles out of step or with a read timeout other than the
// one set at open have an entry, so the list stays short. The count of handles out of step
// lets every exchange on an in-step line skip the lock.
struct LineEntry {
    FT_HANDLE handle;
    bool outOfStep = false;
    std::chrono::milliseconds quietTime = kQuietTime;
};

struct Lines {
    std::mutex lock;
    std::vector<LineEntry> entries;
    std::atomic<std::size_t> outOfStep{0};

    LineEntry* Find(FT_HANDLE handle) {
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const LineEntry& e) { return e.handle == handle; });
        return found == entries.end() ? nullptr : &*found;
    }
    LineEntry& Entry(FT_HANDLE handle) {
        if (LineEntry* entry = Find(handle)) {
            return *entry;
        }
        return entries.emplace_back(LineEntry{handle});
    }
    // Drops entries that hold nothing but the defaults and recounts.
    void Tidy() {
        std::erase_if(entries, [](const LineEntry& e) { return !e.outOfStep && e.quietTime == kQuietTime; });
        outOfStep.store(static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const LineEntry& e) { return e.outOfStep; })),
                        std::memory_order_release);
    }
};

Lines& Registry() {
    static Lines lines;
    return lines;
}

std::chrono::milliseconds QuietTime(FT_HANDLE handle) {
    Lines& lines = Registry();
    std::lock_guard guard(lines.lock);
    const LineEntry* entry = lines.Find(handle);
    return entry == nullptr ? kQuietTime : entry->quietTime;
}

uint32_t Waiting(FT_HANDLE ftHandle, bool& known) {
    uint32_t receive = 0;
    uint32_t transmit = 0;
    uint32_t events = 0;
    known = FT_GetStatus(ftHandle, &receive, &transmit, &events) == FT_OK;
    return known ? receive : 0;
}

// Waits up to quiet for a byte to be waiting. False when none came or the driver could not say.
bool ByteWithin(FT_HANDLE ftHandle, std::chrono::milliseconds quiet) {
    const auto end = Clock::now() + quiet;
    for (;;) {
        bool known = false;
        if (Waiting(ftHandle, known) > 0) {
            return true;
        }
        if (!known || Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

bool OutOfStep(FT_HANDLE ftHandle) {
    Lines& lines = Registry();
    if (lines.outOfStep.load(std::memory_order_acquire) == 0) {
        return false;
    }
    std::lock_guard guard(lines.lock);
    const LineEntry* entry = lines.Find(ftHandle);
    return entry != nullptr && entry->outOfStep;
}

void MarkOutOfStep(FT_HANDLE ftHandle) {
    Lines& lines = Registry();
    std::lock_guard guard(lines.lock);
    lines.Entry(ftHandle).outOfStep = true;
    lines.Tidy();
}

void MarkInStep(FT_HANDLE ftHandle) {
    Lines& lines = Registry();
    std::lock_guard guard(lines.lock);
    if (LineEntry* entry = lines.Find(ftHandle)) {
        entry->outOfStep = false;
        lines.Tidy();
    }
}

void ForgetHandle(FT_HANDLE ftHandle) {
    Lines& lines = Registry();
    std::lock_guard guard(lines.lock);
    std::erase_if(lines.entries, [&](const LineEntry& e) { return e.handle == ftHandle; });
    lines.Tidy();
}

void SetReadTimeout(FT_HANDLE ftHandle, uint32_t readTimeoutMs) {
    Lines& lines = Registry();
    std::lock_guard guard(lines.lock);
    // A timeout of 0 waits for nothing; the line is then watched for one millisecond.
    lines.Entry(ftHandle).quietTime = std::clamp(std::chrono::milliseconds(readTimeoutMs), std::chrono::milliseconds(1), kQuietTime);
    lines.Tidy();
}

void DrainUntilQuiet(FT_HANDLE ftHandle) {
    const auto quiet = QuietTime(ftHandle);
    const auto end = Clock::now() + kLongestDrain;
    while (ByteWithin(ftHandle, quiet) && Clock::now() < end) {
        static_cast<void>(FT_Purge(ftHandle, FT_PURGE_RX | FT_PURGE_TX));
    }
}

bool MoreFollows(FT_HANDLE ftHandle) { return ByteWithin(ftHandle, QuietTime(ftHandle)); }

}  // namespace kvx7
