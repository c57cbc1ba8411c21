// Values of the settings as the tool's users write them, on the command line and in backup
// files: parsed and checked against a row's limits before anything is sent, and given back as
// JSON. Formatting for people and the limits' text come from kvx7/values.hpp.
#ifndef KVX7CTL_VALUES_H
#define KVX7CTL_VALUES_H

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kvx7/kvx7.hpp"

namespace kvx7ctl {

using Json = nlohmann::ordered_json;

// The value a text gives for a row, within its limits; otherwise nothing, and problem says why
// (naming the limits).
std::optional<kvx7::Value> ParseValue(const kvx7::Entry& entry, std::string_view text, std::string& problem);
// The same for a JSON value (a number; integer rows take whole numbers only).
std::optional<kvx7::Value> ValueFromJson(const kvx7::Entry& entry, const Json& json, std::string& problem);

// Integers as numbers, decimals rounded to the millionth, a memory copy as [FROM, TO, WHAT].
Json ValueToJson(const kvx7::Value& value);

// The KIND column of the listing: "integer", "count", "decimal", "decimal(3)", "memory copy".
std::string KindWord(const kvx7::Entry& entry);

}  // namespace kvx7ctl

#endif  // KVX7CTL_VALUES_H
