// The texts of the controller's data fields, and the block check code. Values travel as
// whole numbers: integer settings and counts as themselves, decimal values in millionths.
#ifndef KVX7_MODEL_WIRE_TEXT_H
#define KVX7_MODEL_WIRE_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace kvx7::model::wire {

inline constexpr int64_t kMicro = 1'000'000;
// The largest magnitude a decimal text can carry: 999.999999.
inline constexpr int64_t kDecimalLimit = 999'999'999;

inline constexpr std::size_t kDecimalWidth = 11;  // sign, three digits, '.', six digits
inline constexpr std::size_t kCountWidth = 11;    // sign, ten digits
inline constexpr std::size_t kIntegerWidth = 5;   // five digits

// Exclusive-or of every byte, and its two upper-case hexadecimal digits.
uint8_t Xor(std::string_view bytes);
void AppendHex(std::string& out, uint8_t value);

// Each parse takes the whole text and fails unless it has exactly the shape named.
bool ParseDigits(std::string_view text, int64_t& value);  // 1 to 18 digits
bool ParseDecimal(std::string_view text, int64_t& micro);
bool ParseCount(std::string_view text, int64_t& value);

void AppendDigits(std::string& out, int64_t value, int width);  // 0 <= value < 10^width
void AppendDecimal(std::string& out, int64_t micro);            // |micro| <= kDecimalLimit
void AppendCount(std::string& out, int64_t value);              // |value| < 10^10
// A difference of the rapid form: its sign and as few digits as it needs ("+0" for none).
void AppendDifference(std::string& out, int64_t difference);

}  // namespace kvx7::model::wire

#endif  // KVX7_MODEL_WIRE_TEXT_H
