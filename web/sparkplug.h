// kvx7-web as a Sparkplug B edge node: one MQTT connection of its own for the service (its will
// the node's death certificate), each served controller a device named by its serial number,
// births and deaths as the controllers come and go, typed metrics in the Sparkplug B payload,
// and setting writes from the broker through the same checks as the JSON topics' commands.
#ifndef KVX7_WEB_SPARKPLUG_H
#define KVX7_WEB_SPARKPLUG_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "mqtt.h"
#include "service.h"
#include "worker.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace kvx7web {

// ---- The payload -------------------------------------------------------------------------------------
namespace sparkplug {

// The data types this service uses, by their numbers in the payload.
enum class DataType : uint32_t { Int32 = 3, Int64 = 4, UInt32 = 7, UInt64 = 8, Float = 9, Double = 10, Boolean = 11, String = 12 };

// A metric's value: none (a null metric), a signed or unsigned whole number, a decimal, a flag
// or text.
using Value = std::variant<std::monostate, int64_t, uint64_t, double, bool, std::string>;

struct Property {
    std::string key;
    DataType type;
    Value value;
};

struct Metric {
    std::string name;  // empty after birth: the alias names it
    std::optional<uint64_t> alias;
    uint64_t timestamp = 0;  // milliseconds since 1970
    std::optional<uint32_t> type;  // a data type number
    Value value;
    std::vector<Property> properties;
};

struct Payload {
    uint64_t timestamp = 0;
    std::optional<uint64_t> seq;
    std::vector<Metric> metrics;
};

std::string Encode(const Payload& payload);
// Nothing when the bytes are not a payload. A whole number's sign follows its data type.
std::optional<Payload> Decode(std::string_view bytes);

}  // namespace sparkplug

// ---- The edge node -----------------------------------------------------------------------------------
struct SparkplugOptions {
    std::string address;  // GROUP[/EDGE-NODE] as given
    std::string group;
    std::string node;     // the host's name when not given
    std::string host;     // a primary host whose STATE the births wait for; empty: none
    bool only = false;    // Sparkplug without the JSON topics
};

// --sparkplug, --sparkplug-host and --sparkplug-only, each needing mqtt (the broker's address).
void AddSparkplugOptions(CLI::App& app, SparkplugOptions& options, CLI::Option* mqtt);
// Fills group and node from the address; the reason when an id is empty or holds '/', '+' or '#'.
std::optional<std::string> FinishSparkplugOptions(SparkplugOptions& options);

class SparkplugDevice;

class SparkplugNode {
public:
    // Connects with broker's address, credentials and TLS; the workers and the service must
    // outlive the node.
    SparkplugNode(const MqttOptions& broker, SparkplugOptions options, const std::vector<ControllerWorker*>& workers, Service& service);
    // Publishes the node's death and disconnects.
    ~SparkplugNode();
    SparkplugNode(const SparkplugNode&) = delete;
    SparkplugNode& operator=(const SparkplugNode&) = delete;

    // A write through the page may have changed settings: they are read again soon.
    void settingsTouched(const std::string& serial);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::thread network_;
};

}  // namespace kvx7web

#endif  // KVX7_WEB_SPARKPLUG_H
