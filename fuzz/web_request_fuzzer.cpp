// kvx7-web's request handling (kvx7web::Service::handle) in front of a virtual controller of
// our driver (the controller model), so that a well-formed request runs its route to the end.
// Whatever comes in, the answer is a status of 200 to 599 with a JSON body (or a page file,
// a CSV file, or a stream); a request with a Host the service is not reached by is refused
// with 403; no request gets past the token check without the right token; a write is never
// carried out without a JSON content type; a body over 1 MiB is refused, one within it is not
// refused as too large; nothing ends in an unexpected exception (500),
// and the virtual controller, which always answers, is never reported gone or silent.
//
// Input: one or more requests, separated by a line "@NEXT@" (at most kMaxRequests, run in
// order on the same service, so a buffer can be started before its data is read). A request
// is its method on the first line, the path with an optional ?query on the second, then
// "name: value" header lines up to an empty line, then the body (up to the end, or to the
// next "@NEXT@" line). In the method, path and headers, "@TOKEN@" stands for the service's
// access token and "@COOKIE@" for the name of its token cookie, so that the fuzzer reaches
// the right token as easily as a wrong one. Path and query are percent-decoded as the HTTP
// server hands them over.
//
// Each input starts on a virtual controller in its model's defaults: after an input whose
// writes reached the controller, the service and its controller are made again (the model
// starts from its defaults at every open); inputs that only read share them. So a run depends
// on its own input alone (and on the time, which the model's signal and recording follow).
// A stream opened is read for one sample, with a bound, and closed.
//
// With KVX7_WEB_FUZZ_TRACE set, each request's outcome is printed (to check the seeds).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "service.h"

namespace {

constexpr std::string_view kSerial = "SIM00001";
constexpr uint16_t kPort = 8077;
constexpr std::string_view kToken = "fz7Tq2LmR9";
constexpr std::string_view kTokenMark = "@TOKEN@";
constexpr std::string_view kCookieMark = "@COOKIE@";
constexpr std::string_view kNextRequest = "\n@NEXT@\n";
constexpr std::size_t kMaxRequests = 8;

[[noreturn]] void Violated(const char* what, const kvx7web::Request& request, const kvx7web::Response& response) {
    std::fprintf(stderr, "invariant violated: %s\n%s %s -> %d %s\n", what, request.method.c_str(), request.path.c_str(), response.status,
                 response.body.substr(0, 300).c_str());
    std::abort();
}

// Header names and the Host header compare without regard to case.
std::string Lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return lower;
}

std::string Replaced(std::string_view text, std::string_view mark, std::string_view by) {
    std::string out;
    for (std::size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark)) {
        out.append(text.substr(0, at)).append(by);
        text.remove_prefix(at + mark.size());
    }
    return out.append(text);
}

