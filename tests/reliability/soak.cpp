// Soak: a million exchanges (or the number given) across every family against virtual
// controllers that misbehave at random: corrupted BCC, dropped and cut replies, garbage
// before a reply, error replies and silence, with a short read timeout. One controller spoils
// replies by chance; two spoil every n-th reply (of a kind drawn at random), so that each of
// those must fail and every other exchange succeed. Every value accepted is compared with
// what the controller holds or recorded; memory must stay flat once warmed up.
//
//   kvx7_soak [EXCHANGES] [--timeout-ms N] [--seed N]
//
// Exit status 0 when nothing was found; the last line reads "soak: N passed, M failed"
// (exchanges whose outcome was right and wrong).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "exerciser.h"

#if defined(__SANITIZE_ADDRESS__)
#define KVX7_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX7_ASAN 1
#endif
#endif

namespace {

using kvx7::reliability::Exerciser;
using kvx7::reliability::ExerciserOptions;
using kvx7::reliability::Family;

// Resident memory of this process, in KiB.
long ResidentKiB() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Growth of resident memory allowed between the end of the warm-up and the end of the run.
constexpr long kFlatKiB = 8 * 1024;

}  // namespace

int main(int argc, char** argv) {
    uint64_t exchanges = 1000000;
    uint32_t timeoutMs = 1;
    uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--timeout-ms" && i + 1 < argc) {
            timeoutMs = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            exchanges = std::strtoull(arg.c_str(), nullptr, 10);
        }
    }

    // Three controllers: faults by chance (silences lasting three exchanges), and every 5th and
    // every 7th reply spoiled (silences of one exchange, so that exactly those fail).
    const std::string all = "faults=bcc+drop+cut+silent+garbage+error";
    const std::string s = std::to_string(seed);
    const std::string devices = "SOAKCHANCE:seed=" + s + ":" + all + ":chance=0.2:faultseed=" + std::to_string(seed + 10) +
                                ",SOAKEVERY5:seed=" + std::to_string(seed + 1) + ":" + all + ":every=5:silent=1:faultseed=" +
                                std::to_string(seed + 11) + ",SOAKEVERY7:seed=" + std::to_string(seed + 2) + ":" + all +
                                ":every=7:silent=1:faultseed=" + std::to_string(seed + 12);
    setenv("FTD2XX_VIRTUAL", devices.c_str(), 1);

    std::vector<std::unique_ptr<Exerciser>> controllers;
    const std::pair<const char*, uint32_t> names[] = {{"SOAKCHANCE", 0}, {"SOAKEVERY5", 5}, {"SOAKEVERY7", 7}};
    bool prepared = true;
    for (const auto& [serial, every] : names) {
        ExerciserOptions options;
        options.serial = serial;
        options.readTimeoutMs = timeoutMs;
        options.spoiledEvery = every;
        options.seed = seed * 1000 + every;
        controllers.push_back(std::make_unique<Exerciser>(options));
        prepared = controllers.back()->Prepare() && prepared;
    }

    const long startKiB = ResidentKiB();
    long warmKiB = startKiB;
    const uint64_t warmUp = exchanges / 10;
    for (uint64_t i = 0; prepared && i < exchanges; ++i) {
        controllers[i % controllers.size()]->Step();
        if (i + 1 == warmUp) {
            warmKiB = ResidentKiB();
        }
    }
    const long endKiB = ResidentKiB();

    uint64_t total = 0, spoiled = 0, checked = 0, violations = 0;
    std::map<uint32_t, uint64_t> results;
    std::array<uint64_t, static_cast<std::size_t>(Family::kCount)> families{};
    for (const auto& c : controllers) {
        total += c->exchanges();
        spoiled += c->spoiled();
        checked += c->valuesChecked();
        violations += c->violations();
        for (const auto& [code, n] : c->results()) {
            results[code] += n;
        }
        for (std::size_t f = 0; f < families.size(); ++f) {
            families[f] += c->families()[f];
        }
        for (const std::string& v : c->firstViolations()) {
            std::printf("soak: VIOLATION %s\n", v.c_str());
        }
    }
    std::printf("soak: %llu exchanges (setup included) on %zu controllers, read timeout %u ms\n",
                static_cast<unsigned long long>(total), controllers.size(), timeoutMs);
    std::printf("soak: by family:");
    for (std::size_t f = 0; f < families.size(); ++f) {
        std::printf(" %s %llu%s", kvx7::reliability::FamilyName(static_cast<Family>(f)), static_cast<unsigned long long>(families[f]),
                    f + 1 < families.size() ? "," : "\n");
    }
    std::printf("soak: results:");
    for (const auto& [code, n] : results) {
        std::printf(" %u: %llu", code, static_cast<unsigned long long>(n));
    }
    std::printf("\nsoak: %llu replies spoiled at known exchanges, %llu values checked against the controller\n",
                static_cast<unsigned long long>(spoiled), static_cast<unsigned long long>(checked));
    std::printf("soak: resident memory %ld KiB at start, %ld KiB after warm-up, %ld KiB at end\n", startKiB, warmKiB, endKiB);
    bool grew = endKiB - warmKiB > kFlatKiB;
#if defined(KVX7_ASAN)
    // AddressSanitizer keeps freed blocks in quarantine: resident memory grows by design, and
    // its leak check at exit stands in for this one.
    grew = false;
    std::printf("soak: memory growth not judged under AddressSanitizer (leak check at exit)\n");
#endif
    if (grew) {
        std::printf("soak: VIOLATION memory grew by %ld KiB after warm-up\n", endKiB - warmKiB);
        ++violations;
    }
    if (!prepared) {
        ++violations;
    }
    std::printf("soak: %llu passed, %llu failed\n", static_cast<unsigned long long>(total - std::min(total, violations)),
                static_cast<unsigned long long>(violations));
    return violations == 0 ? 0 : 1;
}
