// Whether a handle's line is in step: a reply that arrives after its exchange failed (the
// controller was busy, a bridge slow) must never be taken for the reply of a later request.
// An exchange that fails once its request was written marks the handle out of step; the next
// exchange on it lets the line go quiet before it sends and, after its reply, looks whether
// another follows at once (then the first was late). The normal path pays one relaxed load.
#ifndef KVX7_LINK_LINE_STEP_H
#define KVX7_LINK_LINE_STEP_H

#include <chrono>
#include <cstdint>

#include "d2xx.h"

namespace kvx7 {

// How long the line must stay silent to count as quiet, and how long a reply is watched for
// bytes behind it: longer than the gaps inside a reply (a USB bridge holds a part-filled
// packet for its latency timer, 16 ms by default), short beside the usual read timeout. A
// shorter read timeout shortens it: a gap that long ends a reply anyway.
inline constexpr std::chrono::milliseconds kQuietTime{50};
// A line that never goes quiet is drained this long at most; the reply check still holds.
inline constexpr std::chrono::milliseconds kLongestDrain{2000};

bool OutOfStep(FT_HANDLE ftHandle);
void MarkOutOfStep(FT_HANDLE ftHandle);
// Back in step.
void MarkInStep(FT_HANDLE ftHandle);
// A handle just opened (readTimeoutMs its read timeout) or closed: in step, and nothing kept
// of an earlier handle of the same value.
void ForgetHandle(FT_HANDLE ftHandle);
// The read timeout set on an open handle through the library, which bounds its quiet time.
void SetReadTimeout(FT_HANDLE ftHandle, uint32_t readTimeoutMs);

// Discards what arrives until nothing has come for kQuietTime (at most kLongestDrain).
void DrainUntilQuiet(FT_HANDLE ftHandle);

// True when bytes are waiting now or arrive within kQuietTime. A failed status query counts
// as nothing waiting: the reply in hand is then taken as it is.
bool MoreFollows(FT_HANDLE ftHandle);

}  // namespace kvx7

#endif  // KVX7_LINK_LINE_STEP_H
