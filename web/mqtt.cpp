#include "mqtt.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "broker_rules.h"
#include "json_forms.h"
#include "reconnection.h"

namespace kvx7web {

namespace {

using Clock = std::chrono::steady_clock;

// How long a clean stop waits for the broker to take the offline state.
constexpr std::chrono::milliseconds kGoodbyeWait{2000};

double UnixNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

std::mutex logMutex;
void Log(const std::string& text) {
    std::lock_guard lock(logMutex);
    std::cerr << "kvx7-web: mqtt: " << text << std::endl;
}

// Why a connection attempt or the connection failed, in words.
std::string Reason(int rc) {
    if (rc == MOSQ_ERR_ERRNO) {
        return std::strerror(errno);
    }
    return mosquitto_strerror(rc);
}

// A refusal of the broker's, with what helps.
std::string RefusalText(int code, bool v5) {
    std::string text = std::string("the broker refused the connection: ") + (v5 ? mosquitto_reason_string(code) : mosquitto_connack_string(code));
    // 3.1.1: bad user name or password, not authorised; MQTT 5 has codes of its own for them.
    if (v5 ? code == MQTT_RC_BAD_USERNAME_OR_PASSWORD || code == MQTT_RC_NOT_AUTHORIZED : code == 4 || code == 5) {
        text += " (the user name or password is wrong or missing: check --mqtt-credentials, or KVX7_MQTT_USER and KVX7_MQTT_PASSWORD)";
    }
    return text;
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) {
        ++start;
    }
    return text.substr(start);
}

// What a message is decides its MQTT 5 expiry.
enum class Kind { Plain, Measurement, State };

struct Message {
    Message() = default;
    Message(std::string topic_, std::string payload_, Kind kind_ = Kind::Plain) : topic(std::move(topic_)), payload(std::move(payload_)), kind(kind_) {}
    std::string topic;
    std::string payload;
    Kind kind = Kind::Plain;
    Clock::time_point made = Clock::now();  // a message that waited expires no later than one sent at once
    std::optional<int> decimals;            // a setting's, from the catalogue
    std::string reply;                      // a reply on a requester's response topic: the topic it stands for (result, buffer/data)
    std::optional<std::string> correlation; // the request's correlation data, handed back with its replies
};

// Where a command's replies go: the command's own response topic (MQTT 5) with its
// correlation data, or, when it gave none, the result and buffer/data topics.
struct ReplyTo {
    std::string topic;
    std::optional<std::string> correlation;
};

// An MQTT 5 property list, freed however the scope ends.
struct Properties {
    mosquitto_property* list = nullptr;
    Properties() = default;
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;
    ~Properties() { mosquitto_property_free_all(&list); }
    void pair(const char* name, const std::string& value) { mosquitto_property_add_string_pair(&list, MQTT_PROP_USER_PROPERTY, name, value.c_str()); }
};

// Everything a connection needs before its first connect: the protocol, the credentials, TLS.
// The reason when it cannot be used.
std::optional<std::string> Configure(mosquitto* mosq, const MqttOptions& options) {
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, options.v5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    if (!options.user.empty()) {
        mosquitto_username_pw_set(mosq, options.user.c_str(), options.password.empty() ? nullptr : options.password.c_str());
    }
    if (!options.tls) {
        return std::nullopt;
    }
    // The library says only "invalid arguments" of a file it cannot read: say which, and why.
    for (const auto& [what, path] : {std::pair{"certificate authority", &options.caFile}, {"certificate", &options.certFile}, {"key", &options.keyFile}}) {
        if (!path->empty() && !std::ifstream(*path)) {
            return "cannot read the " + std::string(what) + " file " + *path + ": " + std::strerror(errno);
        }
    }
    const char* file = options.caFile.empty() ? nullptr : options.caFile.c_str();
    const char* cert = options.certFile.empty() ? nullptr : options.certFile.c_str();
    const char* key = options.keyFile.empty() ? nullptr : options.keyFile.c_str();
    const int rc = mosquitto_tls_set(mosq, file, file == nullptr ? "/etc/ssl/certs" : nullptr, cert, key, nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
        const std::string authority = "the certificate authority " + (file ? options.caFile : std::string("/etc/ssl/certs"));
        const std::string what = cert != nullptr ? authority + ", the certificate " + options.certFile + " or the key " + options.keyFile : authority;
        return "cannot use " + what + ": " + Reason(rc);
    }
    return std::nullopt;
}

// The retained topic of a setting at a target, under PREFIX SERIAL/.
std::string SettingLeaf(const kvx7::Entry& entry, const kvx7::Target& target) {
    const bool whole = entry.target == kvx7::TargetKind::None;
    return "settings/" + std::string(entry.name()) + (whole ? "" : "/" + std::string(kvx7::TargetKey(target)));
}

// Every row published on the settings topics: each that is read and written.
bool Published(const kvx7::Entry& entry) { return entry.access == kvx7::Access::ReadWrite; }

// The retained topics of a controller, under PREFIX SERIAL/: the state, the dropped count, and
// each setting at each target.
constexpr const char* kStateLeaf = "state";
constexpr const char* kDroppedLeaf = "dropped";
std::vector<std::string> RetainedLeaves() {
    std::vector<std::string> leaves = {kStateLeaf, kDroppedLeaf};
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (Published(entry)) {
            for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
                leaves.push_back(SettingLeaf(entry, target));
            }
        }
    }
    return leaves;
}

}  // namespace

