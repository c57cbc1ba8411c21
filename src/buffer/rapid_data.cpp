/*
 * Turns the data of a rapid reply, one full decimal value followed by signed digit runs for the
 * differences, into fixed 12-character fields of sign, four integer digits, point and six
 * decimals. ParseRapidData checks the text and lays out the fields through FormatRapidField;
 * AccumulateRapidFields can then replace the differences by running sums in place. It reads the
 * fields without checking them, so it must run only after a successful parse.
 */
#include "buffer/rapid_data.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "buffer/buffer_tables.h"
#include "engines/value_text.h"
#include "link/frame.h"

namespace kvx7 {
namespace {

constexpr std::size_t kFieldIntegerDigits = 4;
constexpr std::size_t kFieldDecimals = 6;
constexpr std::size_t kMaxTokenDigits = 10;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSign(char c) { return c == '+' || c == '-'; }

// The number a 12-character field spells; exact to the nearest double.
double FieldValue(const char* field) {
    uint64_t integer = 0;
    for (std::size_t i = 1; i <= kFieldIntegerDigits; ++i) {
        integer = integer * 10 + static_cast<uint64_t>(field[i] - '0');
    }
    uint64_t millionths = 0;
    for (std::size_t i = kFieldIntegerDigits + 2; i < kRapidFieldWidth; ++i) {
        millionths = millionths * 10 + static_cast<uint64_t>(field[i] - '0');
    }
    // The scaled integer stays below 10^10, which a double holds exactly, so the division is the
    // only rounding: -0012.345678 becomes 12345678 / 1000000, then negated.
    const double magnitude = static_cast<double>(integer * 1000000 + millionths) / 1000000.0;
    return field[0] == '-' ? -magnitude : magnitude;
}

// Writes sum as a field, rounded to six decimals as "%+012.6lf" would print it in the
// classic locale, whatever locale the host has set. False when it needs more than four
// integer digits.
bool WriteSum(double sum, char* field) {
    char scratch[48];
    const auto [end, error] = std::to_chars(scratch, scratch + sizeof scratch, sum, std::chars_format::fixed, 6);
    if (error != std::errc{}) {
        return false;
    }
    const char* digits = scratch;
    const bool negative = *digits == '-';
    digits += negative ? 1 : 0;
    const char* point = static_cast<const char*>(std::memchr(digits, '.', static_cast<std::size_t>(end - digits)));
    // The width is tested on the rounded text, so 9999.9999996 is refused because it prints as
    // 10000.000000. A sum of 12.5 has two integer digits and becomes +0012.500000.
    if (point == nullptr || point - digits > static_cast<std::ptrdiff_t>(kFieldIntegerDigits) ||
        end - point != static_cast<std::ptrdiff_t>(kFieldDecimals + 1)) {
        return false;
    }
    const auto integerDigits = static_cast<std::size_t>(point - digits);
    field[0] = negative ? '-' : '+';
    std::memset(field + 1, '0', kFieldIntegerDigits - integerDigits);
    std::memcpy(field + 1 + kFieldIntegerDigits - integerDigits, digits, integerDigits);
    std::memcpy(field + 1 + kFieldIntegerDigits, point, kFieldDecimals + 1);
    return true;
}

}  // namespace

// The last six digits of the token are decimals and the rest the integer part: +12 becomes
// +0000.000012 and -1234567 becomes -0001.234567. The token must be a sign and one to ten digits,
// since a longer one would make the zero fill count wrap.
void FormatRapidField(const char* token, char* buffer, std::size_t k, std::size_t tokenLength) {
    char* field = buffer + kRapidFieldWidth * k;
    const char* digits = token + 1;
    const std::size_t count = tokenLength - 1;
    const std::size_t decimals = count < kFieldDecimals ? count : kFieldDecimals;
    const std::size_t integerDigits = count - decimals;
    field[0] = token[0];
    std::memset(field + 1, '0', kFieldIntegerDigits - integerDigits);
    std::memcpy(field + 1 + kFieldIntegerDigits - integerDigits, digits, integerDigits);
    field[1 + kFieldIntegerDigits] = '.';
    std::memset(field + 2 + kFieldIntegerDigits, '0', kFieldDecimals - decimals);
    std::memcpy(field + kRapidFieldWidth - decimals, digits + integerDigits, decimals);
}

int ParseRapidData(const char* data, char* buffer, std::size_t n, std::size_t replyBytes) {
    constexpr std::size_t kTrailer = 3;  // BCC and CR
    // Also ensures that the 11 characters of the first value are there to read.
    if (replyBytes < kTrailer + kDecimalText) {
        return 1;
    }
    const std::size_t length = replyBytes - kTrailer;
    if (!IsSign(data[0]) || CheckSignedDecimal(data) != 0) {
        return 1;
    }
    // Field 0: the first value with its integer part widened from three digits to four.
    buffer[0] = data[0];
    // For example, +123.456789 becomes +0123.456789.
    buffer[1] = '0';
    std::memcpy(buffer + 2, data + 1, kDecimalText - 1);

    std::size_t position = kDecimalText;
    for (std::size_t k = 1; k < n; ++k) {
        if (position >= length || !IsSign(data[position])) {
            return 1;  // too few tokens, or no sign where a token must start
        }
        const std::size_t start = position++;
        while (position < length && IsDigit(data[position])) {
            // Keeps the token within the four integer and six decimal digits that FormatRapidField
            // has room for.
            if (position - start > kMaxTokenDigits) {
                return 1;  // an eleventh digit
            }
            ++position;
        }
        if (position == start + 1) {
            return 1;  // a sign without digits
        }
        FormatRapidField(data + start, buffer, k, position - start);
    }
    // Data left over after n values fails the parse as well.
    return position == length ? 0 : 1;
}

int AccumulateRapidFields(char* buffer, std::size_t n) {
    if (n < 2) {
        return 0;
    }
    // The sum is carried unrounded from field to field, not reread from the text. Fields of 1,
    // +0.5 and -0.25 become 1, 1.5 and 1.25. On failure the fields before the failing one already
    // hold sums, while the rest still hold differences.
    double sum = FieldValue(buffer);
    for (std::size_t k = 1; k < n; ++k) {
        char* field = buffer + kRapidFieldWidth * k;
        sum += FieldValue(field);
        if (!WriteSum(sum, field)) {
            return 1;
        }
    }
    return 0;
}

}  // namespace kvx7
