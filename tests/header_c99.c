/* The public header compiles as plain C99, and the records have the layout callers rely on. */
#include <stddef.h>

#include "KVX7_DLL64.h"

typedef char dword_is_32_bits[sizeof(KVX7_DWORD) == 4 ? 1 : -1];
typedef char buffer_pointer_at_12[offsetof(BufferDataBlock, lpBuffer) == 12 ? 1 : -1];
typedef char buffer_block_packed[sizeof(BufferDataBlock) == 12 + sizeof(char *) ? 1 : -1];
typedef char limit_block_layout[offsetof(BufferLimitBlock, lpBuffer) == 8 ? 1 : -1];
typedef char request_layout[sizeof(MaintenanceRequest) == 12 ? 1 : -1];

int main(void) {
    PFN_KVX7_GetLastError get_last_error = KVX7_GetLastError;
    return get_last_error == 0;
}
