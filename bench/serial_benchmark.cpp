// The library, our driver and kvx7-sim over a pseudo-terminal, against the bare round trip
// of the same bytes over the same kind of pseudo-terminal with a trivial echo process.
// Goals: an integer read costs at most 1.3 times the bare round trip of its 11 and 15 bytes;
// a normal read of the 96 000 points a controller holds runs at least 20 times faster than the wire at 921 600 baud.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KVX7_DLL64.h"
#include "benchmark_main.h"
#include "serial/simulator_process.h"

namespace {

// Measures each path in a function of its own, which sets up its peer first (an EchoPeer child or
// a SimulatorLine), times the calls in its loop and leaves the result as a named counter.
// GoalReporter picks the counters up in Record as each benchmark ends and judges them in Summarize
// after the last. The two halves are tied together by counter names and benchmark names, so
// renaming one means changing the other. The constant takes ten bits on the wire for each byte:
// 921 600 baud carries 92 160 bytes a second.
constexpr double kWireBytesPerSecond = 921600.0 / 10.0;

// The bare round trip: a child process on the master side answers every 11 bytes with 15.
class EchoPeer {
public:
    EchoPeer() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        // ptsname points into storage that a later call may overwrite, so the name is copied.
        path_ = ::ptsname(master_);
        // Once the child has closed its copy, the parent holds the slave side open. On Linux the
        // child's read fails when that descriptor goes, so the child also ends if the parent dies
        // first.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        // Raw mode is set before the first byte passes: with echo on, the terminal layer would
        // send each reply back to the master, where the child would count it as request bytes.
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
        pid_ = ::fork();
        // The child never leaves this branch by returning; _exit skips exit handlers and a second
        // flush of output buffered before the fork.
        if (pid_ == 0) {
            ::close(slave_);
            char request[11];
            const char reply[] = "%EE$RAV0001670\r";
            for (;;) {
                std::size_t got = 0;
                // A read may deliver part of a request, so bytes are gathered until all 11 are in.
                while (got < sizeof request) {
                    const ssize_t n = ::read(master_, request + got, sizeof request - got);
                    if (n <= 0) {
                        ::_exit(0);
                    }
                    got += static_cast<std::size_t>(n);
                }
                // The array holds 16 bytes with its closing NUL, so the length is written out
                // instead of taken from sizeof.
                if (::write(master_, reply, 15) != 15) {
                    ::_exit(0);
                }
            }
        }
    }
    // The child is stopped and reaped each time, as the library may call a benchmark function
    // several times while it settles the iteration count, with a new peer in each call.
    ~EchoPeer() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        ::close(slave_);
        ::close(master_);
    }
    // One request out, one reply in, as a client on the slave side sees it.
    bool RoundTrip() const {
        const char request[] = "%EE#RAV370\r";
        if (::write(slave_, request, 11) != 11) {
            return false;
        }
        char reply[15];
        std::size_t got = 0;
        while (got < sizeof reply) {
            pollfd waiting{slave_, POLLIN, 0};
            // The limit of one second holds for each piece of the reply, so a child that has died
            // gives a failed round trip instead of a hang.
            if (::poll(&waiting, 1, 1000) <= 0) {
                return false;
            }
            const ssize_t n = ::read(slave_, reply + got, sizeof reply - got);
            if (n <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::string path_;
};

// kvx7-sim on a pseudo-terminal, opened through the library.
class SimulatorLine {
public:
    SimulatorLine() {
        ::setenv("FTD2XX_VIRTUAL", "", 1);
        ::setenv("FTD2XX_PORTS", ("PTY00001=" + simulator_.path()).c_str(), 1);
        opened_ = KVX7_Open(&handle_, "PTY00001") == KVX7_OK;
    }
    ~SimulatorLine() {
        if (opened_) {
            KVX7_Close(handle_);
        }
    }
    bool opened() const { return opened_; }
    FT_HANDLE handle() const { return handle_; }

private:
    // Declared before the handle and built before the constructor body asks for its path; it is
    // destroyed after the destructor body has closed the handle.
    kvx7::test::SimulatorProcess simulator_;
    FT_HANDLE handle_ = nullptr;
    bool opened_ = false;
};

// An inverted rate is elapsed time divided by the value: 1 000 calls in 0.05 s give 0.05 / 0.001 =
// 50 us a call.
void Record(benchmark::State& state) {
    state.counters["us_per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BareRoundTrip(benchmark::State& state) {
    EchoPeer peer;
    for (auto _ : state) {
        if (!peer.RoundTrip()) {
            state.SkipWithError("echo failed");
            break;
        }
    }
    Record(state);
}

void LibraryIntegerRead(benchmark::State& state) {
    SimulatorLine line;
    if (!line.opened()) {
        state.SkipWithError("simulator not reachable");
        return;
    }
    uint32_t value = 0;
    for (auto _ : state) {
        if (KVX7_OutAverageTimes(line.handle(), 0, 0, &value, 1) != KVX7_OK) {
            state.SkipWithError("read failed");
            break;
        }
    }
    Record(state);
}

// Records at the fastest sampling cycle (20 us) until the whole buffer of 96 000 points is
// held, so that points 1 to 96 000 can be read in one request.
constexpr uint32_t kHeldPoints = 96000;

bool FillBuffer(FT_HANDLE handle) {
    uint32_t cycle = 0;
    uint32_t store = kHeldPoints;
    uint32_t start = 1;
    // The cycle and the point count are set before recording starts; the || chain stops at the
    // first failure, so recording never starts with a setting refused.
    if (KVX7_CmnSamplingCycle(handle, 1, &cycle, 1) != KVX7_OK || KVX7_BufferStoreNum(handle, 1, &store, 1) != KVX7_OK ||
        KVX7_ExecBuffering(handle, 1, &start, 1) != KVX7_OK) {
        return false;
    }
    uint32_t held = 0;
    // 96 000 points at 20 us take 1.92 s; 1 000 polls with 10 ms between them allow at least 10 s
    // before giving up.
    for (int i = 0; i < 1000 && held < kHeldPoints; ++i) {
        ::usleep(10000);
        if (KVX7_GetBufferFinalDataPoint(handle, 0, &held, 1) != KVX7_OK) {
            return false;
        }
    }
    return held == kHeldPoints;
}

void NormalRead96000(benchmark::State& state) {
    SimulatorLine line;
    if (!line.opened() || !FillBuffer(line.handle())) {
        state.SkipWithError("no recorded buffer to read");
        return;
    }
    // Each point is 11 characters, a sign, three digits, a point and six digits, with no room for
    // a closing NUL.
    std::vector<char> buffer(11 * kHeldPoints);
    BufferDataBlock block{1, kHeldPoints, 0, buffer.data()};
    for (auto _ : state) {
        if (KVX7_GetBufferDataNormal(line.handle(), 0, &block, 1) != KVX7_OK) {
            state.SkipWithError("read failed");
            break;
        }
    }
    // 21 request bytes, 10 bytes around the reply's data and 1 056 000 of data take about 11.46 s
    // on the wire. Three reads in 1.5 s would then count as 34.38 / 1.5 = 22.9 times the wire
    // rate.
    const double wireSeconds = (21.0 + 10.0 + 11.0 * kHeldPoints) / kWireBytesPerSecond;
    state.counters["times_wire_rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * wireSeconds, benchmark::Counter::kIsRate);
}

// Much of each call is spent waiting for another process, which this process's CPU time would
// leave out. UseRealTime bases the rate counters on wall time too, and adds the "/real_time" that
// Summarize looks up.
BENCHMARK(BareRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LibraryIntegerRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
// A fixed count spares the trial runs that would otherwise settle it, each of which would record
// the whole buffer again.
BENCHMARK(NormalRead96000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

class GoalReporter : public kvx7::bench::CountingReporter {
public:
    void Record(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Recognised by its counter, not its name, since the fixed iteration count also
            // becomes part of the benchmark's name.
            if (run.counters.count("times_wire_rate") != 0) {
                timesWire_ = run.counters.at("times_wire_rate");
            }
            if (run.counters.count("us_per_call") != 0) {
                perCall_[run.benchmark_name()] = run.counters.at("us_per_call");
            }
        }
    }
    bool Summarize() const override {
        bool met = true;
        const auto bare = perCall_.find("BareRoundTrip/real_time");
        const auto library = perCall_.find("LibraryIntegerRead/real_time");
        if (bare != perCall_.end() && library != perCall_.end()) {
            const double ratio = library->second / bare->second;
            met = ratio <= 1.3;
            std::printf("\nInteger read %.1f us against the bare round trip %.1f us: %.2f x (goal at most 1.3)  %s\n", library->second,
                        bare->second, ratio, met ? "met" : "MISSED");
        } else {
            // Without both runs there is no ratio, so a filter that leaves one out counts as a
            // missed goal.
            met = false;
        }
        // The value stays 0 when the read did not run or stopped with an error, which also counts
        // as missed.
        const bool fast = timesWire_ >= 20.0;
        std::printf("96 000-point normal read at %.1f times the wire rate (goal at least 20)  %s\n", timesWire_, fast ? "met" : "MISSED");
        return met && fast;
    }

private:
    std::map<std::string, double> perCall_;
    double timesWire_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    GoalReporter reporter;
    return kvx7::bench::RunBenchmarks(argc, argv, reporter);
}
