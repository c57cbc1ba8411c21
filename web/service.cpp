/*
 * Turns HTTP requests into controller operations, and their results into JSON, CSV, event streams
 * or page files. Service::handle() checks host, token, origin, size and method in that order, then
 * finds a row of kRoutes and calls its handler with a Context. Handlers validate their input first
 * and reach the controller only through OnController(), which runs a task on that controller's
 * worker and turns library errors into a Failure. Refuse() throws a Failure as well, and handle()
 * alone converts it into a response through ProblemResponse(). The work shares no mutable state
 * here beyond the workers that Service owns.
 */
#include "service.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

#include <nlohmann/json.hpp>

#include "backup_format.h"
#include "json_forms.h"

namespace kvx7web {

namespace {

// ---- Responses ------------------------------------------------------------------------------------
Json NullIfEmpty(const std::string& text) { return text.empty() ? Json() : Json(text); }

// The content type is left at Response's default; handlers that answer with something other than
// JSON set it themselves.
Response JsonResponse(int status, const Json& body) {
    Response response;
    response.status = status;
    response.body = Dump(body);
    return response;
}

// An error with kvx7ctl's fields: what was being done, the export, the result by name and
// number, the controller's code and what it means, why, and what helps.
struct Problem {
    int status = 400;
    std::string operation;
    std::string message;
    std::string exportName;
    // Empty when no library result belongs to the problem, which ProblemResponse() shows as null;
    // a plain number could not tell that from a result of 0.
    std::optional<uint32_t> result;
    std::string resultName;
    // 0 stands for no code and is shown as null.
    int32_t controllerCode = 0;
    std::string detail;
    std::string hint;
    // More fields for the response body, such as the limits a value broke or the points already
    // read.
    Json extra = Json::object();
};

// Builds the same set of keys for each problem, with null where nothing is known, so a client can
// read a field without first testing that it exists.
Response ProblemResponse(const Problem& problem) {
    const std::string meaning(kvx7::ControllerCodeMeaning(problem.controllerCode));
    Json body = {
        {"error", problem.operation.empty() ? problem.message : problem.operation + ": " + problem.message},
        {"operation", NullIfEmpty(problem.operation)},
        {"export", NullIfEmpty(problem.exportName)},
        {"result", NullIfEmpty(problem.resultName)},
        {"result-number", problem.result ? Json(*problem.result) : Json()},
        {"controller-code", problem.controllerCode != 0 ? Json(problem.controllerCode) : Json()},
        {"meaning", NullIfEmpty(meaning)},
        {"detail", NullIfEmpty(problem.detail)},
        {"hint", NullIfEmpty(problem.hint)},
    };
    // Merged last: an extra field with the name of a fixed one replaces it.
    for (const auto& [key, value] : problem.extra.items()) {
        body[key] = value;
    }
    return JsonResponse(problem.status, body);
}

// A request refused by the service itself, before anything was sent: the same fields, with
// the library's parameter result as the C++ API's own refusals carry it.
Problem Refused(int status, std::string operation, std::string detail) {
    Problem problem;
    problem.status = status;
    problem.operation = std::move(operation);
    // detail is copied into the message here and moved away only at the end; with the two swapped
    // the message would lose its reason.
    problem.message = "KVX7_ERR_PARAMETER (5), " + detail;
    problem.result = KVX7_ERR_PARAMETER;
    problem.resultName = "KVX7_ERR_PARAMETER";
    problem.detail = std::move(detail);
    return problem;
}

// Thrown by the handlers; handle() turns it into the response.
struct Failure {
    // Failure does not derive from std::exception, so handle() needs a catch clause of its own for
    // it.
    Problem problem;
};
// Never returns, which callers rely on: they use a pointer or an optional right after the check
// that refuses its empty case, and LimitSetOf() ends with this call in place of a return.
[[noreturn]] void Refuse(int status, const std::string& operation, const std::string& detail) {
    throw Failure{Refused(status, operation, detail)};
}

// Maps a library error to an HTTP status, the first matching test deciding. A controller's error
// reply is therefore 502 before the communication and gone cases are considered, and an error that
// fits none of them is 502 as well.
int StatusOf(const kvx7::Error& error) {
    if (error.name() == "KVX7_ERR_PARAMETER") {
        return 400;  // refused by the API before anything was sent
    }
    if (error.controllerError()) {
        return 502;  // the controller answered with an error reply
    }
    if (error.name() == "KVX7_ERR_COMMUNICATION") {
        return 504;  // no reply, or a broken one
    }
    return MeansGone(error) ? 503 : 502;
}

// Assembles the message from the parts that exist: name and result number first, then the
// controller's code unless it is 0, then the detail unless it is empty. A parameter error with
// result 5 and no more to tell reads "KVX7_ERR_PARAMETER (5)".
Problem FromError(const std::string& operation, const kvx7::Error& error) {
    Problem problem;
    problem.status = StatusOf(error);
    problem.operation = operation;
    problem.exportName = error.operation();
    problem.result = error.result();
    problem.resultName = error.name();
    problem.controllerCode = error.controllerCode();
    problem.detail = error.detail();
    problem.message = error.name() + " (" + std::to_string(error.result()) + ")";
    if (error.controllerCode() != 0) {
        problem.message += ", controller code " + kvx7::ControllerCodeText(error.controllerCode());
    }
    if (!error.detail().empty()) {
        problem.message += ", " + error.detail();
    }
    // Tested in the same order as in StatusOf(), so a communication error gets the cable hint even
    // if MeansGone() would accept it too.
    if (error.name() == "KVX7_ERR_COMMUNICATION") {
        problem.hint = "the controller did not answer, or its reply was broken; check the cable and power";
    } else if (MeansGone(error)) {
        problem.hint = "the controller is gone; it is opened again when it is back";
    }
    return problem;
}

// Runs task on the controller's worker; a failure of the API is thrown as the operation's.
// The streams name what holds the line meanwhile: busy, else the operation.
template <typename Task>
auto OnController(ControllerWorker& worker, const std::string& operation, Task&& task, const std::string& busy = {}) {
    // Only the library's own errors are translated. Another exception coming out of call() passes
    // through and ends as a 500 in handle().
    try {
        // The task's result is handed back to the caller. Handlers capture locals by reference in
        // their tasks and read them after this line, so they depend on the task being finished
        // when call() returns.
        return worker.call(std::forward<Task>(task), busy.empty() ? operation : busy);
    } catch (const kvx7::Error& error) {
        throw Failure{FromError(operation, error)};
    }
}

std::string TooLargeText() { return "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"; }

// ---- Values and targets ------------------------------------------------------------------------------

// A JSON number that is whole and fits 32 bits, written 2 or 2.0 (a script's numbers may all be
// floating point); nothing otherwise. whole tells a whole number that does not fit from the rest.
std::optional<uint32_t> WholeValue(const Json& json, bool& whole) {
    whole = false;
    // The JSON library stores parsed negative integers as signed and the others as unsigned. So -1
    // sets whole but yields nothing, and so does 4294967296, one more than 32 bits hold.
    if (json.is_number_integer()) {
        whole = true;
        return json.is_number_unsigned() && json.get<uint64_t>() <= UINT32_MAX ? std::optional(static_cast<uint32_t>(json.get<uint64_t>()))
                                                                                 : std::nullopt;
    }
    if (!json.is_number_float()) {
        return std::nullopt;
    }
    const double number = json.get<double>();
    // 2.5 is not whole, while 4294967296.0 is whole and yet too large. The finite test keeps
    // infinity out, which trunc() would leave equal to itself.
    whole = std::isfinite(number) && number == std::trunc(number);
    return whole && number >= 0 && number <= UINT32_MAX ? std::optional(static_cast<uint32_t>(number)) : std::nullopt;
}

// A JSON value as a row's value, checked against the row's type and limits; the reason
// when it does not fit.
std::optional<kvx7::Value> ValueFromJson(const kvx7::Entry& entry, const Json& json, std::string& problem) {
    // On failure the result is empty and problem holds the reason. Single writes, buffer
    // configuration and backup files all pass through here, so a row follows the same rules on
    // each of these ways.
    const std::string range = kvx7::RangeText(entry);
    std::optional<kvx7::Value> value;
    bool whole = false;
    switch (entry.type) {
    case kvx7::ValueType::Integer:
    case kvx7::ValueType::Count:
        // Three outcomes: a number that fits goes on to the row's limits, a whole one that does
        // not fit is reported as outside the range, and 2.5, text or true is reported as not being
        // a whole number.
        if (const std::optional<uint32_t> number = WholeValue(json, whole)) {
            value = *number;
        } else if (whole) {
            problem = ShortJson(json) + " is outside " + range;
            return std::nullopt;
        } else {
            problem = "a whole number is needed (" + range + "), not " + ShortJson(json);
            return std::nullopt;
        }
        break;
    case kvx7::ValueType::Decimal:
        // A number without decimals is accepted as well: 5 becomes 5.0.
        if (!json.is_number()) {
            problem = "a decimal number is needed (" + range + "), not " + ShortJson(json);
            return std::nullopt;
        }
        value = json.get<double>();
        break;
    case kvx7::ValueType::MemoryCopy: {
        kvx7::MemoryCopyBytes bytes{};
        for (std::size_t i = 0; i < kvx7::kMemoryCopyParts.size(); ++i) {
            const std::string key(kvx7::kMemoryCopyParts[i].name);
            // The key is looked up before indexing, since indexing a constant JSON object with a
            // missing key is undefined.
            const Json* part = json.is_object() && json.contains(key) ? &json[key] : nullptr;
            const std::optional<uint32_t> number = part != nullptr ? WholeValue(*part, whole) : std::nullopt;
            // Each part is stored in one byte, so larger numbers must stop here; without this test
            // 256 would be cast to 0. The narrower limits of a part are left to ValueProblem()
            // below.
            if (!number || *number > 255) {
                problem = "an object {\"from\", \"to\", \"what\"} of whole numbers is needed (" + range + ")";
                return std::nullopt;
            }
            bytes[i] = static_cast<unsigned char>(*number);
        }
        value = bytes;
        break;
    }
    }
    // Each case that gets this far has set value. problem is overwritten even on success, with an
    // empty text, so callers may reuse the same string for several values.
    problem = kvx7::ValueProblem(entry, *value);
    if (!problem.empty()) {
        return std::nullopt;
    }
    return value;
}

std::string Label(const kvx7::Entry& entry, kvx7::Target target) {
    return std::string(entry.name()) + (entry.target == kvx7::TargetKind::None ? "" : " " + std::string(kvx7::TargetLabel(target)));
}

// The target a request names for a row: "A"/"B" for a head, "1"/"2" for an output, nothing for
// a row of the whole controller.
kvx7::Target TargetOf(const kvx7::Entry& entry, const Json* key, const std::string& operation) {
    // A missing key, null and an empty string all count as no target given. That lets a client
    // send "target": "" for a row of the whole controller.
    const bool given = key != nullptr && !key->is_null() && !(key->is_string() && key->get<std::string>().empty());
    if (entry.target == kvx7::TargetKind::None) {
        if (given) {
            Refuse(400, operation, std::string(entry.name()) + " is a setting of the whole controller: it takes no target");
        }
        return kvx7::kWhole;
    }
    // Only the text for the refusal below; the decision itself is FindTarget()'s.
    const std::string wanted = entry.target == kvx7::TargetKind::Head ? "\"A\" or \"B\"" : "\"1\" or \"2\"";
    std::string text;
    // An output may also be given as a JSON number, so 1 and "1" mean the same. A head accepts
    // text only. Any other form leaves text empty and is refused below, with the value that was
    // given quoted in the reason.
    if (given && key->is_string()) {
        text = key->get<std::string>();
    } else if (given && key->is_number_unsigned() && entry.target == kvx7::TargetKind::Out) {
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
    // The name must be exactly the catalogue's: an entry that FindEntry() returns for some other
    // spelling is refused as unknown, so each row has one address.
    if (entry == nullptr || entry->name() != name) {
        Refuse(404, operation, "no setting or state named '" + ShortText(name) + "'");
    }
    return *entry;
}

// ---- The catalogue as data ------------------------------------------------------------------------------
Json LimitJson(const kvx7::Entry& entry, double limit) {
    // Rows of the other types show whole limits, 100 and not 100.0. The cast needs a limit of 0 or
    // more, as converting a negative double to an unsigned type is undefined.
    if (entry.type == kvx7::ValueType::Decimal) {
        return limit;
    }
    return static_cast<uint64_t>(limit);
}

// "values": {"0": "automatic", ...}, only where the controller documents what values mean.
void AddMeanings(Json& json, std::span<const kvx7::ValueMeaning> meanings) {
    // Leaving the key out, not sending an empty object, is how a client sees that no meanings are
    // documented.
    if (meanings.empty()) {
        return;
    }
    Json& values = json["values"] = Json::object();
    for (const kvx7::ValueMeaning& meaning : meanings) {
        values[std::to_string(meaning.value)] = std::string(meaning.meaning);
    }
}

// Describes each row of the catalogue, so that a client can build its forms and check input
// without a table of its own. The names given here are the ones EntryOf() accepts in addresses.
Json CatalogueJson() {
    Json entries = Json::array();
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        Json targets = Json::array();
        // A row of the whole controller keeps an empty list of targets.
        if (entry.target != kvx7::TargetKind::None) {
            for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
                targets.push_back(std::string(kvx7::TargetKey(target)));
            }
        }
        Json row = {
            {"name", std::string(entry.name())},
            {"export", std::string(entry.exportName)},
            {"family", std::string(kvx7::FamilyWord(entry.family))},
            {"target", std::string(kvx7::TargetWord(entry.target))},
            {"targets", targets},
            {"access", std::string(kvx7::AccessWord(entry.access))},
            {"type", std::string(kvx7::ValueTypeWord(entry.type))},
        };
        if (entry.type == kvx7::ValueType::Decimal) {
            row["decimals"] = entry.decimals;
        }
        // A memory copy consists of several numbers with limits of their own, so it lists its
        // parts in place of one "min" and "max".
        if (entry.type == kvx7::ValueType::MemoryCopy) {
            Json parts = Json::array();
            for (const kvx7::MemoryCopyPart& part : kvx7::kMemoryCopyParts) {
                Json partJson = {{"name", std::string(part.name)}, {"min", part.minimum}, {"max", part.maximum}};
                AddMeanings(partJson, kvx7::MeaningsOf(entry, part.name));
                parts.push_back(partJson);
            }
            row["parts"] = parts;
        } else {
            row["min"] = LimitJson(entry, entry.minimum);
            row["max"] = LimitJson(entry, entry.maximum);
            AddMeanings(row, kvx7::MeaningsOf(entry));
        }
        row["range"] = kvx7::RangeText(entry);
        row["backup"] = entry.backup;
        entries.push_back(row);
    }
    return {{"format", "kvx7-catalogue"}, {"version", 1}, {"entries", entries}};
}

// ---- Requests ------------------------------------------------------------------------------------------
std::string Lower(std::string_view text) {
    std::string lower(text);
    // tolower() is defined only for values of unsigned char and EOF; a plain char above 127 could
    // arrive negative, hence the parameter's type.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Splits both the request's path and the patterns of kRoutes, so both follow the same rule: empty
// pieces vanish, and "settings/" equals "settings".
std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start < path.size()) {
        // Without min() a missing slash would give npos, and adding 1 to that would wrap start to
        // 0 and repeat the loop for ever.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            segments.emplace_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return segments;
}

// A whole number from a query parameter; fallback when absent.
uint32_t QueryNumber(const Request& request, const std::string& key, uint32_t fallback, const std::string& operation) {
    const auto found = request.query.find(key);
    if (found == request.query.end()) {
        return fallback;
    }
    uint32_t value = 0;
    const std::string& text = found->second;
    // from_chars takes no blanks and no sign for an unsigned type, and it stops at the first
    // character that does not belong to the number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must have been used: "12x" parses as 12 but leaves end before the x.
    // "4294967296" is refused as out of range and does not wrap.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        Refuse(400, operation, "'" + key + "' must be a whole number, not '" + ShortText(text) + "'");
    }
    return value;
}

