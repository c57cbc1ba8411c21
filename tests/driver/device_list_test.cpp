// The driver's list of virtual controllers as FTD2XX_VIRTUAL gives it, and the port a
// virtual controller presents: timeouts, purge, queue counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_list.h"
#include "frame_trace.h"
#include "virtual_port.h"

namespace ftd2xx {
namespace {

using kvx7::model::Fault;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Checks how the driver turns the text of its device lists into entries and error messages, then
// talks to one virtual port as a host would. The parser tests pass a list to ParseVirtualDevices
// or ParsePortDevices and look at both results: the devices returned and the errors appended. The
// port tests share a fixture whose Send and Read expect FT_OK from each transfer, so a test deals
// just with the bytes and the queue counts.
std::vector<std::string> Serials(const std::vector<DeviceEntry>& devices) {
    std::vector<std::string> serials;
    for (const DeviceEntry& device : devices) {
        serials.push_back(device.serial);
    }
    return serials;
}

// The enumerator's value is the bit position, so a set of faults compares as one mask: bcc+cut is
// the OR of two bits.
constexpr uint32_t Bit(Fault fault) { return 1u << static_cast<unsigned>(fault); }

TEST(VirtualDevices, ListedInOrderWithTheirOptions) {
    std::vector<std::string> errors;
    // Commas part the entries, colons the options of one entry, and plus signs the faults of one
    // option. SIM00001 has no options and so shows the defaults: seed 1, pacing off.
    const auto devices = ParseVirtualDevices("SIM00001,SIM2:seed=7:pacing=on,X:faults=bcc+cut:every=5:silent=2:faultseed=9,Y:faults=error:chance=0.25", errors);
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_THAT(Serials(devices), ElementsAre("SIM00001", "SIM2", "X", "Y"));
    EXPECT_EQ(devices[0].options.controller.seed, 1u);
    EXPECT_FALSE(devices[0].options.pacing);
    EXPECT_EQ(devices[1].options.controller.seed, 7u);
    EXPECT_TRUE(devices[1].options.pacing);
    EXPECT_EQ(devices[2].options.faults.kinds, Bit(Fault::CorruptBcc) | Bit(Fault::Cut));
    EXPECT_EQ(devices[2].options.faults.every, 5u);
    EXPECT_EQ(devices[2].options.faults.silentExchanges, 2u);
    EXPECT_EQ(devices[2].options.faults.seed, 9u);
    EXPECT_EQ(devices[3].options.faults.kinds, Bit(Fault::ErrorReply));
    EXPECT_EQ(devices[3].options.faults.probability, 0.25);
}

TEST(VirtualDevices, EveryFaultKindHasAName) {
    std::vector<std::string> errors;
    // every=1 is needed here: faults without every= or chance= are refused, as the bad entries
    // below show.
    const auto devices = ParseVirtualDevices("A:faults=bcc+drop+cut+silent+garbage+error:every=1", errors);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].options.faults.kinds, Bit(Fault::CorruptBcc) | Bit(Fault::Drop) | Bit(Fault::Cut) | Bit(Fault::Silent) |
                                                   Bit(Fault::Garbage) | Bit(Fault::ErrorReply));
}

struct BadEntry {
    const char* value;
    const char* reason;
};

class BadEntryTest : public ::testing::TestWithParam<BadEntry> {};

TEST_P(BadEntryTest, ListsNoDeviceFromItAndSaysWhy) {
    std::vector<std::string> errors;
    // The bad entry stands between two good ones, so the test also proves that parsing goes on
    // after an error and keeps the order.
    const auto devices = ParseVirtualDevices(std::string("GOOD1,") + GetParam().value + ",GOOD2", errors);
    EXPECT_THAT(Serials(devices), ElementsAre("GOOD1", "GOOD2"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr(GetParam().reason));
}

// The empty value makes "GOOD1,,GOOD2": an empty entry between commas is an error, while a wholly
// empty list is not. The value "GOOD1" is well formed and fails just because the entry before it
// has the same serial number.
INSTANTIATE_TEST_SUITE_P(Entries, BadEntryTest,
                         ::testing::Values(BadEntry{"", "serial number"}, BadEntry{"SIM 1", "serial number"},
                                           BadEntry{"SIM0000000000000001", "serial number"}, BadEntry{"GOOD1", "twice"},
                                           BadEntry{"S:seed=x", "bad value 'x' for seed"}, BadEntry{"S:seed=-1", "for seed"},
                                           BadEntry{"S:pacing=yes", "for pacing"}, BadEntry{"S:faults=fire:every=1", "for faults"},
                                           BadEntry{"S:chance=1.5:faults=bcc", "for chance"}, BadEntry{"S:colour=red", "unknown option 'colour'"},
                                           BadEntry{"S:seed", "has no '='"}, BadEntry{"S:faults=bcc", "without every= or chance="},
                                           BadEntry{"S:silent=0:faults=silent:every=1", "for silent"}));

TEST(VirtualDevices, NothingListedForAnEmptyValue) {
    std::vector<std::string> errors;
    EXPECT_THAT(ParseVirtualDevices("", errors), IsEmpty());
    EXPECT_THAT(errors, IsEmpty());
}

TEST(PortDevices, SerialNumbersAndPaths) {
    std::vector<std::string> errors;
    const auto devices = ParsePortDevices("SER0001=/dev/pts/5,SER0002=/dev/ttyS0", errors);
    EXPECT_THAT(errors, IsEmpty());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].serial, "SER0001");
    EXPECT_EQ(devices[0].path, "/dev/pts/5");
    EXPECT_EQ(devices[1].path, "/dev/ttyS0");
}

