// kvx7::Controller against virtual controllers of our ftd2xx driver, through the built
// library: what a C++ host program sees. Each test names controllers of its own, so that no
// test sees another's settings. The driver's frame trace shows which requests went out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api_test_support.h"
#include "kvx7/kvx7.hpp"

namespace kvx7::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Records n points of both outputs at the fastest sampling cycle until the buffer stops by
// itself (self stop is on by default).
void Record(Controller& controller, uint32_t points) {
    // The cycle has to be in place before startBuffering, as it sets how fast the points come in.
    // At index 0, 300 points are in soon, and a 2 ms poll is enough to follow them.
    controller.set("cmn-sampling-cycle", 0u);
    BufferingSettings settings;
    // The fields left empty are not written, so the other buffering settings stay as the
    // controller has them. That is why the self stop on which this helper depends must still be at
    // its default when it is called.
    settings.storeNum = points;
    controller.configureBuffering(settings);
    controller.startBuffering();
    const BufferStatus status = controller.waitUntilStopped(2ms);
    // A fatal failure here leaves this function but not the test that called it. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on to read points that were not
    // recorded.
    ASSERT_EQ(status.state, 3u) << "stopped by itself once full";
    ASSERT_EQ(status.finalDataPoint, points);
}

// ---- Discovery and opening ----------------------------------------------------------------------

TEST(ApiOpen, ListsAndOpensBySerialAndIndex) {
    // Virtual controllers are named in one string, separated by commas, with options after a
    // colon. The order of the names is the order of the indexes, and the options are no part of
    // the serial number.
    SetVirtual("APILIST1,APILIST2:seed=2");
    const std::vector<ControllerInfo> found = list();
    ASSERT_THAT(found, SizeIs(2));
    EXPECT_EQ(found[0].index, 0u);
    EXPECT_EQ(found[0].serial, "APILIST1");
    EXPECT_EQ(found[1].index, 1u);
    EXPECT_EQ(found[1].serial, "APILIST2");
    {
        // Index 1 is opened before index 0, so a library that handed out controllers in the order
        // of opening would show the wrong serial number here.
        Controller second = Controller::byIndex(1);
        EXPECT_TRUE(second.isOpen());
        EXPECT_EQ(second.serial(), "APILIST2");
        Controller first = Controller::bySerial("APILIST1");
        EXPECT_EQ(first.serial(), "APILIST1");
        EXPECT_EQ(first.get<uint32_t>("cmn-sampling-cycle"), 2u) << "the controller's default, 100 us";
        EXPECT_EQ(second.get<uint32_t>("cmn-sampling-cycle"), 2u);

        // Moving hands the handle on; the moved-from object refuses calls.
        Controller moved = std::move(first);
        // The moved-from object is used on purpose: it must report itself closed, and a call on it
        // must end in a parameter error of the library's own instead of reaching the driver with a
        // stale handle.
        EXPECT_FALSE(first.isOpen());
        EXPECT_TRUE(moved.isOpen());
        EXPECT_EQ(moved.get<uint32_t>("cmn-sampling-cycle"), 2u);
        const Error refused = Thrown([&] { first.get<uint32_t>("cmn-sampling-cycle"); });
        EXPECT_EQ(refused.result(), KVX7_ERR_PARAMETER);
        EXPECT_EQ(refused.detail(), "the controller is not open");
    }
    // The destructors closed both handles: each controller opens again.
    Controller again = Controller::bySerial("APILIST1");
    again.close();
    EXPECT_FALSE(again.isOpen());
    EXPECT_NO_THROW(again.close()) << "closing twice does nothing";
    // The Controller is a temporary that closes its handle at the end of the full expression.
    // Without that, the open of APILIST1 further down would fail as already open.
    EXPECT_NO_THROW(Controller::bySerial("APILIST1"));
    EXPECT_NO_THROW(Controller::byIndex(1));

    // Assigning over an open Controller closes the handle it held.
    Controller held = Controller::bySerial("APILIST1");
    // A move assignment that just overwrote the old handle would leave APILIST1 open with no
    // owner, and the open two lines below would throw FT_DEVICE_NOT_OPENED as in the test that
    // follows.
    held = Controller::bySerial("APILIST2");
    EXPECT_EQ(held.serial(), "APILIST2");
    EXPECT_NO_THROW(Controller::bySerial("APILIST1")) << "APILIST1 was closed";
}

TEST(ApiErrors, DriverStatusesAreNamed) {
    SetVirtual("APIDRV1");
    struct Case {
        const char* what;
        std::function<void()> open;
        uint32_t result;
        const char* text;
    };
    // This handle must stay open until the loop has run, because the third row expects its open of
    // the same serial number to be refused.
    Controller held = Controller::bySerial("APIDRV1");
    // The result is the driver's status number here, not one of the KVX7_ERR codes. The row for
    // index 7 fails in KVX7_GetSerialNumber instead of KVX7_Open, and its text ends after the
    // status, with no detail.
    const Case cases[] = {
        // A failed open carries our driver's reason (FTD2XX_GetOpenFailure) as its detail.
        {"no such serial number", [] { Controller::bySerial("NOSUCH1"); }, 2,
         "KVX7_Open: FT_DEVICE_NOT_FOUND (2), no device with serial number 'NOSUCH1' is listed (see FTD2XX_VIRTUAL, FTD2XX_PORTS)"},
        {"no such index", [] { Controller::byIndex(7); }, 2, "KVX7_GetSerialNumber: FT_DEVICE_NOT_FOUND (2)"},
        {"opened already", [] { Controller::bySerial("APIDRV1"); }, 3,
         "KVX7_Open: FT_DEVICE_NOT_OPENED (3), APIDRV1: already open in this process; close it first"},
    };
    for (const Case& c : cases) {
        const Error error = Thrown(c.open);
        EXPECT_EQ(error.result(), c.result) << c.what;
        EXPECT_STREQ(error.what(), c.text) << c.what;
        // A driver failure has no reply from a controller behind it, so the controller code stays
        // 0 and controllerError is false.
        EXPECT_EQ(error.controllerCode(), 0) << c.what;
        EXPECT_FALSE(error.controllerError()) << c.what;
    }
}

