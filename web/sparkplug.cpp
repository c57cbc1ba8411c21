/*
 * Publishes controllers' measurements and settings to an MQTT broker as a Sparkplug B edge node,
 * one device per controller, and takes rebirth requests and setting writes back. A network thread
 * connects and sends the node's births and deaths; each device runs one thread for measurements
 * and one for settings and commands. Library callbacks leave answers, flags or queued payloads for
 * these threads. Publications and the state they carry are guarded by the node's mutex_, so
 * sequence numbers match the sending order. A device's data flows only after its birth, which
 * needs the node born, the link up and a first settings pass.
 */
#include "sparkplug.h"

#include <mosquitto.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "broker_rules.h"
#include "json_forms.h"
#include "reconnection.h"
#include "sparkplug_b.pb-c.h"

namespace kvx7web {

// ---- The payload -------------------------------------------------------------------------------------
namespace sparkplug {

namespace {

// The value of a metric or of a property in the field its data type reads it from: Int8 to
// Int32, UInt8 and UInt16 in the int field (a signed one as its two's complement); UInt32,
// Int64, UInt64 and DateTime in the long field, where the hosts read a UInt32 (the reader
// below takes either field).
bool Wide(uint32_t type) { return type == 4 || type == 7 || type == 8 || type == 13; }

// Metric and property value are separate generated structures with the same field names but
// different case constants, hence the template and the five constants passed in. The union field
// and value_case must agree, since the packer picks the field by the case. A value holding
// std::monostate matches no branch and leaves the case as the init function set it.
template <typename Message, typename Case>
void PutValue(Message& message, const Value& value, uint32_t type, Case intCase, Case longCase, Case doubleCase, Case boolCase, Case stringCase) {
    // The cast to 32 bits keeps a negative number's two's complement: -1 as Int32 becomes 64 one
    // bits, then 4294967295 in the int field. As Int64 all 64 bits go to the long field.
    const auto whole = [&](uint64_t bits) {
        if (Wide(type)) {
            message.value_case = longCase;
            message.long_value = bits;
        } else {
            message.value_case = intCase;
            message.int_value = static_cast<uint32_t>(bits);
        }
    };
    if (const auto* number = std::get_if<int64_t>(&value)) {
        whole(static_cast<uint64_t>(*number));
    } else if (const auto* unsignedNumber = std::get_if<uint64_t>(&value)) {
        whole(*unsignedNumber);
    } else if (const auto* decimal = std::get_if<double>(&value)) {
        message.value_case = doubleCase;
        message.double_value = *decimal;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        message.value_case = boolCase;
        message.boolean_value = *flag;
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        message.value_case = stringCase;
        message.string_value = const_cast<char*>(text->c_str());  // only read by the packer
    }
}

bool Signed(uint32_t type) { return type >= 1 && type <= 4; }  // Int8 to Int64

// A whole number read back by its type: Int8 to Int32 from their two's complement.
Value WholeOf(uint64_t raw, bool wide, uint32_t type) {
    if (Signed(type)) {
        // From the int field the sign bit is bit 31, so the number passes through int32_t before
        // it is widened: 4294967295 gives -1. Widening the unsigned number directly would give
        // 4294967295 instead. From the long field the 64 bits already carry the sign.
        return wide ? static_cast<int64_t>(raw) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(raw)));
    }
    // Types outside Int8 to Int64 stay unsigned, and so does a metric without a data type, which
    // arrives here as type 0: an int field of 4294967295 then stays 4294967295.
    return raw;
}

}  // namespace