std::optional<std::string> ParseMqttUrl(const std::string& url, MqttOptions& options) {
    std::string rest;
    if (url.starts_with("mqtt://")) {
        options.tls = false;
        rest = url.substr(7);
    } else if (url.starts_with("mqtts://")) {
        options.tls = true;
        rest = url.substr(8);
    } else {
        return "'" + url + "' is not an mqtt:// or mqtts:// address";
    }
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) {
        options.clientId = rest.substr(slash + 1);
    }
    if (authority.find('@') != std::string::npos) {
        return "the address holds a user or password; name a file with --mqtt-credentials, or set KVX7_MQTT_USER and KVX7_MQTT_PASSWORD";
    }
    std::string port;
    if (authority.starts_with("[")) {  // [::1]:1883
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) {
            return "'" + url + "' has no closing ']'";
        }
        options.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return "'" + url + "': a port follows ']:'";
            }
            port = authority.substr(close + 2);
        }
    } else {
        const std::size_t colon = authority.find(':');
        options.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            port = authority.substr(colon + 1);
        }
    }
    if (options.host.empty()) {
        return "'" + url + "' names no host";
    }
    options.port = options.tls ? 8883 : 1883;
    if (!port.empty()) {
        char* end = nullptr;
        const long number = std::strtol(port.c_str(), &end, 10);
        if (*end != '\0' || number < 1 || number > 65535) {
            return "'" + port + "' is not a port (1 to 65535)";
        }
        options.port = static_cast<int>(number);
    }
    if (options.clientId.find_first_of("/+#") != std::string::npos) {
        return "the client id '" + options.clientId + "' holds '/', '+' or '#'";
    }
    return std::nullopt;
}

std::optional<std::string> LoadMqttCredentials(const std::string& file, MqttOptions& options) {
    if (file.empty()) {
        const char* user = std::getenv("KVX7_MQTT_USER");
        const char* password = std::getenv("KVX7_MQTT_PASSWORD");
        options.user = user != nullptr ? user : "";
        options.password = password != nullptr ? password : "";
        if (options.user.empty() && !options.password.empty()) {
            return "KVX7_MQTT_PASSWORD is set without KVX7_MQTT_USER";
        }
        return std::nullopt;
    }
    std::ifstream in(file);
    if (!in) {
        return "cannot read the credentials file " + file + ": " + std::strerror(errno);
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line.starts_with("#")) {
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? line : Trim(line.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : Trim(line.substr(equals + 1));
        if (key == "user") {
            options.user = value;
        } else if (key == "password") {
            options.password = value;
        } else {
            // The line is not shown: it may be a password.
            return file + " line " + std::to_string(number) + ": only user=NAME and password=SECRET are read";
        }
    }
    if (options.user.empty()) {
        return file + " names no user (a line user=NAME)";
    }
    return std::nullopt;
}

// ---- One controller's connection ---------------------------------------------------------------------------
class MqttController {
public:
    MqttController(const MqttOptions& options, ControllerWorker& worker, Service& service);
    ~MqttController();
    MqttController(const MqttController&) = delete;
    MqttController& operator=(const MqttController&) = delete;

    const std::string& serial() const { return worker_.serial(); }
    void touched();

private:
    // The network thread: connects, reconnects with backoff, and owns everything the library
    // does between the calls to publish.
    void network();
    void sleepFor(std::chrono::milliseconds wait);
    void online();   // after the broker took the connection: subscriptions, retained topics, the queue
    void goodbye();  // on a clean stop: the offline state, then a disconnect

    // From any thread: a message of the queue (sent now when the broker is there), or a
    // retained one, kept and sent again after every reconnect.
    void send(const std::string& leaf, const Json& payload, Kind kind = Kind::Plain);
    void retain(const std::string& leaf, const Json& payload, Kind kind = Kind::Plain, std::optional<int> decimals = std::nullopt);
    void enqueue(Message message);  // sent now when the broker is there, else queued
    void reply(const ReplyTo& to, const std::string& leaf, const Json& payload);  // a command's answer, where it asked for it
    bool publishNow(const Message& message, bool retained, int* mid = nullptr);   // with mutex_ held

    // The controller's side: the measurements, and the tasks (commands, fetches, settings).
    void measurements();
    void tasks();
    void readSettings();
    void setCommand(const std::string& payload, const ReplyTo& to);
    void fetchCommand(const std::string& payload, const ReplyTo& to);
    Response ask(const std::string& method, const std::string& tail, const std::string& body, std::map<std::string, std::string> query);
    Json stateJson(Link link) const;
    void setWill();  // before each connect: the offline state the broker publishes should the service be lost

    static void OnConnect(mosquitto*, void* self, int code, int flags, const mosquitto_property* properties);
    static void OnDisconnect(mosquitto*, void* self, int code, const mosquitto_property* properties);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message, const mosquitto_property* properties);
    static void OnPublish(mosquitto*, void* self, int mid, int code, const mosquitto_property* properties);
    static void OnLog(mosquitto*, void* self, int level, const char* text);
    std::string lostText(int rc);        // network thread: why the connection went, in words
    std::string tlsText(int rc);         // network thread: why a TLS connection failed, from what the library said

    const MqttOptions& options_;
    ControllerWorker& worker_;
    Service& service_;
    const std::string base_;  // PREFIX SERIAL/
    const std::string clientId_;
    mosquitto* mosq_ = nullptr;

    // Set by the library's callbacks, which run on the network thread inside its calls.
    std::atomic<int> connack_{-1};
    std::atomic<int> acked_{-1};
    std::atomic<int> disconnected_{-1};  // the library's reason for the last disconnect
    std::mutex errorsMutex_;  // the library may log from any thread that calls it
    std::vector<std::string> libraryErrors_;  // what the library logged as errors since the last attempt

    std::mutex mutex_;  // the queue, the retained topics, live_, stop_
    std::condition_variable stopped_;
    std::deque<Message> queue_;
    std::map<std::string, Message> retained_;  // by topic
    bool live_ = false;  // connected and accepted: messages go straight to the library
    bool stop_ = false;
    uint64_t dropped_ = 0;
    uint64_t droppedShown_ = ~uint64_t{0};
    std::string lastProblem_;  // network thread: a failure is logged when it differs from the last
    bool everConnected_ = false;

    std::mutex taskMutex_;
    std::condition_variable taskWake_;
    struct Incoming {
        std::string leaf;
        std::string payload;
        ReplyTo to;
        bool badTopic = false;  // a response topic nothing may be published to
    };
    std::deque<Incoming> incoming_;
    bool reread_ = true;
    std::map<std::string, std::string> settings_;  // tasks thread: topic leaf -> value last published

    std::atomic<bool> quit_{false};
    std::thread network_;
    std::thread measure_;
    std::thread task_;
};