// ---- The error paths of a device operation ----------------------------------------------------

TEST(ApiErrors, AValueRefusedIsNeverSent) {
    SetVirtual("APIREFUSE1");
    Controller c = Controller::bySerial("APIREFUSE1");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* operation;
        const char* detail;  // a part of the reason
    };
    // The rows go through the ways a call can be refused: by range, by number type, by target, by
    // direction (a state written, an action read) and by name. The type of the literal matters: 2
    // is refused where 2.0 is meant, and the other way round. The operation is the export name of
    // the setting, except for the unknown name, which has no entry and is given back as it was
    // passed.
    const Case cases[] = {
        {"above the limit", [&] { c.set("out-span", kOut1, 12.0); }, "KVX7_OutSpan", "is outside 0.1 to 9.999999"},
        {"below the limit", [&] { c.set("out-span", kOut2, 0.099999); }, "KVX7_OutSpan", "is outside 0.1 to 9.999999"},
        {"integer above", [&] { c.set("out-average-times", kOut1, 17); }, "KVX7_OutAverageTimes", "17 is outside 0 to 16"},
        {"integer below", [&] { c.set("head-peak-search-min-level", kHeadA, 99); }, "KVX7_HeadPeakSearchMinLevel", "99 is outside 100 to 400"},
        {"count above", [&] { c.set("buffer-trigger-delay", 100000001u); }, "KVX7_BufferTriggerDelay", "is outside 0 to 100000000"},
        {"not a number", [&] { c.set("out-offset-input", kOut1, std::numeric_limits<double>::quiet_NaN()); }, "KVX7_OutOffsetInput",
         "a decimal number is needed"},
        {"a whole number for a decimal", [&] { c.set("out-span", kOut1, 2); }, "KVX7_OutSpan", "a decimal number is needed"},
        {"a decimal for a whole number", [&] { c.set("out-average-times", kOut1, 2.0); }, "KVX7_OutAverageTimes", "a whole number is needed"},
        {"a head setting at an output", [&] { c.set("head-laser-off", kOut1, 1); }, "KVX7_HeadLaserOff", "is addressed at head A or B"},
        {"an output setting at no target", [&] { c.get<double>("out-span"); }, "KVX7_OutSpan", "is addressed at OUT1 or OUT2"},
        {"a whole-controller setting at a head", [&] { c.get<uint32_t>("cmn-sampling-cycle", kHeadB); }, "KVX7_CmnSamplingCycle",
         "is addressed at the controller as a whole"},
        {"a third output", [&] { c.get<double>("out-span", Target{TargetKind::Out, 2}); }, "KVX7_OutSpan", "OUT1 or OUT2"},
        {"a state written", [&] { c.set("measure-value", kOut1, 1.0); }, "KVX7_GetMeasureValue", "cannot be written"},
        {"an action read", [&] { c.get<uint32_t>("exec-caliburation", kHeadA); }, "KVX7_ExecCaliburation", "cannot be read"},
        {"read as the wrong type", [&] { c.get<double>("out-average-times", kOut1); }, "KVX7_OutAverageTimes", "holds a"},
        {"no such setting", [&] { c.get<uint32_t>("out-nothing", kOut1); }, "out-nothing", "no such setting or state"},
        {"a timeout of 0", [&] { c.setTimeouts(0ms, 100ms); }, "KVX7_Maintenance", "timeouts must be"},
    };
    // The trace begins after the open, so that what it holds can come from the rows alone.
    const FrameTrace trace;
    for (const Case& row : cases) {
        const Error error = Thrown(row.call);
        EXPECT_EQ(error.result(), KVX7_ERR_PARAMETER) << row.what;
        EXPECT_EQ(error.name(), "KVX7_ERR_PARAMETER") << row.what;
        EXPECT_EQ(error.operation(), row.operation) << row.what;
        EXPECT_EQ(error.controllerCode(), 0) << row.what;
        EXPECT_THAT(error.detail(), HasSubstr(row.detail)) << row.what;
        // The text is put together from the other accessors: operation, result name, result
        // number, then the detail. For a span of 12.0 it begins "KVX7_OutSpan: KVX7_ERR_PARAMETER
        // (5), " and goes on with the reason. The detail is taken from the error itself, since the
        // row holds just a part of it.
        EXPECT_EQ(error.what(), std::string(row.operation) + ": KVX7_ERR_PARAMETER (5), " + error.detail()) << row.what;
    }
    EXPECT_THAT(trace.Requests("APIREFUSE1"), IsEmpty()) << "nothing was sent";
    // The trace does show a request that is sent.
    c.set("out-span", kOut1, 2.5);
    // The span goes out as a sign, three digits, a point and six decimals, so 2.5 becomes
    // +002.500000. Just the start is compared, because the block check and the carriage return
    // follow. ElementsAre with one matcher also proves that the refused rows added nothing.
    EXPECT_THAT(trace.Requests("APIREFUSE1"), ElementsAre(StartsWith("%EE#WMK3+002.500000")));
}

