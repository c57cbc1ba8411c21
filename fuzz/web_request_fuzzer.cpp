// kvx7-web's request handling (kvx7web::Service::handle): whatever method, path, query,
// headers and body come in, the answer is a status of 200 to 599 with a JSON body (or a page
// file, or a stream), a request with a Host the service is not reached by is refused with
// 403, and a write is never carried out without a JSON content type.
//
// Input: the method on the first line, the path (with an optional ?query) on the second,
// then "name: value" header lines up to an empty line, then the body. The service serves one
// controller, SIM00001, whose open always fails (no device here): every route's checks run,
// and a request that passes them reaches the worker and is answered 503.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "service.h"

namespace {

[[noreturn]] void Violated(const char* what, const kvx7web::Request& request, const kvx7web::Response& response) {
    std::fprintf(stderr, "invariant violated: %s\n%s %s -> %d %s\n", what, request.method.c_str(), request.path.c_str(), response.status,
                 response.body.substr(0, 200).c_str());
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

std::string_view Line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

kvx7web::Request Parse(std::string_view input) {
    kvx7web::Request request;
    request.method = std::string(Line(input));
    const std::string_view target = Line(input);
    const std::size_t mark = target.find('?');
    request.path = std::string(target.substr(0, mark));
    if (mark != std::string_view::npos) {
        std::string_view query = target.substr(mark + 1);
        while (!query.empty()) {
            const std::size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            const std::size_t equals = pair.find('=');
            request.query.emplace(std::string(pair.substr(0, equals)), equals == std::string_view::npos ? "" : std::string(pair.substr(equals + 1)));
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
        request.headers.emplace(std::move(name), std::string(value));
    }
    request.body = std::string(input);
    return request;
}

kvx7web::Service& TheService() {
    static kvx7web::Service* service = [] {
        std::vector<std::unique_ptr<kvx7web::ControllerWorker>> workers;
        workers.push_back(std::make_unique<kvx7web::ControllerWorker>("SIM00001", 0, [](const std::string&) -> kvx7::Controller {
            throw kvx7::Error("KVX7_Open", 2, 0, kvx7::ResultContext::Link);  // FT_DEVICE_NOT_FOUND
        }));
        kvx7web::Security security;
        security.hosts = {"127.0.0.1", "localhost"};
        security.port = 8077;
        security.token = "";
        static const char page[] = "<!DOCTYPE html>";
        return new kvx7web::Service(std::move(workers), security, {{"/index.html", "text/html", page}});
    }();
    return *service;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kvx7web::Request request = Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const kvx7web::Response response = TheService().handle(request);
    if (response.status < 200 || response.status > 599) {
        Violated("status outside 200 to 599", request, response);
    }
    const std::string* host = request.header("host");
    const std::string name = host == nullptr ? "" : Lowered(*host);
    if (!name.starts_with("127.0.0.1:") && !name.starts_with("localhost:") && response.status != 403) {
        Violated("a foreign Host was not refused", request, response);
    }
    const bool write = request.method == "POST" || request.method == "PUT" || request.method == "PATCH" || request.method == "DELETE";
    const std::string* type = request.header("content-type");
    if (write && response.status < 300 && (type == nullptr || type->find("json") == std::string::npos)) {
        Violated("a write without a JSON body was carried out", request, response);
    }
    if (response.contentType == "application/json" && nlohmann::json::parse(response.body, nullptr, false).is_discarded()) {
        Violated("an answer that is not JSON", request, response);
    }
    return 0;
}
