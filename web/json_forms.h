// The JSON forms that the API, the measurement stream and the MQTT bridge share: a value as
// the catalogue types it, one output's reading, a failed poll's error.
#ifndef KVX7_WEB_JSON_FORMS_H
#define KVX7_WEB_JSON_FORMS_H

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "kvx7/kvx7.hpp"

namespace kvx7web {

using Json = nlohmann::ordered_json;

// A whole number as it is; a decimal as the whole millionths the controller sent; a memory copy
// as its three parts.
inline Json ValueJson(const kvx7::Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return *integer;
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return static_cast<double>(kvx7::ToMillionths(*decimal)) / 1e6;
    }
    const auto& bytes = std::get<kvx7::MemoryCopyBytes>(value);
    return Json{{"from", bytes[0]}, {"to", bytes[1]}, {"what", bytes[2]}};
}

// One output of a measurement: its value, judgements, external outputs and alarm.
inline Json OutputJson(const kvx7::OutputReading& reading) {
    return {{"value", static_cast<double>(kvx7::ToMillionths(reading.value)) / 1e6},
            {"high", reading.high},
            {"go", reading.go},
            {"low", reading.low},
            {"ext-out1", reading.extOut1},
            {"ext-out2", reading.extOut2},
            {"alarm", reading.alarm}};
}

// The error of a poll that failed, with kvx7ctl's fields.
inline Json MeasureErrorJson(const kvx7::Error& error) {
    return {{"error", std::string("measure: ") + error.what()},
            {"operation", "measure"},
            {"export", error.operation()},
            {"result", error.name()},
            {"result-number", error.result()},
            {"controller-code", error.controllerCode() != 0 ? Json(error.controllerCode()) : Json()}};
}

}  // namespace kvx7web

#endif  // KVX7_WEB_JSON_FORMS_H
