// Saved memories: what the text holds, that only a save (WWR) or an initialisation (WIN)
// changes it, that it loads back into another controller, and that any bad text is refused
// whole.
#include "model_support.h"

namespace kvx7::model::test {
namespace {

// A controller holds two sets of settings, those it runs with and those it keeps, and these tests
// follow values between them. Ordinary writes reach the running set, WWR copies a chosen part of
// it to the kept set, and WIN resets a chosen part of both. SaveMemories turns the kept set into
// text, and LoadMemories replaces both sets from such a text or refuses it and leaves both alone.
// HasLine matches whole lines by putting a line break on either side, so "active 0" is not found
// in "active 00", and the text's last line must end in a break.
bool HasLine(const std::string& text, const std::string& line) { return ("\n" + text).find("\n" + line + "\n") != std::string::npos; }

class MemoriesTest : public ModelTest {};

TEST_F(MemoriesTest, TheTextHoldsEverySettingOfEveryMemory) {
    const std::string text = controller_.SaveMemories();
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // first two lines and their order.
    EXPECT_EQ(text.rfind("kvx7-memories 1\nactive 00\n", 0), 0u);
    for (const char* line : {"system RSS 00001", "system RSA 00000", "system RNY 00000", "limit RHZ 00001 96000 +000.500000",
                             "limit RLY 00001 96000 -000.800000", "memory 00 1 RTH 00100", "memory 00 2 RCA +000.000000",
                             "memory 00 3 RMK +001.000000", "memory 07 4 RLL -010.000000", "memory 15 4 RDL +0000000000",
                             "memory 15 5 RBC 01000", "memory 15 5 RTL +0000000000", "memory 03 3 RTR 00000"}) {
        // Settings stand under their read code, after the memory number and unit where they have
        // them. Neighbouring limit points of equal value share one line, so a fresh table is a
        // single run from 1 to 96000.
        EXPECT_TRUE(HasLine(text, line)) << line;
    }
    // States and actions are not settings.
    for (const char* absent : {" RMD ", " RMC ", " RBS ", " RLA ", " RID ", " WCE "}) {
        // The spaces around each code make it match as a whole field.
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
}

TEST_F(MemoriesTest, OnlyASaveChangesWhatIsKept) {
    const std::string fresh = controller_.SaveMemories();
    WriteMicro("WML", '3', 1'500'000);
    WriteInt("WSA", '0', 2);
    // Both writes were accepted, but the text comes from the kept set and so is still the fresh
    // one.
    EXPECT_EQ(controller_.SaveMemories(), fresh);
    WriteInt("WWR", '0', 0);
    const std::string saved = controller_.SaveMemories();
    EXPECT_TRUE(HasLine(saved, "memory 00 3 RML +001.500000"));
    EXPECT_TRUE(HasLine(saved, "system RSA 00000"));  // system settings need WWR 2
}

TEST_F(MemoriesTest, EachSaveValueKeepsItsPart) {
    struct Case {
        int value;
        bool active;
        bool other;
        bool system;
    };
    // Value 0 keeps the active memory, 1 keeps all memories, and 2 keeps the system settings with
    // the active number and the limits, but no memory.
    for (const Case& c : {Case{0, true, false, false}, Case{1, true, true, false}, Case{2, false, false, true}}) {
        SCOPED_TRACE(c.value);
        ManualClock clock;
        // A new controller for each case, since saves add up and an earlier one would hide what
        // this one leaves out.
        Controller controller(ControllerOptions{}, clock);
        // The order matters: WAV writes into whichever memory is active. So 9 goes to memory 04
        // and 3 to memory 02, which is still active when the save comes last.
        for (const std::string& request : {Frame("WMC", '0', "00004"), Frame("WAV", '3', "00009"), Frame("WMC", '0', "00002"),
                                           Frame("WAV", '4', "00003"), Frame("WKG", '0', "00007"),
                                           Frame("WHY", '0', Range(10, 10) + "+042.000000"), Frame("WWR", '0', Digits(c.value, 5))}) {
            controller.Answer(request);
        }
        const std::string text = controller.SaveMemories();
        EXPECT_EQ(HasLine(text, "memory 02 4 RAV 00003"), c.active);
        EXPECT_EQ(HasLine(text, "memory 04 3 RAV 00009"), c.other);
        EXPECT_EQ(HasLine(text, "system RKG 00007"), c.system);
        EXPECT_EQ(HasLine(text, "active 02"), c.system);
        // Point 10 now differs from its neighbours, so it gets a run of its own, from 10 to 10.
        EXPECT_EQ(HasLine(text, "limit RHY 00010 00010 +042.000000"), c.system);
    }
}

// An initialisation is kept: a power cycle after it does not bring back what it reset.
TEST_F(MemoriesTest, EachInitialiseValueResetsItsPartOfWhatIsKept) {
    struct Case {
        int value;
        bool active;  // memory 03, the active one
        bool other;   // memory 05
        bool system;
        bool limits;
    };
    for (const Case& c : {Case{0, true, false, false, false}, Case{1, true, true, false, false}, Case{2, false, false, true, false},
                          Case{3, false, false, false, true}, Case{4, true, true, true, true}}) {
        SCOPED_TRACE(c.value);
        ManualClock clock;
        Controller controller(ControllerOptions{}, clock);
        // Memories 05 and 03, a system setting and one limit point all leave their defaults and
        // are then kept. It takes both saves, as WWR 1 leaves out the system part and WWR 2 the
        // memories. Memory 03 is left active for WIN to act on.
        for (const std::string& request : {Frame("WMC", '0', "00005"), Frame("WAV", '3', "00004"), Frame("WMC", '0', "00003"),
                                           Frame("WAV", '3', "00009"), Frame("WKG", '0', "00007"),
                                           Frame("WHY", '0', Range(10, 10) + "+042.000000"), Frame("WWR", '0', "00001"),
                                           Frame("WWR", '0', "00002")}) {
            // A refused step would leave a default in place, and the checks below would then take
            // it for something WIN had reset.
            ASSERT_EQ(controller.Answer(request).substr(0, 4), "%EE$") << request;
        }
        ASSERT_EQ(controller.Answer(Frame("WIN", '0', Digits(c.value, 5))), NormalReply("WIN", ""));
        const std::string kept = controller.SaveMemories();
        EXPECT_EQ(HasLine(kept, "memory 03 3 RAV 00000"), c.active);
        EXPECT_EQ(HasLine(kept, "memory 05 3 RAV 00000"), c.other);
        EXPECT_EQ(HasLine(kept, "system RKG 00000"), c.system);
        // One run over all points shows that point 10 is back at its default; otherwise the table
        // would be split around it.
        EXPECT_EQ(HasLine(kept, "limit RHY 00001 96000 +000.800000"), c.limits);
        // Resetting the system settings alone leaves the active number at 03; of the five values
        // only 4 takes it back to 00.
        EXPECT_EQ(HasLine(kept, "active 00"), c.value == 4);
        // What the controller runs with went back to the same defaults.
        ManualClock later;
        // A new controller that loads the kept text stands in for the same one switched off and
        // on. If WIN had reset only one of the two sets, the answers below would differ.
        Controller powerCycled(ControllerOptions{}, later);
        ASSERT_TRUE(powerCycled.LoadMemories(kept));
        EXPECT_EQ(powerCycled.Answer(Frame("RAV", '3')), controller.Answer(Frame("RAV", '3')));
        EXPECT_EQ(powerCycled.Answer(Frame("RKG", '0')), controller.Answer(Frame("RKG", '0')));
        EXPECT_EQ(powerCycled.Answer(Frame("RHY", '0', Range(10, 10))), controller.Answer(Frame("RHY", '0', Range(10, 10))));
    }
}

// A host keeping the memories in a file writes it when this count moves.
TEST_F(MemoriesTest, KeptChangesMoveWithEachSaveAndInitialiseOnly) {
    EXPECT_EQ(controller_.KeptChanges(), 0u);
    WriteInt("WAV", '3', 4);
    WriteInt("WMC", '0', 2);
    WriteInt("WSF", '0', 2);
    WriteInt("WCF", '0', 0);
    WriteInt("WOC", '0', 0);
    Write("WHZ", '0', Range(1, 1) + "+001.000000");
    EXPECT_EQ(controller_.KeptChanges(), 0u) << "changes of what the controller runs with only";
    WriteInt("WWR", '0', 0);
    EXPECT_EQ(controller_.KeptChanges(), 1u);
    WriteInt("WIN", '0', 3);
    EXPECT_EQ(controller_.KeptChanges(), 2u);
    // One past the highest value each command takes, 2 for WWR and 4 for WIN.
    EXPECT_EQ(Refusal("WWR", '0', "00003"), kErrorOutOfRange);
    EXPECT_EQ(Refusal("WIN", '0', "00005"), kErrorOutOfRange);
    EXPECT_EQ(Refusal("RWR", '0'), kErrorNotReadable);
    EXPECT_EQ(controller_.KeptChanges(), 2u) << "a refused request changes nothing";
    ASSERT_TRUE(controller_.LoadMemories(controller_.SaveMemories()));
    EXPECT_EQ(controller_.KeptChanges(), 2u) << "what was loaded is what the file holds";
}

TEST_F(MemoriesTest, ASavedTextLoadsIntoAnotherController) {
    // Selected first so that the memory settings below land in memory 06, away from the default
    // memory 00.
    WriteInt("WMC", '0', 6);
    WriteMicro("WHL", '4', -123'456'789);
    WriteInt("WTP", '5', 4321);
    WriteInt("WSS", '0', 0);
    // Two points take two values, one after the other: 1.0 for point 2 and 2.0 for point 3.
    Write("WLZ", '0', Range(2, 3) + "+001.000000+002.000000");
    WriteInt("WWR", '0', 1);
    WriteInt("WWR", '0', 2);
    const std::string text = controller_.SaveMemories();

    ManualClock clock;
    Controller other(ControllerOptions{5}, clock);
    ASSERT_TRUE(other.LoadMemories(text));
    // Saving again must give the same text to the character, even though this controller has
    // another seed.
    EXPECT_EQ(other.SaveMemories(), text);
    // Loaded as at power-on: the controller runs with what was kept.
    EXPECT_EQ(other.Answer(Frame("RMC", '0')), NormalReply("RMC", "00006"));
    EXPECT_EQ(other.Answer(Frame("RHL", '4')), NormalReply("RHL", "-123.456789"));
    EXPECT_EQ(other.Answer(Frame("RTP", '5')), NormalReply("RTP", "04321"));
    EXPECT_EQ(other.Answer(Frame("RSS", '0')), NormalReply("RSS", "00000"));
    // Points 1 and 4 still have the default of -0.5, so the loaded run covers exactly points 2 and
    // 3.
    EXPECT_EQ(other.Answer(Frame("RLZ", '0', Range(1, 4))), NormalReply("RLZ", "-000.500000+001.000000+002.000000-000.500000"));
}

TEST_F(MemoriesTest, WhatATextLeavesOutTakesItsDefault) {
    WriteInt("WAV", '3', 4);
    // The text also mixes in what a hand-edited file may have: carriage returns, a comment, an
    // empty line and a last line without a break. RAV is not mentioned, so the running 4 must give
    // way to 0.
    ASSERT_TRUE(controller_.LoadMemories("kvx7-memories 1\r\n# a comment\r\n\r\nmemory 00 3 RKT 00002\r\nmemory 00 3 RKT 00003"));
    EXPECT_EQ(ReadInt("RKT", '3'), 3);  // the later line wins
    EXPECT_EQ(ReadInt("RAV", '3'), 0);
}

class BadTextTest : public ModelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadTextTest, IsRefusedAndChangesNothing) {
    // Written and then saved so that both sets hold a 4, which neither the defaults nor a partly
    // applied text would leave there.
    WriteInt("WAV", '3', 4);
    WriteInt("WWR", '0', 0);
    const std::string before = controller_.SaveMemories();
    EXPECT_FALSE(controller_.LoadMemories(GetParam()));
    EXPECT_EQ(controller_.SaveMemories(), before);
    EXPECT_EQ(ReadInt("RAV", '3'), 4);
}

// Most texts start with a valid first line so that the fault after it is what gets them refused.
// The one ending in "broken" has a good line before the bad one, and that good line must not take
// effect either. Field widths are fixed, so "active 1", a value of "17" and a double space are all
// refused. A setting is also refused under the wrong heading, such as RSA in a memory or RAV among
// the system settings.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadTextTest,
    ::testing::Values("", "memory 00 3 RAV 00001\n", "kvx7-memories 2\n", "KVX7-MEMORIES 1\n",
                      "kvx7-memories 1\nsomething 00\n", "kvx7-memories 1\nmemory 00 3 RAV 00001\nbroken",
                      "kvx7-memories 1\nactive 16\n", "kvx7-memories 1\nactive 1\n",
                      "kvx7-memories 1\nmemory 16 3 RAV 00001\n", "kvx7-memories 1\nmemory 00 6 RAV 00001\n",
                      "kvx7-memories 1\nmemory 00 1 RAV 00001\n",        // RAV is no head setting
                      "kvx7-memories 1\nmemory 00 3 RAV 00017\n",        // beyond its limits
                      "kvx7-memories 1\nmemory 00 3 RAV 17\n", "kvx7-memories 1\nmemory 00 3 WAV 00001\n",
                      "kvx7-memories 1\nmemory 00 3 RMD +000.000000\n",  // a state
                      "kvx7-memories 1\nmemory 00 0 RSA 00001\n", "kvx7-memories 1\nsystem RMC 00001\n",
                      "kvx7-memories 1\nsystem RAV 00001\n", "kvx7-memories 1\nsystem RSA 00001 00001\n",
                      "kvx7-memories 1\nmemory 00  3 RAV 00001\n", "kvx7-memories 1\nmemory 00 3 RML +1.5\n",
                      "kvx7-memories 1\nlimit RHZ 00000 00010 +001.000000\n", "kvx7-memories 1\nlimit RHZ 00010 00009 +001.000000\n",
                      "kvx7-memories 1\nlimit RHZ 00001 96001 +001.000000\n", "kvx7-memories 1\nlimit RLA 00001 00001 +001.000000\n",
                      "kvx7-memories 1\nlimit RHZ 00001 00001 1.000000\n"));

}  // namespace
}  // namespace kvx7::model::test