// Packs in two passes over finished structures: the size is measured first, then the bytes are
// written into a string of that size. The structures hold only pointers into the payload and into
// the vectors here, so both must stay put until the pack call returns.
std::string Encode(const Payload& payload) {
    // The packer reads C structures: built here over the payload's own strings, which outlive them.
    std::vector<Kvx7__Sparkplug__Payload__Metric> metrics(payload.metrics.size());
    std::vector<Kvx7__Sparkplug__Payload__Metric*> metricPointers;
    // The outer vectors get one element for each metric at once and are not resized later. The
    // metric structures point into them, and growth would move the elements and leave those
    // pointers dangling.
    std::vector<Kvx7__Sparkplug__Payload__PropertySet> sets(payload.metrics.size());
    std::vector<std::vector<char*>> keys(payload.metrics.size());
    std::vector<std::vector<Kvx7__Sparkplug__Payload__PropertyValue>> values(payload.metrics.size());
    std::vector<std::vector<Kvx7__Sparkplug__Payload__PropertyValue*>> valuePointers(payload.metrics.size());
    for (std::size_t i = 0; i < payload.metrics.size(); ++i) {
        const Metric& from = payload.metrics[i];
        Kvx7__Sparkplug__Payload__Metric& metric = metrics[i];
        kvx7__sparkplug__payload__metric__init(&metric);
        // An empty name is left out of the message, which is how data metrics travel with their
        // alias alone.
        if (!from.name.empty()) {
            metric.name = const_cast<char*>(from.name.c_str());
        }
        metric.has_alias = from.alias.has_value();
        metric.alias = from.alias.value_or(0);
        metric.has_timestamp = true;
        metric.timestamp = from.timestamp;
        metric.has_datatype = from.type.has_value();
        metric.datatype = from.type.value_or(0);
        // A metric without a value is sent as an explicit null, so the receiver can tell "not
        // known yet" from a missing metric. A setting not read so far goes into a birth this way.
        if (std::holds_alternative<std::monostate>(from.value)) {
            metric.has_is_null = true;
            metric.is_null = true;
        }
        PutValue(metric, from.value, from.type.value_or(0), KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_INT_VALUE, KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_LONG_VALUE,
                 KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_DOUBLE_VALUE, KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_BOOLEAN_VALUE,
                 KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_STRING_VALUE);
        if (!from.properties.empty()) {
            kvx7__sparkplug__payload__property_set__init(&sets[i]);
            // Sized before the loop because the addresses of its elements are collected below.
            values[i].resize(from.properties.size());
            for (std::size_t k = 0; k < from.properties.size(); ++k) {
                const Property& property = from.properties[k];
                Kvx7__Sparkplug__Payload__PropertyValue& value = values[i][k];
                kvx7__sparkplug__payload__property_value__init(&value);
                value.has_type = true;
                value.type = static_cast<uint32_t>(property.type);
                PutValue(value, property.value, static_cast<uint32_t>(property.type), KVX7__SPARKPLUG__PAYLOAD__PROPERTY_VALUE__VALUE_INT_VALUE,
                         KVX7__SPARKPLUG__PAYLOAD__PROPERTY_VALUE__VALUE_LONG_VALUE, KVX7__SPARKPLUG__PAYLOAD__PROPERTY_VALUE__VALUE_DOUBLE_VALUE,
                         KVX7__SPARKPLUG__PAYLOAD__PROPERTY_VALUE__VALUE_BOOLEAN_VALUE, KVX7__SPARKPLUG__PAYLOAD__PROPERTY_VALUE__VALUE_STRING_VALUE);
                keys[i].push_back(const_cast<char*>(property.key.c_str()));
                valuePointers[i].push_back(&value);
            }
            // The data pointers are taken only after the loop, since push_back may have moved the
            // arrays while they grew.
            sets[i].n_keys = keys[i].size();
            sets[i].keys = keys[i].data();
            sets[i].n_values = valuePointers[i].size();
            sets[i].values = valuePointers[i].data();
            metric.properties = &sets[i];
        }
        metricPointers.push_back(&metric);
    }
    Kvx7__Sparkplug__Payload message;
    kvx7__sparkplug__payload__init(&message);
    message.has_timestamp = true;
    message.timestamp = payload.timestamp;
    message.has_seq = payload.seq.has_value();
    message.seq = payload.seq.value_or(0);
    message.n_metrics = metricPointers.size();
    message.metrics = metricPointers.data();
    std::string bytes(kvx7__sparkplug__payload__get_packed_size(&message), '\0');
    kvx7__sparkplug__payload__pack(&message, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

// Gives no payload when the bytes do not parse. Absent timestamps read as 0, while an absent seq,
// alias or data type stays unset. Properties are not carried over, as the commands read here do
// not use them.
std::optional<Payload> Decode(std::string_view bytes) {
    // The schema has no message inside itself: the reader's depth is bounded whatever comes.
    const std::unique_ptr<Kvx7__Sparkplug__Payload, void (*)(Kvx7__Sparkplug__Payload*)> message(
        kvx7__sparkplug__payload__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data())),
        [](Kvx7__Sparkplug__Payload* unpacked) { kvx7__sparkplug__payload__free_unpacked(unpacked, nullptr); });
    // The library returns null for malformed input; unique_ptr does not run its deleter on null,
    // so this early return needs no release.
    if (!message) {
        return std::nullopt;
    }
    Payload payload;
    payload.timestamp = message->timestamp;
    if (message->has_seq) {
        payload.seq = message->seq;
    }
    for (std::size_t i = 0; i < message->n_metrics; ++i) {
        const Kvx7__Sparkplug__Payload__Metric& from = *message->metrics[i];
        Metric metric;
        metric.name = from.name != nullptr ? from.name : "";
        if (from.has_alias) {
            metric.alias = from.alias;
        }
        metric.timestamp = from.timestamp;
        if (from.has_datatype) {
            metric.type = from.datatype;
        }
        // Used even when has_datatype is false: the field then holds the default 0, and whole
        // numbers are read as unsigned.
        const uint32_t type = from.datatype;
        switch (from.value_case) {
        case KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_INT_VALUE:
            metric.value = WholeOf(from.int_value, false, type);
            break;
        case KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_LONG_VALUE:
            metric.value = WholeOf(from.long_value, true, type);
            break;
        case KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_FLOAT_VALUE:
            // Widened to double, so that callers have one decimal type to handle.
            metric.value = static_cast<double>(from.float_value);
            break;
        case KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_DOUBLE_VALUE:
            metric.value = from.double_value;
            break;
        case KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_BOOLEAN_VALUE:
            metric.value = static_cast<bool>(from.boolean_value);
            break;
        case KVX7__SPARKPLUG__PAYLOAD__METRIC__VALUE_STRING_VALUE:
            metric.value = std::string(from.string_value != nullptr ? from.string_value : "");
            break;
        default:
            break;  // bytes or nothing: no value this service takes
        }
        payload.metrics.push_back(std::move(metric));
    }
    return payload;
}

}  // namespace sparkplug

