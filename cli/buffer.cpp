// buffer configure, start, stop, status, fetch and limits.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "failure.h"
#include "interrupt.h"
#include "plot.h"
#include "progress.h"
#include "text_table.h"
#include "values.h"

namespace kvx7ctl {
namespace {

// Rows pair by position with the values handed to RunBufferConfigure, so inserting or moving a row
// changes which setting a value reaches. Row order is also the order in which settings are written
// and read back. The two event-condition rows share one setting name and differ only in the third
// field, which names the output they write.
constexpr ConfigureOption kConfigureOptions[] = {
    {"--sampling-cycle", "cmn-sampling-cycle", ""},
    {"--mode", "buffering-mode", ""},
    {"--type", "buffering-type", ""},
    {"--rate", "buffering-rate", ""},
    {"--store-num", "buffer-store-num", ""},
    {"--sample-trigger-store-num", "buffer-sample-trigger-store-num", ""},
    {"--trigger-point", "buffer-trigger-point", ""},
    {"--trigger-delay", "buffer-trigger-delay", ""},
    {"--event-condition-1", "buffer-event-condition", "1"},
    {"--event-condition-2", "buffer-event-condition", "2"},
    {"--self-stop", "buffer-self-stop", ""},
};

// The target an option writes: OUT1 or OUT2 for a per-output setting, else the whole controller.
kvx7::Target TargetOf(const ConfigureOption& option) {
    // The setting's entry decides whether the row's third field matters. An entry without a target
    // kind gives kWhole; otherwise the text is looked up, so "2" on the buffer-event-condition row
    // becomes the second output. The lookup result is dereferenced unchecked, so a new row must
    // carry a target text its setting accepts.
    const kvx7::Entry& entry = Row(option.setting);
    return entry.target == kvx7::TargetKind::None ? kvx7::kWhole : *kvx7::FindTarget(entry.target, option.target);
}

// The lookup is dereferenced without a check, so the output name must have been validated before
// it gets here.
kvx7::Target Output(const std::string& out) { return *kvx7::FindTarget(kvx7::TargetKind::Out, out); }

// "1 point", "1500 points".
std::string Points(std::size_t count) { return std::to_string(count) + (count == 1 ? " point" : " points"); }
// "point 7", "points 1 to 1500".
std::string Range(uint32_t from, uint32_t to) {
    // Expects from to be no greater than to; both are inclusive.
    return from == to ? "point " + std::to_string(from) : "points " + std::to_string(from) + " to " + std::to_string(to);
}

// ---- Status -----------------------------------------------------------------------------------

constexpr std::array<std::string_view, 4> kStateNames{"stopped", "waiting for the trigger", "storing", "stopped by itself"};

// After an interrupted wait, status holds the last poll that succeeded, which is what ReportStatus
// prints before it fails.
struct StatusReading {
    kvx7::BufferStatus status;
    bool interrupted = false;  // Ctrl-C ended a wait before the recording stopped
};

// The status reads name the setting that failed ("buffer status buffer-state OUT1").
StatusReading ReadStatus(const Context& context, kvx7::Controller& controller, std::string_view command, kvx7::Target out, bool wait,
                         bool progress = false) {
    // One try block spans the first read, the store count read and the polls, so a device error at
    // whichever step leaves as the same kind of failure, labelled with the command and the output.
    try {
        // The first read happens with or without waiting. If it already shows a stopped recording,
        // the loop below is skipped and the call returns at once.
        StatusReading reading{controller.bufferStatus(out)};
        if (!wait) {
            return reading;
        }
        // Polls until the recording has ended (stopped, or stopped by itself) or Ctrl-C; the
        // pause between polls is interruptible. The note goes out once the handler is in place.
        CatchInterrupts();
        if (ShowsNotes(context)) {
            std::cerr << command << ": waiting until the recording stops (Ctrl-C ends the wait, not the recording)" << std::endl;
        }
        // The points recorded so far, of the points a recording stores.
        const bool shown = !reading.status.stopped() && ShowsProgress(context, progress);
        // The store count only scales the progress bar, so the extra request is made only when a
        // bar will be shown; otherwise 0 stands in. It is read for the whole controller, unlike
        // the status, which belongs to one output.
        const uint32_t storeNum = shown ? std::get<uint32_t>(controller.read(Row("buffer-store-num"), kvx7::kWhole)) : 0;
        Progress bar(shown, std::string(command) + " recorded", storeNum, "point");
        while (!reading.status.stopped()) {
            bar.Update(reading.status.finalDataPoint);
            // The pause sets the polling rate, about ten status requests a second at most, and
            // doubles as the place where Ctrl-C is noticed. Without it the loop would send
            // requests back to back.
            if (!SleepUnlessInterrupted(std::chrono::milliseconds(100))) {
                reading.interrupted = true;
                return reading;
            }
            reading.status = controller.bufferStatus(out);
        }
        // The loop draws the bar before each pause, so the reading that ends the loop has not been
        // drawn yet. This last update brings the bar to the final count.
        bar.Update(reading.status.finalDataPoint);
        return reading;
    } catch (const kvx7::Error& error) {
        throw DeviceFailure(kExitDeviceFailure, std::string(command) + " " + FailedSettingLabel(error, out), error);
    }
}

void PrintStatus(const Context& context, kvx7::Target out, const kvx7::BufferStatus& status) {
    // The state is used as an index into the four names, so it is bounded first. A state of 4 or
    // more prints as "unknown" beside its number instead of reading past the array.
    const std::string_view name = status.state < kStateNames.size() ? kStateNames[status.state] : "unknown";
    if (context.json) {
        const Json json = {{"out", std::string(kvx7::TargetKey(out))},
                           {"state", status.state},
                           {"state-name", name},
                           {"recording", status.recording},
                           {"final-data-point", status.finalDataPoint},
                           {"trigger-count", status.triggerCount}};
        std::cout << json.dump(2) << '\n';
        return;
    }
    TextTable table({"output", std::string(kvx7::TargetLabel(out))});
    table.Add({"state", std::to_string(status.state) + " (" + std::string(name) + ")"});
    table.Add({"recording", std::to_string(status.recording)});
    table.Add({"final data point", std::to_string(status.finalDataPoint)});
    table.Add({"trigger count", std::to_string(status.triggerCount)});
    table.Print(std::cout);
}

// Shows the status; after a wait ended by Ctrl-C the recording is still running, and the exit
// code says the wait did not end as asked.
int ReportStatus(const Context& context, std::string_view command, kvx7::Target out, const StatusReading& reading) {
    // The status goes out before the interruption is raised, so the user still gets the last
    // reading. Flushing puts it ahead of anything printed by whoever catches the Failure.
    PrintStatus(context, out, reading.status);
    if (reading.interrupted) {
        std::cout.flush();
        throw Failure(kExitInterrupted, std::string(command) + ": interrupted; the recording goes on (buffer stop ends it)");
    }
    return kExitSuccess;
}

// ---- Files ------------------------------------------------------------------------------------

// The system's words for an errno value: "No such file or directory".
std::string Reason(int error) { return std::generic_category().message(error == 0 ? EIO : error); }

// Refuses before anything is sent a path that cannot be written: a folder, a file or folder
// without write permission.
void CheckWritable(const std::string& command, const std::string& path) {
    // An empty path means no file was asked for and "-" means standard output; neither has
    // anything to check on disk.
    if (path.empty() || path == "-") {
        return;
    }
    const std::filesystem::path file(path);
    // A bare name such as "out.csv" has no parent path, and an empty folder name could not be
    // tested, so the current folder is used.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code error;
    // The overloads taking an error_code report trouble through it rather than by throwing, so an
    // odd path ends in this function's own Failure and not in a filesystem exception.
    const bool exists = std::filesystem::exists(file, error);
    int problem = std::filesystem::is_directory(file, error) ? EISDIR : 0;
#ifdef _WIN32
    // An existing file opened for appending is left as it is.
    if (problem == 0 && exists && !std::ofstream(file, std::ios::app).is_open()) {
        problem = EACCES;
    } else if (problem == 0 && !exists && !std::filesystem::is_directory(folder, error)) {
        problem = ENOENT;
    }
#else
    // An existing file needs write permission itself, while a new one needs it on the folder that
    // will hold it. For "data/out.csv" with no "data" folder, access fails on the folder and errno
    // carries the reason.
    if (problem == 0 && ::access(exists ? file.c_str() : folder.c_str(), W_OK) != 0) {
        problem = errno;
    }
#endif
    if (problem != 0) {
        throw Failure(kExitFileError, command + ": " + path + ": " + Reason(problem));
    }
}

// Runs the given writer on standard output for "-", else on the named file. Opening truncates the
// file, so old contents are gone before the writer starts; callers therefore gather all their data
// first and call this last.
template <typename WriteFunction>
void WriteFile(const std::string& command, const std::string& path, WriteFunction write) {
    if (path == "-") {
        write(std::cout);
        std::cout.flush();
        return;
    }
    // Cleared so that a value left by some earlier call is not reported as the reason for a
    // failure here.
    errno = 0;
    // Binary mode keeps line ends as a plain newline on Windows too.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        write(file);
        // Closing flushes what is still buffered. A full disk may show up only at this point, so
        // the close must come before the check of the stream below.
        file.close();
    }
    if (!file) {
        throw Failure(kExitFileError, command + ": " + path + ": " + Reason(errno));
    }
}

std::string Destination(const std::string& path) { return path == "-" ? "standard output" : path; }

// Values in millionths as the JSON numbers of --json output.
Json MillionthsJson(const std::vector<int64_t>& millionths) {
    // Starting from an explicit array makes an empty input print as [] rather than null.
    Json list = Json::array();
    for (const int64_t value : millionths) {
        list.push_back(static_cast<double>(value) / 1e6);
    }
    return list;
}

// ---- Fetch ------------------------------------------------------------------------------------

struct Form {
    std::string_view name;
    kvx7::BufferForm form;
};
// RunBufferFetch looks the form up here by name and uses the result without testing for a miss, so
// the names accepted for FetchOptions::form must match these.
constexpr Form kForms[] = {
    {"normal", kvx7::BufferForm::Normal},
    {"binary", kvx7::BufferForm::Binary},
    {"rapid", kvx7::BufferForm::Rapid},
};

// The points asked for must all be recorded: point 1 is the oldest point kept, the final data
// point the newest. Anything else is refused before a data request is sent.
uint32_t CheckRecorded(const std::string& label, uint32_t from, std::optional<uint32_t> to, uint32_t final) {
    const std::string operation = "buffer fetch " + label + ": ";
    // Tested on its own because a final point of 0 would otherwise produce the range "points 1 to
    // 0" in the messages below.
    if (final == 0) {
        throw Failure(kExitUsage, operation + "nothing is recorded (the final data point is 0)");
    }
    const std::string holds = "; the buffer holds " + Range(1, final);
    if (from > final) {
        throw Failure(kExitUsage, operation + "point " + std::to_string(from) + " is not recorded" + holds);
    }
    if (to && *to > final) {
        throw Failure(kExitUsage, operation + Range(from, *to) + " run past the recorded points" + holds);
    }
    // Without an end, the fetch runs to the newest point. With 1500 points recorded, asking from
    // 1400 gives 1500 as the last point, while an explicit end of 1600 is refused above.
    return to.value_or(final);
}

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const ConfigureOption> BufferConfigureOptions() { return kConfigureOptions; }

int RunBufferConfigure(const Context& context, const std::vector<std::optional<std::string>>& values) {
    // The work goes in stages: parse all values, open the controller, compare the trigger point,
    // write, then read back. A value that does not parse therefore stops the command before a
    // connection is opened. With no values given, nothing is written and the current settings are
    // just printed.
    std::vector<std::pair<const ConfigureOption*, kvx7::Value>> writes;
    // An option left out is an empty optional and is skipped, but it still holds its position,
    // which keeps the index aligned with the table.
    for (std::size_t i = 0; i < values.size() && i < std::size(kConfigureOptions); ++i) {
        if (!values[i]) {
            continue;
        }
        std::string problem;
        const std::optional<kvx7::Value> value = ParseValue(Row(kConfigureOptions[i].setting), *values[i], problem);
        if (!value) {
            throw Failure(kExitUsage, "buffer configure " + std::string(kConfigureOptions[i].option) + ": " + problem);
        }
        writes.emplace_back(&kConfigureOptions[i], *value);
    }
    // Finds the value given for a setting in this call. It matches on the setting name alone and
    // expects an unsigned number, which fits the trigger point and store count it is used for; for
    // the event conditions it would stop at the first of the two rows.
    const auto given = [&](std::string_view setting) -> std::optional<uint32_t> {
        for (const auto& [option, value] : writes) {
            if (option->setting == setting) {
                return std::get<uint32_t>(value);
            }
        }
        return std::nullopt;
    };
    kvx7::Controller controller = OpenController(context.selection, context.link);
    // A trigger point given lies within the points stored: the store count given, else the one
    // the controller holds, is compared before anything is written.
    if (const std::optional<uint32_t> trigger = given("buffer-trigger-point")) {
        const std::optional<uint32_t> storeGiven = given("buffer-store-num");
        // If --trigger-point 2000 comes without --store-num while the controller holds 1000, the
        // command is refused and the message marks the 1000 as "(held)". With --store-num 3000 in
        // the same call the held count is not read and 2000 passes.
        const uint32_t store = storeGiven ? *storeGiven
                                          : std::get<uint32_t>(ReadSetting(controller, Row("buffer-store-num"), kvx7::kWhole, "buffer configure"));
        if (*trigger > store) {
            throw Failure(kExitUsage, "buffer configure: trigger point " + std::to_string(*trigger) + " is beyond the store count " +
                                          std::to_string(store) + (storeGiven ? "" : " (held)") + "; --trigger-point must be at most --store-num");
        }
    }
    // Writes follow table order, so a new store count reaches the controller before the trigger
    // point that was checked against it. Nothing is rolled back: if a write throws, the ones
    // before it stay in effect.
    for (const auto& [option, value] : writes) {
        WriteSetting(controller, Row(option->setting), TargetOf(*option), value, "buffer configure");
    }
    std::vector<Reading> readings;
    // Reads back each setting of the table, not just those written, so the output shows what the
    // controller holds after the writes.
    for (const ConfigureOption& option : kConfigureOptions) {
        const kvx7::Entry& entry = Row(option.setting);
        readings.push_back({&entry, TargetOf(option), ReadSetting(controller, entry, TargetOf(option), "buffer configure")});
    }
    PrintReadings(context, readings);
    return kExitSuccess;
}

int RunBufferStart(const Context& context, bool wait, bool progress) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    // The start command is sent to the whole controller, but the status that follows is read from
    // OUT1 only. The write must come first, or a wait could see the previous recording's stopped
    // state and end at once.
    WriteSetting(controller, Row("exec-buffering"), kvx7::kWhole, kvx7::Value{uint32_t{1}}, "buffer start");
    return ReportStatus(context, "buffer start", kvx7::kOut1, ReadStatus(context, controller, "buffer start", kvx7::kOut1, wait, progress));
}

