// A serial device behind a port (Linux): an FTDI USB-serial adapter driven by the kernel, or
// any tty or pseudo-terminal named in FTD2XX_PORTS. I/O is done with termios on the opened
// device; reads fill a receive queue of the driver's own in blocks, so that one-byte reads
// cost no system call each.
#ifndef FTD2XX_SERIAL_PORT_H
#define FTD2XX_SERIAL_PORT_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "port.h"

namespace ftd2xx {

class SerialPort final : public Port {
public:
    // Opens path for this owner alone; null (with the reason in status) when it cannot.
    static std::unique_ptr<SerialPort> Open(const std::string& serial, const std::string& path, FT_STATUS& status);
    ~SerialPort() override;

    FT_STATUS Write(const char* bytes, uint32_t count, uint32_t& written) override;
    FT_STATUS Read(char* buffer, uint32_t count, uint32_t& received) override;
    FT_STATUS Purge(uint32_t mask) override;
    FT_STATUS SetTimeouts(uint32_t readMs, uint32_t writeMs) override;
    FT_STATUS SetBaudRate(uint32_t baudRate) override;
    FT_STATUS SetDataCharacteristics(unsigned char wordLength, unsigned char stopBits, unsigned char parity) override;
    FT_STATUS GetStatus(uint32_t& receiveQueue, uint32_t& transmitQueue, uint32_t& events) override;

private:
    SerialPort(std::string serial, std::string path, int fd);
    // Waits up to timeoutMs for bytes and appends what came to the queue. False when the
    // device has gone (unplugged, the other end of a pseudo-terminal closed).
    bool Fill(int timeoutMs);
    void RequestLowLatency();

    std::string serial_;
    std::string path_;
    int fd_;
    bool gone_ = false;
    std::string queue_;
    std::size_t queueOffset_ = 0;
    uint32_t readTimeoutMs_ = kDefaultTimeoutMs;
    uint32_t writeTimeoutMs_ = kDefaultTimeoutMs;
};

}  // namespace ftd2xx

#endif  // FTD2XX_SERIAL_PORT_H