namespace {

namespace sp = sparkplug;
using Clock = std::chrono::steady_clock;

// The longest wait for the broker to acknowledge a death message, so that an unresponsive broker
// cannot hold up a shutdown or a host change for long.
constexpr std::chrono::milliseconds kGoodbyeWait{2000};
// A command larger than this is not read: no write of this service needs a tenth of it.
constexpr int kMostCommandBytes = 64 * 1024;
constexpr const char* kNamespace = "spBv1.0";
// Each device's aliases start at its number times this; the node's own metrics need none.
constexpr uint64_t kAliasBlock = 1 << 16;

// Wall clock milliseconds since the Unix epoch, for the timestamps in messages. Waits and
// deadlines use the steady Clock instead, which does not jump when the system time is set.
uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// The network thread and the devices' task threads all log; the lock keeps their lines from
// mixing.
std::mutex logMutex;
void Log(const std::string& text) {
    std::lock_guard lock(logMutex);
    std::cerr << "kvx7-web: sparkplug: " << text << std::endl;
}

// The default edge node id: the machine's name.
// ---- The metrics of a device ---------------------------------------------------------------------------
enum class Source : uint8_t { Value, High, Go, Low, Alarm, Link, Setting };

// One row of the metric table. entry is null except for Source::Setting rows, so code that follows
// it must check the source first.
struct MetricInfo {
    std::string name;
    sp::DataType type;
    Source source;
    std::size_t out = 0;                  // outputs' metrics: 0 OUT1, 1 OUT2
    const kvx7::Entry* entry = nullptr;   // settings: the row and its target
    kvx7::Target target{};
};

sp::DataType SettingType(const kvx7::Entry& entry) {
    switch (entry.type) {
    case kvx7::ValueType::Count:
        return sp::DataType::UInt32;  // up to 10^8: past what the hosts' 16-bit habits expect, never signed
    case kvx7::ValueType::Decimal:
        return sp::DataType::Double;
    default:
        return sp::DataType::Int32;
    }
}

// Every device has the same metrics, in this order: an alias is its device's block plus its place.
const std::vector<MetricInfo>& DeviceMetrics() {
    // Built once at the first call, which C++ makes thread-safe for a local static, and constant
    // from then on. The place in this list serves as the alias offset and as the index into each
    // device's settings_, so a changed order changes the aliases too. Places 0 to 4 are OUT1, 5 to
    // 9 OUT2, 10 the link, and the settings start at 11.
    static const std::vector<MetricInfo> table = [] {
        std::vector<MetricInfo> list;
        for (std::size_t out = 0; out < 2; ++out) {
            const std::string prefix = "out" + std::to_string(out + 1) + "/";
            list.push_back({prefix + "value", sp::DataType::Double, Source::Value, out});
            list.push_back({prefix + "judgement/high", sp::DataType::Boolean, Source::High, out});
            list.push_back({prefix + "judgement/go", sp::DataType::Boolean, Source::Go, out});
            list.push_back({prefix + "judgement/low", sp::DataType::Boolean, Source::Low, out});
            list.push_back({prefix + "alarm", sp::DataType::Boolean, Source::Alarm, out});
        }
        list.push_back({"link", sp::DataType::String, Source::Link});
        // The settings the JSON topics publish: each row read and written, at each target.
        for (const kvx7::Entry& entry : kvx7::Catalogue()) {
            if (entry.access != kvx7::Access::ReadWrite) {
                continue;
            }
            // A setting with several targets gets one metric for each. The target's key becomes
            // the last part of the name and is left off when it is empty.
            for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
                const std::string key(kvx7::TargetKey(target));
                list.push_back({"settings/" + std::string(entry.name()) + (key.empty() ? "" : "/" + key), SettingType(entry), Source::Setting, 0, &entry, target});
            }
        }
        return list;
    }();
    return table;
}

// The alternative chosen must fit SettingType, because PutValue picks the field by the alternative
// held: a double under an integer type would be sent in the double field.
sp::Value LimitValue(const kvx7::Entry& entry, double limit) {
    if (entry.type == kvx7::ValueType::Decimal) {
        return limit;
    }
    if (SettingType(entry) == sp::DataType::UInt32) {
        return static_cast<uint64_t>(limit);
    }
    return static_cast<int64_t>(limit);
}

// Only for rows of Source::Setting, as it follows info.entry. The limits carry the metric's own
// type, and birthLocked attaches them so that a host learns the permitted range without asking.
std::vector<sp::Property> SettingProperties(const MetricInfo& info) {
    const kvx7::Entry& entry = *info.entry;
    return {{"minimum", info.type, LimitValue(entry, entry.minimum)},
            {"maximum", info.type, LimitValue(entry, entry.maximum)},
            {"decimals", sp::DataType::Int32, static_cast<int64_t>(entry.decimals)}};
}

// Whole numbers are stored as uint64_t for UInt32 settings and as int64_t for the others, the same
// alternatives KeptValue gives. readSettings compares variants, and two that hold different
// alternatives are unequal even when the number is the same, which would publish a change that did
// not happen.
sp::Value SettingValue(const kvx7::Entry& entry, const kvx7::Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return SettingType(entry) == sp::DataType::UInt32 ? sp::Value(static_cast<uint64_t>(*integer)) : sp::Value(static_cast<int64_t>(*integer));
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return SentDecimal(*decimal);
    }
    return {};
}

// Any source other than High, Go and Low reads the alarm, so callers must have ruled out Value,
// Link and Setting before.
bool Flag(const kvx7::OutputReading& reading, Source source) {
    switch (source) {
    case Source::High:
        return reading.high;
    case Source::Go:
        return reading.go;
    case Source::Low:
        return reading.low;
    default:
        return reading.alarm;
    }
}

// A value of a command as the service's JSON bodies take it.
Json CommandJson(const sp::Value& value) {
    if (const auto* number = std::get_if<int64_t>(&value)) {
        return *number;
    }
    if (const auto* whole = std::get_if<uint64_t>(&value)) {
        return *whole;
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return *decimal;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return nullptr;
}

// The service's kept value (a JSON number) as the metric's.
sp::Value KeptValue(const MetricInfo& info, const Json& kept) {
    // Something other than a number gives an empty value, which is published as null.
    if (!kept.is_number()) {
        return {};
    }
    if (info.type == sp::DataType::Double) {
        return kept.get<double>();
    }
    if (info.type == sp::DataType::UInt32) {
        return kept.get<uint64_t>();
    }
    return kept.get<int64_t>();
}

}  // namespace

// ---- The node -----------------------------------------------------------------------------------------
struct SparkplugNode::Impl {
    // Holds the MQTT client and the node's state. The client is created here but destroyed by
    // ~SparkplugNode, because the device threads must have ended first.
    Impl(const MqttOptions& broker, SparkplugOptions options, Service& service);

    // The network thread: connects, reconnects with backoff, births, the host's state.
    void network();
    void sleepFor(std::chrono::milliseconds wait);
    void setWill();
    void online();
    void birth();           // with mutex_ held: NBIRTH, then each live device's DBIRTH
    int death();            // with mutex_ held: the node's death, published before a disconnect; its message id
    void waitAcked(int mid);
    void hostState(const std::string& payload);
    void publish(const std::string& topic, sp::Payload payload);  // with mutex_ held: the next seq
    std::string topic(const char* type, const std::string& device = "") const;

    static void OnConnect(mosquitto*, void* self, int code);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
    static void OnPublish(mosquitto*, void* self, int mid);

    // Kept by reference, and read by the network and device threads until the node is destroyed,
    // so the options must outlive the node. The same holds for service_.
    const MqttOptions& broker_;
    const SparkplugOptions options_;
    Service& service_;
    const std::string clientId_;
    mosquitto* mosq_ = nullptr;
    std::vector<std::unique_ptr<SparkplugDevice>> devices_;

