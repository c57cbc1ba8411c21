// Buffered data, binary form: four bytes a point, as the controller sends them. Binary data
// may hold any byte, CR included, so the reply is read by its exact length (4 x n + 10);
// only an error reply ends at its CR.
#include <cstring>

#include "KVX7_DLL64.h"
#include "buffer/buffer_engines.h"
#include "buffer/buffer_tables.h"
#include "link/exchange.h"
#include "link/frame.h"
#include "link/heap.h"
#include "link/reply.h"

namespace kvx7 {
namespace {

inline constexpr EngineTexts kBinaryReadTexts{
    "%s(), <ERROR : Invalid Parameter>\n",
    "%s(), <ERROR : Send faiiled>\n",
    "%s(), <ERROR : Receive faiiled>\n",
    "%s(), <ERROR : Controler Error>\n",
    false,
};

}  // namespace

uint32_t ReadBufferDataBinary(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                              char* lpBuffer, unsigned char bBcc) {
    Exchange exchange(ftHandle, kBinaryReadTexts);
    if (const uint32_t result = StartBufferedRead(exchange, index, unitCode, dwStartPoint, dwEndPoint, lpBuffer, bBcc);
        result != KVX7_OK) {
        return result;
    }

    const std::size_t blockSize = kBinaryPointWidth * (dwEndPoint - dwStartPoint + 1);
    const auto expected = static_cast<uint32_t>(blockSize + kReplyOverhead);
    HeapBlock reply(expected);
    if (!reply) {
        return exchange.ShortageMemory();
    }
    uint32_t received = 0;
    if (const uint32_t result = ReceiveBlock(ftHandle, reply.data(), expected, &received); result != KVX7_OK) {
        return exchange.Report(result, kBinaryReadTexts.receiveFailed);
    }
    // A counted transfer cannot tell where a late reply in front of it ended.
    if (exchange.Trailing()) {
        return exchange.InvalidOperation();
    }
    if (const uint32_t result = exchange.Classify(reply.data(), received); result != KVX7_OK) {
        return result;
    }
    if (received != expected || !CheckCodeField(reply.data(), received, received - 3, bBcc != 0)) {
        return exchange.InvalidOperation();
    }
    std::memcpy(lpBuffer, reply.data() + kReplyDataOffset, blockSize);
    return exchange.Complete(kNormalComplete);
}

}  // namespace kvx7
