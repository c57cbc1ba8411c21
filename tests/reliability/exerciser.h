// Drives one virtual controller through the library with exchanges of every family, chosen
// at random, and checks each outcome against what the controller must have sent: a shadow of
// the settings and limit data written (a write whose reply was spoiled may or may not have
// been applied), the recorded data read once at the start, and the ranges and shapes of
// measured values. Used by the soak (several controllers in turn) and the threads check (one
// per thread).
#ifndef KVX7_TESTS_RELIABILITY_EXERCISER_H
#define KVX7_TESTS_RELIABILITY_EXERCISER_H

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "KVX7_DLL64.h"

namespace kvx7::reliability {

enum class Family { SettingRead, SettingWrite, MultiValue, LimitRead, LimitWrite, NormalRead, BinaryRead, RapidRead, Link, kCount };
const char* FamilyName(Family family);

struct ExerciserOptions {
    std::string serial;
    uint32_t readTimeoutMs = 1;
    // The controller spoils every n-th reply (and only those): each must fail, all others
    // succeed. 0: the faults come by chance, and only the results' meaning is checked.
    uint32_t spoiledEvery = 0;
    // Other threads use the library at the same time: the process-wide last result then
    // need not be this exerciser's.
    bool sharedLastResult = false;
    uint64_t seed = 1;
};

class Exerciser {
public:
    explicit Exerciser(const ExerciserOptions& options);
    ~Exerciser();
    Exerciser(const Exerciser&) = delete;
    Exerciser& operator=(const Exerciser&) = delete;

    // Opens the controller, sets the read timeout, records a run of points and reads it as
    // the reference. False (with violations) when that could not be done.
    bool Prepare();
    // One exchange of a family chosen at random.
    void Step();

    uint64_t exchanges() const { return exchanges_; }
    uint64_t spoiled() const { return spoiled_; }
    uint64_t valuesChecked() const { return valuesChecked_; }
    const std::map<uint32_t, uint64_t>& results() const { return results_; }
    const std::array<uint64_t, static_cast<std::size_t>(Family::kCount)>& families() const { return families_; }
    uint64_t violations() const { return violationCount_; }
    const std::vector<std::string>& firstViolations() const { return violations_; }

private:
    struct Candidates {
        bool known = false;
        std::vector<int64_t> values;  // any of these may be what the controller holds
        bool Accepts(int64_t v) const;
        void Pin(int64_t v);
        void Add(int64_t v);
    };

    void Violation(const std::string& what);
    template <typename Call>
    uint32_t Exchange(Family family, Call call);
    uint32_t Until(Family family, uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t*, unsigned char), uint32_t dwRW, uint32_t* value);

    void SettingRead();
    void SettingWrite();
    void MultiValue();
    void LimitRead();
    void LimitWrite();
    void BufferedRead(Family family);
    void Link();

    ExerciserOptions options_;
    std::mt19937_64 random_;
    FT_HANDLE handle_ = nullptr;
    bool opened_ = false;
    uint64_t requests_ = 0;  // requests sent to the controller, as its fault count sees them
    uint64_t exchanges_ = 0;
    uint64_t spoiled_ = 0;
    uint64_t valuesChecked_ = 0;
    std::map<uint32_t, uint64_t> results_;
    std::array<uint64_t, static_cast<std::size_t>(Family::kCount)> families_{};
    uint64_t violationCount_ = 0;
    std::vector<std::string> violations_;

    std::vector<Candidates> settings_;                 // per setting row and selector
    std::array<std::vector<Candidates>, 4> limits_;    // per limit table and point
    std::array<std::vector<std::string>, 2> recorded_; // per output: the decimal text of each point
};

}  // namespace kvx7::reliability

#endif  // KVX7_TESTS_RELIABILITY_EXERCISER_H