    // The broker's answer to a connection: -1 for none yet, 0 for accepted, above 0 the refusal
    // code. OnConnect stores it and network() takes it with exchange, so that one answer is
    // handled once.
    std::atomic<int> connack_{-1};
    // The id of the last message the library reported as published. It is atomic because OnPublish
    // takes no lock; death() resets it before it sends.
    std::atomic<int> acked_{-1};

    std::mutex mutex_;  // everything below, and every publication (seq follows their order)
    std::condition_variable stopped_;
    bool stop_ = false;
    bool connected_ = false;
    bool hostOnline_ = false;
    bool born_ = false;
    bool rebirth_ = false;     // a rebirth was asked for
    bool leave_ = false;       // the host went offline: death and a new connection
    uint64_t bdSeq_ = 0;       // of the will registered for the connection
    uint64_t nextBdSeq_ = 0;
    uint64_t seq_ = 0;
    std::string lastProblem_;
};

// One controller as a Sparkplug device. The measurement thread keeps link_ and measurement_, the
// task thread is the only one to change settings_, and either of them or the network thread may
// trigger the birth.
class SparkplugDevice {
public:
    SparkplugDevice(SparkplugNode::Impl& node, ControllerWorker& worker, uint64_t number);
    ~SparkplugDevice();
    SparkplugDevice(const SparkplugDevice&) = delete;
    SparkplugDevice& operator=(const SparkplugDevice&) = delete;

    const std::string& serial() const { return worker_.serial(); }
    void touched();
    void command(std::string payload);
    // With the node's mutex held.
    void birthLocked();
    void unborn() { born_ = false; }

private:
    void measurements();
    void tasks();
    void readSettings();
    void write(const std::string& payload);
    uint64_t alias(std::size_t index) const { return aliasBase_ + index; }
    sp::Metric current(std::size_t index, uint64_t now) const;  // with the node's mutex held
    void data(std::vector<sp::Metric> metrics);                 // with the node's mutex held

    SparkplugNode::Impl& node_;
    ControllerWorker& worker_;
    // The first device has number 1, so its aliases start at 65536 and its "link" metric, at place
    // 10, has alias 65546. The second device starts at 131072. Blocks stay apart as long as the
    // table has at most 65536 rows.
    const uint64_t aliasBase_;

    // Guarded by the node's mutex.
    bool born_ = false;
    bool settled_ = false;  // the settings were read once (what could be read): a birth may list them
    Link link_ = Link::Gone;
    std::optional<kvx7::Measurement> measurement_;
    std::vector<sp::Value> settings_;  // by place in DeviceMetrics(); none until read

    // Guards incoming_ and reread_. It is not held together with the node's mutex: tasks() lets go
    // of it before it reads or writes, which rules out a deadlock between the two.
    std::mutex taskMutex_;
    std::condition_variable taskWake_;
    std::deque<std::string> incoming_;
    // Starts true so that the first settings pass runs even when no regular interval is set;
    // without that pass the device would not be born.
    bool reread_ = true;

    std::atomic<bool> quit_{false};
    // The threads are declared last and started in the constructor's body, when every field they
    // use has been initialised.
    std::thread measure_;
    std::thread task_;
};

SparkplugNode::Impl::Impl(const MqttOptions& broker, SparkplugOptions options, Service& service)
    : broker_(broker), options_(std::move(options)), service_(service), clientId_(broker.clientId + "-sparkplug") {
    // The second argument asks for a clean session: the broker keeps no subscriptions between
    // connections, so online() makes them anew each time. The suffix on the client id keeps this
    // client apart from one that uses the plain id, since a broker drops the older of two
    // connections with the same id.
    mosq_ = mosquitto_new(clientId_.c_str(), true, this);
    if (mosq_ == nullptr) {
        throw std::runtime_error("cannot make an MQTT client: " + std::string(std::strerror(errno)));
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Every device's data goes out on this one connection in small messages: each is sent at
    // once, not held back to be joined with the next.
    mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
    // Device threads publish while the network thread is inside mosquitto_loop. The library has to
    // be told that several threads use the client when its own thread is not started.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_connect_callback_set(mosq_, OnConnect);
    mosquitto_message_callback_set(mosq_, OnMessage);
    mosquitto_publish_callback_set(mosq_, OnPublish);
    if (!broker.user.empty()) {
        mosquitto_username_pw_set(mosq_, broker.user.c_str(), broker.password.empty() ? nullptr : broker.password.c_str());
    }
    if (broker.tls) {
        const char* file = broker.caFile.empty() ? nullptr : broker.caFile.c_str();
        const char* cert = broker.certFile.empty() ? nullptr : broker.certFile.c_str();
        const char* key = broker.keyFile.empty() ? nullptr : broker.keyFile.c_str();
        // The library needs a certificate file or a directory; without a file the system's
        // directory is named. On failure the client is destroyed here, since no destructor runs
        // for a node whose constructor throws.
        if (mosquitto_tls_set(mosq_, file, file == nullptr ? "/etc/ssl/certs" : nullptr, cert, key, nullptr) != MOSQ_ERR_SUCCESS) {
            mosquitto_destroy(mosq_);
            throw std::runtime_error("cannot use the certificate authority, certificate or key given");
        }
    }
    // With no primary host configured the host counts as online, so births wait for nothing but
    // the connection.
    hostOnline_ = options_.host.empty();
}

std::string SparkplugNode::Impl::topic(const char* type, const std::string& device) const {
    return std::string(kNamespace) + "/" + options_.group + "/" + type + "/" + options_.node + (device.empty() ? "" : "/" + device);
}

void SparkplugNode::Impl::publish(const std::string& topic, sp::Payload payload) {
    // Numbers run from 0 to 255 and start over. The mutex must stay held from here to
    // mosquitto_publish: if another thread slipped in between, the messages would leave out of
    // order and a host would take that for a loss.
    payload.seq = seq_;
    seq_ = (seq_ + 1) % 256;
    const std::string bytes = sp::Encode(payload);
    // QoS 0 and never retained, as births and data are: a host asks for a rebirth when it misses one.
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(bytes.size()), bytes.data(), 0, false);
}