TEST(ApiErrors, TheControllersErrorCodeIsCarried) {
    SetVirtual("APIGRUMPY1:faults=error:every=1");
    Controller c = Controller::bySerial("APIGRUMPY1");
    // The request itself is valid and is sent; the failure comes back as the reply. That sets this
    // path apart from the refusals above, which end before a request.
    const Error error = Thrown([&] { c.get<double>("out-span", kOut1); });
    EXPECT_EQ(error.result(), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(error.controllerCode(), 0x7F) << "the code of an injected error reply";
    EXPECT_TRUE(error.controllerError());
    EXPECT_EQ(error.name(), "KVX7_ERR_CONTROLLER");
    EXPECT_EQ(error.operation(), "KVX7_OutSpan");
    // The controller code is written in hexadecimal and stands where a refused parameter has its
    // detail.
    EXPECT_STREQ(error.what(), "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x7F");
}

TEST(ApiErrors, AnErrorReplyIsNamedWhateverOtherThreadsDo) {
    // Nothing is recorded on APIEMPTY1: every fetch is the controller's error 0x09, while
    // other threads measure on controllers of their own as fast as they can, each call of
    // theirs a success that the library records in between. The moment between a failed call
    // and the read of its code is short here, so three threads measure and A fetches often.
    const std::vector<std::string> others{"APIMEASURE1", "APIMEASURE2", "APIMEASURE3"};
    std::string named = "APIEMPTY1";
    for (const std::string& serial : others) {
        // The result is one list with APIEMPTY1 in front:
        // "APIEMPTY1,APIMEASURE1,APIMEASURE2,APIMEASURE3".
        named += "," + serial;
    }
    SetVirtual(named);
    Controller empty = Controller::bySerial("APIEMPTY1");
    std::atomic<bool> fetching{true};
    std::atomic<uint32_t> measuring{0};
    // Each thread appends to the inner vector with its own number, so no lock is needed. The outer
    // vector has its full size before the first thread starts and is not resized after, and the
    // main thread reads it after the joins.
    std::vector<std::vector<std::string>> measureFailures(others.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < others.size(); ++t) {
        // The loop counter is captured by value, because it changes while the thread runs. The
        // rest is captured by reference and outlives the threads, which are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            Controller measured = Controller::bySerial(others[t]);
            // Counted after the open, so the main thread knows from this number that the
            // controller is in use and not merely that the thread exists.
            ++measuring;
            while (fetching) {
                try {
                    measured.measure();
                } catch (const Error& error) {
                    measureFailures[t].push_back(error.what());
                }
            }
        });
    }
    // The fetches wait until the three threads have their controllers open. Otherwise many of them
    // could be over before anything ran beside them, and the test would pass without having tried
    // the overlap.
    while (measuring < others.size()) {
        std::this_thread::yield();
    }
    constexpr uint32_t kFetches = 5000;
    std::vector<std::string> misnamed;
    for (uint32_t i = 0; i < kFetches; ++i) {
        const Error error = Thrown([&] { empty.readBuffer(kOut1, BufferForm::Normal, 1, 10); });
        // Both the name and the code are compared, since either could be overwritten by a success
        // recorded on another thread. Mismatches are collected instead of reported one by one, so
        // that a broken library gives one failure with a count and a first example, not up to 5000
        // messages.
        if (error.name() != "KVX7_ERR_CONTROLLER" || error.controllerCode() != 0x09) {
            misnamed.push_back(error.what());
        }
    }
    // The flag must fall before the joins: the measuring loops run for as long as it is true, so
    // joining first would wait without end.
    fetching = false;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(misnamed.size(), 0u) << "of " << kFetches << " fetches; the first: " << (misnamed.empty() ? "" : misnamed[0]);
    for (std::size_t t = 0; t < others.size(); ++t) {
        EXPECT_THAT(measureFailures[t], IsEmpty()) << others[t];
    }
}

