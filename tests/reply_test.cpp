// Reading replies into the ResponseBuffer: growth in steps of 256, ReceiveLine up to CR and
// ReceiveBlock by count.
#include <gtest/gtest.h>

#include <string>

#include "KVX7_DLL64.h"
#include "link/reply.h"
#include "support/allocation_failure.h"
#include "support/fake_driver.h"

namespace kvx7 {
namespace {

using test::FailAllocation;
using test::FakeDriver;

// Capacity is the size asked for, rounded up to the next multiple of 256: 1 gives 256, 257 gives
// 512 and 1000 gives 1024. A request that already fits, such as 256 in 256, returns the data
// without growing it.
TEST(ReserveBuffer, GrowsInWholeStepsOf256) {
    ResponseBuffer buffer;
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_NE(ReserveBuffer(buffer, 1), nullptr);
    EXPECT_EQ(buffer.capacity(), 256u);
    EXPECT_NE(ReserveBuffer(buffer, 256), nullptr);
    EXPECT_EQ(buffer.capacity(), 256u);
    EXPECT_NE(ReserveBuffer(buffer, 257), nullptr);
    EXPECT_EQ(buffer.capacity(), 512u);
    EXPECT_NE(ReserveBuffer(buffer, 1000), nullptr);
    EXPECT_EQ(buffer.capacity(), 1024u);
}

TEST(ReserveBuffer, KeepsContentWhenItGrows) {
    ResponseBuffer buffer;
    char* data = ReserveBuffer(buffer, 10);
    std::string pattern(200, 'x');
    // Only 10 bytes were asked for, but 200 may be written because the reservation was rounded up
    // to 256.
    pattern.copy(data, pattern.size());
    // Growth may move the storage, so the pointer is taken anew from the return value and the old
    // one is not used again.
    data = ReserveBuffer(buffer, 5000);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 200), pattern);
}

TEST(ReserveBuffer, FailureLeavesTheBufferAsItWas) {
    ResponseBuffer buffer;
    ASSERT_NE(ReserveBuffer(buffer, 100), nullptr);
    // Set up after the first reservation, so that the allocation it makes fail is the growth from
    // 256 to 512.
    FailAllocation failNext(1);
    EXPECT_EQ(ReserveBuffer(buffer, 300), nullptr);
    // The old storage must survive a failed growth: a caller still holds the bytes received so far
    // in it.
    EXPECT_EQ(buffer.capacity(), 256u);
    EXPECT_NE(buffer.data(), nullptr);
}

// GoogleTest builds a new fixture for each TEST_F, so pending bytes, planned failures and recorded
// calls do not carry over from one test to the next.
class ReceiveTest : public ::testing::Test {
protected:
    FakeDriver driver;
};

TEST_F(ReceiveTest, LineStopsAtTheCarriageReturnReadingOneByteAtATime) {
    driver.Pending("%EE$RMM0000118\rNEXT");
    ResponseBuffer buffer;
    EXPECT_EQ(ReceiveLine(driver.handle(), buffer), KVX7_OK);
    EXPECT_EQ(buffer.text(), "%EE$RMM0000118\r");
    EXPECT_EQ(driver.Readable(), 4u) << "nothing after the CR is read";
    const auto calls = driver.Calls();
    // 14 characters and the CR, each fetched by a call of its own. Asking for more at once could
    // take bytes of whatever follows the line.
    ASSERT_EQ(calls.size(), 15u);
    for (const auto& call : calls) {
        EXPECT_EQ(call.function, "FT_Read");
        EXPECT_EQ(call.args[2], 1u) << "one byte asked for";
    }
}

