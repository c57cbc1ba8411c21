// Failure sweep: a representative export of every engine and every link function, with each
// failure injected at each point where it can occur: every driver call failing with a status,
// every write reporting fewer bytes, silence after each byte of every reply, and each heap
// allocation failing (that one alone, and that one with all after it). After each run the
// result, the last result and the caller's buffers must be as the protocol leaves them, and
// nothing may leak.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// Two tests are needed because compilers announce the address sanitizer differently, by a macro or
// through __has_feature. The second stands in an #if of its own, since a preprocessor without
// __has_feature could not parse it in a shared condition.
#define KVX7_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX7_LEAK_CHECK 1
#endif
#endif
#if defined(KVX7_LEAK_CHECK) && !defined(_WIN32)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "KVX7_DLL64.h"
#include "link/heap.h"
#include "support/fake_driver.h"

namespace kvx7::test {
namespace {

constexpr char kSentinel = '#';
constexpr std::size_t kGuard = 16;
// A driver status that none of the library's own codes shares.
constexpr FT_STATUS kInjectedStatus = 0x77;

template <typename T>
std::string Bytes(T value) {
    // The bytes come out in the host's own order, just as a variable of that type lies in the
    // caller's memory.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
T From(const char* region) {
    // Copies instead of casting the pointer, since a place inside the region need not be aligned
    // for the type. To does the same in the other direction.
    T value;
    std::memcpy(&value, region, sizeof value);
    return value;
}
template <typename T>
void To(char* region, T value) {
    std::memcpy(region, &value, sizeof value);
}

// What a failure leaves in the caller's buffers.
enum class OnFailure {
    Untouched,        // as before the call
    FieldsUndefined,  // the rapid read: its fields (all but the 4-byte size after them) may hold anything
    Zeroed,           // KVX7_GetCount: the count set to 0
    HandleIfOpened,   // KVX7_Open, KVX7_OpenByIndex: the handle once the driver opened the device
};

// The caller's buffers of one export as bytes, followed by guard bytes.
using Caller = KVX7_DWORD (*)(FT_HANDLE handle, char* region);

// The length of expected is also the length of the caller's region, so it has to cover the whole
// buffer, even the part a call leaves alone. A non-empty initial must have that same length. The
// call receives everything it may change through region; that is what makes the outcome comparable
// byte by byte.
struct ExportCase {
    const char* name;
    std::vector<std::string> replies;  // the controller's replies, one per request
    std::string initial;               // the caller's buffers before the call; empty: sentinel
    std::string expected;              // ... and after a successful call
    OnFailure onFailure;
    Caller call;
};

// n decimal texts: +000.000001, +000.000002, ...
std::string DecimalValues(std::size_t n) {
    // The number counts millionths, so the hundredth text is +000.000100. Since all texts differ,
    // a point delivered in the wrong place shows up.
    std::string values;
    for (std::size_t i = 1; i <= n; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "+%03zu.%06zu", i / 1000000, i % 1000000);
        values += text;
    }
    return values;
}

const std::string kLimits = "+000.500000-000.800000+001.250000";
// The length is given because the data holds zero bytes, at which a plain literal would end. A
// carriage return and a percent sign occur among the data too, and the read has to deliver them
// like any other byte.
const std::string kBinaryData = std::string("\x40\x42\x0F\x00\r%\x00\xFF", 8);
const FT_HANDLE kFakeHandle = FakeD2xx_Handle();

// A reply built by WithBcc goes with a last argument of 1, one built by NoBcc with 0; a new case
// has to keep the two matched. Cases with an empty reply list take part in the driver call and
// allocation sweeps, while the silence sweep finds nothing to cut there.
const ExportCase kCases[] = {
    // ---- Integer, decimal and count engines.
    {"integer read", {WithBcc("%EE$RMM00001")}, "", Bytes<KVX7_DWORD>(1), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         // The value goes from the region into a variable of the right type and back after the
         // call, whatever the result was. A change made by a failing call therefore reaches the
         // region and is seen.
         KVX7_DWORD v = From<KVX7_DWORD>(r);
         const KVX7_DWORD result = KVX7_HeadSetupMode(h, 1, 0, &v, 1);
         To(r, v);
         return result;
     }},
    {"integer write", {NoBcc("%EE$WOS")}, Bytes<KVX7_DWORD>(15), Bytes<KVX7_DWORD>(15), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         KVX7_DWORD v = From<KVX7_DWORD>(r);
         const KVX7_DWORD result = KVX7_OutPattern(h, 0, 1, &v, 0);
         To(r, v);
         return result;
     }},
    {"decimal read", {WithBcc("%EE$RMK+001.500000")}, "", Bytes(1.5), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         double v = From<double>(r);
         const KVX7_DWORD result = KVX7_OutSpan(h, 0, 0, &v, 1);
         To(r, v);
         return result;
     }},
    {"count read", {WithBcc("%EE$RDL+0010000000")}, "", Bytes<KVX7_DWORD>(10000000), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         KVX7_DWORD v = From<KVX7_DWORD>(r);
         const KVX7_DWORD result = KVX7_OutTriggerDelay(h, 1, 0, &v, 1);
         To(r, v);
         return result;
     }},
    // ---- Multi-value read: the last state of each output delivered as '0' or '1'.
    {"multi-value read", {WithBcc("%EE$RMB+001.00000000001X-002.500000010100")}, std::string(34, kSentinel),
     "+001.000000000011-002.500000010100", OnFailure::Untouched,
     [](FT_HANDLE h, char* r) { return KVX7_GetOutAll(h, r, 1); }},
    // ---- Setting memory copy: three exchanges.
    {"memory copy", {WithBcc("%EE$WSF"), WithBcc("%EE$WDF"), WithBcc("%EE$WCF")}, std::string("\x01\x02\x00", 3),
     std::string("\x01\x02\x00", 3), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) { return KVX7_ExecMemCopy(h, reinterpret_cast<unsigned char*>(r), 1); }},
    // ---- Limit data both ways.
    {"limit data read", {WithBcc("%EE$RHZ" + kLimits)}, "", kLimits, OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         BufferLimitBlock block{1, 3, r};
         return KVX7_BufferUpperLimit1Data(h, 0, &block, 1);
     }},
    {"limit data write", {WithBcc("%EE$WLY")}, kLimits, kLimits, OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         // Both ends are included, so this is three points, matching the three texts in kLimits.
         BufferLimitBlock block{95998, 96000, r};
         return KVX7_BufferLowerLimit2Data(h, 1, &block, 1);
     }},
    // ---- Buffered data.
    {"normal read", {WithBcc("%EE$RLA" + DecimalValues(3))}, "", DecimalValues(3), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         BufferDataBlock block{1, 3, 0, r};
         return KVX7_GetBufferDataNormal(h, 0, &block, 1);
     }},
    {"normal read of 100 points", {NoBcc("%EE$RLA" + DecimalValues(100))}, "", DecimalValues(100), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         // Points 501 to 600, both included, make the 100 values of the reply.
         BufferDataBlock block{501, 600, 0, r};
         return KVX7_GetBufferDataNormal(h, 1, &block, 0);
     }},
    {"binary read", {WithBcc("%EE$RLC" + kBinaryData)}, "", kBinaryData, OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         BufferDataBlock block{7, 8, 0, r};
         return KVX7_GetBufferBinaryData(h, 0, &block, 1);
     }},
    // Three fields, then the size field as the caller's record holds it.
    {"rapid read", {WithBcc("%EE$RLB+012.500000+250000-1000000")}, "",
     "+0012.500000+0012.750000+0011.750000" + Bytes<KVX7_DWORD>(26), OnFailure::FieldsUndefined,
     [](FT_HANDLE h, char* r) {
         // The region is 40 bytes: three fields of 12, then the size at byte 36. The size goes in
         // as found there, so a failure that changes it is noticed. On success it is 26, the 11 +
         // 7 + 8 bytes of data in the reply.
         BufferDataBlock block{1, 3, From<KVX7_DWORD>(r + 36), r};
         // With 0 the differences are summed up: 12.5, then 12.5 + 0.25 = 12.75, then 12.75 - 1 =
         // 11.75, as the expected fields show.
         KVX7_DWORD keepDiff = 0;
         const KVX7_DWORD result = KVX7_GetBufferDataRapid(h, 1, &block, &keepDiff, 1);
         To(r + 36, block.dwDataSize);
         return result;
     }},
    // ---- Link functions (no reply; their driver calls fail).
    {"KVX7_GetCount", {}, "", Bytes<KVX7_DWORD>(1), OnFailure::Zeroed,
     [](FT_HANDLE, char* r) {
         KVX7_DWORD count = From<KVX7_DWORD>(r);
         const KVX7_DWORD result = KVX7_GetCount(&count);
         To(r, count);
         return result;
     }},
    {"KVX7_GetSerialNumber", {}, std::string(FT_SERIAL_NUMBER_SIZE, kSentinel),
     std::string("FAKE0001\0", 9) + std::string(FT_SERIAL_NUMBER_SIZE - 9, kSentinel), OnFailure::Untouched,
     [](FT_HANDLE, char* r) { return KVX7_GetSerialNumber(0, r); }},
    {"KVX7_Open", {}, "", Bytes(kFakeHandle), OnFailure::HandleIfOpened,
     [](FT_HANDLE, char* r) {
         FT_HANDLE handle = From<FT_HANDLE>(r);
         const KVX7_DWORD result = KVX7_Open(&handle, "FAKE0001");
         To(r, handle);
         return result;
     }},
    {"KVX7_OpenByIndex", {}, "", Bytes(kFakeHandle), OnFailure::HandleIfOpened,
     [](FT_HANDLE, char* r) {
         FT_HANDLE handle = From<FT_HANDLE>(r);
         const KVX7_DWORD result = KVX7_OpenByIndex(0, &handle);
         To(r, handle);
         return result;
     }},
    {"KVX7_Close", {}, "", "", OnFailure::Untouched, [](FT_HANDLE h, char*) { return KVX7_Close(h); }},
    {"KVX7_Init", {}, "", "", OnFailure::Untouched, [](FT_HANDLE h, char*) { return KVX7_Init(h); }},
    {"KVX7_GetStatus", {}, "", Bytes<KVX7_DWORD>(0x55), OnFailure::Untouched,
     [](FT_HANDLE h, char* r) {
         // Set inside the call because a case has no other step between the making of the fake
         // driver and the export.
         FakeD2xx_SetEventStatus(0x55);
         KVX7_DWORD status = From<KVX7_DWORD>(r);
         const KVX7_DWORD result = KVX7_GetStatus(h, &status);
         To(r, status);
         return result;
     }},
};

