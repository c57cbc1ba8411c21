/* Lists the controllers the driver finds, one serial number a line: a host program's view
 * of device discovery. */
#include <stdio.h>

#include "KVX7_DLL64.h"

int main(void) {
    uint32_t count = 0;
    if (KVX7_GetCount(&count) != KVX7_OK) {
        return 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        char serial[64] = {0};
        if (KVX7_GetSerialNumber(i, serial) != KVX7_OK) {
            return 2;
        }
        printf("%u %s\n", i, serial);
    }
    return 0;
}
