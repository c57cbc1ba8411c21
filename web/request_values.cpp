/*
 * Turns the names, targets and numbers a request carries into catalogue rows and checked values,
 * or throws a refusal that ends the operation. A row is looked up first, since its target kind
 * decides which targets TargetOf accepts. Body values are reached through Member, which tells an
 * absent key from a present one, while query values fall back to the caller's default. Nothing is
 * kept between calls.
 */
#include "request_values.h"

#include <charconv>

#include "http_errors.h"
#include "value_reading.h"

namespace kvx7web::api {

std::string Label(const kvx7::Entry& entry, kvx7::Target target) {
    return std::string(entry.name()) + (entry.target == kvx7::TargetKind::None ? "" : " " + std::string(kvx7::TargetLabel(target)));
}

kvx7::Target TargetOf(const kvx7::Entry& entry, const Json* key, const std::string& operation) {
    // JSON null and "" count as no target, so a row of the whole controller accepts them and other
    // rows refuse them as missing.
    const bool given = key != nullptr && !key->is_null() && !(key->is_string() && key->get<std::string>().empty());
    if (entry.target == kvx7::TargetKind::None) {
        if (given) {
            Refuse(400, operation, std::string(entry.name()) + " is a setting of the whole controller: it takes no target");
        }
        return kvx7::kWhole;
    }
    const std::string wanted = entry.target == kvx7::TargetKind::Head ? "\"A\" or \"B\"" : "\"1\" or \"2\"";
    std::string text;
    if (given && key->is_string()) {
        text = key->get<std::string>();
    } else if (given && key->is_number_unsigned() && entry.target == kvx7::TargetKind::Out) {
        // An output may also come as a number: 2 becomes "2". A head given as a number leaves the
        // text empty and is refused below.
        text = std::to_string(key->get<uint64_t>());
    }
    const kvx7::Target* target = text.empty() ? nullptr : kvx7::FindTarget(entry.target, text);
    if (target == nullptr) {
        Refuse(400, operation, std::string(entry.name()) + " needs a target " + wanted + (given ? ", not " + ShortJson(*key) : ""));
    }
    return *target;
}

const kvx7::Entry& EntryOf(std::string_view name, const std::string& operation) {
    const kvx7::Entry* entry = kvx7::FindEntry(name);
    // Comparing the names again keeps the match exact, whatever spellings FindEntry accepts.
    if (entry == nullptr || entry->name() != name) {
        Refuse(404, operation, "no setting or state named '" + ShortText(name) + "'");
    }
    return *entry;
}

// The pointer leads into the body, so it is valid only while the body lives unchanged.
const Json* Member(const Json& body, const char* key) { return body.is_object() && body.contains(key) ? &body[key] : nullptr; }

uint32_t BodyNumber(const Json& body, const char* key, uint32_t minimum, uint32_t maximum, const std::string& operation) {
    const Json* json = Member(body, key);
    bool whole = false;
    const std::optional<uint32_t> number = json != nullptr ? kvx7front::WholeNumber(*json, whole) : std::nullopt;
    if (!number || *number < minimum || *number > maximum) {
        // Thrown by hand rather than through Refuse, so that the limits travel as fields besides
        // the text.
        Problem refused = Refused(400, operation, "\"" + std::string(key) + "\" must be a whole number " + std::to_string(minimum) + " to " +
                                                      std::to_string(maximum) + (json ? ", not " + ShortJson(*json) : ""));
        refused.extra["min"] = minimum;
        refused.extra["max"] = maximum;
        throw Failure{refused};
    }
    return *number;
}

uint32_t QueryNumber(const Request& request, const std::string& key, uint32_t fallback, const std::string& operation) {
    const auto found = request.query.find(key);
    if (found == request.query.end()) {
        return fallback;
    }
    uint32_t value = 0;
    const std::string& text = found->second;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops before the x, and 4294967296 overflows: both are refused, as is a parameter
    // present but empty.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        Refuse(400, operation, "'" + key + "' must be a whole number, not '" + ShortText(text) + "'");
    }
    return value;
}

std::string QueryText(const Request& request, const std::string& key, const std::string& fallback) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? fallback : found->second;
}

}  // namespace kvx7web::api
