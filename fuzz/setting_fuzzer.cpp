// The reply path of the integer, decimal and count setting engines, through their exports.
//
// Input: byte 0 the setting (a row of the reliability setting table); byte 1 flags: bit 0
// write, bit 1 BCC on, bit 2 selector 1, bit 3 selector 2 (refused where it is checked),
// bit 4 direction 2 (refused), bit 5 the value's raw bits instead of one within the limits;
// bytes 2 to 9 the value; then the reply.
#include <cmath>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "reliability/setting_table.h"

namespace {

using kvx7::fuzz::GuardedBuffer;
using kvx7::fuzz::Require;
using kvx7::reliability::Setting;
using kvx7::test::Kind;
using kvx7::test::Shape;

// One byte for the setting, one for the flags and eight for the value, so the reply starts at byte
// 10.
constexpr std::size_t kParameters = 10;

// Both limits are inclusive. A NaN fails both comparisons and so counts as outside.
bool InLimits(const Setting& s, double value) { return value >= s.bound.minimum && value <= s.bound.maximum; }

// The value the caller's variable holds, read from its bytes.
double ValueOf(const Setting& s, const char* bytes) {
    // The bytes are copied out with memcpy because a char buffer may not be read through a double
    // or uint32_t pointer. A uint32_t converts to double exactly, so one return type serves all
    // kinds.
    if (s.bound.kind == Kind::Decimal) {
        double value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// What a well-formed read reply spells at offset 7: five digits, a count text or a decimal
// text, converted as the engines do.
bool ReplySpells(const Setting& s, std::string_view reply, double value) {
    using kvx7::reliability::IsDigit;
    if (reply.substr(0, 4) != "%EE$") {
        return false;
    }
    switch (s.bound.kind) {
    case Kind::Integer:
        // 15 is 7 characters before the data, 5 digits and 3 after them, the CR included. The
        // digit check is needed because strtol alone would also take a sign or leading spaces.
        return reply.size() == 15 && std::all_of(reply.begin() + 7, reply.begin() + 12, IsDigit) &&
               std::strtol(std::string(reply.substr(7, 5)).c_str(), nullptr, 10) == static_cast<long>(value);
    case Kind::Count:
        // Both sides are compared as 32-bit values, so a text of "-0000000001" matches a variable
        // holding 4294967295.
        return reply.size() == 21 && static_cast<uint32_t>(std::strtol(std::string(reply.substr(7, 11)).c_str(), nullptr, 10)) ==
                                         static_cast<uint32_t>(value);
    case Kind::Decimal:
        // Exact equality is right here: the same text through the same conversion gives the same
        // double.
        return reply.size() >= 21 && kvx7::reliability::DecimalText(std::string(reply.substr(7, 11)).c_str()) &&
               std::strtod(std::string(reply.substr(7, 11)).c_str(), nullptr) == value;
    }
    return false;
}

}  // namespace

// Each input makes one call. Direction 2 is not a write, so it ends in the read checks, where a
// refusal must leave the variable unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const kvx7::fuzz::Input input(data, size, kParameters);
    const auto settings = kvx7::reliability::Settings();
    const Setting& s = settings[input.Byte(0) % settings.size()];
    const uint8_t flags = input.Byte(1);
    const bool bcc = (flags & 2) != 0;
    const uint32_t selector = (flags & 8) != 0 ? 2 : (flags & 4) != 0 ? 1 : 0;
    // Bit 4 wins over bit 0, and the write bit on a setting that cannot be written falls back to a
    // read.
    const uint32_t direction = (flags & 16) != 0 ? 2 : (flags & 1) != 0 && s.writable() ? 1 : 0;
    const bool write = direction == 1;
    const bool decimal = s.bound.kind == Kind::Decimal;

    GuardedBuffer variable(decimal ? sizeof(double) : sizeof(uint32_t));
    if (write) {
        if ((flags & 32) != 0) {
            // The minimums keep the view inside the input: 5 bytes give 3 value bytes from offset
            // 2, and a single byte gives an empty view at its end.
            variable.Fill({reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 2),
                           std::min<std::size_t>(size > 2 ? size - 2 : 0, variable.size())});
        } else {
            // Counts the values on the step grid; adding 0.5 rounds a quotient that falls just
            // short. Limits 3 to 510 with step 1 give 508 values, so a word of 1000 selects 3 +
            // 492 = 495.
            const double steps = std::floor((s.bound.maximum - s.bound.minimum) / s.step + 0.5) + 1;
            const double value = s.bound.minimum + std::fmod(static_cast<double>(input.Word(2)), steps) * s.step;
            // Rounding in the multiplication could carry the last step just past the maximum.
            const double clamped = std::min(std::max(value, s.bound.minimum), s.bound.maximum);
            if (decimal) {
                std::memcpy(variable.data(), &clamped, sizeof clamped);
            } else {
                const auto integer = static_cast<uint32_t>(clamped);
                std::memcpy(variable.data(), &integer, sizeof integer);
            }
        }
    }
    const std::string before(variable.text());

    const std::string_view reply = input.reply();
    const FT_HANDLE handle = kvx7::fuzz::ControllerReplying(reply);
    const uint32_t result = s.bound.call(handle, selector, direction, variable.data(), bcc ? 1 : 0);

    kvx7::fuzz::RequireDocumentedOutcome(result, reply);
    variable.RequireGuardIntact(result);
    // The Direction shape has no selector to check, and UncheckedSelectorRead passes it on.
    const bool selectorChecked = s.bound.shape != Shape::Direction && s.bound.shape != Shape::UncheckedSelectorRead;
    if (selectorChecked && selector > 1) {
        Require(result == KVX7_ERR_PARAMETER && FakeD2xx_CallCount() == 0, "selector 2 not refused before the port", result);
    }
    // Only FT_Write is counted, since a bad direction is refused after the port was purged.
    if (result == KVX7_ERR_PARAMETER) {
        Require(kvx7::fuzz::DriverCalls("FT_Write") == 0, "something was sent for a refused call", result);
    }
    const double value = ValueOf(s, variable.data());
    if (write) {
        Require(variable.text() == before, "a write changed the caller's value", result);
        if (!InLimits(s, ValueOf(s, before.data())) || std::isnan(ValueOf(s, before.data()))) {
            Require(result == KVX7_ERR_PARAMETER, "a value outside the limits was not refused", result);
        }
        if (result == KVX7_OK) {
            Require(reply.substr(0, 4) == "%EE$", "a write succeeded without a normal reply", result);
        }
        return 0;
    }
    if (result == KVX7_OK) {
        Require(InLimits(s, value), "a value outside the limits was accepted", result);
        // Without a CR, find gives npos and adding 1 wraps to 0, so ReplySpells gets an empty text
        // and fails.
        Require(ReplySpells(s, reply.substr(0, reply.find('\r') + 1), value), "the value read is not the one the reply carries", result);
    } else if (variable.text() != before) {
        // The one change allowed on failure is a converted value outside the limits, such as 99999
        // left behind for a setting limited to 31.
        Require(result == KVX7_ERR_COMMUNICATION && !InLimits(s, value), "a failed read changed the caller's value", result);
    }
    return 0;
}
