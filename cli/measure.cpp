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

// The states of each output in the order the combined read sends them, as JSON names them.
constexpr std::array<std::string_view, 6> kStates{"high", "go", "low", "ext-out1", "ext-out2", "alarm"};

std::array<bool, kStates.size()> States(const kvx7::OutputReading& output) {
    return {output.high, output.go, output.low, output.extOut1, output.extOut2, output.alarm};
}

// Both outputs from one request; the values are shown as the whole millionths the controller sent.
kvx7::Measurement Measure(kvx7::Controller& controller) {
    try {
        return controller.measure();
    } catch (const kvx7::Error& error) {
        if (!error.detail().empty()) {  // a reply whose value did not convert
            throw Failure(kExitDeviceFailure, "measure: an output sent no value", ErrorFields("measure", error));
        }
        throw DeviceFailure(kExitDeviceFailure, "measure", error);
    }
}

std::string ValueText(const kvx7::OutputReading& output) { return kvx7::FormatMillionths(kvx7::ToMillionths(output.value)); }

// seconds: since the watch began; unix: the wall-clock time of the reading, in Unix seconds as
// the rest of the system writes times.
Json ToJson(const kvx7::Measurement& measurement, std::optional<double> seconds, std::optional<double> unix = std::nullopt) {
    Json json = Json::object();
    if (seconds) {
        json["time"] = std::round(*seconds * 1000.0) / 1000.0;
    }
    if (unix) {
        json["t"] = std::round(*unix * 1000.0) / 1000.0;
    }
    json["outputs"] = Json::object();
    for (std::size_t output = 0; output < measurement.outputs.size(); ++output) {
        const kvx7::OutputReading& reading = measurement.outputs[output];
        Json values = {{"value", static_cast<double>(kvx7::ToMillionths(reading.value)) / 1e6}};
        const auto states = States(reading);
        for (std::size_t state = 0; state < kStates.size(); ++state) {
            values[std::string(kStates[state])] = states[state] ? 1 : 0;
        }
        json["outputs"][std::to_string(output + 1)] = std::move(values);
    }
    return json;
}

std::string Flag(bool on) { return on ? "1" : "0"; }

// One table row per output.
void PrintOnce(const kvx7::Measurement& measurement) {
    TextTable table({"OUTPUT", "VALUE", "HIGH", "GO", "LOW", "EXT1", "EXT2", "ALARM"});
    for (std::size_t output = 0; output < measurement.outputs.size(); ++output) {
        std::vector<std::string> row{"OUT" + std::to_string(output + 1), ValueText(measurement.outputs[output])};
        for (const bool state : States(measurement.outputs[output])) {
            row.push_back(Flag(state));
        }
        table.Add(std::move(row));
    }
    table.Print(std::cout);
}

// One line per reading while watching: the time, then value, High, Go, Low and alarm of each.
void PrintWatchLine(const kvx7::Measurement& measurement, double seconds, bool header) {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    if (header) {
        line << std::setw(8) << "TIME";
        for (std::size_t output = 0; output < measurement.outputs.size(); ++output) {
            line << "  " << std::setw(12) << "OUT" + std::to_string(output + 1) << "  H G L A";
        }
        line << '\n';
    }
    line << std::fixed << std::setprecision(3) << std::setw(8) << seconds;
    for (const kvx7::OutputReading& output : measurement.outputs) {
        line << "  " << std::setw(12) << ValueText(output);
        const auto states = States(output);
        for (const std::size_t state : {0, 1, 2, 5}) {
            line << (state == 0 ? "  " : " ") << Flag(states[state]);
        }
    }
    std::cout << line.str() << std::endl;
}

}  // namespace

int RunMeasure(const Context& context, const MeasureOptions& options) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    if (!options.watch) {  // --rate and --count imply --watch
        const kvx7::Measurement measurement = Measure(controller);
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
        const kvx7::Measurement measurement = Measure(controller);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (context.json) {
            const double unix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            std::cout << ToJson(measurement, seconds, unix).dump() << std::endl;
        } else {
            PrintWatchLine(measurement, seconds, reading == 0);
        }
    }
    return kExitSuccess;
}

}  // namespace kvx7ctl