int RunBufferStop(const Context& context) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    // Writes 0 to the same setting that start sets to 1, then reads the status once without
    // waiting, so the printed state is the one right after the command.
    WriteSetting(controller, Row("exec-buffering"), kvx7::kWhole, kvx7::Value{uint32_t{0}}, "buffer stop");
    return ReportStatus(context, "buffer stop", kvx7::kOut1, ReadStatus(context, controller, "buffer stop", kvx7::kOut1, false));
}

int RunBufferStatus(const Context& context, bool wait, const std::string& out, bool progress) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    return ReportStatus(context, "buffer status", Output(out), ReadStatus(context, controller, "buffer status", Output(out), wait, progress));
}

int RunBufferFetch(const Context& context, const FetchOptions& options) {
    // Dereferenced without a check against the end of the table, so the form name must already be
    // one of the three.
    const Form& form = *std::find_if(std::begin(kForms), std::end(kForms), [&](const Form& f) { return f.name == options.form; });
    const kvx7::Target output = Output(options.out);
    const std::string label(kvx7::TargetLabel(output));
    // Must be refused early: the point count further down is an unsigned subtraction and would
    // wrap to a huge number if the end came before the start.
    if (options.to && *options.to < options.from) {
        throw Failure(kExitUsage, "buffer fetch: --to " + std::to_string(*options.to) + " is before --from " + std::to_string(options.from));
    }
    if (context.json && options.svg == "-") {
        throw Failure(kExitUsage, "buffer fetch: --svg - and --json would both write to standard output");
    }
    // Both destinations are tested before the connection is opened, so a long read is not spent on
    // a path that cannot be written.
    CheckWritable("buffer fetch", options.output);
    CheckWritable("buffer fetch", options.svg);

    kvx7::Controller controller = OpenController(context.selection, context.link);
    const uint32_t final = std::get<uint32_t>(ReadSetting(controller, Row("buffer-final-data-point"), output, "buffer fetch"));
    // From here on last is the resolved end, whether it was given or taken from the final data
    // point. Both ends count, so 101 to 3500 is 3400 points.
    const uint32_t last = CheckRecorded(label, options.from, options.to, final);
    const std::size_t total = last - options.from + 1;
    std::vector<double> read;
    std::string failure;  // the failed chunk and why; empty when every point was read
    bool interrupted = false;  // Ctrl-C ended it after a chunk
    FailureFields failureFields;  // the failed chunk's Error, for --json
    {
        // The surrounding block ends the progress display before any result is written.
        Progress progress(ShowsProgress(context, options.progress), "buffer fetch " + label + " (" + std::string(form.name) + ")", total, "point");
        kvx7::FetchOptions fetch;
        fetch.chunk = options.chunk;
        // Ctrl-C ends the fetch after the chunk in hand, keeping the points read, as a failure does.
        CatchInterrupts();
        fetch.progress = [&](uint32_t pointsRead, uint32_t) {
            progress.Update(pointsRead);
            return !Interrupted();
        };
        try {
            // The points land in a vector owned by this function, so those received before a throw
            // are still there for the handler. A cancelled read returns normally and is told apart
            // by its flag.
            interrupted = controller.readBuffer(output, form.form, options.from, last, read, fetch).cancelled;
        } catch (const kvx7::Error& error) {
            // The points of the chunks before the failed one are in read: the failed chunk
            // starts after the last whole chunk among them.
            const uint32_t first = options.from + static_cast<uint32_t>(read.size() / options.chunk * options.chunk);
            // The final chunk may be short. With last at 3500 the chunk from 2101 ends at 3100;
            // with last at 3000 only 900 points remain and it ends at 3000.
            const uint32_t chunkLast = last - first < options.chunk ? last : first + options.chunk - 1;
            failure = "buffer fetch " + label + " " + Range(first, chunkLast);
            failureFields = ErrorFields(failure, error);
            if (!error.detail().empty()) {  // a reply whose point did not convert
                // The point that failed comes right after those converted: 101 + 2500 = 2601 in
                // the example above. The size of the vector must be used here, before it is cut
                // back below.
                failure += ": point " + std::to_string(options.from + read.size()) + " is not a value";
            } else {
                failure += " (" + error.operation() + "): " + DescribeResult(error);
            }
            // Cuts 2500 points back to 2000 in that example, so the saved data ends on a chunk
            // boundary at point 2100.
            read.resize(first - options.from);  // only the points of whole chunks are kept
        }
    }
    // The controller's values are whole millionths; the CSV and the plot work in them.
    std::vector<int64_t> values;
    values.reserve(read.size());
    for (const double value : read) {
        values.push_back(kvx7::ToMillionths(value));
    }
    const bool complete = failure.empty() && !interrupted;
    // Meaningful only when at least one point was kept; with none it would be the point before the
    // start. Its uses below are therefore guarded by keep.
    const uint32_t written = options.from + static_cast<uint32_t>(values.size()) - 1;  // the last point kept
    // With --json the values go into the JSON object when the CSV would go to standard output.
    const bool csvFile = options.output != "-";
    const bool keep = !values.empty();
    // When no point was kept the file is not opened, so a CSV from an earlier run is not
    // truncated. With --json and "-" the CSV is skipped, because the two would mix on standard
    // output.
    if (keep && (csvFile || !context.json)) {
        WriteFile("buffer fetch", options.output, [&](std::ostream& out) {
            out << "point,value\n";
            for (std::size_t i = 0; i < values.size(); ++i) {
                out << options.from + i << ',' << kvx7::FormatMillionths(values[i]) << '\n';
            }
        });
    }
    if (keep && !options.svg.empty()) {
        const std::string title = controller.serial() + " " + label + ", " + Range(options.from, written) + " (" + std::string(form.name) + ")";
        WriteFile("buffer fetch", options.svg, [&](std::ostream& out) { WritePlot(out, title, options.from, values); });
    }

    if (context.json) {
        // The requested range and the range kept are reported separately, since a failed or
        // interrupted fetch can keep fewer points. The kept ends and the file names are null when
        // nothing was kept.
        Json json = {{"out", options.out},
                     {"form", form.name},
                     {"requested", {{"from", options.from}, {"to", last}}},
                     {"from", keep ? Json(options.from) : Json(nullptr)},
                     {"to", keep ? Json(written) : Json(nullptr)},
                     {"points", values.size()},
                     {"complete", complete},
                     {"csv", keep && csvFile ? Json(options.output) : Json(nullptr)},
                     {"svg", keep && !options.svg.empty() ? Json(options.svg) : Json(nullptr)}};
        if (!csvFile) {
            json["values"] = MillionthsJson(values);
        }
        std::cout << json.dump(2) << '\n';
    } else if (complete) {
        // When the CSV itself went to standard output no summary line follows it, which would
        // otherwise end up among the data rows.
        if (csvFile) {
            std::cout << label << ": " << Points(values.size()) << " (" << Range(options.from, last) << ", " << form.name << ") written to "
                      << options.output << '\n';
        }
        if (!options.svg.empty() && options.svg != "-") {
            std::cout << "plot written to " << options.svg << '\n';
        }
    }
    if (!complete) {
        // A partial fetch has written its points, and its JSON if asked for, by now; only then is
        // the failure raised, so the user gets both the data and a non-success exit.
        std::cout.flush();
        std::string kept = keep ? Range(options.from, written) + " written to " + Destination(options.output)
                                : "no point was read";
        if (keep && !options.svg.empty()) {
            kept += " and " + Destination(options.svg);
        }
        // An empty failure text means Ctrl-C was the cause, because complete is false for only
        // these two reasons. Only a device failure carries the extra error fields.
        if (failure.empty()) {
            throw Failure(kExitInterrupted, "buffer fetch " + label + ": interrupted; " + kept);
        }
        throw Failure(kExitDeviceFailure, failure + "; " + kept, failureFields);
    }
    return kExitSuccess;
}

