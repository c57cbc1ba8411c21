// A C++ host on kvx7::Controller: list the controllers, open the first, read and write a
// setting, measure both outputs, record the buffer and fetch it, close (when `controller`
// goes out of scope). Every failure arrives as a kvx7::Error that names the export and the
// result; none is left unchecked.
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include "kvx7/kvx7.hpp"

int main() {
    try {
        const std::vector<kvx7::ControllerInfo> found = kvx7::list();
        std::printf("%zu controller(s)\n", found.size());
        for (const kvx7::ControllerInfo& info : found) {
            std::printf("  %u: %s\n", info.index, info.serial.c_str());
        }
        if (found.empty()) {
            std::fprintf(stderr, "cpp_host: no controller found\n");
            return 1;
        }
        kvx7::Controller controller = kvx7::Controller::bySerial(found.front().serial);
        controller.setTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(1000));

        controller.set("out-average-times", kvx7::kOut2, 3);
        std::printf("out-average-times OUT2 = %u\n", controller.get<uint32_t>("out-average-times", kvx7::kOut2));
        std::printf("out-span OUT1 = %.6f\n", controller.get<double>("out-span", kvx7::kOut1));

        const kvx7::Measurement now = controller.measure();
        for (std::size_t i = 0; i < now.outputs.size(); ++i) {
            const kvx7::OutputReading& out = now.outputs[i];
            std::printf("OUT%zu %+.6f  high %d go %d low %d alarm %d\n", i + 1, out.value, out.high, out.go, out.low, out.alarm);
        }

        // Record 500 points, wait until the controller has stopped, then fetch them in chunks.
        kvx7::BufferingSettings settings;
        settings.mode = 0;
        settings.storeNum = 500;
        controller.configureBuffering(settings);
        controller.startBuffering();
        const kvx7::BufferStatus status = controller.waitUntilStopped();
        std::printf("recorded %u points\n", status.finalDataPoint);
        if (status.finalDataPoint == 0) {
            std::fprintf(stderr, "cpp_host: nothing was recorded\n");
            return 1;
        }
        kvx7::FetchOptions options;
        options.chunk = 200;
        const std::vector<double> points = controller.readBuffer(kvx7::kOut1, kvx7::BufferForm::Binary, 1, status.finalDataPoint, options);
        std::printf("fetched %zu points, first %+.6f, last %+.6f\n", points.size(), points.front(), points.back());
        controller.close();
        return 0;
    } catch (const kvx7::Error& error) {
        std::fprintf(stderr, "cpp_host: %s\n", error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cpp_host: %s\n", error.what());
    }
    return 1;
}
