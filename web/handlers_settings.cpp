#include "handlers.h"

#include "catalogue_json.h"
#include "http_errors.h"
#include "request_values.h"
#include "value_reading.h"

namespace kvx7web::api {

namespace {

// Puts a row's value into an object of rows by name: the value itself for a row of the whole
// controller, else under the target's key.
void Place(Json& rows, const kvx7::Entry& entry, kvx7::Target target, const Json& value) {
    if (entry.target == kvx7::TargetKind::None) {
        rows[std::string(entry.name())] = value;
    } else {
        rows[std::string(entry.name())][std::string(kvx7::TargetKey(target))] = value;
    }
}

std::optional<kvx7::Family> FamilyOf(std::string_view word) {
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (kvx7::FamilyWord(entry.family) == word) {
            return entry.family;
        }
    }
    return std::nullopt;
}

}  // namespace

// The library file's version, or "unknown" when it cannot tell.
std::string LibraryVersion() {
    try {
        return kvx7::libraryVersion();
    } catch (const kvx7::Error&) {
        return "unknown";
    }
}

// Reads every readable row of a family at each of its targets, in one run on the worker.
Json ReadFamily(kvx7::Controller& controller, kvx7::Family family, std::vector<std::string>& failed) {
    Json values = Json::object();
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (entry.family != family || !entry.readable()) {
            continue;
        }
        for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
            Json value;
            try {
                value = ValueJson(controller.read(entry, target));
            } catch (const kvx7::Error& error) {
                // A controller that does not answer fails the whole read; a row it refuses is shown empty.
                if (!error.controllerError()) {
                    throw;
                }
                failed.push_back(Label(entry, target) + ": " + error.what());
            }
            Place(values, entry, target, value);
        }
    }
    return values;
}

// The catalogue's document (frontend/catalogue_json.h, as docs/catalogue.json), each row with the
// text of its limits that the page shows beside a value: "0.1 to 9.999999".
Response GetCatalogue() {
    static const std::string body = [] {
        Json document = kvx7front::CatalogueJson();
        Json& entries = document["entries"];
        std::size_t i = 0;
        for (const kvx7::Entry& entry : kvx7::Catalogue()) {
            entries[i++]["range"] = kvx7::RangeText(entry);
        }
        return Dump(document);
    }();
    Response response;
    response.body = body;
    return response;
}

Response ListControllers(const std::vector<std::unique_ptr<ControllerWorker>>& workers) {
    Json list = Json::array();
    for (const auto& worker : workers) {
        Json row = {{"serial", worker->serial()}, {"index", worker->index()}, {"link", std::string(LinkWord(worker->link()))}};
        const std::optional<kvx7::Error> error = worker->lastError();
        row["error"] = error ? Json(error->what()) : Json();
        list.push_back(row);
    }
    return JsonResponse(200, {{"controllers", list}});
}

Response GetInfo(Context& context) {
    Json info = OnController(*context.worker, "info", [](kvx7::Controller& controller) {
        return Json{{"serial", controller.serial()}, {"memory", controller.activeMemory()}};
    });
    info["library"] = LibraryVersion();
    info["link"] = std::string(LinkWord(context.worker->link()));
    return JsonResponse(200, info);
}

Response GetSettings(Context& context) {
    const std::string word = QueryText(context.request, "family", "");
    const std::string operation = "get settings " + word;
    const std::optional<kvx7::Family> family = FamilyOf(word);
    if (!family) {
        Refuse(400, "get settings",
               "'family' must be head, output, state, common, system, memory, buffering or link, not '" + ShortText(word) + "'");
    }
    std::vector<std::string> failed;
    Json values = OnController(*context.worker, operation, [&](kvx7::Controller& controller) { return ReadFamily(controller, *family, failed); });
    return JsonResponse(200, {{"family", word}, {"values", values}, {"failed", failed}});
}

Response GetSetting(Context& context) {
    const kvx7::Entry& entry = EntryOf(PathTail(context), "get " + PathTail(context));
    const auto found = context.request.query.find("target");
    const Json key = found == context.request.query.end() ? Json() : Json(found->second);
    const kvx7::Target target = TargetOf(entry, &key, "get " + std::string(entry.name()));
    const std::string operation = "get " + Label(entry, target);
    if (!entry.readable()) {
        Refuse(400, operation, std::string(entry.name()) + " cannot be read");
    }
    const kvx7::Value value = OnController(*context.worker, operation, [&](kvx7::Controller& controller) { return controller.read(entry, target); });
    return JsonResponse(200, {{"name", std::string(entry.name())}, {"target", std::string(kvx7::TargetKey(target))}, {"value", ValueJson(value)}});
}

// A write of a setting (PUT .../settings/NAME) or an action (POST .../actions/NAME): checked
// whole before the worker sends anything; a setting is read back to show what the controller kept.
Response WriteRow(Context& context, bool action) {
    const std::string verb = action ? "run " : "set ";
    const kvx7::Entry& entry = EntryOf(PathTail(context), verb + PathTail(context));
    if (!context.body.is_object()) {
        Refuse(400, verb + std::string(entry.name()), "the body must be an object {\"target\": ..., \"value\": ...}");
    }
    const kvx7::Target target = TargetOf(entry, Member(context.body, "target"), verb + std::string(entry.name()));
    const std::string operation = verb + Label(entry, target);
    if (action != (entry.access == kvx7::Access::Action)) {
        Refuse(400, operation, std::string(entry.name()) + (action ? " is not an action; PUT it under settings" : " is an action; POST it under actions"));
    }
    if (!entry.writable()) {
        Refuse(400, operation, std::string(entry.name()) + " cannot be written");
    }
    const Json* json = Member(context.body, "value");
    if (json == nullptr) {
        Refuse(400, operation, "the body has no \"value\"");
    }
    std::string problem;
    const std::optional<kvx7::Value> value = kvx7front::ValueFromRequestJson(entry, *json, problem);
    if (!value) {
        Problem refused = Refused(400, operation, problem);
        refused.extra["range"] = kvx7::RangeText(entry);
        if (entry.type != kvx7::ValueType::MemoryCopy) {
            refused.extra["min"] = kvx7front::LimitJson(entry, entry.minimum);
            refused.extra["max"] = kvx7front::LimitJson(entry, entry.maximum);
        }
        throw Failure{refused};
    }
    Json reply = {{"name", std::string(entry.name())}, {"target", std::string(kvx7::TargetKey(target))}, {"written", ValueJson(*value)}};
    const std::optional<kvx7::Value> kept = OnController(*context.worker, operation, [&](kvx7::Controller& controller) {
        controller.write(entry, target, *value);
        return entry.readable() ? std::optional<kvx7::Value>(controller.read(entry, target)) : std::nullopt;
    });
    reply["value"] = kept ? ValueJson(*kept) : Json();
    // What was sent beside what was written and kept: a value with more decimals than the wire
    // or the controller keeps says that it was rounded.
    reply["sent"] = *json;
    reply["rounded"] = reply["written"] != *json || (kept && reply["value"] != reply["written"]);
    return JsonResponse(200, reply);
}

}  // namespace kvx7web::api
