#include "worker.h"

#include <algorithm>

namespace kvx7web {

namespace {
// How often a Gone controller is looked for again while a stream waits for it.
constexpr std::chrono::milliseconds kReopenInterval{500};
// How long a call holds the line before the streams are told: a short read between two polls
// only delays one, and should not take its place.
constexpr std::chrono::milliseconds kBusyAfter{500};

double UnixSeconds() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }
}  // namespace

std::string_view LinkWord(Link link) {
    constexpr std::string_view words[] = {"ok", "silent", "gone"};
    return words[static_cast<std::size_t>(link)];
}

bool MeansGone(const kvx7::Error& error) {
    const std::string& name = error.name();
    return name == "FT_IO_ERROR" || name == "FT_INVALID_HANDLE" || name == "FT_DEVICE_NOT_FOUND" || name == "FT_DEVICE_NOT_OPENED";
}

// ---- Subscription --------------------------------------------------------------------------------
Subscription::~Subscription() { worker_.unsubscribe(this); }

const std::string& Subscription::serial() const { return worker_.serial(); }

std::optional<Sample> Subscription::next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(worker_.mutex_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const Sample& latest = worker_.latest_;
        // The worker took a sample for this stream (a newer one, taken for another, is sent in its place).
        if (latest.sequence > seen_ && owed_ > seen_) {
            seen_ = latest.sequence;
            return latest;
        }
        // While a job holds the line, the first stream to notice that a poll is due says so to all.
        const auto busy = worker_.busyDue();
        if (busy <= std::chrono::steady_clock::now()) {
            worker_.publishBusy();
            continue;
        }
        if (worker_.published_.wait_until(lock, std::min(deadline, busy)) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
    }
}

// ---- ControllerWorker -----------------------------------------------------------------------------
ControllerWorker::ControllerWorker(std::string serial, uint32_t index, Opener open)
    : serial_(std::move(serial)), index_(index), open_(std::move(open)) {
    reopen();
    thread_ = std::thread([this] { loop(); });
}

ControllerWorker::~ControllerWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

Link ControllerWorker::link() const {
    std::lock_guard lock(mutex_);
    return link_;
}

std::optional<kvx7::Error> ControllerWorker::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::shared_ptr<Subscription> ControllerWorker::subscribe(double rate) {
    auto subscription = std::make_shared<Subscription>(*this, rate);
    {
        std::lock_guard lock(mutex_);
        subscribers_.push_back(subscription.get());
    }
    wake_.notify_all();
    return subscription;
}

void ControllerWorker::unsubscribe(Subscription* subscription) {
    std::lock_guard lock(mutex_);
    subscribers_.remove(subscription);
}

std::chrono::steady_clock::time_point ControllerWorker::nextDue() const {
    auto due = std::chrono::steady_clock::time_point::max();
    for (const Subscription* subscription : subscribers_) {
        due = std::min(due, subscription->due_);
    }
    return due;
}

double ControllerWorker::pollRate() const {
    double rate = 0.0;
    for (const Subscription* subscription : subscribers_) {
        rate = std::max(rate, subscription->rate());
    }
    return rate;
}

std::chrono::steady_clock::time_point ControllerWorker::busyDue() const {
    const double rate = pollRate();
    if (running_.empty() || rate <= 0.0) {
        return std::chrono::steady_clock::time_point::max();
    }
    // A poll is due a period after the last sample; a busy sample is repeated at most once a second.
    const double period = latest_.busy.empty() ? 1.0 / rate : std::max(1.0, 1.0 / rate);
    const auto due = started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(latest_.seconds + period));
    return std::max(due, runningSince_ + kBusyAfter);
}

void ControllerWorker::publishBusy() {
    Sample sample;
    sample.busy = running_;
    keep(std::move(sample));
    published_.notify_all();
}

void ControllerWorker::run(std::function<void(kvx7::Controller&)> task, std::string what) {
    Job job{std::move(task), {}, std::move(what)};
    std::future<void> done = job.done.get_future();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(&job);
    }
    wake_.notify_all();
    done.get();
}

