// Buffered data, normal form: a run of points of one output, each value an 11-character
// decimal text. The reply must be exactly 10 + 11 x n bytes and every value well formed
// before anything is copied to the caller.
#include <cstring>

#include "KVX7_DLL64.h"
#include "buffer/buffer_engines.h"
#include "buffer/buffer_tables.h"
#include "link/exchange.h"
#include "link/frame.h"

namespace kvx7 {
namespace {

inline constexpr EngineTexts kNormalReadTexts{
    "%s(), <ERROR : Invalid Parameter>\n",
    "%s(), <ERROR : Send faiiled>\n",
    "%s(), <ERROR : Receive failed>\n",
    "%s(), <ERROR : Controler Error>\n",
    false,
};

// One message per value, four values a line.
void TraceValues(const char* values, std::size_t points) {
    // Six points give two lines: values 1 to 4, then 5 and 6, where the last value supplies the
    // newline its column would not. The block has no terminators, so each value is copied into a
    // zeroed array before it is printed as a string.
    for (std::size_t k = 1; k <= points; ++k) {
        char value[kPointValueWidth + 1] = {};
        std::memcpy(value, values + (k - 1) * kPointValueWidth, kPointValueWidth);
        const bool last = k == points;
        const auto number = static_cast<int>(k);
        switch ((k - 1) % 4) {
        case 0:
            TraceLog(last ? "Get Buffering Data(No.%d) = %s\n" : "Get Buffering Data(No.%d) = %s,", number, value);
            break;
        case 3:
            TraceLog("(No.%d) = %s\n", number, value);
            break;
        default:
            TraceLog(last ? "(No.%d) = %s\n" : "(No.%d) = %s,", number, value);
            break;
        }
    }
}

}  // namespace

uint32_t ReadBufferDataNormal(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                              char* lpBuffer, unsigned char bBcc) {
    Exchange exchange(ftHandle, kNormalReadTexts);
    if (const uint32_t result = StartBufferedRead(exchange, index, unitCode, dwStartPoint, dwEndPoint, lpBuffer, bBcc);
        result != KVX7_OK) {
        return result;
    }

    // The range has already passed StartBufferedRead, so end is not below start and the
    // subtraction cannot wrap; there is at least one point.
    const std::size_t points = dwEndPoint - dwStartPoint + 1;
    const std::size_t blockSize = kPointValueWidth * points;
    // The size passed is one byte more than the exact length accepted below: 44 against 43 for
    // three points.
    if (const uint32_t result = exchange.ReceiveReply(static_cast<uint32_t>(blockSize + kPointValueWidth)); result != KVX7_OK) {
        return result;
    }
    const std::string_view reply = exchange.reply();
    // The length is compared first, so the subtraction of the last three bytes, BCC and CR, cannot
    // wrap on a short reply.
    if (reply.size() != blockSize + kReplyOverhead || !exchange.CodeFieldValid(reply.size() - 3, bBcc != 0)) {
        return exchange.InvalidOperation();
    }
    const char* values = reply.data() + kReplyDataOffset;
    for (std::size_t i = 0; i < points; ++i) {
        if (CheckSignedDecimal(values + i * kPointValueWidth) != 0) {
            return exchange.InvalidOperation();
        }
    }
    // The caller's buffer must hold 11 bytes a point, 33 for three points; no terminator is added.
    std::memcpy(lpBuffer, values, blockSize);
    TraceLog("*** %s() ***\n", OperationName());
    // Asked once up front, so a long block is not formatted value by value when this is false.
    if (TraceObserved()) {
        TraceValues(values, points);
    }
    return exchange.Complete(kNormalComplete);
}

}  // namespace kvx7
