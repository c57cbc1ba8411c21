// The exchange engines: each turns one command-table row and a value into one request and
// its reply back into a value. The exports call them with their row, the UnitCode, the
// direction (0 read, 1 write), the caller's value pointer and the BCC flag.
#ifndef KVX7_ENGINES_ENGINES_H
#define KVX7_ENGINES_ENGINES_H

#include <cstdint>

#include "KVX7_DLL64.h"
#include "d2xx.h"

namespace kvx7 {

// Five-digit integer settings (IntCommandTable). lpData is the caller's own variable, of the
// header's KVX7_DWORD type.
uint32_t ExecIntCommand(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, KVX7_DWORD* lpData, unsigned char bBcc);
// Signed decimal settings (RealCommandTable).
uint32_t ExecRealCommand(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, double* lpData, unsigned char bBcc);
// Counts up to 100 000 000 (LongCommandTable).
uint32_t ExecLongCommand(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, KVX7_DWORD* lpData, unsigned char bBcc);
// Both outputs' values (and states) as checked text (MultiValueTable); read only.
uint32_t ExecMultiValueRead(int32_t index, FT_HANDLE ftHandle, char unitCode, char* lpBuffer, unsigned char bBcc);

}  // namespace kvx7

#endif  // KVX7_ENGINES_ENGINES_H
