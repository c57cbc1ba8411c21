// A setting's value as the front ends read it from outside, checked against the row's type and
// limits before anything is sent, and the words of every problem found. Each front end names
// the place of a value in its own way ("out-span.1" in kvx7ctl, "out-span OUT1" in kvx7-web) and
// puts that before the problem; the problem itself is worded here, once.
//
// Two readers of JSON, as the two front ends' users write numbers: ValueFromJson takes numbers
// as kvx7ctl writes them (a whole number without a fraction), ValueFromRequestJson takes them as a
// script or a page sends them (2.0 is a whole number; a memory copy is {"from", "to", "what"}).
#ifndef KVX7_FRONTEND_VALUE_READING_H
#define KVX7_FRONTEND_VALUE_READING_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "json_reading.h"
#include "kvx7/catalogue.hpp"
#include "kvx7/values.hpp"

namespace kvx7front {

namespace value_reading_detail {

// Digits only (no sign): a whole number, or nothing.
inline std::optional<uint64_t> ParseWhole(std::string_view text) {
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

inline bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

inline std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace value_reading_detail

// A decimal number as people write it ("1.5", "-0.25", "+3", "1e-3"); nothing for any other
// text, infinities and "nan" included.
inline std::optional<double> ParseDecimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::general);
    if (text.empty() || text.starts_with('+') || error != std::errc{} || end != text.data() + text.size() || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// A number of a row's type within its limits, or nothing, and problem says why: "SHOWN is
// outside 0 to 16".
inline std::optional<kvx7::Value> WithinLimits(const kvx7::Entry& entry, double number, std::string_view shown, std::string& problem) {
    if (number < entry.minimum || number > entry.maximum) {
        problem = std::string(shown) + " is outside " + kvx7::RangeText(entry);
        return std::nullopt;
    }
    if (entry.type == kvx7::ValueType::Decimal) {
        return kvx7::Value{number};
    }
    return kvx7::Value{static_cast<uint32_t>(number)};
}

// A whole number within minimum to maximum. Text that is no number at all is "not a number",
// a number with a fraction "not a whole number", and any other number (negative, or too large
// for any row) is outside the limits.
inline std::optional<uint64_t> ParseWholeWithin(std::string_view text, uint64_t minimum, uint64_t maximum, const std::string& limits,
                                                std::string& problem) {
    using namespace value_reading_detail;
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    if (!AllDigits(digits)) {
        problem = Quoted(text) + (ParseDecimal(text) ? " is not a whole number (" : " is not a number (") + limits + ")";
        return std::nullopt;
    }
    const std::optional<uint64_t> number = ParseWhole(digits);  // nothing: more than 64 bits
    const bool zero = number && *number == 0;
    if (!number || (negative && !zero) || *number < minimum || *number > maximum) {
        problem = Quoted(text) + " is outside " + limits;
        return std::nullopt;
    }
    return *number;
}

// A memory copy written FROM,TO,WHAT ("1,2,0"), each part within its own limits.
inline std::optional<kvx7::Value> ParseMemoryCopy(const kvx7::Entry& entry, std::string_view text, std::string& problem) {
    using namespace value_reading_detail;
    kvx7::MemoryCopyBytes bytes{};
    std::size_t start = 0;
    for (std::size_t part = 0; part < kvx7::kMemoryCopyParts.size(); ++part) {
        const std::size_t comma = text.find(',', start);
        const bool last = part + 1 == kvx7::kMemoryCopyParts.size();
        if ((comma == std::string_view::npos) != last) {
            problem = Quoted(text) + " is not FROM,TO,WHAT (" + kvx7::RangeText(entry) + ")";
            return std::nullopt;
        }
        const std::string_view field = text.substr(start, last ? std::string_view::npos : comma - start);
        const kvx7::MemoryCopyPart& limits = kvx7::kMemoryCopyParts[part];
        std::string fieldProblem;
        const std::optional<uint64_t> number = ParseWholeWithin(
            field, limits.minimum, limits.maximum, std::to_string(limits.minimum) + " to " + std::to_string(limits.maximum), fieldProblem);
        if (!number) {
            problem = std::string(limits.name) + " " + fieldProblem;
            return std::nullopt;
        }
        bytes[part] = static_cast<unsigned char>(*number);
        start = comma + 1;
    }
    return kvx7::Value{bytes};
}

// The value a text gives for a row, within its limits; otherwise nothing, and problem says why,
// naming the limits: "'abc' is not a number (0 to 16)", "'1.5' is not a whole number (0 to 16)",
// "'17' is outside 0 to 16".
inline std::optional<kvx7::Value> ParseValue(const kvx7::Entry& entry, std::string_view text, std::string& problem) {
    using namespace value_reading_detail;
    if (entry.type == kvx7::ValueType::MemoryCopy) {
        return ParseMemoryCopy(entry, text, problem);
    }
    if (entry.type == kvx7::ValueType::Decimal) {
        const std::optional<double> number = ParseDecimal(text);
        if (!number) {
            problem = Quoted(text) + " is not a number (" + kvx7::RangeText(entry) + ")";
            return std::nullopt;
        }
        return WithinLimits(entry, *number, Quoted(text), problem);
    }
    const std::optional<uint64_t> number = ParseWholeWithin(text, static_cast<uint64_t>(entry.minimum), static_cast<uint64_t>(entry.maximum),
                                                            kvx7::RangeText(entry), problem);
    if (!number) {
        return std::nullopt;
    }
    return kvx7::Value{static_cast<uint32_t>(*number)};
}

// A JSON value as kvx7ctl writes it (backup files): a number, integer rows whole numbers
// without a fraction. "1.5 is not a whole number (0 to 9)", "0.05 is outside 0.1 to 9.999999".
inline std::optional<kvx7::Value> ValueFromJson(const kvx7::Entry& entry, const Json& json, std::string& problem) {
    using namespace value_reading_detail;
    const std::string shown = ShortJson(json);
    if (entry.type == kvx7::ValueType::MemoryCopy || !json.is_number()) {
        problem = Quoted(shown) + " is not a number (" + kvx7::RangeText(entry) + ")";
        return std::nullopt;
    }
    if (entry.type == kvx7::ValueType::Decimal) {
        const double number = json.get<double>();
        if (!std::isfinite(number)) {
            problem = Quoted(shown) + " is not a number";
            return std::nullopt;
        }
        return WithinLimits(entry, number, shown, problem);
    }
    if (!json.is_number_unsigned()) {
        problem = shown + " is not a whole number (" + kvx7::RangeText(entry) + ")";
        return std::nullopt;
    }
    const uint64_t number = json.get<uint64_t>();
    if (number > static_cast<uint64_t>(entry.maximum)) {
        problem = shown + " is outside " + kvx7::RangeText(entry);
        return std::nullopt;
    }
    return WithinLimits(entry, static_cast<double>(number), shown, problem);
}

// A JSON number that is whole and fits 32 bits, written 2 or 2.0 (a script's numbers may all be
// floating point); nothing otherwise. whole tells a whole number that does not fit from the rest.
inline std::optional<uint32_t> WholeNumber(const Json& json, bool& whole) {
    whole = false;
    if (json.is_number_integer()) {
        whole = true;
        return json.is_number_unsigned() && json.get<uint64_t>() <= UINT32_MAX ? std::optional(static_cast<uint32_t>(json.get<uint64_t>()))
                                                                                 : std::nullopt;
    }
    if (!json.is_number_float()) {
        return std::nullopt;
    }
    const double number = json.get<double>();
    whole = std::isfinite(number) && number == std::trunc(number);
    return whole && number >= 0 && number <= UINT32_MAX ? std::optional(static_cast<uint32_t>(number)) : std::nullopt;
}

// A JSON value as a script or the page sends it (kvx7-web's API, its bridge and the backups it
// restores): "a whole number is needed (0 to 16), not 2.5", "17 is outside 0 to 16", "a decimal
// number is needed (0.1 to 9.999999), not \"two\"".
inline std::optional<kvx7::Value> ValueFromRequestJson(const kvx7::Entry& entry, const Json& json, std::string& problem) {
    const std::string range = kvx7::RangeText(entry);
    std::optional<kvx7::Value> value;
    bool whole = false;
    switch (entry.type) {
    case kvx7::ValueType::Integer:
    case kvx7::ValueType::Count:
        if (const std::optional<uint32_t> number = WholeNumber(json, whole)) {
            value = *number;
        } else if (whole) {
            problem = ShortJson(json) + " is outside " + range;
            return std::nullopt;
        } else {
            problem = "a whole number is needed (" + range + "), not " + ShortJson(json);
            return std::nullopt;
        }
        break;
    case kvx7::ValueType::Decimal:
        if (!json.is_number()) {
            problem = "a decimal number is needed (" + range + "), not " + ShortJson(json);
            return std::nullopt;
        }
        value = json.get<double>();
        break;
    case kvx7::ValueType::MemoryCopy: {
        kvx7::MemoryCopyBytes bytes{};
        for (std::size_t i = 0; i < kvx7::kMemoryCopyParts.size(); ++i) {
            const std::string key(kvx7::kMemoryCopyParts[i].name);
            const Json* part = json.is_object() && json.contains(key) ? &json[key] : nullptr;
            const std::optional<uint32_t> number = part != nullptr ? WholeNumber(*part, whole) : std::nullopt;
            if (!number || *number > 255) {
                problem = "an object {\"from\", \"to\", \"what\"} of whole numbers is needed (" + range + ")";
                return std::nullopt;
            }
            bytes[i] = static_cast<unsigned char>(*number);
        }
        value = bytes;
        break;
    }
    }
    problem = kvx7::ValueProblem(entry, *value);
    if (!problem.empty()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kvx7front

#endif  // KVX7_FRONTEND_VALUE_READING_H