// ---- Heap allocations: counted, or made to fail ------------------------------------------------

struct AllocationPlan {
    // Static, because the filter is a plain function that gets nothing but the size and has to
    // find its plan somewhere. Only one plan can be in force at a time.
    static inline std::atomic<int> seen{0};
    static inline std::atomic<int> failFrom{0};  // 0: none fails
    static inline std::atomic<bool> onlyThat{false};

    // True lets the allocation go ahead. With failFrom at 3, the first two succeed and the third
    // fails; the fourth and later ones fail too unless onlyThat is set.
    static bool Filter(std::size_t) {
        const int n = ++seen;
        const int from = failFrom.load();
        return from == 0 || n < from || (onlyThat && n != from);
    }
};

class Allocations {
public:
    // fail 0: all succeed, only counted.
    Allocations(int fail, bool onlyThat) {
        // The plan is complete before the filter goes in, so the first filtered allocation already
        // counts as number 1 under the new settings.
        AllocationPlan::seen = 0;
        AllocationPlan::failFrom = fail;
        AllocationPlan::onlyThat = onlyThat;
        SetAllocationFilter(&AllocationPlan::Filter);
    }
    // Taking the filter out on leaving the scope keeps a planned failure from reaching code that
    // runs after the call.
    ~Allocations() { SetAllocationFilter(nullptr); }
    Allocations(const Allocations&) = delete;
    Allocations& operator=(const Allocations&) = delete;
    int seen() const { return AllocationPlan::seen; }
};