void ControllerWorker::loop() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextReopen = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stop_) {
        const double rate = pollRate();
        if (!jobs_.empty()) {
            Job* job = jobs_.front();
            jobs_.pop_front();
            // Jobs one after another hold the line from the first on: the polls wait for them all.
            if (running_.empty()) {
                runningSince_ = std::chrono::steady_clock::now();
            }
            running_ = job->what.empty() ? "a request" : job->what;
            published_.notify_all();  // the streams waiting for a poll now wait for a busy sample
            lock.unlock();
            execute(*job);
            lock.lock();
            if (jobs_.empty()) {
                running_.clear();
            }
            continue;
        }
        if (rate <= 0.0) {
            wake_.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        const Clock::time_point next = nextDue();
        const Clock::time_point due = controller_ ? next : std::max(next, nextReopen);
        if (now < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        if (!controller_ && !reopen()) {
            nextReopen = Clock::now() + kReopenInterval;
        } else {
            poll();
        }
        lock.lock();
    }
}

void ControllerWorker::execute(Job& job) {
    try {
        if (!controller_ && !reopen()) {
            throw *lastError();
        }
        try {
            job.task(*controller_);
            noteSuccess();
        } catch (const kvx7::Error& error) {
            // A refusal before anything was sent says nothing about the controller.
            if (error.name() != "KVX7_ERR_PARAMETER") {
                noteFailure(error);
            }
            throw;
        }
        job.done.set_value();
    } catch (...) {
        job.done.set_exception(std::current_exception());
    }
}

void ControllerWorker::poll() {
    Sample sample;
    try {
        sample.measurement = controller_->measure();
        noteSuccess();
    } catch (const kvx7::Error& error) {
        noteFailure(error);
        sample.error = error;
    }
    publish(std::move(sample));
}

void ControllerWorker::publish(Sample sample) {
    {
        std::lock_guard lock(mutex_);
        keep(std::move(sample));
    }
    published_.notify_all();
}

void ControllerWorker::keep(Sample sample) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point now = Clock::now();
    sample.sequence = latest_.sequence + 1;
    sample.seconds = std::chrono::duration<double>(now - started_).count();
    // The sample is taken for each stream whose next one is due (within a tenth of its period,
    // so that streams due close together share a poll), and a failure for every stream. Each
    // stream's schedule moves on by whole periods, so that its rate holds on average whatever
    // the others ask; one that fell a period behind (the line was held) starts again from now.
    const bool failure = !sample.measurement && sample.busy.empty();
    for (Subscription* subscription : subscribers_) {
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / subscription->rate_));
        if (subscription->due_ <= now + period / 10) {
            subscription->owed_ = sample.sequence;
            subscription->due_ += period;
            if (subscription->due_ <= now) {
                subscription->due_ = now + period;
            }
        } else if (failure) {
            subscription->owed_ = sample.sequence;
        }
    }
    sample.unixSeconds = UnixSeconds();
    sample.link = link_;
    latest_ = std::move(sample);
}

bool ControllerWorker::reopen() {
    try {
        controller_.emplace(open_(serial_));
        noteSuccess();
        return true;
    } catch (const kvx7::Error& error) {
        controller_.reset();
        {
            std::lock_guard lock(mutex_);
            link_ = Link::Gone;
            lastError_ = error;
        }
        // Streams hear of it at every attempt, so that they know why nothing comes.
        Sample sample;
        sample.error = error;
        publish(std::move(sample));
        return false;
    }
}

void ControllerWorker::noteSuccess() {
    std::lock_guard lock(mutex_);
    link_ = Link::Ok;
    lastError_.reset();
}

void ControllerWorker::noteFailure(const kvx7::Error& error) {
    const bool gone = MeansGone(error);
    if (gone) {
        controller_.reset();  // closed; opened again when it is back
    }
    std::lock_guard lock(mutex_);
    // A controller's error reply shows that it answers: the link stays as it was.
    if (gone || error.name() == "KVX7_ERR_COMMUNICATION") {
        link_ = gone ? Link::Gone : Link::Silent;
        lastError_ = error;
    }
}

}  // namespace kvx7web
