// Values of the settings as the tool's users write them, on the command line and in backup
// files: parsed and checked against a row's limits before anything is sent (by the front ends'
// shared reader), and given back as JSON. Formatting for people and the limits' text come from kvx7/values.hpp.
#ifndef KVX7CTL_VALUES_H
#define KVX7CTL_VALUES_H

#include <optional>
#include <string>
#include <string_view>

#include "json_reading.h"
#include "value_reading.h"
#include "kvx7/kvx7.hpp"

namespace kvx7ctl {

using Json = kvx7front::Json;

// The value a text or a JSON value gives for a row, within its limits, and the words of the
// problem when it does not (frontend/value_reading.h, shared with kvx7-web).
using kvx7front::ParseValue;
using kvx7front::ValueFromJson;

// Integers as numbers, decimals rounded to the millionth, a memory copy as [FROM, TO, WHAT].
Json ValueToJson(const kvx7::Value& value);

// A value as people read it: as kvx7::ValueText, but a decimal row that keeps fewer than six
// decimals shows only those ("1.234", not "1.234000").
std::string SettingText(const kvx7::Entry& entry, const kvx7::Value& value);

// "rounded from 1.2345678" when the controller holds a decimal other than the one given (the
// row keeps fewer decimals than the text has); nothing otherwise.
std::optional<std::string> RoundingNote(const kvx7::Entry& entry, std::string_view given, const kvx7::Value& held);

// "no setting 'out-spam'; did you mean 'out-span'?": the nearest names (or exports, for a
// name written as an export) by edit distance, or a pointer to the listing when none is near.
std::string NoSettingText(std::string_view name);

// The KIND column of the listing: "integer", "count", "decimal", "decimal(3)", "memory copy".
std::string KindWord(const kvx7::Entry& entry);

}  // namespace kvx7ctl

#endif  // KVX7CTL_VALUES_H
