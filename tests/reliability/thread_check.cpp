// Threads: several threads at once, each with its own handle on its own virtual controller
// (which misbehaves now and then), run exchanges of every family; meant to run under
// ThreadSanitizer, which must report nothing. Each thread checks its own values as the soak
// does. The last result is shared by the process, so a thread only checks that whatever it
// reads there is a result some call can have stored.
//
//   kvx7_thread_check [--threads N] [--exchanges N]    (4 threads, 5000 exchanges each)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exerciser.h"
#include "protocol_checks.h"

int main(int argc, char** argv) {
    unsigned threads = 4;
    uint64_t exchanges = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--threads") {
            threads = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (arg == "--exchanges") {
            exchanges = std::strtoull(argv[i + 1], nullptr, 10);
        }
    }
    std::string devices;
    for (unsigned t = 0; t < threads; ++t) {
        devices += (t == 0 ? "" : ",") + std::string("THREAD") + std::to_string(t) + ":seed=" + std::to_string(t + 1) +
                   ":faults=bcc+drop+cut+silent+garbage+error:chance=0.1:faultseed=" + std::to_string(100 + t);
    }
    setenv("FTD2XX_VIRTUAL", devices.c_str(), 1);

    std::vector<std::unique_ptr<kvx7::reliability::Exerciser>> exercisers;
    for (unsigned t = 0; t < threads; ++t) {
        kvx7::reliability::ExerciserOptions options;
        options.serial = "THREAD" + std::to_string(t);
        options.sharedLastResult = true;
        options.seed = 7 + t;
        exercisers.push_back(std::make_unique<kvx7::reliability::Exerciser>(options));
    }
    std::atomic<bool> go{false};
    std::atomic<uint64_t> strangeLastResults{0};
    std::atomic<unsigned> unprepared{0};
    std::vector<std::thread> running;
    for (unsigned t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            kvx7::reliability::Exerciser& e = *exercisers[t];
            if (!e.Prepare()) {
                ++unprepared;
                return;
            }
            for (uint64_t i = 0; i < exchanges; ++i) {
                e.Step();
                int32_t code = 0;
                const uint32_t last = KVX7_GetLastError(&code);
                if (!kvx7::reliability::LibraryResult(last)) {
                    ++strangeLastResults;
                }
            }
        });
    }
    go = true;
    for (std::thread& t : running) {
        t.join();
    }

    uint64_t total = 0, violations = unprepared.load() + strangeLastResults.load();
    for (const auto& e : exercisers) {
        total += e->exchanges();
        violations += e->violations();
        for (const std::string& v : e->firstViolations()) {
            std::printf("threads: VIOLATION %s\n", v.c_str());
        }
    }
    if (strangeLastResults.load() != 0) {
        std::printf("threads: VIOLATION %llu last results no call can store\n", static_cast<unsigned long long>(strangeLastResults.load()));
    }
    std::printf("threads: %u threads, %llu exchanges\n", threads, static_cast<unsigned long long>(total));
    std::printf("threads: %llu passed, %llu failed\n", static_cast<unsigned long long>(total - std::min(total, violations)),
                static_cast<unsigned long long>(violations));
    return violations == 0 ? 0 : 1;
}