// The will is the death certificate of the connection about to be made: its bdSeq is the one
// the next birth carries.
void SparkplugNode::Impl::setWill() {
    // Every connection attempt uses up a number, failed ones included; 255 is followed by 0.
    // bdSeq_ then stays fixed for the connection, so that births, the will and a death sent by
    // hand all name the same session.
    bdSeq_ = nextBdSeq_;
    nextBdSeq_ = (nextBdSeq_ + 1) % 256;
    sp::Payload will;
    will.timestamp = NowMs();
    will.metrics.push_back({"bdSeq", std::nullopt, will.timestamp, static_cast<uint32_t>(sp::DataType::UInt64), bdSeq_, {}});
    const std::string bytes = sp::Encode(will);
    mosquitto_will_set(mosq_, topic("NDEATH").c_str(), static_cast<int>(bytes.size()), bytes.data(), 1, false);
}

void SparkplugNode::Impl::birth() {
    const uint64_t now = NowMs();
    // NBIRTH always carries 0. With two devices ready, their births carry 1 and 2 and the next
    // data message 3.
    seq_ = 0;
    sp::Payload payload;
    payload.timestamp = now;
    payload.metrics.push_back({"bdSeq", std::nullopt, now, static_cast<uint32_t>(sp::DataType::UInt64), bdSeq_, {}});
    payload.metrics.push_back({"Node Control/Rebirth", std::nullopt, now, static_cast<uint32_t>(sp::DataType::Boolean), false, {}});
    publish(topic("NBIRTH"), std::move(payload));
    // Set before the loop because birthLocked checks it. Each device is marked unborn first, as
    // birthLocked does nothing for one already born, and a rebirth has to announce all of them
    // again.
    born_ = true;
    for (const auto& device : devices_) {
        device->unborn();
        device->birthLocked();
    }
}

// Needed because a broker discards the will on a regular disconnect, so hosts would not hear of
// the death otherwise. It goes out at QoS 1 to give waitAcked an acknowledgement to wait for, and
// without a seq. A result of -1 means nothing was sent.
int SparkplugNode::Impl::death() {
    sp::Payload payload;
    payload.timestamp = NowMs();
    payload.metrics.push_back({"bdSeq", std::nullopt, payload.timestamp, static_cast<uint32_t>(sp::DataType::UInt64), bdSeq_, {}});
    const std::string bytes = sp::Encode(payload);
    int mid = -1;
    // Reset before the publish, so that an acknowledgement of an earlier message is not taken for
    // this one and a fast one is not overwritten.
    acked_ = -1;
    born_ = false;
    for (const auto& device : devices_) {
        device->unborn();
    }
    if (mosquitto_publish(mosq_, &mid, topic("NDEATH").c_str(), static_cast<int>(bytes.size()), bytes.data(), 1, false) != MOSQ_ERR_SUCCESS) {
        return -1;
    }
    return mid;
}

// Without mutex_ held: the library's callbacks take it.
void SparkplugNode::Impl::waitAcked(int mid) {
    const auto deadline = Clock::now() + kGoodbyeWait;
    // Drives the socket itself, as the network thread that calls it is not in its main loop now.
    // It ends at the acknowledgement, at the deadline or at a socket error, and at once for an id
    // of -1.
    while (mid >= 0 && acked_ != mid && Clock::now() < deadline && mosquitto_loop(mosq_, 50, 1) == MOSQ_ERR_SUCCESS) {
    }
}

void SparkplugNode::Impl::online() {
    mosquitto_subscribe(mosq_, nullptr, topic("NCMD").c_str(), 1);
    // Writes are taken only with --mqtt-allow-set; without it the topic is not even heard.
    if (broker_.allowSet) {
        mosquitto_subscribe(mosq_, nullptr, (topic("DCMD") + "/+").c_str(), 1);
    }
    std::lock_guard lock(mutex_);
    connected_ = true;
    // Forgets what the last connection knew of the host: its state may have changed meanwhile, and
    // the retained STATE message tells it anew.
    hostOnline_ = options_.host.empty();
    if (!options_.host.empty()) {
        // Its retained state comes at once; the births wait for it to say online.
        mosquitto_subscribe(mosq_, nullptr, (std::string(kNamespace) + "/STATE/" + options_.host).c_str(), 1);
        return;
    }
    birth();
}

// The primary host's state: {"online": true|false, "timestamp": ...}.
void SparkplugNode::Impl::hostState(const std::string& payload) {
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, which
    // the check below rejects as no object. An exception must not pass through the C library that
    // called this.
    const Json state = Json::parse(payload, nullptr, false);
    if (!state.is_object() || !state.contains("online") || !state["online"].is_boolean()) {
        Log("the host " + options_.host + "'s STATE is not {\"online\": true|false, \"timestamp\": ...}: ignored");
        return;
    }
    const bool online = state["online"].get<bool>();
    std::lock_guard lock(mutex_);
    // Only changes count, so a repeated state does nothing. This runs inside mosquitto_loop,
    // therefore it sets flags, and network() sends the birth or the death once the loop has
    // returned.
    if (online && !hostOnline_) {
        hostOnline_ = true;
        rebirth_ = true;
    } else if (!online && hostOnline_) {
        hostOnline_ = false;
        // A node that is not born has announced nothing, so there is nothing to take back and the
        // connection can stay.
        leave_ = born_;
    }
}

void SparkplugNode::Impl::sleepFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // Waits on stop_ rather than sleeping, so that the destructor need not sit out a long backoff.
    stopped_.wait_for(lock, wait, [this] { return stop_; });
}