TEST(ApiErrors, ASilentControllerWithAShortTimeoutIsACommunicationFailure) {
    SetVirtual("APIGRUMPY2:faults=error:every=1,APIQUIET1:faults=silent:every=1:silent=1000");
    // A controller error just before: its code must not stick to the next failure.
    Controller grumpy = Controller::bySerial("APIGRUMPY2");
    // The controller code is checked here to make sure that there is a code which could stick. The
    // call runs on the same thread as the failure below, so a code remembered per thread or for
    // the whole library would show up there.
    EXPECT_EQ(Thrown([&] { grumpy.get<uint32_t>("cmn-sampling-cycle"); }).controllerCode(), 0x7F);

    Controller quiet = Controller::bySerial("APIQUIET1");
    // Set after the open, which still ran with its own longer timeout. The new values hold for the
    // read below, whose request gets no reply.
    quiet.setTimeouts(30ms, 30ms);
    const auto start = std::chrono::steady_clock::now();
    const Error error = Thrown([&] { quiet.get<uint32_t>("out-average-times", kOut1); });
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(error.result(), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(error.name(), "KVX7_ERR_COMMUNICATION");
    EXPECT_EQ(error.controllerCode(), 0);
    EXPECT_FALSE(error.controllerError());
    EXPECT_STREQ(error.what(), "KVX7_OutAverageTimes: KVX7_ERR_COMMUNICATION (6)");
    // The bound is wide on purpose. A wait near 30 ms passes even on a busy machine, while a wait
    // with the 10 s of open would be twice the bound and fail.
    EXPECT_LT(waited, 5s) << "the shortened timeout, not the 10 s of open";
}

// ---- Settings by entry and by name ----------------------------------------------------------------

TEST(ApiSettings, ReadAndWriteByEntryAndNameAtTheirTargets) {
    SetVirtual("APISET1");
    Controller c = Controller::bySerial("APISET1");
    struct Case {
        const char* name;
        Target target;
        Value written;
        Value readBack;
        Target other;       // the other head or output, untouched
        Value otherValue;   // its default
    };
    // The rows share one controller and their values stay in it, so later checks in this test
    // build on them. The whole-controller rows have no second target: they name kWhole twice and
    // expect the value just written instead of a default.
    const Case cases[] = {
        {"out-average-times", kOut2, Value{3u}, Value{3u}, kOut1, Value{0u}},
        {"head-alarm-delay-times", kHeadB, Value{65535u}, Value{65535u}, kHeadA, Value{0u}},
        {"head-flood-light-ajust", kHeadA, Value{31u}, Value{31u}, kHeadB, Value{10u}},
        {"out-span", kOut1, Value{2.5}, Value{2.5}, kOut2, Value{1.0}},
        {"out-offset-input", kOut2, Value{-123.456789}, Value{-123.456789}, kOut1, Value{0.0}},
        // Three decimals kept: the fourth to sixth are dropped.
        {"out-scaling-voltage-value-a", kOut2, Value{1.234567}, Value{1.234}, kOut1, Value{10.0}},
        {"out-trigger-delay", kOut1, Value{10000000u}, Value{10000000u}, kOut2, Value{0u}},
        {"cmn-sampling-cycle", kWhole, Value{9u}, Value{9u}, kWhole, Value{9u}},
        {"sys-rs232c-baudrate", kWhole, Value{2u}, Value{2u}, kWhole, Value{2u}},
        {"buffer-trigger-delay", kWhole, Value{100000000u}, Value{100000000u}, kWhole, Value{100000000u}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        c.write(row.name, row.target, row.written);
        // The value read back is compared with the row's own readBack, as a setting may keep fewer
        // decimals than it was given. 1.234567 comes back as 1.234; rounding would have given
        // 1.235.
        EXPECT_TRUE(SameValue(c.read(row.name, row.target), row.readBack)) << ValueText(c.read(row.name, row.target));
        const Entry& entry = *FindEntry(row.name);
        EXPECT_TRUE(SameValue(c.read(entry, row.target), row.readBack)) << "by entry";
        // The entry found by its short name supplies the export name, which is looked up in turn,
        // so this line checks both spellings as well as the untouched target.
        EXPECT_TRUE(SameValue(c.read(*FindEntry(entry.exportName), row.other), row.otherValue)) << "by export name, the other target";
    }
    // By entry, written and read.
    const Entry& average = *FindEntry("KVX7_OutAverageTimes");
    // 16 is the top of the range 0 to 16. It goes to OUT1, which leaves the 3 that the table wrote
    // at OUT2 for the typed read below.
    c.write(average, kOut1, Value{16u});
    EXPECT_EQ(std::get<uint32_t>(c.read(average, kOut1)), 16u);
    // Typed forms.
    c.set("out-decision-max", kOut1, 12.5);
    EXPECT_EQ(c.get<double>("out-decision-max", kOut1), 12.5);
    EXPECT_EQ(c.get<uint32_t>("out-average-times", kOut2), 3u);
    // A signed literal is accepted for an unsigned setting, and the value is read back as
    // uint32_t.
    c.set("sys-console-start-no", 15);
    EXPECT_EQ(c.get<uint32_t>("sys-console-start-no"), 15u);
    // States read through the catalogue.
    EXPECT_LE(c.get<uint32_t>("alarm-state", kOut1), 7u);
    // The level 31 was written to head A by the table above, so the result is 300 + 620 = 920.
    // Removing or reordering that row's value would change what is expected here.
    EXPECT_EQ(c.get<uint32_t>("light-wave-data", kHeadA), 300u + 20u * 31u) << "300 + 20 x the flood light level";
}

TEST(ApiSettings, TheBlockCheckCanBeTurnedOff) {
    SetVirtual("APIBCC1");
    Controller c = Controller::bySerial("APIBCC1");
    EXPECT_TRUE(c.blockCheck());
    const FrameTrace trace;
    c.get<uint32_t>("cmn-sampling-cycle");
    c.setBlockCheck(false);
    EXPECT_FALSE(c.blockCheck());
    EXPECT_EQ(c.get<uint32_t>("cmn-sampling-cycle"), 2u);
    // "%EE#RSP5" has the BCC 62 (exclusive-or of its bytes).
    EXPECT_THAT(trace.Requests("APIBCC1"), ElementsAre("%EE#RSP562<0D>", "%EE#RSP5**<0D>"));
}

// ---- Measurement ----------------------------------------------------------------------------------

// What each output shows after the settings: a value near an offset (span 1, raw signal below
// 0.9) or the alarm value, and the judgement against the decision limits of +-10.
struct Expected {
    double value;
    // The rows fill these by position, so the order high, go, low, alarm must stay as it is. An
    // output in alarm has none of the three judgements set.
    bool high, go, low, alarm;
};

TEST(ApiMeasure, TheSnapshotAgreesWithTheSingleOutputReads) {
    struct Case {
        const char* serial;
        std::function<void(Controller&)> setUp;
        std::array<Expected, 2> outputs;
    };
    // Each row has a serial number of its own, so the offsets of the first cannot reach the
    // second. Switching the laser of head B off puts OUT2 alone in alarm; OUT1 goes on reading
    // near 0 and is Go.
    const Case cases[] = {
        {"APIMEAS1",
         [](Controller& c) {
             c.set("out-offset-input", kOut1, -500.0);
             c.set("out-offset-input", kOut2, 500.0);
         },
         {Expected{-500.0, false, false, true, false}, Expected{500.0, true, false, false, false}}},
        {"APIMEAS2", [](Controller& c) { c.set("head-laser-off", kHeadB, 1); },
         {Expected{0.0, false, true, false, false}, Expected{-999.999999, false, false, false, true}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.serial);
        SetVirtual(row.serial);
        Controller c = Controller::bySerial(row.serial);
        row.setUp(c);
        // The snapshot, the pair of values and the single reads below are separate exchanges, and
        // the signal may move between them. Their values are therefore compared with the expected
        // one and not with each other. The judgements can be compared directly, because 0.9 around
        // -500, 0 or 500 does not cross a limit of +-10.
        const Measurement now = c.measure();
        const std::array<double, 2> values = c.measureValues();
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "OUT1" : "OUT2");
            const Target out = i == 0 ? kOut1 : kOut2;
            const OutputReading& reading = now.outputs[i];
            const Expected& expected = row.outputs[i];
            const double single = c.get<double>("measure-value", out);
            // An alarm shows one fixed value, so no deviation is allowed there. For a measured
            // value the raw signal may add up to 0.9.
            const double tolerance = expected.alarm ? 0.0 : 0.9;
            EXPECT_NEAR(reading.value, expected.value, tolerance);
            EXPECT_NEAR(single, expected.value, tolerance);
            EXPECT_NEAR(values[i], expected.value, tolerance);
            EXPECT_EQ(reading.high, expected.high);
            EXPECT_EQ(reading.go, expected.go);
            EXPECT_EQ(reading.low, expected.low);
            EXPECT_EQ(reading.alarm, expected.alarm);
            EXPECT_EQ(reading.high, c.get<uint32_t>("high-state", out) == 1);
            EXPECT_EQ(reading.go, c.get<uint32_t>("go-state", out) == 1);
            EXPECT_EQ(reading.low, c.get<uint32_t>("low-state", out) == 1);
            EXPECT_EQ(reading.extOut1, c.get<uint32_t>("ext-out1-state", out) == 1);
            EXPECT_EQ(reading.extOut2, c.get<uint32_t>("ext-out2-state", out) == 1);
            // The alarm state is a number from 0 to 7 and not a flag, hence the comparison with 0
            // where the lines above compare with 1.
            EXPECT_EQ(reading.alarm, c.get<uint32_t>("alarm-state", out) != 0);
            if (!expected.alarm) {
                EXPECT_EQ(reading.extOut1, expected.high || expected.low) << "ext out 1 is High or Low";
            }
        }
    }
}

// ---- Setting memories --------------------------------------------------------------------------

TEST(ApiMemories, ChangeCopySaveAndInitialise) {
    SetVirtual("APIMEM1");
    Controller c = Controller::bySerial("APIMEM1");
    EXPECT_EQ(c.activeMemory(), 0u);
    c.changeMemory(3);
    EXPECT_EQ(c.activeMemory(), 3u);
    // Written while memory 3 is active. Settings go to the active memory, so the 12 belongs to
    // memory 3 and must be out of sight once memory 0 is back.
    c.set("out-average-times", kOut1, 12);
    c.changeMemory(0);
    EXPECT_EQ(c.get<uint32_t>("out-average-times", kOut1), 0u) << "memory 0 keeps its own";

    // The arguments are from, to and what. The copy runs between two memories while a third,
    // memory 0, is active, so neither end needs to be selected first.
    c.copyMemory(3, 5, 0);
    c.changeMemory(5);
    EXPECT_EQ(c.get<uint32_t>("out-average-times", kOut1), 12u) << "copied from memory 3";
    EXPECT_NO_THROW(c.saveMemory(0));
    // The argument says what to initialise and is not a memory number: memory 5 is active here,
    // and it is memory 5 that goes back to its defaults. For the same reason the value 5 is
    // refused in the table below although a memory 5 exists.
    c.initialiseMemory(0);
    EXPECT_EQ(c.get<uint32_t>("out-average-times", kOut1), 0u) << "the active memory back to defaults";
    c.changeMemory(3);
    // Memory 3 still has its 12 after its copy in memory 5 was reset, which shows that the two
    // share nothing.
    EXPECT_EQ(c.get<uint32_t>("out-average-times", kOut1), 12u) << "the others untouched";

    const FrameTrace trace;
    // The limits are 0 to 15 for a memory and 0 to 2 for what is copied, so 16 and 3 are the first
    // values beyond them.
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"from 16", [&] { c.copyMemory(16, 0, 0); }},
        {"to 16", [&] { c.copyMemory(0, 16, 0); }},
        {"what 3", [&] { c.copyMemory(0, 1, 3); }},
        {"from 300", [&] { c.copyMemory(300, 0, 0); }},
        {"memory 16", [&] { c.changeMemory(16); }},
        {"save 3", [&] { c.saveMemory(3); }},
        {"initialise 5", [&] { c.initialiseMemory(5); }},
    };
    for (const auto& [what, call] : refused) {
        EXPECT_EQ(Thrown(call).result(), KVX7_ERR_PARAMETER) << what;
    }
    EXPECT_THAT(Thrown([&] { c.copyMemory(16, 0, 0); }).detail(), HasSubstr("from 16 is outside 0 to 15"));
    EXPECT_THAT(Thrown([&] { c.copyMemory(0, 1, 3); }).detail(), HasSubstr("what 3 is outside 0 to 2"));
    EXPECT_THAT(trace.Requests("APIMEM1"), IsEmpty());
}