MqttController::MqttController(const MqttOptions& options, ControllerWorker& worker, Service& service)
    : options_(options),
      worker_(worker),
      service_(service),
      base_(options.prefix + worker.serial() + "/"),
      clientId_(options.clientId + "-" + worker.serial()) {
    mosq_ = mosquitto_new(clientId_.c_str(), true, this);
    if (mosq_ == nullptr) {
        throw std::runtime_error("cannot make an MQTT client: " + std::string(std::strerror(errno)));
    }
    // Other threads publish while this one waits in the library's loop: the library then
    // wakes its loop rather than writing from the caller.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_connect_v5_callback_set(mosq_, OnConnect);
    mosquitto_disconnect_v5_callback_set(mosq_, OnDisconnect);
    mosquitto_message_v5_callback_set(mosq_, OnMessage);
    mosquitto_publish_v5_callback_set(mosq_, OnPublish);
    mosquitto_log_callback_set(mosq_, OnLog);
    if (const std::optional<std::string> problem = Configure(mosq_, options)) {
        mosquitto_destroy(mosq_);
        throw std::runtime_error(*problem);
    }
    setWill();
    retain(kDroppedLeaf, {{"dropped", 0}, {"queue", options_.queue}, {"t", UnixNow()}});
    retain(kStateLeaf, stateJson(worker_.link()), Kind::State);
    network_ = std::thread([this] { network(); });
    measure_ = std::thread([this] { measurements(); });
    task_ = std::thread([this] { tasks(); });
}

MqttController::~MqttController() {
    quit_ = true;
    taskWake_.notify_all();
    measure_.join();
    task_.join();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    network_.join();
    mosquitto_destroy(mosq_);
}

void MqttController::touched() {
    {
        std::lock_guard lock(taskMutex_);
        reread_ = true;
    }
    taskWake_.notify_all();
}

// Every state says when it was published and when the next is promised, so that a subscriber
// can tell a state left behind (by a broker restored from its persistence, or a bridge whose
// other side froze) from one that is kept up.
Json MqttController::stateJson(Link link) const {
    return {{"state", link == Link::Ok ? "online" : "offline"},
            {"link", std::string(LinkWord(link))},
            {"client", clientId_},
            {"t", UnixNow()},
            {"heartbeat", options_.heartbeat}};
}

// The last will cannot know when the service was lost: its t is the connection's, the time
// from which the broker watched the keepalive.
void MqttController::setWill() {
    const std::string will = Dump({{"state", "offline"}, {"link", nullptr}, {"reason", "the service was lost"}, {"client", clientId_}, {"t", UnixNow()}});
    const std::string topic = base_ + kStateLeaf;
    if (!options_.v5) {
        mosquitto_will_set(mosq_, topic.c_str(), static_cast<int>(will.size()), will.data(), 1, true);
        return;
    }
    // No expiry: the will is the last word on a state nobody keeps up any more.
    mosquitto_property* properties = nullptr;
    mosquitto_property_add_string(&properties, MQTT_PROP_CONTENT_TYPE, "application/json");
    mosquitto_property_add_string_pair(&properties, MQTT_PROP_USER_PROPERTY, "serial", serial().c_str());
    if (mosquitto_will_set_v5(mosq_, topic.c_str(), static_cast<int>(will.size()), will.data(), 1, true, properties) != MOSQ_ERR_SUCCESS) {
        mosquitto_property_free_all(&properties);  // taken by the library only when it succeeds
    }
}

// ---- Publishing -----------------------------------------------------------------------------------------
bool MqttController::publishNow(const Message& message, bool retained, int* mid) {
    const int length = static_cast<int>(message.payload.size());
    if (!options_.v5) {
        return mosquitto_publish(mosq_, mid, message.topic.c_str(), length, message.payload.data(), options_.qos, retained) == MOSQ_ERR_SUCCESS;
    }
    Properties properties;
    mosquitto_property_add_string(&properties.list, MQTT_PROP_CONTENT_TYPE, "application/json");
    properties.pair("serial", serial());
    if (message.decimals) {
        properties.pair("decimals", std::to_string(*message.decimals));
    }
    if (!message.reply.empty()) {
        properties.pair("reply", message.reply);
    }
    if (message.correlation) {
        mosquitto_property_add_binary(&properties.list, MQTT_PROP_CORRELATION_DATA, message.correlation->data(),
                                      static_cast<uint16_t>(message.correlation->size()));
    }
    const int expiry = message.kind == Kind::Measurement ? options_.expiry : message.kind == Kind::State ? StateExpiry(options_) : 0;
    if (expiry > 0) {
        // What waited for the broker keeps only what is left of its time.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - message.made).count();
        mosquitto_property_add_int32(&properties.list, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, static_cast<uint32_t>(std::max<long long>(1, expiry - age)));
    }
    return mosquitto_publish_v5(mosq_, mid, message.topic.c_str(), length, message.payload.data(), options_.qos, retained, properties.list) ==
           MOSQ_ERR_SUCCESS;
}

