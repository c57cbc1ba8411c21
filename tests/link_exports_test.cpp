// Discovery and connection: what each link export asks of the driver, the port settings
// applied at open, and how driver failures come back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KVX7_DLL64.h"
#include "support/fake_driver.h"
#include "support/trace_capture.h"

namespace kvx7 {
namespace {

using test::DriverCall;
using test::FakeDriver;
using ::testing::ElementsAre;

class LinkTest : public ::testing::Test {
protected:
    FakeDriver driver;
    test::TraceCapture traces;
};

// The fake's call records hold arguments as 64-bit integers, so pointers are converted before
// comparing; going through uintptr_t keeps this right where pointers are narrower.
uint64_t Address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// The driver gets the address of the caller's own variable as its first argument. GetSerialNumber
// calls the same driver function with an index in that place and another flag word, so the
// arguments are checked one by one.
TEST_F(LinkTest, GetCountAsksForTheNumberOnly) {
    driver.Devices("SER0001,SER0002");
    KVX7_DWORD count = 99;
    EXPECT_EQ(KVX7_GetCount(&count), KVX7_OK);
    EXPECT_EQ(count, 2u);
    const auto calls = driver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "FT_ListDevices");
    EXPECT_EQ(calls[0].args[0], Address(&count));
    EXPECT_EQ(calls[0].args[1], 0u);
    EXPECT_EQ(calls[0].args[2], 0x80000000u);
    EXPECT_TRACES(traces, "KVX7_GetCount(), <Normal Complete> Connect Count(*lpCount)=2\n");
}

// No device is a normal answer, not an error: the result is KVX7_OK, and the 99 must be
// overwritten with 0.
TEST_F(LinkTest, GetCountWithNothingAttached) {
    driver.Devices("");
    KVX7_DWORD count = 99;
    EXPECT_EQ(KVX7_GetCount(&count), KVX7_OK);
    EXPECT_EQ(count, 0u);
}

// Unlike KVX7_GetStatus and KVX7_GetSerialNumber, which leave the caller's memory alone on
// failure, this export writes 0, so a caller looping up to the count does nothing.
TEST_F(LinkTest, GetCountFailureZeroesTheCount) {
    driver.Fail("FT_ListDevices", 1, FT_IO_ERROR);
    KVX7_DWORD count = 99;
    EXPECT_EQ(KVX7_GetCount(&count), FT_IO_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(KVX7_GetLastError(nullptr), FT_IO_ERROR);
    EXPECT_TRACES(traces, "KVX7_GetCount(), <ERROR : FT_ListDevices failed>\n");
}

// Indexes start at 0, so index 1 is the second device, SER0002. The index travels as a plain
// number in an argument where KVX7_GetCount passes an address.
TEST_F(LinkTest, GetSerialNumberPassesTheIndexInThePointerArgument) {
    driver.Devices("SER0001,SER0002");
    char buffer[64] = {};
    EXPECT_EQ(KVX7_GetSerialNumber(1, buffer), KVX7_OK);
    EXPECT_STREQ(buffer, "SER0002");
    const auto calls = driver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], 1u);
    EXPECT_EQ(calls[0].args[1], Address(buffer));
    EXPECT_EQ(calls[0].args[2], 0x40000001u);
    EXPECT_TRACES(traces, "KVX7_GetSerialNumber(), <Normal Complete> Serial Number(szSerialNumberBuffer) = SER0002\n");
}

TEST_F(LinkTest, GetSerialNumberFailureLeavesTheBuffer) {
    char buffer[16];
    // Filling the buffer and comparing all 16 bytes catches even a lone terminator written on
    // failure, which a string comparison could miss.
    std::memset(buffer, 's', sizeof buffer);
    EXPECT_EQ(KVX7_GetSerialNumber(5, buffer), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 's'));
    EXPECT_TRACES(traces, "KVX7_GetSerialNumber(), <ERROR : FT_ListDevices failed>\n");
}

