// The reply path of the multi-value reads (KVX7_Get2OutMeasureValue, KVX7_GetOutAll).
//
// Input: byte 0 bit 0 the export (0 both values, 1 values and states), bit 1 BCC on; then
// the reply.
#include "fuzz_support.h"

namespace {

using kvx7::fuzz::GuardedBuffer;
using kvx7::fuzz::Require;
using kvx7::reliability::DecimalText;

constexpr std::size_t kParameters = 1;
constexpr std::size_t kStatesAt = 11;   // five states after a value
constexpr std::size_t kLastStateAt = 16;

bool States(const char* states) {
    for (std::size_t i = 0; i < 5; ++i) {
        if (states[i] != '0' && states[i] != '1') {
            return false;
        }
    }
    return true;
}

// The caller's buffer after the characters were copied: as received, with the last state of
// each output delivered as '0' or '1' where normalised says so.
bool CopiedFrom(std::string_view buffer, std::string_view data, std::size_t partWidth, bool withStates, bool secondNormalised) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const bool last = withStates && i % partWidth == kLastStateAt;
        const char normalised = data[i] == '0' ? '0' : '1';
        const bool mayNormalise = last && (i < partWidth || secondNormalised);
        if (buffer[i] != data[i] && !(mayNormalise && buffer[i] == normalised)) {
            return false;
        }
        if (last && i >= partWidth && secondNormalised && buffer[i] != normalised) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const kvx7::fuzz::Input input(data, size, kParameters);
    const bool withStates = (input.Byte(0) & 1) != 0;
    const bool bcc = (input.Byte(0) & 2) != 0;
    const std::size_t partWidth = withStates ? 17 : 11;
    const std::size_t width = 2 * partWidth;

    GuardedBuffer buffer(width);
    const std::string_view reply = input.reply();
    const FT_HANDLE handle = kvx7::fuzz::ControllerReplying(reply);
    const uint32_t result = withStates ? KVX7_GetOutAll(handle, buffer.data(), bcc ? 1 : 0)
                                       : KVX7_Get2OutMeasureValue(handle, buffer.data(), bcc ? 1 : 0);

    kvx7::fuzz::RequireDocumentedOutcome(result, reply);
    buffer.RequireGuardIntact(result);
    if (buffer.Untouched()) {
        Require(result != KVX7_OK, "success without the values", result);
        return 0;
    }
    // Written: only after a normal reply of exactly the right length, from its data.
    Require(reply.size() >= width + 10 && reply.substr(0, 4) == "%EE$" && reply.find('\r') == width + 9,
            "the buffer was written from a reply that is not of the right length", result);
    const std::string_view received = reply.substr(7, width);
    if (result == KVX7_OK) {
        const char* b = buffer.data();
        Require(DecimalText(b) && DecimalText(b + partWidth), "a value that is no decimal text was delivered", result);
        if (withStates) {
            Require(States(b + kStatesAt) && States(b + partWidth + kStatesAt), "a state other than '0' or '1' was delivered", result);
            Require((b[kLastStateAt] == '0' || b[kLastStateAt] == '1') &&
                        (b[partWidth + kLastStateAt] == '0' || b[partWidth + kLastStateAt] == '1'),
                    "a last state other than '0' or '1' was delivered", result);
        }
        Require(CopiedFrom(buffer.text(), received, partWidth, withStates, true), "the buffer does not hold the reply's characters", result);
    } else {
        Require(result == KVX7_ERR_COMMUNICATION, "the buffer was written on a failure other than a malformed value", result);
        Require(CopiedFrom(buffer.text(), received, partWidth, withStates, false), "the buffer does not hold the reply's characters", result);
    }
    return 0;
}
