/* A C host: list the controllers, open the first, write and read back a setting, measure
 * both outputs, record 200 points and fetch them, close. Every result is checked; a failure
 * prints the export, its result and the controller's code, and ends the program. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef _WIN32
#include <windows.h>
#define PAUSE_MS(ms) Sleep(ms)
#else
#include <time.h>
static void PauseMs(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}
#define PAUSE_MS(ms) PauseMs(ms)
#endif

#include "KVX7_DLL64.h"

static FT_HANDLE handle = NULL;

/* Ends the program when a call failed, closing the controller first. */
static void Check(KVX7_DWORD result, const char *what) {
    if (result == KVX7_OK) {
        return;
    }
    int32_t controllerCode = 0;
    KVX7_GetLastError(&controllerCode);
    fprintf(stderr, "c_host: %s failed: result %lu, controller code 0x%02X\n", what, (unsigned long)result,
            (unsigned)controllerCode);
    if (handle != NULL) {
        KVX7_Close(handle);
    }
    exit(1);
}

int main(void) {
    KVX7_DWORD count = 0;
    Check(KVX7_GetCount(&count), "KVX7_GetCount");
    if (count == 0) {
        fprintf(stderr, "c_host: no controller found\n");
        return 1;
    }
    char serial[KVX7_SERIAL_NUMBER_SIZE] = {0};
    Check(KVX7_GetSerialNumber(0, serial), "KVX7_GetSerialNumber");
    Check(KVX7_Open(&handle, serial), "KVX7_Open");
    printf("opened %s (1 of %lu)\n", serial, (unsigned long)count);

    /* OUT1's averaging (0 to 16): write 4, read it back. */
    KVX7_DWORD average = 4, readBack = 0;
    Check(KVX7_OutAverageTimes(handle, 0, 1, &average, 1), "KVX7_OutAverageTimes write");
    Check(KVX7_OutAverageTimes(handle, 0, 0, &readBack, 1), "KVX7_OutAverageTimes read");
    printf("OUT1 averaging %lu\n", (unsigned long)readBack);

    /* Both outputs in one request: 17 characters each, value then High, Go, Low, ext 1, ext 2, alarm. */
    char all[35] = {0};
    Check(KVX7_GetOutAll(handle, all, 1), "KVX7_GetOutAll");
    for (int out = 0; out < 2; ++out) {
        const char *o = all + 17 * out;
        printf("OUT%d %.11s high %c go %c low %c alarm %c\n", out + 1, o, o[11], o[12], o[13], o[16]);
    }

    /* Record 200 points in the plain mode, wait until the controller stops by itself. */
    KVX7_DWORD mode = 0, points = 200, start = 1, state = 0, last = 0;
    Check(KVX7_BufferingMode(handle, 1, &mode, 1), "KVX7_BufferingMode");
    Check(KVX7_BufferStoreNum(handle, 1, &points, 1), "KVX7_BufferStoreNum");
    Check(KVX7_ExecBuffering(handle, 1, &start, 1), "KVX7_ExecBuffering");
    for (int poll = 0; poll < 1000 && state != 3; ++poll) {
        PAUSE_MS(10);
        Check(KVX7_GetBufferState(handle, 0, &state, 1), "KVX7_GetBufferState");
    }
    Check(KVX7_GetBufferFinalDataPoint(handle, 0, &last, 1), "KVX7_GetBufferFinalDataPoint");
    if (last == 0) {
        fprintf(stderr, "c_host: nothing was recorded\n");
        KVX7_Close(handle);
        return 1;
    }

    /* Fetch them as text, 11 characters a point and no terminator. */
    char *text = malloc(11u * last);
    if (text == NULL) {
        KVX7_Close(handle);
        return 1;
    }
    BufferDataBlock block = {1, last, 0, text};
    const KVX7_DWORD fetched = KVX7_GetBufferDataNormal(handle, 0, &block, 1);
    if (fetched == KVX7_OK) {
        printf("fetched %lu points, first %.11s, last %.11s\n", (unsigned long)last, text, text + 11u * (last - 1));
    }
    free(text);
    Check(fetched, "KVX7_GetBufferDataNormal");

    const KVX7_DWORD closed = KVX7_Close(handle);
    handle = NULL;
    Check(closed, "KVX7_Close");
    return 0;
}
