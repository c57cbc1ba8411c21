// The text forms of values on the wire.
//   five digits   "00003"          integer settings, leading zeros
//   decimal text  "+012.345678"    sign, three digits, '.', six digits
//   count text    "+0010000000"    sign, ten digits
#ifndef KVX7_ENGINES_VALUE_TEXT_H
#define KVX7_ENGINES_VALUE_TEXT_H

#include <cstddef>
#include <cstdint>

namespace kvx7 {

inline constexpr std::size_t kFiveDigits = 5;
inline constexpr std::size_t kDecimalText = 11;
inline constexpr std::size_t kCountText = 11;

// value below 100 000.
void FormatFiveDigits(uint32_t value, char* out);
// Digits already checked; the number they spell.
uint32_t ParseFiveDigits(const char* digits);

// Sign taken before rounding ('-' only below 0, so -0.0 gets '+'); rounded at the sixth
// decimal, the carry going into the integer part; with threeDecimals the fourth to sixth
// decimals are then sent as '0' (cut, not rounded at the third). Magnitude below 1000.
void FormatDecimalText(double value, bool threeDecimals, char* out);
// Text already checked; the double nearest to it, independent of the host's locale.
double ParseDecimalText(const char* text);

// '-' and the magnitude when value, read as a signed 32-bit number, is negative.
void FormatCountText(uint32_t value, char* out);
// Text already checked; its number, saturated to the signed 32-bit range.
int32_t ParseCountText(const char* text);

}  // namespace kvx7

#endif  // KVX7_ENGINES_VALUE_TEXT_H
