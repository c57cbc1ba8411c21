// kvx7/error.hpp: the failures of the C++ API as exceptions, and the names of result numbers.
//
// Every KVX7_ export returns a result number: the library's own codes (KVX7_ERR_...) and the
// driver's FT_STATUS values travel in the same number, and some numbers stand for both (4 is
// KVX7_ERR_CONTROLLER and the driver's FT_IO_ERROR, 5 KVX7_ERR_PARAMETER and
// FT_INSUFFICIENT_RESOURCES). ResultName() names the one that the call's context shows and
// both where nothing can tell them apart:
//   - a link call (list, open, close, port status) and a raw maintenance access reach the
//     driver directly: their numbers are driver statuses;
//   - a device operation (one exchange with the controller): 4 with a controller code is the
//     controller's error reply, 4 without one the driver's FT_IO_ERROR; 6 is
//     KVX7_ERR_COMMUNICATION and 9 KVX7_ERR_MEMORY (the driver's FT_INVALID_PARAMETER and
//     FT_DEVICE_NOT_OPENED_FOR_WRITE answer arguments an exchange never passes); 5 may be the
//     library's refusal or the driver running short of resources, and is named as both.
#ifndef KVX7_ERROR_HPP
#define KVX7_ERROR_HPP

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "KVX7_DLL64.h"

namespace kvx7 {

// Where a result number came from, which decides how it is named.
enum class ResultContext : uint8_t {
    Device,  // an exchange with the controller through one of the library's engines
    Link,    // a call that goes straight to the driver: list, open, close, port status, maintenance
    Api,     // a refusal of the C++ API itself, before anything was sent
};

// BEGIN generated from tools/results/results.json by tools/results/generate.py, do not edit
namespace detail {

// The driver's status names, FT_OK (0) onwards.
inline constexpr std::array<std::string_view, 20> kDriverStatusNames{
    "FT_OK",
    "FT_INVALID_HANDLE",
    "FT_DEVICE_NOT_FOUND",
    "FT_DEVICE_NOT_OPENED",
    "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES",
    "FT_INVALID_PARAMETER",
    "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE",
    "FT_DEVICE_NOT_OPENED_FOR_WRITE",
    "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED",
    "FT_EEPROM_WRITE_FAILED",
    "FT_EEPROM_ERASE_FAILED",
    "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED",
    "FT_INVALID_ARGS",
    "FT_NOT_SUPPORTED",
    "FT_OTHER_ERROR",
    "FT_DEVICE_LIST_NOT_READY",
};

// A naming rule: the first row whose result and context match names the number; one that
// needs a controller code names it only with a nonzero one.
struct ResultNameRow {
    uint32_t result;
    uint8_t contexts;  // a bit for each ResultContext, by its value
    bool needsControllerCode;
    std::string_view name;
};
inline constexpr ResultNameRow kResultNames[] = {
    {0, 7, false, "KVX7_OK"},  // device, link, api
    {5, 4, false, "KVX7_ERR_PARAMETER"},  // api
    {5, 3, false, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES"},  // device, link
    {4, 1, true, "KVX7_ERR_CONTROLLER"},  // device
    {6, 1, false, "KVX7_ERR_COMMUNICATION"},  // device
    {9, 1, false, "KVX7_ERR_MEMORY"},  // device
};

// Failures on the line, which a read may be sent again for: no reply, a cut, garbled or dropped
// one, a wrong check code (KVX7_ERR_COMMUNICATION) or the driver's I/O failure. Named by
// context, so that a link call's 6 (FT_INVALID_PARAMETER) and an error reply's 4 are not taken
// for one. A refusal and an error reply are final; writes and actions are never sent again.
inline constexpr std::string_view kReadRetried[] = {
    "KVX7_ERR_COMMUNICATION",
    "FT_IO_ERROR",
    "FT_FAILED_TO_WRITE_DEVICE",
};

// What the controller's error codes mean, which ControllerCodeMeaning() looks up.
struct ControllerCodeRow {
    int32_t code;
    std::string_view meaning;
};
inline constexpr ControllerCodeRow kRows[] = {
    {0x01, "not a request frame"},
    {0x02, "wrong check code in the request"},
    {0x03, "no such command"},
    {0x04, "command not for that unit"},
    {0x05, "malformed data"},
    {0x06, "outside the limits"},
    {0x07, "not readable"},
    {0x08, "not writable"},
    {0x09, "not recorded"},
    {0x0A, "out of memory"},
    {0x7F, "injected fault"},
};

}  // namespace detail
// END generated

// The driver's status names, FT_OK (0) to FT_DEVICE_LIST_NOT_READY (19); empty beyond.
constexpr std::string_view DriverStatusName(uint32_t status) {
    return status < detail::kDriverStatusNames.size() ? detail::kDriverStatusNames[status] : std::string_view{};
}

// The name of a result number in its context, as described at the top of this file:
// "KVX7_ERR_CONTROLLER", "FT_IO_ERROR", "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES",
// "FT_STATUS 77" for a number nobody defines.
inline std::string ResultName(uint32_t result, int32_t controllerCode, ResultContext context) {
    const unsigned bit = 1u << static_cast<unsigned>(context);
    for (const detail::ResultNameRow& row : detail::kResultNames) {
        if (row.result == result && (row.contexts & bit) != 0 && (!row.needsControllerCode || controllerCode != 0)) {
            return std::string(row.name);
        }
    }
    const std::string_view name = DriverStatusName(result);
    return name.empty() ? "FT_STATUS " + std::to_string(result) : std::string(name);
}

// "0x06"; "unreadable" for -1, the code of an error reply whose characters did not convert.
inline std::string ControllerCodeText(int32_t controllerCode) {
    if (controllerCode == -1) {
        return "unreadable";
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(controllerCode));
    return text;
}

// What the controller's error codes mean, as its error replies are defined; 0x7F is the
// fault a virtual controller injects on request. Empty for any other code.
inline std::string_view ControllerCodeMeaning(int32_t controllerCode) {
    for (const detail::ControllerCodeRow& row : detail::kRows) {
        if (row.code == controllerCode) {
            return row.meaning;
        }
    }
    return {};
}

// A failed call: the export (or the API operation) that failed, the result number with its
// name, and the controller's own error code where the controller sent an error reply.
// what(): "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06"; a value the API
// refused before anything was sent adds why: "KVX7_OutSpan: KVX7_ERR_PARAMETER (5), 12 is
// outside 0.1 to 9.999999".
class Error : public std::runtime_error {
public:
    Error(std::string operation, uint32_t result, int32_t controllerCode, ResultContext context, std::string detail = {})
        : std::runtime_error(Describe(operation, result, controllerCode, context, detail)),
          operation_(std::move(operation)),
          result_(result),
          controllerCode_(controllerCode),
          name_(ResultName(result, controllerCode, context)),
          detail_(std::move(detail)) {}