// ---- Buffering ---------------------------------------------------------------------------------------

TEST(ApiBuffering, ConfigureStartWaitAndStatus) {
    SetVirtual("APIBUF1");
    Controller c = Controller::bySerial("APIBUF1");
    BufferStatus before = c.bufferStatus();
    EXPECT_EQ(before.state, 0u);
    EXPECT_EQ(before.recording, 0u);
    EXPECT_TRUE(before.stopped());

    // Every value is checked before the first is written.
    {
        const FrameTrace trace;
        BufferingSettings bad;
        // The mode is set as well, so that there is a second value which could have gone out. The
        // error names the self stop, and the empty trace shows that the mode was not sent on the
        // way to it.
        bad.mode = 2;
        bad.selfStop = 2;
        const Error error = Thrown([&] { c.configureBuffering(bad); });
        EXPECT_EQ(error.operation(), "KVX7_BufferSelfStop");
        EXPECT_THAT(trace.Requests("APIBUF1"), IsEmpty());
        BufferingSettings badCondition;
        // The first value is for OUT1 and the second for OUT2. The fault sits in the second, so a
        // library that checked and wrote output by output would already have sent the first.
        badCondition.eventCondition = {1u, 9u};
        EXPECT_EQ(Thrown([&] { c.configureBuffering(badCondition); }).operation(), "KVX7_BufferEventCondition");
        EXPECT_THAT(trace.Requests("APIBUF1"), IsEmpty());
    }

    c.set("cmn-sampling-cycle", 0u);
    BufferingSettings settings;
    settings.storeNum = 300;
    settings.triggerPoint = 1;
    settings.eventCondition = {1u, 3u};
    settings.selfStop = 1;
    c.configureBuffering(settings);
    // configureBuffering left the mode alone, so this is the value the controller started with.
    EXPECT_EQ(c.get<uint32_t>("buffering-mode"), 0u) << "a field left empty is not written";
    EXPECT_EQ(c.get<uint32_t>("buffer-store-num"), 300u);
    EXPECT_EQ(c.get<uint32_t>("buffer-event-condition", kOut1), 1u);
    EXPECT_EQ(c.get<uint32_t>("buffer-event-condition", kOut2), 3u);
    EXPECT_EQ(c.get<uint32_t>("buffer-self-stop"), 1u);

    c.startBuffering();
    // The status is polled at the interval given, and the one that showed the stop is returned, so
    // no further read is needed to learn how the recording ended.
    const BufferStatus done = c.waitUntilStopped(2ms);
    EXPECT_EQ(done.state, 3u) << "stopped by itself";
    EXPECT_TRUE(done.stopped());
    EXPECT_EQ(done.recording, 0u);
    EXPECT_EQ(done.finalDataPoint, 300u);
    EXPECT_EQ(done.triggerCount, 1u) << "the start is the trigger";
    EXPECT_EQ(c.bufferStatus(kOut2).finalDataPoint, 300u) << "one buffer for both outputs";

    // At the slowest cycle the recording runs on: the wait may be ended early, and stop ends it.
    c.set("cmn-sampling-cycle", 9u);
    c.startBuffering();
    std::vector<uint32_t> seen;
    // The callback gets the status after a poll, and false ends the wait. One entry in the list
    // shows that it was asked once and not again. The status returned then still says recording,
    // because giving up the wait does not stop the controller.
    const BufferStatus running = c.waitUntilStopped(1ms, [&](const BufferStatus& status) {
        seen.push_back(status.state);
        return false;
    });
    EXPECT_THAT(seen, SizeIs(1));
    EXPECT_FALSE(running.stopped());
    EXPECT_EQ(running.recording, 1u);
    c.stopBuffering();
    const BufferStatus stopped = c.bufferStatus();
    // A recording ended by stopBuffering shows state 0, the same as before a first start, while
    // one that filled up and stopped by itself shows 3.
    EXPECT_EQ(stopped.state, 0u);
    EXPECT_EQ(stopped.recording, 0u);
}

