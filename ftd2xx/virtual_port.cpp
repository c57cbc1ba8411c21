/*
 * Plays a serial controller in memory. Write gathers bytes into a request and, at each CR, gets
 * the model's answer, passes it through the fault injector and queues the result; Read and
 * GetStatus see only what has arrived by now. With pacing, arrival is computed from the clock at
 * each call, so no thread feeds the queue. One lock guards the request, the queue and its timing.
 */
#include "virtual_port.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "frame_trace.h"

namespace ftd2xx {

// The header declares clock_ before controller_, so the clock is already constructed when the
// controller receives it.
VirtualPort::VirtualPort(std::string serial, const VirtualOptions& options)
    : serial_(std::move(serial)), pacing_(options.pacing), controller_(options.controller, clock_), faults_(options.faults) {}

VirtualPort::Clock::duration VirtualPort::ByteTime() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(10.0 / baudRate_));
}

std::size_t VirtualPort::Arrived(Clock::time_point now) const {
    const std::size_t queued = received_.size() - readOffset_;
    if (!pacing_ || queued == 0) {
        return queued;
    }
    // Without this test a time just before the start would truncate to 0 byte times and count one
    // byte as arrived.
    if (now < arrivalStart_) {
        return 0;
    }
    // The first byte counts at arrivalStart_ itself: at 9600 baud a byte takes about 1.04 ms, so
    // 2.5 ms after the start gives 2 + 1 = 3 bytes.
    const auto bytes = static_cast<std::size_t>((now - arrivalStart_) / ByteTime()) + 1;
    return std::min(bytes, queued);
}

FT_STATUS VirtualPort::Write(const char* bytes, uint32_t count, uint32_t& written) {
    std::lock_guard guard(lock_);
    written = count;
    for (uint32_t i = 0; i < count; ++i) {
        request_ += bytes[i];
        if (bytes[i] != '\r') {
            continue;
        }
        TraceFrame(serial_, "request", request_);
        // A request ending in "**" and CR carries no BCC; the injector is told which kind it was.
        const bool bcc = request_.size() >= 3 && request_.compare(request_.size() - 3, 2, "**") != 0;
        const std::string reply = faults_.Apply(controller_.Answer(request_), bcc);
        request_.clear();
        if (reply.empty()) {
            TraceFrame(serial_, "silent", "");
            continue;
        }
        TraceFrame(serial_, "reply", reply);
        const auto now = Clock::now();
        // Only an empty queue restarts the timing; a reply added behind unread bytes follows them
        // without a gap.
        if (readOffset_ == received_.size()) {
            received_.clear();
            readOffset_ = 0;
            // The reply starts after the request has gone out on the wire.
            arrivalStart_ = now + ByteTime() * static_cast<int>(i + 1);
        }
        received_ += reply;
    }
    return FT_OK;
}

FT_STATUS VirtualPort::Read(char* buffer, uint32_t count, uint32_t& received) {
    std::unique_lock guard(lock_);
    if (!pacing_ && received_.size() - readOffset_ >= count) {
        // Everything asked for is there: the common case of the library's one-byte reads.
        std::memcpy(buffer, received_.data() + readOffset_, count);
        readOffset_ += count;
        received = count;
        return FT_OK;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
    for (;;) {
        const auto now = Clock::now();
        const std::size_t arrived = Arrived(now);
        // At the deadline a short or empty read still returns FT_OK, so callers must check
        // received.
        if (arrived >= count || now >= deadline) {
            const std::size_t n = std::min<std::size_t>(count, arrived);
            std::memcpy(buffer, received_.data() + readOffset_, n);
            readOffset_ += n;
            if (pacing_) {
                // Keeps arrivalStart_ the due time of the byte now at readOffset_.
                arrivalStart_ += ByteTime() * static_cast<int>(n);
            }
            received = static_cast<uint32_t>(n);
            return FT_OK;
        }
        // Wait for the next byte of a paced reply, or for the timeout when nothing is coming.
        const bool coming = arrived < received_.size() - readOffset_;
        const auto next = coming ? std::max(now, arrivalStart_ + ByteTime() * static_cast<int>(arrived)) : deadline;
        // Other calls may change the queue during the sleep, so the loop counts afresh after
        // relocking.
        guard.unlock();
        std::this_thread::sleep_until(std::min(next, deadline));
        guard.lock();
    }
}

FT_STATUS VirtualPort::Purge(uint32_t mask) {
    std::lock_guard guard(lock_);
    TraceFrame(serial_, "purge", (mask & FT_PURGE_RX) && (mask & FT_PURGE_TX) ? "rx tx" : (mask & FT_PURGE_RX) ? "rx" : "tx");
    if ((mask & FT_PURGE_RX) != 0) {
        // Text and offset are reset together, as size minus offset is unsigned and would wrap.
        received_.clear();
        readOffset_ = 0;
    }
    if ((mask & FT_PURGE_TX) != 0) {
        request_.clear();
    }
    return FT_OK;
}

FT_STATUS VirtualPort::SetTimeouts(uint32_t readMs, uint32_t /*writeMs*/) {
    std::lock_guard guard(lock_);
    readTimeoutMs_ = readMs;  // writes to a virtual controller never wait
    return FT_OK;
}

FT_STATUS VirtualPort::SetBaudRate(uint32_t baudRate) {
    // The limits also keep ByteTime finite and above zero, which Arrived divides by.
    if (baudRate < 300 || baudRate > 3000000) {
        return kInvalidBaudRate;
    }
    std::lock_guard guard(lock_);
    baudRate_ = baudRate;
    return FT_OK;
}

FT_STATUS VirtualPort::SetDataCharacteristics(unsigned char wordLength, unsigned char stopBits, unsigned char parity) {
    return ValidDataCharacteristics(wordLength, stopBits, parity) ? FT_OK : FT_INVALID_PARAMETER;
}

FT_STATUS VirtualPort::GetStatus(uint32_t& receiveQueue, uint32_t& transmitQueue, uint32_t& events) {
    std::lock_guard guard(lock_);
    receiveQueue = static_cast<uint32_t>(Arrived(Clock::now()));
    transmitQueue = 0;
    events = 0;
    return FT_OK;
}

}  // namespace ftd2xx