// The fallback stands only for an absent parameter; one that is present but empty, as in "rate=",
// returns the empty text and is left to the caller's check.
std::string QueryText(const Request& request, const std::string& key, const std::string& fallback) {
    const auto found = request.query.find(key);
    return found == request.query.end() ? fallback : found->second;
}

// Compares without leaking the length of a matching prefix through the time taken.
bool SameSecret(std::string_view a, std::string_view b) {
    // A difference in length is recorded first and not returned at once, so the loop below still
    // runs.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Differences are gathered with OR and no early exit. Where a is longer than b a 0 is
        // compared instead, which keeps the index within b; the number of rounds depends on the
        // length of a alone.
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    }
    return difference == 0;
}

// Takes the value of the first cookie with this name from a Cookie header such as "a=1; b=2", or
// an empty text when there is none.
std::string CookieValue(const std::string& cookies, std::string_view name) {
    std::size_t start = 0;
    while (start < cookies.size()) {
        const std::size_t end = std::min(cookies.find(';', start), cookies.size());
        std::string_view pair(cookies.data() + start, end - start);
        // Browsers put a blank after each semicolon; left in place it would become part of the
        // name.
        while (!pair.empty() && pair.front() == ' ') {
            pair.remove_prefix(1);
        }
        // The character after the name must be "=". Otherwise a search for "kvx7-token-80" would
        // also accept "kvx7-token-8077=...".
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        start = end + 1;
    }
    return {};
}

