// The JSON forms that the API, the measurement stream and the MQTT bridge share: a value as
// the catalogue types it, one output's reading, a failed poll's error, and their text.
#ifndef KVX7_WEB_JSON_FORMS_H
#define KVX7_WEB_JSON_FORMS_H

#include <string>
#include <variant>

#include "json_reading.h"
#include "kvx7/kvx7.hpp"

namespace kvx7web {

using Json = kvx7front::Json;
using kvx7front::ShortJson;
using kvx7front::ShortText;

// A decimal as the whole millionths the controller sent, without the binary fraction's tail.
inline double SentDecimal(double value) { return static_cast<double>(kvx7::ToMillionths(value)) / 1e6; }

// A whole number as it is; a decimal as sent; a memory copy as its three parts.
inline Json ValueJson(const kvx7::Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return *integer;
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return SentDecimal(*decimal);
    }
    const auto& bytes = std::get<kvx7::MemoryCopyBytes>(value);
    return Json{{"from", bytes[0]}, {"to", bytes[1]}, {"what", bytes[2]}};
}

// One output of a measurement: its value, judgements, external outputs and alarm.
inline Json OutputJson(const kvx7::OutputReading& reading) {
    return {{"value", SentDecimal(reading.value)},
            {"high", reading.high},
            {"go", reading.go},
            {"low", reading.low},
            {"ext-out1", reading.extOut1},
            {"ext-out2", reading.extOut2},
            {"alarm", reading.alarm}};
}

// Both outputs of a measurement, in their order.
inline Json OutputsJson(const kvx7::Measurement& measurement) {
    Json outputs = Json::array();
    for (const kvx7::OutputReading& reading : measurement.outputs) {
        outputs.push_back(OutputJson(reading));
    }
    return outputs;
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

// The text of a JSON form. Text echoed from a request or a controller may be any bytes: what is
// not UTF-8 is replaced, where the library would throw.
inline std::string Dump(const Json& json, int indent = -1) { return json.dump(indent, ' ', false, Json::error_handler_t::replace); }

}  // namespace kvx7web

#endif  // KVX7_WEB_JSON_FORMS_H
