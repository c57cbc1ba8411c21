// What both benchmark programs share: the run, the errors counted, and --quick.
// With --quick every benchmark runs once with one iteration and only a benchmark that could
// not run (an error such as a failed read) fails the program: one iteration on a loaded
// machine says nothing of speed, so the goals are printed but not judged.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kvx7::bench {

// Prints the runs as usual and counts those that stopped with an error.
class CountingReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the output goes to logs (a reporter of our own ignores --benchmark_color).
    CountingReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        std::vector<Run> ran;
        for (const Run& run : runs) {
            if (run.error_occurred) {
                std::fprintf(stderr, "benchmark %s did not run: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                ++errors_;
            } else {
                ran.push_back(run);
            }
        }
        Record(ran);
    }
    int errors() const { return errors_; }
    // Each program's goals: prints them, true when all are met.
    virtual bool Summarize() const = 0;

protected:
    // The runs that did not stop with an error, for the goals.
    virtual void Record(const std::vector<Run>& runs) = 0;

private:
    int errors_ = 0;
};

// The programs' main: --quick (taken out of the arguments) puts --benchmark_min_time=0 first,
// so that each benchmark stops after its first iteration unless it fixes its own count.
inline int RunBenchmarks(int argc, char** argv, CountingReporter& reporter) {
    std::vector<char*> args{argv[0]};
    static char oneIteration[] = "--benchmark_min_time=0";
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    if (quick) {
        args.insert(args.begin() + 1, oneIteration);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 2;
    }
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool met = reporter.Summarize();
    benchmark::Shutdown();
    if (ran == 0 || reporter.errors() != 0) {
        std::fprintf(stderr, "%s: %zu benchmarks run, %d with an error\n", argv[0], ran, reporter.errors());
        return 1;
    }
    if (quick) {
        std::printf("(--quick: one iteration each; the goals above are not judged)\n");
        return 0;
    }
    return met ? 0 : 1;
}

}  // namespace kvx7::bench
