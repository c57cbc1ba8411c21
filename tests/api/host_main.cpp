// A host whose own names are those that <windows.h> takes as macros (ERROR, DELETE, small,
// interface, SendMessage, min and max): the C++ API must leave them alone, on every platform.
#include "kvx7/error.hpp"
#include "kvx7/kvx7.hpp"

#include <algorithm>
#include <string>

#include "host_program.h"

enum class Severity { OK, WARNING, ERROR };
enum class Verb { GET, DELETE };

struct Reading {
    int small;
    int interface;
};

// Defined here, beside the API, and called from host_messages.cpp, which does not include it:
// a macro that renamed it here (SendMessageA) would leave that call without a definition.
int SendMessage(const std::string& text) { return static_cast<int>(text.size()); }

namespace {

Severity SeverityOf(const kvx7::Error& error) { return error.controllerError() ? Severity::ERROR : Severity::WARNING; }

int HostNamesPart() {
    int failures = 0;
    const Reading reading{3, 8};
    HOST_CHECK(std::min(reading.small, reading.interface) == 3);
    HOST_CHECK(std::max(reading.small, reading.interface) == 8);
    HOST_CHECK(static_cast<int>(Severity::ERROR) == 2);
    HOST_CHECK(static_cast<int>(Verb::DELETE) == 1);
    const kvx7::Error reply("KVX7_OutSpan", KVX7_ERR_CONTROLLER, 0x06, kvx7::ResultContext::Device);
    const kvx7::Error refusal = kvx7::Refusal("KVX7_OutSpan", "12 is outside 0.1 to 9.999999");
    HOST_CHECK(SeverityOf(reply) == Severity::ERROR);
    HOST_CHECK(SeverityOf(refusal) == Severity::WARNING);
    return failures;
}

}  // namespace

int main() {
    const int failures = HostNamesPart() + CatalogueAndValuesPart() + ControllerPart() + MessagesPart()
#if defined(_WIN32)
                         + WindowsFirstPart() + WindowsAfterPart()
#endif
        ;
    std::printf("%s, C++ %ld: %d failed\n", failures == 0 ? "all checks passed" : "checks FAILED", static_cast<long>(__cplusplus), failures);
    return failures == 0 ? 0 : 1;
}
