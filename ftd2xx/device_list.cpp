/*
 * Builds the list of devices the driver offers and opens the port behind an entry. The list is put
 * together in a fixed order: virtual controllers from FTD2XX_VIRTUAL, serial ports from
 * FTD2XX_PORTS, then, where serial port support is built in, the FTDI adapters the system reports.
 * A serial number already taken by an earlier source is not listed again. Both variables go
 * through parsers that drop a bad entry with an error text and keep the rest, and their results
 * are cached until the variable's text changes. An entry with an empty path stands for a virtual
 * controller, which is how opening tells the two kinds apart.
 */
#include "device_list.h"

#include "driver_messages.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#if defined(FTD2XX_SERIAL_PORTS)
#include <libserialport.h>

#include "serial_port.h"
#endif

namespace ftd2xx {
namespace {

using kvx7::model::Fault;

// Returns at least one part, and keeps empty ones: "A1,B2," gives "A1", "B2" and "". Callers rely
// on the first for fields[0], and on the second to report a stray separator. The parts are views
// into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// The whole text has to be the number: "12x", " 12" and "" are refused. std::from_chars takes no
// leading space or plus sign and ignores the locale.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// The limit of 15 leaves room for the terminating NUL in the 16 bytes that FT_ListDevices may copy
// out. Letters and digits alone also keep the separators ',', ':' and '=' out of a serial.
bool ValidSerial(std::string_view serial) {
    if (serial.empty() || serial.size() > 15) {
        return false;
    }
    for (const char c : serial) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alphanumeric) {
            return false;
        }
    }
    return true;
}

