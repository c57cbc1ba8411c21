// Buffered data, rapid form: the reply is read up to its CR or 11 x n + 10 bytes into one
// block sized from the point count, parsed in one pass into the caller's fields, checked,
// and summed into absolute values unless the caller keeps the differences.
#include <cstring>

#include "KVX7_DLL64.h"
#include "buffer/buffer_engines.h"
#include "buffer/buffer_tables.h"
#include "buffer/rapid_data.h"
#include "link/exchange.h"
#include "link/frame.h"
#include "link/heap.h"
#include "link/reply.h"

namespace kvx7 {
namespace {

inline constexpr EngineTexts kRapidReadTexts{
    "%s(), <ERROR : Invalid Parameter>\n",
    "%s(), <ERROR : Send failed>\n",
    "%s(), <ERROR : Receive failed>\n",
    "%s(), <ERROR : Controler Error>\n",
    false,
};

inline constexpr std::size_t kReceiveSlack = 110;

}  // namespace

uint32_t ReadBufferDataRapid(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                             uint32_t* lpDataSize, char* lpBuffer, uint32_t keepDiff, unsigned char bBcc) {
    Exchange exchange(ftHandle, kRapidReadTexts);
    if (const uint32_t result = StartBufferedRead(exchange, index, unitCode, dwStartPoint, dwEndPoint, lpDataSize == nullptr ? nullptr : lpBuffer, bBcc);
        result != KVX7_OK) {
        return result;
    }

    const std::size_t points = dwEndPoint - dwStartPoint + 1;
    const std::size_t longest = kPointValueWidth * points + kReplyOverhead;
    HeapBlock reply(kPointValueWidth * points + kReceiveSlack);
    if (!reply) {
        return exchange.ShortageMemory();
    }
    uint32_t received = 0;
    // On a line out of step, a reply that ends at its CR and is followed at once by another
    // was a late one; a transfer cut at its bound with bytes behind it cannot be sorted out.
    for (int dropped = 0;; ++dropped) {
        bool silent = false;
        if (const uint32_t result = ReceiveBounded(ftHandle, reply.data(), static_cast<uint32_t>(longest), &received, &silent);
            result != KVX7_OK) {
            return exchange.Report(result, silent ? "%s(), <ERROR : Receive timeout>\n" : kRapidReadTexts.receiveFailed);
        }
        if (!exchange.Trailing()) {
            break;
        }
        if (received == 0 || reply.data()[received - 1] != kCR || dropped == Exchange::kLateFramesDropped) {
            return exchange.InvalidOperation();
        }
    }
    reply.data()[received] = '\0';
    if (const uint32_t result = exchange.Classify(reply.data(), received); result != KVX7_OK) {
        return result;
    }
    if (received < kReplyOverhead ||
        ParseRapidData(reply.data() + kReplyDataOffset, lpBuffer, points, received - kReplyDataOffset) != 0 ||
        !CheckCodeField(reply.data(), received, received - 3, bBcc != 0)) {
        return exchange.InvalidOperation();
    }
    // A running sum that does not fit a field cannot come from a consistent reply.
    if (keepDiff == 0 && AccumulateRapidFields(lpBuffer, points) != 0) {
        return exchange.InvalidOperation();
    }
    *lpDataSize = received - static_cast<uint32_t>(kReplyOverhead);
    return exchange.Complete("%s(), <Normal Complete> Get data Size=%d\n", static_cast<int>(*lpDataSize));
}

}  // namespace kvx7