// ---- Limit data -------------------------------------------------------------------------------

namespace {

// The four sets of limit data; the short names are the CSV columns and JSON keys.
using LimitSet = kvx7::LimitDataSet;

[[noreturn]] void FileProblem(const std::string& file, std::size_t line, const std::string& problem) {
    throw Failure(kExitFileError, "buffer limits set: " + file + (line > 0 ? ": line " + std::to_string(line) : std::string()) + ": " + problem);
}

// A decimal number with at most six decimals ("-0.5", "+000.500000", "12") as millionths;
// nothing when the text is not one.
std::optional<int64_t> ParseMillionths(std::string_view text) {
    // The number is built from its digits in integer arithmetic, which keeps decimals exact; going
    // through a double could shift the last millionth.
    std::size_t at = 0;
    // The sign is kept apart from the digits because the whole part of "-0.5" is 0, which cannot
    // hold a minus.
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        at = 1;
    }
    int64_t whole = 0;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
        whole = whole * 10 + (text[at] - '0');
        // Capping at a million still gives at least 10^12 millionths, far above the 999999999 that
        // ReadLimitFile accepts, so a long run of digits is refused as out of range rather than
        // overflowing.
        if (whole > 1000000) {
            whole = 1000000;  // far out of range already; kept from overflowing
        }
    }
    int64_t fraction = 0;
    std::size_t decimals = 0;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++decimals) {
            // Digits past the sixth are counted but not added, so a long tail cannot overflow the
            // fraction, and the count then makes the test below refuse the text.
            if (decimals < 6) {
                fraction = fraction * 10 + (text[at] - '0');
            }
        }
    }
    // Leftover characters refuse "1.5x", and the digit count refuses an empty text, a lone sign
    // and a lone point. Both "5." and ".5" are accepted.
    if (at != text.size() || digits + decimals == 0 || decimals > 6) {
        return std::nullopt;
    }
    // Scales the fraction to six places: "0.5" leaves 5 with one decimal, and five more steps make
    // it 500000.
    for (std::size_t i = decimals; i < 6; ++i) {
        fraction *= 10;
    }
    const int64_t millionths = whole * 1000000 + fraction;
    return negative ? -millionths : millionths;
}

