// What a request names, read and checked before anything is sent: a row of the catalogue and its
// target, a whole number of a body or a query, a value of a query. A refusal is thrown as the
// operation's (http_errors.h). The values of settings are read by the front ends' shared reader
// (frontend/value_reading.h).
#ifndef KVX7_WEB_REQUEST_VALUES_H
#define KVX7_WEB_REQUEST_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

#include "json_forms.h"
#include "service.h"

namespace kvx7web::api {

// "out-span OUT1", "cmn-sampling-cycle": a row at a target, as the page names it.
std::string Label(const kvx7::Entry& entry, kvx7::Target target);

// The target a request names for a row: "A"/"B" for a head, "1"/"2" for an output, nothing for
// a row of the whole controller.
kvx7::Target TargetOf(const kvx7::Entry& entry, const Json* key, const std::string& operation);

// The row of a name, exactly as the catalogue writes it; 404 otherwise.
const kvx7::Entry& EntryOf(std::string_view name, const std::string& operation);

// A member of a body, or nothing when the body is no object or lacks it.
const Json* Member(const Json& body, const char* key);

// A whole number of a body, checked against limits before anything is sent.
uint32_t BodyNumber(const Json& body, const char* key, uint32_t minimum, uint32_t maximum, const std::string& operation);

// A whole number from a query parameter; fallback when absent.
uint32_t QueryNumber(const Request& request, const std::string& key, uint32_t fallback, const std::string& operation);

std::string QueryText(const Request& request, const std::string& key, const std::string& fallback);

}  // namespace kvx7web::api

#endif  // KVX7_WEB_REQUEST_VALUES_H
