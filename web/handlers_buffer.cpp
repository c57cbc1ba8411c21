/*
 * Serves the buffer's configuration, status, start, stop and recorded points, and the reading and
 * writing of per-point limit data. Each handler checks what the request itself can show to be
 * wrong, then does its controller work in one OnController run and builds the reply from what that
 * run left behind. Refuse must not return: the code after it uses the pointers and optionals it
 * guards. Fetching points has one more stage, since only the controller knows how many are
 * recorded, so that range is judged after the run.
 */
#include "handlers.h"

#include <algorithm>

#include "http_errors.h"
#include "request_values.h"
#include "value_reading.h"

namespace kvx7web::api {

namespace {

// "point 5" or "points 1 to 200", as kvx7ctl names them.
std::string PointRange(uint32_t from, uint32_t to) {
    return from == to ? "point " + std::to_string(from) : "points " + std::to_string(from) + " to " + std::to_string(to);
}

// The number is sent as it came, and the text only for the four known states: state 2 gives
// "storing", state 7 an empty text. The comparison also keeps the index within the array.
Json StatusJson(const kvx7::BufferStatus& status) {
    constexpr std::string_view states[] = {"stopped", "waiting for the trigger", "storing", "stopped by itself"};
    return {{"state", status.state},
            {"state-text", status.state < 4 ? std::string(states[status.state]) : std::string()},
            {"recording", status.recording},
            {"final-data-point", status.finalDataPoint},
            {"trigger-count", status.triggerCount},
            {"stopped", status.stopped()}};
}

// The four sets of per-point limit data, by their long names as kvx7ctl's backups name them.
using LimitSet = kvx7::LimitDataSet;
constexpr uint32_t kLimitPoints = kvx7::kLimitDataPoints;

// The match is exact. The reference returned is to an element of the library's own table, not to a
// copy, so handlers may keep it through the request.
const LimitSet& LimitSetOf(std::string_view name, const std::string& operation) {
    for (const LimitSet& set : kvx7::kLimitDataSets) {
        if (set.name == name) {
            return set;
        }
    }
    Refuse(404, operation, "no set of limit data named '" + ShortText(name) + "'");
}

// The rows a buffer configuration may write, by the catalogue's names.
constexpr std::string_view kBufferConfigRows[] = {"buffering-mode", "buffering-type", "buffering-rate", "buffer-store-num",
                                                  "buffer-sample-trigger-store-num", "buffer-trigger-point", "buffer-trigger-delay",
                                                  "buffer-event-condition", "buffer-self-stop"};

}  // namespace

Response ConfigureBuffer(Context& context) {
    const std::string operation = "buffer configure";
    if (!context.body.is_object()) {
        Refuse(400, operation, "the body must be an object of settings by name");
    }
    // Only the settings named in the body are filled in; the optional fields of the others stay as
    // the default constructor left them.
    kvx7::BufferingSettings settings;
    // The slots follow kBufferConfigRows by position, so a row added, removed or moved there needs
    // the same change here. For example "buffering-rate" is at index 2 in both. The null slot at
    // index 7 belongs to "buffer-event-condition", which takes the per-output branch below and
    // never reaches the assignment through this array; that holds as long as the catalogue gives
    // this row the target kind Out.
    std::optional<uint32_t>* fields[] = {&settings.mode, &settings.type, &settings.rate, &settings.storeNum, &settings.sampleTriggerStoreNum,
                                         &settings.triggerPoint, &settings.triggerDelay, nullptr, &settings.selfStop};
    for (const auto& [name, json] : context.body.items()) {
        const auto row = std::find(std::begin(kBufferConfigRows), std::end(kBufferConfigRows), name);
        if (row == std::end(kBufferConfigRows)) {
            Refuse(400, operation, "'" + ShortText(name) + "' is not a buffer setting");
        }
        // The name is already known to be one of the listed rows here, so other catalogue rows
        // cannot be written by this route.
        const kvx7::Entry& entry = EntryOf(name, operation);
        std::string problem;
        if (entry.target == kvx7::TargetKind::Out) {
            if (!json.is_object()) {
                Refuse(400, operation, name + ": an object of outputs {\"1\": ..., \"2\": ...} is needed");
            }
            for (const auto& [key, each] : json.items()) {
                const kvx7::Target* target = kvx7::FindTarget(entry.target, key);
                if (target == nullptr) {
                    Refuse(400, operation, name + ": no output '" + ShortText(key) + "'");
                }
                const std::optional<kvx7::Value> value = kvx7front::ValueFromRequestJson(entry, each, problem);
                if (!value) {
                    Refuse(400, operation, Label(entry, *target) + ": " + problem);
                }
                // Both assignments take the value as a uint32_t, so a row may join the list only
                // if its values are read as that type. A body such as {"buffer-event-condition":
                // {"1": ...}} sets output 1 and leaves output 2 untouched.
                settings.eventCondition[target->selector] = std::get<uint32_t>(*value);
            }
            continue;
        }
        const std::optional<kvx7::Value> value = kvx7front::ValueFromRequestJson(entry, json, problem);
        if (!value) {
            Refuse(400, operation, name + ": " + problem);
        }
        *fields[row - std::begin(kBufferConfigRows)] = std::get<uint32_t>(*value);
    }
    std::vector<std::string> failed;
    // The whole body has been checked by now, so a mistake in its last setting is refused before
    // the first is sent. The family is read back in the same run, so the reply shows what the
    // controller holds after the change; rows that could not be read are named in failed.
    const Json values = OnController(*context.worker, operation, [&](kvx7::Controller& controller) {
        controller.configureBuffering(settings);
        return ReadFamily(controller, kvx7::Family::Buffering, failed);
    });
    return JsonResponse(200, {{"values", values}, {"failed", failed}});
}

// The library's type has the same name as this handler, so it needs its kvx7:: prefix here.
Response BufferStatus(Context& context) {
    const kvx7::BufferStatus status = OnController(*context.worker, "buffer status", [](kvx7::Controller& controller) { return controller.bufferStatus(); });
    return JsonResponse(200, StatusJson(status));
}

Response BufferStartStop(Context& context) {
    // Any last segment other than "start" is taken as a stop.
    const bool start = context.segments.back() == "start";
    const std::string operation = start ? "buffer start" : "buffer stop";
    const kvx7::BufferStatus status = OnController(*context.worker, operation, [&](kvx7::Controller& controller) {
        start ? controller.startBuffering() : controller.stopBuffering();
        // Read in the same run as the command, so the reply gives the state that follows it.
        return controller.bufferStatus();
    });
    return JsonResponse(200, StatusJson(status));
}

Response BufferData(Context& context) {
    const Request& request = context.request;
    const std::string out = QueryText(request, "out", "1");
    const kvx7::Target* target = kvx7::FindTarget(kvx7::TargetKind::Out, out);
    if (target == nullptr) {
        Refuse(400, "buffer fetch", "'out' must be 1 or 2, not '" + ShortText(out) + "'");
    }
    const std::string formWord = QueryText(request, "form", "binary");
    constexpr std::pair<std::string_view, kvx7::BufferForm> forms[] = {
        {"normal", kvx7::BufferForm::Normal}, {"binary", kvx7::BufferForm::Binary}, {"rapid", kvx7::BufferForm::Rapid}};
    const auto form = std::find_if(std::begin(forms), std::end(forms), [&](const auto& row) { return row.first == formWord; });
    if (form == std::end(forms)) {
        Refuse(400, "buffer fetch", "'form' must be normal, binary or rapid, not '" + ShortText(formWord) + "'");
    }
    const std::string format = QueryText(request, "format", "json");
    if (format != "json" && format != "csv") {
        Refuse(400, "buffer fetch", "'format' must be json or csv, not '" + ShortText(format) + "'");
    }
    const std::string label = "buffer fetch " + std::string(kvx7::TargetLabel(*target));
    const uint32_t first = QueryNumber(request, "from", 1, label);
    // Without 'to' the end stays open until the final data point is known. A fallback of 0 would
    // be refused below, as it is less than the smallest 'from'.
    const std::optional<uint32_t> asked = request.query.contains("to") ? std::optional(QueryNumber(request, "to", 0, label)) : std::nullopt;
    const uint32_t chunk = QueryNumber(request, "chunk", 1000, label);
    // A 'from' without 'to' has no upper limit here; 'from' 5000 passes, and is refused after the
    // run if fewer points are recorded.
    if (first < 1 || (asked && (*asked < first || *asked > 99999)) || chunk < 1 || chunk > 99999) {
        Refuse(400, label, "points 'from' to 'to' must be a range within 1 to 99999 and 'chunk' 1 to 99999");
    }
    // The final data point is read first: points that are not all recorded are refused before
    // any data request, as kvx7ctl refuses them.
    uint32_t final = 0;
    // These are declared outside the lambda because the catch block and the checks after it need
    // them too.
    uint32_t last = 0;
    bool fetching = false;
    std::vector<double> values;
    try {
        OnController(
            *context.worker, label,
            [&](kvx7::Controller& controller) {
                final = controller.bufferStatus(*target).finalDataPoint;
                last = asked.value_or(final);
                // Leaves values empty and lets the handler refuse after the run. The three
                // conditions must stay matched by the three refusals below, or a fetch that never
                // took place would be answered with 200 and no values.
                if (final == 0 || first > final || last > final) {
                    return;
                }
                kvx7::FetchOptions options;
                options.chunk = chunk;
                // Set just before the first data request, so that a failure while the status is
                // read keeps the plain label and names no points.
                fetching = true;
                controller.readBuffer(*target, form->second, first, last, values, options);
            },
            "buffer fetch");
    } catch (Failure& failure) {
        // What was read is kept: the points of the chunks before the failed one, which the
        // operation names.
        const uint32_t read = static_cast<uint32_t>(values.size());
        // With 'from' 1, chunks of 1000, a last point of 2500 and 2000 values read, the failed
        // chunk starts at 2001. The smaller of 2500 and 3000 ends it, so the operation names
        // "points 2001 to 2500".
        if (fetching) {
            const uint32_t failed = first + read;
            failure.problem.operation = label + " " + PointRange(failed, std::min(last, failed + chunk - 1));
        }
        Json points = Json::array();
        for (const double value : values) {
            points.push_back(SentDecimal(value));
        }
        // The failure is caught by reference and rethrown as the same object, so these additions
        // travel with it. In the example above the range is 1 to 2000; when nothing was read both
        // ends are null, as first + read - 1 would lie before the first point.
        failure.problem.extra["read"] = {{"from", read > 0 ? Json(first) : Json()},
                                         {"to", read > 0 ? Json(first + read - 1) : Json()},
                                         {"points", read},
                                         {"values", points}};
        throw;
    }
    const std::string holds = "; the buffer holds " + PointRange(1, final);
    // The order matters: with an empty buffer first > final holds as well, and the more telling
    // message must win.
    if (final == 0) {
        Refuse(409, label, "nothing recorded: the final data point is 0");
    }
    if (first > final) {
        Refuse(409, label, "point " + std::to_string(first) + " is not recorded" + holds);
    }
    // Reached only when the request gave 'to', since otherwise last equals final.
    if (last > final) {
        Refuse(409, label, PointRange(first, last) + " run past the recorded points" + holds);
    }
    Response response;
    if (format == "csv") {
        std::string csv = "point,value\n";
        // The 20 characters a row are an estimate that spares repeated growth; longer rows would
        // only cost another allocation.
        csv.reserve(values.size() * 20);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Rows carry the point's number in the buffer, not its place in the reply: a fetch
            // from 101 begins with row 101.
            csv += std::to_string(first + i) + "," + kvx7::FormatMillionths(kvx7::ToMillionths(values[i])) + "\n";
        }
        response.contentType = "text/csv";
        response.body = std::move(csv);
        response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + context.worker->serial() + "-out" + out + ".csv\"");
        return response;
    }
    Json points = Json::array();
    for (const double value : values) {
        points.push_back(SentDecimal(value));
    }
    return JsonResponse(200, {{"out", out}, {"form", formWord}, {"from", first}, {"to", last}, {"values", points}});
}