TEST(ApiBufferedReads, TheThreeFormsAgree) {
    SetVirtual("APIREAD1:seed=4");
    Controller c = Controller::bySerial("APIREAD1");
    ASSERT_NO_FATAL_FAILURE(Record(c, 300));
    for (const Target out : {kOut1, kOut2}) {
        SCOPED_TRACE(TargetLabel(out));
        const std::vector<double> normal = c.readBuffer(out, BufferForm::Normal, 1, 300);
        ASSERT_THAT(normal, SizeIs(300));
        // The recording has stopped, so the same points can be fetched again and again. The values
        // are compared exactly: the forms differ in how the points travel, and the decoded numbers
        // must not differ even in the last digit.
        EXPECT_EQ(c.readBuffer(out, BufferForm::Binary, 1, 300), normal);
        EXPECT_EQ(c.readBuffer(out, BufferForm::Rapid, 1, 300), normal);
        for (const double value : normal) {
            // ASSERT is used inside the loop so that a wrong scale gives one message and not 300.
            ASSERT_LT(std::fabs(value), 0.9) << "span 1 and no offset: the raw signal";
        }

        // In chunks, with the progress after each.
        for (const BufferForm form : {BufferForm::Normal, BufferForm::Binary, BufferForm::Rapid}) {
            std::vector<std::pair<uint32_t, uint32_t>> progress;
            FetchOptions options;
            // 300 is no multiple of 64, which makes the last chunk a short one: four chunks of 64
            // reach 256, and the fifth brings the other 44.
            options.chunk = 64;
            options.progress = [&](uint32_t read, uint32_t total) {
                progress.emplace_back(read, total);
                return true;
            };
            std::vector<double> chunked;
            const FetchResult result = c.readBuffer(out, form, 1, 300, chunked, options);
            EXPECT_EQ(result.pointsRead, 300u);
            EXPECT_FALSE(result.cancelled);
            EXPECT_EQ(chunked, normal);
            using P = std::pair<uint32_t, uint32_t>;
            // The first number counts the points read so far and not those of the chunk. The
            // callback is also made after the last chunk, with both numbers equal.
            EXPECT_THAT(progress, ElementsAre(P{64, 300}, P{128, 300}, P{192, 300}, P{256, 300}, P{300, 300}));
        }

        // A part, appended to what the vector holds.
        std::vector<double> part{42.0};
        FetchOptions threes;
        // Ten points in chunks of 3 are fetched as 3, 3, 3 and 1, so a short last chunk is tried
        // away from the start of the buffer too.
        threes.chunk = 3;
        const FetchResult result = c.readBuffer(out, BufferForm::Rapid, 101, 110, part, threes);
        EXPECT_EQ(result.pointsRead, 10u);
        ASSERT_THAT(part, SizeIs(11));
        EXPECT_EQ(part[0], 42.0);
        // Points count from 1 and vector elements from 0, so points 101 to 110 are the elements
        // 100 to 109. The first element of part is skipped, as it is the 42.0 that was there
        // before.
        EXPECT_EQ(std::vector<double>(part.begin() + 1, part.end()), std::vector<double>(normal.begin() + 100, normal.begin() + 110));
    }

    const FrameTrace trace;
    // A chunk of 0 has to be refused, since a fetch that advances by nothing could not reach its
    // last point. The ranges are inclusive and start at 1, so 0 is no point and a first point
    // after the last is no range.
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"a head", [&] { c.readBuffer(kHeadA, BufferForm::Normal, 1, 10); }},
        {"a third output", [&] { c.readBuffer(Target{TargetKind::Out, 2}, BufferForm::Normal, 1, 10); }},
        {"point 0", [&] { c.readBuffer(kOut1, BufferForm::Binary, 0, 10); }},
        {"point 100000", [&] { c.readBuffer(kOut1, BufferForm::Binary, 1, 100000); }},
        {"first after last", [&] { c.readBuffer(kOut1, BufferForm::Rapid, 20, 10); }},
        {"chunk 0", [&] { c.readBuffer(kOut1, BufferForm::Normal, 1, 10, FetchOptions{0, {}}); }},
    };
    for (const auto& [what, call] : refused) {
        EXPECT_EQ(Thrown(call).result(), KVX7_ERR_PARAMETER) << what;
    }
    EXPECT_THAT(trace.Requests("APIREAD1"), IsEmpty());
}

