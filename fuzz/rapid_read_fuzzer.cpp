// The reply path of the rapid buffered read (KVX7_GetBufferDataRapid): a first value and
// difference tokens of 1 to 10 digits, rebuilt into 12-character fields.
//
// Each reply is read twice, keeping the differences and then summing them: the two must
// agree, field by field, on what the reply carried.
//
// Input: byte 0 flags: bit 0 BCC on, bit 1 raw point range, bit 2 OUT2, bit 3 output 2
// (refused); bytes 1 to 9 the point range (fuzz_support.h); then the reply.
#include <string>

#include "fuzz_support.h"

namespace {

using kvx7::fuzz::GuardedBuffer;
using kvx7::fuzz::Require;
using kvx7::reliability::Millionths;

constexpr uint32_t kMaximumPoint = 99999;
constexpr std::size_t kFieldWidth = 12;
constexpr uint32_t kSizeSentinel = 0xA5A5A5A5;

struct Read {
    uint32_t result;
    uint32_t dataSize;
};

// One read; checks what holds for it alone.
Read ReadRapid(const kvx7::fuzz::PointRange& range, uint32_t output, bool bcc, uint32_t keepDiff, std::string_view reply,
               GuardedBuffer& buffer) {
    BufferDataBlock block{range.start, range.end, kSizeSentinel, buffer.data()};
    const FT_HANDLE handle = kvx7::fuzz::ControllerReplying(reply);
    const uint32_t result = KVX7_GetBufferDataRapid(handle, output, &block, &keepDiff, bcc ? 1 : 0);

    kvx7::fuzz::RequireDocumentedOutcome(result, reply);
    buffer.RequireGuardIntact(result);
    kvx7::fuzz::RequireRangeRefused(range, result);
    if (output > 1) {
        Require(result == KVX7_ERR_PARAMETER && FakeD2xx_CallCount() == 0, "output 2 not refused before the port", result);
    }
    if (result != KVX7_OK) {
        Require(block.dwDataSize == kSizeSentinel, "the size field changed on a failure", result);
        return {result, 0};
    }
    // The receive ends at the first CR or after 11 x n + 10 bytes.
    const std::string_view received = kvx7::fuzz::FirstLine(reply).substr(0, 11 * range.points() + 10);
    Require(received.substr(0, 4) == "%EE$" && received.size() >= 21, "success on a reply that is no normal reply", result);
    Require(block.dwDataSize == received.size() - 10, "the size field is not the data field's length", result);
    for (std::size_t k = 0; k < range.points(); ++k) {
        Require(kvx7::reliability::RapidField(buffer.data() + kFieldWidth * k), "a field is no rapid value text", result);
    }
    // Field 0: the first value widened to four integer digits.
    const std::string first = std::string(1, received[7]) + '0' + std::string(received.substr(8, 10));
    Require(buffer.text().substr(0, kFieldWidth) == first, "field 0 is not the first value", result);
    return {result, block.dwDataSize};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const kvx7::fuzz::Input input(data, size, kvx7::fuzz::kPointRangeParameters);
    const uint8_t flags = input.Byte(0);
    const bool bcc = (flags & 1) != 0;
    const kvx7::fuzz::PointRange range(input, kMaximumPoint, (flags & 2) != 0);
    const uint32_t output = (flags & 8) != 0 ? 2 : (flags & 4) != 0 ? 1 : 0;
    const std::string_view reply = input.reply();

    GuardedBuffer differences(kFieldWidth * range.points());
    const Read kept = ReadRapid(range, output, bcc, 1, reply, differences);
    GuardedBuffer sums(kFieldWidth * range.points());
    const Read summed = ReadRapid(range, output, bcc, 0, reply, sums);

    if (kept.result != KVX7_OK) {
        Require(summed.result == kept.result, "summing changed the outcome of a reply that failed", summed.result);
        return 0;
    }
    if (summed.result != KVX7_OK) {
        // Only a running sum beyond four integer digits may fail where the differences passed.
        int64_t sum = Millionths(differences.data(), 4);
        bool overflows = false;
        for (std::size_t k = 1; k < range.points(); ++k) {
            sum += Millionths(differences.data() + kFieldWidth * k, 4);
            overflows = overflows || sum <= -10000000000LL || sum >= 10000000000LL;
        }
        Require(summed.result == KVX7_ERR_COMMUNICATION && overflows, "summing failed on sums that fit", summed.result);
        return 0;
    }
    Require(summed.dataSize == kept.dataSize, "the two reads report different sizes", summed.result);
    Require(sums.text().substr(0, kFieldWidth) == differences.text().substr(0, kFieldWidth), "field 0 changed by summing");
    int64_t sum = Millionths(differences.data(), 4);
    for (std::size_t k = 1; k < range.points(); ++k) {
        sum += Millionths(differences.data() + kFieldWidth * k, 4);
        Require(Millionths(sums.data() + kFieldWidth * k, 4) == sum, "a summed field is not the running sum");
    }
    return 0;
}
