// buffer configure, start, stop, status and fetch.
#include <unistd.h>

#include <algorithm>
#include <array>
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

const TargetChoice& Whole() { return TargetsOf(Target::None)[0]; }

const TargetChoice& TargetOf(const ConfigureOption& option) {
    const Setting& setting = *FindSetting(option.setting);
    return setting.target == Target::None ? Whole() : *FindTarget(setting.target, option.target);
}

// ---- Status -----------------------------------------------------------------------------------

constexpr std::array<std::string_view, 4> kStateNames{"stopped", "waiting for the trigger", "storing", "stopped by itself"};

struct BufferStatus {
    uint32_t state = 0;
    uint32_t recording = 0;
    uint32_t finalDataPoint = 0;
    uint32_t triggerCount = 0;
};

uint32_t ReadNumber(const Device& device, std::string_view name, std::string_view command) {
    const Setting& setting = *FindSetting(name);
    // The buffer is shared by both outputs; its status is read through OUT1.
    const TargetChoice& target = TargetsOf(setting.target)[0];
    return std::get<uint32_t>(device.Read(setting, target, command));
}

BufferStatus ReadStatus(const Device& device, std::string_view command) {
    return {ReadNumber(device, "buffer-state", command), ReadNumber(device, "exec-buffering", command),
            ReadNumber(device, "buffer-final-data-point", command), ReadNumber(device, "buffer-trigger-count", command)};
}

// Polls until the recording has ended (stopped, or stopped by itself) or Ctrl-C.
BufferStatus WaitUntilStopped(const Device& device, std::string_view command) {
    CatchInterrupts();
    for (;;) {
        const BufferStatus status = ReadStatus(device, command);
        if (status.state == 0 || status.state == 3 || !SleepUnlessInterrupted(std::chrono::milliseconds(100))) {
            return status;
        }
    }
}

void PrintStatus(const Context& context, const BufferStatus& status) {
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

uint32_t ReadRapidAbsolute(FT_HANDLE handle, uint32_t output, BufferDataBlock* block, unsigned char bcc) {
    uint32_t keepDifferences = 0;
    return KVX7_GetBufferDataRapid(handle, output, block, &keepDifferences, bcc);
}

std::optional<int64_t> DecodeNormal(std::string_view field) { return ParseFixedDecimal(field, 3); }
std::optional<int64_t> DecodeRapid(std::string_view field) { return ParseFixedDecimal(field, 4); }
// Four bytes a point: millionths as a signed 32-bit number, least significant byte first.
std::optional<int64_t> DecodeBinary(std::string_view field) {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        bits |= static_cast<uint32_t>(static_cast<unsigned char>(field[i])) << (8 * i);
    }
    return static_cast<int32_t>(bits);
}

// The three forms of the buffered data read.
struct Form {
    std::string_view name;
    std::string_view exportName;
    uint32_t (*read)(FT_HANDLE, uint32_t, BufferDataBlock*, unsigned char);
    std::size_t bytesPerPoint;
    std::optional<int64_t> (*decode)(std::string_view field);
};

constexpr Form kForms[] = {
    {"normal", "KVX7_GetBufferDataNormal", KVX7_GetBufferDataNormal, 11, DecodeNormal},
    {"binary", "KVX7_GetBufferBinaryData", KVX7_GetBufferBinaryData, 4, DecodeBinary},
    {"rapid", "KVX7_GetBufferDataRapid", ReadRapidAbsolute, 12, DecodeRapid},
};

std::string Range(uint32_t from, uint32_t to) { return "points " + std::to_string(from) + " to " + std::to_string(to); }

