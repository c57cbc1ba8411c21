// Both outputs in one read. The reply's data characters go to the caller as text, checked
// but not converted: "RMA" two decimal texts (22 characters), "RMB" for each output a
// decimal text, five state characters '0' or '1' and a sixth state delivered as '0' or '1'
// (34 characters). The caller's buffer is written only once length and BCC have passed.
#include <cstring>

#include "engines/command_tables.h"
#include "engines/engines.h"
#include "engines/value_text.h"
#include "link/exchange.h"
#include "link/frame.h"

namespace kvx7 {
namespace {

inline constexpr EngineTexts kMultiValueTexts{
    "%s(), <ERROR : Invalid Parameter>\n",
    "%s(), <ERROR : Send failed>\n",
    "%s(), <ERROR : Receive failed>\n",
    "%s(), <ERROR : Controler Error>\n",
    false,
};

inline constexpr uint32_t kReplyStorage = 256;
inline constexpr std::size_t kOutputStates = 5;
inline constexpr std::size_t kOutputAllWidth = kDecimalText + kOutputStates + 1;

// Data characters of one output in a row's reply.
constexpr std::size_t OutputWidth(const MultiValueRow& row) { return row.withStates != 0 ? kOutputAllWidth : kDecimalText; }

bool StatesValid(const char* states) {
    for (std::size_t i = 0; i < kOutputStates; ++i) {
        if (states[i] != '0' && states[i] != '1') {
            return false;
        }
    }
    return true;
}

// Checks one output's part of the copied data in place, normalising its last state.
bool OutputValid(char* part, bool withStates) {
    if (CheckSignedDecimal(part) != 0) {
        return false;
    }
    if (!withStates) {
        return true;
    }
    if (!StatesValid(part + kDecimalText)) {
        return false;
    }
    char& last = part[kDecimalText + kOutputStates];
    last = last == '0' ? '0' : '1';
    return true;
}

}  // namespace

uint32_t ExecMultiValueRead(int32_t index, FT_HANDLE ftHandle, char unitCode, char* lpBuffer, unsigned char bBcc) {
    Exchange exchange(ftHandle, kMultiValueTexts);
    PurgePort(ftHandle);

    const MultiValueRow& row = MultiValueTable[static_cast<std::size_t>(index)];
    if (row.code == nullptr || lpBuffer == nullptr) {
        return exchange.RejectParameter();
    }
    const CommandFrame<0> frame(row.code, unitCode, {}, bBcc != 0);
    if (const uint32_t result = exchange.Send(frame.bytes(), frame.text()); result != KVX7_OK) {
        return result;
    }
    if (const uint32_t result = exchange.ReceiveReply(kReplyStorage); result != KVX7_OK) {
        return result;
    }
    const bool withStates = row.withStates != 0;
    const std::size_t partWidth = OutputWidth(row);
    const std::size_t width = 2 * partWidth;
    if (exchange.reply().size() != kReplyOverhead + width || !exchange.CodeFieldValid(kReplyDataOffset + width, bBcc != 0)) {
        return exchange.InvalidOperation();
    }

    std::memcpy(lpBuffer, exchange.reply().data() + kReplyDataOffset, width);
    if (!OutputValid(lpBuffer, withStates) || !OutputValid(lpBuffer + partWidth, withStates)) {
        return exchange.InvalidOperation();
    }
    return exchange.Complete(kNormalComplete);
}

}  // namespace kvx7
