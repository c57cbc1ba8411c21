// A Windows host that includes <windows.h>, with the min and max macros of the Windows SDK,
// before the API: the API's own declarations of GetModuleHandleA and GetProcAddress must agree
// with those of <windows.h>, and no min( or max( of the API may meet the macros.
#include <windows.h>

// The standard headers of the host (those the API includes among them), read before the macros
// as a precompiled header has them: libstdc++'s own headers cannot be read under such macros,
// and so mingw's <windows.h> defines them for C only, where the SDK's defines them for C++ too.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>
#if __cplusplus >= 202002L
#include <ranges>
#endif

#if !defined(min)
#define max(a, b) (((a) > (b)) ? (a) : (b))
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif

#include "kvx7/kvx7.hpp"

#include "host_program.h"

int WindowsFirstPart() {
    int failures = 0;
    // The host's own Win32 calls, through the declarations both headers made.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    HOST_CHECK(kernel != nullptr && GetProcAddress(kernel, "GetTickCount") != nullptr);
    HOST_CHECK(kvx7::detail::GetModuleHandleA("kernel32.dll") == kernel);
    // The driver's reason for a failed open, looked up through them.
    try {
        kvx7::Controller::bySerial("NOSUCH02");
        failures += host::Fail(__FILE__, __LINE__, "opened a controller nobody lists");
    } catch (const kvx7::Error& error) {
        HOST_CHECK(error.detail().find("no device with serial number 'NOSUCH02'") != std::string::npos);
    }
    try {
        kvx7::Controller controller = kvx7::Controller::bySerial("HOSTCTL2");
        HOST_CHECK(controller.readLimitData(kvx7::LimitData::UpperLimit1, 1, 3).size() == 3);
    } catch (const kvx7::Error& error) {
        failures += host::Fail(__FILE__, __LINE__, std::string("unexpected ") + error.what());
    }
    // The host's macros are still its own.
    HOST_CHECK(min(2, 3) == 2 && max(2, 3) == 3);
    return failures;
}