// Named for the port: browsers keep cookies by host alone, so two instances on one machine
// would otherwise overwrite each other's token.
std::string TokenCookie(uint16_t port) { return "kvx7-token-" + std::to_string(port); }

// ---- Routes --------------------------------------------------------------------------------------------
struct Context {
    // References, not copies: a Context must not outlive the handle() call that built it.
    const Request& request;
    const std::vector<std::string>& segments;
    // nullptr while the controllers are listed; handle() sets it before it calls a handler of
    // kRoutes.
    ControllerWorker* worker;  // for routes under /api/v1/controllers/SERIAL
    // Stays null for routes that are not writes.
    Json body;                 // the parsed body of a write
};

// Puts a row's value into an object of rows by name: the value itself for a row of the whole
// controller, else under the target's key.
void Place(Json& rows, const kvx7::Entry& entry, kvx7::Target target, const Json& value) {
    if (entry.target == kvx7::TargetKind::None) {
        rows[std::string(entry.name())] = value;
    } else {
        // Indexing creates the inner object when the first target is placed; further targets are
        // added to it, which gives a form like {"row": {"1": ..., "2": ...}}.
        rows[std::string(entry.name())][std::string(kvx7::TargetKey(target))] = value;
    }
}

// The library file's version, or "unknown" when it cannot tell.
std::string LibraryVersion() {
    // The error is swallowed because the version is only an addition to the info and backup
    // answers, which should not fail for want of it.
    try {
        return kvx7::libraryVersion();
    } catch (const kvx7::Error&) {
        return "unknown";
    }
}

// Reads every readable row of a family at each of its targets, in one run on the worker.
Json ReadFamily(kvx7::Controller& controller, kvx7::Family family, std::vector<std::string>& failed) {
    // Refused rows are added to failed and do not end the read. Callers pass a list that lives
    // outside their task, so it is still there to report once the task is done.
    Json values = Json::object();
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (entry.family != family || !entry.readable()) {
            continue;
        }
        for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
            // Stays null if the read below is refused, so the row keeps its place in the answer
            // with an empty value.
            Json value;
            try {
                value = ValueJson(controller.read(entry, target));
            } catch (const kvx7::Error& error) {
                // A controller that does not answer fails the whole read; a row it refuses is shown empty.
                if (!error.controllerError()) {
                    // Leaves the task through OnController(), which turns it into the answer; the
                    // values read so far are dropped.
                    throw;
                }
                failed.push_back(Label(entry, target) + ": " + error.what());
            }
            Place(values, entry, target, value);
        }
    }
    return values;
}

// Finds the word by walking through the catalogue, so a family exists here only if at least one
// row belongs to it.
std::optional<kvx7::Family> FamilyOf(std::string_view word) {
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (kvx7::FamilyWord(entry.family) == word) {
            return entry.family;
        }
    }
    return std::nullopt;
}

// "point 5" or "points 1 to 200", as kvx7ctl names them.
std::string PointRange(uint32_t from, uint32_t to) {
    return from == to ? "point " + std::to_string(from) : "points " + std::to_string(from) + " to " + std::to_string(to);
}

