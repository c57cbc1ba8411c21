/*
 * Converts setting values to and from the fixed-width texts carried in frames. The formatters fill
 * exactly their width and add no NUL, so a caller that needs a terminator must supply it. The
 * parsers check nothing and would turn a stray character into a wrong number, so the shape checks
 * must run first. Both directions share one pair of 64-bit digit helpers.
 */
#include "engines/value_text.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kvx7 {
namespace {

// Writes value as count decimal digits with leading zeros, most significant first.
void FormatDigits(uint64_t value, std::size_t count, char* out) {
    for (std::size_t i = count; i-- > 0;) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

uint64_t ParseDigits(const char* digits, std::size_t count) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value * 10 + static_cast<uint64_t>(digits[i] - '0');
    }
    return value;
}

}  // namespace

void FormatFiveDigits(uint32_t value, char* out) { FormatDigits(value, kFiveDigits, out); }

uint32_t ParseFiveDigits(const char* digits) { return static_cast<uint32_t>(ParseDigits(digits, kFiveDigits)); }

void FormatDecimalText(double value, bool threeDecimals, char* out) {
    out[0] = value < 0.0 ? '-' : '+';
    const double magnitude = std::fabs(value);
    double integerPart = std::trunc(magnitude);
    const double fraction = magnitude - integerPart;
    auto millionths = static_cast<uint64_t>(fraction * 1000000.0 + 0.5);
    // Rounding can reach a whole unit: 1.9999996 gives 1000000 here, one digit too many for the
    // field, so it is sent as +002.000000.
    if (millionths >= 1000000) {
        integerPart += 1.0;
        millionths = 0;
    }
    FormatDigits(static_cast<uint64_t>(integerPart), 3, out + 1);
    out[4] = '.';
    FormatDigits(millionths, 6, out + 5);
    // The cut comes after the rounding above: 1.2346 goes out as +001.234000.
    if (threeDecimals) {
        out[8] = out[9] = out[10] = '0';
    }
}

double ParseDecimalText(const char* text) {
    // Nine digits of millionths are exact in a double, and so is 10^6: one correctly
    // rounded division gives the double nearest to the text.
    const auto millionths = static_cast<double>(ParseDigits(text + 1, 3) * 1000000 + ParseDigits(text + 5, 6));
    const double magnitude = millionths / 1000000.0;
    return text[0] == '-' ? -magnitude : magnitude;
}

void FormatCountText(uint32_t value, char* out) {
    const auto signedValue = static_cast<int32_t>(value);
    out[0] = signedValue < 0 ? '-' : '+';
    // Negated in 64 bits because the magnitude of -2147483648 does not fit a signed 32-bit number.
    const uint64_t magnitude = signedValue < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(signedValue)) : value;
    FormatDigits(magnitude, 10, out + 1);
}

int32_t ParseCountText(const char* text) {
    const auto magnitude = static_cast<int64_t>(ParseDigits(text + 1, 10));
    const int64_t value = text[0] == '-' ? -magnitude : magnitude;
    // Ten digits reach 9999999999, so the range is tested before narrowing: +4294967295 becomes
    // 2147483647 instead of wrapping to -1.
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

}  // namespace kvx7