TEST_F(ReceiveTest, LineTimesOutWithTheBytesSoFarKept) {
    driver.Pending("%EE$RM");
    ResponseBuffer buffer;
    EXPECT_EQ(ReceiveLine(driver.handle(), buffer), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(buffer.text(), "%EE$RM");
}

TEST_F(ReceiveTest, LinePassesTheDriverStatusOn) {
    driver.Pending("%EE$RMM0000118\r");
    // With one byte per call, the third call fails after two bytes have arrived, which is why "%E"
    // is what remains below.
    driver.Fail("FT_Read", 3, FT_IO_ERROR);
    ResponseBuffer buffer;
    EXPECT_EQ(ReceiveLine(driver.handle(), buffer), FT_IO_ERROR);
    EXPECT_EQ(buffer.text(), "%E");
}

TEST_F(ReceiveTest, LineReportsStorageThatCannotGrow) {
    driver.Pending(std::string(300, 'x') + "\r");
    ResponseBuffer buffer;
    // The first allocation holds 256 bytes; the second is needed for the 257th, so exactly 256 are
    // kept when it fails.
    FailAllocation failSecond(2);
    EXPECT_EQ(ReceiveLine(driver.handle(), buffer), KVX7_ERR_MEMORY);
    EXPECT_EQ(buffer.length(), 256u);
}

TEST_F(ReceiveTest, LineOfExactly256BytesFillsTheBuffer) {
    // 255 characters and the CR make 256, the edge at which the line fits without a second step.
    driver.Pending(std::string(255, 'x') + "\r");
    ResponseBuffer buffer;
    ASSERT_EQ(ReceiveLine(driver.handle(), buffer), KVX7_OK);
    EXPECT_EQ(buffer.length(), 256u);
    EXPECT_EQ(buffer.capacity(), 256u);
    ReserveBuffer(buffer, buffer.length() + 1);
    EXPECT_EQ(buffer.capacity(), 512u);
}

TEST_F(ReceiveTest, BlockOfZeroReadsNothing) {
    char bytes[4] = {'s', 's', 's', 's'};
    // Starts at 99 to show that the count is set to 0 even when there is nothing to read.
    uint32_t count = 99;
    EXPECT_EQ(ReceiveBlock(driver.handle(), bytes, 0, &count), KVX7_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(driver.Count("FT_Read"), 0u);
}

TEST_F(ReceiveTest, NormalBlockReadsOnPastCarriageReturnsToTheCount) {
    // 14 bytes with CRs at the 8th, 10th and 14th place: stopping at a CR would cut the block
    // short, so only the count may end it.
    const std::string reply = std::string("%EE$RLC") + "\r%\r\n" + "**\r";
    driver.Pending(reply + "MORE");
    char bytes[32] = {};
    uint32_t count = 0;
    EXPECT_EQ(ReceiveBlock(driver.handle(), bytes, static_cast<uint32_t>(reply.size()), &count), KVX7_OK);
    EXPECT_EQ(count, reply.size());
    EXPECT_EQ(std::string(bytes, count), reply);
    EXPECT_EQ(driver.Readable(), 4u);
}

TEST_F(ReceiveTest, ErrorBlockEndsAtItsCarriageReturn) {
    // An error reply, marked by '!' where a normal one has '$', is shorter than the 20 bytes asked
    // for. It has to end at its CR, after 9 bytes, or the read would go on into REST.
    driver.Pending("%EE!2A**\rREST");
    char bytes[32] = {};
    uint32_t count = 0;
    EXPECT_EQ(ReceiveBlock(driver.handle(), bytes, 20, &count), KVX7_OK);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(std::string(bytes, count), "%EE!2A**\r");
}

TEST_F(ReceiveTest, BlockFailures) {
    char bytes[32] = {};
    uint32_t count = 0;
    driver.Pending("%EE$RL");
    EXPECT_EQ(ReceiveBlock(driver.handle(), bytes, 20, &count), KVX7_ERR_COMMUNICATION);
    // The count tells how much came even when the block fails: 6 of 20 bytes.
    EXPECT_EQ(count, 6u);

    driver.Pending("%EE$RLC");
    driver.Fail("FT_Read", 9, FT_DEVICE_NOT_OPENED);
    // A driver failure comes back as its own status, unlike the short read above, which becomes
    // KVX7_ERR_COMMUNICATION.
    EXPECT_EQ(ReceiveBlock(driver.handle(), bytes, 20, &count), FT_DEVICE_NOT_OPENED);
}

}  // namespace
}  // namespace kvx7