// ---- One run --------------------------------------------------------------------------------

// How the controller and the driver behave in one run.
struct Injection {
    // The defaults inject nothing: an empty function name, a write number of 0 and an allocation
    // number of 0 each switch their failure off. Occurrences are counted from 1.
    std::vector<std::string> replies;
    std::string failFunction;  // this driver call fails ...
    uint32_t failNth = 0;      // ... at its nth occurrence
    uint32_t shortWriteNth = 0;
    uint32_t shortWritten = 0;
    int failAllocation = 0;  // 0: none
    bool onlyThatAllocation = false;
};

struct Outcome {
    uint32_t result;
    std::string region;
    bool guardIntact;
    std::vector<DriverCall> calls;
    int allocations;
};

// A case without initial contents starts as sentinel bytes, as many as its expected result has.
std::string Initial(const ExportCase& c) { return c.initial.empty() ? std::string(c.expected.size(), kSentinel) : c.initial; }

// Sets up the driver's behaviour, makes the one call and collects what it left behind. The last
// result is checked here, so each run of each sweep gets that check; judging the result itself is
// left to the caller.
Outcome RunOnce(const ExportCase& c, const Injection& injection) {
    FakeDriver driver;
    for (const std::string& reply : injection.replies) {
        driver.Reply(reply);
    }
    if (!injection.failFunction.empty()) {
        driver.Fail(injection.failFunction.c_str(), injection.failNth, kInjectedStatus);
    }
    if (injection.shortWriteNth != 0) {
        driver.ShortWrite(injection.shortWriteNth, injection.shortWritten);
    }
    // The guard starts right behind the expected bytes, so a single byte too many already changes
    // it.
    std::vector<char> region(c.expected.size() + kGuard, kSentinel);
    const std::string initial = Initial(c);
    std::memcpy(region.data(), initial.data(), initial.size());
    Outcome outcome{};
    {
        // The filter covers just the call. The region, the replies and the strings of the test are
        // allocated outside this scope, and would otherwise be counted or made to fail along with
        // the library's own storage.
        Allocations allocations(injection.failAllocation, injection.onlyThatAllocation);
        outcome.result = c.call(driver.handle(), region.data());
        outcome.allocations = allocations.seen();
    }
    outcome.region.assign(region.data(), c.expected.size());
    outcome.guardIntact = std::all_of(region.begin() + static_cast<std::ptrdiff_t>(c.expected.size()), region.end(),
                                      [](char b) { return b == kSentinel; });
    outcome.calls = driver.Calls();
    // Starts at 1 so that a call which leaves the code unwritten does not pass for one that
    // reports 0. No case contains an error reply, hence 0 is right after failures too.
    int32_t controllerCode = 1;
    EXPECT_EQ(KVX7_GetLastError(&controllerCode), outcome.result) << "the last result differs from the result";
    EXPECT_EQ(controllerCode, 0) << "a controller error code without an error reply";
    return outcome;
}