// Reads points first to last into values (appended), one call of the form's export.
void FetchChunk(const Device& device, const Form& form, const TargetChoice& output, uint32_t first, uint32_t last,
                std::vector<int64_t>& values) {
    const std::size_t count = last - first + 1;
    std::vector<char> data(count * form.bytesPerPoint);
    BufferDataBlock block{first, last, 0, data.data()};
    const std::string operation = "buffer fetch " + std::string(output.label) + " " + Range(first, last);
    const uint32_t result = form.read(device.handle(), output.selector, &block, device.bcc());
    if (result != KVX7_OK) {
        FailDeviceOperation(operation + " (" + std::string(form.exportName) + ")", result);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<int64_t> value = form.decode(std::string_view(data.data() + i * form.bytesPerPoint, form.bytesPerPoint));
        if (!value) {
            throw Failure(kExitDeviceFailure, operation + ": point " + std::to_string(first + i) + " is not a value");
        }
        values.push_back(*value);
    }
}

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
    std::vector<std::pair<const ConfigureOption*, Value>> writes;
    for (std::size_t i = 0; i < values.size() && i < std::size(kConfigureOptions); ++i) {
        if (!values[i]) {
            continue;
        }
        const Setting& setting = *FindSetting(kConfigureOptions[i].setting);
        std::string problem;
        const std::optional<Value> value = ParseValue(setting, *values[i], problem);
        if (!value) {
            throw Failure(kExitUsage, "buffer configure " + std::string(kConfigureOptions[i].option) + ": " + problem);
        }
        writes.emplace_back(&kConfigureOptions[i], *value);
    }
    const Device device(context.selection, context.link);
    for (const auto& [option, value] : writes) {
        device.Write(*FindSetting(option->setting), TargetOf(*option), value, "buffer configure");
    }
    std::vector<Reading> readings;
    for (const ConfigureOption& option : kConfigureOptions) {
        const Setting& setting = *FindSetting(option.setting);
        readings.push_back({&setting, &TargetOf(option), device.Read(setting, TargetOf(option), "buffer configure")});
    }
    PrintReadings(context, readings);
    return kExitSuccess;
}

int RunBufferStart(const Context& context, bool wait) {
    const Device device(context.selection, context.link);
    device.Write(*FindSetting("exec-buffering"), Whole(), Value{uint32_t{1}}, "buffer start");
    PrintStatus(context, wait ? WaitUntilStopped(device, "buffer start") : ReadStatus(device, "buffer start"));
    return kExitSuccess;
}

int RunBufferStop(const Context& context) {
    const Device device(context.selection, context.link);
    device.Write(*FindSetting("exec-buffering"), Whole(), Value{uint32_t{0}}, "buffer stop");
    PrintStatus(context, ReadStatus(device, "buffer stop"));
    return kExitSuccess;
}

int RunBufferStatus(const Context& context, bool wait) {
    const Device device(context.selection, context.link);
    PrintStatus(context, wait ? WaitUntilStopped(device, "buffer status") : ReadStatus(device, "buffer status"));
    return kExitSuccess;
}

int RunBufferFetch(const Context& context, const FetchOptions& options) {
    const Form& form = *std::find_if(std::begin(kForms), std::end(kForms), [&](const Form& f) { return f.name == options.form; });
    const TargetChoice& output = *FindTarget(Target::Out, options.out);
    if (options.to && *options.to < options.from) {
        throw Failure(kExitUsage, "buffer fetch: --to " + std::to_string(*options.to) + " is before --from " + std::to_string(options.from));
    }
    CheckWritable(options.output);
    CheckWritable(options.svg);

    const Device device(context.selection, context.link);
    const uint32_t last = options.to ? *options.to : ReadNumber(device, "buffer-final-data-point", "buffer fetch");
    if (last < options.from) {
        throw Failure(kExitDeviceFailure, "buffer fetch: the buffer holds " + std::to_string(last) + " points, none from point " +
                                              std::to_string(options.from));
    }
    const std::size_t total = last - options.from + 1;
    std::vector<int64_t> values;
    values.reserve(total);
    {
        Progress progress(options.progress || ::isatty(STDERR_FILENO) == 1,
                          "buffer fetch " + std::string(output.label) + " (" + std::string(form.name) + ")", total);
        for (uint32_t first = options.from; first <= last;) {
            const uint32_t chunkLast = last - first < options.chunk ? last : first + options.chunk - 1;
            FetchChunk(device, form, output, first, chunkLast, values);
            progress.Update(values.size());
            if (chunkLast == last) {
                break;
            }
            first = chunkLast + 1;
        }
    }

    WriteFile(options.output, [&](std::ostream& out) {
        out << "point,value\n";
        for (std::size_t i = 0; i < values.size(); ++i) {
            out << options.from + i << ',' << FormatMillionths(values[i]) << '\n';
        }
    });
    const std::string title = device.serial() + " " + std::string(output.label) + ", " + Range(options.from, last) + " (" +
                              std::string(form.name) + ")";
    if (!options.svg.empty()) {
        WriteFile(options.svg, [&](std::ostream& out) { WritePlot(out, title, options.from, values); });
    }
    if (options.output != "-") {
        std::cout << std::string(output.label) << ": " << values.size() << " points (" << Range(options.from, last) << ", "
                  << form.name << ") written to " << options.output << '\n';
    }
    if (!options.svg.empty() && options.svg != "-") {
        std::cout << "plot written to " << options.svg << '\n';
    }
    return kExitSuccess;
}

}  // namespace kvx7ctl
