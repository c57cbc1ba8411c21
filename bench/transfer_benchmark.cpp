// The library's own time for the largest transfer of each kind, against a driver that
// answers at once, compared with the time the same bytes take on the wire at 921 600 baud
// (10 bits a byte). Goals: at most 0.5 % of the wire time for each, and a cost per reply
// byte at 99 999 points at most 1.5 times the cost at 1 000 points.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "KVX7_DLL64.h"
#include "benchmark_main.h"
#include "instant_driver.h"

namespace {

// Prepares a complete framed reply for each kind of transfer, hands it to the driver with
// InstantDriverSetReply and times the library call that asks for it. The reply must be set before
// the loop: the driver gives the same bytes to every request until they are replaced, and does not
// look at what was written. Report turns elapsed time and byte counts into counters, which
// GoalReporter files under the benchmark's name and judges after the last run. Nothing crosses a
// wire, so wire time is calculated, at 92 160 bytes a second.
constexpr double kWireBytesPerSecond = 921600.0 / 10.0;
// The same value that the in-memory FT_Open hands out; the benchmarks use it without opening a
// port, and the driver functions ignore it.
FT_HANDLE const kHandle = reinterpret_cast<FT_HANDLE>(uintptr_t{1});

// Appends the XOR of all body bytes as two upper-case hex digits, high one first, and a carriage
// return. For "%EE$WHZ" the XOR is 0x44, so the result ends in "44" and the return, 10 bytes in
// all.
std::string Bcc(const std::string& body) {
    unsigned sum = 0;
    for (unsigned char c : body) {
        sum ^= c;
    }
    static const char hex[] = "0123456789ABCDEF";
    return body + hex[(sum >> 4) & 15] + hex[sum & 15] + '\r';
}

// Builds n fields of exactly 11 characters with no separator, so the total length is 11 * n, as
// the read buffers and the byte counts expect.
std::string DecimalValues(std::size_t n) {
    std::string values;
    values.reserve(11 * n);
    for (std::size_t i = 0; i < n; ++i) {
        char text[16];
        // Just the sign of this text is used: minus through the first part of each 100 000 values,
        // plus later, so large transfers hold both signs.
        std::snprintf(text, sizeof text, "%+08.6f", -50.0 + static_cast<double>(i % 100000) * 0.001);
        char field[16];
        // The remainders keep the digits within three and six places. For i = 1234 the text is
        // -48.766000 and the field becomes "-234.001234".
        std::snprintf(field, sizeof field, "%c%03d.%06d", text[0] == '-' ? '-' : '+', static_cast<int>(i % 1000), static_cast<int>(i % 1000000));
        values += field;
    }
    return values;
}

// Wire time of one exchange and cost per reply byte, as counters.
void Report(benchmark::State& state, std::size_t requestBytes, std::size_t replyBytes) {
    // A normal read of 99 999 points has 21 + 1 099 999 bytes, about 11.94 s on the wire, so the
    // 0.5 % goal allows about 60 ms a call.
    const double wireSeconds = static_cast<double>(requestBytes + replyBytes) / kWireBytesPerSecond;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["wire_ms"] = wireSeconds * 1e3;
    // Inverted rates: elapsed time divided by the value.
    state.counters["pct_of_wire"] = benchmark::Counter(iterations * wireSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The factor 1e-9 makes the result nanoseconds: 2.2 ms a call for 1 100 000 reply bytes is 2
    // ns a byte.
    state.counters["ns_per_reply_byte"] =
        benchmark::Counter(iterations * static_cast<double>(replyBytes) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(replyBytes));
}

void NormalRead(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::string reply = Bcc("%EE$RLA" + DecimalValues(n));
    InstantDriverSetReply(reply);
    std::vector<char> buffer(11 * n);
    BufferDataBlock block{1, n, 0, buffer.data()};
    for (auto _ : state) {
        if (KVX7_GetBufferDataNormal(kHandle, 0, &block, 1) != KVX7_OK) {
            state.SkipWithError("read failed");
        }
    }
    // The reply's size includes the 10 bytes around the data; 21 is the length of the request.
    Report(state, 21, reply.size());
}

void RapidRead(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    // The first point is a full 11-character value and each later one a signed seven-digit
    // difference of 8 characters, so 1 000 points take 11 + 999 * 8 = 8 003 bytes.
    std::string data = "-050.000000";
    for (uint32_t i = 1; i < n; ++i) {
        // Equal steps of opposite sign cancel in pairs, so a running sum stays within one step of
        // the first value however many points there are.
        data += i % 2 == 1 ? "+1234567" : "-1234567";
    }
    const std::string reply = Bcc("%EE$RLB" + data);
    InstantDriverSetReply(reply);
    std::vector<char> buffer(12 * n);
    BufferDataBlock block{1, n, 0, buffer.data()};
    uint32_t keepDiff = 0;
    for (auto _ : state) {
        if (KVX7_GetBufferDataRapid(kHandle, 0, &block, &keepDiff, 1) != KVX7_OK) {
            state.SkipWithError("read failed");
        }
    }
    Report(state, 21, reply.size());
}

void BinaryRead(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    std::string data(4 * n, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        // 31 is odd, so the low byte runs through all 256 values before it repeats. The data
        // therefore also holds carriage returns, and the first one does not mark the end of the
        // reply.
        data[i] = static_cast<char>(i * 31);
    }
    const std::string reply = Bcc("%EE$RLC" + data);
    InstantDriverSetReply(reply);
    std::vector<char> buffer(4 * n);
    BufferDataBlock block{1, n, 0, buffer.data()};
    for (auto _ : state) {
        if (KVX7_GetBufferBinaryData(kHandle, 0, &block, 1) != KVX7_OK) {
            state.SkipWithError("read failed");
        }
    }
    Report(state, 21, reply.size());
}

void LimitWrite(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    // Not const, because the block takes a pointer to writable characters even though this call
    // sends them.
    std::string values = DecimalValues(n);
    InstantDriverSetReply(Bcc("%EE$WHZ"));
    BufferLimitBlock block{1, n, values.data()};
    for (auto _ : state) {
        if (KVX7_BufferUpperLimit1Data(kHandle, 1, &block, 1) != KVX7_OK) {
            state.SkipWithError("write failed");
        }
    }
    // Here the data travels in the request, 11 bytes a point after the 21 fixed ones, and the
    // reply is the 10-byte acknowledgement.
    Report(state, 21 + 11 * static_cast<std::size_t>(n), 10);
}

void LimitRead(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::string reply = Bcc("%EE$RHZ" + DecimalValues(n));
    InstantDriverSetReply(reply);
    std::vector<char> buffer(11 * n);
    BufferLimitBlock block{1, n, buffer.data()};
    for (auto _ : state) {
        if (KVX7_BufferUpperLimit1Data(kHandle, 0, &block, 1) != KVX7_OK) {
            state.SkipWithError("read failed");
        }
    }
    Report(state, 21, reply.size());
}

void IntegerRead(benchmark::State& state) {
    const std::string reply = Bcc("%EE$RAV00016");
    InstantDriverSetReply(reply);
    uint32_t value = 0;
    for (auto _ : state) {
        if (KVX7_OutAverageTimes(kHandle, 1, 0, &value, 1) != KVX7_OK) {
            state.SkipWithError("read failed");
        }
    }
    // 26 bytes take about 282 us on the wire, so the 0.5 % goal leaves about 1.4 us for the whole
    // call.
    Report(state, 11, reply.size());
}

// The arguments become part of the names, as in "NormalRead/1000", which Summarize looks up; a
// changed size must be changed there as well.
BENCHMARK(NormalRead)->Arg(1000)->Arg(99999)->Unit(benchmark::kMillisecond);
BENCHMARK(RapidRead)->Arg(1000)->Arg(99999)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryRead)->Arg(1000)->Arg(99999)->Unit(benchmark::kMillisecond);
BENCHMARK(LimitWrite)->Arg(96000)->Unit(benchmark::kMillisecond);
BENCHMARK(LimitRead)->Arg(1000)->Arg(96000)->Unit(benchmark::kMillisecond);
BENCHMARK(IntegerRead)->Unit(benchmark::kMicrosecond);

// Prints the runs as usual, then how each stands against the goals.
class GoalReporter : public kvx7::bench::CountingReporter {
public:
    // at() throws if a counter is missing, so every benchmark in this program must end with
    // Report. Runs that stopped with an error have been taken out before this call.
    void Record(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            percent_[name] = run.counters.at("pct_of_wire");
            perByte_[name] = run.counters.at("ns_per_reply_byte");
        }
    }
    bool Summarize() const override {
        bool met = true;
        std::printf("\nGoal: at most 0.5 %% of the wire time\n");
        // This goal covers whatever ran, in the map's order by name.
        for (const auto& [name, percent] : percent_) {
            const bool ok = percent <= 0.5;
            met = met && ok;
            std::printf("  %-24s %8.4f %%  %s\n", name.c_str(), percent, ok ? "met" : "MISSED");
        }
        std::printf("Goal: cost per reply byte at the largest size at most 1.5 x the cost at 1 000 points\n");
        // LimitWrite is left out: it runs at one size, and its reply has 10 bytes whatever the
        // number of points.
        for (const char* kind : {"NormalRead", "RapidRead", "BinaryRead", "LimitRead"}) {
            const std::string small = std::string(kind) + "/1000";
            const std::string large = std::string(kind) + (std::string(kind) == "LimitRead" ? "/96000" : "/99999");
            const auto s = perByte_.find(small);
            const auto l = perByte_.find(large);
            // A kind without both sizes, for example under a filter, is passed over and does not
            // count as missed.
            if (s == perByte_.end() || l == perByte_.end()) {
                continue;
            }
            // Cost that grows in step with the size gives a ratio near 1; work that grew with the
            // square of the size would give nearly 100 from 1 000 to 99 999 points.
            const double ratio = l->second / s->second;
            const bool ok = ratio <= 1.5;
            met = met && ok;
            std::printf("  %-24s %6.2f ns/byte vs %6.2f ns/byte: %.2f x  %s\n", kind, l->second, s->second, ratio, ok ? "met" : "MISSED");
        }
        return met;
    }

private:
    std::map<std::string, double> percent_;
    std::map<std::string, double> perByte_;
};

}  // namespace

int main(int argc, char** argv) {
    GoalReporter reporter;
    return kvx7::bench::RunBenchmarks(argc, argv, reporter);
}
