// kvx7::Controller as a host uses it, against the virtual controllers HOSTCTL1 and HOSTCTL2
// that compile_host.cmake lists through FTD2XX_VIRTUAL.
#include "kvx7/controller.hpp"
#include "kvx7/error.hpp"

#include <array>
#include <chrono>
#include <string>
#include <vector>
#if __cplusplus >= 202002L
#include <span>
#endif

#include "host_program.h"

namespace {

// The Error a call throws; an Error naming "nothing thrown" when it throws none.
template <typename Call>
kvx7::Error Thrown(Call&& call) {
    // Only kvx7::Error is caught; an exception of another type passes through to the caller.
    try {
        call();
    } catch (const kvx7::Error& error) {
        return error;
    }
    // Returning an Error here too lets the caller inspect the result without first asking whether
    // anything was thrown. Its name and detail match none of the expected ones, so a call that
    // wrongly succeeds fails its check.
    return kvx7::Error("nothing thrown", KVX7_OK, 0, kvx7::ResultContext::Api);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

int ControllerPart() {
    int failures = 0;
    // One try block spans the whole part because later steps build on the state left by earlier
    // ones. The first unexpected Error therefore ends the part and counts as one failure.
    try {
        const std::vector<kvx7::ControllerInfo> found = kvx7::list();
        HOST_CHECK(found.size() == 2 && found[0].serial == "HOSTCTL1" && found[1].serial == "HOSTCTL2" && found[1].index == 1);
        HOST_CHECK(kvx7::libraryVersion() == "2.30.2.2");

        // The driver's reason for a failed open, which the API looks up in the driver itself.
        const kvx7::Error missing = Thrown([] { kvx7::Controller::bySerial("NOSUCH01"); });
        // The Error names the export that failed, KVX7_Open, and not the bySerial call the host
        // made.
        HOST_CHECK(missing.operation() == "KVX7_Open" && missing.name() == "FT_DEVICE_NOT_FOUND");
        HOST_CHECK(Contains(missing.detail(), "no device with serial number 'NOSUCH01' is listed"));

        // The second device is opened first and stays open, so the handle check below compares two
        // controllers open at the same time.
        kvx7::Controller second = kvx7::Controller::byIndex(1);
        kvx7::Controller controller = kvx7::Controller::bySerial("HOSTCTL1");
        HOST_CHECK(controller.isOpen() && controller.serial() == "HOSTCTL1" && second.serial() == "HOSTCTL2");
        HOST_CHECK(controller.handle() != nullptr && controller.handle() != second.handle());
        controller.setTimeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000));
        controller.setReadRetries(2);
        HOST_CHECK(controller.readRetries() == 2);
        unsigned notices = 0;
        // The lambda counts through a reference, so notices must stay alive as long as a call on
        // this controller can report a retry. The count is checked near the end.
        controller.setRetryNotice([&notices](const kvx7::Error&, unsigned, unsigned) { ++notices; });
        controller.setBlockCheck(false);
        HOST_CHECK(!controller.blockCheck());
        // The check is switched on again before the transfers below, so they run with it.
        controller.setBlockCheck(true);
        HOST_CHECK(controller.blockCheck());

        // Settings by name, by row and typed; a value outside the limits is refused.
        HOST_CHECK(controller.get<uint32_t>("cmn-sampling-cycle") == 2);
        // OUT2 and OUT1 get different values before either is read back; a write that ignored its
        // target would leave both reading 5. The literals are int and unsigned, and set takes
        // both.
        controller.set("out-average-times", kvx7::kOut2, 3);
        controller.set("out-average-times", kvx7::kOut1, 5u);
        HOST_CHECK(controller.get<uint32_t>("out-average-times", kvx7::kOut2) == 3);
        HOST_CHECK(controller.get<uint32_t>("out-average-times", kvx7::kOut1) == 5);
        controller.write(*kvx7::FindEntry("out-span"), kvx7::kOut1, kvx7::Value{1.5});
        // 1.5 and 2.25 are exact in binary, so comparing the doubles with == holds after the trip
        // through decimal text.
        HOST_CHECK(controller.get<double>("out-span", kvx7::kOut1) == 1.5);
        controller.write("out-span", kvx7::kOut2, kvx7::Value{2.25});
        // The untyped read returns the variant, and std::get throws std::bad_variant_access if it
        // holds another type than double.
        HOST_CHECK(std::get<double>(controller.read("out-span", kvx7::kOut2)) == 2.25);
        const kvx7::Error outside = Thrown([&] { controller.set("out-span", kvx7::kOut1, 12.0); });
        HOST_CHECK(outside.result() == KVX7_ERR_PARAMETER && Contains(outside.detail(), "is outside 0.1 to 9.999999"));
        // The setting exists and its type fits, but a head is no valid target for it; the detail
        // lists the targets that are.
        const kvx7::Error target = Thrown([&] { controller.get<double>("out-span", kvx7::kHeadA); });
        HOST_CHECK(target.detail() == "out-span is addressed at OUT1 or OUT2");
        HOST_CHECK(Thrown([&] { controller.get<uint32_t>("no-such-setting"); }).detail() == "no such setting or state");

        // Setting memories.
        controller.changeMemory(4);
        HOST_CHECK(controller.activeMemory() == 4);
        controller.copyMemory(4, 5, 0);
        // Saving and initialising give nothing to compare here, so they fail only by throwing.
        controller.saveMemory(0);
        controller.initialiseMemory(0);
        // Memory 0 is made active again, so the settings and the recording below do not act on
        // memory 4.
        controller.changeMemory(0);
        HOST_CHECK(controller.activeMemory() == 0);

        // Measurement.
        const kvx7::Measurement now = controller.measure();
        // This is a second, separate measurement. Its values may differ from the first, so both
        // are held against the range and not against each other.
        const std::array<double, 2> values = controller.measureValues();
        for (const kvx7::OutputReading& out : now.outputs) {
            HOST_CHECK(out.value >= -999.999999 && out.value <= 999.999999);
        }
        HOST_CHECK(values[0] >= -999.999999 && values[1] <= 999.999999);

        // A recording, fetched in all three forms, which carry the same points.
        controller.set("cmn-sampling-cycle", 0u);
        kvx7::BufferingSettings settings;
        settings.storeNum = 240;
        settings.eventCondition = {1u, 0u};
        // The order matters: configure, start, wait until stopped, then read. The recording ends
        // by itself at the 240 points set in storeNum, so no stop is needed before the fetches.
        controller.configureBuffering(settings);
        controller.startBuffering();
        const kvx7::BufferStatus status = controller.waitUntilStopped(std::chrono::milliseconds(2));
        HOST_CHECK(status.stopped() && status.state == 3 && status.finalDataPoint == 240);
        HOST_CHECK(controller.bufferStatus().finalDataPoint == 240);
        kvx7::FetchOptions options;
        // 240 points in chunks of 100 arrive as 100, 100 and 40, so progress is called with the
        // running totals 100, 200 and 240.
        options.chunk = 100;
        std::vector<uint32_t> progress;
        options.progress = [&progress](uint32_t read, uint32_t total) {
            // Both numbers are packed into one for the comparison: 100 of 240 becomes 100 * 1000 +
            // 240 = 100240. This stays unambiguous while the total is below 1000. Returning true
            // lets the fetch go on.
            progress.push_back(read * 1000 + total);
            return true;
        };
        const std::vector<double> normal = controller.readBuffer(kvx7::kOut1, kvx7::BufferForm::Normal, 1, 240, options);
        HOST_CHECK(progress == (std::vector<uint32_t>{100240, 200240, 240240}));
        const std::vector<double> binary = controller.readBuffer(kvx7::kOut1, kvx7::BufferForm::Binary, 1, 240);
        // The vector starts with a marker value to show that this overload appends and leaves
        // existing elements alone.
        std::vector<double> rapid{-1.0};
        kvx7::FetchOptions cancelling;
        cancelling.chunk = 50;
        // Returning false cancels the fetch. With chunks of 50, the call at 50 returns true and
        // the one at 100 returns false; the chunk just read is kept, so the vector ends with the
        // marker plus 100 points.
        cancelling.progress = [](uint32_t read, uint32_t) { return read < 100; };
        const kvx7::FetchResult cut = controller.readBuffer(kvx7::kOut1, kvx7::BufferForm::Rapid, 1, 240, rapid, cancelling);
        HOST_CHECK(cut.cancelled && cut.pointsRead == 100 && rapid.size() == 101 && rapid[0] == -1.0);
        HOST_CHECK(normal.size() == 240 && normal == binary);
        // The marker is skipped, and only the first 100 points of the full fetch are compared,
        // since the cancelled one got no further.
        HOST_CHECK(std::vector<double>(rapid.begin() + 1, rapid.end()) == std::vector<double>(normal.begin(), normal.begin() + 100));
        controller.stopBuffering();

        // Limit data from the host's own containers: a vector, an array, a plain array (and a
        // std::span under C++20), read back as written.
        const std::vector<double> upper{1.5, -2.25, 999.999999};
        const std::array<double, 2> lower{-999.999999, 0.000001};
        const double plain[] = {12.5, 13.5, 14.5, 15.5};
        controller.writeLimitData(kvx7::LimitData::UpperLimit1, 10, upper);
        // Points are numbered from 1, so two values starting at kLimitDataPoints - 1 fill the last
        // two places, 95999 and 96000. One value more would run past the end.
        controller.writeLimitData(kvx7::LimitData::LowerLimit2, kvx7::kLimitDataPoints - 1, lower);
        controller.writeLimitData(kvx7::LimitData::UpperLimit2, 1, plain);
        HOST_CHECK(controller.readLimitData(kvx7::LimitData::UpperLimit1, 10, 12) == upper);
        HOST_CHECK(controller.readLimitData(kvx7::LimitData::LowerLimit2, 95999, 96000) == std::vector<double>(lower.begin(), lower.end()));
        // Both bounds are inclusive: the plain array fills points 1 to 4, and 2 to 3 returns its
        // middle two values.
        HOST_CHECK(controller.readLimitData(kvx7::LimitData::UpperLimit2, 2, 3) == (std::vector<double>{13.5, 14.5}));
#if __cplusplus >= 202002L
        const std::span<const double> part(upper.data() + 1, 2);
        controller.writeLimitData(kvx7::LimitData::LowerLimit1, 1, part);
        HOST_CHECK(controller.readLimitData(kvx7::LimitData::LowerLimit1, 1, 2) == (std::vector<double>{-2.25, 999.999999}));
#endif
        // 1.0 is acceptable and 1000.0 is above 999.999999, so the detail must name the second
        // point, not merely refuse the block.
        const kvx7::Error tooLarge = Thrown([&] { controller.writeLimitData(kvx7::LimitData::LowerLimit1, 1, std::vector<double>{1.0, 1000.0}); });
        HOST_CHECK(Contains(tooLarge.detail(), "point 2"));
        std::size_t named = 0;
        for (const kvx7::LimitDataSet& set : kvx7::kLimitDataSets) {
            named += set.which == kvx7::LimitData::LowerLimit2 && set.name == "buffer-lower-limit2-data" && set.column == "lower-limit2" ? 1 : 0;
        }
        HOST_CHECK(named == 1);
        // No call up to here may have needed a retry.
        HOST_CHECK(notices == 0);

        // Moving hands the handle on; closing gives it up.
        kvx7::Controller moved = std::move(controller);
        HOST_CHECK(!controller.isOpen() && moved.isOpen());
        // The moved-from object can still be used: a call on it throws a clear Error instead of
        // passing a dead handle to the driver.
        HOST_CHECK(Thrown([&] { controller.measure(); }).detail() == "the controller is not open");
        moved.close();
        HOST_CHECK(!moved.isOpen());
        // The same serial number opens again after close. The Controller made here is a temporary
        // and is destroyed at the end of the statement.
        HOST_CHECK(kvx7::Controller::bySerial("HOSTCTL1").isOpen());
    } catch (const kvx7::Error& error) {
        failures += host::Fail(__FILE__, __LINE__, std::string("unexpected ") + error.what());
    }
    return failures;
}
