#include "values.h"

#include <charconv>
#include <cmath>

namespace kvx7ctl {
namespace {

bool IsDecimal(Kind kind) { return kind == Kind::Decimal || kind == Kind::Decimal3; }

// A limit as people write it: at least one decimal for decimal rows, trailing zeros dropped.
std::string FormatLimit(Kind kind, double limit) {
    if (!IsDecimal(kind)) {
        return std::to_string(static_cast<uint64_t>(limit));
    }
    std::string text = FormatMillionths(ToMillionths(limit));
    while (text.back() == '0' && text[text.size() - 2] != '.') {
        text.pop_back();
    }
    return text;
}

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

std::optional<Value> WithinLimits(const Setting& setting, double number, std::string_view shown, std::string& problem) {
    if (number < setting.min || number > setting.max) {
        problem = std::string(shown) + " is outside " + FormatRange(setting);
        return std::nullopt;
    }
    if (IsDecimal(setting.kind)) {
        return Value{number};
    }
    return Value{static_cast<uint32_t>(number)};
}

std::optional<Value> ParseMemoryCopy(std::string_view text, std::string& problem) {
    MemoryCopyBytes bytes{};
    std::size_t start = 0;
    for (std::size_t part = 0; part < kMemoryCopyParts.size(); ++part) {
        const std::size_t comma = text.find(',', start);
        const bool last = part + 1 == kMemoryCopyParts.size();
        if ((comma == std::string_view::npos) != last) {
            problem = Quoted(text) + " is not FROM,TO,WHAT (" + FormatRange(*FindSetting("exec-mem-copy")) + ")";
            return std::nullopt;
        }
        const std::string_view field = text.substr(start, last ? std::string_view::npos : comma - start);
        const std::optional<uint64_t> number = ParseWhole(field);
        const MemoryCopyPart& limits = kMemoryCopyParts[part];
        if (!number || *number < limits.min || *number > limits.max) {
            problem = std::string(limits.name) + " " + Quoted(field) + " is outside " + std::to_string(limits.min) + " to " +
                      std::to_string(limits.max);
            return std::nullopt;
        }
        bytes[part] = static_cast<unsigned char>(*number);
        start = comma + 1;
    }
    return Value{bytes};
}

}  // namespace

std::optional<Value> ParseValue(const Setting& setting, std::string_view text, std::string& problem) {
    if (setting.kind == Kind::MemoryCopy) {
        return ParseMemoryCopy(text, problem);
    }
    if (IsDecimal(setting.kind)) {
        const std::optional<double> number = ParseDecimal(text);
        if (!number) {
            problem = Quoted(text) + " is not a decimal number (" + FormatRange(setting) + ")";
            return std::nullopt;
        }
        return WithinLimits(setting, *number, Quoted(text), problem);
    }
    const std::optional<uint64_t> number = ParseWhole(text);
    if (!number) {
        problem = Quoted(text) + " is not a whole number (" + FormatRange(setting) + ")";
        return std::nullopt;
    }
    if (*number > static_cast<uint64_t>(setting.max)) {  // also keeps huge numbers away from the double below
        problem = Quoted(text) + " is outside " + FormatRange(setting);
        return std::nullopt;
    }
    return WithinLimits(setting, static_cast<double>(*number), Quoted(text), problem);
}

std::optional<Value> ValueFromJson(const Setting& setting, const Json& json, std::string& problem) {
    if (setting.kind == Kind::MemoryCopy || !json.is_number()) {
        problem = Quoted(json.dump()) + " is not a number (" + FormatRange(setting) + ")";
        return std::nullopt;
    }
    if (IsDecimal(setting.kind)) {
        const double number = json.get<double>();
        if (!std::isfinite(number)) {
            problem = Quoted(json.dump()) + " is not a number";
            return std::nullopt;
        }
        return WithinLimits(setting, number, json.dump(), problem);
    }
    if (!json.is_number_unsigned()) {
        problem = json.dump() + " is not a whole number (" + FormatRange(setting) + ")";
        return std::nullopt;
    }
    const uint64_t number = json.get<uint64_t>();
    if (number > static_cast<uint64_t>(setting.max)) {
        problem = json.dump() + " is outside " + FormatRange(setting);
        return std::nullopt;
    }
    return WithinLimits(setting, static_cast<double>(number), json.dump(), problem);
}

std::string FormatValue(const Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return std::to_string(*integer);
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return FormatMillionths(ToMillionths(*decimal));
    }
    const auto& bytes = std::get<MemoryCopyBytes>(value);
    return std::to_string(bytes[0]) + "," + std::to_string(bytes[1]) + "," + std::to_string(bytes[2]);
}

Json ValueToJson(const Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return *integer;
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return static_cast<double>(ToMillionths(*decimal)) / 1e6;
    }
    const auto& bytes = std::get<MemoryCopyBytes>(value);
    return Json::array({bytes[0], bytes[1], bytes[2]});
}

bool SameValue(const Value& a, const Value& b) {
    const auto* left = std::get_if<double>(&a);
    const auto* right = std::get_if<double>(&b);
    if (left != nullptr && right != nullptr) {
        return ToMillionths(*left) == ToMillionths(*right);
    }
    return a == b;
}

std::string FormatRange(const Setting& setting) {
    if (setting.kind == Kind::MemoryCopy) {
        std::string text;
        for (const MemoryCopyPart& part : kMemoryCopyParts) {
            text += (text.empty() ? "" : ", ") + std::to_string(part.min) + " to " + std::to_string(part.max);
        }
        return text;
    }
    return FormatLimit(setting.kind, setting.min) + " to " + FormatLimit(setting.kind, setting.max);
}

std::string_view KindWord(Kind kind) {
    switch (kind) {
    case Kind::Integer:
        return "integer";
    case Kind::Count:
        return "count";
    case Kind::Decimal:
        return "decimal";
    case Kind::Decimal3:
        return "decimal(3)";
    case Kind::MemoryCopy:
        break;
    }
    return "memory copy";
}

std::string FormatMillionths(int64_t millionths) {
    const bool negative = millionths < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(millionths) : static_cast<uint64_t>(millionths);
    std::string fraction = std::to_string(magnitude % 1000000);
    fraction.insert(0, 6 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 1000000) + "." + fraction;
}

int64_t ToMillionths(double value) { return std::llround(value * 1e6); }

std::optional<int64_t> ParseFixedDecimal(std::string_view text, std::size_t integerDigits) {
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

}  // namespace kvx7ctl