// The calls that follow a successful open: timeouts, baud rate, 8/0/0, purge.
void ExpectPortSettings(const std::vector<DriverCall>& calls, FT_HANDLE handle) {
    // Five calls are the open and four settings. The open, calls[0], is left to the caller because
    // the two exports open differently. A failed ASSERT leaves only this helper, not the test, but
    // it does keep the indexes below in range.
    ASSERT_EQ(calls.size(), 5u);
    const uint64_t h = Address(handle);
    EXPECT_EQ(calls[1].function, "FT_SetTimeouts");
    // Argument places that the driver function doesn't have are expected as 0 in the record.
    EXPECT_EQ(calls[1].args, (std::array<uint64_t, 4>{h, 10000, 10000, 0}));
    EXPECT_EQ(calls[2].function, "FT_SetBaudRate");
    EXPECT_EQ(calls[2].args, (std::array<uint64_t, 4>{h, 921600, 0, 0}));
    EXPECT_EQ(calls[3].function, "FT_SetDataCharacteristics");
    EXPECT_EQ(calls[3].args, (std::array<uint64_t, 4>{h, 8, 0, 0}));
    EXPECT_EQ(calls[4].function, "FT_Purge");
    EXPECT_EQ(calls[4].args, (std::array<uint64_t, 4>{h, 3, 0, 0}));
}

TEST_F(LinkTest, OpenBySerialNumberAppliesThePortSettings) {
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(KVX7_Open(&handle, "FAKE0001"), KVX7_OK);
    EXPECT_EQ(handle, driver.handle());
    const auto calls = driver.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].function, "FT_OpenEx");
    EXPECT_EQ(calls[0].data, "FAKE0001");
    EXPECT_EQ(calls[0].args[1], 1u);
    // The driver writes the handle straight into the caller's variable, which is why the caller
    // still holds it when a later setting fails.
    EXPECT_EQ(calls[0].args[2], Address(&handle));
    ExpectPortSettings(calls, handle);
    EXPECT_TRACES(traces, "KVX7_Open(), <Normal Complete> Serial Number(szSerialNumber)=FAKE0001\n");
}

TEST_F(LinkTest, OpenByIndexAppliesThePortSettings) {
    FT_HANDLE handle = nullptr;
    // The argument order is the reverse of KVX7_Open: the index comes first, then the handle.
    EXPECT_EQ(KVX7_OpenByIndex(0, &handle), KVX7_OK);
    EXPECT_EQ(handle, driver.handle());
    const auto calls = driver.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].function, "FT_Open");
    EXPECT_EQ(calls[0].args[0], 0u);
    ExpectPortSettings(calls, handle);
    EXPECT_TRACES(traces, "KVX7_OpenByIndex(), <Normal Complete> Device Number(dwIndex)=0\n");
}

