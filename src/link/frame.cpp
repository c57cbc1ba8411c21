/*
 * Builds request frames and checks the pieces of a reply. A request is "%EE#", a three-character
 * code, the unit, optional data, two check characters and a CR. The check characters are either
 * the exclusive-or of every byte before them, in hex, or "**". The Check functions return 0 for a
 * match, so their result must not be read as a bool.
 */
#include "link/frame.h"

#include <cstring>

namespace kvx7 {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsSign(char c) { return c == '+' || c == '-'; }

uint8_t ExclusiveOr(const char* bytes, std::size_t count) {
    uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum ^= static_cast<uint8_t>(bytes[i]);
    }
    return sum;
}

}  // namespace

// High half first, in uppercase: the four bytes "%EE#" alone combine to 0x06 and give "06".
void ComputeBcc(const char* bytes, std::size_t count, char* out) {
    const uint8_t sum = ExclusiveOr(bytes, count);
    out[0] = kHexDigits[sum >> 4];
    out[1] = kHexDigits[sum & 0x0F];
}

int CheckBcc(const char* bytes, std::size_t count, const char* received) {
    char expected[2];
    ComputeBcc(bytes, count, expected);
    return received[0] == expected[0] && received[1] == expected[1] ? 0 : 1;
}

int CheckNoBcc(const char* received) { return received[0] == '*' && received[1] == '*' ? 0 : 1; }

// Tested from left to right, so a NUL-terminated reply that is too short stops at its terminator
// and counts as invalid.
ReplyClass ClassifyReply(const char* bytes) {
    if (bytes[0] != '%' || bytes[1] != 'E' || bytes[2] != 'E') {
        return REPLY_INVALID;
    }
    switch (bytes[3]) {
    case '$':
        return REPLY_NORMAL;
    case '!':
        return REPLY_ERROR;
    default:
        return REPLY_INVALID;
    }
}

int CheckDigits(const char* text, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (!IsDigit(text[i])) {
            return 1;
        }
    }
    return 0;
}

int CheckSignedInteger(const char* text) { return IsSign(text[0]) ? CheckDigits(text + 1, 10) : 1; }

int CheckSignedDecimal(const char* text) {
    if (!IsSign(text[0]) || CheckDigits(text + 1, 3) != 0 || text[4] != '.') {
        return 1;
    }
    return CheckDigits(text + 5, 6);
}

// out needs data.size() + 12 bytes, and code at least three characters. With five data characters
// the check field starts at 13, the CR is at 15 and 16 is returned, the NUL not counted.
std::size_t BuildCommandFrame(std::span<char> out, std::string_view code, char unit, std::string_view data, bool bcc) {
    char* p = out.data();
    std::memcpy(p, "%EE#", 4);
    std::memcpy(p + 4, code.data(), 3);
    p[7] = unit;
    if (!data.empty()) {
        std::memmove(p + 8, data.data(), data.size());  // data may already stand in place
    }
    const std::size_t checked = 8 + data.size();
    if (bcc) {
        ComputeBcc(p, checked, p + checked);
    } else {
        p[checked] = '*';
        p[checked + 1] = '*';
    }
    p[checked + 2] = kCR;
    p[checked + 3] = '\0';
    return checked + 3;
}

}  // namespace kvx7
