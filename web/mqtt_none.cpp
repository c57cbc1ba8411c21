// The MQTT bridge and the Sparkplug edge node where no MQTT client library is built (Windows):
// every --mqtt is refused
// with this one reason, when its address is read, before anything else is done with it.
#include "mqtt.h"
#include "sparkplug.h"

#include <stdexcept>

namespace kvx7web {

namespace {
constexpr char kUnavailable[] = "the MQTT bridge is available on Linux only (kvx7-web there publishes to the broker)";
}  // namespace

class MqttController {};

std::optional<std::string> ParseMqttUrl(const std::string&, MqttOptions&) { return std::string(kUnavailable); }

std::optional<std::string> LoadMqttCredentials(const std::string&, MqttOptions&) { return std::string(kUnavailable); }

std::optional<std::string> ClearRetained(const MqttOptions&, const std::vector<std::string>&) { return std::string(kUnavailable); }

MqttBridge::MqttBridge(MqttOptions options, const std::vector<ControllerWorker*>&, Service&) : options_(std::move(options)) {
    throw std::runtime_error(kUnavailable);
}

MqttBridge::~MqttBridge() = default;

void MqttBridge::settingsTouched(const std::string&) {}

struct SparkplugNode::Impl {};

SparkplugNode::SparkplugNode(const MqttOptions&, SparkplugOptions, const std::vector<ControllerWorker*>&, Service&) {
    throw std::runtime_error(kUnavailable);
}

SparkplugNode::~SparkplugNode() = default;

void SparkplugNode::settingsTouched(const std::string&) {}

}  // namespace kvx7web
