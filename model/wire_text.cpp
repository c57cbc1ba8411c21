/*
 * Converts between int64_t values and text fields digit by digit. The parse functions check the
 * length before they index into the text, and write their result only on success. The fixed-width
 * append functions fill a local buffer from the last digit back and rely on the value ranges given
 * in the header.
 */
#include "wire_text.h"

namespace kvx7::model::wire {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

// Writes value as width digits, most significant first, ending just before end.
void PutDigits(char* end, uint64_t value, int width) {
    // Pads with zeros and drops high digits that do not fit: in width 3, 7 becomes 007 and 1234
    // becomes 234.
    for (int i = 0; i < width; ++i) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

uint8_t Xor(std::string_view bytes) {
    uint8_t sum = 0;
    for (const char c : bytes) {
        sum = static_cast<uint8_t>(sum ^ static_cast<uint8_t>(c));
    }
    return sum;
}

void AppendHex(std::string& out, uint8_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += kHex[value >> 4];
    out += kHex[value & 15];
}

bool ParseDigits(std::string_view text, int64_t& value) {
    // 18 digits reach at most 10^18 - 1, which fits int64_t, so the loop below cannot overflow.
    if (text.empty() || text.size() > 18) {
        return false;
    }
    int64_t result = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

bool ParseDecimal(std::string_view text, int64_t& micro) {
    int64_t whole = 0;
    int64_t fraction = 0;
    if (text.size() != kDecimalWidth || !IsSign(text[0]) || text[4] != '.' || !ParseDigits(text.substr(1, 3), whole) ||
        !ParseDigits(text.substr(5, 6), fraction)) {
        return false;
    }
    // The sign is applied to the joined magnitude, so -000.500000 keeps it although its whole part
    // is 0: 0 * 1000000 + 500000 becomes -500000.
    const int64_t magnitude = whole * kMicro + fraction;
    micro = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

bool ParseCount(std::string_view text, int64_t& value) {
    int64_t magnitude = 0;
    if (text.size() != kCountWidth || !IsSign(text[0]) || !ParseDigits(text.substr(1), magnitude)) {
        return false;
    }
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

void AppendDigits(std::string& out, int64_t value, int width) {
    // The buffer limits width to 18.
    char text[18];
    PutDigits(text + width, static_cast<uint64_t>(value), width);
    out.append(text, static_cast<std::size_t>(width));
}

void AppendDecimal(std::string& out, int64_t micro) {
    char text[kDecimalWidth];
    const uint64_t magnitude = static_cast<uint64_t>(micro < 0 ? -micro : micro);
    text[0] = micro < 0 ? '-' : '+';
    // For -1250000 the whole part 1 fills places 1 to 3 as 001 and the remainder 250000 fills
    // places 5 to 10, giving -001.250000.
    PutDigits(text + 4, magnitude / kMicro, 3);
    text[4] = '.';
    PutDigits(text + kDecimalWidth, magnitude % kMicro, 6);
    out.append(text, kDecimalWidth);
}

void AppendCount(std::string& out, int64_t value) {
    char text[kCountWidth];
    text[0] = value < 0 ? '-' : '+';
    PutDigits(text + kCountWidth, static_cast<uint64_t>(value < 0 ? -value : value), 10);
    out.append(text, kCountWidth);
}

void AppendDifference(std::string& out, int64_t difference) {
    char text[24];
    char* start = text + sizeof text;
    auto magnitude = static_cast<uint64_t>(difference < 0 ? -difference : difference);
    // Runs at least once, so that zero still gets a digit. The 24 places hold the sign and the 19
    // digits of the largest int64_t.
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    *--start = difference < 0 ? '-' : '+';
    out.append(start, static_cast<std::size_t>(text + sizeof text - start));
}

}  // namespace kvx7::model::wire
