// The guarded maintenance entry: the access code and request checks, and the four raw port
// operations passed straight to the driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KVX7_DLL64.h"
#include "support/fake_driver.h"

namespace kvx7::test {
namespace {

using ::testing::ElementsAre;

// Drives KVX7_Maintenance with a fake driver, a 32-byte buffer and a device record that joins the
// two. A test fills in a request, makes the call and then looks at the result, the request's two
// parameters or the driver's call log. Refusals must leave the log empty, while port operations
// must show up there with the caller's own arguments. GoogleTest builds a new fixture for every
// test, so neither log nor buffer carries over.
class MaintenanceTest : public ::testing::Test {
protected:
    uint32_t Call(MaintenanceRequest& request, uint32_t code = KVX7_MAINTENANCE_ACCESS_CODE) {
        return KVX7_Maintenance(code, &device, nullptr, nullptr, &request);
    }
    // Logged call arguments are compared as integers, so an expected pointer is brought into the
    // same 64-bit form first.
    uint64_t Address(const void* p) const { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

    FakeDriver driver;
    char buffer[32] = {};
    // Must stay below driver and buffer: members are initialised in declaration order, and
    // handle() needs a constructed driver.
    MaintenanceDevice device{driver.handle(), buffer};
};

TEST_F(MaintenanceTest, WrongAccessCodeTouchesNothing) {
    for (const uint32_t command : {MAINT_GET_VERSION, MAINT_PURGE, MAINT_READ, MAINT_WRITE, MAINT_SET_TIMEOUTS}) {
        MaintenanceRequest request{command, 11, 22};
        // Flipping the lowest bit gives a code that is wrong in one bit only. 11 and 22 are
        // markers: a refused call must not write to the request.
        EXPECT_EQ(Call(request, KVX7_MAINTENANCE_ACCESS_CODE ^ 1), KVX7_ERR_PARAMETER);
        EXPECT_EQ(request.dwParam1, 11u);
        EXPECT_EQ(request.dwParam2, 22u);
    }
    EXPECT_TRUE(driver.Calls().empty());
}

TEST_F(MaintenanceTest, NullRequestAndUnknownCommands) {
    EXPECT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &device, nullptr, nullptr, nullptr), KVX7_ERR_PARAMETER);
    for (const uint32_t command : {0u, 0x50020305u, 0x51020304u, 0x57040507u, 0x56010204u, 0xFFFFFFFFu}) {
        MaintenanceRequest request{command, 11, 22};
        EXPECT_EQ(Call(request), KVX7_ERR_PARAMETER) << std::hex << command;
        EXPECT_EQ(request.dwParam1, 11u);
        EXPECT_EQ(request.dwParam2, 22u);
    }
    EXPECT_TRUE(driver.Calls().empty());
}

TEST_F(MaintenanceTest, PurgeUsesTheCallersMaskUnchanged) {
    MaintenanceRequest request{MAINT_PURGE, 1, 0};
    driver.Pending("abc");
    EXPECT_EQ(Call(request), KVX7_OK);
    const auto calls = driver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "FT_Purge");
    EXPECT_EQ(calls[0].args[1], 1u);
    EXPECT_EQ(driver.Readable(), 0u);
}

TEST_F(MaintenanceTest, ReadFillsTheBufferAndReportsTheCount) {
    driver.Pending("%EE$RMM");
    // 99 is a stale count that the call must replace. Seven characters are pending and five are
    // asked for, so "%EE$R" arrives.
    MaintenanceRequest request{MAINT_READ, 5, 99};
    EXPECT_EQ(Call(request), KVX7_OK);
    EXPECT_EQ(request.dwParam2, 5u);
    EXPECT_EQ(std::string(buffer, 5), "%EE$R");
    const auto calls = driver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[1], Address(buffer));
    EXPECT_EQ(calls[0].args[2], 5u);
    // The driver gets the address of dwParam2 itself, so the count lands in the caller's request
    // without a copy in between.
    EXPECT_EQ(calls[0].args[3], Address(&request.dwParam2));
}

TEST_F(MaintenanceTest, WriteSendsTheBufferAndReportsTheCount) {
    std::memcpy(buffer, "%EE#RMM165\r", 11);
    MaintenanceRequest request{MAINT_WRITE, 11, 0};
    // The first write reports 7 of its 11 bytes. The result is still KVX7_OK, so a caller learns
    // of a short write only by comparing dwParam2 with dwParam1.
    driver.ShortWrite(1, 7);
    EXPECT_EQ(Call(request), KVX7_OK);
    EXPECT_EQ(request.dwParam2, 7u);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#RMM165\r"));
}

TEST_F(MaintenanceTest, TimeoutsGoToTheDriver) {
    MaintenanceRequest request{MAINT_SET_TIMEOUTS, 250, 500};
    EXPECT_EQ(Call(request), KVX7_OK);
    const auto calls = driver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, "FT_SetTimeouts");
    EXPECT_EQ(calls[0].args[1], 250u);
    EXPECT_EQ(calls[0].args[2], 500u);
}

TEST_F(MaintenanceTest, DriverStatusIsTheResult) {
    driver.Fail("FT_Read", 1, FT_IO_ERROR);
    MaintenanceRequest request{MAINT_READ, 5, 0};
    EXPECT_EQ(Call(request), FT_IO_ERROR);
    // Starts at 99 so that the 0 expected below must have been written by the call.
    int32_t code = 99;
    EXPECT_EQ(KVX7_GetLastError(&code), FT_IO_ERROR);
    EXPECT_EQ(code, 0);
}

TEST_F(MaintenanceTest, PortOperationsNeedADeviceRecord) {
    MaintenanceRequest request{MAINT_WRITE, 3, 0};
    EXPECT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, nullptr, nullptr, nullptr, &request), KVX7_ERR_PARAMETER);
    EXPECT_TRUE(driver.Calls().empty());
}

TEST_F(MaintenanceTest, VersionRequestNeedsNoDeviceAndNoDriver) {
    MaintenanceRequest request{MAINT_GET_VERSION, 11, 22};
    // The values 1 and 2 are no usable addresses. The version request has to succeed without
    // reading through them or through the null device.
    EXPECT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, nullptr, reinterpret_cast<void*>(1), reinterpret_cast<void*>(2),
                               &request),
              KVX7_OK);
    EXPECT_TRUE(driver.Calls().empty());
    int32_t code = 99;
    EXPECT_EQ(KVX7_GetLastError(&code), KVX7_OK);
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace kvx7::test