void MqttController::send(const std::string& leaf, const Json& payload, Kind kind) { enqueue(Message{base_ + leaf, Dump(payload), kind}); }

void MqttController::enqueue(Message message) {
    std::lock_guard lock(mutex_);
    if (live_ && queue_.empty() && publishNow(message, false)) {
        return;
    }
    queue_.push_back(std::move(message));
    if (queue_.size() > options_.queue) {
        queue_.pop_front();  // the newest are kept
        ++dropped_;
    }
}

void MqttController::reply(const ReplyTo& to, const std::string& leaf, const Json& payload) {
    if (to.topic.empty()) {
        send(leaf, payload);
        return;
    }
    Message message{to.topic, Dump(payload)};
    message.reply = leaf;
    message.correlation = to.correlation;
    enqueue(std::move(message));
}

void MqttController::retain(const std::string& leaf, const Json& payload, Kind kind, std::optional<int> decimals) {
    Message message{base_ + leaf, Dump(payload), kind};
    message.decimals = decimals;
    std::lock_guard lock(mutex_);
    Message& kept = retained_[message.topic] = std::move(message);
    if (live_) {
        publishNow(kept, true);
    }
}

void MqttController::online() {
    // Commands are taken only with --mqtt-allow-set; without it the topic is not even heard.
    if (options_.allowSet) {
        mosquitto_subscribe(mosq_, nullptr, (base_ + "set").c_str(), 1);
    }
    mosquitto_subscribe(mosq_, nullptr, (base_ + "buffer/fetch").c_str(), 1);
    std::lock_guard lock(mutex_);
    if (dropped_ != droppedShown_) {
        if (dropped_ > 0) {
            Log(serial() + ": " + std::to_string(dropped_) + " messages dropped in all while the broker was away (the queue keeps the newest " +
                std::to_string(options_.queue) + ")");
        }
        retained_[base_ + kDroppedLeaf] = Message{base_ + kDroppedLeaf, Dump({{"dropped", dropped_}, {"queue", options_.queue}, {"t", UnixNow()}})};
        droppedShown_ = dropped_;
    }
    // The state first, with a fresh t (it is kept up from now on), then every other retained
    // topic as it stands now, then what waited.
    Message& state = retained_[base_ + kStateLeaf];
    Json fresh = Json::parse(state.payload, nullptr, false);
    if (fresh.is_object()) {
        fresh["t"] = UnixNow();
        state.payload = Dump(fresh);
        state.made = Clock::now();
    }
    publishNow(state, true);
    for (const auto& [topic, message] : retained_) {
        if (topic != state.topic) {
            publishNow(message, true);
        }
    }
    while (!queue_.empty()) {
        if (!publishNow(queue_.front(), false)) {
            return;  // the connection went again: the rest waits for the next one
        }
        queue_.pop_front();
    }
    live_ = true;
}

void MqttController::sleepFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    stopped_.wait_for(lock, wait, [this] { return stop_; });
}

void MqttController::network() {
    Reconnection reconnection;
    bool socketUp = false;
    const std::string where = (options_.tls ? "mqtts://" : "mqtt://") + options_.host + ":" + std::to_string(options_.port);
    const auto problem = [&](const std::string& text) {
        if (text != lastProblem_) {
            Log(serial() + ": " + where + ": " + text + "; trying again with backoff");
            lastProblem_ = text;
        }
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) {
                break;
            }
        }
        if (!socketUp) {
            connack_ = -1;
            disconnected_ = -1;
            {
                std::lock_guard lock(errorsMutex_);
                libraryErrors_.clear();
            }
            setWill();
            const int rc = everConnected_ ? mosquitto_reconnect(mosq_) : mosquitto_connect(mosq_, options_.host.c_str(), options_.port, options_.keepalive);
            if (rc != MOSQ_ERR_SUCCESS) {
                problem("cannot connect: " + lostText(rc));
                sleepFor(reconnection.nextWait());
                continue;
            }
            everConnected_ = true;  // the library keeps the address for mosquitto_reconnect
            socketUp = true;
        }
        const int rc = mosquitto_loop(mosq_, 100, 1);
        const int code = connack_.exchange(-1);
        if (code == 0) {
            if (!lastProblem_.empty() || reconnection.retrying()) {
                Log(serial() + ": connected again to " + where);
            } else {
                Log(serial() + ": connected to " + where);
            }
            lastProblem_.clear();
            reconnection.accepted();
            online();
        } else if (code > 0) {
            problem(RefusalText(code, options_.v5));
        }
        if (rc == MOSQ_ERR_SUCCESS && code <= 0) {
            // Whatever a failed hand-over left in the queue goes out in order, before anything newer.
            std::lock_guard lock(mutex_);
            while (live_ && !queue_.empty() && publishNow(queue_.front(), false)) {
                queue_.pop_front();
            }
        }
        if (rc != MOSQ_ERR_SUCCESS || code > 0) {
            {
                std::lock_guard lock(mutex_);
                live_ = false;
            }
            if (code <= 0) {
                const bool wasAccepted = reconnection.wasAccepted();
                if (reconnection.lost()) {
                    problem(Reconnection::TakenAwayText(Reason(rc), clientId_));
                } else {
                    // Before the broker took it (a TLS handshake that failed) it was never there to lose.
                    problem((wasAccepted ? "the connection was lost: " : "cannot connect: ") + lostText(rc));
                }
            } else {
                reconnection.ended();
            }
            mosquitto_disconnect(mosq_);
            socketUp = false;
            sleepFor(reconnection.nextWait());
        }
    }
    if (socketUp) {
        goodbye();
    }
}

