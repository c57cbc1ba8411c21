/*
 * Opens the buffered data reads by checking the request against its row in BufferDataTable and
 * sending the point range as ten digits, so points 1 to 250 go out as 0000100250.
 */
#include "buffer/buffer_tables.h"

#include "KVX7_DLL64.h"
#include "buffer/buffer_engines.h"
#include "engines/value_text.h"
#include "link/exchange.h"
#include "link/frame.h"

namespace kvx7 {

void FormatPointRange(uint32_t start, uint32_t end, char* out) {
    FormatFiveDigits(start, out);
    FormatFiveDigits(end, out + kFiveDigits);
}

uint32_t StartBufferedRead(Exchange& exchange, int32_t index, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                           const void* lpBuffer, unsigned char bBcc) {
    PurgePort(exchange.handle());
    // The index is not checked here, so it must lie within the table; the closing row has no read
    // code and is refused just below.
    const BufferDataRow& row = BufferDataTable[static_cast<std::size_t>(index)];
    if (row.readCode == nullptr || !PointRangeValid(dwStartPoint, dwEndPoint, row.minimumPoint, row.maximumPoint) ||
        lpBuffer == nullptr) {
        return exchange.RejectParameter();
    }
    char range[kPointRangeDigits];
    FormatPointRange(dwStartPoint, dwEndPoint, range);
    const CommandFrame<kPointRangeDigits> frame(row.readCode, unitCode, {range, kPointRangeDigits}, bBcc != 0);
    return exchange.Send(frame.bytes(), frame.text());
}

}  // namespace kvx7