// The caller's buffers after a failure, as the protocol leaves them.
void ExpectFailureLeaves(const ExportCase& c, const Outcome& outcome, const std::string& failedFunction) {
    EXPECT_TRUE(outcome.guardIntact) << "written past the caller's buffer";
    const std::string initial = Initial(c);
    switch (c.onFailure) {
    case OnFailure::Untouched:
        EXPECT_EQ(outcome.region, initial);
        break;
    // For the rapid read 40 - 4 = 36 bytes may hold anything; the four after them must be as they
    // were.
    case OnFailure::FieldsUndefined: {
        const std::size_t fields = c.expected.size() - sizeof(uint32_t);
        EXPECT_EQ(outcome.region.substr(fields), initial.substr(fields)) << "the size field changed on a failure";
        break;
    }
    case OnFailure::Zeroed:
        EXPECT_EQ(outcome.region, std::string(c.expected.size(), '\0'));
        break;
    // If the opening call itself failed, there is no handle and the caller's variable stays as it
    // was. Any other name, and the empty one passed for a failed allocation, is taken to mean that
    // the device had been opened, so the handle must have been delivered even though the result is
    // an error.
    case OnFailure::HandleIfOpened:
        EXPECT_EQ(outcome.region, failedFunction == "FT_Open" || failedFunction == "FT_OpenEx" ? initial : c.expected);
        break;
    }
}

