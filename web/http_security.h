// What keeps a page on another site, or a name that DNS rebinding points here, from reaching
// the controllers: the Host a request names, the access token (header, query or cookie), where a
// write comes from; and the security headers of every response (service.h).
#ifndef KVX7_WEB_HTTP_SECURITY_H
#define KVX7_WEB_HTTP_SECURITY_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "service.h"

namespace kvx7web::api {

std::string Lower(std::string_view text);

bool IsWrite(std::string_view method);

// Compares without leaking the length of a matching prefix through the time taken.
bool SameSecret(std::string_view a, std::string_view b);

// The value of a cookie in a Cookie header; empty when it is not there.
std::string CookieValue(const std::string& cookies, std::string_view name);

// Named for the port: browsers keep cookies by host alone, so two instances on one machine
// would otherwise overwrite each other's token.
std::string TokenCookie(uint16_t port);

// The Host header's name and port: "127.0.0.1:8077", "[::1]:8077", "localhost".
std::optional<std::pair<std::string, uint16_t>> SplitHost(std::string_view host);

// Refuses (throws, http_errors.h) a request for another Host or port, without the access token,
// or a write from another site, in that order. setCookie: the token came in the query, and the
// response hands it on as a cookie.
void CheckAccess(const Request& request, const Security& security, bool& setCookie);

}  // namespace kvx7web::api

#endif  // KVX7_WEB_HTTP_SECURITY_H
