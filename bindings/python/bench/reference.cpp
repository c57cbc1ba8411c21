// The C and C++ sides of the Python package's benchmarks (bindings/python/bench/bench_package.py), the
// same work the package does, timed the same way (the best of several runs):
//   kvx7_python_reference read SERIAL COUNT    COUNT reads of out-average-times OUT1 through
//                                              the C export; prints microseconds a read
//   kvx7_python_reference fetch SERIAL COUNT   records 96 000 points on the controller, then
//                                              fetches them COUNT times in the binary form
//                                              with kvx7::Controller::readBuffer (1 000-point
//                                              chunks); prints milliseconds a fetch
// The controller is named to the driver by the caller (FTD2XX_PORTS, FTD2XX_VIRTUAL).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kvx7/kvx7.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int ReadBenchmark(const std::string& serial, int count) {
    FT_HANDLE handle = nullptr;
    if (KVX7_Open(&handle, serial.c_str()) != KVX7_OK) {
        std::fprintf(stderr, "reference: cannot open %s\n", serial.c_str());
        return 2;
    }
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            KVX7_DWORD value = 0;
            if (KVX7_OutAverageTimes(handle, 0, 0, &value, 1) != KVX7_OK) {
                std::fprintf(stderr, "reference: read failed\n");
                KVX7_Close(handle);
                return 3;
            }
        }
        best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count);
    }
    KVX7_Close(handle);
    std::printf("%.3f\n", best);
    return 0;
}

int FetchBenchmark(const std::string& serial, int count) {
    kvx7::Controller controller = kvx7::Controller::bySerial(serial);
    controller.set("cmn-sampling-cycle", uint32_t{0});
    kvx7::BufferingSettings settings;
    settings.mode = 0;
    settings.storeNum = 96000;
    controller.configureBuffering(settings);
    controller.startBuffering();
    controller.waitUntilStopped(std::chrono::milliseconds(20));
    double best = 1e30;
    for (int round = 0; round < count; ++round) {
        const auto start = Clock::now();
        const std::vector<double> points = controller.readBuffer(kvx7::kOut1, kvx7::BufferForm::Binary, 1, 96000);
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (points.size() != 96000) {
            std::fprintf(stderr, "reference: fetched %zu points\n", points.size());
            return 3;
        }
    }
    std::printf("%.3f\n", best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kvx7_python_reference read|fetch SERIAL COUNT\n");
        return 1;
    }
    const std::string what = argv[1];
    const int count = std::atoi(argv[3]);
    try {
        if (what == "read") {
            return ReadBenchmark(argv[2], count);
        }
        if (what == "fetch") {
            return FetchBenchmark(argv[2], count);
        }
    } catch (const kvx7::Error& error) {
        std::fprintf(stderr, "reference: %s\n", error.what());
        return 3;
    }
    std::fprintf(stderr, "usage: kvx7_python_reference read|fetch SERIAL COUNT\n");
    return 1;
}
