// The devices the driver lists, in this order: the virtual controllers named by
// FTD2XX_VIRTUAL, the serial devices named by FTD2XX_PORTS, then (Linux) the FTDI
// USB-serial adapters attached, under their USB serial numbers. The variables are read
// again whenever they have changed, so a program may set them before it first looks.
//
//   FTD2XX_PORTS=SERIAL=PATH[,SERIAL=PATH]...   e.g. SER0001=/dev/pts/5,SER0002=/dev/ttyS0
//
//   FTD2XX_VIRTUAL=SERIAL[:option]...[,SERIAL[:option]...]...
//   options: seed=N          the signal of the controller's outputs (default 1)
//            pacing=on|off   replies take their wire time at the baud rate set (default off)
//            faults=K[+K]... kinds to inject: bcc, drop, cut, silent, garbage, error
//            every=N         inject at every N-th exchange
//            chance=P        inject with probability P (0 to 1) at each exchange
//            silent=N        exchanges a "silent" fault lasts (default 3)
//            faultseed=N     chooses kinds, chances and bytes (default 1)
//   serial numbers: 1 to 15 letters and digits, each listed once.
// An entry that does not parse is reported once on stderr and lists no device.
#ifndef FTD2XX_DEVICE_LIST_H
#define FTD2XX_DEVICE_LIST_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port.h"
#include "virtual_port.h"

namespace ftd2xx {

struct DeviceEntry {
    std::string serial;
    std::string path;        // the serial device; empty for a virtual controller
    VirtualOptions options;  // of a virtual controller
    // The device's port for its one owner, or null with the reason in status.
    std::unique_ptr<Port> Open(FT_STATUS& status) const;
};

// Parse the variables' values; bad entries are left out and described in errors.
std::vector<DeviceEntry> ParseVirtualDevices(std::string_view value, std::vector<std::string>& errors);
std::vector<DeviceEntry> ParsePortDevices(std::string_view value, std::vector<std::string>& errors);

// The devices listed now (FTD2XX_VIRTUAL read again if it changed since the last call).
std::vector<DeviceEntry> ListedDevices();

}  // namespace ftd2xx

#endif  // FTD2XX_DEVICE_LIST_H