void SparkplugNode::Impl::network() {
    Reconnection reconnection;
    bool socketUp = false;
    bool everConnected = false;
    const std::string where = (broker_.tls ? "mqtts://" : "mqtt://") + broker_.host + ":" + std::to_string(broker_.port);
    const auto problem = [&](const std::string& text) {
        // The same problem is logged once, not at every attempt; an accepted connection clears the
        // text, so a later recurrence is logged again.
        if (text != lastProblem_) {
            Log(where + ": " + text + "; trying again with backoff");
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
            {
                std::lock_guard lock(mutex_);
                // Before connecting, because the will travels inside the connection request and
                // cannot be changed afterwards.
                setWill();
            }
            // Reconnecting reuses the host, port and keepalive of the earlier call, so the first
            // attempt, and each one until a call has succeeded, must be a full connect.
            const int rc = everConnected ? mosquitto_reconnect(mosq_) : mosquitto_connect(mosq_, broker_.host.c_str(), broker_.port, broker_.keepalive);
            if (rc != MOSQ_ERR_SUCCESS) {
                problem(std::string("cannot connect: ") + (rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc)));
                sleepFor(reconnection.nextWait());
                continue;
            }
            everConnected = true;
            socketUp = true;
        }
        // Callbacks run in here, and some take mutex_, so it must not be held. The 100 ms limit
        // bounds how long a stop or a rebirth request waits when the socket is quiet.
        const int rc = mosquitto_loop(mosq_, 100, 1);
        const int code = connack_.exchange(-1);
        if (code == 0) {
            Log("edge node " + options_.group + "/" + options_.node + " connected to " + where);
            lastProblem_.clear();
            reconnection.accepted();
            online();
        } else if (code > 0) {
            problem(std::string("the broker refused the connection: ") + mosquitto_connack_string(code));
        }
        bool leave = false;
        int goodbye = -1;
        {
            std::lock_guard lock(mutex_);
            if (rebirth_ && connected_ && hostOnline_) {
                birth();
            }
            // Cleared even when no birth was sent: a request made while the host is offline is
            // dropped, and the host's return raises the flag again. Several requests in one turn
            // lead to one birth.
            rebirth_ = false;
            if (leave_) {
                leave_ = false;
                leave = true;
                goodbye = death();
                Log("the host " + options_.host + " went offline: a new connection waits for it");
            }
        }
        if (leave) {
            waitAcked(goodbye);
        }
        if (rc != MOSQ_ERR_SUCCESS || code > 0 || leave) {
            {
                std::lock_guard lock(mutex_);
                connected_ = false;
                born_ = false;
                for (const auto& device : devices_) {
                    device->unborn();
                }
            }
            // A refusal was reported above and a leave is intended, so only an unexpected loss is
            // reported here.
            if (!leave && code <= 0) {
                const std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
                problem(reconnection.lost() ? Reconnection::TakenAwayText(why, clientId_) : "the connection was lost: " + why);
            } else {
                reconnection.ended();
            }
            mosquitto_disconnect(mosq_);
            socketUp = false;
            // After a leave the new connection is made at once, with no backoff: it then waits,
            // unborn, for the host to come back.
            if (!leave) {
                sleepFor(reconnection.nextWait());
            }
        }
    }
    if (socketUp) {
        int goodbye = -1;
        {
            std::lock_guard lock(mutex_);
            // A socket that is up but not accepted by the broker has had no birth, so it gets no
            // death either.
            if (connected_) {
                goodbye = death();
            }
        }
        waitAcked(goodbye);
        mosquitto_disconnect(mosq_);
        mosquitto_loop(mosq_, 50, 1);
    }
}

void SparkplugNode::Impl::OnConnect(mosquitto*, void* self, int code) { static_cast<Impl*>(self)->connack_ = code; }

void SparkplugNode::Impl::OnPublish(mosquitto*, void* self, int mid) { static_cast<Impl*>(self)->acked_ = mid; }

// Runs on the network thread within mosquitto_loop, without mutex_. Topics are matched in turn:
// host state, node command, device command. Oversized payloads are turned away before they are
// copied.
void SparkplugNode::Impl::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* node = static_cast<Impl*>(self);
    const std::string topic = message->topic != nullptr ? message->topic : "";
    if (message->payloadlen < 0 || message->payloadlen > kMostCommandBytes) {
        Log(topic + ": a command of " + std::to_string(message->payloadlen) + " bytes is not read (at most " + std::to_string(kMostCommandBytes) + ")");
        return;
    }
    std::string payload(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
    if (topic == std::string(kNamespace) + "/STATE/" + node->options_.host) {
        node->hostState(payload);
        return;
    }
    if (topic == node->topic("NCMD")) {
        const std::optional<sp::Payload> command = sp::Decode(payload);
        if (!command) {
            Log(topic + ": not a Sparkplug B payload: ignored");
            return;
        }
        for (const sp::Metric& metric : command->metrics) {
            const bool* yes = std::get_if<bool>(&metric.value);
            if (metric.name == "Node Control/Rebirth" && yes != nullptr && *yes) {
                std::lock_guard lock(node->mutex_);
                node->rebirth_ = true;
            } else {
                Log(topic + ": '" + ShortText(metric.name) + "' is not a node command of this edge node (Node Control/Rebirth = true): ignored");
            }
        }
        return;
    }
    const std::string prefix = node->topic("DCMD") + "/";
    if (topic.starts_with(prefix)) {
        const std::string device = topic.substr(prefix.size());
        for (const auto& each : node->devices_) {
            if (each->serial() == device) {
                // Only queued: carrying out a write waits for the controller, and doing so here
                // would stall the keepalive and the other devices' traffic.
                each->command(std::move(payload));
                return;
            }
        }
        Log(topic + ": no device " + device + " on this edge node: ignored");
    }
}

// ---- A device -----------------------------------------------------------------------------------------
SparkplugDevice::SparkplugDevice(SparkplugNode::Impl& node, ControllerWorker& worker, uint64_t number)
    : node_(node), worker_(worker), aliasBase_(number * kAliasBlock), settings_(DeviceMetrics().size()) {
    measure_ = std::thread([this] { measurements(); });
    task_ = std::thread([this] { tasks(); });
}

SparkplugDevice::~SparkplugDevice() {
    quit_ = true;
    taskWake_.notify_all();
    measure_.join();
    task_.join();
}

void SparkplugDevice::touched() {
    {
        // The flag is set under the lock so that the task thread cannot check it, find it false
        // and go to sleep after the notification has passed. Several touches before the next pass
        // cause one pass.
        std::lock_guard lock(taskMutex_);
        reread_ = true;
    }
    taskWake_.notify_all();
}

