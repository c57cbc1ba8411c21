// The reply path of the binary buffered read (KVX7_GetBufferBinaryData): a counted receive in
// which any byte, CR included, may stand in the data.
//
// Input: byte 0 flags: bit 0 BCC on, bit 1 raw point range, bit 2 OUT2, bit 3 output 2
// (refused); bytes 1 to 9 the point range (fuzz_support.h); then the reply.
#include "fuzz_support.h"

namespace {

using kvx7::fuzz::GuardedBuffer;
using kvx7::fuzz::Require;

constexpr uint32_t kMaximumPoint = 99999;
constexpr std::size_t kPointWidth = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const kvx7::fuzz::Input input(data, size, kvx7::fuzz::kPointRangeParameters);
    const uint8_t flags = input.Byte(0);
    const bool bcc = (flags & 1) != 0;
    const kvx7::fuzz::PointRange range(input, kMaximumPoint, (flags & 2) != 0);
    const uint32_t output = (flags & 8) != 0 ? 2 : (flags & 4) != 0 ? 1 : 0;

    GuardedBuffer buffer(kPointWidth * range.points());
    constexpr uint32_t kSizeSentinel = 0xA5A5A5A5;
    BufferDataBlock block{range.start, range.end, kSizeSentinel, buffer.data()};
    const std::string_view reply = input.reply();
    const FT_HANDLE handle = kvx7::fuzz::ControllerReplying(reply);
    const uint32_t result = KVX7_GetBufferBinaryData(handle, output, &block, bcc ? 1 : 0);

    kvx7::fuzz::RequireDocumentedOutcome(result, reply);
    buffer.RequireGuardIntact(result);
    kvx7::fuzz::RequireRangeRefused(range, result);
    if (output > 1) {
        Require(result == KVX7_ERR_PARAMETER && FakeD2xx_CallCount() == 0, "output 2 not refused before the port", result);
    }
    Require(block.dwDataSize == kSizeSentinel, "the binary read touched the size field", result);
    if (result != KVX7_OK) {
        Require(buffer.Untouched(), "the caller's buffer changed on a failure", result);
        return 0;
    }
    const std::size_t length = buffer.size() + 10;
    Require(reply.size() >= length && reply.substr(0, 4) == "%EE$",
            "a reply of the wrong length was accepted", result);
    Require(buffer.text() == reply.substr(7, buffer.size()), "the data differ from the reply's", result);
    return 0;
}