void ExpectSuccess(const ExportCase& c, const Outcome& outcome) {
    EXPECT_EQ(outcome.result, KVX7_OK);
    EXPECT_EQ(outcome.region, c.expected);
    EXPECT_TRUE(outcome.guardIntact) << "written past the caller's buffer";
}

// ---- The sweep -------------------------------------------------------------------------------

struct Injected {
    std::size_t driverFailures = 0;
    std::size_t shortWrites = 0;
    std::size_t silences = 0;
    std::size_t allocationFailures = 0;
    std::size_t exports = 0;
};
// Made at the first use and shared by all sweeps, so the counts add up over the cases until
// SweepReport prints them.
Injected& Totals() {
    static Injected totals;
    return totals;
}

class FailureSweep : public ::testing::TestWithParam<ExportCase> {
protected:
    // Checks for leaks after each test, so a leak is reported with the case and sweep that caused
    // it. The recoverable form lets the program go on, and the remaining cases still run.
    void TearDown() override {
#if defined(KVX7_LEAK_CHECK) && !defined(_WIN32)
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "memory leaked";
#endif
    }
    // The replies of a successful run with no failure in it; each sweep changes one thing starting
    // from here or measures its baseline with it.
    Injection Healthy() const {
        Injection injection;
        injection.replies = GetParam().replies;
        return injection;
    }
};

TEST_P(FailureSweep, EveryDriverCallFailing) {
    const ExportCase& c = GetParam();
    // The undisturbed run shows which driver calls there are, and each of them is then made to
    // fail in a run of its own. For a sequence A, B, A these are A #1, B #1 and A #2.
    const Outcome baseline = RunOnce(c, Healthy());
    ExpectSuccess(c, baseline);
    // Without any recorded call the loop below would do nothing and the test would pass without
    // having tested anything.
    ASSERT_FALSE(baseline.calls.empty());
    std::map<std::string, uint32_t> occurrences;
    for (const DriverCall& call : baseline.calls) {
        const uint32_t nth = ++occurrences[call.function];
        SCOPED_TRACE(call.function + " #" + std::to_string(nth) + " fails");
        Injection injection = Healthy();
        injection.failFunction = call.function;
        injection.failNth = nth;
        const Outcome outcome = RunOnce(c, injection);
        ++Totals().driverFailures;
        if (call.function == "FT_Purge") {
            ExpectSuccess(c, outcome);  // a purge's status is never looked at
            continue;
        }
        EXPECT_EQ(outcome.result, kInjectedStatus) << "the driver's status is not passed on unchanged";
        // This has to stop the test, because taking the last element of an empty list is
        // undefined.
        ASSERT_FALSE(outcome.calls.empty());
        EXPECT_EQ(outcome.calls.back().function, call.function) << "the driver was called again after its failure";
        // Exactly nth calls means that the earlier ones took place as before and the failed one
        // was not repeated.
        EXPECT_EQ(std::count_if(outcome.calls.begin(), outcome.calls.end(), [&](const DriverCall& d) { return d.function == call.function; }),
                  nth);
        ExpectFailureLeaves(c, outcome, call.function);
    }
}

TEST_P(FailureSweep, EveryWriteCut) {
    const ExportCase& c = GetParam();
    const Outcome baseline = RunOnce(c, Healthy());
    uint32_t nth = 0;
    for (const DriverCall& call : baseline.calls) {
        if (call.function != "FT_Write") {
            continue;
        }
        // Counts the writes only, since the short write is chosen by its number among them. An
        // export that writes nothing gets no runs here.
        ++nth;
        // The two ends of the range: nothing sent at all, and all but the last byte. The
        // subtraction relies on each recorded write having at least one byte.
        for (const uint32_t written : {0u, static_cast<uint32_t>(call.data.size() - 1)}) {
            SCOPED_TRACE("write #" + std::to_string(nth) + " sends " + std::to_string(written) + " of " + std::to_string(call.data.size()));
            Injection injection = Healthy();
            injection.shortWriteNth = nth;
            injection.shortWritten = written;
            const Outcome outcome = RunOnce(c, injection);
            ++Totals().shortWrites;
            EXPECT_EQ(outcome.result, KVX7_ERR_COMMUNICATION);
            EXPECT_EQ(outcome.calls.back().function, "FT_Write") << "the reply was read after a short write";
            ExpectFailureLeaves(c, outcome, "FT_Write");
        }
    }
}

