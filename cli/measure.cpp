// measure: both outputs' values and judgements, read together with one request.
#include <array>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "failure.h"
#include "interrupt.h"
#include "text_table.h"
#include "values.h"

namespace kvx7ctl {
namespace {

// The state characters that follow each output's value in the combined read, in order.
constexpr std::array<std::string_view, 6> kStates{"high", "go", "low", "ext-out1", "ext-out2", "alarm"};
constexpr std::size_t kValueWidth = 11;
constexpr std::size_t kOutputWidth = kValueWidth + kStates.size();

struct OutputReading {
    int64_t millionths = 0;
    std::array<bool, kStates.size()> states{};
};
using Measurement = std::array<OutputReading, 2>;

Measurement Measure(const Device& device) {
    std::array<char, 2 * kOutputWidth> text{};
    const uint32_t result = KVX7_GetOutAll(device.handle(), text.data(), device.bcc());
    if (result != KVX7_OK) {
        FailDeviceOperation("measure", result);
    }
    Measurement measurement;
    for (std::size_t output = 0; output < measurement.size(); ++output) {
        const std::string_view field(text.data() + output * kOutputWidth, kOutputWidth);
        const std::optional<int64_t> value = ParseFixedDecimal(field.substr(0, kValueWidth), 3);
        if (!value) {
            throw Failure(kExitDeviceFailure, "measure: OUT" + std::to_string(output + 1) + " sent no value");
        }
        measurement[output].millionths = *value;
        for (std::size_t state = 0; state < kStates.size(); ++state) {
            measurement[output].states[state] = field[kValueWidth + state] == '1';
        }
    }
    return measurement;
}

Json ToJson(const Measurement& measurement, std::optional<double> seconds) {
    Json json = Json::object();
    if (seconds) {
        json["time"] = std::round(*seconds * 1000.0) / 1000.0;
    }
    json["outputs"] = Json::object();
    for (std::size_t output = 0; output < measurement.size(); ++output) {
        Json values = {{"value", static_cast<double>(measurement[output].millionths) / 1e6}};
        for (std::size_t state = 0; state < kStates.size(); ++state) {
            values[std::string(kStates[state])] = measurement[output].states[state] ? 1 : 0;
        }
        json["outputs"][std::to_string(output + 1)] = std::move(values);
    }
    return json;
}

std::string Flag(bool on) { return on ? "1" : "0"; }

// One table row per output.
void PrintOnce(const Measurement& measurement) {
    TextTable table({"OUTPUT", "VALUE", "HIGH", "GO", "LOW", "EXT1", "EXT2", "ALARM"});
    for (std::size_t output = 0; output < measurement.size(); ++output) {
        std::vector<std::string> row{"OUT" + std::to_string(output + 1), FormatMillionths(measurement[output].millionths)};
        for (const bool state : measurement[output].states) {
            row.push_back(Flag(state));
        }
        table.Add(std::move(row));
    }
    table.Print(std::cout);
}

// One line per reading while watching: the time, then value, High, Go, Low and alarm of each.
void PrintWatchLine(const Measurement& measurement, double seconds, bool header) {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    if (header) {
        line << std::setw(8) << "TIME";
        for (std::size_t output = 0; output < measurement.size(); ++output) {
            line << "  " << std::setw(12) << "OUT" + std::to_string(output + 1) << "  H G L A";
        }
        line << '\n';
    }
    line << std::fixed << std::setprecision(3) << std::setw(8) << seconds;
    for (const OutputReading& output : measurement) {
        line << "  " << std::setw(12) << FormatMillionths(output.millionths);
        for (const std::size_t state : {0, 1, 2, 5}) {
            line << (state == 0 ? "  " : " ") << Flag(output.states[state]);
        }
    }
    std::cout << line.str() << std::endl;
}

}  // namespace

int RunMeasure(const Context& context, const MeasureOptions& options) {
    const Device device(context.selection, context.link);
    if (!options.watch && options.count == 0) {
        const Measurement measurement = Measure(device);
        if (context.json) {
            std::cout << ToJson(measurement, std::nullopt).dump(2) << '\n';
        } else {
            PrintOnce(measurement);
        }
        return kExitSuccess;
    }
    CatchInterrupts();
    const auto start = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration<double>(1.0 / options.rate);
    for (uint32_t reading = 0; (options.count == 0 || reading < options.count) && !Interrupted(); ++reading) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * reading);
        if (!SleepUnlessInterrupted(std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()))) {
            break;
        }
        const Measurement measurement = Measure(device);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (context.json) {
            std::cout << ToJson(measurement, seconds).dump() << std::endl;
        } else {
            PrintWatchLine(measurement, seconds, reading == 0);
        }
    }
    return kExitSuccess;
}

}  // namespace kvx7ctl
