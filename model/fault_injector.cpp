/*
 * Turns steady time into the model's microsecond clock and spoils replies by a repeatable
 * pseudo-random sequence. Apply counts the exchange, honours a running silence, decides whether to
 * inject, picks a kind and then edits the reply. The draws share one state seeded from the
 * options, so adding, removing or reordering a draw changes every later fault for a given seed.
 */
#include <bit>
#include <chrono>

#include "controller_model.h"
#include "output_signal.h"
#include "wire_text.h"

namespace kvx7::model {

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr uint32_t kKnownKinds = (1u << (static_cast<unsigned>(Fault::ErrorReply) + 1)) - 2;  // every kind but None

uint64_t SteadyMicroseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

}  // namespace

SteadyClock::SteadyClock() : origin_(SteadyMicroseconds()) {}

uint64_t SteadyClock::Microseconds() const { return SteadyMicroseconds() - origin_; }

FaultInjector::FaultInjector(const FaultOptions& options) : options_(options), state_(options.seed) {}

std::string FaultInjector::Apply(std::string reply, bool bcc) {
    // The splitmix64 sequence of the seed.
    auto next = [this] {
        const uint64_t value = Mix(state_);
        state_ += kGolden;
        return value;
    };
    ++exchanges_;
    last_ = Fault::None;
    // Tested before anything is drawn: a silenced exchange leaves the random state alone, and a
    // multiple of `every` that falls inside the silence injects nothing more.
    if (silentLeft_ > 0) {
        --silentLeft_;
        last_ = Fault::Silent;
        return {};
    }
    const uint32_t kinds = options_.kinds & kKnownKinds;
    if (kinds == 0) {
        return reply;
    }
    bool inject = options_.every != 0 && exchanges_ % options_.every == 0;
    if (options_.probability > 0.0) {
        // The top 53 bits become a fraction in [0, 1), so a probability of 1.0 injects every time.
        // The draw is made even when `every` has already chosen this exchange.
        const double chance = static_cast<double>(next() >> 11) * 0x1.0p-53;
        inject = inject || chance < options_.probability;
    }
    if (!inject) {
        return reply;
    }
    // The kind: one of those allowed, each as likely.
    uint32_t pick = static_cast<uint32_t>(next() % static_cast<uint64_t>(std::popcount(kinds)));
    uint32_t bits = kinds;
    // Each step clears the lowest set bit, leaving the picked kind lowest. With kinds 0x16 and
    // pick 2: 0x16, 0x14, 0x10, whose bit 4 is Fault::Silent.
    while (pick-- > 0) {
        bits &= bits - 1;
    }
    last_ = static_cast<Fault>(std::countr_zero(bits));

    switch (last_) {
        case Fault::CorruptBcc: {
            if (reply.size() < 3) {
                last_ = Fault::None;  // no BCC field to spoil
                break;
            }
            const std::size_t at = reply.size() - 3;
            if (reply.compare(at, 2, "**") == 0) {
                std::string check;
                wire::AppendHex(check, wire::Xor(std::string_view(reply).substr(0, at)));
                reply.replace(at, 2, check);
            } else {
                // Another hexadecimal digit in one of the two places.
                static constexpr char kHex[] = "0123456789ABCDEF";
                char& digit = reply[at + next() % 2];
                const char* found = std::char_traits<char>::find(kHex, 16, digit);
                const std::size_t was = found == nullptr ? 0 : static_cast<std::size_t>(found - kHex);
                // The step is 1 to 15 modulo 16, so the digit can't stay the same: 'F' with a draw
                // of 14 gives (15 + 1 + 14) % 16 = 14, 'E'.
                digit = kHex[(was + 1 + next() % 15) % 16];
            }
            break;
        }
        case Fault::Cut:
            if (reply.size() >= 2) {
                reply.resize(1 + next() % (reply.size() - 1));  // at least one byte, never the CR
                break;
            }
            reply.clear();
            break;
        case Fault::Silent:
            // This exchange is the first silent one, so 3 leaves 2 to come. Zero is tested because
            // the unsigned subtraction would wrap.
            silentLeft_ = options_.silentExchanges > 0 ? options_.silentExchanges - 1 : 0;
            reply.clear();
            break;
        case Fault::Garbage: {
            std::string garbage(1 + next() % 4, '\0');
            for (char& byte : garbage) {
                const auto value = static_cast<char>(next() & 0xFF);
                // A CR would end a frame early, splitting the garbage from the reply.
                byte = value == '\r' ? '\x0E' : value;
            }
            reply.insert(0, garbage);
            break;
        }
        case Fault::ErrorReply:
            reply = "%EE!";
            wire::AppendHex(reply, kErrorInjected);
            if (bcc) {
                wire::AppendHex(reply, wire::Xor(reply));
            } else {
                reply += "**";
            }
            reply += '\r';
            break;
        default:  // Drop
            reply.clear();
            break;
    }
    return reply;
}

}  // namespace kvx7::model
