/*
 * Opens the controller that the command line selects, reads and writes its settings, and turns
 * driver and controller errors into Failures, which are reported on stderr as text or JSON.
 * OpenController passes the options to the driver through the environment, lists, picks by serial
 * number or index, opens, then applies the link options. What it and ConfigureDriver learn stays
 * in file-level variables: ReadValue takes its retry count from there, and Hint its wording.
 * UseJsonErrors and UseQuiet set the form of all later reports, so they belong before the first
 * call that may report. The whole-file helpers follow the same pattern and throw Failures that
 * name the command and the path.
 */
#include "device.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>

#include "values.h"

namespace kvx7ctl {
namespace {

// Set by ConfigureDriver and not cleared again; Hint reads it to decide between pointing at the
// trace already printed and naming the option that would print it.
bool traceOn = false;
bool jsonErrors = false;
// Holds back ReportNote only: warnings and failures are printed whatever its value.
bool quietNotes = false;
// --retries of the controller opened: a single read is sent again here, where it can be said.
unsigned readRetries = 0;

// What FT_IO_ERROR says on a port that was open: the device went (a cable pulled, the other end
// of a pseudo-terminal closed), in the driver's own words for a port that is not there.
constexpr const char* kGone = "the device has gone (unplugged, or its simulator ended)";

// A failure on the line that a read may be sent again for, as the API retries them, and what
// it was as a person would say it.
std::string LineFailureText(const kvx7::Error& error) {
    // The names are compared as exact text. An error that matches none of the three yields an
    // empty string, which ReadValue takes to mean that sending again is no use.
    if (error.name() == "KVX7_ERR_COMMUNICATION") {
        return "no answer";
    }
    if (error.name() == "FT_IO_ERROR") {
        return std::string(kGone) + " (FT_IO_ERROR)";
    }
    if (error.name() == "FT_FAILED_TO_WRITE_DEVICE") {
        return "the request was not sent (FT_FAILED_TO_WRITE_DEVICE)";
    }
    return "";
}

// Replaces a value that is already set, on both platforms. The change holds for the whole process,
// so the driver sees it through its own look at the environment.
void SetVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    ::_putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

// FTD2XX_PORTS without the entry for this serial number; what was dropped goes to path.
std::string PortsWithout(const std::string& ports, const std::string& serial, std::string& path) {
    // With ports "A=/dev/pts/3,B=/dev/pts/4" and serial "A", the result is "B=/dev/pts/4" and path
    // becomes "/dev/pts/3". If nothing matches, path is left untouched, which is how the caller
    // knows that nothing was dropped. If the serial number occurs twice, both entries go and path
    // holds the later one.
    std::string kept;
    std::size_t start = 0;
    while (start <= ports.size()) {
        // find returns npos after the last comma; the minimum turns that into the end of the text,
        // so the last entry is cut like the others and start then moves past the size, which ends
        // the loop.
        const std::size_t comma = std::min(ports.find(',', start), ports.size());
        const std::string entry = ports.substr(start, comma - start);
        // The "=" is part of the comparison so that serial "A1" does not also match the entry of
        // "A10".
        if (entry.starts_with(serial + "=")) {
            path = entry.substr(serial.size() + 1);
        } else if (!entry.empty()) {
            kept += (kept.empty() ? "" : ",") + entry;
        }
        start = comma + 1;
    }
    return kept;
}

// A driver status from a link call (list, open, close, timeouts) by name and number, with the
// driver's reason where it gave one: "FT_DEVICE_NOT_OPENED (3): /dev/pts/9: ...".
std::string DescribeDriverStatus(const kvx7::Error& error) {
    std::string text = error.name() + " (" + std::to_string(error.result()) + ")";
    if (!error.detail().empty()) {
        text += ": " + error.detail();
    }
    return text;
}

// For failures of the link itself, before any setting is involved: the controller code, its
// meaning and the hint keep their defaults, where DeviceFailure fills them in.
Failure LinkFailure(int exitCode, const std::string& operation, const std::string& message, const kvx7::Error& error) {
    FailureFields fields;
    fields.operation = operation;
    fields.exportName = error.operation();
    fields.result = error.result();
    fields.resultName = error.name();
    fields.detail = error.detail();
    return Failure(exitCode, message + ": " + DescribeDriverStatus(error), std::move(fields));
}

Json NullIfEmpty(const std::string& text) { return text.empty() ? Json() : Json(text); }

std::string SystemReason(int error) { return std::strerror(error); }

// Gives "A, B" for two words and "none" for an empty list, so that a message such as "(listed:
// none)" still reads as a sentence.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ", ") + word;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

// Works through environment variables alone, so it has to run before the driver call that is to
// see them; OpenController runs it ahead of the listing.
void ConfigureDriver(const Selection& selection) {
    if (selection.trace) {
        SetVariable("FTD2XX_TRACE", "stderr");
        traceOn = true;
    }
    if (!selection.sim) {
        return;
    }
    if (const char* ports = std::getenv("FTD2XX_PORTS"); ports != nullptr) {
        std::string path;
        // PortsWithout works on a string copied from the getenv result, so nothing depends on that
        // pointer once SetVariable changes the same variable below.
        const std::string kept = PortsWithout(ports, *selection.sim, path);
        if (!path.empty()) {
            ReportWarning("FTD2XX_PORTS: " + *selection.sim + " is already a virtual controller (--sim); port " + path + " not used");
            SetVariable("FTD2XX_PORTS", kept);
        }
    }
    std::string entry = *selection.sim;
    if (!selection.simOptions.empty()) {
        // The colon may be given or left out: options "x=1" and ":x=1" both make "SERIAL:x=1".
        entry += (selection.simOptions.front() == ':' ? "" : ":") + selection.simOptions;
    }
    SetVariable("FTD2XX_VIRTUAL", entry);
}

// Keeps the order of the API's list, which OpenController relies on when it uses one index both
// for this vector and for Controller::byIndex.
std::vector<std::string> ListControllers() {
    std::vector<kvx7::ControllerInfo> found;
    try {
        found = kvx7::list();
    } catch (const kvx7::Error& error) {
        // The count comes first; a serial number fails only when the list changed meanwhile.
        const bool count = error.operation() == "KVX7_GetCount";
        throw LinkFailure(kExitDeviceFailure, "list", count ? "list" : "list: serial number of a controller", error);
    }
    std::vector<std::string> serials;
    for (kvx7::ControllerInfo& controller : found) {
        serials.push_back(std::move(controller.serial));
    }
    return serials;
}

// A library that cannot tell its version is not an error here: the caller gets a word to print
// instead of an exception.
std::string LibraryVersion() {
    try {
        return kvx7::libraryVersion();
    } catch (const kvx7::Error&) {
        return "unknown";
    }
}

// A failed listing ends with kExitDeviceFailure, while a controller that is absent, cannot be
// opened or refuses the timeouts ends with kExitNoDevice. The optional is there because the
// controller is made in one of two branches inside the try block and used after it.
kvx7::Controller OpenController(const Selection& selection, const Link& link) {
    ConfigureDriver(selection);
    const std::vector<std::string> serials = ListControllers();
    std::string serial;
    std::optional<kvx7::Controller> controller;
    try {
        if (selection.serial || selection.sim) {
            // An explicit serial number wins over the virtual controller's, so a real controller
            // can be opened while a virtual one is set up too.
            serial = selection.serial ? *selection.serial : *selection.sim;
            bool listed = false;
            for (const std::string& each : serials) {
                listed = listed || each == serial;
            }
            // kvx7ctl named the virtual controller itself: the driver left it out for its options.
            if (!listed && selection.sim && serial == *selection.sim && !selection.simOptions.empty()) {
                throw Failure(kExitUsage, "--sim-options '" + selection.simOptions +
                                              "': the driver does not take these options (its message above says why)");
            }
            if (!listed) {
                // Looked up in the listing first, so that a mistyped serial number gets the list
                // of those present rather than a bare driver status.
                throw Failure(kExitNoDevice, "no controller " + serial + " (listed: " + Joined(serials) + ")");
            }
            controller.emplace(kvx7::Controller::bySerial(serial));
        } else {
            // Without a serial number or an index, the first controller listed is taken. With two
            // listed, indexes 0 and 1 pass and 2 is refused; with none listed even 0 is refused,
            // with a message of its own.
            const uint32_t index = selection.index.value_or(0);
            if (index >= serials.size()) {
                throw Failure(kExitNoDevice, serials.empty() ? std::string("no controller found")
                                                             : "no controller at index " + std::to_string(index) + " (" +
                                                                   std::to_string(serials.size()) + " listed)");
            }
            // Kept for the messages below, which name the controller by serial number even when it
            // was chosen by index.
            serial = serials[index];
            controller.emplace(kvx7::Controller::byIndex(index));
        }
    } catch (const kvx7::Error& error) {
        throw LinkFailure(kExitNoDevice, "open " + serial, "cannot open " + serial, error);
    }
    controller->setBlockCheck(link.bcc);
    controller->setReadRetries(link.retries);
    // ReadValue sets the controller's own count to 0 during a read and restores it from this copy,
    // so the two must hold the same number.
    readRetries = link.retries;
    // The reads the API sends again itself (statuses, chunks of a fetch or of limit data) are
    // said as a setting's are, by the row's name or else the export's: "kvx7ctl: exec-buffering:
    // no answer; sending it again (1 of 3)", "kvx7ctl: KVX7_GetBufferDataNormal: ...".
    controller->setRetryNotice([](const kvx7::Error& error, unsigned attempt, unsigned retries) {
        // The operation may be a row's name or an export's; a null entry means it is no row, and
        // the operation is then printed as it stands. The callback captures nothing, so it does
        // not matter that the controller is moved out of this function afterwards.
        const kvx7::Entry* entry = kvx7::FindEntry(error.operation());
        ReportNote((entry != nullptr ? std::string(entry->name()) : error.operation()) + ": " + LineFailureText(error) +
                   "; sending it again (" + std::to_string(attempt) + " of " + std::to_string(retries) + ")");
    });
    try {
        controller->setTimeouts(std::chrono::milliseconds(link.timeoutMs), std::chrono::milliseconds(link.timeoutMs));
    } catch (const kvx7::Error& error) {
        throw LinkFailure(kExitNoDevice, "open " + serial, "cannot set the timeouts of " + serial, error);
    }
    // The object inside the optional is not a local variable by name, so the language would not
    // move it by itself; without std::move this would ask for a copy.
    return std::move(*controller);
}

namespace {

// What helps after a failure: the frame trace shows what came over the line.
std::string Hint(const kvx7::Error& error) {
    // Only a communication error gets a hint, since the trace shows the traffic on the line; other
    // errors return an empty string, and DescribeResult then adds nothing.
    if (error.name() != "KVX7_ERR_COMMUNICATION") {
        return {};
    }
    return traceOn ? "the frame trace above shows what the controller sent" : "--trace shows what the controller sent";
}

}  // namespace

// Builds the text in a fixed order: name and number, controller error with its meaning, detail,
// hint. The controller code has two special values: -1 says that it could not be read, and 0 adds
// no controller part at all.
std::string DescribeResult(const kvx7::Error& error) {
    std::string text = error.name() + " (" + std::to_string(error.result()) + ")";
    if (error.controllerCode() == -1) {
        text += ", controller error code unreadable";
    } else if (error.controllerCode() != 0) {
        text += ", controller error " + kvx7::ControllerCodeText(error.controllerCode());
        const std::string_view meaning = kvx7::ControllerCodeMeaning(error.controllerCode());
        if (!meaning.empty()) {
            text += " (" + std::string(meaning) + ")";
        }
    }
    if (!error.detail().empty()) {
        text += ": " + error.detail();
    } else if (error.name() == "FT_IO_ERROR") {
        // Only when the driver gave no detail of its own, so that its more exact reason is not
        // doubled or replaced.
        text += std::string(": ") + kGone;
    }
    const std::string hint = Hint(error);
    if (!hint.empty()) {
        text += "; " + hint;
    }
    return text;
}

// The same error goes into the Failure twice, as one sentence for the text form and as separate
// fields for the JSON form; the operation leads both.
Failure DeviceFailure(int exitCode, const std::string& operation, const kvx7::Error& error) {
    return Failure(exitCode, operation + ": " + DescribeResult(error), ErrorFields(operation, error));
}

FailureFields ErrorFields(const std::string& operation, const kvx7::Error& error) {
    FailureFields fields;
    fields.operation = operation;
    fields.exportName = error.operation();
    fields.result = error.result();
    fields.resultName = error.name();
    fields.controllerCode = error.controllerCode();
    fields.meaning = std::string(kvx7::ControllerCodeMeaning(error.controllerCode()));
    fields.detail = error.detail();
    fields.hint = Hint(error);
    return fields;
}

void UseJsonErrors(bool json) {
    jsonErrors = json;
    // The driver's own lines (its warnings, the frame trace) come as JSON objects too, so that
    // stderr carries nothing but JSON.
    if (json) {
        // Set for the driver through the environment, so this too must come before the driver
        // prints anything. Calling with false later does not take the variable back.
        SetVariable("FTD2XX_MESSAGES", "json");
    }
}
void UseQuiet(bool quiet) { quietNotes = quiet; }

// For remarks that the user can do without, such as a read being sent again. Apart from the quiet
// test it is a warning, and so takes the same text or JSON form.
void ReportNote(const std::string& text) {
    if (!quietNotes) {
        ReportWarning(text);
    }
}

void ReportFailure(const Failure& failure) {
    // Output already produced is pushed out first, so that it comes before the error when stdout
    // and stderr go to the same place.
    std::cout.flush();
    if (!jsonErrors) {
        std::cerr << "kvx7ctl: " << failure.what() << std::endl;
        return;
    }
    // The summary below cuts at the first ":\n": "restore: 2 problems:\nfirst\nsecond" becomes
    // "restore: 2 problems". A text without that mark stays whole, because find then returns npos
    // and substr runs to the end.
    const FailureFields& fields = failure.fields();
    // Several problems: the message's first line says how it ended, "problems" lists them.
    const auto summary = [&](const std::string& text) { return fields.problems.empty() ? text : text.substr(0, text.find(":\n")); };
    // Each key is present in every failure, with null where there is no value, so a reader of the
    // JSON can rely on one shape. A controller code of 0 becomes null, while -1 is written as it
    // is.
    const Json object = {
        {"error", summary(failure.what())},
        {"exit-code", failure.exitCode()},
        {"operation", NullIfEmpty(fields.operation)},
        {"export", NullIfEmpty(fields.exportName)},
        {"result", NullIfEmpty(fields.resultName)},
        {"result-number", fields.result ? Json(*fields.result) : Json()},
        {"controller-code", fields.controllerCode != 0 ? Json(fields.controllerCode) : Json()},
        {"meaning", NullIfEmpty(fields.meaning)},
        {"detail", NullIfEmpty(summary(fields.detail))},
        {"hint", NullIfEmpty(fields.hint)},
        {"problems", fields.problems.empty() ? Json() : Json(fields.problems)},
    };
    std::cerr << object.dump() << std::endl;
}

void ReportWarning(const std::string& text) {
    if (jsonErrors) {
        std::cerr << Json{{"warning", text}}.dump() << std::endl;
    } else {
        std::cerr << "kvx7ctl: " << text << std::endl;
    }
}

std::string ReadWholeFile(const std::string& path, std::string_view command) {
    if (path == "-") {
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    // On some systems fopen opens a directory for reading and only the read fails; testing first
    // gives the same clear reason everywhere. An error of the test itself is ignored, as fopen
    // then reports what is wrong.
    if (std::filesystem::is_directory(path, ignored)) {
        throw OperationFailure(kExitFileError, std::string(command), path + ": " + SystemReason(EISDIR));
    }
    // Cleared so that a value left by some earlier call is not given as the reason; if the failing
    // call sets none, EIO stands in for it below.
    errno = 0;
    // The pointer closes the file on each way out, the throws included, and does not call fclose
    // when fopen returned null.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        throw OperationFailure(kExitFileError, std::string(command), path + ": " + SystemReason(errno));
    }
    std::string text;
    char block[65536];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file.get())) > 0) {
        text.append(block, n);
    }
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart; without this a partly read file would pass as a whole one.
    if (std::ferror(file.get()) != 0) {
        throw OperationFailure(kExitFileError, std::string(command), path + ": " + SystemReason(errno != 0 ? errno : EIO));
    }
    return text;
}

