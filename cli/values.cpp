#include "values.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kvx7ctl {
namespace {

using kvx7::Entry;
using kvx7::Value;
using kvx7::ValueType;

std::optional<uint64_t> ParseWhole(std::string_view text) {
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

std::optional<double> ParseDecimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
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
        const std::optional<uint64_t> number = ParseWhole(field);
        const kvx7::MemoryCopyPart& limits = kvx7::kMemoryCopyParts[part];
        if (!number || *number < limits.minimum || *number > limits.maximum) {
            problem = std::string(limits.name) + " " + Quoted(field) + " is outside " + std::to_string(limits.minimum) + " to " +
                      std::to_string(limits.maximum);
            return std::nullopt;
        }
        bytes[part] = static_cast<unsigned char>(*number);
        start = comma + 1;
    }
    return Value{bytes};
}

}  // namespace

std::optional<Value> ParseValue(const Entry& entry, std::string_view text, std::string& problem) {
    if (entry.type == ValueType::MemoryCopy) {
        return ParseMemoryCopy(entry, text, problem);
    }
    if (entry.type == ValueType::Decimal) {
        const std::optional<double> number = ParseDecimal(text);
        if (!number) {
            problem = Quoted(text) + " is not a decimal number (" + kvx7::RangeText(entry) + ")";
            return std::nullopt;
        }
        return WithinLimits(entry, *number, Quoted(text), problem);
    }
    const std::optional<uint64_t> number = ParseWhole(text);
    if (!number) {
        problem = Quoted(text) + " is not a whole number (" + kvx7::RangeText(entry) + ")";
        return std::nullopt;
    }
    if (*number > static_cast<uint64_t>(entry.maximum)) {  // also keeps huge numbers away from the double below
        problem = Quoted(text) + " is outside " + kvx7::RangeText(entry);
        return std::nullopt;
    }
    return WithinLimits(entry, static_cast<double>(*number), Quoted(text), problem);
}

std::optional<Value> ValueFromJson(const Entry& entry, const Json& json, std::string& problem) {
    if (entry.type == ValueType::MemoryCopy || !json.is_number()) {
        problem = Quoted(json.dump()) + " is not a number (" + kvx7::RangeText(entry) + ")";
        return std::nullopt;
    }
    if (entry.type == ValueType::Decimal) {
        const double number = json.get<double>();
        if (!std::isfinite(number)) {
            problem = Quoted(json.dump()) + " is not a number";
            return std::nullopt;
        }
        return WithinLimits(entry, number, json.dump(), problem);
    }
    if (!json.is_number_unsigned()) {
        problem = json.dump() + " is not a whole number (" + kvx7::RangeText(entry) + ")";
        return std::nullopt;
    }
    const uint64_t number = json.get<uint64_t>();
    if (number > static_cast<uint64_t>(entry.maximum)) {
        problem = json.dump() + " is outside " + kvx7::RangeText(entry);
        return std::nullopt;
    }
    return WithinLimits(entry, static_cast<double>(number), json.dump(), problem);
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

}  // namespace kvx7ctl