// Each name sets the bit numbered by its Fault value, so "bcc+cut" sets two bits and a repeated
// name changes nothing. An unknown or empty name, as in "bcc+", fails; kinds may then be partly
// filled, but the caller drops the whole entry.
bool ParseFaultKinds(std::string_view text, uint32_t& kinds) {
    static constexpr std::pair<std::string_view, Fault> kNames[] = {
        {"bcc", Fault::CorruptBcc}, {"drop", Fault::Drop},       {"cut", Fault::Cut},
        {"silent", Fault::Silent},  {"garbage", Fault::Garbage}, {"error", Fault::ErrorReply},
    };
    kinds = 0;
    for (const std::string_view name : Split(text, '+')) {
        bool known = false;
        for (const auto& [word, fault] : kNames) {
            if (name == word) {
                kinds |= 1u << static_cast<unsigned>(fault);
                known = true;
            }
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

// One option of an entry; an empty result means it was understood.
std::string ApplyOption(std::string_view option, VirtualOptions& options) {
    const std::size_t equals = option.find('=');
    if (equals == std::string_view::npos) {
        return "option '" + std::string(option) + "' has no '='";
    }
    const std::string_view key = option.substr(0, equals);
    const std::string_view value = option.substr(equals + 1);
    bool ok = false;
    if (key == "seed") {
        ok = ParseNumber(value, options.controller.seed);
    } else if (key == "pacing") {
        ok = value == "on" || value == "off";
        // Any word but "on" sets this to false, yet only "off" is accepted with it: for other
        // words ok is false and the entry is dropped.
        options.pacing = value == "on";
    } else if (key == "faults") {
        ok = ParseFaultKinds(value, options.faults.kinds);
    } else if (key == "every") {
        ok = ParseNumber(value, options.faults.every);
    } else if (key == "chance") {
        // The range test also refuses "nan", which std::from_chars can parse, because both
        // comparisons are false for it.
        ok = ParseNumber(value, options.faults.probability) && options.faults.probability >= 0.0 && options.faults.probability <= 1.0;
    } else if (key == "silent") {
        ok = ParseNumber(value, options.faults.silentExchanges) && options.faults.silentExchanges > 0;
    } else if (key == "faultseed") {
        ok = ParseNumber(value, options.faults.seed);
    } else {
        return "unknown option '" + std::string(key) + "'";
    }
    return ok ? std::string() : "bad value '" + std::string(value) + "' for " + std::string(key);
}

}  // namespace

std::vector<DeviceEntry> ParseVirtualDevices(std::string_view value, std::vector<std::string>& errors) {
    std::vector<DeviceEntry> devices;
    std::set<std::string, std::less<>> seen;
    // Without this return, Split would give one empty entry, and an unset variable would be
    // reported as a bad serial number.
    if (value.empty()) {
        return devices;
    }
    for (const std::string_view entry : Split(value, ',')) {
        const std::vector<std::string_view> fields = Split(entry, ':');
        DeviceEntry device{std::string(fields[0]), {}, {}};
        std::string problem;
        if (!ValidSerial(fields[0])) {
            problem = "serial number must be 1 to 15 letters and digits";
        } else if (seen.count(fields[0]) != 0) {
            problem = "serial number listed twice";
        }
        // Stops at the first problem, so each ignored entry gets one error. For
        // "A1:seed=7:faults=bcc:every=5", fields[0] is the serial and the loop applies the three
        // options in turn.
        for (std::size_t i = 1; i < fields.size() && problem.empty(); ++i) {
            problem = ApplyOption(fields[i], device.options);
        }
        // Checked only after all options are read, since they may come in any order and every= can
        // follow faults=.
        if (problem.empty() && device.options.faults.kinds != 0 && device.options.faults.every == 0 &&
            device.options.faults.probability == 0.0) {
            problem = "faults given without every= or chance=";
        }
        if (!problem.empty()) {
            errors.push_back("entry '" + std::string(entry) + "' ignored: " + problem);
            continue;
        }
        // Recorded only once the entry is accepted, so in "A1:seed=x,A1" the first is ignored and
        // the second still counts.
        seen.insert(device.serial);
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<DeviceEntry> ParsePortDevices(std::string_view value, std::vector<std::string>& errors) {
    std::vector<DeviceEntry> devices;
    std::set<std::string, std::less<>> seen;
    if (value.empty()) {
        return devices;
    }
    for (const std::string_view entry : Split(value, ',')) {
        const std::size_t equals = entry.find('=');
        const std::string_view serial = entry.substr(0, equals);
        std::string problem;
        // An empty path is refused here, which also keeps entry[equals + 1] below within bounds.
        // It matters later too, because DeviceEntry::Open takes an empty path to mean a virtual
        // controller. The split is at the first '=', so a path may contain others, but not a
        // comma.
        if (equals == std::string_view::npos || equals + 1 == entry.size()) {
            problem = "expected SERIAL=PATH";
        } else if (!ValidSerial(serial)) {
            problem = "serial number must be 1 to 15 letters and digits";
        } else if (seen.count(serial) != 0) {
            problem = "serial number listed twice";
        } else if (entry[equals + 1] != '/') {
            problem = "the path must be absolute";
        }
        if (!problem.empty()) {
            errors.push_back("entry '" + std::string(entry) + "' ignored: " + problem);
            continue;
        }
        seen.insert(std::string(serial));
        devices.push_back({std::string(serial), std::string(entry.substr(equals + 1)), {}});
    }
    return devices;
}

std::unique_ptr<Port> DeviceEntry::Open(FT_STATUS& status) const {
    if (path.empty()) {
        status = FT_OK;
        return std::make_unique<VirtualPort>(serial, options);
    }
#if defined(FTD2XX_SERIAL_PORTS)
    return SerialPort::Open(serial, path, status);
#else
    // Entries from FTD2XX_PORTS are listed in a build without serial port support as well; opening
    // one then ends here.
    status = FT_DEVICE_NOT_FOUND;
    return nullptr;
#endif
}

namespace {

// One variable, parsed again only when its value changes; its errors are told once.
class ParsedVariable {
public:
    using Parser = std::vector<DeviceEntry> (*)(std::string_view, std::vector<std::string>&);
    ParsedVariable(const char* name, Parser parser) : name_(name), parser_(parser) {}

    // The reference stays valid until the next call that parses again. The class does no locking
    // of its own; ListedDevices holds its mutex around each use.
    const std::vector<DeviceEntry>& Current() {
        const char* variable = std::getenv(name_);
        const std::string value = variable != nullptr ? variable : "";
        // parsed_ is needed for the first call, because value_ starts out empty and would equal
        // the text of an unset variable.
        if (!parsed_ || value != value_) {
            std::vector<std::string> errors;
            devices_ = parser_(value, errors);
            for (const std::string& error : errors) {
                DriverWarning(std::string(name_) + ": " + error);
            }
            value_ = value;
            parsed_ = true;
        }
        return devices_;
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    Parser parser_;
    std::string value_;
    bool parsed_ = false;
    std::vector<DeviceEntry> devices_;
};

#if defined(FTD2XX_SERIAL_PORTS)
constexpr int kFtdiVendor = 0x0403;

// The FTDI adapters the system lists, under their USB serial numbers.
void AddAdapters(std::vector<DeviceEntry>& devices) {
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        return;
    }
    // libserialport ends the array with a null pointer.
    for (sp_port** port = ports; *port != nullptr; ++port) {
        int vendor = 0;
        int product = 0;
        if (sp_get_port_transport(*port) != SP_TRANSPORT_USB || sp_get_port_usb_vid_pid(*port, &vendor, &product) != SP_OK ||
            vendor != kFtdiVendor) {
            continue;
        }
        const char* serial = sp_get_port_usb_serial(*port);
        const char* path = sp_get_port_name(*port);
        // A port without a readable serial or name is passed over, as is a serial the other
        // sources would refuse.
        if (serial == nullptr || path == nullptr || !ValidSerial(serial)) {
            continue;
        }
        bool listed = false;
        for (const DeviceEntry& device : devices) {
            listed = listed || device.serial == serial;
        }
        if (!listed) {
            devices.push_back({serial, path, {}});
        }
    }
    // Frees the ports along with the serial and name strings read from them, so it has to come
    // after the loop has copied those into the entries.
    sp_free_port_list(ports);
}
#endif

}  // namespace

std::vector<DeviceEntry> ListedDevices() {
    static std::mutex lock;
    static ParsedVariable virtualDevices("FTD2XX_VIRTUAL", &ParseVirtualDevices);
    static ParsedVariable portDevices("FTD2XX_PORTS", &ParsePortDevices);

    // Guards both cached variables, as several threads may list at once. The result is returned by
    // value, so callers use it without the lock.
    std::lock_guard guard(lock);
    std::vector<DeviceEntry> devices = virtualDevices.Current();
    for (const DeviceEntry& port : portDevices.Current()) {
        bool listed = false;
        for (const DeviceEntry& device : devices) {
            listed = listed || device.serial == port.serial;
        }
        if (listed) {
            DriverWarning("FTD2XX_PORTS: " + port.serial + " is already a virtual controller; port " + port.path + " not listed");
            continue;
        }
        devices.push_back(port);
    }
#if defined(FTD2XX_SERIAL_PORTS)
    // Added last, so a serial configured in either variable wins over the adapter of the same
    // serial.
    AddAdapters(devices);
#endif
    return devices;
}

}  // namespace ftd2xx
