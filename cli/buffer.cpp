// buffer configure, start, stop, status and fetch.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "commands.h"
#include "failure.h"
#include "interrupt.h"
#include "plot.h"
#include "text_table.h"
#include "values.h"

namespace kvx7ctl {
namespace {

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
    const kvx7::Entry& entry = Row(option.setting);
    return entry.target == kvx7::TargetKind::None ? kvx7::kWhole : *kvx7::FindTarget(entry.target, option.target);
}

// ---- Status -----------------------------------------------------------------------------------

constexpr std::array<std::string_view, 4> kStateNames{"stopped", "waiting for the trigger", "storing", "stopped by itself"};

// The status reads name the setting that failed ("buffer status buffer-state OUT1"); the buffer
// is shared by both outputs and its status is read through OUT1.
kvx7::BufferStatus ReadStatus(kvx7::Controller& controller, std::string_view command, bool wait) {
    try {
        if (!wait) {
            return controller.bufferStatus(kvx7::kOut1);
        }
        // Polls until the recording has ended (stopped, or stopped by itself) or Ctrl-C; the
        // pause between polls is the interruptible sleep here, not the API's.
        CatchInterrupts();
        return controller.waitUntilStopped(std::chrono::milliseconds(0), [](const kvx7::BufferStatus&) {
            return SleepUnlessInterrupted(std::chrono::milliseconds(100));
        });
    } catch (const kvx7::Error& error) {
        throw Failure(kExitDeviceFailure, std::string(command) + " " + FailedSettingLabel(error, kvx7::kOut1) + ": " + DescribeResult(error));
    }
}

void PrintStatus(const Context& context, const kvx7::BufferStatus& status) {
    const std::string_view name = status.state < kStateNames.size() ? kStateNames[status.state] : "unknown";
    if (context.json) {
        const Json json = {{"state", status.state},
                           {"state-name", name},
                           {"recording", status.recording},
                           {"final-data-point", status.finalDataPoint},
                           {"trigger-count", status.triggerCount}};
        std::cout << json.dump(2) << '\n';
        return;
    }
    TextTable table({"state", std::to_string(status.state) + " (" + std::string(name) + ")"});
    table.Add({"recording", std::to_string(status.recording)});
    table.Add({"final data point", std::to_string(status.finalDataPoint)});
    table.Add({"trigger count", std::to_string(status.triggerCount)});
    table.Print(std::cout);
}

// ---- Fetch ------------------------------------------------------------------------------------

struct Form {
    std::string_view name;
    kvx7::BufferForm form;
};
constexpr Form kForms[] = {
    {"normal", kvx7::BufferForm::Normal},
    {"binary", kvx7::BufferForm::Binary},
    {"rapid", kvx7::BufferForm::Rapid},
};

std::string Range(uint32_t from, uint32_t to) { return "points " + std::to_string(from) + " to " + std::to_string(to); }

// A progress bar on stderr, redrawn after each chunk.
class Progress {
public:
    Progress(bool shown, std::string label, std::size_t total) : shown_(shown), label_(std::move(label)), total_(total) {}
    ~Progress() {
        if (shown_ && drawn_) {
            std::cerr << '\n';
        }
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Update(std::size_t done) {
        if (!shown_) {
            return;
        }
        constexpr std::size_t kBar = 30;
        const std::size_t filled = total_ == 0 ? kBar : done * kBar / total_;
        const std::size_t percent = total_ == 0 ? 100 : done * 100 / total_;
        std::cerr << '\r' << label_ << " [" << std::string(filled, '#') << std::string(kBar - filled, ' ') << "] " << percent << "% "
                  << done << '/' << total_ << " points" << std::flush;
        drawn_ = true;
    }

private:
    bool shown_;
    std::string label_;
    std::size_t total_;
    bool drawn_ = false;
};

void CheckWritable(const std::string& path) {
    if (path.empty() || path == "-") {
        return;
    }
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code error;
    const bool exists = std::filesystem::exists(file, error);
    if (std::filesystem::is_directory(file, error) || ::access(exists ? path.c_str() : folder.c_str(), W_OK) != 0) {
        throw Failure(kExitFileError, "buffer fetch: cannot write " + path);
    }
}

template <typename WriteFunction>
void WriteFile(const std::string& path, WriteFunction write) {
    if (path == "-") {
        write(std::cout);
        std::cout.flush();
        return;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) {
        write(file);
        file.close();
    }
    if (!file) {
        throw Failure(kExitFileError, "buffer fetch: cannot write " + path);
    }
}

}  // namespace

std::span<const ConfigureOption> BufferConfigureOptions() { return kConfigureOptions; }

int RunBufferConfigure(const Context& context, const std::vector<std::optional<std::string>>& values) {
    std::vector<std::pair<const ConfigureOption*, kvx7::Value>> writes;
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
    kvx7::Controller controller = OpenController(context.selection, context.link);
    for (const auto& [option, value] : writes) {
        WriteSetting(controller, Row(option->setting), TargetOf(*option), value, "buffer configure");
    }
    std::vector<Reading> readings;
    for (const ConfigureOption& option : kConfigureOptions) {
        const kvx7::Entry& entry = Row(option.setting);
        readings.push_back({&entry, TargetOf(option), ReadSetting(controller, entry, TargetOf(option), "buffer configure")});
    }
    PrintReadings(context, readings);
    return kExitSuccess;
}

int RunBufferStart(const Context& context, bool wait) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    WriteSetting(controller, Row("exec-buffering"), kvx7::kWhole, kvx7::Value{uint32_t{1}}, "buffer start");
    PrintStatus(context, ReadStatus(controller, "buffer start", wait));
    return kExitSuccess;
}