std::string MqttController::lostText(int rc) {
    const std::string reason = Reason(rc);  // before anything else changes errno
    const int disconnected = disconnected_.exchange(-1);
    if (rc == MOSQ_ERR_KEEPALIVE || disconnected == MOSQ_ERR_KEEPALIVE) {
        return "the broker did not answer within the keepalive (" + std::to_string(options_.keepalive) +
               " s): it is frozen, or the network between drops packets";
    }
    bool logged = false;
    {
        std::lock_guard lock(errorsMutex_);
        logged = !libraryErrors_.empty();
    }
    if (options_.tls && (rc == MOSQ_ERR_TLS || logged)) {
        return tlsText(rc);
    }
    return reason;
}

std::string MqttController::tlsText(int rc) {
    std::string said;
    {
        std::lock_guard lock(errorsMutex_);
        for (const std::string& error : libraryErrors_) {
            said += (said.empty() ? "" : "; ") + error;
        }
        libraryErrors_.clear();
    }
    const auto has = [&said](const char* words) { return said.find(words) != std::string::npos; };
    const std::string authority = options_.caFile.empty() ? "the system's certificate authorities (/etc/ssl/certs)" : "the certificate authority " + options_.caFile;
    std::string why;
    if (has("host name verification failed")) {
        why = "the broker's certificate is not made out to " + options_.host + " (the name or address in the --mqtt address must be one the certificate names)";
    } else if (has("certificate verify failed")) {
        why = "the broker's certificate is not signed by " + authority + " (an unknown certificate authority: name the broker's with --mqtt-ca), or it has expired";
    } else if (has("wrong version number") || has("packet length too long") || has("unexpected eof") || has("record layer failure") ||
               has("unexpected message")) {
        why = "the broker does not speak TLS on port " + std::to_string(options_.port) + " (a plain mqtt:// port?)";
    } else if (has("alert")) {
        why = "the broker refused the TLS handshake (does it ask for a client certificate: --mqtt-cert and --mqtt-key?)";
    } else {
        why = "TLS failed (" + Reason(rc) + ")";
    }
    return why + (said.empty() ? "" : " [" + said + "]");
}

void MqttController::goodbye() {
    bool live = false;
    {
        std::lock_guard lock(mutex_);
        live = live_;
        live_ = false;
    }
    if (live) {
        // No expiry: it stays until the service is back (or the topics are cleared).
        const Message offline{base_ + kStateLeaf, Dump({{"state", "offline"},
                                                     {"link", std::string(LinkWord(worker_.link()))},
                                                     {"reason", "the service stopped"},
                                                     {"client", clientId_},
                                                     {"t", UnixNow()}})};
        int mid = 0;
        acked_ = -1;
        if (publishNow(offline, true, &mid)) {
            const auto deadline = Clock::now() + kGoodbyeWait;
            while (acked_ != mid && Clock::now() < deadline && mosquitto_loop(mosq_, 50, 1) == MOSQ_ERR_SUCCESS) {
            }
        }
    }
    mosquitto_disconnect(mosq_);
    mosquitto_loop(mosq_, 50, 1);
}

void MqttController::OnConnect(mosquitto*, void* self, int code, int, const mosquitto_property*) { static_cast<MqttController*>(self)->connack_ = code; }

void MqttController::OnDisconnect(mosquitto*, void* self, int code, const mosquitto_property*) {
    static_cast<MqttController*>(self)->disconnected_ = code;
}

void MqttController::OnPublish(mosquitto*, void* self, int mid, int, const mosquitto_property*) { static_cast<MqttController*>(self)->acked_ = mid; }

void MqttController::OnLog(mosquitto*, void* self, int level, const char* text) {
    if (level == MOSQ_LOG_ERR && text != nullptr) {
        auto* controller = static_cast<MqttController*>(self);
        std::lock_guard lock(controller->errorsMutex_);
        if (controller->libraryErrors_.size() < 16) {
            controller->libraryErrors_.emplace_back(text);
        }
    }
}

void MqttController::OnMessage(mosquitto*, void* self, const mosquitto_message* message, const mosquitto_property* properties) {
    auto* controller = static_cast<MqttController*>(self);
    std::string topic = message->topic != nullptr ? message->topic : "";
    if (!topic.starts_with(controller->base_)) {
        return;
    }
    Incoming incoming;
    incoming.leaf = topic.substr(controller->base_.size());
    incoming.payload.assign(static_cast<const char*>(message->payload), static_cast<std::size_t>(std::max(message->payloadlen, 0)));
    // MQTT 5: the replies go where the request asks, with its correlation data.
    char* responseTopic = nullptr;
    if (mosquitto_property_read_string(properties, MQTT_PROP_RESPONSE_TOPIC, &responseTopic, false) != nullptr && responseTopic != nullptr) {
        incoming.to.topic = responseTopic;
        std::free(responseTopic);
        incoming.badTopic = mosquitto_pub_topic_check2(incoming.to.topic.data(), incoming.to.topic.size()) != MOSQ_ERR_SUCCESS;
    }
    void* correlation = nullptr;
    uint16_t length = 0;
    if (mosquitto_property_read_binary(properties, MQTT_PROP_CORRELATION_DATA, &correlation, &length, false) != nullptr) {
        incoming.to.correlation = std::string(static_cast<const char*>(correlation), length);
        std::free(correlation);
    }
    {
        std::lock_guard lock(controller->taskMutex_);
        controller->incoming_.push_back(std::move(incoming));
    }
    controller->taskWake_.notify_all();
}

namespace {
// A command's member as the page's query has it: a JSON number that is whole (2, or 2.0 as
// the page's bodies take it) as its digits; anything else as its JSON text, which the query
// then refuses with the page's words.
std::string QueryValue(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && number >= 0.0 && number <= 4294967295.0 && number == std::floor(number)) {
            return std::to_string(static_cast<uint64_t>(number));
        }
    }
    return value.dump();
}

