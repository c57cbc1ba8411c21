// The controller model's time for its largest answers: buffered data of a full buffer
// (96 000 points) in each form, limit data of every point, and recording a full buffer in
// one catch-up. Goal: each well under 100 ms (the driver serves these to the library's
// transfer benchmark at 20 times wire speed), so aim at a few milliseconds.
#include <benchmark/benchmark.h>

#include <string>

#include "controller_model.h"

namespace {

using kvx7::model::Controller;
using kvx7::model::ControllerOptions;
using kvx7::model::ManualClock;

std::string Frame(const std::string& body) {
    unsigned sum = 0;
    for (const unsigned char c : body) {
        sum ^= c;
    }
    static const char kHex[] = "0123456789ABCDEF";
    return body + kHex[sum >> 4] + kHex[sum & 15] + '\r';
}

// A controller whose buffer holds 96 000 points.
struct FullBuffer {
    ManualClock clock;
    Controller controller{ControllerOptions{}, clock};
    FullBuffer() {
        controller.Answer(Frame("%EE#WBC596000"));
        controller.Answer(Frame("%EE#WBS000001"));
        clock.Advance(96000 * 100);
        controller.Answer(Frame("%EE#RLD3"));
    }
};

void BufferRead(benchmark::State& state, const char* code) {
    FullBuffer buffer;
    const std::string request = Frame(std::string("%EE#") + code + "30000196000");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string reply = buffer.controller.Answer(request);
        bytes = reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK_CAPTURE(BufferRead, normal, "RLA")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BufferRead, rapid, "RLB")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BufferRead, binary, "RLC")->Unit(benchmark::kMillisecond);

void LimitDataWrite(benchmark::State& state) {
    ManualClock clock;
    Controller controller(ControllerOptions{}, clock);
    std::string body = "%EE#WHZ00000196000";
    for (int i = 0; i < 96000; ++i) {
        body += i % 2 == 0 ? "+001.250000" : "-001.250000";
    }
    const std::string request = Frame(body);
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller.Answer(request).data());
    }
}
BENCHMARK(LimitDataWrite)->Unit(benchmark::kMillisecond);

void LimitDataRead(benchmark::State& state) {
    ManualClock clock;
    Controller controller(ControllerOptions{}, clock);
    const std::string request = Frame("%EE#RHZ00000196000");
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller.Answer(request).data());
    }
}
BENCHMARK(LimitDataRead)->Unit(benchmark::kMillisecond);

// Recording 96 000 samples of both outputs, with averaging, in one request.
void RecordFullBuffer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ManualClock clock;
        Controller controller(ControllerOptions{}, clock);
        controller.Answer(Frame("%EE#WAV300008"));
        controller.Answer(Frame("%EE#WBC596000"));
        controller.Answer(Frame("%EE#WBS000001"));
        clock.Advance(96000 * 100);
        state.ResumeTiming();
        benchmark::DoNotOptimize(controller.Answer(Frame("%EE#RLD3")).data());
    }
}
BENCHMARK(RecordFullBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
