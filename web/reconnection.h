// How the MQTT bridge (mqtt.cpp) and the Sparkplug node (sparkplug.cpp) come back to a broker:
// the wait between attempts, and a broker that closes every connection soon after taking it.
#ifndef KVX7_WEB_RECONNECTION_H
#define KVX7_WEB_RECONNECTION_H

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace kvx7web {

class Reconnection {
public:
    using Clock = std::chrono::steady_clock;
    // Reconnects wait this long at first, twice as long after every failure, up to the most.
    static constexpr std::chrono::milliseconds kFirstWait{250};
    static constexpr std::chrono::milliseconds kMostWait{8000};
    // A connection the broker closes sooner than this after taking it does not count as one that
    // worked: the wait goes on growing (the broker closes it so when another client connects with
    // the same client id, and the two would otherwise take it from each other for ever).
    static constexpr std::chrono::seconds kSteady{5};

    // The wait before the next attempt; the one after it is twice as long.
    std::chrono::milliseconds nextWait() {
        const std::chrono::milliseconds wait = wait_;
        wait_ = std::min(wait_ * 2, kMostWait);
        return wait;
    }
    // Attempts failed since the last connection that worked.
    bool retrying() const { return wait_ > kFirstWait; }

    // The broker took the connection.
    void accepted(Clock::time_point now = Clock::now()) { acceptedAt_ = now; }
    bool wasAccepted() const { return acceptedAt_.has_value(); }

    // The connection went (whether the broker had taken it or not). True when the broker closed
    // two or more in a row soon after taking them: another client holds the same client id. A
    // connection that lasted starts the waits again from the first.
    bool lost(Clock::time_point now = Clock::now()) {
        const bool soon = acceptedAt_ && now - *acceptedAt_ < kSteady;
        shortOnes_ = soon ? shortOnes_ + 1 : 0;
        if (!soon) {
            wait_ = kFirstWait;
        }
        acceptedAt_.reset();
        return shortOnes_ >= 2;
    }
    // The connection ended for another reason (the broker refused it, or this side closed it).
    void ended() { acceptedAt_.reset(); }

    // The log's words for a connection taken away by another client.
    static std::string TakenAwayText(const std::string& reason, const std::string& clientId) {
        return "the broker closed the connection soon after taking it (" + reason + "): another client may be connected with the client id " +
               clientId + " (a second kvx7-web with the same --mqtt address?)";
    }

private:
    std::chrono::milliseconds wait_ = kFirstWait;
    std::optional<Clock::time_point> acceptedAt_;
    int shortOnes_ = 0;  // connections in a row the broker closed soon after taking them
};

}  // namespace kvx7web

#endif  // KVX7_WEB_RECONNECTION_H