// A result on the result topic: the command's id, whether it was done, and the service's
// reply or error.
Json ResultJson(const Json& id, const std::string& command, const Response& response) {
    Json result = {{"id", id}, {"command", command}, {"ok", response.status < 400}};
    const Json reply = Json::parse(response.body, nullptr, false);
    if (reply.is_object()) {
        for (const auto& [key, value] : reply.items()) {
            result[key] = value;
        }
    }
    // A setting of the whole controller has no target: null, as on its settings topic.
    if (result.contains("target") && result["target"] == "") {
        result["target"] = nullptr;
    }
    return result;
}

// A command refused here, before the service was asked: worded as the service words its refusals.
Json RefusedJson(const Json& id, const std::string& command, const std::string& detail) {
    return ResultJson(id, command, RefusalResponse(400, command, detail));
}

// A command's payload, read as the page's bodies are; one that is not a JSON object is refused
// with the shape needed, and why it is not JSON when it is not.
std::optional<Json> CommandObject(const std::string& payload, const std::string& needed, std::string& refusal) {
    std::string problem;
    std::optional<Json> command = kvx7front::ReadJson(payload, problem);
    if (command && command->is_object()) {
        return command;
    }
    refusal = needed + (command ? "" : "; it " + problem);
    return std::nullopt;
}

// A topic quoted in a refusal: its start, for a topic may be long.
std::string ShortTopic(const std::string& topic) { return topic.size() <= 60 ? topic : topic.substr(0, 60) + "..."; }

bool PlainName(const std::string& name) {
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}
}  // namespace

// ---- The controller's side -------------------------------------------------------------------------------
void MqttController::measurements() {
    const std::shared_ptr<Subscription> subscription = worker_.subscribe(options_.rate);
    uint64_t sequence = 0;
    std::optional<Link> shown;
    const auto beat = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.heartbeat));
    auto nextBeat = Clock::now() + beat;
    while (!quit_) {
        const std::optional<Sample> sample = subscription->next(std::chrono::milliseconds(250));  // the heartbeat is at least 1 s
        if (Clock::now() >= nextBeat) {
            retain(kStateLeaf, stateJson(shown.value_or(worker_.link())), Kind::State);
            nextBeat = Clock::now() + beat;
        }
        if (!sample) {
            continue;
        }
        if (shown != sample->link) {
            retain(kStateLeaf, stateJson(sample->link), Kind::State);
            shown = sample->link;
            nextBeat = Clock::now() + beat;
        }
        Json event = {{"sequence", ++sequence}, {"t", sample->unixSeconds}, {"link", std::string(LinkWord(sample->link))}};
        if (sample->measurement) {
            Json outputs = Json::array();
            int out = 0;
            for (const kvx7::OutputReading& reading : sample->measurement->outputs) {
                Json output = {{"out", std::to_string(++out)}};
                output.update(OutputJson(reading));
                outputs.push_back(std::move(output));
            }
            event["outputs"] = outputs;
        }
        if (sample->error) {
            event.update(MeasureErrorJson(*sample->error));  // kvx7ctl's fields beside the poll's, as on the result topic
        }
        // A poll due while a fetch or a restore held the line says what held it, as on the page's stream.
        if (!sample->busy.empty()) {
            event["busy"] = sample->busy;
        }
        send("measurement", event, Kind::Measurement);
    }
}

void MqttController::tasks() {
    auto nextRead = Clock::now();
    std::unique_lock lock(taskMutex_);
    while (!quit_) {
        if (!incoming_.empty()) {
            Incoming command = std::move(incoming_.front());
            incoming_.pop_front();
            lock.unlock();
            const std::string what = command.leaf == "set" ? "set" : "buffer fetch";
            if (command.badTopic) {
                // Answered on the result topic, as there is nowhere else: with the id when it has one.
                std::string problem;
                const std::optional<Json> parsed = kvx7front::ReadJson(command.payload, problem);
                const Json id = parsed && parsed->is_object() && parsed->contains("id") ? (*parsed)["id"] : Json();
                send("result", RefusedJson(id, what, "the response topic '" + ShortTopic(command.to.topic) +
                                                                "' is not a topic that can be published to (no '+' or '#', UTF-8 text)"));
            } else if (command.leaf == "set" && options_.allowSet) {
                setCommand(command.payload, command.to);
            } else if (command.leaf == "buffer/fetch") {
                fetchCommand(command.payload, command.to);
            }
            lock.lock();
            continue;
        }
        const bool periodic = options_.settingsInterval > 0 && Clock::now() >= nextRead;
        if (reread_ || periodic) {
            reread_ = false;
            lock.unlock();
            readSettings();
            if (options_.settingsInterval > 0) {
                nextRead = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.settingsInterval));
            }
            lock.lock();
            continue;
        }
        if (options_.settingsInterval > 0) {
            taskWake_.wait_until(lock, nextRead);
        } else {
            taskWake_.wait(lock);
        }
    }
}

