/* A plain host program that knows nothing of virtual controllers: it only links the
 * library, lists the controllers, opens the first, changes a setting and reads a value.
 * Started with FTD2XX_VIRTUAL naming a controller, it runs without hardware. */
#include <stdio.h>

#include "KVX7_DLL64.h"

int main(void) {
    KVX7_DWORD count = 0;
    if (KVX7_GetCount(&count) != KVX7_OK || count == 0) {
        fprintf(stderr, "no controller found\n");
        return 1;
    }
    char serial[64] = {0};
    FT_HANDLE handle = NULL;
    if (KVX7_GetSerialNumber(0, serial) != KVX7_OK || KVX7_Open(&handle, serial) != KVX7_OK) {
        fprintf(stderr, "cannot open the first controller\n");
        return 2;
    }
    KVX7_DWORD average = 7;
    KVX7_DWORD readBack = 0;
    double value = 0.0;
    int32_t code = 0;
    if (KVX7_OutAverageTimes(handle, 0, 1, &average, 1) != KVX7_OK || KVX7_OutAverageTimes(handle, 0, 0, &readBack, 1) != KVX7_OK ||
        readBack != average || KVX7_GetMeasureValue(handle, 0, &value, 1) != KVX7_OK) {
        fprintf(stderr, "exchange failed: result %lu, controller code %d\n", (unsigned long)KVX7_GetLastError(&code), code);
        KVX7_Close(handle);
        return 3;
    }
    printf("controller %s of %lu: averaging %lu, OUT1 %.6f\n", serial, (unsigned long)count, (unsigned long)readBack, value);
    return KVX7_Close(handle) == KVX7_OK ? 0 : 4;
}