// Splits at each comma with no quoting and no trimming, so a space next to a comma stays part of
// the field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) {
        fields.push_back(field);
    }
    // getline yields nothing after a final comma, so "7,1.5," would give two fields. Adding the
    // empty third one lets the field count and number checks see it.
    if (!line.empty() && line.back() == ',') {
        fields.emplace_back();
    }
    return fields;
}

// The limit data a CSV file gives: its first point and, per column, the value of each point.
struct LimitFile {
    uint32_t first = 0;
    // Pointers into the library's table of limit sets, in the order of the header's columns. The
    // entry at index i describes the value list at index i, and the lists all have the same
    // length.
    std::vector<const LimitSet*> sets;
    std::vector<std::vector<double>> values;  // one per set, one value a point
};

// Reads header and rows in one pass, stopping at the first problem. While no set has been found
// the next line with text is taken as the header; after that each line is a row. Returning
// normally means at least one column and one point, with consecutive point numbers.
LimitFile ReadLimitFile(const std::string& file) {
    std::ifstream opened;
    std::error_code error;
    if (file != "-") {
        // Some systems let a folder be opened as a stream and fail only on reading, which would
        // look like an empty file, so folders are turned away first.
        if (std::filesystem::is_directory(file, error)) {
            FileProblem(file, 0, Reason(EISDIR));
        }
        errno = 0;
        opened.open(file, std::ios::binary);
        if (!opened) {
            FileProblem(file, 0, Reason(errno));
        }
    }
    std::istream& in = file == "-" ? std::cin : opened;
    LimitFile limits;
    std::string line;
    std::size_t number = 0;
    uint32_t expected = 0;  // the point the next row must have
    while (std::getline(in, line)) {
        // Blank lines are counted as well, so the number in a message matches what an editor
        // shows.
        ++number;
        // The file is opened in binary, so a Windows line end leaves a carriage return that would
        // otherwise stick to the last field.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> fields = Fields(line);
        if (limits.sets.empty()) {  // the header
            if (fields.empty() || fields[0] != "point" || fields.size() < 2) {
                FileProblem(file, number, "the header is point and one or more of upper-limit1, upper-limit2, lower-limit1, lower-limit2");
            }
            for (std::size_t i = 1; i < fields.size(); ++i) {
                const auto set = std::find_if(std::begin(kvx7::kLimitDataSets), std::end(kvx7::kLimitDataSets), [&](const LimitSet& s) { return s.column == fields[i]; });
                if (set == std::end(kvx7::kLimitDataSets)) {
                    FileProblem(file, number, "no limit data '" + fields[i] + "' (upper-limit1, upper-limit2, lower-limit1, lower-limit2)");
                }
                // Comparing addresses is enough, since both pointers lead into the same table. A
                // repeated column would send two lists to the same set.
                if (std::find(limits.sets.begin(), limits.sets.end(), &*set) != limits.sets.end()) {
                    FileProblem(file, number, "'" + fields[i] + "' is given twice");
                }
                limits.sets.push_back(&*set);
            }
            limits.values.resize(limits.sets.size());
            continue;
        }
        if (fields.size() != limits.sets.size() + 1) {
            FileProblem(file, number, std::to_string(fields.size()) + " fields where the header has " + std::to_string(limits.sets.size() + 1));
        }
        // Five digits at most keep stoul from throwing or overflowing. Text that is not plain
        // digits, such as "+5", becomes 0 and fails the range test just below.
        const bool digits = !fields[0].empty() && fields[0].size() <= 5 && fields[0].find_first_not_of("0123456789") == std::string::npos;
        const uint32_t at = digits ? static_cast<uint32_t>(std::stoul(fields[0])) : 0;
        if (at < 1 || at > kvx7::kLimitDataPoints) {
            FileProblem(file, number, "point '" + fields[0] + "' is not a point 1 to 96000");
        }
        // Zero marks that no row has been read. A valid point is at least 1, so expected is 2 or
        // more from then on. The file may start anywhere: after a first row at 200, the next must
        // be 201.
        if (expected == 0) {
            limits.first = at;
        } else if (at != expected) {
            FileProblem(file, number, "point " + std::to_string(at) + " where point " + std::to_string(expected) +
                                          " comes next (the points run on one by one)");
        }
        expected = at + 1;
        for (std::size_t i = 0; i < limits.sets.size(); ++i) {
            const std::optional<int64_t> value = ParseMillionths(fields[i + 1]);
            if (!value) {
                FileProblem(file, number, std::string(limits.sets[i]->column) + " '" + fields[i + 1] + "' is not a number with at most six decimals");
            }
            // The bounds are compared in millionths, before the conversion to double, so the limit
            // is exact: 999.999999 passes and 1000 does not.
            if (*value < -999999999 || *value > 999999999) {
                FileProblem(file, number, std::string(limits.sets[i]->column) + " " + fields[i + 1] + " is outside -999.999999 to 999.999999");
            }
            limits.values[i].push_back(static_cast<double>(*value) / 1e6);
        }
    }
    if (limits.sets.empty()) {
        FileProblem(file, 0, "holds no header (point,upper-limit1,...)");
    }
    // Looking at the first column is enough, because each accepted row adds one value to each
    // column.
    if (limits.values[0].empty()) {
        FileProblem(file, 0, "holds no points");
    }
    return limits;
}

}  // namespace

