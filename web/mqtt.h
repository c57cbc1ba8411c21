// kvx7-web's publisher to an MQTT broker: each served controller gets a connection of its own
// (so that its last will can say that it went offline), its measurements at a chosen rate, its
// state and settings retained, buffer recordings on request, and, when allowed, setting
// commands checked by the service before anything is sent. While the broker is away the
// newest messages wait in a bounded queue and go out in order after the reconnect.
#ifndef KVX7_WEB_MQTT_H
#define KVX7_WEB_MQTT_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service.h"
#include "worker.h"

namespace kvx7web {

struct MqttOptions {
    bool tls = false;
    std::string host;
    int port = 0;
    std::string clientId;  // each controller's connection adds "-SERIAL"
    std::string user;      // from the credentials file or the environment only
    std::string password;
    std::string caFile;              // mqtts: the certificate authority; none: the system's
    std::string certFile;            // mqtts: this service's certificate and key, for a broker that asks for one
    std::string keyFile;             // (a key without a passphrase, readable by the service alone)
    std::string prefix = "kvx7/";    // topics are PREFIX SERIAL/...
    int qos = 1;
    double rate = 1.0;               // measurements a second
    std::size_t queue = 1000;        // messages kept while the broker is away
    bool allowSet = false;           // take setting commands from the broker
    // Commands that do more than change a setting, each class only with its own flag.
    bool allowMemory = false;        // change, copy, initialise or save memories
    bool allowRecording = false;     // start or stop a recording
    bool allowCalibration = false;   // calibrate, or write the calibration values
    bool allowFetch = false;         // read a recording (which holds the controller's line)
    double settingsInterval = 10.0;  // seconds between reads of every setting; 0: only after a write
    int keepalive = 10;              // seconds
    double heartbeat = 30.0;         // seconds between re-publications of the state with a fresh time
    bool v5 = false;                 // MQTT 5 rather than 3.1.1: expiry, response topics, properties
    int expiry = 10;                 // MQTT 5: seconds a measurement is kept for a subscriber away (0: no expiry)
};

// MQTT 5: the retained state expires after twice the heartbeat (at least 1 s), so that one left
// by a service that nobody keeps up is not handed to a subscriber that comes later.
int StateExpiry(const MqttOptions& options);

// Publishes an empty retained message to every retained topic of each serial (which the broker
// takes as "retain nothing") and waits until the broker has taken them; the controller need not be
// there. The reason when it could not; std::nullopt when done.
std::optional<std::string> ClearRetained(const MqttOptions& options, const std::vector<std::string>& serials);

// Fills tls, host, port and clientId from mqtt://HOST[:PORT][/CLIENT-ID] or mqtts://...; the
// reason when the address is not one. A user or password in the address is refused: they do
// not belong on a command line.
std::optional<std::string> ParseMqttUrl(const std::string& url, MqttOptions& options);

// The user and password from a file of lines "user=NAME" and "password=SECRET", or from
// KVX7_MQTT_USER and KVX7_MQTT_PASSWORD when no file is named; the reason when the file cannot
// be read or holds anything else.
std::optional<std::string> LoadMqttCredentials(const std::string& file, MqttOptions& options);

class MqttController;

class MqttBridge {
public:
    // Starts one connection per worker; the workers and the service must outlive the bridge.
    MqttBridge(MqttOptions options, const std::vector<ControllerWorker*>& workers, Service& service);
    // Publishes every controller offline and disconnects.
    ~MqttBridge();
    MqttBridge(const MqttBridge&) = delete;
    MqttBridge& operator=(const MqttBridge&) = delete;

    // A write through the page may have changed settings: they are read again soon.
    void settingsTouched(const std::string& serial);

private:
    const MqttOptions options_;
    std::vector<std::unique_ptr<MqttController>> controllers_;
};

}  // namespace kvx7web

#endif  // KVX7_WEB_MQTT_H
