// The point-range engines of the data buffer. Each purges first, refuses a bad direction or
// point range with KVX7_ERR_PARAMETER before anything is sent, and writes the caller's
// buffer only after every check of the reply has passed (the rapid read parses into it as
// it goes, so its content is undefined after a failure).
#ifndef KVX7_BUFFER_BUFFER_ENGINES_H
#define KVX7_BUFFER_BUFFER_ENGINES_H

#include <cstdint>

#include "d2xx.h"

namespace kvx7 {

// Per-point limit values, 11 characters a point, moved unchanged both ways.
uint32_t ExecBufferLimitData(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, uint32_t dwStartPoint,
                             uint32_t dwEndPoint, char* lpBuffer, unsigned char bBcc);
// Buffered values as decimal text, 11 characters a point.
uint32_t ReadBufferDataNormal(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                              char* lpBuffer, unsigned char bBcc);
// Buffered values as four bytes a point, by a counted receive.
uint32_t ReadBufferDataBinary(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                              char* lpBuffer, unsigned char bBcc);
// Buffered values in rapid form, rebuilt into 12-character fields.
uint32_t ReadBufferDataRapid(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                             uint32_t* lpDataSize, char* lpBuffer, uint32_t keepDiff, unsigned char bBcc);

class Exchange;

// The opening shared by the three buffered data reads: purge; refuse a row without a read
// code, an invalid point range or a missing buffer; send the 21-byte request.
uint32_t StartBufferedRead(Exchange& exchange, int32_t index, char unitCode, uint32_t dwStartPoint, uint32_t dwEndPoint,
                           const void* lpBuffer, unsigned char bBcc);

}  // namespace kvx7

#endif  // KVX7_BUFFER_BUFFER_ENGINES_H