Response GetLimits(Context& context) {
    const LimitSet& set = LimitSetOf(PathTail(context), "limits " + PathTail(context));
    const std::string operation = "limits " + std::string(set.name);
    const uint32_t first = QueryNumber(context.request, "from", 1, operation);
    const uint32_t last = QueryNumber(context.request, "to", kLimitPoints, operation);
    // Both ends have defaults, so a request without a range asks for the whole set.
    if (first < 1 || last > kLimitPoints || first > last) {
        Refuse(400, operation, "points 'from' to 'to' must be a range within 1 to 96000");
    }
    const std::vector<double> values =
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { return controller.readLimitData(set.which, first, last); });
    return JsonResponse(200, {{"set", std::string(set.name)}, {"from", first}, {"to", last}, {"values", values}});
}

Response PutLimits(Context& context) {
    const LimitSet& set = LimitSetOf(PathTail(context), "write limits " + PathTail(context));
    const std::string operation = "write limits " + std::string(set.name);
    const uint32_t first = BodyNumber(context.body, "first", 1, kLimitPoints, operation);
    const Json* json = Member(context.body, "values");
    // The room left shrinks as first grows: a first of kLimitPoints leaves place for exactly one
    // value. The subtraction is unsigned and relies on first staying within the bounds given to
    // BodyNumber. An empty array is refused too, so the "to" of the reply is never less than
    // first.
    if (json == nullptr || !json->is_array() || json->empty() || json->size() > kLimitPoints - first + 1) {
        Refuse(400, operation, "\"values\" must be an array of 1 to " + std::to_string(kLimitPoints - first + 1) + " numbers");
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < json->size(); ++i) {
        const Json& each = (*json)[i];
        // The type is tested first because get<double>() throws on a value that is not a number.
        // The message names the point in the set: the third value of a write from 10 is point 12.
        if (!each.is_number() || !kvx7::FormatDecimalText(each.get<double>())) {
            Refuse(400, operation, "the value of point " + std::to_string(first + i) + " must be a number -999.999999 to 999.999999");
        }
        values.push_back(each.get<double>());
    }
    // All values are converted and checked before this run, so a bad one at the end of the array
    // stops the write before it begins.
    OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.writeLimitData(set.which, first, values); });
    return JsonResponse(200, {{"set", std::string(set.name)}, {"from", first}, {"to", first + values.size() - 1}});
}

}  // namespace kvx7web::api