TEST(PortDevices, BadEntriesListNoDevice) {
    std::vector<std::string> errors;
    // The five errors are B without '=', C with an empty path, D with a path that does not start
    // at the root, the second A, and a name with a space. The first A keeps its place.
    const auto devices = ParsePortDevices("A=/dev/a,B,C=,D=dev/d,A=/dev/x,bad name=/dev/e,E=/dev/e", errors);
    EXPECT_THAT(Serials(devices), ElementsAre("A", "E"));
    EXPECT_EQ(errors.size(), 5u);
}

TEST(FrameTrace, ShowsPrintableBytesAsTextAndTheRestInHex) {
    EXPECT_EQ(ShowBytes(std::string("%EE#RMM165\r", 11)), "%EE#RMM165<0D>");
    // The length is passed because the text starts with a zero byte, which would otherwise end it.
    // '<' is printable but shown as <3C>, since it opens the hex notation and would be ambiguous
    // as itself.
    EXPECT_EQ(ShowBytes(std::string("\x00\xff<a", 4)), "<00><FF><3C>a");
}

class VirtualPortTest : public ::testing::Test {
protected:
    VirtualPort port{"T1", VirtualOptions{}};
    // A short read is still FT_OK; the string is cut to the bytes that arrived, so its size tells
    // how many there were.
    std::string Read(uint32_t count) {
        std::string bytes(count, '\0');
        uint32_t received = 0;
        EXPECT_EQ(port.Read(bytes.data(), count, received), FT_OK);
        bytes.resize(received);
        return bytes;
    }
    void Send(const std::string& bytes) {
        uint32_t written = 0;
        ASSERT_EQ(port.Write(bytes.data(), static_cast<uint32_t>(bytes.size()), written), FT_OK);
        EXPECT_EQ(written, bytes.size());
    }
};

TEST_F(VirtualPortTest, AnswersEachCompleteRequest) {
    Send("%EE#RMM1");
    // The counts start at 9 so that a call which did not write them would show.
    uint32_t rx = 9, tx = 9, events = 9;
    ASSERT_EQ(port.GetStatus(rx, tx, events), FT_OK);
    EXPECT_EQ(rx, 0u) << "no answer before the CR";
    Send("**\r");
    ASSERT_EQ(port.GetStatus(rx, tx, events), FT_OK);
    // 15 bytes are 7 of "%EE$RMM", 5 of value and 3 of "**" with the CR.
    EXPECT_EQ(rx, 15u);
    EXPECT_EQ(tx, 0u);
    const std::string reply = Read(100);
    EXPECT_EQ(reply.size(), 15u);
    EXPECT_EQ(reply.substr(0, 7), "%EE$RMM");
    EXPECT_EQ(reply.substr(12), "**\r");
}

TEST_F(VirtualPortTest, ReadReturnsFewerBytesWhenTheTimeoutPasses) {
    // With nothing queued, the read has to end by its timeout. The later read asks for 20 bytes
    // and gets the 15 of the answer.
    ASSERT_EQ(port.SetTimeouts(20, 20), FT_OK);
    EXPECT_EQ(Read(1), "");
    Send("%EE#RMM1**\r");
    EXPECT_EQ(Read(20).size(), 15u);
}

TEST_F(VirtualPortTest, PurgeDiscardsWhatIsPending) {
    Send("%EE#RMM1**\r");
    // Leaves both directions occupied: a whole answer waiting to be read and half a request
    // waiting for its end. Had the half survived the purge, "2**" and the CR would complete it and
    // the answer would start with "%EE$".
    Send("%EE#RMM");
    ASSERT_EQ(port.Purge(FT_PURGE_RX | FT_PURGE_TX), FT_OK);
    EXPECT_EQ(Read(1), "");
    Send("2**\r");  // the half request before the purge is gone: this is no frame
    EXPECT_EQ(Read(4), "%EE!");
}

TEST_F(VirtualPortTest, LineSettings) {
    EXPECT_EQ(port.SetBaudRate(921600), FT_OK);
    EXPECT_NE(port.SetBaudRate(0), FT_OK);
    // In D2XX terms this is 8 data bits, one stop bit and no parity; the next line changes just
    // the data bits, to 5.
    EXPECT_EQ(port.SetDataCharacteristics(8, 0, 0), FT_OK);
    EXPECT_NE(port.SetDataCharacteristics(5, 0, 0), FT_OK);
}

}  // namespace
}  // namespace ftd2xx