Json StatusJson(const kvx7::BufferStatus& status) {
    constexpr std::string_view states[] = {"stopped", "waiting for the trigger", "storing", "stopped by itself"};
    // A state of 4 or more has no text and gets an empty one, which keeps the index within the
    // four entries of states; the number itself is sent unchanged.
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

const LimitSet& LimitSetOf(std::string_view name, const std::string& operation) {
    // Exact names only, compared in the library's own table, so the reference returned points at
    // that table.
    for (const LimitSet& set : kvx7::kLimitDataSets) {
        if (set.name == name) {
            return set;
        }
    }
    Refuse(404, operation, "no set of limit data named '" + ShortText(name) + "'");
}

// ---- Backup files (kvx7ctl's format, frontend/backup_format.h) -----------------------------------------
using kvx7front::backup::Saved;

// The settings of a backup file, checked whole; the problems found, each naming its place.
std::vector<Saved> LoadBackup(const Json& file, std::vector<std::string>& problems) {
    // Values keep the page's names and texts ("out-span OUT1: a decimal number is needed ...").
    const auto place = [](const std::string&, const kvx7::Entry& entry, kvx7::Target target) { return Label(entry, target); };
    // Read() is given the same check that single writes use, so a file cannot bring in a value
    // that PUT would refuse. It is also given the wording for the places it names in its problems.
    kvx7front::backup::Contents contents = kvx7front::backup::Read(file, ValueFromJson, problems, place);
    // The page restores the active memory alone; a file of all memories or limit data is read
    // whole by kvx7ctl, not in part here.
    for (const char* key : {"memories", "limits"}) {
        // The key alone is enough to refuse the file, even if its settings are all good, because
        // callers treat any entry in problems as a refusal.
        if (file.is_object() && file.contains(key)) {
            problems.push_back("\"" + std::string(key) + "\": kvx7-web restores the active memory's settings only; restore this file with kvx7ctl");
        }
    }
    // The move is written out because a member of a local object, unlike the object itself, is not
    // moved by a plain return.
    return std::move(contents.settings);
}

struct Difference {
    // Points into the list given to Differences(), which must stay alive and unchanged as long as
    // the difference is used.
    const Saved* saved;
    // What the controller held when it was compared, before any write of a restore.
    kvx7::Value held;
};

// "controller" is the value held at the time of comparison. For a setting that Restore() has
// written it therefore shows the old value, and "file" the new one.
Json DifferenceJson(const Difference& difference) {
    const Saved& saved = *difference.saved;
    return {{"name", std::string(saved.entry->name())},
            {"target", std::string(kvx7::TargetKey(saved.target))},
            {"label", Label(*saved.entry, saved.target)},
            {"file", ValueJson(saved.value)},
            {"controller", ValueJson(difference.held)}};
}

// Asks the controller once for each saved setting and keeps those that differ. Nothing is caught
// here, so a single failed read ends the whole comparison; in Restore() that happens before the
// first write.
std::vector<Difference> Differences(kvx7::Controller& controller, const std::vector<Saved>& saved) {
    std::vector<Difference> differences;
    for (const Saved& each : saved) {
        kvx7::Value held = controller.read(*each.entry, each.target);
        if (!kvx7::SameValue(held, each.value)) {
            // The reference each is bound to the element of saved itself, so its address stays
            // valid after the loop.
            differences.push_back({&each, std::move(held)});
        }
    }
    return differences;
}

// Collects the problems of the whole file before it refuses, so someone correcting a file sees
// them together and not one per attempt. Without problems the checked settings are returned.
std::vector<Saved> BackupOrRefuse(const Json& file, const std::string& operation) {
    std::vector<std::string> problems;
    std::vector<Saved> saved = LoadBackup(file, problems);
    if (!problems.empty()) {
        Problem problem = Refused(400, operation, "the file is not a backup that can be restored (" + std::to_string(problems.size()) +
                                                      (problems.size() == 1 ? " problem)" : " problems)"));
        // The count stands in the message and the texts go into the body as a list.
        problem.extra["problems"] = problems;
        throw Failure{problem};
    }
    return saved;
}

// ---- The handlers -------------------------------------------------------------------------------------
// The last segment of .../settings/NAME, .../limits/SET, .../memory/ACTION.
std::string PathTail(const Context& context) { return context.segments.size() > 5 ? context.segments[5] : ""; }

// Builds the list from what the workers report about themselves, without running a task, so a
// controller with an error still appears, with that error beside it.
Response ListControllers(Context&, const std::vector<std::unique_ptr<ControllerWorker>>& workers) {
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
    // Serial number and active memory are read in one task; the library's version and the link's
    // state are added afterwards and need no task.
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
    // A missing parameter arrives here as an empty word, is not found and gets the same refusal as
    // a wrong one.
    const std::optional<kvx7::Family> family = FamilyOf(word);
    if (!family) {
        Refuse(400, "get settings",
               "'family' must be head, output, state, common, system, memory, buffering or link, not '" + ShortText(word) + "'");
    }
    std::vector<std::string> failed;
    // failed and the family are captured by reference, which is possible because both outlive the
    // call.
    Json values = OnController(*context.worker, operation, [&](kvx7::Controller& controller) { return ReadFamily(controller, *family, failed); });
    return JsonResponse(200, {{"family", word}, {"values", values}, {"failed", failed}});
}

Response GetSetting(Context& context) {
    const kvx7::Entry& entry = EntryOf(PathTail(context), "get " + PathTail(context));
    const auto found = context.request.query.find("target");
    // A query value is always text, so output 1 arrives as "1" and takes the text branch of
    // TargetOf(); without the parameter key is null and counts as not given.
    const Json key = found == context.request.query.end() ? Json() : Json(found->second);
    const kvx7::Target target = TargetOf(entry, &key, "get " + std::string(entry.name()));
    const std::string operation = "get " + Label(entry, target);
    // Tested after the target so that the refusal can name the row together with its target.
    if (!entry.readable()) {
        Refuse(400, operation, std::string(entry.name()) + " cannot be read");
    }
    const kvx7::Value value = OnController(*context.worker, operation, [&](kvx7::Controller& controller) { return controller.read(entry, target); });
    return JsonResponse(200, {{"name", std::string(entry.name())}, {"target", std::string(kvx7::TargetKey(target))}, {"value", ValueJson(value)}});
}

// Returns nullptr both for a body that is no object and for a missing key, so callers need no test
// of their own. A key holding null does return a pointer. The pointer leads into body and must not
// outlive it.
const Json* Member(const Json& body, const char* key) { return body.is_object() && body.contains(key) ? &body[key] : nullptr; }

// A write of a setting (PUT .../settings/NAME) or an action (POST .../actions/NAME): checked
// whole before the worker sends anything; a setting is read back to show what the controller kept.
Response WriteRow(Context& context, bool action) {
    // Starts the operation's name in each message of this handler: "set" for a setting, "run" for
    // an action.
    const std::string verb = action ? "run " : "set ";
    const kvx7::Entry& entry = EntryOf(PathTail(context), verb + PathTail(context));
    if (!context.body.is_object()) {
        Refuse(400, verb + std::string(entry.name()), "the body must be an object {\"target\": ..., \"value\": ...}");
    }
    const kvx7::Target target = TargetOf(entry, Member(context.body, "target"), verb + std::string(entry.name()));
    const std::string operation = verb + Label(entry, target);
    // Holds both ways: an action sent to the settings address and a setting sent to the actions
    // address are each refused, and the reason names the right address.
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
    const std::optional<kvx7::Value> value = ValueFromJson(entry, *json, problem);
    if (!value) {
        Problem refused = Refused(400, operation, problem);
        refused.extra["range"] = kvx7::RangeText(entry);
        // A memory copy has limits for each part and no single pair, so for it only the range text
        // is sent.
        if (entry.type != kvx7::ValueType::MemoryCopy) {
            refused.extra["min"] = LimitJson(entry, entry.minimum);
            refused.extra["max"] = LimitJson(entry, entry.maximum);
        }
        throw Failure{refused};
    }
    Json reply = {{"name", std::string(entry.name())}, {"target", std::string(kvx7::TargetKey(target))}, {"written", ValueJson(*value)}};
    // Write and read back share one task. A row that cannot be read, as an action may be, gives
    // nothing here and "value" becomes null.
    const std::optional<kvx7::Value> kept = OnController(*context.worker, operation, [&](kvx7::Controller& controller) {
        controller.write(entry, target, *value);
        return entry.readable() ? std::optional<kvx7::Value>(controller.read(entry, target)) : std::nullopt;
    });
    reply["value"] = kept ? ValueJson(*kept) : Json();
    // What was sent beside what was written and kept: a value with more decimals than the wire
    // or the controller keeps says that it was rounded.
    reply["sent"] = *json;
    // True if either step changed the number: from sent to written, or from written to kept. The
    // JSON library compares numbers by value, so 2 against 2.0 does not count as rounded.
    reply["rounded"] = reply["written"] != *json || (kept && reply["value"] != reply["written"]);
    return JsonResponse(200, reply);
}

Response GetMeasurement(Context& context) {
    const kvx7::Measurement measurement = OnController(*context.worker, "measure", [](kvx7::Controller& controller) { return controller.measure(); });
    return JsonResponse(200, {{"outputs", OutputsJson(measurement)}});
}

Response OpenStream(Context& context) {
    // Kept as text so that a wrong value can be quoted in the refusal as it was given.
    const std::string text = QueryText(context.request, "rate", "10");
    double rate = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // from_chars reads "inf" and "nan" as numbers too. NaN would pass both limit comparisons, as
    // each is false for it, so the finite test has to be there.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(rate) || rate < kMinStreamRate || rate > kMaxStreamRate) {
        // to_string() writes six decimals, and the first three characters keep one of them: 0.5
        // becomes "0.500000" and then "0.5".
        Refuse(400, "stream", "'rate' must be " + std::to_string(kMinStreamRate).substr(0, 3) + " to " + std::to_string(static_cast<int>(kMaxStreamRate)) +
                                  " updates a second, not '" + ShortText(text) + "'");
    }
    Response response;
    response.contentType = "text/event-stream";
    // The body stays empty; the updates reach the client through this subscription, made at the
    // rate checked above.
    response.stream = context.worker->subscribe(rate);
    return response;
}

Response GetMemory(Context& context) {
    const uint32_t active = OnController(*context.worker, "memory", [](kvx7::Controller& controller) { return controller.activeMemory(); });
    return JsonResponse(200, {{"active", active}});
}