// %XX decoded (and '+' as a space in a query), as the HTTP server decodes them.
std::string Decoded(std::string_view text, bool query) {
    const auto hex = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += query && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

std::string_view Line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

kvx7web::Request Parse(std::string_view input, std::string_view cookieName) {
    const auto marked = [&](std::string_view text) { return Replaced(Replaced(text, kTokenMark, kToken), kCookieMark, cookieName); };
    kvx7web::Request request;
    request.method = marked(Line(input));
    const std::string target = marked(Line(input));
    const std::size_t mark = target.find('?');
    request.path = Decoded(std::string_view(target).substr(0, mark), false);
    if (mark != std::string::npos) {
        std::string_view query = std::string_view(target).substr(mark + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const std::size_t equals = pair.find('=');
            request.query.emplace(Decoded(pair.substr(0, equals), true),
                                  equals == std::string_view::npos ? "" : Decoded(pair.substr(equals + 1), true));
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }
    for (std::string_view line = Line(input); !line.empty(); line = Line(input)) {
        const std::size_t colon = line.find(':');
        std::string name = Lowered(line.substr(0, colon));
        std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') {
            value.remove_prefix(1);
        }
        request.headers.emplace(std::move(name), marked(value));
    }
    request.body = std::string(input);
    return request;
}

// A service with the token, reached as 127.0.0.1 or localhost at kPort, serving one virtual
// controller (FTD2XX_VIRTUAL, set before the first open).
std::unique_ptr<kvx7web::Service> MakeService() {
    std::vector<std::unique_ptr<kvx7web::ControllerWorker>> workers;
    workers.push_back(std::make_unique<kvx7web::ControllerWorker>(std::string(kSerial), 0, [](const std::string& serial) {
        kvx7::Controller controller = kvx7::Controller::bySerial(serial);
        // The model answers at once; the bound only matters when something is badly wrong.
        controller.setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
        return controller;
    }));
    kvx7web::Security security;
    security.hosts = {"127.0.0.1", "localhost"};
    security.port = kPort;
    security.token = std::string(kToken);
    static const char page[] = "<!DOCTYPE html>";
    return std::make_unique<kvx7web::Service>(std::move(workers), security, std::vector<kvx7web::Asset>{{"/index.html", "text/html", page}});
}

std::optional<std::string_view> HeaderOf(const kvx7web::Response& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (Lowered(key) == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The name of the token cookie, as the service itself sets it when the token comes in the
// query: whatever the service names it, the inputs' "@COOKIE@" follows.
const std::string& CookieName() {
    static const std::string name = [] {
        const auto service = MakeService();
        kvx7web::Request request;
        request.method = "GET";
        request.path = "/api/v1/controllers";
        request.query.emplace("token", std::string(kToken));
        request.headers.emplace("host", "127.0.0.1:" + std::to_string(kPort));
        const kvx7web::Response response = service->handle(request);
        const std::optional<std::string_view> cookie = HeaderOf(response, "set-cookie");
        const std::size_t equals = cookie ? cookie->find('=') : std::string_view::npos;
        if (response.status != 200 || equals == std::string_view::npos) {
            std::fprintf(stderr, "web_request_fuzzer: the service set no token cookie for ?token= (status %d)\n", response.status);
            std::abort();
        }
        return std::string(cookie->substr(0, equals));
    }();
    return name;
}

// The value of a cookie among "a=1; b=2".
std::optional<std::string> CookieValue(std::string_view cookies, std::string_view name) {
    while (!cookies.empty()) {
        const std::size_t end = cookies.find(';');
        std::string_view pair = cookies.substr(0, end);
        while (!pair.empty() && pair.front() == ' ') {
            pair.remove_prefix(1);
        }
        if (pair.starts_with(name) && pair.size() > name.size() && pair[name.size()] == '=') {
            return std::string(pair.substr(name.size() + 1));
        }
        cookies = end == std::string_view::npos ? std::string_view() : cookies.substr(end + 1);
    }
    return std::nullopt;
}

bool CarriesToken(const kvx7web::Request& request) {
    const std::string* authorization = request.header("authorization");
    if (authorization != nullptr && *authorization == "Bearer " + std::string(kToken)) {
        return true;
    }
    const auto query = request.query.find("token");
    if (query != request.query.end() && query->second == kToken) {
        return true;
    }
    const std::string* cookies = request.header("cookie");
    return cookies != nullptr && CookieValue(*cookies, CookieName()) == std::string(kToken);
}

// Host names the service at its port: 127.0.0.1 or localhost, any case, the port in digits.
bool ServedHost(const kvx7web::Request& request) {
    const std::string* host = request.header("host");
    const std::string text = host == nullptr ? "" : Lowered(*host);
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || (text.substr(0, colon) != "127.0.0.1" && text.substr(0, colon) != "localhost")) {
        return false;
    }
    std::string_view port = std::string_view(text).substr(colon + 1);
    if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    while (port.size() > 1 && port.front() == '0') {
        port.remove_prefix(1);
    }
    return port == std::to_string(kPort);
}

bool IsWrite(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE"; }

void Check(const kvx7web::Request& request, kvx7web::Response& response) {
    if (std::getenv("KVX7_WEB_FUZZ_TRACE") != nullptr) {
        std::fprintf(stderr, "%s %s -> %d %s\n", request.method.c_str(), request.path.c_str(), response.status, response.body.substr(0, 160).c_str());
    }
    if (response.status < 200 || response.status > 599) {
        Violated("status outside 200 to 599", request, response);
    }
    if (response.status == 500) {
        Violated("an exception no handler expects", request, response);
    }
    if (response.status == 503 || response.status == 504) {
        Violated("the virtual controller was reported gone or silent", request, response);
    }
    if (!ServedHost(request) && response.status != 403) {
        Violated("a foreign Host was not refused", request, response);
    }
    if (response.status != 401 && response.status != 403 && !CarriesToken(request)) {
        Violated("a request without the right token got past the token check", request, response);
    }
    if (const std::optional<std::string_view> cookie = HeaderOf(response, "set-cookie")) {
        const auto query = request.query.find("token");
        if (query == request.query.end() || query->second != kToken || response.status >= 400) {
            Violated("a token cookie set without the right token in the query", request, response);
        }
        if (!cookie->starts_with(CookieName() + "=" + std::string(kToken) + ";") || cookie->find("HttpOnly") == std::string_view::npos ||
            cookie->find("SameSite=Strict") == std::string_view::npos) {
            Violated("a token cookie that is not the token, HttpOnly and SameSite=Strict", request, response);
        }
    }
    if (request.body.size() > kvx7web::kMaxBodyBytes && response.status < 400) {
        Violated("a body over the size limit was taken", request, response);
    }
    if (response.status == 413 && request.body.size() <= kvx7web::kMaxBodyBytes) {
        Violated("a body within the size limit was refused as too large", request, response);
    }
    const std::string* type = request.header("content-type");
    if (IsWrite(request.method) && response.status < 300 && (type == nullptr || !Lowered(*type).starts_with("application/json"))) {
        Violated("a write without a JSON body was carried out", request, response);
    }
    if (response.contentType == "application/json" && nlohmann::json::parse(response.body, nullptr, false).is_discarded()) {
        Violated("an answer that is not JSON", request, response);
    }
    if (response.stream) {
        if (response.status != 200 || response.contentType != "text/event-stream") {
            Violated("a stream without status 200 and text/event-stream", request, response);
        }
        // The worker polls at once for a new subscriber; the bound only catches a stream that never delivers.
        const std::optional<kvx7web::Sample> sample = response.stream->next(std::chrono::seconds(10));
        if (!sample || !sample->measurement) {
            Violated("a stream on the virtual controller delivered no measurement", request, response);
        }
        response.stream.reset();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("FTD2XX_VIRTUAL", std::string(kSerial).c_str(), 1);
    CookieName();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The service and its controller, kept while no input changes the controller: opening a
    // virtual controller builds its whole model, which costs more than most requests.
    static std::unique_ptr<kvx7web::Service> service;
    if (!service) {
        service = MakeService();
    }
    bool changed = false;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t n = 0; n < kMaxRequests && !input.empty(); ++n) {
        const std::size_t next = input.find(kNextRequest);
        const kvx7web::Request request = Parse(input.substr(0, next), CookieName());
        input = next == std::string_view::npos ? std::string_view() : input.substr(next + kNextRequest.size());
        kvx7web::Response response = service->handle(request);
        Check(request, response);
        // A write refused with 4xx sent nothing; one carried out, or failed on the way, may have changed something.
        changed = changed || (IsWrite(request.method) && (response.status < 300 || response.status >= 500));
    }
    if (changed) {
        service.reset();
    }
    return 0;
}
