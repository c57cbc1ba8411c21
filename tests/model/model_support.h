// Speaking to a controller model in the tests: request frames and reply checks built here
// from the protocol's frame layout, independent of the model's own helpers.
#ifndef KVX7_TESTS_MODEL_SUPPORT_H
#define KVX7_TESTS_MODEL_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controller_model.h"

namespace kvx7::model::test {

// The block check code: exclusive-or of every byte, two upper-case hex digits.
inline std::string Bcc(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes) {
        sum ^= static_cast<unsigned char>(c);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[sum >> 4], kHex[sum & 15]};
}

inline std::string Frame(std::string_view code, char unit, std::string_view data = "", bool bcc = true) {
    std::string frame = "%EE#";
    frame.append(code);
    frame += unit;
    frame.append(data);
    frame += bcc ? Bcc(frame) : "**";
    frame += '\r';
    return frame;
}

// A normal reply as the controller sends it.
inline std::string NormalReply(std::string_view code, std::string_view data, bool bcc = true) {
    std::string reply = "%EE$";
    reply.append(code).append(data);
    reply += bcc ? Bcc(reply) : "**";
    reply += '\r';
    return reply;
}

inline std::string ErrorReply(uint8_t code, bool bcc = true) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string reply = "%EE!";
    reply += kHex[code >> 4];
    reply += kHex[code & 15];
    reply += bcc ? Bcc(reply) : "**";
    reply += '\r';
    return reply;
}

// Decimal text to millionths, and back.
inline int64_t Micro(std::string_view text) {
    EXPECT_EQ(text.size(), 11u) << text;
    if (text.size() != 11) {
        return 0;
    }
    const int64_t magnitude = std::atoll(std::string(text.substr(1, 3)).c_str()) * 1'000'000 + std::atoll(std::string(text.substr(5, 6)).c_str());
    return text[0] == '-' ? -magnitude : magnitude;
}

inline std::string DecimalText(int64_t micro) {
    const int64_t magnitude = micro < 0 ? -micro : micro;
    char text[48];
    std::snprintf(text, sizeof text, "%c%03lld.%06lld", micro < 0 ? '-' : '+', static_cast<long long>(magnitude / 1'000'000),
                  static_cast<long long>(magnitude % 1'000'000));
    return text;
}

inline std::string Digits(int64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return text;
}

inline std::string Range(uint32_t first, uint32_t last) { return Digits(first, 5) + Digits(last, 5); }

// A controller on a manual clock, with short ways to read and write it.
class ModelTest : public ::testing::Test {
protected:
    explicit ModelTest(uint64_t seed = 1) : controller_(ControllerOptions{seed}, clock_) {}

    std::string Send(std::string_view code, char unit, std::string_view data = "", bool bcc = true) {
        return controller_.Answer(Frame(code, unit, data, bcc));
    }

    // The data field of a normal reply to code, after checking its frame and BCC.
    std::string Read(std::string_view code, char unit, std::string_view data = "") {
        const std::string reply = Send(code, unit, data);
        const bool framed = reply.size() >= 10 && reply.compare(0, 4, "%EE$") == 0 && reply.compare(4, 3, code) == 0 &&
                            reply.back() == '\r' && reply.compare(reply.size() - 3, 2, Bcc(std::string_view(reply).substr(0, reply.size() - 3))) == 0;
        if (!framed) {
            ADD_FAILURE() << code << unit << data << " answered " << reply;
            return {};
        }
        return reply.substr(7, reply.size() - 10);
    }
    int64_t ReadInt(std::string_view code, char unit) { return std::atoll(Read(code, unit).c_str()); }
    int64_t ReadMicro(std::string_view code, char unit) { return Micro(Read(code, unit)); }

    void Write(std::string_view code, char unit, std::string_view data) {
        EXPECT_EQ(Send(code, unit, data), NormalReply(code, "")) << code << unit << data;
    }
    void WriteInt(std::string_view code, char unit, int64_t value) { Write(code, unit, Digits(value, 5)); }
    void WriteMicro(std::string_view code, char unit, int64_t micro) { Write(code, unit, DecimalText(micro)); }

    // The error code of an error reply, or -1 for any other answer.
    int Refusal(std::string_view code, char unit, std::string_view data = "") {
        const std::string reply = Send(code, unit, data);
        for (int error = 0; error < 256; ++error) {
            if (reply == ErrorReply(static_cast<uint8_t>(error))) {
                return error;
            }
        }
        return -1;
    }

    ManualClock clock_;
    Controller controller_;
};

}  // namespace kvx7::model::test

#endif  // KVX7_TESTS_MODEL_SUPPORT_H
