// Service::handle: every request checked in order (http_security.cpp), then routed to its
// handler (handlers.h) or to a file of the page.
#include <algorithm>

#include "handlers.h"
#include "http_errors.h"
#include "http_security.h"
#include "service.h"

namespace kvx7web {

namespace {

using namespace api;

// Empty pieces are dropped, so leading, trailing and doubled slashes do not count: "/api//v1/"
// gives "api" and "v1", and "/" gives an empty list.
std::vector<std::string> Segments(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start < path.size()) {
        // find() returns npos when no slash is left; min() turns that into the end of the path, so
        // the last segment is taken and the loop ends.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) {
            segments.emplace_back(path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return segments;
}

struct Route {
    std::string_view method;
    std::string_view pattern;  // segments after /api/v1; '*' matches one segment
    // A plain function pointer, so a lambda in kRoutes must capture nothing.
    Response (*handler)(Context&);
    // True makes handle() insist on a JSON content type and a parsed body before the handler runs.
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

// from is the index of the first segment to compare. It must not exceed segments.size(), because
// the subtraction below is unsigned; handle() calls this only once there are at least four
// segments.
bool Matches(std::string_view pattern, const std::vector<std::string>& segments, std::size_t from) {
    const std::vector<std::string> parts = Segments(pattern);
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

}  // namespace

// Returns a pointer into the request's own headers, usable as long as the request lives, or
// nullptr when the header is absent.
const std::string* Request::header(std::string_view name) const {
    const auto found = headers.find(std::string(name));
    return found == headers.end() ? nullptr : &found->second;
}

Service::Service(std::vector<std::unique_ptr<ControllerWorker>> workers, Security security, std::vector<Asset> assets)
    : workers_(std::move(workers)), security_(std::move(security)), assets_(std::move(assets)) {
    for (std::string& host : security_.hosts) {
        host = api::Lower(host);
    }
}

// The worker stays owned by workers_; the caller borrows the pointer and must handle nullptr for
// an unknown serial number.
ControllerWorker* Service::find(std::string_view serial) {
    for (const auto& worker : workers_) {
        if (worker->serial() == serial) {
            return worker.get();
        }
    }
    return nullptr;
}

Response Service::handle(const Request& incoming) {
    // HEAD is answered as GET would be; the server sends the headers alone.
    std::optional<Request> asGet;
    if (incoming.method == "HEAD") {
        // The copy is needed because incoming is const. It lives in asGet, outside respond(), so
        // the reference taken below stays valid to the end.
        asGet = incoming;
        asGet->method = "GET";
    }
    const Request& request = asGet ? *asGet : incoming;
    bool setCookie = false;
    // Everything is checked in order, and the first refusal answers.
    const auto respond = [&]() -> Response {
        const std::string operation = request.method + " " + request.path;
        // Comes before the size, method and route checks, so a request refused here gets no answer
        // about which paths exist.
        CheckAccess(request, security_, setCookie);
        const bool write = IsWrite(request.method);
        if (request.body.size() > kMaxBodyBytes) {
            Refuse(413, operation, TooLargeText());
        }
        if (request.method != "GET" && request.method != "HEAD" && !write) {
            Refuse(405, operation, "method " + request.method + " is not served");
        }

        const std::vector<std::string> segments = Segments(request.path);
        if (segments.empty() || segments[0] != "api") {
            if (write || request.method != "GET") {
                Refuse(405, operation, "the page's files are read with GET");
            }
            const std::string path = request.path == "/" ? "/index.html" : request.path;
            for (const Asset& asset : assets_) {
                // The path is compared with a fixed list held in memory and never opened as a file
                // name, so "/../x" is simply a page that is not found.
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
        if (segments.size() == 3 && segments[2] == "catalogue") {
            if (request.method != "GET") {
                Refuse(405, operation, "the catalogue is read with GET");
            }
            return GetCatalogue();
        }
        if (segments.size() >= 3 && segments[2] == "controllers") {
            // Holds references to request and segments, which both outlive the handler call. The
            // worker and the body are filled in below once they are known.
            Context context{request, segments, nullptr, Json()};
            if (segments.size() == 3) {
                if (request.method != "GET") {
                    Refuse(405, operation, "the controllers are listed with GET");
                }
                return ListControllers(workers_);
            }
            context.worker = find(segments[3]);
            if (context.worker == nullptr) {
                Refuse(404, operation, "no controller " + segments[3] + " is served");
            }
            bool pathKnown = false;
            for (const Route& route : kRoutes) {
                // Index 4 skips "api", "v1", "controllers" and the serial number, so the empty
                // pattern matches the controller's own address.
                if (!Matches(route.pattern, segments, 4)) {
                    continue;
                }
                // Remembered before the method is compared: a path that exists under another
                // method ends in 405 and not in 404.
                pathKnown = true;
                if (route.method != request.method) {
                    continue;
                }
                if (route.write) {
                    const std::string* type = request.header("content-type");
                    // Only the start is compared, so "application/json; charset=utf-8" passes too.
                    if (type == nullptr || !Lower(*type).starts_with("application/json")) {
                        Refuse(415, operation, "a write needs a JSON body (Content-Type: application/json)");
                    }
                    std::string problem;
                    std::optional<Json> body = kvx7front::ReadJson(request.body, problem);
                    if (!body) {
                        Refuse(400, operation, "the body " + problem);
                    }
                    context.body = std::move(*body);
                }
                // The first route with both pattern and method matching answers; later rows are
                // not looked at.
                return route.handler(context);
            }
            Refuse(pathKnown ? 405 : 404, operation, pathKnown ? "method " + request.method + " is not served here" : "no such route");
        }
        Refuse(404, operation, "no such route");
    };
    Response response;
    // Refusals leave respond() as thrown Failures and become responses here, so each check above
    // can end the request from any depth.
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
    // A cookie is granted only with a successful answer, and its value is the configured token,
    // not text copied from the request.
    if (setCookie && response.status < 400) {
        response.headers.emplace_back("Set-Cookie", TokenCookie(security_.port) + "=" + security_.token + "; Path=/; HttpOnly; SameSite=Strict");
    }
    return response;
}

}  // namespace kvx7web
