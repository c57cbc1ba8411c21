// What must hold of every result, whatever the controller sent: the documented result codes,
// the controller error code an error reply leaves, and the shapes of the value texts. Shared
// by the fuzz targets, the failure sweep, the soak and the threads check.
#ifndef KVX7_TESTS_RELIABILITY_PROTOCOL_CHECKS_H
#define KVX7_TESTS_RELIABILITY_PROTOCOL_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "KVX7_DLL64.h"

namespace kvx7::reliability {

// The library's own results. Any other nonzero value can only be a driver status passed on.
constexpr bool LibraryResult(uint32_t result) {
    return result == KVX7_OK || result == KVX7_ERR_CONTROLLER || result == KVX7_ERR_PARAMETER ||
           result == KVX7_ERR_COMMUNICATION || result == KVX7_ERR_MEMORY;
}

// The controller error code of an error reply: its two characters after '!' converted as an
// unsigned hexadecimal number by strtoul; -1 unless the conversion ends right after the
// second one. A reply that ends (at its CR or at received) before them reads no digits there.
inline int32_t ControllerCodeOf(std::string_view received) {
    const std::size_t cr = received.find('\r');
    if (cr != std::string_view::npos) {
        received = received.substr(0, cr + 1);
    }
    const char text[3] = {received.size() > 4 ? received[4] : '\0', received.size() > 5 ? received[5] : '\0', '\0'};
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    return end == text + 2 ? static_cast<int32_t>(static_cast<uint32_t>(value)) : -1;
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSign(char c) { return c == '+' || c == '-'; }

// Sign, integerDigits digits, '.', six digits.
constexpr bool FixedPointText(const char* text, std::size_t integerDigits) {
    if (!IsSign(text[0]) || text[integerDigits + 1] != '.') {
        return false;
    }
    for (std::size_t i = 1; i < integerDigits + 8; ++i) {
        if (i != integerDigits + 1 && !IsDigit(text[i])) {
            return false;
        }
    }
    return true;
}
// Decimal text, 11 characters: +012.345678.
constexpr bool DecimalText(const char* text) { return FixedPointText(text, 3); }
// A field of the rapid read, 12 characters: +0012.345678.
constexpr bool RapidField(const char* text) { return FixedPointText(text, 4); }

// Millionths spelled by a decimal text or a rapid field.
inline int64_t Millionths(const char* text, std::size_t integerDigits) {
    int64_t value = 0;
    for (std::size_t i = 1; i < integerDigits + 8; ++i) {
        if (i != integerDigits + 1) {
            value = value * 10 + (text[i] - '0');
        }
    }
    return text[0] == '-' ? -value : value;
}

}  // namespace kvx7::reliability

#endif  // KVX7_TESTS_RELIABILITY_PROTOCOL_CHECKS_H
