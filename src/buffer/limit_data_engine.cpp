// Per-point limit data: a block of consecutive points, 11 characters each, read from or
// written to the controller in one exchange. The request of a write carries the caller's
// characters as they are; a read hands the reply's characters back unchanged and unchecked.
#include <algorithm>
#include <cstring>

#include "KVX7_DLL64.h"
#include "buffer/buffer_engines.h"
#include "buffer/buffer_tables.h"
#include "link/exchange.h"
#include "link/frame.h"
#include "link/heap.h"

namespace kvx7 {
namespace {

inline constexpr EngineTexts kLimitDataTexts{
    "%s(), <ERROR : Invalid Parameter>\n",
    "%s(), <ERROR : Send failed>\n",
    "%s(), <ERROR : Receive failed>\n",
    "%s(), <ERROR : Controler Error>\n",
    true,
};

}  // namespace

uint32_t ExecBufferLimitData(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, uint32_t dwStartPoint,
                             uint32_t dwEndPoint, char* lpBuffer, unsigned char bBcc) {
    Exchange exchange(ftHandle, kLimitDataTexts);
    PurgePort(ftHandle);
    if (dwRW > 1) {
        return exchange.RejectParameter();
    }
    const BufferLimitRow& row = BufferLimitTable[static_cast<std::size_t>(index)];
    if (!PointRangeValid(dwStartPoint, dwEndPoint, row.minimumPoint, row.maximumPoint) || lpBuffer == nullptr) {
        return exchange.RejectParameter();
    }
    const bool write = dwRW == 1;
    const std::size_t points = dwEndPoint - dwStartPoint + 1;
    const std::size_t blockSize = kPointValueWidth * points;

    {
        // The request: point range, then for a write the caller's block, in one allocation.
        HeapBlock request(kPointValueWidth * (points + 2));
        if (!request) {
            return exchange.ShortageMemory();
        }
        char field[kPointRangeDigits];
        FormatPointRange(dwStartPoint, dwEndPoint, field);
        const std::size_t dataSize = kPointRangeDigits + (write ? blockSize : 0);
        std::memcpy(request.data() + 8, field, kPointRangeDigits);
        if (write) {
            std::memcpy(request.data() + 8 + kPointRangeDigits, lpBuffer, blockSize);
        }
        const std::size_t length = BuildCommandFrame({request.data(), request.size()}, write ? row.writeCode : row.readCode, unitCode,
                                                     {request.data() + 8, dataSize}, bBcc != 0);
        if (const uint32_t result = exchange.Send({request.data(), length}, request.data()); result != KVX7_OK) {
            return result;
        }
    }

    const std::size_t dataLength = write ? 0 : blockSize;
    if (const uint32_t result = exchange.ReceiveReply(static_cast<uint32_t>(dataLength + kFrameOverhead)); result != KVX7_OK) {
        return result;
    }
    if (!exchange.CodeFieldValid(kReplyDataOffset + dataLength, bBcc != 0)) {
        return exchange.InvalidOperation();
    }
    if (write) {
        exchange.Report(KVX7_OK, "*** %s()*** <Normal Complete>\n");
    } else {
        std::memcpy(lpBuffer, exchange.reply().data() + kReplyDataOffset, blockSize);
        char range[kPointRangeDigits + 1] = {};
        FormatPointRange(dwStartPoint, dwEndPoint, range);
        exchange.Report(KVX7_OK, "*** %s() *** <Normal Complete> Get Data=%s\n", range);
    }
    return exchange.Complete(kNormalComplete);
}

}  // namespace kvx7
