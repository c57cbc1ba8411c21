// The one engine behind the integer, decimal and count settings. A codec gives what differs
// between them: the value's text form and its width, how a value is bounded, the wording
// of some messages and whether the reply's total length is demanded.
//
// Codec members:
//   Value, Row, kWidth, kTexts, kExactLength, kWriteComplete
//   static const Row& RowAt(int32_t index)
//   static bool Accepts(const Row&, Value)                 limits (and sanity) of a write
//   static uint32_t RejectValue(const Exchange&, Value)    message for a refused write
//   static void Format(const Row&, Value, char* text)      kWidth characters
//   static int CheckShape(const char* text)                0 when text has the form
//   static Value Parse(const char* text)                   of a checked text
//   static bool InLimits(const Row&, Value)                bounds of a value read back
#ifndef KVX7_ENGINES_SETTING_ENGINE_H
#define KVX7_ENGINES_SETTING_ENGINE_H

#include <array>
#include <cstdint>

#include "KVX7_DLL64.h"
#include "link/exchange.h"
#include "link/frame.h"

namespace kvx7 {

inline constexpr uint32_t kSettingReplyStorage = 256;

template <typename Codec>
uint32_t ExecSettingCommand(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, typename Codec::Value* lpData,
                            unsigned char bBcc) {
    constexpr std::size_t width = Codec::kWidth;
    Exchange exchange(ftHandle, Codec::kTexts);
    PurgePort(ftHandle);

    if (dwRW > 1) {
        return exchange.RejectParameter();
    }
    const auto& row = Codec::RowAt(index);
    const bool write = dwRW == 1;
    const char* code = write ? row.writeCode : row.readCode;
    if (code == nullptr || lpData == nullptr) {
        return exchange.RejectParameter();
    }

    std::array<char, width + 1> text{};
    if (write) {
        if (!Codec::Accepts(row, *lpData)) {
            return Codec::RejectValue(exchange, *lpData);
        }
        Codec::Format(row, *lpData, text.data());
    }
    const CommandFrame<width> frame(code, unitCode, {text.data(), write ? width : 0}, bBcc != 0);
    if (const uint32_t result = exchange.Send(frame.bytes(), frame.text()); result != KVX7_OK) {
        return result;
    }
    if (const uint32_t result = exchange.ReceiveReply(kSettingReplyStorage); result != KVX7_OK) {
        return result;
    }

    const std::size_t dataLength = write ? 0 : width;
    if (Codec::kExactLength && exchange.reply().size() != kReplyOverhead + dataLength) {
        return exchange.InvalidOperation();
    }
    if (!exchange.CodeFieldValid(kReplyDataOffset + dataLength, bBcc != 0)) {
        return exchange.InvalidOperation();
    }
    if (write) {
        return exchange.Complete(Codec::kWriteComplete);
    }

    std::array<char, width + 1> received{};
    exchange.reply().copy(received.data(), width, kReplyDataOffset);
    if (Codec::CheckShape(received.data()) != 0) {
        return exchange.InvalidOperation();
    }
    *lpData = Codec::Parse(received.data());  // stored before the limits are looked at
    if (!Codec::InLimits(row, *lpData)) {
        return exchange.InvalidOperation();
    }
    return exchange.Complete("*** %s() *** <Normal Complete> Get Data=%s\n", received.data());
}

// Wording of the integer and count engines.
inline constexpr EngineTexts kCountEngineTexts{
    "%s(), <ERROR : Invalid Prarameter>\n",
    "%s(), <ERROR : Send failed>\n",
    "%s(), <ERROR : Receive failed>\n",
    "%s(), <ERROR : Contoroler Error>\n",
    true,
};

// Bounds shared by the integer and count codecs: unsigned and inclusive.
template <typename Row>
bool WithinUnsignedLimits(const Row& row, uint32_t value) {
    return value >= row.minimum && value <= row.maximum;
}

// The value is printed as the 32-bit long of the Windows original, so 4294967295 shows as -1.
inline uint32_t RejectUnsignedValue(const Exchange& exchange, uint32_t value) {
    return exchange.Report(KVX7_ERR_PARAMETER, "%s(), <ERROR : Invalid Prarameter. Set Data=%ld >\n",
                           static_cast<long>(static_cast<int32_t>(value)));
}

}  // namespace kvx7

#endif  // KVX7_ENGINES_SETTING_ENGINE_H