// Every setting (each row that is read and written) at each target, one read a job so that
// the measurements go on between them; what changed since the last read is published.
void MqttController::readSettings() {
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (!Published(entry)) {
            continue;
        }
        for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
            if (quit_) {
                return;
            }
            {
                // A command waiting is answered first.
                std::lock_guard lock(taskMutex_);
                if (!incoming_.empty()) {
                    reread_ = true;
                    return;
                }
            }
            Json value;
            try {
                value = ValueJson(worker_.call([&](kvx7::Controller& controller) { return controller.read(entry, target); }));
            } catch (const kvx7::Error& error) {
                if (error.controllerError()) {
                    continue;  // a row this controller does not have
                }
                return;  // not answering: read again at the next turn
            }
            const bool whole = entry.target == kvx7::TargetKind::None;
            const std::string key(kvx7::TargetKey(target));
            const std::string leaf = SettingLeaf(entry, target);
            const std::string text = Dump(value);
            auto found = settings_.find(leaf);
            if (found != settings_.end() && found->second == text) {
                continue;
            }
            settings_[leaf] = text;
            const std::optional<int> decimals = entry.type == kvx7::ValueType::Decimal ? std::optional<int>(entry.decimals) : std::nullopt;
            retain(leaf, {{"name", std::string(entry.name())}, {"target", whole ? Json() : Json(key)}, {"value", value}, {"t", UnixNow()}}, Kind::Plain,
                   decimals);
        }
    }
}

Response MqttController::ask(const std::string& method, const std::string& tail, const std::string& body, std::map<std::string, std::string> query) {
    return AskService(service_, serial(), method, tail, body, std::move(query));
}

void MqttController::setCommand(const std::string& payload, const ReplyTo& to) {
    std::string refusal;
    const std::optional<Json> parsed =
        CommandObject(payload, "the command must be a JSON object {\"id\", \"name\", \"target\", \"value\"}", refusal);
    if (!parsed) {
        reply(to, "result", RefusedJson(Json(), "set", refusal));
        return;
    }
    const Json& command = *parsed;
    const Json id = command.contains("id") ? command["id"] : Json();
    if (!command.contains("name") || !command["name"].is_string() || !PlainName(command["name"].get<std::string>())) {
        reply(to, "result", RefusedJson(id, "set", "the command needs a \"name\" of a setting"));
        return;
    }
    const std::string name = command["name"].get<std::string>();
    const kvx7::Entry* entry = kvx7::FindEntry(name);
    if (entry != nullptr) {
        if (const std::optional<std::string> refusal = BrokerRefusal(*entry, options_)) {
            reply(to, "result", RefusedJson(id, "set " + name, *refusal));
            return;
        }
    }
    Json body = Json::object();
    body["target"] = command.contains("target") ? command["target"] : Json();
    if (command.contains("value")) {
        body["value"] = command["value"];
    }
    const bool action = entry != nullptr && entry->access == kvx7::Access::Action;
    const Response response = action ? ask("POST", "/actions/" + name, Dump(body), {}) : ask("PUT", "/settings/" + name, Dump(body), {});
    reply(to, "result", ResultJson(id, "set", response));
    if (response.status < 400) {
        touched();  // what the controller kept, and whatever else the write changed
    }
}


void MqttController::fetchCommand(const std::string& payload, const ReplyTo& to) {
    std::string refusal;
    const std::optional<Json> parsed =
        CommandObject(payload, "the request must be a JSON object {\"id\", \"out\", \"form\", \"from\", \"to\", \"chunk\"}", refusal);
    if (!parsed) {
        reply(to, "result", RefusedJson(Json(), "buffer fetch", refusal));
        return;
    }
    const Json& command = *parsed;
    const Json id = command.contains("id") ? command["id"] : Json();
    std::map<std::string, std::string> query;
    for (const char* key : {"out", "form", "from", "to", "chunk"}) {
        if (!command.contains(key) || command[key].is_null()) {
            continue;
        }
        query[key] = QueryValue(command[key]);
    }
    if (!options_.allowFetch) {
        reply(to, "result", RefusedJson(id, "buffer fetch",
                                   "a fetch holds the controller's line for seconds: fetches are taken from the broker only with --mqtt-allow-fetch"));
        return;
    }
    // Each chunk is a request of its own, published as soon as it is read, and the measurements
    // go on between them. The recording's end is read first; a request the service would
    // refuse (an output that is not one, points not recorded, numbers that are not) goes to it
    // whole, to be refused in its words before any data request.
    const auto number = [&](const char* key, uint64_t fallback) -> std::optional<uint64_t> {
        if (!query.contains(key)) {
            return fallback;
        }
        const std::string& text = query[key];
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoull(text);
    };
    uint64_t final = 0;
    if (const kvx7::Target* target = kvx7::FindTarget(kvx7::TargetKind::Out, query.contains("out") ? query["out"] : "1")) {
        try {
            final = worker_.call([&](kvx7::Controller& controller) { return controller.bufferStatus(*target).finalDataPoint; }, "buffer fetch");
        } catch (const kvx7::Error&) {
            final = 0;  // the service's request says why
        }
    }
    const std::optional<uint64_t> first = number("from", 1);
    const std::optional<uint64_t> last = number("to", final);
    const std::optional<uint64_t> size = number("chunk", 1000);
    const bool chunked = first && last && size && *size >= 1 && *size <= 99999 && *first >= 1 && *first <= *last && *last <= final;
    const uint64_t chunk = chunked ? *size : 1;
    const std::size_t chunks = chunked ? static_cast<std::size_t>((*last - *first) / chunk + 1) : 1;
    Json whole;
    for (std::size_t k = 0; k < chunks; ++k) {
        std::map<std::string, std::string> part = query;
        if (chunked) {
            const uint64_t begin = *first + k * chunk;
            const uint64_t end = std::min(*last, begin + chunk - 1);
            part["from"] = std::to_string(begin);
            part["to"] = std::to_string(end);
        }
        const Response response = ask("GET", "/buffer/data", "", part);
        if (response.status >= 400) {
            Json result = ResultJson(id, "buffer fetch", response);
            if (k > 0) {
                result["chunks-sent"] = k;
            }
            reply(to, "result", result);
            return;
        }
        Json data = Json::parse(response.body, nullptr, false);
        if (k == 0) {
            whole = {{"out", data["out"]}, {"form", data["form"]}, {"from", data["from"]}};
        }
        whole["to"] = data["to"];
        reply(to, "buffer/data", {{"id", id},
                             {"out", data["out"]},
                             {"form", data["form"]},
                             {"chunk", k + 1},
                             {"chunks", chunks},
                             {"from", data["from"]},
                             {"to", data["to"]},
                             {"values", std::move(data["values"])}});
    }
    reply(to, "result", {{"id", id}, {"command", "buffer fetch"}, {"ok", true}, {"out", whole["out"]}, {"form", whole["form"]}, {"from", whole["from"]},
                    {"to", whole["to"]}, {"chunks", chunks}});
}

