// Values of the settings as text and JSON: parsing against a row's limits (before anything is
// sent), formatting for people and for machines.
#ifndef KVX7CTL_VALUES_H
#define KVX7CTL_VALUES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "settings_table.h"

namespace kvx7ctl {

using Json = nlohmann::ordered_json;

// The value a text gives for a row, within its limits; otherwise nothing, and problem says why
// (naming the limits).
std::optional<Value> ParseValue(const Setting& setting, std::string_view text, std::string& problem);
// The same for a JSON value (a number; integer kinds take whole numbers only).
std::optional<Value> ValueFromJson(const Setting& setting, const Json& json, std::string& problem);

// Integers as they are, decimals with six decimals, a memory copy as FROM,TO,WHAT.
std::string FormatValue(const Value& value);
Json ValueToJson(const Value& value);
// Equal as the controller keeps them (decimals to the millionth).
bool SameValue(const Value& a, const Value& b);

// The limits of a row as text: "0 to 16", "0.1 to 9.999999", "0 to 15, 0 to 15, 0 to 2".
std::string FormatRange(const Setting& setting);
// "integer", "count", "decimal", "decimal(3)", "memory copy".
std::string_view KindWord(Kind kind);

// Millionths as a decimal number with six decimals: -12.345678, 0.000000.
std::string FormatMillionths(int64_t millionths);
int64_t ToMillionths(double value);
// A fixed-width decimal text (sign, digits, '.', six digits), as the controller sends values;
// nothing when it is not one.
std::optional<int64_t> ParseFixedDecimal(std::string_view text, std::size_t integerDigits);

}  // namespace kvx7ctl

#endif  // KVX7CTL_VALUES_H
