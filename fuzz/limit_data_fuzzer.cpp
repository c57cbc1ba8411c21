// The reply path of the per-point limit data, both directions (KVX7_BufferUpperLimit1Data
// and its siblings share one engine).
//
// Input: byte 0 flags: bit 0 BCC on, bit 1 raw point range, bit 2 write, bit 3 direction 2
// (refused); bytes 1 to 9 the point range (fuzz_support.h); then the reply.
#include <string>

#include "fuzz_support.h"

namespace {

using kvx7::fuzz::GuardedBuffer;
using kvx7::fuzz::Require;

constexpr uint32_t kMaximumPoint = 96000;
constexpr std::size_t kPointWidth = 11;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const kvx7::fuzz::Input input(data, size, kvx7::fuzz::kPointRangeParameters);
    const uint8_t flags = input.Byte(0);
    const bool bcc = (flags & 1) != 0;
    const kvx7::fuzz::PointRange range(input, kMaximumPoint, (flags & 2) != 0);
    const uint32_t direction = (flags & 8) != 0 ? 2 : (flags & 4) != 0 ? 1 : 0;

    GuardedBuffer buffer(kPointWidth * range.points());
    BufferLimitBlock block{range.start, range.end, buffer.data()};
    const std::string_view reply = input.reply();
    const FT_HANDLE handle = kvx7::fuzz::ControllerReplying(reply);
    const uint32_t result = KVX7_BufferUpperLimit1Data(handle, direction, &block, bcc ? 1 : 0);

    kvx7::fuzz::RequireDocumentedOutcome(result, reply);
    buffer.RequireGuardIntact(result);
    kvx7::fuzz::RequireRangeRefused(range, result);
    if (direction == 2) {
        Require(result == KVX7_ERR_PARAMETER, "direction 2 was not refused", result);
    }
    Require(block.dwStartPoint == range.start && block.dwEndPoint == range.end && block.lpBuffer == buffer.data(),
            "the caller's record was changed", result);
    if (direction != 0 || result != KVX7_OK) {
        Require(buffer.Untouched(), "the caller's buffer changed on a write or a failure", result);
        return 0;
    }
    const std::string_view line = kvx7::fuzz::FirstLine(reply);
    Require(line.size() >= buffer.size() + 10 && line.substr(0, 4) == "%EE$", "a read succeeded on a reply too short", result);
    Require(buffer.text() == line.substr(7, buffer.size()), "the limit values differ from the reply's", result);
    return 0;
}
