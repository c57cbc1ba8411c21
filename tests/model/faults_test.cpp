// Fault injection: what each kind does to a reply, when faults come (every n-th exchange,
// by chance), and that a seed decides them all.
#include "model_support.h"

#include <map>
#include <vector>

namespace kvx7::model::test {
namespace {

// Passes fixed replies through a FaultInjector and checks what Apply returns and which fault
// last() then names. The options are, in order, a bit mask of allowed kinds, n for spoiling every
// n-th exchange, a chance per exchange, the number of exchanges a silence lasts, and the seed.
// With n at 1 every exchange is spoiled; with n at 0 only the chance decides. Apply's second
// argument is true for replies with a BCC and false for those with "**". Since last() describes
// the latest Apply, it has to be read before the next one.
uint32_t Bit(Fault fault) { return 1u << static_cast<unsigned>(fault); }

const std::string kReply = NormalReply("RMD", "+001.250000");             // with a BCC
const std::string kStarReply = NormalReply("RMD", "+001.250000", false);  // with "**"

// Lower case is left out on purpose of the check: a spoiled BCC must still look like one, with
// upper-case digits, and only its value may be wrong.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

TEST(FaultTest, WithoutKindsEveryReplyGoesOutUnchanged) {
    // Both n at 1 and a chance of 1.0 call for a fault on every exchange, but with an empty mask
    // there is no kind to apply.
    FaultInjector faults(FaultOptions{0, 1, 1.0, 3, 1});
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(faults.Apply(kReply, true), kReply);
        EXPECT_EQ(faults.last(), Fault::None);
    }
}

TEST(FaultTest, CorruptBccChangesOneBccCharacter) {
    FaultInjector faults(FaultOptions{Bit(Fault::CorruptBcc), 1, 0.0, 3, 7});
    for (int i = 0; i < 50; ++i) {
        const std::string spoiled = faults.Apply(kReply, true);
        EXPECT_EQ(faults.last(), Fault::CorruptBcc);
        ASSERT_EQ(spoiled.size(), kReply.size());
        EXPECT_EQ(spoiled.substr(0, kReply.size() - 3), kReply.substr(0, kReply.size() - 3));
        EXPECT_EQ(spoiled.back(), '\r');
        // Adds two comparisons, so 1 means that exactly one of the two BCC characters differs.
        const int changed = (spoiled[kReply.size() - 3] != kReply[kReply.size() - 3]) + (spoiled[kReply.size() - 2] != kReply[kReply.size() - 2]);
        EXPECT_EQ(changed, 1) << spoiled;
        EXPECT_TRUE(IsHexDigit(spoiled[kReply.size() - 3]) && IsHexDigit(spoiled[kReply.size() - 2])) << spoiled;
    }
}

TEST(FaultTest, CorruptBccGivesAStarReplyABcc) {
    FaultInjector faults(FaultOptions{Bit(Fault::CorruptBcc), 1, 0.0, 3, 1});
    // There is no BCC to spoil in a "**" reply. The fault puts the correct one in its place, so
    // the reply is wrong only in having a form that was not asked for.
    EXPECT_EQ(faults.Apply(kStarReply, false), kReply);
}

TEST(FaultTest, DropSendsNothing) {
    FaultInjector faults(FaultOptions{Bit(Fault::Drop), 1, 0.0, 3, 1});
    EXPECT_EQ(faults.Apply(kReply, true), "");
    EXPECT_EQ(faults.last(), Fault::Drop);
}

TEST(FaultTest, CutSendsALeadingPartWithoutTheCr) {
    FaultInjector faults(FaultOptions{Bit(Fault::Cut), 1, 0.0, 3, 3});
    std::map<std::size_t, int> lengths;
    // The reply has 21 characters, so cuts of 1 to 20 are possible. 200 draws are plenty to meet
    // all of them, and the fixed seed makes the outcome repeatable.
    for (int i = 0; i < 200; ++i) {
        const std::string cut = faults.Apply(kReply, true);
        EXPECT_EQ(faults.last(), Fault::Cut);
        ASSERT_GE(cut.size(), 1u);
        ASSERT_LT(cut.size(), kReply.size());
        EXPECT_EQ(cut, kReply.substr(0, cut.size()));
        ++lengths[cut.size()];
    }
    EXPECT_EQ(lengths.size(), kReply.size() - 1);  // every length from 1 to all but the CR
}

TEST(FaultTest, SilentSwallowsThisAndTheFollowingExchanges) {
    // The silence begins at exchange 5 and lasts three, 5 to 7. Swallowed exchanges still count
    // towards n, so the next one falls on 10 and not on 12.
    FaultInjector faults(FaultOptions{Bit(Fault::Silent), 5, 0.0, 3, 1});
    std::vector<Fault> seen;
    for (int i = 1; i <= 10; ++i) {
        const std::string out = faults.Apply(kReply, true);
        seen.push_back(faults.last());
        EXPECT_EQ(out, faults.last() == Fault::None ? kReply : "") << i;
    }
    const std::vector<Fault> expected = {Fault::None,   Fault::None,   Fault::None, Fault::None, Fault::Silent,
                                         Fault::Silent, Fault::Silent, Fault::None, Fault::None, Fault::Silent};
    EXPECT_EQ(seen, expected);
}

TEST(FaultTest, GarbageComesBeforeTheReplyAndHoldsNoCr) {
    FaultInjector faults(FaultOptions{Bit(Fault::Garbage), 1, 0.0, 3, 9});
    for (int i = 0; i < 100; ++i) {
        const std::string out = faults.Apply(kReply, true);
        EXPECT_EQ(faults.last(), Fault::Garbage);
        ASSERT_GT(out.size(), kReply.size());
        EXPECT_EQ(out.substr(out.size() - kReply.size()), kReply);
        // A CR ends a reply. One inside the garbage would split it off, and the reader would then
        // find the real reply intact.
        EXPECT_EQ(out.substr(0, out.size() - kReply.size()).find('\r'), std::string::npos);
    }
}

TEST(FaultTest, AnInjectedErrorReplyHasTheRequestsForm) {
    FaultInjector faults(FaultOptions{Bit(Fault::ErrorReply), 1, 0.0, 3, 1});
    EXPECT_EQ(faults.Apply(kReply, true), ErrorReply(kErrorInjected));
    EXPECT_EQ(faults.Apply(kStarReply, false), "%EE!7F**\r");
    EXPECT_EQ(faults.last(), Fault::ErrorReply);
}

TEST(FaultTest, EveryNthExchangeIsSpoiled) {
    FaultInjector faults(FaultOptions{Bit(Fault::Drop), 3, 0.0, 3, 1});
    for (int i = 1; i <= 12; ++i) {
        const bool third = i % 3 == 0;
        EXPECT_EQ(faults.Apply(kReply, true), third ? "" : kReply) << i;
        EXPECT_EQ(faults.last(), third ? Fault::Drop : Fault::None) << i;
    }
}

TEST(FaultTest, ChanceSpoilsThatShareOfExchanges) {
    for (const double probability : {0.0, 0.25, 0.5, 1.0}) {
        FaultInjector faults(FaultOptions{Bit(Fault::Drop), 0, probability, 3, 11});
        int dropped = 0;
        for (int i = 0; i < 4000; ++i) {
            dropped += faults.Apply(kReply, true).empty() ? 1 : 0;
        }
        // At a chance of 0.5 the standard deviation is about 32 drops in 4000, so a margin of 200
        // fails only if the rate is really off.
        EXPECT_NEAR(dropped, probability * 4000, 200) << probability;
    }
}

std::vector<std::string> Outputs(const FaultOptions& options) {
    FaultInjector faults(options);
    std::vector<std::string> out;
    for (int i = 0; i < 300; ++i) {
        // Adds the kind of fault as a character, because Drop and Silent both give an empty string
        // and would otherwise look alike.
        out.push_back(faults.Apply(i % 2 == 0 ? kReply : kStarReply, i % 2 == 0) + static_cast<char>('0' + static_cast<int>(faults.last())));
    }
    return out;
}

TEST(FaultTest, ASeedDecidesKindsChancesAndBytes) {
    const uint32_t all = Bit(Fault::CorruptBcc) | Bit(Fault::Drop) | Bit(Fault::Cut) | Bit(Fault::Silent) | Bit(Fault::Garbage) |
                         Bit(Fault::ErrorReply);
    const FaultOptions options{all, 0, 0.4, 2, 42};
    // Outputs builds a new injector on every call, so equal lists mean that the options alone
    // decide the sequence.
    EXPECT_EQ(Outputs(options), Outputs(options));
    FaultOptions other = options;
    other.seed = 43;
    EXPECT_NE(Outputs(options), Outputs(other));
}

TEST(FaultTest, KindsAreDrawnAmongThoseAllowed) {
    // Silent is not among the kinds here: it runs on into later exchanges and would upset the even
    // shares of about 300.
    const uint32_t allowed = Bit(Fault::Drop) | Bit(Fault::Cut) | Bit(Fault::Garbage);
    FaultInjector faults(FaultOptions{allowed, 1, 0.0, 3, 5});
    std::map<Fault, int> counts;
    for (int i = 0; i < 900; ++i) {
        faults.Apply(kReply, true);
        ++counts[faults.last()];
    }
    // Three entries also rule out Fault::None, which would add a fourth.
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [fault, count] : counts) {
        EXPECT_NE(allowed & Bit(fault), 0u);
        EXPECT_NEAR(count, 300, 75);
    }
}

TEST(FaultTest, SpoilsTheRepliesOfAController) {
    ManualClock clock;
    Controller controller(ControllerOptions{}, clock);
    FaultInjector faults(FaultOptions{Bit(Fault::ErrorReply), 2, 0.0, 3, 1});
    EXPECT_EQ(faults.Apply(controller.Answer(Frame("RAV", '3')), true), NormalReply("RAV", "00000"));
    // The second exchange is the one spoiled. Its request carried no BCC, so the injected error
    // replaces the controller's answer in the "**" form.
    EXPECT_EQ(faults.Apply(controller.Answer(Frame("RAV", '3', "", false)), false), "%EE!7F**\r");
}

}  // namespace
}  // namespace kvx7::model::test