// A whole number of a body, checked against limits before anything is sent.
uint32_t BodyNumber(const Json& body, const char* key, uint32_t minimum, uint32_t maximum, const std::string& operation) {
    // A body that is no object gives nullptr as well and is refused like a missing key; only a key
    // that is there has its value quoted in the reason.
    const Json* json = Member(body, key);
    bool whole = false;
    const std::optional<uint32_t> number = json != nullptr ? WholeValue(*json, whole) : std::nullopt;
    if (!number || *number < minimum || *number > maximum) {
        Problem refused = Refused(400, operation, "\"" + std::string(key) + "\" must be a whole number " + std::to_string(minimum) + " to " +
                                                      std::to_string(maximum) + (json ? ", not " + ShortJson(*json) : ""));
        // Sent as fields besides the text, so that a client can show the limits without parsing
        // the message.
        refused.extra["min"] = minimum;
        refused.extra["max"] = maximum;
        throw Failure{refused};
    }
    return *number;
}

Response MemoryAction(Context& context) {
    const std::string what = PathTail(context).empty() ? "" : context.segments.back();
    const std::string operation = "memory " + what;
    if (what == "change") {
        // In each branch all numbers are read before OnController() is called, so a bad second
        // number stops the request before the controller is asked for anything.
        const uint32_t memory = BodyNumber(context.body, "memory", 0, 15, operation);
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.changeMemory(memory); });
    } else if (what == "copy") {
        const uint32_t from = BodyNumber(context.body, "from", 0, 15, operation);
        const uint32_t to = BodyNumber(context.body, "to", 0, 15, operation);
        const uint32_t part = BodyNumber(context.body, "what", 0, 2, operation);
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.copyMemory(from, to, part); });
    } else if (what == "save") {
        const uint32_t part = BodyNumber(context.body, "what", 0, 2, operation);
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.saveMemory(part); });
    } else {
        Refuse(404, operation, "the memory actions are change, copy and save");
    }
    // Read after the action's own task has returned, so the answer shows the memory that is active
    // now, for a copy or a save as well.
    const uint32_t active = OnController(*context.worker, operation, [](kvx7::Controller& controller) { return controller.activeMemory(); });
    return JsonResponse(200, {{"active", active}});
}

// The rows a buffer configuration may write, by the catalogue's names.
constexpr std::string_view kBufferConfigRows[] = {"buffering-mode", "buffering-type", "buffering-rate", "buffer-store-num",
                                                  "buffer-sample-trigger-store-num", "buffer-trigger-point", "buffer-trigger-delay",
                                                  "buffer-event-condition", "buffer-self-stop"};

Response ConfigureBuffer(Context& context) {
    const std::string operation = "buffer configure";
    if (!context.body.is_object()) {
        Refuse(400, operation, "the body must be an object of settings by name");
    }
    kvx7::BufferingSettings settings;
    // Runs parallel to kBufferConfigRows: the same index names the same setting, so
    // "buffer-trigger-delay", at index 6, goes to triggerDelay. Index 7 is the event condition,
    // which has a value per output and no single field. A new row must be added to both lists at
    // the same position.
    std::optional<uint32_t>* fields[] = {&settings.mode, &settings.type, &settings.rate, &settings.storeNum, &settings.sampleTriggerStoreNum,
                                         &settings.triggerPoint, &settings.triggerDelay, nullptr, &settings.selfStop};
    for (const auto& [name, json] : context.body.items()) {
        // The list, not the catalogue, decides what may be set here: another row that exists and
        // can be written is still refused.
        const auto row = std::find(std::begin(kBufferConfigRows), std::end(kBufferConfigRows), name);
        if (row == std::end(kBufferConfigRows)) {
            Refuse(400, operation, "'" + ShortText(name) + "' is not a buffer setting");
        }
        // The names in the list must be in the catalogue as well, otherwise this line answers 404.
        const kvx7::Entry& entry = EntryOf(name, operation);
        std::string problem;
        if (entry.target == kvx7::TargetKind::Out) {
            if (!json.is_object()) {
                Refuse(400, operation, name + ": an object of outputs {\"1\": ..., \"2\": ...} is needed");
            }
            for (const auto& [key, each] : json.items()) {
                const kvx7::Target* target = kvx7::FindTarget(entry.target, key);
                // Checked for each key, so an unknown output refuses the whole request, though
                // others in the object may be right.
                if (target == nullptr) {
                    Refuse(400, operation, name + ": no output '" + ShortText(key) + "'");
                }
                const std::optional<kvx7::Value> value = ValueFromJson(entry, each, problem);
                if (!value) {
                    Refuse(400, operation, Label(entry, *target) + ": " + problem);
                }
                // Stored under the output's selector. std::get() needs a value of the whole number
                // kind, so rows allowed here must be of type Integer or Count; another type would
                // throw and end as a 500.
                settings.eventCondition[target->selector] = std::get<uint32_t>(*value);
            }
            // Must skip the assignment below, whose pointer is null for the event condition.
            continue;
        }
        const std::optional<kvx7::Value> value = ValueFromJson(entry, json, problem);
        if (!value) {
            Refuse(400, operation, name + ": " + problem);
        }
        *fields[row - std::begin(kBufferConfigRows)] = std::get<uint32_t>(*value);
    }
    std::vector<std::string> failed;
    // Reached only when the complete body has been checked, so one wrong setting means that none
    // is sent. The family is read back in the same task to show what the controller holds
    // afterwards.
    const Json values = OnController(*context.worker, operation, [&](kvx7::Controller& controller) {
        controller.configureBuffering(settings);
        return ReadFamily(controller, kvx7::Family::Buffering, failed);
    });
    return JsonResponse(200, {{"values", values}, {"failed", failed}});
}

Response BufferStatus(Context& context) {
    const kvx7::BufferStatus status = OnController(*context.worker, "buffer status", [](kvx7::Controller& controller) { return controller.bufferStatus(); });
    return JsonResponse(200, StatusJson(status));
}

// Serves two routes and tells them apart by the last segment. kRoutes lets only "start" and "stop"
// through, so whatever is not "start" is a stop.
Response BufferStartStop(Context& context) {
    const bool start = context.segments.back() == "start";
    const std::string operation = start ? "buffer start" : "buffer stop";
    const kvx7::BufferStatus status = OnController(*context.worker, operation, [&](kvx7::Controller& controller) {
        // The status is read in the same task, right after the command, so the answer describes
        // the buffer as it is after starting or stopping.
        start ? controller.startBuffering() : controller.stopBuffering();
        return controller.bufferStatus();
    });
    return JsonResponse(200, StatusJson(status));
}

