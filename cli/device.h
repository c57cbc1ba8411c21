// Finding and opening a controller, and turning the library's results into messages.
#ifndef KVX7CTL_DEVICE_H
#define KVX7CTL_DEVICE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KVX7_DLL64.h"
#include "settings_table.h"

namespace kvx7ctl {

// Which controller a command works on: by serial number, by list index, or a virtual
// controller the tool names to the driver itself. None given: the first one listed.
struct Selection {
    std::optional<std::string> serial;
    std::optional<uint32_t> index;
    std::optional<std::string> sim;  // serial number of the virtual controller
    std::string simOptions;          // driver options for it, "seed=3:pacing=on"
};

// How exchanges are made once the controller is open.
struct Link {
    uint32_t timeoutMs = 1000;  // read and write timeouts, set after open
    bool bcc = true;            // block check code on requests and replies
};

// With a virtual controller selected, names it to the driver (FTD2XX_VIRTUAL) for this process.
void ConfigureDriver(const Selection& selection);
// The serial numbers of the controllers the driver lists, in list order.
std::vector<std::string> ListControllers();
// The library's file version, "2.30.2.2".
std::string LibraryVersion();

// "KVX7_ERR_CONTROLLER (4), controller error 0x06": a device operation's result with the
// controller's error code as KVX7_GetLastError reports it right after the call.
std::string DescribeResult(uint32_t result);
// Throws the failure of a device operation (exit code 3).
[[noreturn]] void FailDeviceOperation(const std::string& operation, uint32_t result);

// An open controller, closed when it goes out of scope.
class Device {
public:
    Device(const Selection& selection, const Link& link);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& serial() const { return serial_; }
    FT_HANDLE handle() const { return handle_; }

    // One value of a row at a head or output (selector 0 or 1; 0 for rows without a target);
    // a failure is thrown, named by the command and the setting ("get out-span OUT1").
    Value Read(const Setting& setting, const TargetChoice& target, std::string_view command) const;
    void Write(const Setting& setting, const TargetChoice& target, const Value& value, std::string_view command) const;
    // The same, returning the library's result instead of throwing.
    uint32_t TryRead(const Setting& setting, const TargetChoice& target, Value& value) const;
    uint32_t TryWrite(const Setting& setting, const TargetChoice& target, const Value& value) const;
    unsigned char bcc() const { return bcc_; }

private:
    FT_HANDLE handle_ = nullptr;
    std::string serial_;
    unsigned char bcc_ = 1;
};

// "out-span OUT1", "cmn-sampling-cycle": a setting at a target, as messages name it.
std::string SettingLabel(const Setting& setting, const TargetChoice& target);

}  // namespace kvx7ctl

#endif  // KVX7CTL_DEVICE_H