void WriteWholeFile(const std::string& path, const std::string& text, std::string_view command) {
    if (path == "-") {
        std::cout << text << std::flush;
        return;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw OperationFailure(kExitFileError, std::string(command), path + ": " + SystemReason(EISDIR));
    }
    // A regular file (or a new one) is written beside it and then renamed over it, so that a
    // write that fails half way leaves the file as it was.
    const bool replace = !std::filesystem::exists(path, ignored) || std::filesystem::is_regular_file(path, ignored);
    // Something that exists but is no regular file, such as /dev/null or a named pipe, is opened
    // directly, since a rename would put a plain file in its place. The new name lies in the same
    // directory, so the rename stays within one file system.
    const std::string written = replace ? path + ".kvx7ctl-new" : path;
    errno = 0;
    std::FILE* file = std::fopen(written.c_str(), "wb");
    if (file == nullptr) {
        throw OperationFailure(kExitFileError, std::string(command), path + ": " + SystemReason(errno));
    }
    // The flush brings out errors of data still in the buffer, such as a full disk, while errno
    // can still be read for them.
    const bool complete = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    // Saved before fclose, which may overwrite errno. The close is attempted even after a failed
    // write, and can itself be the first to report an error.
    const int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!complete || !closed) {
        // The earliest failure gives the reason: the saved value if the write or flush failed,
        // otherwise the one fclose just set.
        const int reason = !complete ? error : errno;
        if (replace) {
            std::filesystem::remove(written, ignored);
        }
        // Names the path the user gave, not the temporary one, which has been removed by now.
        throw OperationFailure(kExitFileError, std::string(command), path + ": " + SystemReason(reason != 0 ? reason : EIO));
    }
    if (replace) {
        std::error_code renamed;
        std::filesystem::rename(written, path, renamed);
        if (renamed) {
            std::filesystem::remove(written, ignored);
            throw OperationFailure(kExitFileError, std::string(command), path + ": " + renamed.message());
        }
    }
}