TEST(ApiBufferedReads, AProgressCallbackCancels) {
    SetVirtual("APICANCEL1");
    Controller c = Controller::bySerial("APICANCEL1");
    ASSERT_NO_FATAL_FAILURE(Record(c, 300));
    const FrameTrace trace;
    FetchOptions options;
    options.chunk = 100;
    int calls = 0;
    options.progress = [&](uint32_t, uint32_t) {
        ++calls;
        return false;
    };
    std::vector<double> values;
    const FetchResult result = c.readBuffer(kOut1, BufferForm::Normal, 1, 300, values, options);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.pointsRead, 100u);
    EXPECT_EQ(calls, 1);
    // Counted before the full read below, because the trace is still running and that read sends
    // requests with the same beginning.
    EXPECT_EQ(trace.CountRequests("APICANCEL1", "%EE#RLA3"), 1u) << "no chunk after the cancel";
    const std::vector<double> all = c.readBuffer(kOut1, BufferForm::Normal, 1, 300);
    EXPECT_EQ(values, std::vector<double>(all.begin(), all.begin() + 100)) << "the chunk in hand is kept";
}

TEST(ApiBufferedReads, AFailureInALaterChunkKeepsThePointsBeforeIt) {
    SetVirtual("APICHUNK1");
    Controller c = Controller::bySerial("APICHUNK1");
    ASSERT_NO_FATAL_FAILURE(Record(c, 300));
    const FrameTrace trace;
    std::vector<double> values;
    FetchOptions options;
    // The chunks are 1 to 150, 151 to 300 and 301 to 400. The boundary falls exactly on the last
    // recorded point, so the first two succeed whole and the third fails whole.
    options.chunk = 150;
    // Points 301 to 400 were never recorded: the third chunk is the controller's error.
    const Error error = Thrown([&] { c.readBuffer(kOut2, BufferForm::Normal, 1, 400, values, options); });
    EXPECT_EQ(error.result(), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(error.controllerCode(), 0x09);
    EXPECT_STREQ(error.what(), "KVX7_GetBufferDataNormal: KVX7_ERR_CONTROLLER (4), controller code 0x09");
    // The failed request counts as well, and it was sent once, without a retry.
    EXPECT_EQ(trace.CountRequests("APICHUNK1", "%EE#RLA4"), 3u);
    ASSERT_THAT(values, SizeIs(300));
    EXPECT_EQ(values, c.readBuffer(kOut2, BufferForm::Normal, 1, 300));
}

// ---- Per-point limit data ------------------------------------------------------------------------

TEST(ApiLimitData, WrittenAndReadAsVectors) {
    SetVirtual("APILIMIT1");
    Controller c = Controller::bySerial("APILIMIT1");
    // The defaults at every point: +0.5, +0.8, -0.5, -0.8.
    EXPECT_THAT(c.readLimitData(LimitData::UpperLimit1, 95999, 96000), ElementsAre(0.5, 0.5));
    EXPECT_THAT(c.readLimitData(LimitData::UpperLimit2, 1, 1), ElementsAre(0.8));
    EXPECT_THAT(c.readLimitData(LimitData::LowerLimit1, 1, 1), ElementsAre(-0.5));
    EXPECT_THAT(c.readLimitData(LimitData::LowerLimit2, 1, 1), ElementsAre(-0.8));

    const std::vector<double> values{0.1, -0.25, 123.456789};
    c.writeLimitData(LimitData::UpperLimit1, 10, values);
    // Three values from point 10 fill points 10 to 12. Reading one point more on either side shows
    // the default 0.5 still in place, which would reveal a write shifted by one.
    EXPECT_THAT(c.readLimitData(LimitData::UpperLimit1, 9, 13), ElementsAre(0.5, 0.1, -0.25, 123.456789, 0.5));
    EXPECT_THAT(c.readLimitData(LimitData::UpperLimit2, 10, 12), ElementsAre(0.8, 0.8, 0.8)) << "the other sets untouched";
    const std::vector<double> extremes{999.999999, -999.999999};
    // Two values from 95999 end exactly on the last point, 96000. Three from the same point would
    // need 96001 and are refused below.
    c.writeLimitData(LimitData::LowerLimit2, 95999, extremes);
    EXPECT_EQ(c.readLimitData(LimitData::LowerLimit2, 95999, 96000), extremes);

    const FrameTrace trace;
    // The first value is a valid one and the second is not, so a write that checked as it went
    // would have stored or sent the first. The detail must name point 2, which is the second value
    // counted from point 1.
    const std::vector<double> tooLarge{0.0, 1000.0};
    const std::vector<double> notANumber{std::numeric_limits<double>::quiet_NaN()};
    const std::vector<double> three{0.0, 0.0, 0.0};
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"1000", [&] { c.writeLimitData(LimitData::UpperLimit2, 1, tooLarge); }},
        {"NaN", [&] { c.writeLimitData(LimitData::UpperLimit2, 1, notANumber); }},
        {"beyond point 96000", [&] { c.writeLimitData(LimitData::LowerLimit1, 95999, three); }},
        {"nothing", [&] { c.writeLimitData(LimitData::LowerLimit1, 1, std::vector<double>{}); }},
        {"point 0", [&] { c.readLimitData(LimitData::UpperLimit1, 0, 1); }},
        {"point 96001", [&] { c.readLimitData(LimitData::UpperLimit1, 1, 96001); }},
        {"first after last", [&] { c.readLimitData(LimitData::UpperLimit1, 5, 4); }},
    };
    for (const auto& [what, call] : refused) {
        EXPECT_EQ(Thrown(call).result(), KVX7_ERR_PARAMETER) << what;
    }
    EXPECT_THAT(Thrown([&] { c.writeLimitData(LimitData::UpperLimit2, 1, tooLarge); }).detail(), HasSubstr("point 2"));
    EXPECT_THAT(trace.Requests("APILIMIT1"), IsEmpty());
    // This read comes after the check of the trace, since it sends requests itself.
    EXPECT_THAT(c.readLimitData(LimitData::UpperLimit2, 1, 2), ElementsAre(0.8, 0.8)) << "nothing of a refused write was stored";
}

