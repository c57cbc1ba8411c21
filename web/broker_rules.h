// What the broker may ask of a controller, shared by the JSON topics and Sparkplug: which rows a
// command may write under the --mqtt-allow-* flags, and the service's own request, so that a
// command meets the checks and words of the page before anything is sent.
#ifndef KVX7_WEB_BROKER_RULES_H
#define KVX7_WEB_BROKER_RULES_H

#include <map>
#include <optional>
#include <string>

#include "mqtt.h"
#include "service.h"

namespace kvx7web {

// What a row does decides whether the broker may ask for it, not its access: a row that changes
// memories, recordings or calibration needs the flag of its class; any other action is never
// taken. The reason when the command is refused.
inline std::optional<std::string> BrokerRefusal(const kvx7::Entry& entry, const MqttOptions& options) {
    const std::string name(entry.name());
    struct Class {
        bool applies;
        bool allowed;
        const char* does;
        const char* flag;
    };
    const Class classes[] = {
        {entry.family == kvx7::Family::Memory, options.allowMemory, "changes the controller's memories", "--mqtt-allow-memory"},
        {entry.family == kvx7::Family::Buffering && name.starts_with("exec-"), options.allowRecording, "starts or stops a recording",
         "--mqtt-allow-recording"},
        {name.find("calib") != std::string::npos, options.allowCalibration, "changes the calibration", "--mqtt-allow-calibration"},
    };
    for (const Class& kind : classes) {
        if (kind.applies) {
            if (kind.allowed) {
                return std::nullopt;
            }
            return name + " " + kind.does + ": such commands are taken from the broker only with " + kind.flag;
        }
    }
    if (entry.access == kvx7::Access::Action || name.starts_with("exec-")) {
        return name + " is an action; actions are not taken from the broker";
    }
    return std::nullopt;
}

// The service answers a broker's command as it answers the page: the request is the service's
// own, made here, with the access token when one is set.
inline Response AskService(Service& service, const std::string& serial, const std::string& method, const std::string& tail, const std::string& body,
                           std::map<std::string, std::string> query) {
    Request request;
    request.method = method;
    request.path = "/api/v1/controllers/" + serial + tail;
    request.query = std::move(query);
    request.headers["host"] = "127.0.0.1:" + std::to_string(service.security().port);
    if (!service.security().token.empty()) {
        request.headers["authorization"] = "Bearer " + service.security().token;
    }
    if (!body.empty()) {
        request.headers["content-type"] = "application/json";
        request.body = body;
    }
    return service.handle(request);
}

}  // namespace kvx7web

#endif  // KVX7_WEB_BROKER_RULES_H
