// The Sparkplug options, read on every platform (where no MQTT client library is built, --mqtt,
// which --sparkplug needs, is refused with the reason).
#include "sparkplug.h"

#include <CLI/CLI.hpp>

#include "platform.h"

namespace kvx7web {

namespace {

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
        // The host's name, as documented; a machine without one is "kvx7-web".
        const std::string host = platform::HostName();
        options.node = host.empty() ? "kvx7-web" : host;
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
