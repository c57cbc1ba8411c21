// kvx7-web: the commissioning page. Serves the controllers it owns (chosen as kvx7ctl chooses
// them) through a JSON API and a page built into the program, on 127.0.0.1 unless told
// otherwise; any other address needs an access token.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "assets.h"
#include "json_forms.h"
#include "mqtt.h"
#include "platform.h"
#include "service.h"
#include "sparkplug.h"

namespace {

using kvx7web::Json;

enum ExitCode : int { kExitUsage = 1, kExitNoDevice = 2, kExitCannotListen = 3, kExitBroker = 4 };

// Connections. cpp-httplib spends a thread of its pool on each connection for as long as it
// lasts, keep-alive waits included, and a connection waits for a free thread before anything
// of it is read. So the pool holds every stream allowed and room besides for requests and for
// connections opened and never used, which are closed after a short wait; a stream beyond the
// cap is refused at once instead of taking the room of the others.
constexpr int kMaxStreams = 256;
constexpr int kSpareThreads = 128;
constexpr time_t kIdleSeconds = 2;   // a connection that sends nothing, before or between requests
constexpr time_t kReadSeconds = 5;   // a request that stops coming part way
constexpr time_t kWriteSeconds = 5;  // a reply or event that cannot go out: the client is not reading
constexpr int kSendBufferBytes = 64 * 1024;  // what a client that does not read holds of ours
constexpr int kRetryAfterSeconds = 5;
constexpr int kListenBacklog = SOMAXCONN;  // the library's own is 5: a burst of connections is not dropped

// What a write through the page may have touched: the controller's settings, read again for
// the broker.
using AfterWrite = std::function<void(const std::string& serial)>;

struct Options {
    std::vector<std::string> serials;
    std::vector<uint32_t> indexes;
    std::vector<std::string> sims;
    std::string simOptions;
    std::string listen = "127.0.0.1";
    int port = 8077;
    std::string token;
    std::vector<std::string> allowHosts;
    uint32_t timeoutMs = 1000;
    unsigned retries = 0;
    bool noBcc = false;
    bool openBrowser = false;
    std::string mqtt;
    std::string mqttCredentials;
    std::string mqttVersion = "3.1.1";
    std::vector<std::string> mqttClear;
    kvx7web::MqttOptions broker;
};

bool Loopback(const std::string& address) { return address.starts_with("127.") || address == "::1" || address == "localhost"; }

// Whether the page can be opened at an address from another machine's browser: not loopback
// (the first line shows 127.0.0.1), not link-local IPv6 (a browser cannot name its zone).
bool Shown(const std::string& address, bool ipv6) {
    if (address.starts_with('[')) {
        return ipv6 && address != "[::1]" && !address.starts_with("[fe80:");
    }
    return !address.starts_with("127.");
}

// Open streams, at most a limit; a slot is held while its handle lives.
class StreamSlots {
public:
    explicit StreamSlots(int limit) : limit_(limit) {}
    std::shared_ptr<void> take() {
        if (open_.fetch_add(1) >= limit_) {
            --open_;
            return nullptr;
        }
        return std::make_shared<Slot>(open_);
    }

private:
    struct Slot {
        explicit Slot(std::atomic<int>& open) : open(open) {}
        ~Slot() { --open; }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        std::atomic<int>& open;
    };
    const int limit_;
    std::atomic<int> open_{0};
};

std::string MadeToken() {
    std::random_device random;
    std::string token;
    constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        token += hex[random() % 16];
    }
    return token;
}

[[noreturn]] void Fail(int code, const std::string& message) {
    std::cerr << "kvx7-web: " << message << std::endl;
    std::exit(code);
}

// The serial numbers to serve: those named, those at the indexes named, or every one listed.
std::vector<std::pair<std::string, uint32_t>> Chosen(const Options& options) {
    std::vector<kvx7::ControllerInfo> listed;
    try {
        listed = kvx7::list();
    } catch (const kvx7::Error& error) {
        Fail(kExitNoDevice, std::string("list: ") + error.what());
    }
    std::vector<std::pair<std::string, uint32_t>> chosen;
    const auto add = [&](const std::string& serial) {
        for (const kvx7::ControllerInfo& info : listed) {
            if (info.serial == serial) {
                chosen.emplace_back(serial, info.index);
                return;
            }
        }
        Fail(kExitNoDevice, "no controller " + serial + " is listed");
    };
    for (const std::string& serial : options.serials) {
        add(serial);
    }
    for (const std::string& serial : options.sims) {
        add(serial);
    }
    for (const uint32_t index : options.indexes) {
        if (index >= listed.size()) {
            Fail(kExitNoDevice, "no controller at index " + std::to_string(index) + " (" + std::to_string(listed.size()) + " listed)");
        }
        chosen.emplace_back(listed[index].serial, index);
    }
    if (options.serials.empty() && options.sims.empty() && options.indexes.empty()) {
        for (const kvx7::ControllerInfo& info : listed) {
            chosen.emplace_back(info.serial, info.index);
        }
    }
    if (chosen.empty()) {
        Fail(kExitNoDevice, "no controller found");
    }
    return chosen;
}

