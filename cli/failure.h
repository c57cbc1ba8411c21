// Exit codes of kvx7ctl and the failure that carries one up to main().
#ifndef KVX7CTL_FAILURE_H
#define KVX7CTL_FAILURE_H

#include <stdexcept>
#include <string>

namespace kvx7ctl {

enum ExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,           // bad arguments or values; nothing was sent
    kExitNoDevice = 2,        // no such controller, or it cannot be opened
    kExitDeviceFailure = 3,   // the library reported a controller or communication failure
    kExitFileError = 4,       // a file cannot be read or written, or a backup file is invalid
    kExitRestoreIncomplete = 5,  // restore wrote some settings but not all
};

// Thrown wherever a command cannot go on; main() prints "kvx7ctl: <message>" on stderr and
// exits with the code.
class Failure : public std::runtime_error {
public:
    Failure(int exitCode, const std::string& message) : std::runtime_error(message), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

}  // namespace kvx7ctl

#endif  // KVX7CTL_FAILURE_H
