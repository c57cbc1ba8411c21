// Why the last open on this thread failed, in the operating system's words and with a hint,
// kept by the driver for tools that want to say more than a status number. Exported as
//
//   uint32_t FTD2XX_GetOpenFailure(char* text, uint32_t size);
//
// which copies the reason as a NUL-terminated text (cut to size - 1 characters) and returns
// its full length; 0, with an empty text, when the thread's last FT_Open or FT_OpenEx
// succeeded or none was made. The function is ours, not part of the D2XX interface: a host
// looks it up at run time (dlsym, GetProcAddress) so that it still runs with another driver.
#ifndef FTD2XX_OPEN_FAILURE_H
#define FTD2XX_OPEN_FAILURE_H

#include <string>
#include <string_view>

namespace ftd2xx {

void ClearOpenFailure();
void SetOpenFailure(std::string text);

// What the kernel said about a serial device and what helps, from facts gathered elsewhere.
struct DeviceFacts {
    std::string group;   // group owning the device node, empty when unknown
    std::string holder;  // "pid N (name)" of a process holding it, empty when none was found
};
enum class OpenStep { Open, Lock, Configure };
std::string DescribeOpenFailure(std::string_view path, OpenStep step, int error, const DeviceFacts& facts);

}  // namespace ftd2xx

#endif  // FTD2XX_OPEN_FAILURE_H