void SparkplugDevice::command(std::string payload) {
    {
        std::lock_guard lock(taskMutex_);
        incoming_.push_back(std::move(payload));
    }
    taskWake_.notify_all();
}

sp::Metric SparkplugDevice::current(std::size_t index, uint64_t now) const {
    const MetricInfo& info = DeviceMetrics()[index];
    // The type goes with every metric, not only at birth: a host that reads a message alone
    // (or missed the birth) still reads its values.
    sp::Metric metric{"", alias(index), now, static_cast<uint32_t>(info.type), {}, {}};
    // The name is left empty and the value too when nothing is known yet; birthLocked adds the
    // name. Callers hold the node's mutex, as the values read here are changed by other threads.
    switch (info.source) {
    case Source::Value:
        if (measurement_) {
            metric.value = SentDecimal(measurement_->outputs[info.out].value);
        }
        break;
    case Source::High:
    case Source::Go:
    case Source::Low:
    case Source::Alarm:
        if (measurement_) {
            metric.value = Flag(measurement_->outputs[info.out], info.source);
        }
        break;
    case Source::Link:
        metric.value = std::string(LinkWord(link_));
        break;
    case Source::Setting:
        metric.value = settings_[index];
        break;
    }
    return metric;
}

void SparkplugDevice::birthLocked() {
    // The conditions are met in varying order on three threads, so birth(), measurements() and
    // readSettings() each call this after their own step, and whichever comes last sends the
    // birth. The born_ check keeps the others from sending a second one.
    if (born_ || !node_.born_ || link_ != Link::Ok || !settled_) {
        return;
    }
    const uint64_t now = NowMs();
    sp::Payload payload;
    payload.timestamp = now;
    for (std::size_t i = 0; i < DeviceMetrics().size(); ++i) {
        const MetricInfo& info = DeviceMetrics()[i];
        sp::Metric metric = current(i, now);
        metric.name = info.name;
        if (info.source == Source::Setting) {
            metric.properties = SettingProperties(info);
        }
        payload.metrics.push_back(std::move(metric));
    }
    node_.publish(node_.topic("DBIRTH", serial()), std::move(payload));
    born_ = true;
}

void SparkplugDevice::data(std::vector<sp::Metric> metrics) {
    // Nothing is lost by dropping data before the birth: callers have already stored the new
    // values, and the birth publishes all current ones.
    if (!born_ || metrics.empty()) {
        return;
    }
    sp::Payload payload;
    payload.timestamp = NowMs();
    payload.metrics = std::move(metrics);
    node_.publish(node_.topic("DDATA", serial()), std::move(payload));
}

void SparkplugDevice::measurements() {
    const std::shared_ptr<Subscription> subscription = worker_.subscribe(node_.broker_.rate);
    while (!quit_) {
        // The timeout lets the loop look at quit_ while no samples arrive.
        const std::optional<Sample> sample = subscription->next(std::chrono::milliseconds(250));
        if (!sample) {
            continue;
        }
        std::lock_guard lock(node_.mutex_);
        const bool wasOk = link_ == Link::Ok;
        link_ = sample->link;
        if (sample->link != Link::Ok) {
            // The death is sent once, at the first sample without a link. Later ones find born_
            // false, and the return of the link leads to a new birth.
            if (born_) {
                sp::Payload payload;
                payload.timestamp = NowMs();
                node_.publish(node_.topic("DDEATH", serial()), std::move(payload));
                born_ = false;
            }
            continue;
        }
        if (!sample->measurement) {
            continue;  // a poll held off by a fetch, or an error reply: no values to give
        }
        // Taken before measurement_ is overwritten. After a broken link there is nothing to
        // compare with, so every judgement then counts as changed.
        const std::optional<kvx7::Measurement> before = wasOk ? measurement_ : std::nullopt;
        measurement_ = sample->measurement;
        if (!born_) {
            birthLocked();
            continue;
        }
        // Values at the measurement rate; judgements and alarms when they change.
        const uint64_t now = static_cast<uint64_t>(std::llround(sample->unixSeconds * 1000.0));
        std::vector<sp::Metric> metrics;
        for (std::size_t i = 0; i < DeviceMetrics().size(); ++i) {
            const MetricInfo& info = DeviceMetrics()[i];
            // If OUT1 goes from go to high, places 0, 1, 2 and 5 are sent: both values and the two
            // changed flags. The link is left out because it is told by birth and death, and
            // settings because the task thread publishes them.
            if (info.source == Source::Value ||
                (info.source != Source::Link && info.source != Source::Setting &&
                 (!before || Flag(before->outputs[info.out], info.source) != Flag(measurement_->outputs[info.out], info.source)))) {
                metrics.push_back(current(i, now));
            }
        }
        data(std::move(metrics));
    }
}

void SparkplugDevice::tasks() {
    auto nextRead = Clock::now();
    const double interval = node_.broker_.settingsInterval;
    std::unique_lock lock(taskMutex_);
    while (!quit_) {
        // Commands come before a settings pass, one at a time and in order of arrival. The lock is
        // released for the work, so new commands can be queued meanwhile, and because readSettings
        // takes the same lock itself.
        if (!incoming_.empty()) {
            std::string payload = std::move(incoming_.front());
            incoming_.pop_front();
            lock.unlock();
            write(payload);
            lock.lock();
            continue;
        }
        if (reread_ || (interval > 0 && Clock::now() >= nextRead)) {
            // Cleared before the pass, not after it, so that a touch during the pass is kept and
            // leads to another.
            reread_ = false;
            lock.unlock();
            readSettings();
            if (interval > 0) {
                // Counted from the end of the pass, so that a slow controller is not read without
                // pause.
                nextRead = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
            }
            lock.lock();
            continue;
        }
        if (interval > 0) {
            // A wake without cause does no harm, as the loop checks everything again.
            taskWake_.wait_until(lock, nextRead);
        } else {
            taskWake_.wait(lock);
        }
    }
}

