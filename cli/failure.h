// Exit codes of kvx7ctl and the failure that carries one up to main().
#ifndef KVX7CTL_FAILURE_H
#define KVX7CTL_FAILURE_H

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kvx7ctl {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,           // bad arguments or values; nothing was sent
    kExitNoDevice = 2,        // no such controller, or it cannot be opened
    kExitDeviceFailure = 3,   // the library reported a controller or communication failure
    kExitFileError = 4,       // a file cannot be read or written, or a backup file is invalid
    kExitRestoreIncomplete = 5,  // restore wrote some settings but not all
    kExitDiffers = 6,            // diff: the file and the controller differ (a code no failure shares)
    kExitInterrupted = 130,      // ended by Ctrl-C (SIGINT) or SIGTERM before it was done
};

// What a failure says, field by field: the message is made of them, and with --json they are
// written as one object (ReportFailure in device.h), an empty field as null.
struct FailureFields {
    std::string operation;           // what the tool was doing: "get out-span OUT2", "restore", "open SIM00001"
    std::string exportName;          // the library's export that failed, "KVX7_OutSpan"
    std::optional<uint32_t> result;  // its result number
    std::string resultName;          // the result's name in its context, "KVX7_ERR_COMMUNICATION"
    int32_t controllerCode = 0;      // the controller's error code: 0 none, -1 unreadable
    std::string meaning;             // what the controller's code means, where it is known
    std::string detail;              // the driver's, the API's or the system's reason
    std::string hint;                // what helps: "--trace shows what the controller sent"
    // Each problem where there are several (set's values, a backup file's settings): the
    // message lists them on lines of their own; with --json they are a list.
    std::vector<std::string> problems;
};

// Thrown wherever a command cannot go on; main() prints "kvx7ctl: <message>" on stderr (or the
// fields as a JSON object with --json) and exits with the code.
class Failure : public std::runtime_error {
public:
    Failure(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
    Failure(int exitCode, const std::string& message, FailureFields fields)
        : std::runtime_error(message), exitCode_(exitCode), fields_(std::move(fields)) {}
    int exitCode() const { return exitCode_; }
    const FailureFields& fields() const { return fields_; }

private:
    int exitCode_;
    FailureFields fields_;
};

// A failure of a command with the reason: "restore: /tmp/x: Is a directory" is
// OperationFailure(kExitFileError, "restore", "/tmp/x: Is a directory").
inline Failure OperationFailure(int exitCode, const std::string& operation, const std::string& detail) {
    FailureFields fields;
    fields.operation = operation;
    fields.detail = detail;
    return Failure(exitCode, operation + ": " + detail, std::move(fields));
}

}  // namespace kvx7ctl

#endif  // KVX7CTL_FAILURE_H
