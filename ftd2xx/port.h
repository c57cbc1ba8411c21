// One open device behind the D2XX functions. Each kind of device (virtual controller, serial
// port) is a backend that implements this table of operations; the D2XX functions only find
// the handle and pass the call on.
#ifndef FTD2XX_PORT_H
#define FTD2XX_PORT_H

#include <cstdint>

#include "d2xx.h"

namespace ftd2xx {

class Port {
public:
    virtual ~Port() = default;
    // Sends count bytes; written tells how many went out.
    virtual FT_STATUS Write(const char* bytes, uint32_t count, uint32_t& written) = 0;
    // Returns up to count bytes, waiting for them at most the read timeout; fewer (even none)
    // with FT_OK when the timeout passes first.
    virtual FT_STATUS Read(char* buffer, uint32_t count, uint32_t& received) = 0;
    virtual FT_STATUS Purge(uint32_t mask) = 0;
    virtual FT_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
    virtual FT_STATUS SetBaudRate(uint32_t baudRate) = 0;
    virtual FT_STATUS SetDataCharacteristics(unsigned char wordLength, unsigned char stopBits, unsigned char parity) = 0;
    virtual FT_STATUS GetStatus(uint32_t& receiveQueue, uint32_t& transmitQueue, uint32_t& events) = 0;
};

// Line settings shared by every backend's checks.
constexpr bool ValidDataCharacteristics(unsigned char wordLength, unsigned char stopBits, unsigned char parity) {
    return (wordLength == 7 || wordLength == 8) && (stopBits == 0 || stopBits == 2) && parity <= 4;
}

inline constexpr uint32_t kDefaultTimeoutMs = 0;  // 0: no timeout set, a read returns what is there
inline constexpr FT_STATUS kInvalidBaudRate = 7;
inline constexpr FT_STATUS kInvalidArgs = 16;

}  // namespace ftd2xx

#endif  // FTD2XX_PORT_H
