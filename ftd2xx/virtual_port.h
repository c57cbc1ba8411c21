// A virtual controller behind a port: requests written to it go to the controller model,
// and its replies become readable, at once or, with pacing, byte by byte at the wire rate
// of the baud rate set (10 bits a byte).
#ifndef FTD2XX_VIRTUAL_PORT_H
#define FTD2XX_VIRTUAL_PORT_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "controller_model.h"
#include "port.h"

namespace ftd2xx {

struct VirtualOptions {
    kvx7::model::ControllerOptions controller;
    kvx7::model::FaultOptions faults;
    bool pacing = false;
};

class VirtualPort final : public Port {
public:
    VirtualPort(std::string serial, const VirtualOptions& options);

    FT_STATUS Write(const char* bytes, uint32_t count, uint32_t& written) override;
    FT_STATUS Read(char* buffer, uint32_t count, uint32_t& received) override;
    FT_STATUS Purge(uint32_t mask) override;
    FT_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    FT_STATUS SetBaudRate(uint32_t baudRate) override;
    FT_STATUS SetDataCharacteristics(unsigned char wordLength, unsigned char stopBits, unsigned char parity) override;
    FT_STATUS GetStatus(uint32_t& receiveQueue, uint32_t& transmitQueue, uint32_t& events) override;

private:
    using Clock = std::chrono::steady_clock;

    // Bytes of the receive queue that have arrived by now.
    std::size_t Arrived(Clock::time_point now) const;
    Clock::duration ByteTime() const;

    std::string serial_;
    bool pacing_;
    kvx7::model::SteadyClock clock_;
    kvx7::model::Controller controller_;
    kvx7::model::FaultInjector faults_;

    std::mutex lock_;
    std::string request_;   // bytes written since the last CR
    std::string received_;  // the receive queue: replies not yet read
    std::size_t readOffset_ = 0;
    Clock::time_point arrivalStart_{};  // when byte readOffset_ of the queue arrives (pacing)
    uint32_t readTimeoutMs_ = kDefaultTimeoutMs;
    uint32_t baudRate_ = 9600;
};

}  // namespace ftd2xx

#endif  // FTD2XX_VIRTUAL_PORT_H
