#include "values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kvx7ctl {
namespace {

using kvx7::Entry;
using kvx7::Value;
using kvx7::ValueType;

// Digits only (no sign): a whole number, or nothing.
std::optional<uint64_t> ParseWhole(std::string_view text) {
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number as people write it ("1.5", "-0.25", "+3", "1e-3"); nothing for any other
// text, infinities and "nan" included.
std::optional<double> ParseDecimal(std::string_view text) {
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

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::optional<Value> WithinLimits(const Entry& entry, double number, std::string_view shown, std::string& problem) {
    if (number < entry.minimum || number > entry.maximum) {
        problem = std::string(shown) + " is outside " + kvx7::RangeText(entry);
        return std::nullopt;
    }
    if (entry.type == ValueType::Decimal) {
        return Value{number};
    }
    return Value{static_cast<uint32_t>(number)};
}

// A whole number within minimum to maximum. Text that is no number at all is "not a number",
// a number with a fraction "not a whole number", and any other number (negative, or too large
// for any row) is outside the limits.
std::optional<uint64_t> ParseWholeWithin(std::string_view text, uint64_t minimum, uint64_t maximum, const std::string& limits,
                                         std::string& problem) {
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

std::optional<Value> ParseMemoryCopy(const Entry& entry, std::string_view text, std::string& problem) {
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
    return Value{bytes};
}

// Levenshtein distance, letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::optional<Value> ParseValue(const Entry& entry, std::string_view text, std::string& problem) {
    if (entry.type == ValueType::MemoryCopy) {
        return ParseMemoryCopy(entry, text, problem);
    }
    if (entry.type == ValueType::Decimal) {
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
    return Value{static_cast<uint32_t>(*number)};
}

std::optional<Value> ValueFromJson(const Entry& entry, const Json& json, std::string& problem) {
    const std::string shown = kvx7front::ShortJson(json);
    if (entry.type == ValueType::MemoryCopy || !json.is_number()) {
        problem = Quoted(shown) + " is not a number (" + kvx7::RangeText(entry) + ")";
        return std::nullopt;
    }
    if (entry.type == ValueType::Decimal) {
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

Json ValueToJson(const Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return *integer;
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return static_cast<double>(kvx7::ToMillionths(*decimal)) / 1e6;
    }
    const auto& bytes = std::get<kvx7::MemoryCopyBytes>(value);
    return Json::array({bytes[0], bytes[1], bytes[2]});
}

std::string KindWord(const Entry& entry) {
    switch (entry.type) {
    case ValueType::Integer:
    case ValueType::Count:
        break;
    case ValueType::Decimal:
        return entry.decimals == 6 ? "decimal" : "decimal(" + std::to_string(entry.decimals) + ")";
    case ValueType::MemoryCopy:
        return "memory copy";
    }
    return std::string(kvx7::ValueTypeWord(entry.type));
}

std::string SettingText(const Entry& entry, const Value& value) {
    const auto* decimal = std::get_if<double>(&value);
    if (decimal == nullptr || entry.type != ValueType::Decimal || entry.decimals >= 6 || entry.decimals < 0) {
        return kvx7::ValueText(value);
    }
    // Rounded to the decimals kept, then the digits beyond them dropped: "1.234", not "1.234000".
    int64_t step = 1;
    for (int i = entry.decimals; i < 6; ++i) {
        step *= 10;
    }
    const int64_t millionths = kvx7::ToMillionths(*decimal);
    const int64_t kept = (millionths >= 0 ? millionths + step / 2 : millionths - step / 2) / step * step;
    std::string text = kvx7::FormatMillionths(kept);
    text.resize(text.size() - static_cast<std::size_t>(6 - entry.decimals));
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::optional<std::string> RoundingNote(const Entry& entry, std::string_view given, const Value& held) {
    const auto* decimal = std::get_if<double>(&held);
    const std::optional<double> number = ParseDecimal(given);
    if (decimal == nullptr || !number || entry.type != ValueType::Decimal) {
        return std::nullopt;
    }
    // The given number in millionths, unrounded, against what the controller holds: any
    // difference is the decimals the row does not keep.
    if (std::fabs(*number * 1e6 - static_cast<double>(kvx7::ToMillionths(*decimal))) < 1e-3) {
        return std::nullopt;
    }
    return "rounded from " + std::string(given);
}

std::string NoSettingText(std::string_view name) {
    // Close enough to be a typo: at most a third of the name's letters, and at most three.
    const std::size_t allowed = std::clamp<std::size_t>(name.size() / 3, 1, 3);
    const bool exportForm = name.starts_with("KVX7_") || name.starts_with("kvx7_");
    std::size_t best = allowed + 1;
    std::vector<std::string_view> nearest;
    for (const Entry& entry : kvx7::Catalogue()) {
        const std::string_view candidate = exportForm ? entry.exportName : entry.name();
        const std::size_t distance = EditDistance(name, candidate);
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best) {
            nearest.push_back(candidate);
        }
    }
    std::string text = "no setting " + Quoted(name);
    if (nearest.empty() || nearest.size() > 3) {
        return text + " (kvx7ctl settings lists them)";
    }
    text += "; did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + Quoted(nearest[i]);
    }
    return text + "?";
}

}  // namespace kvx7ctl