// ---- Clearing a retired controller's topics -----------------------------------------------------------
namespace {
// How long a clear waits for the broker to take the connection, and then every message.
constexpr std::chrono::seconds kClearWait{20};

struct Clearing {
    int connack = -1;
    std::set<int> pending;  // messages the broker has not confirmed yet
    std::vector<std::string> errors;
};
}  // namespace

std::optional<std::string> ClearRetained(const MqttOptions& options, const std::vector<std::string>& serials) {
    struct Library {
        Library() { mosquitto_lib_init(); }
        ~Library() { mosquitto_lib_cleanup(); }
    } library;
    Clearing clearing;
    const std::string id = options.clientId + "-clear";
    const std::unique_ptr<mosquitto, decltype(&mosquitto_destroy)> mosq(mosquitto_new(id.c_str(), true, &clearing), mosquitto_destroy);
    if (!mosq) {
        return "cannot make an MQTT client: " + std::string(std::strerror(errno));
    }
    mosquitto_connect_v5_callback_set(mosq.get(), [](mosquitto*, void* self, int code, int, const mosquitto_property*) {
        static_cast<Clearing*>(self)->connack = code;
    });
    mosquitto_publish_v5_callback_set(mosq.get(), [](mosquitto*, void* self, int mid, int, const mosquitto_property*) {
        static_cast<Clearing*>(self)->pending.erase(mid);
    });
    mosquitto_log_callback_set(mosq.get(), [](mosquitto*, void* self, int level, const char* text) {
        if (level == MOSQ_LOG_ERR && text != nullptr) {
            static_cast<Clearing*>(self)->errors.emplace_back(text);
        }
    });
    if (const std::optional<std::string> problem = Configure(mosq.get(), options)) {
        return problem;
    }
    const std::string where = (options.tls ? "mqtts://" : "mqtt://") + options.host + ":" + std::to_string(options.port);
    const auto failed = [&](int rc) {
        std::string text = where + ": " + Reason(rc);
        for (const std::string& error : clearing.errors) {
            text += "; " + error;
        }
        return text;
    };
    int rc = mosquitto_connect(mosq.get(), options.host.c_str(), options.port, options.keepalive);
    if (rc != MOSQ_ERR_SUCCESS) {
        return "cannot connect to " + failed(rc);
    }
    const auto deadline = Clock::now() + kClearWait;
    while (clearing.connack < 0 && Clock::now() < deadline) {
        if ((rc = mosquitto_loop(mosq.get(), 100, 1)) != MOSQ_ERR_SUCCESS) {
            return "the connection to " + failed(rc) + " was lost before the broker took it";
        }
    }
    if (clearing.connack != 0) {
        return where + ": " + (clearing.connack < 0 ? std::string("the broker did not answer the connection") : RefusalText(clearing.connack, options.v5));
    }
    // An empty retained message at QoS 1 tells the broker to keep nothing on that topic.
    const std::vector<std::string> leaves = RetainedLeaves();
    for (const std::string& serial : serials) {
        for (const std::string& leaf : leaves) {
            int mid = 0;
            const std::string topic = options.prefix + serial + "/" + leaf;
            if ((rc = mosquitto_publish(mosq.get(), &mid, topic.c_str(), 0, nullptr, 1, true)) != MOSQ_ERR_SUCCESS) {
                return "cannot publish to " + topic + ": " + Reason(rc);
            }
            clearing.pending.insert(mid);
        }
    }
    while (!clearing.pending.empty() && Clock::now() < deadline) {
        if ((rc = mosquitto_loop(mosq.get(), 100, 1)) != MOSQ_ERR_SUCCESS) {
            return "the connection to " + failed(rc) + " was lost with " + std::to_string(clearing.pending.size()) + " topics not yet cleared";
        }
    }
    if (!clearing.pending.empty()) {
        return where + ": the broker did not confirm " + std::to_string(clearing.pending.size()) + " of the topics within " +
               std::to_string(kClearWait.count()) + " s";
    }
    mosquitto_disconnect(mosq.get());
    mosquitto_loop(mosq.get(), 50, 1);
    for (const std::string& serial : serials) {
        Log("cleared the " + std::to_string(leaves.size()) + " retained topics of " + serial + " (" + options.prefix + serial + "/...) on " + where);
    }
    return std::nullopt;
}

int StateExpiry(const MqttOptions& options) { return std::max(1, static_cast<int>(std::ceil(2 * options.heartbeat))); }

// ---- The bridge ------------------------------------------------------------------------------------------
MqttBridge::MqttBridge(MqttOptions options, const std::vector<ControllerWorker*>& workers, Service& service) : options_(std::move(options)) {
    mosquitto_lib_init();
    for (ControllerWorker* worker : workers) {
        controllers_.push_back(std::make_unique<MqttController>(options_, *worker, service));
    }
}

MqttBridge::~MqttBridge() {
    controllers_.clear();
    mosquitto_lib_cleanup();
}

void MqttBridge::settingsTouched(const std::string& serial) {
    for (const auto& controller : controllers_) {
        if (controller->serial() == serial) {
            controller->touched();
        }
    }
}

}  // namespace kvx7web