// Works in three steps: the parameters are checked, one task reads the final data point and then
// the data, and after the task the range is judged again to choose between a refusal and the
// answer as JSON or CSV.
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
    // Compared exactly, so "Binary" is refused.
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
    // Left empty without "to", which later means up to the final data point. The 0 passed as
    // fallback is not used, since the key is known to be there.
    const std::optional<uint32_t> asked = request.query.contains("to") ? std::optional(QueryNumber(request, "to", 0, label)) : std::nullopt;
    const uint32_t chunk = QueryNumber(request, "chunk", 1000, label);
    // Refuses what is wrong whatever the buffer holds, before the controller is asked: from=5 with
    // to=3, for example, or a chunk of 0.
    if (first < 1 || (asked && (*asked < first || *asked > 99999)) || chunk < 1 || chunk > 99999) {
        Refuse(400, label, "points 'from' to 'to' must be a range within 1 to 99999 and 'chunk' 1 to 99999");
    }
    // The final data point is read first: points that are not all recorded are refused before
    // any data request, as kvx7ctl refuses them.
    uint32_t final = 0;
    uint32_t last = 0;
    // Tells a failure while points were being read from one in the status request before it; only
    // the first has a range of points to name.
    bool fetching = false;
    // Declared outside the task so that the points already read survive an error.
    std::vector<double> values;
    try {
        OnController(
            *context.worker, label,
            [&](kvx7::Controller& controller) {
                final = controller.bufferStatus(*target).finalDataPoint;
                last = asked.value_or(final);
                // Leaves without reading any data. The same three conditions are tested again
                // after the task, where each gets its own refusal.
                if (final == 0 || first > final || last > final) {
                    return;
                }
                kvx7::FetchOptions options;
                options.chunk = chunk;
                // Set just before the request for data, so an error in the status read above
                // leaves it false.
                fetching = true;
                controller.readBuffer(*target, form->second, first, last, values, options);
            },
            "buffer fetch");
    } catch (Failure& failure) {
        // What was read is kept: the points of the chunks before the failed one, which the
        // operation names.
        const uint32_t read = static_cast<uint32_t>(values.size());
        if (fetching) {
            // With from=1, chunk=1000 and 2000 points read of 2500, the failed chunk begins at
            // 2001. min() cuts its end from 3000 to 2500, and the operation names "points 2001 to
            // 2500".
            const uint32_t failed = first + read;
            failure.problem.operation = label + " " + PointRange(failed, std::min(last, failed + chunk - 1));
        }
        Json points = Json::array();
        for (const double value : values) {
            points.push_back(SentDecimal(value));
        }
        // With no point read, "from" and "to" are null, because first + read - 1 would name a
        // point before the range.
        failure.problem.extra["read"] = {{"from", read > 0 ? Json(first) : Json()},
                                         {"to", read > 0 ? Json(first + read - 1) : Json()},
                                         {"points", read},
                                         {"values", points}};
        // Throws the same object again. The Failure was caught by reference, so the additions made
        // above go with it to handle().
        throw;
    }
    const std::string holds = "; the buffer holds " + PointRange(1, final);
    // Used only by the two refusals that need at least one recorded point; an empty buffer is
    // refused before them.
    if (final == 0) {
        Refuse(409, label, "nothing recorded: the final data point is 0");
    }
    if (first > final) {
        Refuse(409, label, "point " + std::to_string(first) + " is not recorded" + holds);
    }
    // With 100 points recorded, a request for 1 to 200 is refused as "points 1 to 200 run past the
    // recorded points; the buffer holds points 1 to 100". It is not shortened to what is there.
    if (last > final) {
        Refuse(409, label, PointRange(first, last) + " run past the recorded points" + holds);
    }
    Response response;
    if (format == "csv") {
        std::string csv = "point,value\n";
        // An estimate of the size that spares repeated growth of the text, not a limit on it.
        csv.reserve(values.size() * 20);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // values starts at the first requested point, so row i belongs to point first + i.
            csv += std::to_string(first + i) + "," + kvx7::FormatMillionths(kvx7::ToMillionths(values[i])) + "\n";
        }
        response.contentType = "text/csv";
        response.body = std::move(csv);
        // Has the browser save the answer as a file, named after the controller and the output.
        response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + context.worker->serial() + "-out" + out + ".csv\"");
        return response;
    }
    Json points = Json::array();
    for (const double value : values) {
        points.push_back(SentDecimal(value));
    }
    // "to" is the last point in fact read, which tells a client that sent no "to" where the data
    // ends.
    return JsonResponse(200, {{"out", out}, {"form", formWord}, {"from", first}, {"to", last}, {"values", points}});
}

Response GetLimits(Context& context) {
    const LimitSet& set = LimitSetOf(PathTail(context), "limits " + PathTail(context));
    const std::string operation = "limits " + std::string(set.name);
    // Without parameters the whole set is read, from point 1 to kLimitPoints.
    const uint32_t first = QueryNumber(context.request, "from", 1, operation);
    const uint32_t last = QueryNumber(context.request, "to", kLimitPoints, operation);
    // Checked before the task, so a reversed range such as 10 to 5 does not reach the controller.
    if (first < 1 || last > kLimitPoints || first > last) {
        Refuse(400, operation, "points 'from' to 'to' must be a range within 1 to 96000");
    }
    const std::vector<double> values =
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { return controller.readLimitData(set.which, first, last); });
    // The first entry of "values" belongs to point "from", and the others follow without gaps.
    return JsonResponse(200, {{"set", std::string(set.name)}, {"from", first}, {"to", last}, {"values", values}});
}

Response PutLimits(Context& context) {
    const LimitSet& set = LimitSetOf(PathTail(context), "write limits " + PathTail(context));
    const std::string operation = "write limits " + std::string(set.name);
    // Its upper limit also protects the subtraction below: first is never above kLimitPoints, so
    // kLimitPoints - first + 1 is at least 1 and cannot wrap.
    const uint32_t first = BodyNumber(context.body, "first", 1, kLimitPoints, operation);
    const Json* json = Member(context.body, "values");
    // The points from first to the end of the set are the most that fit; starting at the last
    // point leaves room for one value.
    if (json == nullptr || !json->is_array() || json->empty() || json->size() > kLimitPoints - first + 1) {
        Refuse(400, operation, "\"values\" must be an array of 1 to " + std::to_string(kLimitPoints - first + 1) + " numbers");
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < json->size(); ++i) {
        const Json& each = (*json)[i];
        // The type is tested first, since get() throws for something that is no number. A number
        // that FormatDecimalText() cannot write is refused too, and the point is named by its own
        // number, not by its place in the array.
        if (!each.is_number() || !kvx7::FormatDecimalText(each.get<double>())) {
            Refuse(400, operation, "the value of point " + std::to_string(first + i) + " must be a number -999.999999 to 999.999999");
        }
        values.push_back(each.get<double>());
    }
    // Runs only after all values have passed, so a bad one in the middle leaves the set untouched.
    OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.writeLimitData(set.which, first, values); });
    // Three values from point 10 on are reported as 10 to 12.
    return JsonResponse(200, {{"set", std::string(set.name)}, {"from", first}, {"to", first + values.size() - 1}});
}

Response GetBackup(Context& context) {
    // Serial number, active memory and settings are read in one task, so they belong to the same
    // run on the controller. The callback catches nothing itself, unlike ReadFamily(), which lists
    // refused rows.
    Json file = OnController(*context.worker, "backup", [&](kvx7::Controller& controller) {
        Json head = kvx7front::backup::NewFile("", controller.serial(), controller.activeMemory());
        head["settings"] = kvx7front::backup::WriteSettings(kvx7front::backup::Scope::Any, [&](const kvx7::Entry& entry, kvx7::Target target) {
            return ValueJson(controller.read(entry, target));
        });
        return head;
    });
    file["library"] = LibraryVersion();
    Response response;
    // Indented and ended with a newline, as the answer is meant to be kept as a file that people
    // can read.
    response.body = Dump(file, 2) + "\n";
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + context.worker->serial() + "-backup.json\"");
    return response;
}

// The serial number a backup file names, for people to compare with the controller's; null
// when the file names none.
Json FileSerial(const Json& file) {
    const Json* serial = Member(file, "serial");
    // A serial number of another type, such as a plain number, is treated as if the file named
    // none.
    return serial != nullptr && serial->is_string() ? *serial : Json();
}

Response RestorePreview(Context& context) {
    // The file is checked before the controller is asked. The list must stay alive for the whole
    // function, because each Difference points into it.
    const std::vector<Saved> saved = BackupOrRefuse(context.body, "restore preview");
    Json changes = Json::array();
    std::string serial;
    const std::size_t unchanged = OnController(*context.worker, "restore preview", [&](kvx7::Controller& controller) {
        serial = controller.serial();
        const std::vector<Difference> differences = Differences(controller, saved);
        // Turned into JSON inside the task, while the list of differences still exists.
        for (const Difference& difference : differences) {
            changes.push_back(DifferenceJson(difference));
        }
        return saved.size() - differences.size();
    });
    // "changes" and "unchanged" add up to "settings": with 40 settings of which 3 differ, 37 are
    // unchanged. Both serial numbers are sent and a mismatch is not refused here.
    return JsonResponse(200, {{"changes", changes}, {"unchanged", unchanged}, {"settings", saved.size()}, {"serial", serial},
                              {"file-serial", FileSerial(context.body)}});
}

