// kvx7-web's request handling, free of any HTTP library: a request (method, path, query,
// headers, body) goes in, a response (status, headers, body, or a measurement stream) comes
// out. The HTTP server (main.cpp) only carries them; the fuzz target drives Service::handle
// directly.
#ifndef KVX7_WEB_SERVICE_H
#define KVX7_WEB_SERVICE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worker.h"

namespace kvx7web {

// Header names are kept lower case; the query is decoded.
struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    std::string body;
    const std::string* header(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Set for the measurement stream: the server sends its samples as Server-Sent Events.
    std::shared_ptr<Subscription> stream;
};

// The size limit of a request body: a backup file with room to spare.
inline constexpr std::size_t kMaxBodyBytes = 1 << 20;
// The stream's rates, in updates a second.
inline constexpr double kMinStreamRate = 0.2;
inline constexpr double kMaxStreamRate = 100.0;

struct Security {
    // The access token every request must carry (header, cookie or query); empty: none asked.
    std::string token;
    // The Host names (without port) served; the port is the one listened on.
    std::vector<std::string> hosts;
    uint16_t port = 0;
};

// One embedded file of the page.
struct Asset {
    std::string_view path;         // "/app.js"
    std::string_view contentType;  // "text/javascript"
    std::string_view data;
};

class Service {
public:
    Service(std::vector<std::unique_ptr<ControllerWorker>> workers, Security security, std::vector<Asset> assets);
    Response handle(const Request& request);

    const Security& security() const { return security_; }

private:
    ControllerWorker* find(std::string_view serial);

    std::vector<std::unique_ptr<ControllerWorker>> workers_;
    Security security_;
    std::vector<Asset> assets_;
};

// The error response of a request refused before anything was sent, with the fields of every
// error the service answers; the MQTT bridge words its own refusals of a command with it.
Response RefusalResponse(int status, const std::string& operation, const std::string& detail);
// 503 for a request the service has no room for now, with Retry-After and the same fields
// (nothing refused in the request itself: no result).
Response BusyResponse(const std::string& operation, const std::string& detail, int retryAfterSeconds);

// The error response of a request that the HTTP server refused before the service saw it (a
// body over the size limit, a header or an address too long, a request it could not read, a
// method it does not carry), with the same fields; method and path may be empty.
Response ServerRefusal(int status, const std::string& method, const std::string& path);

// The security headers of every response: a content security policy without inline script
// (scripts and style sheets from the page's own files only; style attributes are let through,
// as the charting library positions its parts with them), no framing, no content sniffing, no
// referrer.
const std::vector<std::pair<std::string, std::string>>& SecurityHeaders();

}  // namespace kvx7web

#endif  // KVX7_WEB_SERVICE_H
