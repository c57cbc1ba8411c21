// Request and reply frames: the block check both ways, error replies, and which error a
// request earns.
#include "model_support.h"

namespace kvx7::model::test {
namespace {

// The tests here send whole request strings to a model controller and compare the whole reply, so
// framing, block check and error choice are tested together. Frame builds a request with a
// matching block check, while hand-written strings supply the broken ones or end in two stars. A
// normal reply repeats the request's code after '$', and an error reply carries '!' and a
// two-digit number. ErrorTest is one parameterised check run over two tables: one of the requests
// each error code answers, and one of requests with several faults.
class FrameTest : public ModelTest {};

TEST_F(FrameTest, TheFrameHelpersMatchTheProtocolExamples) {
    // The block check is the XOR of every character before it, as two upper-case hex digits. Here
    // "%EE#" gives 06, 'R' makes it 54, the two 'M's cancel out and '1' makes it 65.
    EXPECT_EQ(Frame("RMM", '1'), "%EE#RMM165\r");
    EXPECT_EQ(Frame("WMM", '2', "00001"), "%EE#WMM20000152\r");
    EXPECT_EQ(Frame("WMK", '3', "+001.500000"), "%EE#WMK3+001.50000055\r");
    EXPECT_EQ(Frame("RMA", '5'), "%EE#RMA56D\r");
    EXPECT_EQ(Frame("RMB", '5'), "%EE#RMB56E\r");
    EXPECT_EQ(Frame("RDL", '4'), "%EE#RDL468\r");
}

TEST_F(FrameTest, ARequestWithBccGetsAReplyWithBcc) {
    const std::string reply = controller_.Answer("%EE#RMM165\r");
    // The reply's check is computed over its own text, so the '$' and the data give it other
    // digits than the request had. The length is 7 characters of header and code, 5 of data, 2 of
    // check and the carriage return, 15 in all.
    EXPECT_EQ(reply, "%EE$RMM00000" + Bcc("%EE$RMM00000") + "\r");
    EXPECT_EQ(reply.size(), 15u);
    // An accepted write is answered with its code alone, without unit or data.
    EXPECT_EQ(controller_.Answer("%EE#WMM20000152\r"), "%EE$WMM" + Bcc("%EE$WMM") + "\r");
}

TEST_F(FrameTest, ARequestWithStarsGetsAReplyWithStars) {
    EXPECT_EQ(controller_.Answer("%EE#RMM1**\r"), "%EE$RMM00000**\r");
    EXPECT_EQ(controller_.Answer("%EE#WMM200001**\r"), "%EE$WMM**\r");
    // Reads back what the starred write above stored in unit 2, which shows that a request without
    // a computed check is carried out and not just acknowledged.
    EXPECT_EQ(controller_.Answer("%EE#RMM2**\r"), "%EE$RMM00001**\r");
    EXPECT_EQ(controller_.Answer("%EE#RXX0**\r"), "%EE!03**\r");
}

TEST_F(FrameTest, ReplyLengthsOfEachDataForm) {
    struct Case {
        const char* code;
        char unit;
        std::size_t length;
    };
    // Each length is the data plus 10 for header, code, check and carriage return. RAV has 5
    // digits and RMK a sign, a point and 9 digits, so 21. RMA holds two such values, 22 + 10 = 32,
    // and RMB adds 6 state digits to each, 2 × 17 + 10 = 44.
    for (const Case& c : {Case{"RAV", '3', 15}, Case{"RMK", '4', 21}, Case{"RDL", '3', 21}, Case{"RTL", '5', 21},
                          Case{"RMA", '5', 32}, Case{"RMB", '5', 44}, Case{"RMD", '3', 21}}) {
        EXPECT_EQ(Send(c.code, c.unit).size(), c.length) << c.code;
    }
    EXPECT_EQ(Send("WAV", '3', "00003").size(), 10u);
    EXPECT_EQ(Send("WMK", '3', "+001.500000").size(), 10u);
    EXPECT_EQ(Send("WTL", '5', "+0000000005").size(), 10u);
}

// Each error code with requests that earn it.
struct Refused {
    // The complete request as sent, with check and carriage return where the case has them.
    std::string request;
    uint8_t error;
};

class ErrorTest : public ModelTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(ErrorTest, IsAnsweredWithItsErrorCode) {
    const Refused& c = GetParam();
    // ErrorReply ends in a computed check, so a request ending in two stars does not belong in
    // these tables; its reply would end in stars too.
    EXPECT_EQ(controller_.Answer(c.request), ErrorReply(c.error)) << c.request;
}

// Lowers just the two check digits, which stand before the final carriage return. The frame must
// have at least three characters, or size() - 3 wraps round. It must also have a letter in its
// check: RMA to unit 5 has "6D", which becomes "6d", while "65" would stay valid.
std::string WithLowerCaseBcc(const std::string& frame) {
    std::string spoiled = frame;
    for (std::size_t i = spoiled.size() - 3; i < spoiled.size() - 1; ++i) {
        spoiled[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(spoiled[i])));
    }
    return spoiled;
}

// Requests built by Frame have a matching check, so they get past the first two stages and fail on
// what their group is about. Several stand just past a limit: +000.099999 is a millionth under the
// accepted 0.1, and 96001 is one point beyond the last. Range writes two five-digit point numbers,
// so a range of 1 to 2 needs two values after it and is malformed with one.
INSTANTIATE_TEST_SUITE_P(
    EveryCode, ErrorTest,
    ::testing::Values(
        // Not a request frame.
        Refused{"", kErrorFrame}, Refused{"\r", kErrorFrame}, Refused{"%EE#RMM1\r", kErrorFrame},
        Refused{"%EE$RMM165\r", kErrorFrame}, Refused{"%EE#RMM165", kErrorFrame}, Refused{"XEE#RMM1" + Bcc("XEE#RMM1") + "\r", kErrorFrame},
        // BCC: wrong, or the right digits in lower case.
        Refused{"%EE#RMM100\r", kErrorBcc}, Refused{"%EE#RMM1*5\r", kErrorBcc}, Refused{WithLowerCaseBcc(Frame("RMA", '5')), kErrorBcc},
        // No such code.
        Refused{Frame("RXX", '0'), kErrorUnknownCode}, Refused{Frame("XMM", '1'), kErrorUnknownCode},
        Refused{Frame("rMM", '1'), kErrorUnknownCode}, Refused{Frame("RM?", '1'), kErrorUnknownCode},
        // A code sent to a unit it does not belong to.
        Refused{Frame("RMM", '0'), kErrorWrongUnit}, Refused{Frame("RMM", '3'), kErrorWrongUnit},
        Refused{Frame("RAV", '1'), kErrorWrongUnit}, Refused{Frame("RAV", '5'), kErrorWrongUnit},
        Refused{Frame("RSP", '0'), kErrorWrongUnit}, Refused{Frame("RSA", '5'), kErrorWrongUnit},
        Refused{Frame("RMA", '0'), kErrorWrongUnit}, Refused{Frame("RHZ", '5', Range(1, 1)), kErrorWrongUnit},
        Refused{Frame("RLA", '5', Range(1, 1)), kErrorWrongUnit}, Refused{Frame("RRA", '5'), kErrorWrongUnit},
        Refused{Frame("RMM", '6'), kErrorWrongUnit}, Refused{Frame("RAV", 'A'), kErrorWrongUnit},
        // Data of the wrong length or shape.
        Refused{Frame("WMM", '1', "0001"), kErrorMalformedData}, Refused{Frame("WMM", '1', "000001"), kErrorMalformedData},
        Refused{Frame("WMM", '1', "0000A"), kErrorMalformedData}, Refused{Frame("WMM", '1', "+0001"), kErrorMalformedData},
        Refused{Frame("WMM", '1', ""), kErrorMalformedData}, Refused{Frame("RMM", '1', "1"), kErrorMalformedData},
        Refused{Frame("WMK", '3', "+1.50000000"), kErrorMalformedData}, Refused{Frame("WMK", '3', "001.5000000"), kErrorMalformedData},
        Refused{Frame("WMK", '3', "+001,500000"), kErrorMalformedData}, Refused{Frame("WMK", '3', "+001.50000"), kErrorMalformedData},
        Refused{Frame("WDL", '3', "+12345"), kErrorMalformedData}, Refused{Frame("WDL", '3', "00000000001"), kErrorMalformedData},
        Refused{Frame("RMA", '5', "0"), kErrorMalformedData}, Refused{Frame("RHZ", '0', "000010000"), kErrorMalformedData},
        Refused{Frame("RHZ", '0', "00001 0001"), kErrorMalformedData}, Refused{Frame("RHZ", '0', Range(1, 1) + "0"), kErrorMalformedData},
        Refused{Frame("WHZ", '0', Range(1, 2) + "+001.000000"), kErrorMalformedData},
        Refused{Frame("WHZ", '0', Range(1, 1) + "+001.00000X"), kErrorMalformedData},
        Refused{Frame("RLA", '3', Range(1, 1) + "0"), kErrorMalformedData}, Refused{Frame("RLC", '4', ""), kErrorMalformedData},
        // A value or point range beyond the limits.
        Refused{Frame("WMM", '1', "00002"), kErrorOutOfRange}, Refused{Frame("WMK", '3', "+000.099999"), kErrorOutOfRange},
        Refused{Frame("WDL", '4', "+0010000001"), kErrorOutOfRange}, Refused{Frame("WDL", '4', "-0000000001"), kErrorOutOfRange},
        Refused{Frame("RHZ", '0', Range(0, 1)), kErrorOutOfRange}, Refused{Frame("RHZ", '0', Range(1, 96001)), kErrorOutOfRange},
        Refused{Frame("RHZ", '0', Range(3, 2)), kErrorOutOfRange}, Refused{Frame("RLA", '3', Range(0, 1)), kErrorOutOfRange},
        Refused{Frame("RLB", '3', Range(2, 1)), kErrorOutOfRange},
        // Reads of write-only commands, writes of read-only ones.
        Refused{Frame("RCE", '1'), kErrorNotReadable}, Refused{Frame("RAS", '3'), kErrorNotReadable},
        Refused{Frame("ROC", '0'), kErrorNotReadable}, Refused{Frame("RWR", '0'), kErrorNotReadable},
        Refused{Frame("WID", '1', "00001"), kErrorNotWritable}, Refused{Frame("WMD", '3', "+000.000000"), kErrorNotWritable},
        Refused{Frame("WOA", '3', "00000"), kErrorNotWritable}, Refused{Frame("WMA", '5'), kErrorNotWritable},
        Refused{Frame("WTS", '4', "00000"), kErrorNotWritable}, Refused{Frame("WLA", '3', Range(1, 1)), kErrorNotWritable},
        // Buffered data that was never recorded.
        Refused{Frame("RLA", '3', Range(1, 1)), kErrorNotRecorded}, Refused{Frame("RLC", '4', Range(99999, 99999)), kErrorNotRecorded}));

// When a request has several faults, the first in frame, BCC, code, direction, unit, shape,
// limits order decides.
INSTANTIATE_TEST_SUITE_P(
    FirstFaultDecides, ErrorTest,
    ::testing::Values(Refused{"%EE#RXX000\r", kErrorBcc},                                 // BCC before code
                      Refused{Frame("RXX", '9'), kErrorUnknownCode},                      // code before unit
                      Refused{Frame("RCE", '0'), kErrorNotReadable},                      // direction before unit
                      Refused{Frame("WID", '3', "x"), kErrorNotWritable},                 // direction before shape
                      Refused{Frame("WAV", '1', "x"), kErrorWrongUnit},                   // unit before shape
                      Refused{Frame("WHZ", '0', Range(0, 1) + "x"), kErrorOutOfRange},    // range before value shape
                      Refused{Frame("RLA", '3', Range(2, 1)), kErrorOutOfRange}));        // limits before recorded

TEST_F(FrameTest, AnErrorReplyToARequestWithStarsHasStars) {
    EXPECT_EQ(controller_.Answer("%EE#WMM100002**\r"), "%EE!06**\r");
    EXPECT_EQ(controller_.Answer("%EE#RMM1\r"), "%EE!01" + Bcc("%EE!01") + "\r");  // too short to say, so with a BCC
    // The unit is missing, so the frame is refused as too short, yet the stars at its end still
    // decide how the reply ends.
    EXPECT_EQ(controller_.Answer("%EE#RMM**\r"), "%EE!01**\r");
}

TEST_F(FrameTest, ARefusedWriteChangesNothing) {
    // Seven differs from the default of 0, so a refused write that stored its value or reset the
    // setting would show in the last read.
    WriteInt("WAV", '3', 7);
    EXPECT_EQ(Refusal("WAV", '3', "00017"), kErrorOutOfRange);
    EXPECT_EQ(Refusal("WAV", '3', "0001"), kErrorMalformedData);
    // The value 00005 is valid and the true check would be 40, so the wrong check alone must keep
    // it from being stored.
    EXPECT_EQ(controller_.Answer("%EE#WAV30000500\r"), ErrorReply(kErrorBcc));
    EXPECT_EQ(Read("RAV", '3'), "00007");
}

}  // namespace
}  // namespace kvx7::model::test
