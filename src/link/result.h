// Result codes and the process-wide last-result state that KVX7_GetLastError reads.
#ifndef KVX7_LINK_RESULT_H
#define KVX7_LINK_RESULT_H

#include <cstdint>

#include "KVX7_DLL64.h"

namespace kvx7 {

// Both fields of the last-result state back to 0: the first step of every export except
// KVX7_GetLastError.
void ClearErrorState();

// Stores the result of an export as the last result and hands it back, so that an export
// ends with `return SetLastResult(result);`.
uint32_t SetLastResult(uint32_t result);

// Converts the two code characters that follow the '!' of an error reply as a hexadecimal
// number (strtoul, base 16). The code is -1 unless the conversion ends exactly after the
// second character. Stores the code as the controller error and returns it.
int32_t DecodeControllerError(const char* characters);

}  // namespace kvx7

#endif  // KVX7_LINK_RESULT_H
