/*
 * Decides whether a request may go on, and holds the headers sent with replies. CheckAccess is the
 * centre: it takes the Host apart with SplitHost, looks for the token in up to three places,
 * compares it through SameSecret, then looks at where a write came from. The first test not met
 * throws a Failure through Refuse; otherwise it just returns. Headers are looked up by lower-case
 * name, as FromHttp in main stores them.
 */
#include "http_security.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "http_errors.h"

namespace kvx7web {
namespace api {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsWrite(std::string_view method) { return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE"; }

// Compares without leaking the length of a matching prefix through the time taken.
bool SameSecret(std::string_view a, std::string_view b) {
    // The sizes go in first because the loop alone cannot tell "ab" from "ab" followed by a zero
    // byte: past the end of b, a byte is compared with 0.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    }
    return difference == 0;
}

std::string CookieValue(const std::string& cookies, std::string_view name) {
    std::size_t start = 0;
    while (start < cookies.size()) {
        const std::size_t end = std::min(cookies.find(';', start), cookies.size());
        std::string_view pair(cookies.data() + start, end - start);
        while (!pair.empty() && pair.front() == ' ') {
            pair.remove_prefix(1);
        }
        // The '=' right after the name keeps longer names out: a search for kvx7-token-80 does not
        // take kvx7-token-8077=x. The size test comes first so that pair[name.size()] exists.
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

// The Host header's name and port: "127.0.0.1:8077", "[::1]:8077", "localhost".
std::optional<std::pair<std::string, uint16_t>> SplitHost(std::string_view host) {
    std::string_view name = host;
    std::string_view port;
    // An IPv6 address holds colons itself, so the port is looked for only after the ']'. The
    // brackets stay in the name, matching the "[::1]" that main puts in hosts.
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        name = host.substr(0, close + 1);
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                return std::nullopt;
            }
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    // HTTP's default port, which clients leave out of Host. from_chars reports a number beyond 16
    // bits as an error, so "localhost:65616" is rejected instead of wrapping to 80.
    uint16_t number = 80;
    if (!port.empty()) {
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (error != std::errc() || end != port.data() + port.size()) {
            return std::nullopt;
        }
    }
    if (name.empty()) {
        return std::nullopt;
    }
    return std::pair{Lower(name), number};
}

void CheckAccess(const Request& request, const Security& security, bool& setCookie) {
    const std::string operation = request.method + " " + request.path;
    // Against DNS rebinding: only the names this service is reached by, at its port.
    const std::string* host = request.header("host");
    const auto split = host ? SplitHost(*host) : std::nullopt;
    if (!split || split->second != security.port ||
        std::find(security.hosts.begin(), security.hosts.end(), split->first) == security.hosts.end()) {
        Refuse(403, operation, "Host '" + (host ? *host : std::string()) + "' is not one this service is reached by");
    }
    // An empty token turns this check off.
    if (!security.token.empty()) {
        std::string given;
        // The first place that carries a token decides: a wrong Bearer token is not rescued by a
        // good cookie, and a token in the query wins over an older cookie.
        if (const std::string* authorization = request.header("authorization"); authorization && authorization->starts_with("Bearer ")) {
            given = authorization->substr(7);
        } else if (const auto query = request.query.find("token"); query != request.query.end()) {
            given = query->second;
            setCookie = true;
        } else if (const std::string* cookies = request.header("cookie")) {
            given = CookieValue(*cookies, TokenCookie(security.port));
        }
        if (!SameSecret(given, security.token)) {
            // Set above before the comparison, so a wrong token has to take it back.
            setCookie = false;
            Refuse(401, operation, given.empty() ? "an access token is needed" : "the access token is wrong");
        }
    }
    const bool write = IsWrite(request.method);
    if (write) {
        // Against cross-site requests: a browser names the page that sent a write.
        const std::string* origin = request.header("origin");
        // The first check has already refused a missing Host, so host can be dereferenced. Origin
        // carries the scheme and Host does not, hence the prefix. A request without Origin goes
        // on; the "null" of an opaque origin does not match.
        if (origin != nullptr && Lower(*origin) != "http://" + Lower(*host)) {
            Refuse(403, operation, "a write from another site ('" + *origin + "') is refused");
        }
        const std::string* site = request.header("sec-fetch-site");
        // "none" marks a request the user started. "same-site" is refused too: a page on another
        // port of this host counts as that.
        if (site != nullptr && *site != "same-origin" && *site != "none") {
            Refuse(403, operation, "a write from another site (Sec-Fetch-Site: " + *site + ") is refused");
        }
    }
}

}  // namespace api

const std::vector<std::pair<std::string, std::string>>& SecurityHeaders() {
    // Built on the first call and handed out by reference afterwards. The policy denies by default
    // and opens what is listed: inline style attributes pass, inline scripts do not.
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

}  // namespace kvx7web
