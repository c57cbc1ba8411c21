// What kvx7ctl adds around kvx7::Controller: choosing the controller from the command line
// (serial, index or a virtual one), opening it with the tool's link options, and turning the
// API's errors into the tool's messages and exit codes.
#ifndef KVX7CTL_DEVICE_H
#define KVX7CTL_DEVICE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "kvx7/kvx7.hpp"

namespace kvx7ctl {

// Which controller a command works on: by serial number, by list index, or a virtual
// controller the tool names to the driver itself. None given: the first one listed.
struct Selection {
    std::optional<std::string> serial;
    std::optional<uint32_t> index;
    std::optional<std::string> sim;  // serial number of the virtual controller
    std::string simOptions;          // driver options for it, "seed=3:pacing=on"
    bool trace = false;              // the driver's frame trace on stderr (--trace)
};

// How exchanges are made once the controller is open.
struct Link {
    uint32_t timeoutMs = 1000;  // read and write timeouts, set after open
    bool bcc = true;            // block check code on requests and replies
    unsigned retries = 0;       // a read request that failed on the line is sent again this often
};

// Sets up the driver for this process before it first looks: the frame trace on stderr
// (FTD2XX_TRACE) with --trace, and a virtual controller selected with --sim named to it
// (FTD2XX_VIRTUAL). A port FTD2XX_PORTS gives for the same serial number is dropped with one
// warning, as the virtual controller is the one meant.
void ConfigureDriver(const Selection& selection);
// The serial numbers of the controllers the driver lists, in list order.
std::vector<std::string> ListControllers();
// The library's file version, "2.30.2.2"; "unknown" when the library cannot tell.
std::string LibraryVersion();

// Opens the selected controller with the link's timeouts, block check setting and read
// retries. A controller that is not listed or cannot be opened is a Failure with exit code 2,
// with the driver's reason where it tells one: "cannot open SIM00001: FT_DEVICE_NOT_OPENED (3):
// /dev/pts/9: in use by another program, pid 123 (kvx7-sim); end it, or open another controller".
kvx7::Controller OpenController(const Selection& selection, const Link& link);

// A failed call's result as messages show it: "KVX7_ERR_CONTROLLER (4), controller error 0x09
// (not recorded)", "KVX7_ERR_COMMUNICATION (6); --trace shows what the controller sent", with
// the API's or the driver's reason after ": " where the Error has one.
std::string DescribeResult(const kvx7::Error& error);

// The Failure of an operation on the controller, its message "OPERATION: " + DescribeResult()
// and its fields those of the Error, for --json.
Failure DeviceFailure(int exitCode, const std::string& operation, const kvx7::Error& error);
// The fields of an Error for a Failure whose message says more than DeviceFailure's.
FailureFields ErrorFields(const std::string& operation, const kvx7::Error& error);

// Runs one operation on the controller; a failure of the API is thrown as a Failure (exit
// code 3) named by the operation: "get out-span OUT2: KVX7_ERR_COMMUNICATION (6); ...".
template <typename Operation>
auto Attempt(const std::string& operation, Operation&& run) -> decltype(run()) {
    try {
        return run();
    } catch (const kvx7::Error& error) {
        throw DeviceFailure(kExitDeviceFailure, operation, error);
    }
}

// Failures on stderr: "kvx7ctl: MESSAGE" lines, or with JSON on one JSON object a line:
// {"error": MESSAGE, "exit-code": 3, "operation": ..., "export": ..., "result": ...,
//  "result-number": ..., "controller-code": ..., "meaning": ..., "detail": ..., "hint": ...}.
void UseJsonErrors(bool json);
void ReportFailure(const Failure& failure);
// A warning on stderr: "kvx7ctl: TEXT", or {"warning": TEXT} with JSON.
void ReportWarning(const std::string& text);
// A note as a warning is written, left out under -q: "kvx7ctl: get out-span OUT1: no answer;
// sending it again (1 of 3)".
void UseQuiet(bool quiet);
void ReportNote(const std::string& text);

// Whole files with the system's reason on failure (exit code 4): "restore: /tmp/x: Is a
// directory". "-" is standard input or output.
std::string ReadWholeFile(const std::string& path, std::string_view command);
void WriteWholeFile(const std::string& path, const std::string& text, std::string_view command);

// "out-span OUT1", "cmn-sampling-cycle": a setting at a target, as messages name it.
std::string SettingLabel(const kvx7::Entry& entry, kvx7::Target target);
// The label of the row whose export failed, at this target where the row has one
// ("buffer-state OUT1", "exec-buffering"); the export's name for anything else.
std::string FailedSettingLabel(const kvx7::Error& error, kvx7::Target target);

// One value of a row at a target, a failure named by the command and the setting
// ("get out-span OUT1").
kvx7::Value ReadSetting(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, std::string_view command);
// The same, the failure and each retry named by the operation given. A read that failed on the
// line is sent again as often as --retries allows, each time with a note on stderr.
kvx7::Value ReadValue(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, const std::string& operation);
void WriteSetting(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, const kvx7::Value& value,
                  std::string_view command);

// The row of a name the tool itself uses ("exec-mem-change"); always there.
const kvx7::Entry& Row(std::string_view name);

}  // namespace kvx7ctl

#endif  // KVX7CTL_DEVICE_H