int RunBufferStop(const Context& context) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    WriteSetting(controller, Row("exec-buffering"), kvx7::kWhole, kvx7::Value{uint32_t{0}}, "buffer stop");
    PrintStatus(context, ReadStatus(controller, "buffer stop", false));
    return kExitSuccess;
}

int RunBufferStatus(const Context& context, bool wait) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    PrintStatus(context, ReadStatus(controller, "buffer status", wait));
    return kExitSuccess;
}

int RunBufferFetch(const Context& context, const FetchOptions& options) {
    const Form& form = *std::find_if(std::begin(kForms), std::end(kForms), [&](const Form& f) { return f.name == options.form; });
    const kvx7::Target output = *kvx7::FindTarget(kvx7::TargetKind::Out, options.out);
    const std::string label(kvx7::TargetLabel(output));
    if (options.to && *options.to < options.from) {
        throw Failure(kExitUsage, "buffer fetch: --to " + std::to_string(*options.to) + " is before --from " + std::to_string(options.from));
    }
    CheckWritable(options.output);
    CheckWritable(options.svg);

    kvx7::Controller controller = OpenController(context.selection, context.link);
    const uint32_t last = options.to ? *options.to
                                     : std::get<uint32_t>(ReadSetting(controller, Row("buffer-final-data-point"), kvx7::kOut1, "buffer fetch"));
    if (last < options.from) {
        throw Failure(kExitDeviceFailure, "buffer fetch: the buffer holds " + std::to_string(last) + " points, none from point " +
                                              std::to_string(options.from));
    }
    const std::size_t total = last - options.from + 1;
    std::vector<double> read;
    {
        Progress progress(options.progress || ::isatty(STDERR_FILENO) == 1, "buffer fetch " + label + " (" + std::string(form.name) + ")",
                          total);
        kvx7::FetchOptions fetch;
        fetch.chunk = options.chunk;
        fetch.progress = [&](uint32_t pointsRead, uint32_t) {
            progress.Update(pointsRead);
            return true;
        };
        try {
            controller.readBuffer(output, form.form, options.from, last, read, fetch);
        } catch (const kvx7::Error& error) {
            // The points of the chunks before the failed one are in read: the failed chunk
            // starts after the last whole chunk among them.
            const uint32_t first = options.from + static_cast<uint32_t>(read.size() / options.chunk * options.chunk);
            const uint32_t chunkLast = last - first < options.chunk ? last : first + options.chunk - 1;
            const std::string operation = "buffer fetch " + label + " " + Range(first, chunkLast);
            if (!error.detail().empty()) {  // a reply whose point did not convert
                throw Failure(kExitDeviceFailure, operation + ": point " + std::to_string(options.from + read.size()) + " is not a value");
            }
            throw Failure(kExitDeviceFailure, operation + " (" + error.operation() + "): " + DescribeResult(error));
        }
    }
    // The controller's values are whole millionths; the CSV and the plot work in them.
    std::vector<int64_t> values;
    values.reserve(read.size());
    for (const double value : read) {
        values.push_back(kvx7::ToMillionths(value));
    }

    WriteFile(options.output, [&](std::ostream& out) {
        out << "point,value\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            out << options.from + i << ',' << kvx7::FormatMillionths(values[i]) << '\n';
        }
    });
    const std::string title = controller.serial() + " " + label + ", " + Range(options.from, last) + " (" + std::string(form.name) + ")";
    if (!options.svg.empty()) {
        WriteFile(options.svg, [&](std::ostream& out) { WritePlot(out, title, options.from, values); });
    }
    if (options.output != "-") {
        std::cout << label << ": " << values.size() << " points (" << Range(options.from, last) << ", " << form.name << ") written to "
                  << options.output << '\n';
    }
    if (!options.svg.empty() && options.svg != "-") {
        std::cout << "plot written to " << options.svg << '\n';
    }
    return kExitSuccess;
}

}  // namespace kvx7ctl
