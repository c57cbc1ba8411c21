// C++ face of the scripted fake driver, for test fixtures.
#ifndef KVX7_TESTS_FAKE_DRIVER_H
#define KVX7_TESTS_FAKE_DRIVER_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KVX7_DLL64.h"
#include "fake_d2xx/fake_d2xx.h"

namespace kvx7::test {

struct DriverCall {
    std::string function;
    std::array<uint64_t, 4> args;
    std::string data;
};

class FakeDriver {
public:
    // Each test starts on a handle just closed, so it is in step with the usual quiet time
    // whatever the test before it left (the fake has one handle); the close is forgotten.
    FakeDriver() {
        FakeD2xx_Reset();
        KVX7_Close(FakeD2xx_Handle());
        FakeD2xx_Reset();
    }
    ~FakeDriver() { FakeD2xx_Reset(); }
    FakeDriver(const FakeDriver&) = delete;
    FakeDriver& operator=(const FakeDriver&) = delete;

    FT_HANDLE handle() const { return FakeD2xx_Handle(); }
    void Devices(const char* serials) const { FakeD2xx_SetDevices(serials); }
    void Reply(std::string_view bytes) const { FakeD2xx_AddReply(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    void Silence() const { FakeD2xx_AddSilence(); }
    void LateReply(std::string_view bytes) const { FakeD2xx_AddLateReply(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    void Pending(std::string_view bytes) const { FakeD2xx_PushReceived(bytes.data(), static_cast<uint32_t>(bytes.size())); }
    void Fail(const char* function, uint32_t nth, FT_STATUS status) const { FakeD2xx_FailCall(function, nth, status); }
    void ShortWrite(uint32_t nth, uint32_t written) const { FakeD2xx_ShortWrite(nth, written); }
    void EventStatus(uint32_t status) const { FakeD2xx_SetEventStatus(status); }
    uint32_t Readable() const { return FakeD2xx_ReceiveQueueLength(); }

    std::vector<DriverCall> Calls() const {
        std::vector<DriverCall> calls;
        FakeD2xxCall call{};
        for (uint32_t i = 0; FakeD2xx_GetCall(i, &call) != 0; ++i) {
            calls.push_back({call.function, {call.args[0], call.args[1], call.args[2], call.args[3]},
                             call.data ? std::string(call.data, call.dataLength) : std::string()});
        }
        return calls;
    }
    // The functions called, in order.
    std::vector<std::string> Functions() const {
        std::vector<std::string> names;
        for (const DriverCall& call : Calls()) {
            names.push_back(call.function);
        }
        return names;
    }
    // What every FT_Write sent, in order.
    std::vector<std::string> Written() const {
        std::vector<std::string> writes;
        for (const DriverCall& call : Calls()) {
            if (call.function == "FT_Write") {
                writes.push_back(call.data);
            }
        }
        return writes;
    }
    std::size_t Count(std::string_view function) const {
        std::size_t n = 0;
        for (const DriverCall& call : Calls()) {
            n += call.function == function ? 1 : 0;
        }
        return n;
    }
};

// A frame body followed by its BCC (exclusive-or of every byte, two upper-case hex digits)
// and CR, or by "**" and CR.
inline std::string WithBcc(std::string_view body) {
    unsigned sum = 0;
    for (unsigned char c : body) {
        sum ^= c;
    }
    static const char hex[] = "0123456789ABCDEF";
    return std::string(body) + hex[(sum >> 4) & 15] + hex[sum & 15] + '\r';
}
inline std::string NoBcc(std::string_view body) { return std::string(body) + "**\r"; }
inline std::string Framed(std::string_view body, bool bcc) { return bcc ? WithBcc(body) : NoBcc(body); }

}  // namespace kvx7::test

#endif  // KVX7_TESTS_FAKE_DRIVER_H