int RunBufferLimitsGet(const Context& context, const LimitsOptions& options) {
    if (options.to && *options.to < options.from) {
        throw Failure(kExitUsage, "buffer limits get: --to " + std::to_string(*options.to) + " is before --from " + std::to_string(options.from));
    }
    CheckWritable("buffer limits get", options.output);
    kvx7::Controller controller = OpenController(context.selection, context.link);
    // By default the points a recording stores.
    const uint32_t last =
        options.to ? *options.to : std::get<uint32_t>(ReadSetting(controller, Row("buffer-store-num"), kvx7::kWhole, "buffer limits get"));
    // Reached only when the end came from the controller's store count, since a given end before
    // the start was refused at the top. It also protects the unsigned subtractions that follow.
    if (last < options.from) {
        throw Failure(kExitUsage, "buffer limits get: --from " + std::to_string(options.from) + " is beyond the store count " + std::to_string(last) +
                                      " (give --to)");
    }
    std::vector<std::vector<int64_t>> values;
    {
        // The bar counts values over all sets, not rows: 1500 points in four sets make 6000.
        Progress progress(ShowsProgress(context, options.progress), "buffer limits get", std::size(kvx7::kLimitDataSets) * (last - options.from + 1),
                          "point");
        for (const LimitSet& set : kvx7::kLimitDataSets) {
            // The sets are read completely before the output file is opened, so an exception
            // during reading leaves an existing file as it was.
            values.push_back(ReadLimitData(controller, set, set.column, options.from, last, "buffer limits get", progress));
        }
    }
    const std::size_t count = last - options.from + 1;
    const bool csvFile = options.output != "-";
    if (csvFile || !context.json) {
        WriteFile("buffer limits get", options.output, [&](std::ostream& out) {
            out << "point";
            for (const LimitSet& set : kvx7::kLimitDataSets) {
                out << ',' << set.column;
            }
            out << '\n';
            for (std::size_t i = 0; i < count; ++i) {
                out << options.from + i;
                // Columns were read in the same table order as the header was written, and each
                // must hold count values for this index to be valid.
                for (const std::vector<int64_t>& column : values) {
                    out << ',' << kvx7::FormatMillionths(column[i]);
                }
                out << '\n';
            }
        });
    }
    if (context.json) {
        Json json = {{"from", options.from}, {"to", last}, {"points", count}, {"csv", csvFile ? Json(options.output) : Json(nullptr)}};
        if (!csvFile) {
            for (std::size_t set = 0; set < std::size(kvx7::kLimitDataSets); ++set) {
                // The index links both arrays: values were appended in the table's order, so
                // position set belongs to that set's column name.
                json[std::string(kvx7::kLimitDataSets[set].column)] = MillionthsJson(values[set]);
            }
        }
        std::cout << json.dump(2) << '\n';
    } else if (csvFile) {
        std::cout << "limit data: " << Points(count) << " (" << Range(options.from, last) << ") written to " << options.output << '\n';
    }
    return kExitSuccess;
}

