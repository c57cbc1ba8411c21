// The Sparkplug options, read on every platform (where no MQTT client library is built, --mqtt,
// which --sparkplug needs, is refused with the reason).
#include "sparkplug.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>

#include <CLI/CLI.hpp>

namespace kvx7web {

namespace {

std::string HostName() {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr && name[0] != '\0' ? name : "kvx7-web";
#else
    char name[256] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "kvx7-web";
#endif
}

bool ValidId(const std::string& id) { return !id.empty() && id.find_first_of("/+#") == std::string::npos; }

}  // namespace

// ---- Options --------------------------------------------------------------------------------------------
void AddSparkplugOptions(CLI::App& app, SparkplugOptions& options, CLI::Option* mqtt) {
    CLI::Option* address =
        app.add_option("--sparkplug", options.address, "be a Sparkplug B edge node GROUP[/EDGE-NODE] on the --mqtt broker (edge node: the host's name)")->needs(mqtt);
    app.add_option("--sparkplug-host", options.host, "Sparkplug: births wait for this primary host's STATE to be online")->needs(address);
    app.add_flag("--sparkplug-only", options.only, "Sparkplug without the JSON topics")->needs(address);
}

std::optional<std::string> FinishSparkplugOptions(SparkplugOptions& options) {
    const std::size_t slash = options.address.find('/');
    options.group = options.address.substr(0, slash);
    if (slash != std::string::npos) {
        options.node = options.address.substr(slash + 1);
    } else {
        options.node = HostName();
    }
    if (!ValidId(options.group)) {
        return "--sparkplug: the group id '" + options.group + "' must be non-empty, without '/', '+' or '#'";
    }
    if (!ValidId(options.node)) {
        return "--sparkplug: the edge node id '" + options.node + "' must be non-empty, without '/', '+' or '#'";
    }
    if (!options.host.empty() && !ValidId(options.host)) {
        return "--sparkplug-host: the host id '" + options.host + "' must be without '/', '+' or '#'";
    }
    return std::nullopt;
}

}  // namespace kvx7web
