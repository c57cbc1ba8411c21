// The last-result state as KVX7_GetLastError reports it after each kind of outcome.
#include <gtest/gtest.h>

#include <thread>

#include "KVX7_DLL64.h"
#include "support/fake_driver.h"

namespace kvx7 {
namespace {

using test::FakeDriver;
using test::WithBcc;

class LastErrorTest : public ::testing::Test {
protected:
    FakeDriver driver;
    char buffer[64] = {};
};

TEST_F(LastErrorTest, ReportsWithoutChangingAnything) {
    // The two digits after the exclamation mark are hexadecimal: 1F is 31, the code both reads
    // below deliver.
    driver.Reply("%EE!1F\r");
    ASSERT_EQ(KVX7_GetOutAll(driver.handle(), buffer, 1), KVX7_ERR_CONTROLLER);
    // A null pointer is accepted here: the result comes back and the code is simply not delivered.
    EXPECT_EQ(KVX7_GetLastError(nullptr), KVX7_ERR_CONTROLLER);
    int32_t first = 0;
    int32_t second = 0;
    EXPECT_EQ(KVX7_GetLastError(&first), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(KVX7_GetLastError(&second), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(first, 31);
    EXPECT_EQ(second, 31);
    // The single write is the request of GetOutAll; the three reads of the state added none.
    EXPECT_TRUE(driver.Written().size() == 1) << "reading the state sends nothing";
}

TEST_F(LastErrorTest, TheNextCallClearsTheControllerCode) {
    driver.Reply("%EE!1F\r");
    ASSERT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer, 1), KVX7_ERR_CONTROLLER);
    driver.Reply(WithBcc("%EE$RMA+001.500000-012.250000"));
    ASSERT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer, 1), KVX7_OK);
    // Starting from 99 shows that the 0 is written by the call and not left over.
    int32_t code = 99;
    EXPECT_EQ(KVX7_GetLastError(&code), KVX7_OK);
    EXPECT_EQ(code, 0);

    // A second refusal puts a code back in the state, so the zero after KVX7_Init can't be the one
    // left by the good read above.
    driver.Reply("%EE!1F\r");
    ASSERT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer, 1), KVX7_ERR_CONTROLLER);
    ASSERT_EQ(KVX7_Init(driver.handle()), KVX7_OK);
    EXPECT_EQ(KVX7_GetLastError(&code), KVX7_OK);
    EXPECT_EQ(code, 0) << "a link export clears it as well";
}

// G is no hexadecimal digit, and the second reply has one digit where two are needed. The result
// is still the controller error; only the code becomes -1, which no pair of hexadecimal digits can
// give.
TEST_F(LastErrorTest, UnconvertibleCodeIsMinusOne) {
    driver.Reply("%EE!G1\r");
    ASSERT_EQ(KVX7_GetOutAll(driver.handle(), buffer, 1), KVX7_ERR_CONTROLLER);
    int32_t code = 0;
    KVX7_GetLastError(&code);
    EXPECT_EQ(code, -1);
    driver.Reply("%EE!1\r");
    ASSERT_EQ(KVX7_GetOutAll(driver.handle(), buffer, 1), KVX7_ERR_CONTROLLER);
    KVX7_GetLastError(&code);
    EXPECT_EQ(code, -1);
}

TEST_F(LastErrorTest, DriverStatusIsTheLastResultItself) {
    // The first FT_Write fails with 17, and that status comes back unchanged. No controller reply
    // was read, so the code is 0.
    driver.Fail("FT_Write", 1, 17);
    EXPECT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer, 1), 17u);
    int32_t code = 99;
    EXPECT_EQ(KVX7_GetLastError(&code), 17u);
    EXPECT_EQ(code, 0);
}

// Each thread that has called reads its own latest call; one that has not reads the latest
// of any thread, as a host of one thread always has.
TEST_F(LastErrorTest, AThreadReadsItsOwnLastCallWhateverOthersDid) {
    driver.Reply("%EE!09\r");
    ASSERT_EQ(KVX7_GetOutAll(driver.handle(), buffer, 1), KVX7_ERR_CONTROLLER);

    KVX7_DWORD otherResult = 99;
    int32_t otherCode = 99;
    std::thread other([&] {
        // The count is 2 because the first FT_Write was made by GetOutAll on the main thread.
        driver.Fail("FT_Write", 2, 17);  // this thread's call fails in the driver
        // Two values of 11 characters each, as in "+001.500000-012.250000", with no room for a
        // terminator.
        char values[22];
        EXPECT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), values, 1), 17u);
        // The state must be read on this thread, before it ends; a read after the join would show
        // the main thread's own result.
        otherResult = KVX7_GetLastError(&otherCode);
    });
    // Joining before the checks fixes the order of the calls and makes the captured results
    // readable here.
    other.join();
    EXPECT_EQ(otherResult, 17u);
    EXPECT_EQ(otherCode, 0);

    int32_t code = 0;
    EXPECT_EQ(KVX7_GetLastError(&code), KVX7_ERR_CONTROLLER) << "this thread's call, not the other's";
    EXPECT_EQ(code, 0x09);

    KVX7_DWORD freshResult = 99;
    int32_t freshCode = 99;
    // The 17 was left by a thread that has already ended, so the shared record must outlive its
    // maker. The main thread's KVX7_GetLastError in between doesn't count as a call, or this
    // thread would see the controller error instead.
    std::thread fresh([&] { freshResult = KVX7_GetLastError(&freshCode); });
    fresh.join();
    EXPECT_EQ(freshResult, 17u) << "a thread that has made no call sees the latest call of any thread";
    EXPECT_EQ(freshCode, 0);
}

}  // namespace
}  // namespace kvx7