int RunBufferLimitsSet(const Context& context, const std::string& file) {
    // The whole file is checked before anything is sent.
    const LimitFile limits = ReadLimitFile(file);
    const std::size_t count = limits.values[0].size();
    // Because the rows are consecutive, the count gives the last point: 300 rows from 200 end at
    // 499.
    const uint32_t last = limits.first + static_cast<uint32_t>(count) - 1;
    if (last > kvx7::kLimitDataPoints) {
        FileProblem(file, 0, "runs past point 96000");
    }
    kvx7::Controller controller = OpenController(context.selection, context.link);
    std::vector<std::string> written;
    // Each set is sent by its own call, in header order, and a later failure does not undo earlier
    // ones. The list of finished columns lets the error message say what the controller has
    // already taken.
    for (std::size_t i = 0; i < limits.sets.size(); ++i) {
        const std::string column(limits.sets[i]->column);
        try {
            controller.writeLimitData(limits.sets[i]->which, limits.first, limits.values[i]);
        } catch (const kvx7::Error& error) {
            std::string done;
            for (const std::string& name : written) {
                // Builds the tail of the message: after two finished columns it reads ";
                // upper-limit1, upper-limit2 written before".
                done += (done.empty() ? "; " : ", ") + name;
            }
            const std::string operation = "buffer limits set " + column + " " + Range(limits.first, last);
            throw Failure(kExitDeviceFailure,
                          operation + " (" + error.operation() + "): " + DescribeResult(error) + (done.empty() ? "; nothing was written" : done + " written before"),
                          ErrorFields(operation, error));
        }
        // Added only once the write has returned, so the failing column is not listed as written.
        written.push_back(column);
    }
    if (context.json) {
        const Json json = {{"from", limits.first}, {"to", last}, {"points", count}, {"limits", written}};
        std::cout << json.dump(2) << '\n';
    } else {
        std::string names;
        for (const std::string& name : written) {
            names += (names.empty() ? "" : ", ") + name;
        }
        std::cout << "limit data: " << names << " written at " << Points(count) << " (" << Range(limits.first, last) << ")\n";
    }
    return kExitSuccess;
}

}  // namespace kvx7ctl