// httplib's request as the service's: header names in lower case.
kvx7web::Request FromHttp(const httplib::Request& in) {
    kvx7web::Request request;
    request.method = in.method;
    request.path = in.path;
    for (const auto& [key, value] : in.params) {
        request.query.emplace(key, value);
    }
    for (const auto& [key, value] : in.headers) {
        std::string name = key;
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        request.headers.emplace(name, value);
    }
    request.body = in.body;
    return request;
}

std::string SampleEvent(const kvx7web::Sample& sample) {
    Json event = {{"sequence", sample.sequence}, {"t", sample.unixSeconds}, {"link", std::string(kvx7web::LinkWord(sample.link))}};
    if (!sample.busy.empty()) {
        event["busy"] = sample.busy;
    }
    if (sample.measurement) {
        event["outputs"] = kvx7web::OutputsJson(*sample.measurement);
    }
    if (sample.error) {
        event.update(kvx7web::MeasureErrorJson(*sample.error));  // kvx7ctl's fields beside sequence and t, as on the broker
    }
    return "id: " + std::to_string(sample.sequence) + "\ndata: " + kvx7web::Dump(event) + "\n\n";
}

void Serve(httplib::Server& server, kvx7web::Service& service, const AfterWrite& afterWrite, StreamSlots& slots) {
    const auto handler = [&service, &afterWrite, &slots](const httplib::Request& in, httplib::Response& out) {
        kvx7web::Response response = service.handle(FromHttp(in));
        std::shared_ptr<void> slot;
        if (response.stream && !(slot = slots.take())) {
            response = kvx7web::BusyResponse(in.method + " " + in.path, std::to_string(kMaxStreams) + " streams are open, as many as are served at once",
                                             kRetryAfterSeconds);
        }
        constexpr std::string_view kControllers = "/api/v1/controllers/";
        if (afterWrite && in.method != "GET" && response.status < 400 && in.path.starts_with(kControllers)) {
            const std::string tail = in.path.substr(kControllers.size());
            afterWrite(tail.substr(0, tail.find('/')));
        }
        out.status = response.status;
        for (const auto& [name, value] : response.headers) {
            out.set_header(name, value);
        }
        if (!response.stream) {
            out.set_content(response.body, response.contentType);
            return;
        }
        // The stream: one event a sample as the subscription lets it through; a comment line
        // every second without one keeps the connection and shows when the client has gone.
        std::shared_ptr<kvx7web::Subscription> subscription = response.stream;
        out.set_chunked_content_provider("text/event-stream", [subscription, slot](size_t, httplib::DataSink& sink) {
            const std::optional<kvx7web::Sample> sample = subscription->next(std::chrono::milliseconds(1000));
            const std::string text = sample ? SampleEvent(*sample) : std::string(": waiting\n\n");
            return sink.is_writable() && sink.write(text.data(), text.size());
        });
    };
    // A write without Content-Length (nor chunks) has no body: answered at once, where the
    // server would wait for the connection to end and then refuse it without a word.
    server.set_pre_routing_handler([handler](const httplib::Request& in, httplib::Response& out) {
        const bool write = in.method == "POST" || in.method == "PUT" || in.method == "PATCH" || in.method == "DELETE";
        if (!write || in.has_header("Content-Length") || in.has_header("Transfer-Encoding")) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        handler(in, out);
        return httplib::Server::HandlerResponse::Handled;
    });
    // What the server refuses by itself comes with the service's error fields too.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& in, httplib::Response& out) {
        if (!out.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const kvx7web::Response refusal = kvx7web::ServerRefusal(out.status, in.method, in.path);
        out.status = refusal.status;
        out.set_content(refusal.body, refusal.contentType);
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"kvx7-web: the commissioning page for KVX7 controllers, served on 127.0.0.1"};
    app.add_option("--serial", options.serials, "serve the controller with this serial number (repeat for more)");
    app.add_option("--index", options.indexes, "serve the controller at this index of the list (repeat for more)");
    app.add_option("--sim", options.sims, "serve virtual controllers with these serial numbers (SIM00001 when none named)")
        ->expected(0, -1)
        ->default_str("SIM00001");
    app.add_option("--sim-options", options.simOptions, "driver options for the virtual controllers: seed=3:pacing=on");
    app.add_option("--listen", options.listen, "the address to listen on (any other than 127.0.0.1 needs a token)")->capture_default_str();
    app.add_option("--port", options.port, "the port; 0 picks a free one")->check(CLI::Range(0, 65535))->capture_default_str();
    app.add_option("--token", options.token, "the access token every request must carry; made and printed when another address needs one");
    app.add_option("--allow-host", options.allowHosts, "a further name the service is reached by (the Host header)");
    app.add_option("--timeout", options.timeoutMs, "read and write timeouts in ms, set after open")->check(CLI::Range(1, 600000))->capture_default_str();
    app.add_option("--retries", options.retries, "send a read request again this often after a line failure (never a write)")
        ->check(CLI::Range(0u, 100u))
        ->capture_default_str();
    app.add_flag("--no-bcc", options.noBcc, "no block check code on requests and replies");
    app.add_flag("--open", options.openBrowser, "open the page in the default browser once it is served");
    kvx7web::MqttOptions& broker = options.broker;
    CLI::Option* mqtt = app.add_option("--mqtt", options.mqtt, "publish to the MQTT broker at mqtt://HOST[:PORT][/CLIENT-ID] or mqtts://...");
    app.add_option("--mqtt-credentials", options.mqttCredentials, "a file of lines user=NAME and password=SECRET (else KVX7_MQTT_USER, KVX7_MQTT_PASSWORD)")->needs(mqtt);
    app.add_option("--mqtt-ca", broker.caFile, "mqtts: the certificate authority's file (default: the system's)")->needs(mqtt);
    CLI::Option* cert = app.add_option("--mqtt-cert", broker.certFile, "mqtts: this service's certificate, for a broker that asks for one")
                            ->check(CLI::ExistingFile)
                            ->needs(mqtt);
    app.add_option("--mqtt-key", broker.keyFile, "mqtts: the key of --mqtt-cert (no passphrase)")->check(CLI::ExistingFile)->needs(cert);
    cert->needs("--mqtt-key");
    app.add_option("--mqtt-keepalive", broker.keepalive, "seconds: the broker counts the service lost after 1.5 times this without a word")
        ->check(CLI::Range(5, 3600))
        ->needs(mqtt)
        ->capture_default_str();
    app.add_option("--mqtt-prefix", broker.prefix, "the topics' prefix, before SERIAL/")->needs(mqtt)->capture_default_str();
    app.add_option("--mqtt-qos", broker.qos, "the quality of service, 0 or 1")->check(CLI::Range(0, 1))->needs(mqtt)->capture_default_str();
    app.add_option("--mqtt-rate", broker.rate, "measurements a second on the broker")->check(CLI::Range(0.2, 1000.0))->needs(mqtt)->capture_default_str();
    app.add_option("--mqtt-queue", broker.queue, "messages kept while the broker is away (the newest)")->check(CLI::Range(1, 10000000))->needs(mqtt)->capture_default_str();
    CLI::Option* allowSet = app.add_flag("--mqtt-allow-set", broker.allowSet, "take setting commands from the broker")->needs(mqtt);
    app.add_flag("--mqtt-allow-memory", broker.allowMemory, "with --mqtt-allow-set: also commands that change, copy, initialise or save memories")
        ->needs(allowSet);
    app.add_flag("--mqtt-allow-recording", broker.allowRecording, "with --mqtt-allow-set: also commands that start or stop a recording")
        ->needs(allowSet);
    app.add_flag("--mqtt-allow-calibration", broker.allowCalibration, "with --mqtt-allow-set: also calibration and its values")->needs(allowSet);
    app.add_flag("--mqtt-allow-fetch", broker.allowFetch, "take buffer fetches from the broker")->needs(mqtt);
    app.add_option("--mqtt-heartbeat", broker.heartbeat, "seconds between re-publications of the retained state with a fresh t")
        ->check(CLI::Range(1.0, 3600.0))
        ->needs(mqtt)
        ->capture_default_str();
    app.add_option("--mqtt-version", options.mqttVersion, "the MQTT version, 3.1.1 or 5 (with 5: message expiry, response topics, properties)")
        ->check(CLI::IsMember({"3.1.1", "5"}))
        ->needs(mqtt)
        ->capture_default_str();
    app.add_option("--mqtt-expiry", broker.expiry, "MQTT 5: seconds a measurement waits for a subscriber that is away (0: no expiry)")
        ->check(CLI::Range(0, 86400))
        ->needs(mqtt)
        ->capture_default_str();
    app.add_option("--mqtt-clear", options.mqttClear, "clear every retained topic of these serial numbers on the broker, then exit")
        ->expected(1, -1)
        ->needs(mqtt);
    app.add_option("--mqtt-settings-interval", broker.settingsInterval, "seconds between reads of every setting (0: only after a write)")
        ->check(CLI::Range(0.0, 86400.0))
        ->needs(mqtt)
        ->capture_default_str();
    kvx7web::SparkplugOptions sparkplug;
    kvx7web::AddSparkplugOptions(app, sparkplug, mqtt);
    app.set_version_flag("--version", KVX7_WEB_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? 0 : kExitUsage;
    }
    if (app.count("--sim") > 0 && options.sims.empty()) {
        options.sims.push_back("SIM00001");
    }
    if (!options.sims.empty()) {
        std::string entries;
        for (const std::string& serial : options.sims) {
            entries += (entries.empty() ? "" : ",") + serial + (options.simOptions.empty() ? "" : ":" + options.simOptions);
        }
        kvx7web::platform::SetVariable("FTD2XX_VIRTUAL", entries);
    }
    if (!Loopback(options.listen) && options.token.empty()) {
        options.token = MadeToken();
    }
    if (!options.mqtt.empty()) {
        if (const auto problem = kvx7web::ParseMqttUrl(options.mqtt, broker)) {
            Fail(kExitUsage, "--mqtt: " + *problem);
        }
        if (!broker.tls && !broker.certFile.empty()) {
            Fail(kExitUsage, "--mqtt-cert: a client certificate needs an mqtts:// address");
        }
        if (const auto problem = kvx7web::LoadMqttCredentials(options.mqttCredentials, broker)) {
            Fail(kExitUsage, "--mqtt-credentials: " + *problem);
        }
        if (broker.prefix.find_first_of("+#") != std::string::npos) {
            Fail(kExitUsage, "--mqtt-prefix: '" + broker.prefix + "' holds '+' or '#', which no topic published may hold");
        }
        if (!broker.prefix.empty() && !broker.prefix.ends_with('/')) {
            broker.prefix += '/';
        }
        if (broker.clientId.empty()) {
            const std::string host = kvx7web::platform::HostName();
            broker.clientId = "kvx7-web-" + (host.empty() ? std::string("host") : host);
        }
        broker.v5 = options.mqttVersion == "5";
        if (app.count("--mqtt-expiry") > 0 && !broker.v5) {
            Fail(kExitUsage, "--mqtt-expiry: message expiry needs --mqtt-version 5 (3.1.1 has no place for it)");
        }
        if (!options.mqttClear.empty()) {
            // A retired controller's topics: no controller is opened, nothing is served.
            for (const std::string& serial : options.mqttClear) {
                if (serial.empty() || serial.find_first_of("/+#") != std::string::npos) {
                    Fail(kExitUsage, "--mqtt-clear: '" + serial + "' is not a serial number (no '/', '+' or '#')");
                }
            }
            if (const auto problem = kvx7web::ClearRetained(broker, options.mqttClear)) {
                Fail(kExitBroker, "--mqtt-clear: " + *problem);
            }
            return 0;
        }
    }

    if (!sparkplug.address.empty()) {
        if (const auto problem = kvx7web::FinishSparkplugOptions(sparkplug)) {
            Fail(kExitUsage, *problem);
        }
    }

    // The requests to stop go to one thread of their own, which stops the server; every
    // other thread is started after they are held, so none of them takes one.
    kvx7web::platform::HoldStopRequests();

    const uint32_t timeout = options.timeoutMs;
    const bool bcc = !options.noBcc;
    const unsigned retries = options.retries;
    const auto open = [timeout, bcc, retries](const std::string& serial) {
        kvx7::Controller controller = kvx7::Controller::bySerial(serial);
        controller.setBlockCheck(bcc);
        controller.setReadRetries(retries);
        controller.setTimeouts(std::chrono::milliseconds(timeout), std::chrono::milliseconds(timeout));
        return controller;
    };
    std::vector<std::unique_ptr<kvx7web::ControllerWorker>> workers;
    std::vector<kvx7web::ControllerWorker*> published;
    std::string served;
    for (const auto& [serial, index] : Chosen(options)) {
        workers.push_back(std::make_unique<kvx7web::ControllerWorker>(serial, index, open));
        published.push_back(workers.back().get());
        served += (served.empty() ? "" : ", ") + serial;
        if (const auto error = workers.back()->lastError()) {
            std::cerr << "kvx7-web: cannot open " << serial << " yet: " << error->what() << std::endl;
        }
    }

    kvx7web::platform::RaiseDescriptorLimit();
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kMaxStreams + kSpareThreads); };
    server.set_keep_alive_timeout(kIdleSeconds);
    server.set_read_timeout(kReadSeconds);
    server.set_write_timeout(kWriteSeconds);
    // In place of the library's options, which would let a second instance on the same port
    // share this one's connections instead of failing to listen.
    socket_t listening = INVALID_SOCKET;
    server.set_socket_options([&listening](socket_t socket) {
        kvx7web::platform::ListeningOptions(socket, kSendBufferBytes);
        listening = socket;
    });
    server.set_payload_max_length(kvx7web::kMaxBodyBytes);
    httplib::Headers headers;
    for (const auto& [name, value] : kvx7web::SecurityHeaders()) {
        headers.emplace(name, value);
    }
    server.set_default_headers(headers);
    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.listen);
    } else if (!server.bind_to_port(options.listen, port)) {
        port = -1;
    }
    if (port <= 0) {
        Fail(kExitCannotListen, "cannot listen on " + options.listen + " port " + std::to_string(options.port));
    }
    ::listen(listening, kListenBacklog);

    kvx7web::Security security;
    security.token = options.token;
    security.port = static_cast<uint16_t>(port);
    security.hosts = {"127.0.0.1", "localhost", "[::1]"};
    const bool wildcard = options.listen == "0.0.0.0" || options.listen == "::";
    std::vector<std::string> alsoAt;
    if (!wildcard) {
        security.hosts.push_back(options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen);
    } else {
        if (std::string host = kvx7web::platform::HostName(); !host.empty()) {
            security.hosts.push_back(std::move(host));
        }
        // "::" takes IPv4 as well (the system's default dual stack); 0.0.0.0 IPv4 only.
        for (const std::string& address : kvx7web::platform::OwnAddresses()) {
            security.hosts.push_back(address);
            if (Shown(address, options.listen == "::")) {
                alsoAt.push_back(address);
            }
        }
    }
    security.hosts.insert(security.hosts.end(), options.allowHosts.begin(), options.allowHosts.end());
    kvx7web::Service service(std::move(workers), security, kvx7web::PageAssets());
    // The bridge goes before the service and its workers, which it uses.
    std::unique_ptr<kvx7web::MqttBridge> bridge;
    if (!options.mqtt.empty() && !sparkplug.only) {
        try {
            bridge = std::make_unique<kvx7web::MqttBridge>(broker, published, service);
        } catch (const std::exception& error) {
            Fail(kExitUsage, std::string("--mqtt: ") + error.what());
        }
    }
    std::unique_ptr<kvx7web::SparkplugNode> edgeNode;
    if (!sparkplug.address.empty()) {
        try {
            edgeNode = std::make_unique<kvx7web::SparkplugNode>(broker, sparkplug, published, service);
        } catch (const std::exception& error) {
            Fail(kExitUsage, std::string("--sparkplug: ") + error.what());
        }
    }
    AfterWrite afterWrite;
    if (bridge || edgeNode) {
        afterWrite = [&bridge, &edgeNode](const std::string& serial) {
            if (bridge) {
                bridge->settingsTouched(serial);
            }
            if (edgeNode) {
                edgeNode->settingsTouched(serial);
            }
        };
    }
    StreamSlots slots(kMaxStreams);
    Serve(server, service, afterWrite, slots);

    std::atomic<bool> stopped{false};
    std::thread stopper([&server, &stopped] {
        kvx7web::platform::WaitForStop();
        stopped = true;
        server.stop();
    });
    const std::string shown = wildcard ? "127.0.0.1" : options.listen.find(':') != std::string::npos ? "[" + options.listen + "]" : options.listen;
    const std::string query = options.token.empty() ? "" : "?token=" + options.token;
    std::cout << "kvx7-web: serving " << served << " on http://" << shown << ":" << port << "/" << query << std::endl;
    for (const std::string& address : alsoAt) {
        std::cout << "kvx7-web: also at http://" << address << ":" << port << "/" << query << std::endl;
    }
    // The socket listens already: the browser's first request waits for the server below.
    if (options.openBrowser) {
        const std::string url = "http://" + shown + ":" + std::to_string(port) + "/" + query;
        if (const std::string problem = kvx7web::platform::OpenInBrowser(url); !problem.empty()) {
            std::cerr << "kvx7-web: --open: " << problem << "; open " << url << " yourself" << std::endl;
        }
    }
    server.listen_after_bind();
    if (!stopped) {
        kvx7web::platform::EndWaitForStop();  // the server ended by itself: the stopper ends too
    }
    stopper.join();
    return 0;
}
