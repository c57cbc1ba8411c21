// kvx7/values.hpp: the values of catalogue rows, their limits and the controller's decimal text.
#ifndef KVX7_VALUES_HPP
#define KVX7_VALUES_HPP

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kvx7/catalogue.hpp"
#include "kvx7/error.hpp"

namespace kvx7 {

// A value as a row's export takes it: uint32_t (Integer, Count), double (Decimal) or the three
// bytes of a memory copy.
using Value = std::variant<uint32_t, double, MemoryCopyBytes>;

// A decimal as the controller counts it: whole millionths.
inline int64_t ToMillionths(double value) { return std::llround(value * 1e6); }

// Millionths as a decimal number with six decimals: "-12.345678", "0.000000".
inline std::string FormatMillionths(int64_t millionths) {
    const bool negative = millionths < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(millionths) : static_cast<uint64_t>(millionths);
    std::string fraction = std::to_string(magnitude % 1000000);
    fraction.insert(0, 6 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 1000000) + "." + fraction;
}

// The controller's fixed-width decimal text (sign, integerDigits digits, '.', six digits) as
// millionths; nothing when the text is not one.
inline std::optional<int64_t> ParseFixedDecimal(std::string_view text, std::size_t integerDigits) {
    if (text.size() != integerDigits + 8 || (text[0] != '+' && text[0] != '-') || text[integerDigits + 1] != '.') {
        return std::nullopt;
    }
    int64_t millionths = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (i == integerDigits + 1) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        millionths = millionths * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -millionths : millionths;
}

// The 11-character decimal text of a value (sign, three digits, '.', six digits), as the
// per-point limit data carries it; nothing when the value does not fit (-999.999999 to
// 999.999999) or is not a number.
inline std::optional<std::string> FormatDecimalText(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const int64_t millionths = ToMillionths(value);
    const uint64_t magnitude = millionths < 0 ? 0 - static_cast<uint64_t>(millionths) : static_cast<uint64_t>(millionths);
    if (magnitude > 999999999u) {
        return std::nullopt;
    }
    std::string text(11, '0');
    text[0] = millionths < 0 ? '-' : '+';
    text[4] = '.';
    uint64_t rest = magnitude;
    for (std::size_t i = 10; i >= 1; --i) {
        if (i == 4) {
            continue;
        }
        text[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return text;
}

// A limit as people write it: whole numbers as they are; decimals with at least one decimal,
// trailing zeros dropped ("0.1", "-950.0", "9.999999").
inline std::string LimitText(const Entry& entry, double limit) {
    if (entry.type != ValueType::Decimal) {
        return std::to_string(static_cast<uint64_t>(limit));
    }
    std::string text = FormatMillionths(ToMillionths(limit));
    while (text.back() == '0' && text[text.size() - 2] != '.') {
        text.pop_back();
    }
    return text;
}

// "0 to 16", "0.1 to 9.999999"; for the memory copy "0 to 15, 0 to 15, 0 to 2".
inline std::string RangeText(const Entry& entry) {
    if (entry.type == ValueType::MemoryCopy) {
        std::string text;
        for (const MemoryCopyPart& part : kMemoryCopyParts) {
            text += (text.empty() ? "" : ", ") + std::to_string(part.minimum) + " to " + std::to_string(part.maximum);
        }
        return text;
    }
    return LimitText(entry, entry.minimum) + " to " + LimitText(entry, entry.maximum);
}

// Integers as they are, decimals with six decimals, a memory copy as "FROM,TO,WHAT".
inline std::string ValueText(const Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return std::to_string(*integer);
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return FormatMillionths(ToMillionths(*decimal));
    }
    const auto& bytes = std::get<MemoryCopyBytes>(value);
    return std::to_string(bytes[0]) + "," + std::to_string(bytes[1]) + "," + std::to_string(bytes[2]);
}

// Equal as the controller keeps them (decimals to the millionth).
inline bool SameValue(const Value& a, const Value& b) {
    const auto* left = std::get_if<double>(&a);
    const auto* right = std::get_if<double>(&b);
    if (left != nullptr && right != nullptr) {
        return ToMillionths(*left) == ToMillionths(*right);
    }
    return a == b;
}

// Why a value does not fit a row (its type or its limits); empty when it fits.
inline std::string ValueProblem(const Entry& entry, const Value& value) {
    switch (entry.type) {
    case ValueType::Integer:
    case ValueType::Count: {
        const auto* integer = std::get_if<uint32_t>(&value);
        if (integer == nullptr) {
            return "a whole number is needed (" + RangeText(entry) + ")";
        }
        if (*integer < entry.minimum || *integer > entry.maximum) {
            return std::to_string(*integer) + " is outside " + RangeText(entry);
        }
        return {};
    }
    case ValueType::Decimal: {
        const auto* decimal = std::get_if<double>(&value);
        if (decimal == nullptr) {
            return "a decimal number is needed (" + RangeText(entry) + ")";
        }
        if (!std::isfinite(*decimal)) {
            return "a decimal number is needed, not " + std::to_string(*decimal);
        }
        if (*decimal < entry.minimum || *decimal > entry.maximum) {
            return FormatMillionths(ToMillionths(*decimal)) + " is outside " + RangeText(entry);
        }
        return {};
    }
    case ValueType::MemoryCopy: {
        const auto* bytes = std::get_if<MemoryCopyBytes>(&value);
        if (bytes == nullptr) {
            return "three bytes are needed, from, to and what (" + RangeText(entry) + ")";
        }
        for (std::size_t i = 0; i < kMemoryCopyParts.size(); ++i) {
            if ((*bytes)[i] < kMemoryCopyParts[i].minimum || (*bytes)[i] > kMemoryCopyParts[i].maximum) {
                return std::string(kMemoryCopyParts[i].name) + " " + std::to_string((*bytes)[i]) + " is outside " +
                       std::to_string(kMemoryCopyParts[i].minimum) + " to " + std::to_string(kMemoryCopyParts[i].maximum);
            }
        }
        return {};
    }
    }
    return "unknown value type";
}

// Throws the refusal of a value that does not fit its row, naming the row's export.
inline void CheckValue(const Entry& entry, const Value& value) {
    if (std::string problem = ValueProblem(entry, value); !problem.empty()) {
        throw Refusal(std::string(entry.exportName), std::move(problem));
    }
}

}  // namespace kvx7

#endif  // KVX7_VALUES_HPP