// Writes only the settings that differ and goes on after single refusals. The answer lists what
// was written and what failed, so a partly restored controller can be told from a complete one.
Response Restore(Context& context) {
    const std::vector<Saved> saved = BackupOrRefuse(context.body, "restore");
    Json written = Json::array();
    Json failed = Json::array();
    std::size_t unchanged = 0;
    std::string serial;
    OnController(*context.worker, "restore", [&](kvx7::Controller& controller) {
        serial = controller.serial();
        // All reading is done before the first write, so writing a setting cannot influence what
        // the later ones are compared with.
        const std::vector<Difference> differences = Differences(controller, saved);
        unchanged = saved.size() - differences.size();
        // Counts errors that were not the controller's own reply. Only a successful write sets it
        // back to 0; a refusal leaves it as it is.
        unsigned silentInARow = 0;
        for (const Difference& difference : differences) {
            const Saved& each = *difference.saved;
            try {
                controller.write(*each.entry, each.target, each.value);
                // Comes after the write, so a setting whose write threw is not listed as written.
                written.push_back(DifferenceJson(difference));
                silentInARow = 0;
            } catch (const kvx7::Error& error) {
                // The controller's refusal of one value is reported and the rest go on; a
                // controller that stopped answering ends the restore.
                if (!error.controllerError() && ++silentInARow >= 3) {
                    // Leaves the task, and OnController() turns it into a problem; the lists
                    // gathered so far are not part of that answer.
                    throw;
                }
                // The first and second silent errors are listed here as well, like the refusals.
                Json row = DifferenceJson(difference);
                row["error"] = error.what();
                failed.push_back(row);
            }
        }
    });
    const bool complete = failed.empty();
    // An incomplete restore is answered with 502, but the body has the same form as a complete
    // one, so a client should read it in both cases.
    return JsonResponse(complete ? 200 : 502, {{"complete", complete},
                                                    {"written", written},
                                                    {"failed", failed},
                                                    {"unchanged", unchanged},
                                                    {"serial", serial},
                                                    {"file-serial", FileSerial(context.body)}});
}

// One row of the table below. The order of rows matters only if two patterns match the same path
// and method, as the first match answers.
struct Route {
    std::string_view method;
    std::string_view pattern;  // segments after /api/v1; '*' matches one segment
    // The lambdas in the table convert to this type because they capture nothing; they exist to
    // give WriteRow() its second argument.
    Response (*handler)(Context&);
    // Handlers marked true may count on context.body holding parsed JSON, though not on its being
    // an object.
    bool write;
};

// Every route of the API, under /api/v1/controllers/SERIAL.
constexpr Route kRoutes[] = {
    {"GET", "", GetInfo, false},
    {"GET", "settings", GetSettings, false},
    {"GET", "settings/*", GetSetting, false},
    {"PUT", "settings/*", [](Context& c) { return WriteRow(c, false); }, true},
    {"POST", "actions/*", [](Context& c) { return WriteRow(c, true); }, true},
    {"GET", "measurement", GetMeasurement, false},
    {"GET", "stream", OpenStream, false},
    {"GET", "memory", GetMemory, false},
    {"POST", "memory/*", MemoryAction, true},
    {"PUT", "buffer/config", ConfigureBuffer, true},
    {"GET", "buffer/status", BufferStatus, false},
    {"POST", "buffer/start", BufferStartStop, true},
    {"POST", "buffer/stop", BufferStartStop, true},
    {"GET", "buffer/data", BufferData, false},
    {"GET", "limits/*", GetLimits, false},
    {"PUT", "limits/*", PutLimits, true},
    {"GET", "backup", GetBackup, false},
    {"POST", "restore/preview", RestorePreview, true},
    {"POST", "restore", Restore, true},
};

bool Matches(std::string_view pattern, const std::vector<std::string>& segments, std::size_t from) {
    const std::vector<std::string> parts = Segments(pattern);
    // Unsigned subtraction: the caller has to make sure that from is not larger than the number of
    // segments.
    if (segments.size() - from != parts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] != "*" && parts[i] != segments[from + i]) {
            return false;
        }
    }
    return true;
}