// Every setting, one read a job so that the measurements go on between them; what changed is
// published when the device is born. The first pass, however far it got, lets the birth happen.
void SparkplugDevice::readSettings() {
    const std::vector<MetricInfo>& table = DeviceMetrics();
    for (std::size_t i = 0; i < table.size() && !quit_; ++i) {
        if (table[i].source != Source::Setting) {
            continue;
        }
        {
            std::lock_guard lock(taskMutex_);
            if (!incoming_.empty()) {
                reread_ = true;  // a command waiting is answered first
                break;
            }
        }
        sp::Value value;
        try {
            value = SettingValue(*table[i].entry,
                                 worker_.call([&](kvx7::Controller& controller) { return controller.read(*table[i].entry, table[i].target); }));
        } catch (const kvx7::Error& error) {
            if (error.controllerError()) {
                continue;  // a row this controller does not have
            }
            break;  // not answering: read again at the next turn
        }
        std::lock_guard lock(node_.mutex_);
        // A setting that could not be read keeps its earlier value, or null when it never had one.
        // Before the birth the values are only stored here.
        if (settings_[i] != value) {
            settings_[i] = value;
            data({current(i, NowMs())});
        }
    }
    std::lock_guard lock(node_.mutex_);
    if (!settled_) {
        settled_ = true;
        birthLocked();
    }
}

// A DCMD: each metric a setting to write, named by its alias or its name, through the
// service's checks; the kept value (or the unchanged one, when refused) is the next DDATA.
void SparkplugDevice::write(const std::string& payload) {
    const std::optional<sp::Payload> command = sp::Decode(payload);
    if (!command) {
        Log(serial() + ": DCMD: not a Sparkplug B payload: ignored");
        return;
    }
    const std::vector<MetricInfo>& table = DeviceMetrics();
    for (const sp::Metric& metric : command->metrics) {
        std::optional<std::size_t> index;
        // The lower bound is checked first because the subtraction is unsigned and would wrap
        // round. For the second device, alias 131083 less 131072 gives place 11. An alias outside
        // the block falls back to the name, if there is one.
        if (metric.alias && *metric.alias >= aliasBase_ && *metric.alias - aliasBase_ < table.size()) {
            index = static_cast<std::size_t>(*metric.alias - aliasBase_);
        } else if (!metric.name.empty()) {
            for (std::size_t i = 0; i < table.size(); ++i) {
                if (table[i].name == metric.name) {
                    index = i;
                    break;
                }
            }
        }
        const std::string named = metric.name.empty() ? "alias " + std::to_string(metric.alias.value_or(0)) : "'" + ShortText(metric.name) + "'";  // any bytes: shortened, UTF-8 in the log
        if (!index) {
            Log(serial() + ": DCMD: " + named + " is no metric of this device: refused");
            continue;
        }
        const MetricInfo& info = table[*index];
        if (info.source != Source::Setting) {
            Log(serial() + ": DCMD: " + info.name + " is a measurement, not a setting: refused");
            continue;
        }
        const kvx7::Entry& entry = *info.entry;
        std::string refusal;
        std::optional<Json> kept;
        if (const std::optional<std::string> reason = BrokerRefusal(entry, node_.broker_)) {
            refusal = *reason;
        } else {
            const std::string key(kvx7::TargetKey(info.target));
            // An empty target key becomes JSON null, so a setting with a single target sent as 5
            // gives a null target and the value 5.
            const Json body = {{"target", key.empty() ? Json() : Json(key)}, {"value", CommandJson(metric.value)}};
            const Response response = AskService(node_.service_, serial(), "PUT", "/settings/" + std::string(entry.name()), Dump(body), {});
            const Json reply = Json::parse(response.body, nullptr, false);
            if (response.status >= 400) {
                // The service's own error text is preferred; a reply without one is logged as it
                // came.
                refusal = reply.is_object() && reply.contains("error") && reply["error"].is_string() ? reply["error"].get<std::string>() : response.body;
            } else if (reply.is_object() && reply.contains("value")) {
                kept = reply["value"];
            }
        }
        if (!refusal.empty()) {
            Log(serial() + ": DCMD " + info.name + ": refused: " + refusal);
        }
        // Taken only now, since the request above may take long. The data goes out even after a
        // refusal, so that the host shows the value known here, not the one it asked for.
        std::lock_guard lock(node_.mutex_);
        if (kept) {
            settings_[*index] = KeptValue(info, *kept);
        }
        data({current(*index, NowMs())});
    }
    touched();  // whatever else the writes changed
}

// ---- The node's face ----------------------------------------------------------------------------------
SparkplugNode::SparkplugNode(const MqttOptions& broker, SparkplugOptions options, const std::vector<ControllerWorker*>& workers, Service& service)
    : impl_((mosquitto_lib_init(), std::make_unique<Impl>(broker, std::move(options), service))) {
    uint64_t number = 0;
    for (ControllerWorker* worker : workers) {
        impl_->devices_.push_back(std::make_unique<SparkplugDevice>(*impl_, *worker, ++number));
    }
    // Started after the list of devices is complete, because the network thread walks it without
    // expecting changes. Until then the node is unborn, so the device threads already running
    // publish nothing.
    network_ = std::thread([this] { impl_->network(); });
}

// The node's death goes first; the devices, no longer born, then publish nothing.
SparkplugNode::~SparkplugNode() {
    {
        std::lock_guard lock(impl_->mutex_);
        impl_->stop_ = true;
    }
    impl_->stopped_.notify_all();
    // The order matters: the network thread uses the device list, so it ends before the list is
    // cleared. Clearing joins the device threads, which may still use the client, so the client is
    // destroyed after them.
    network_.join();
    impl_->devices_.clear();
    mosquitto_destroy(impl_->mosq_);
    mosquitto_lib_cleanup();
}

// Needs no lock for the list, which stays the same between constructor and destructor; touched()
// locks what it changes. An unknown serial does nothing.
void SparkplugNode::settingsTouched(const std::string& serial) {
    for (const auto& device : impl_->devices_) {
        if (device->serial() == serial) {
            device->touched();
        }
    }
}

}  // namespace kvx7web