    // The export's name ("KVX7_OutSpan"), or the API operation for a failure of its own.
    const std::string& operation() const noexcept { return operation_; }
    // The result number the export returned (KVX7_ERR_PARAMETER for a refusal of the API).
    uint32_t result() const noexcept { return result_; }
    // The controller's error code: 0 for none, -1 when its characters did not convert.
    int32_t controllerCode() const noexcept { return controllerCode_; }
    // The result's name in its context ("KVX7_ERR_CONTROLLER", "FT_DEVICE_NOT_OPENED").
    const std::string& name() const noexcept { return name_; }
    // Why the API refused a value, a target or a range before anything was sent, or why the
    // driver could not open a controller (where it tells); else empty.
    const std::string& detail() const noexcept { return detail_; }

    // The controller answered with an error reply.
    bool controllerError() const noexcept { return result_ == KVX7_ERR_CONTROLLER && controllerCode_ != 0; }

private:
    static std::string Describe(const std::string& operation, uint32_t result, int32_t controllerCode, ResultContext context,
                                const std::string& detail) {
        std::string text = operation + ": " + ResultName(result, controllerCode, context) + " (" + std::to_string(result) + ")";
        if (controllerCode != 0) {
            text += ", controller code " + ControllerCodeText(controllerCode);
        }
        if (!detail.empty()) {
            text += ", " + detail;
        }
        return text;
    }

    std::string operation_;
    uint32_t result_;
    int32_t controllerCode_;
    std::string name_;
    std::string detail_;
};

// A refusal of the API itself: nothing was sent to the controller.
inline Error Refusal(std::string operation, std::string detail) {
    return Error(std::move(operation), KVX7_ERR_PARAMETER, 0, ResultContext::Api, std::move(detail));
}

namespace detail {
// A failure on the line, which a read may be sent again for (kReadRetried).
inline bool LineFailure(const Error& error) {
    for (const std::string_view name : kReadRetried) {
        if (error.name() == name) {
            return true;
        }
    }
    return false;
}
}  // namespace detail

}  // namespace kvx7

#endif  // KVX7_ERROR_HPP