TEST_F(LinkTest, OpenOfAnUnknownDeviceCallsNothingElse) {
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(KVX7_Open(&handle, "NOSUCH"), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(KVX7_OpenByIndex(3, &handle), FT_DEVICE_NOT_FOUND);
    // One driver call for each export shows that a failed open ends the work there: no setting is
    // applied through a handle that was never filled in.
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_OpenEx", "FT_Open"));
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRACES(traces, "KVX7_Open(), <ERROR : FT_OpenEx failed>\n", "KVX7_OpenByIndex(), <ERROR : FT_Open failed>\n");
}

struct SettingFailure {
    const char* function;
    std::size_t callsMade;  // open included
    const char* message;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from LinkTest.
class OpenSettingFailureTest : public LinkTest, public ::testing::WithParamInterface<SettingFailure> {};

// After a failed setting the export returns the driver's status but does not close the device. The
// handle is valid and belongs to the caller, who must close it.
TEST_P(OpenSettingFailureTest, StopsAtTheFailingSettingAndKeepsTheHandleOpen) {
    driver.Fail(GetParam().function, 1, FT_IO_ERROR);
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(KVX7_Open(&handle, "FAKE0001"), FT_IO_ERROR);
    EXPECT_EQ(handle, driver.handle());
    const auto functions = driver.Functions();
    // The failing call is counted too: with the open as call 1, a failure in FT_SetBaudRate stops
    // at 3.
    ASSERT_EQ(functions.size(), GetParam().callsMade);
    EXPECT_EQ(functions.back(), GetParam().function);
    EXPECT_EQ(driver.Count("FT_Close"), 0u);
    EXPECT_EQ(KVX7_GetLastError(nullptr), FT_IO_ERROR);
    EXPECT_TRACES(traces, GetParam().message);
}

// The settings run in this fixed order, hence 2, 3 and 4. The trace says KVX7_OpenXXX and not the
// name of the export called. FT_Purge is missing from the list because its failure doesn't fail
// the open.
INSTANTIATE_TEST_SUITE_P(Settings, OpenSettingFailureTest,
                         ::testing::Values(SettingFailure{"FT_SetTimeouts", 2, "KVX7_OpenXXX(), <ERROR : FT_SetTimeouts failed>\n"},
                                           SettingFailure{"FT_SetBaudRate", 3, "KVX7_OpenXXX(), <ERROR : FT_SetBaudRate failed>\n"},
                                           SettingFailure{"FT_SetDataCharacteristics", 4,
                                                          "KVX7_OpenXXX(), <ERROR : FT_SetDataCharacteristics failed>\n"}));

TEST_F(LinkTest, OpenIgnoresAFailingPurge) {
    driver.Fail("FT_Purge", 1, FT_IO_ERROR);
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(KVX7_OpenByIndex(0, &handle), KVX7_OK);
}

TEST_F(LinkTest, ClosePurgesFirstAndReturnsTheCloseStatus) {
    // The purge fails, yet FT_Close still follows and its status alone decides the result.
    driver.Fail("FT_Purge", 1, FT_IO_ERROR);
    EXPECT_EQ(KVX7_Close(driver.handle()), KVX7_OK);
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge", "FT_Close"));
    EXPECT_EQ(driver.Calls()[0].args[1], 3u);
    // The count is 2 because the first KVX7_Close above already made one FT_Close call.
    driver.Fail("FT_Close", 2, FT_INVALID_HANDLE);
    EXPECT_EQ(KVX7_Close(driver.handle()), FT_INVALID_HANDLE);
    EXPECT_TRACES(traces, "KVX7_Close(), <Normal Complete>\n", "KVX7_Close(), <ERROR : FT_Close failed>\n");
}

TEST_F(LinkTest, InitPurgesAndAlwaysSucceeds) {
    // Only the first purge is set to fail, so the first KVX7_Init shows that the status is ignored
    // and the second shows that the waiting bytes are dropped. Neither leaves a trace.
    driver.Fail("FT_Purge", 1, FT_IO_ERROR);
    driver.Pending("stale");
    EXPECT_EQ(KVX7_Init(driver.handle()), KVX7_OK);
    EXPECT_EQ(KVX7_Init(driver.handle()), KVX7_OK);
    EXPECT_EQ(driver.Readable(), 0u);
    EXPECT_TRACES(traces);
}

TEST_F(LinkTest, GetStatusDeliversTheEventWordNotTheQueueCount) {
    // Seven bytes waiting and an event word of 0x5A, which is 90, can't be confused, so delivering
    // the wrong one of the driver's outputs would show.
    driver.Pending("1234567");
    driver.EventStatus(0x5A);
    KVX7_DWORD status = 0;
    EXPECT_EQ(KVX7_GetStatus(driver.handle(), &status), KVX7_OK);
    EXPECT_EQ(status, 0x5Au);
    EXPECT_TRACES(traces);
}

TEST_F(LinkTest, GetStatusFailureLeavesTheVariable) {
    driver.Fail("FT_GetStatus", 1, FT_IO_ERROR);
    KVX7_DWORD status = 77;
    EXPECT_EQ(KVX7_GetStatus(driver.handle(), &status), FT_IO_ERROR);
    // The 77 set beforehand must survive, so a caller can't take the variable for a fresh status
    // without checking the result.
    EXPECT_EQ(status, 77u);
    EXPECT_TRACES(traces, "KVX7_GetStatus(), <ERROR>\n");
}

// Each pointer argument is tried on its own, with the others valid. The empty call list shows that
// the check comes before any driver call, and the refusal is still recorded as the last result.
TEST_F(LinkTest, NullPointersAreRefusedBeforeTheDriverIsCalled) {
    FT_HANDLE handle = nullptr;
    EXPECT_EQ(KVX7_GetCount(nullptr), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_GetSerialNumber(0, nullptr), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_Open(nullptr, "FAKE0001"), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_Open(&handle, nullptr), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_OpenByIndex(0, nullptr), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_GetStatus(driver.handle(), nullptr), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_GetLastError(nullptr), KVX7_ERR_PARAMETER);
    EXPECT_TRUE(driver.Calls().empty());
}

}  // namespace
}  // namespace kvx7