// ---- One call at a time ------------------------------------------------------------------------------

// With the input offsets of -500 on OUT1 and +500 on OUT2, OUT1 reads about -500 and is Low,
// OUT2 about +500 and High (ApiMeasure shows the judgements); a measurement that is not its
// own exchange's whole reply could not read so.
void OffsetTheOutputsApart(Controller& c) {
    c.set("out-offset-input", kOut1, -500.0);
    c.set("out-offset-input", kOut2, 500.0);
}
// Swapped outputs would be 1000 apart from what is expected, and a value paired with the flags of
// the other output fails on those flags. Go and alarm must be clear as well, so a reply that was
// cut or mixed has little room to pass.
bool ReadsAsOffsetApart(const Measurement& m) {
    const OutputReading& out1 = m.outputs[0];
    const OutputReading& out2 = m.outputs[1];
    return std::abs(out1.value + 500.0) <= 0.9 && out1.low && !out1.go && !out1.high && !out1.alarm &&
           std::abs(out2.value - 500.0) <= 0.9 && out2.high && !out2.go && !out2.low && !out2.alarm;
}

TEST(ApiThreads, CallsFromSeveralThreadsOnOneControllerTakeTurns) {
    SetVirtual("APISHARED1");
    Controller c = Controller::bySerial("APISHARED1");
    OffsetTheOutputsApart(c);
    // Started after the offsets are written, so that the count at the end holds the measurements
    // of the threads.
    const FrameTrace trace;
    constexpr std::size_t kThreads = 4;
    constexpr uint32_t kEach = 50;
    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kEach; ++i) {
                try {
                    // The threads call the same object with no lock of their own; taking turns is
                    // left to the Controller. Without that, two exchanges could mix and a thread
                    // could get the reply meant for another.
                    if (!ReadsAsOffsetApart(c.measure())) {
                        failures[t].push_back("measurement " + std::to_string(i) + " is not OUT1 -500 Low, OUT2 +500 High");
                    }
                } catch (const Error& error) {
                    failures[t].push_back(error.what());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_THAT(failures[t], IsEmpty()) << "thread " << t;
    }
    // Four threads with 50 measurements make 200 requests. More would mean that a failed exchange
    // was repeated unseen, fewer that a call was answered without one.
    EXPECT_EQ(trace.CountRequests("APISHARED1", "%EE#RMB"), kThreads * kEach) << "each measurement sent once";
}

TEST(ApiThreads, ACallFromTheProgressCallbackTakesItsTurnBetweenChunks) {
    SetVirtual("APIBUSY1");
    Controller c = Controller::bySerial("APIBUSY1");
    ASSERT_NO_FATAL_FAILURE(Record(c, 200));
    // The offsets come after the recording and are there for the measurements in the callback. The
    // points already in the buffer are compared with a fetch made after this line.
    OffsetTheOutputsApart(c);
    const std::vector<double> whole = c.readBuffer(kOut1, BufferForm::Normal, 1, 200);
    const FrameTrace trace;
    std::vector<bool> measuredApart;
    FetchOptions options;
    options.chunk = 100;
    // The callback runs inside readBuffer and uses the same controller. Were a lock that cannot be
    // taken twice held from the first chunk to the last, these calls would wait for it without
    // end.
    options.progress = [&](uint32_t read, uint32_t) {
        measuredApart.push_back(ReadsAsOffsetApart(c.measure()));
        // The first call has read at 100 and the second at 200, so the span is written as 2.0 and
        // then 3.0. The different values let the trace below tell the two calls apart.
        c.set("out-span", kOut1, read == 100 ? 2.0 : 3.0);
        return true;
    };
    // Changing the span halfway must not change the second half of the fetch, since the points
    // were recorded before.
    EXPECT_EQ(c.readBuffer(kOut1, BufferForm::Normal, 1, 200, options), whole);
    EXPECT_THAT(measuredApart, ElementsAre(true, true));
    // The order is the point of this check: the request for the second chunk goes out after both
    // calls of the first callback, and the second callback still gets its turn after the last
    // chunk.
    EXPECT_THAT(trace.Requests("APIBUSY1"),
                ElementsAre(StartsWith("%EE#RLA3"), StartsWith("%EE#RMB"), StartsWith("%EE#WMK3+002.000000"), StartsWith("%EE#RLA3"),
                            StartsWith("%EE#RMB"), StartsWith("%EE#WMK3+003.000000")));
    EXPECT_EQ(c.get<double>("out-span", kOut1), 3.0);
}

TEST(ApiThreads, ControllersOnSeveralThreadsAtOnce) {
    SetVirtual("APIT1,APIT2,APIT3");
    std::vector<Controller> controllers;
    for (const char* serial : {"APIT1", "APIT2", "APIT3"}) {
        // The vector may move its Controllers as it grows, which is harmless here because the
        // threads start after the last one is in place.
        controllers.push_back(Controller::bySerial(serial));
    }
    // Each thread counts in its own int. Separate elements of this vector may be written at the
    // same time without a lock, which would not hold for a vector of bool.
    std::vector<int> failures(controllers.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < controllers.size(); ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < 100; ++i) {
                try {
                    // The remainder by 17 keeps the value within the permitted 0 to 16. Adding the
                    // thread number makes the controllers differ at the same step, 0, 1 and 2 at
                    // the start, so a value that reached the wrong controller would be noticed.
                    controllers[t].set("out-average-times", kOut2, (i + t) % 17);
                    failures[t] += controllers[t].get<uint32_t>("out-average-times", kOut2) == (i + t) % 17 ? 0 : 1;
                } catch (const Error&) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(failures, ElementsAre(0, 0, 0));
}

}  // namespace
}  // namespace kvx7::test