// PATCH and DELETE have no route, but they count as writes so that the cross-site checks in
// handle() cover them before they are refused.
bool IsWrite(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE"; }

// The Host header's name and port: "127.0.0.1:8077", "[::1]:8077", "localhost".
std::optional<std::pair<std::string, uint16_t>> SplitHost(std::string_view host) {
    std::string_view name = host;
    std::string_view port;
    // An IPv6 address contains colons itself, so its port can only be looked for after the closing
    // bracket. The brackets stay in the name, and the list of hosts has to spell it the same way.
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        name = host.substr(0, close + 1);
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            // Only a port may follow the bracket; "[::1]x" is malformed.
            if (rest[0] != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    // HTTP's standard port, used when the header names none; "localhost" and "localhost:" both
    // give 80.
    uint16_t number = 80;
    if (!port.empty()) {
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        // Parsed into 16 bits, so 70000 is refused as out of range and does not wrap to another
        // port; "80x" fails because characters are left over.
        if (error != std::errc() || end != port.data() + port.size()) {
            return std::nullopt;
        }
    }
    // A header such as ":8077" has a port but no name.
    if (name.empty()) {
        return std::nullopt;
    }
    // Host names do not depend on case. The constructor lowers the configured ones too, so
    // handle() can compare them directly.
    return std::pair{Lower(name), number};
}

}  // namespace

// The callers here pass lower-case names. nullptr means absent, which differs from a header that
// is there but empty.
const std::string* Request::header(std::string_view name) const {
    const auto found = headers.find(std::string(name));
    return found == headers.end() ? nullptr : &found->second;
}

// Returns the response that Refuse() would lead to, for callers outside handle(), where no one
// would catch a Failure.
Response RefusalResponse(int status, const std::string& operation, const std::string& detail) {
    return ProblemResponse(Refused(status, operation, detail));
}

// Carries no library result, so those fields are null, and the message is the plain detail. The
// waiting time is given twice: for people in the hint, for programs in the Retry-After header.
Response BusyResponse(const std::string& operation, const std::string& detail, int retryAfterSeconds) {
    Problem problem;
    problem.status = 503;
    problem.operation = operation;
    problem.message = detail;
    problem.detail = detail;
    problem.hint = "try again in " + std::to_string(retryAfterSeconds) + " s";
    Response response = ProblemResponse(problem);
    response.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
    return response;
}

// Gives requests that the HTTP server turned away by itself, before handle() saw them, the same
// JSON form as the service's own refusals.
Response ServerRefusal(int status, const std::string& method, const std::string& path) {
    // The method is empty when the request could not be read that far; the path is shortened
    // because it may be of any length.
    const std::string operation = method.empty() ? "request" : method + " " + ShortText(path);
    switch (status) {
    case 413:
        return RefusalResponse(413, operation, TooLargeText());
    case 414:
        return RefusalResponse(414, operation, "the address is too long");
    case 400:
        return RefusalResponse(400, operation, "the request could not be read: a malformed request line or header, or a header too long");
    case 404:  // the server carries every path of the methods it serves
        return RefusalResponse(405, operation, "method " + method + " is not served");
    default:
        return RefusalResponse(status, operation, "refused by the HTTP server");
    }
}

// default-src 'none' forbids each kind of resource that has no directive of its own here, so a
// page that starts to use a new kind needs a new directive. The policy allows no inline scripts,
// but it does allow style attributes.
const std::vector<std::pair<std::string, std::string>>& SecurityHeaders() {
    // Built once at the first call; the language makes that initialisation safe between threads,
    // and the reference returned stays valid afterwards.
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; style-src-attr 'unsafe-inline'; img-src 'self' data:; connect-src 'self'; "
         "font-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
        {"X-Frame-Options", "DENY"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
    return headers;
}

// Takes over the workers for the life of the service. The host names are lowered once here, since
// SplitHost() lowers the name of each request.
Service::Service(std::vector<std::unique_ptr<ControllerWorker>> workers, Security security, std::vector<Asset> assets)
    : workers_(std::move(workers)), security_(std::move(security)), assets_(std::move(assets)) {
    for (std::string& host : security_.hosts) {
        host = Lower(host);
    }
}

// Linear search by exact serial number. The pointer is only lent, as workers_ keeps the ownership,
// and nullptr means that no such controller is served.
ControllerWorker* Service::find(std::string_view serial) {
    for (const auto& worker : workers_) {
        if (worker->serial() == serial) {
            return worker.get();
        }
    }
    return nullptr;
}

// Entry point of each request. The work is done in a lambda so that a refusal at any depth comes
// back to one place, where it becomes a response and the cookie is decided.
Response Service::handle(const Request& incoming) {
    // HEAD is answered as GET would be; the server sends the headers alone.
    std::optional<Request> asGet;
    if (incoming.method == "HEAD") {
        asGet = incoming;
        asGet->method = "GET";
    }
    // Binds to one of two objects without copying; both live until the function ends.
    const Request& request = asGet ? *asGet : incoming;
    // Set while the token is checked and used only after the answer is known.
    bool setCookie = false;
    // Everything is checked in order, and the first refusal answers.
    const auto respond = [&]() -> Response {
        const std::string operation = request.method + " " + request.path;
        // Against DNS rebinding: only the names this service is reached by, at its port.
        const std::string* host = request.header("host");
        // A request without a Host header, or with one that cannot be read, leaves split empty and
        // is refused like a foreign name.
        const auto split = host ? SplitHost(*host) : std::nullopt;
        if (!split || split->second != security_.port ||
            std::find(security_.hosts.begin(), security_.hosts.end(), split->first) == security_.hosts.end()) {
            Refuse(403, operation, "Host '" + (host ? *host : std::string()) + "' is not one this service is reached by");
        }
        // With no token configured this step is skipped and the host check stands alone.
        if (!security_.token.empty()) {
            std::string given;
            // The first source found is the only one tried: the Authorization header, then the
            // query, then the cookie. A wrong bearer token is not rescued by a valid cookie, while
            // a header of another scheme falls through to the query.
            if (const std::string* authorization = request.header("authorization"); authorization && authorization->starts_with("Bearer ")) {
                // 7 is the length of "Bearer " with its blank.
                given = authorization->substr(7);
            } else if (const auto query = request.query.find("token"); query != request.query.end()) {
                given = query->second;
                // Only a token in the address asks for the cookie, so that the page's later
                // requests can go without it there.
                setCookie = true;
            } else if (const std::string* cookies = request.header("cookie")) {
                given = CookieValue(*cookies, TokenCookie(security_.port));
            }
            if (!SameSecret(given, security_.token)) {
                // Taken back before the refusal, so a wrong token does not lead to a cookie.
                setCookie = false;
                Refuse(401, operation, given.empty() ? "an access token is needed" : "the access token is wrong");
            }
        }
        const bool write = IsWrite(request.method);
        if (write) {
            // Against cross-site requests: a browser names the page that sent a write.
            const std::string* origin = request.header("origin");
            if (origin != nullptr && Lower(*origin) != "http://" + Lower(*host)) {
                Refuse(403, operation, "a write from another site ('" + *origin + "') is refused");
            }
            const std::string* site = request.header("sec-fetch-site");
            // "none" is what browsers send for something the user started directly, not a page.
            // "cross-site" and "same-site" are both refused, the latter because another port on
            // the same host counts as the same site.
            if (site != nullptr && *site != "same-origin" && *site != "none") {
                Refuse(403, operation, "a write from another site (Sec-Fetch-Site: " + *site + ") is refused");
            }
        }
        if (request.body.size() > kMaxBodyBytes) {
            Refuse(413, operation, TooLargeText());
        }
        // HEAD has become GET by now, so this stops methods such as OPTIONS.
        if (request.method != "GET" && request.method != "HEAD" && !write) {
            Refuse(405, operation, "method " + request.method + " is not served");
        }

        const std::vector<std::string> segments = Segments(request.path);
        // The page's files come after the host and token checks too, so they need the token like
        // the API does.
        if (segments.empty() || segments[0] != "api") {
            if (write || request.method != "GET") {
                Refuse(405, operation, "the page's files are read with GET");
            }
            // The query is not part of this comparison, which lets "/?token=..." open the page and
            // set the cookie.
            const std::string path = request.path == "/" ? "/index.html" : request.path;
            for (const Asset& asset : assets_) {
                // Only exact paths of the list are served; nothing is looked up on disk.
                if (asset.path == path) {
                    Response page;
                    page.contentType = std::string(asset.contentType);
                    page.body = std::string(asset.data);
                    return page;
                }
            }
            Refuse(404, operation, "no such page");
        }
        if (segments.size() < 2 || segments[1] != "v1") {
            Refuse(404, operation, "the API is under /api/v1");
        }
        // Comes before the controllers because the catalogue belongs to no single one and needs no
        // worker.
        if (segments.size() == 3 && segments[2] == "catalogue") {
            if (request.method != "GET") {
                Refuse(405, operation, "the catalogue is read with GET");
            }
            return JsonResponse(200, CatalogueJson());
        }
        if (segments.size() >= 3 && segments[2] == "controllers") {
            // Built before the worker is known, with null for worker and body; both are set
            // further down, as far as the route needs them.
            Context context{request, segments, nullptr, Json()};
            if (segments.size() == 3) {
                if (request.method != "GET") {
                    Refuse(405, operation, "the controllers are listed with GET");
                }
                return ListControllers(context, workers_);
            }
            // The case of exactly three segments has returned or thrown above, so index 3 exists.
            context.worker = find(segments[3]);
            if (context.worker == nullptr) {
                Refuse(404, operation, "no controller " + segments[3] + " is served");
            }
            bool pathKnown = false;
            for (const Route& route : kRoutes) {
                // From index 4 on, after the serial number. With only four segments nothing is
                // left to compare, and the empty pattern of GetInfo() matches.
                if (!Matches(route.pattern, segments, 4)) {
                    continue;
                }
                // Decides between the two refusals after the loop: DELETE on "settings/x" finds
                // its path and gives 405, while an unknown path gives 404.
                pathKnown = true;
                if (route.method != request.method) {
                    continue;
                }
                if (route.write) {
                    const std::string* type = request.header("content-type");
                    // Refused before the body is parsed. Parameters after the type are allowed,
                    // since only its beginning is compared.
                    if (type == nullptr || !Lower(*type).starts_with("application/json")) {
                        Refuse(415, operation, "a write needs a JSON body (Content-Type: application/json)");
                    }
                    std::string problem;
                    // On failure problem is worded to follow "the body", which the refusal puts in
                    // front of it.
                    std::optional<Json> body = kvx7front::ReadJson(request.body, problem);
                    if (!body) {
                        Refuse(400, operation, "the body " + problem);
                    }
                    context.body = std::move(*body);
                }
                return route.handler(context);
            }
            Refuse(pathKnown ? 405 : 404, operation, pathKnown ? "method " + request.method + " is not served here" : "no such route");
        }
        Refuse(404, operation, "no such route");
    };
    Response response;
    // Covers respond() alone. Statements after the catch clauses are outside it, so they should
    // not do work that may be refused.
    try {
        response = respond();
    } catch (const Failure& failure) {
        response = ProblemResponse(failure.problem);
    } catch (const std::exception& error) {
        // Nothing the handlers expect: reported, never a crash of the service.
        Problem problem;
        problem.status = 500;
        problem.operation = request.method + " " + request.path;
        problem.message = error.what();
        response = ProblemResponse(problem);
    }
    // A failed request sets no cookie even if its token was right. HttpOnly hides the cookie from
    // scripts, and SameSite=Strict keeps browsers from sending it with requests that other sites
    // start.
    if (setCookie && response.status < 400) {
        response.headers.emplace_back("Set-Cookie", TokenCookie(security_.port) + "=" + security_.token + "; Path=/; HttpOnly; SameSite=Strict");
    }
    return response;
}

}  // namespace kvx7web