TEST_P(FailureSweep, SilenceAfterEveryByte) {
    const ExportCase& c = GetParam();
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
        // Stops one short of the full length, because a complete reply is no silence. Starting at
        // 0 includes the controller that does not answer at all.
        for (std::size_t sent = 0; sent < c.replies[i].size(); ++sent) {
            SCOPED_TRACE("reply " + std::to_string(i + 1) + " stops after " + std::to_string(sent) + " bytes");
            Injection injection;
            // Replies before the cut one arrive whole, so an export with several exchanges gets as
            // far as the chosen one. For the memory copy with i at 1, the first reply is complete,
            // the second is cut and the third is not queued.
            injection.replies.assign(c.replies.begin(), c.replies.begin() + static_cast<std::ptrdiff_t>(i));
            injection.replies.push_back(c.replies[i].substr(0, sent));
            const Outcome outcome = RunOnce(c, injection);
            ++Totals().silences;
            EXPECT_EQ(outcome.result, KVX7_ERR_COMMUNICATION);
            EXPECT_EQ(outcome.calls.back().function, "FT_Read") << "the exchange went on after the silence";
            ExpectFailureLeaves(c, outcome, "FT_Read");
        }
    }
}

TEST_P(FailureSweep, EveryAllocationFailing) {
    const ExportCase& c = GetParam();
    const Outcome baseline = RunOnce(c, Healthy());
    // Allocations are numbered from 1, as the filter counts them, since 0 means that none fails.
    // An export that allocates nothing gets no runs.
    for (int k = 1; k <= baseline.allocations; ++k) {
        for (const bool onlyThat : {false, true}) {
            SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(baseline.allocations) +
                         (onlyThat ? " fails alone" : " and all after it fail"));
            Injection injection = Healthy();
            injection.failAllocation = k;
            injection.onlyThatAllocation = onlyThat;
            const Outcome outcome = RunOnce(c, injection);
            ++Totals().allocationFailures;
            // A good result is accepted only when the one allocation failed alone, and then the
            // buffers must be those of a full success. When all later ones fail too, the result
            // must be the memory error.
            if (onlyThat && outcome.result == KVX7_OK) {
                ExpectSuccess(c, outcome);  // the storage was had after all, on a second try
                continue;
            }
            EXPECT_EQ(outcome.result, KVX7_ERR_MEMORY);
            ExpectFailureLeaves(c, outcome, "");
        }
    }
}

// GoogleTest takes only letters, digits and underscores in these names, so "multi-value read"
// becomes multi_value_read. Names must still differ after the replacement, or the registration
// fails.
std::string CaseName(const ::testing::TestParamInfo<ExportCase>& info) {
    std::string name;
    for (const char ch : std::string(info.param.name)) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can have.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Exports, FailureSweep, ::testing::ValuesIn(kCases), CaseName);

// The injected failures, counted over the whole sweep.
class SweepReport : public ::testing::Environment {
public:
    // Runs once after all tests of the program. The number of exports is the size of the table,
    // while the other counts include only the runs that took place, so a test filter lowers them.
    void TearDown() override {
        const Injected& t = Totals();
        std::printf("failure sweep: %zu exports, %zu driver call failures, %zu short writes, %zu silences, %zu allocation failures\n",
                    std::size(kCases), t.driverFailures, t.shortWrites, t.silences, t.allocationFailures);
    }
};
// The variable exists only so that the registration happens during static initialisation, before
// the tests start. GoogleTest takes ownership of the object and deletes it, so it must not be
// deleted here.
const auto* const kReport = ::testing::AddGlobalTestEnvironment(new SweepReport);

}  // namespace
}  // namespace kvx7::test