// The target is added only for rows that have one; for the others the argument is ignored and the
// label is the bare name.
std::string SettingLabel(const kvx7::Entry& entry, kvx7::Target target) {
    std::string label(entry.name());
    if (entry.target != kvx7::TargetKind::None) {
        label += " ";
        label += kvx7::TargetLabel(target);
    }
    return label;
}

// For errors whose setting is known only from the error itself. An operation that is no row, such
// as an export's name, is returned unchanged and without a target.
std::string FailedSettingLabel(const kvx7::Error& error, kvx7::Target target) {
    const kvx7::Entry* entry = kvx7::FindEntry(error.operation());
    if (entry == nullptr) {
        return error.operation();
    }
    return SettingLabel(*entry, entry->target == kvx7::TargetKind::None ? kvx7::kWhole : target);
}

kvx7::Value ReadSetting(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, std::string_view command) {
    return ReadValue(controller, entry, target, std::string(command) + " " + SettingLabel(entry, target));
}

// Returns the first successful read. Only failures that LineFailureText knows are tried again;
// others throw at once, as does the last failure when the retries are used up.
kvx7::Value ReadValue(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, const std::string& operation) {
    // The tool counts this read's retries itself, to say each; the API's are off meanwhile.
    struct ApiRetriesOff {
        kvx7::Controller& controller;
        // Without this the two retry loops would multiply: with 3 retries each, up to 16 requests
        // instead of 4. The destructor restores the count on return and on throw alike, so later
        // calls have the API's retries back.
        explicit ApiRetriesOff(kvx7::Controller& c) : controller(c) { controller.setReadRetries(0); }
        ~ApiRetriesOff() { controller.setReadRetries(readRetries); }
    } off(controller);
    for (unsigned attempt = 0;; ++attempt) {
        try {
            return controller.read(entry, target);
        } catch (const kvx7::Error& error) {
            const std::string failure = LineFailureText(error);
            // With readRetries at 3, attempts 0, 1 and 2 each lead to a note, "1 of 3" to "3 of
            // 3", and a failure of attempt 3 throws: four reads at most. With 0 there is one read
            // and no note.
            if (attempt >= readRetries || failure.empty()) {
                throw DeviceFailure(kExitDeviceFailure, operation, error);
            }
            ReportNote(operation + ": " + failure + "; sending it again (" + std::to_string(attempt + 1) + " of " +
                       std::to_string(readRetries) + ")");
        }
    }
}

// Has no retry loop, unlike ReadValue: the write is issued once here, under a label such as "set
// NAME TARGET".
void WriteSetting(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, const kvx7::Value& value,
                  std::string_view command) {
    Attempt(std::string(command) + " " + SettingLabel(entry, target), [&] { controller.write(entry, target, value); });
}

// The name must be one that FindEntry knows, because the pointer is dereferenced without a test;
// it suits names written in the code, not those typed by a user.
const kvx7::Entry& Row(std::string_view name) { return *kvx7::FindEntry(name); }

}  // namespace kvx7ctl
