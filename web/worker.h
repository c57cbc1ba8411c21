// One worker thread per controller: every call on a controller runs on its worker, one at a
// time, so that two clients' requests never mix their frames on one port; the worker also
// runs the one poll loop of measurements that every stream of that controller shares, and
// opens the controller again after it vanished.
#ifndef KVX7_WEB_WORKER_H
#define KVX7_WEB_WORKER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "kvx7/kvx7.hpp"

namespace kvx7web {

// How the worker last found its controller.
enum class Link : uint8_t {
    Ok,      // the last exchange was answered
    Silent,  // the last exchange had no (or a broken) reply: KVX7_ERR_COMMUNICATION
    Gone,    // the port failed or the controller is no longer listed: it is opened again when back
};
std::string_view LinkWord(Link link);

// One poll of the measurement loop: both outputs, or why there were none.
struct Sample {
    uint64_t sequence = 0;
    double seconds = 0.0;  // since the worker started
    double unixSeconds = 0.0;  // when it was taken, for those who compare it with other clocks
    Link link = Link::Ok;
    std::optional<kvx7::Measurement> measurement;
    std::optional<kvx7::Error> error;
    // Set instead of a measurement when a poll was due while this operation held the line.
    std::string busy;
};

class ControllerWorker;

// One client's stream: it gets a sample at its own rate, whatever the others ask for; the
// worker polls when any subscriber's next sample is due.
class Subscription {
public:
    Subscription(ControllerWorker& worker, double rate) : worker_(worker), rate_(rate) {}
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    double rate() const { return rate_; }
    const std::string& serial() const;
    // The next sample due for this client, waiting at most timeout; nothing when none came.
    std::optional<Sample> next(std::chrono::milliseconds timeout);

private:
    friend class ControllerWorker;
    ControllerWorker& worker_;
    double rate_;
    // With the worker's mutex held: the last sample returned, the newest one taken for this
    // stream, and when its next one is due.
    uint64_t seen_ = 0;
    uint64_t owed_ = 0;
    std::chrono::steady_clock::time_point due_ = std::chrono::steady_clock::now();
};

class ControllerWorker {
public:
    using Opener = std::function<kvx7::Controller(const std::string& serial)>;

    // Opens serial with open now (a failure leaves it Gone, to be opened again later).
    ControllerWorker(std::string serial, uint32_t index, Opener open);
    ~ControllerWorker();
    ControllerWorker(const ControllerWorker&) = delete;
    ControllerWorker& operator=(const ControllerWorker&) = delete;

    const std::string& serial() const { return serial_; }
    uint32_t index() const { return index_; }
    Link link() const;
    // The failure that made it Silent or Gone.
    std::optional<kvx7::Error> lastError() const;

    // Runs task on the worker thread with the open controller and waits for it; a kvx7::Error
    // (or anything else) it throws is thrown here. A Gone controller is opened first; when
    // that fails, the open's error is thrown. While it runs, the streams are told that what
    // holds the line.
    template <typename Task>
    auto call(Task&& task, std::string what = "a request") -> decltype(task(std::declval<kvx7::Controller&>())) {
        using Result = decltype(task(std::declval<kvx7::Controller&>()));
        if constexpr (std::is_void_v<Result>) {
            run([&](kvx7::Controller& controller) { task(controller); }, std::move(what));
        } else {
            std::optional<Result> result;
            run([&](kvx7::Controller& controller) { result.emplace(task(controller)); }, std::move(what));
            return std::move(*result);
        }
    }

    std::shared_ptr<Subscription> subscribe(double rate);

private:
    friend class Subscription;
    struct Job {
        std::function<void(kvx7::Controller&)> task;
        std::promise<void> done;
        std::string what;
    };

    void run(std::function<void(kvx7::Controller&)> task, std::string what);
    void loop();
    void execute(Job& job);
    void poll();
    void publish(Sample sample);  // stamped with its number, times and the link, for the streams
    void keep(Sample sample);     // the same with mutex_ held, without telling the streams
    bool reopen();
    void noteSuccess();
    void noteFailure(const kvx7::Error& error);
    double pollRate() const;  // with mutex_ held: the highest rate asked for
    std::chrono::steady_clock::time_point nextDue() const;  // with mutex_ held: the earliest subscriber's next sample
    // With mutex_ held: the time a busy sample is due while a job holds the line (max when none
    // is), and its publication.
    std::chrono::steady_clock::time_point busyDue() const;
    void publishBusy();
    void unsubscribe(Subscription* subscription);

    const std::string serial_;
    const uint32_t index_;
    const Opener open_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();

    std::optional<kvx7::Controller> controller_;  // worker thread only

    mutable std::mutex mutex_;
    std::condition_variable wake_;      // the worker: a job, a subscriber, or stop
    std::condition_variable published_; // subscribers: a new sample
    std::deque<Job*> jobs_;
    std::string running_;  // the job on the line, empty when none
    std::chrono::steady_clock::time_point runningSince_;
    std::list<Subscription*> subscribers_;
    Sample latest_;
    Link link_ = Link::Ok;
    std::optional<kvx7::Error> lastError_;
    bool stop_ = false;
    std::thread thread_;
};

// Whether a failure means the port or the controller is gone (the driver's I/O failure
// without a controller code, an invalid handle, a device not found or not opened).
bool MeansGone(const kvx7::Error& error);

}  // namespace kvx7web

#endif  // KVX7_WEB_WORKER_H
