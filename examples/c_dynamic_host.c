/* A C host that loads the library at run time, as a host does that must start without it:
 * it resolves the exports it uses through the header's PFN_ types, lists the controllers,
 * opens the first, reads a setting and both measured values, and closes. Every result is
 * checked. */
#include <stdio.h>

#include "KVX7_DLL64.h"

#ifdef _WIN32
#include <windows.h>
#define LIBRARY_NAME "KVX7_DLL64.dll"
typedef HMODULE Library;
static Library LoadTheLibrary(void) { return LoadLibraryA(LIBRARY_NAME); }
static void (*Resolve(Library library, const char *name))(void) { return (void (*)(void))GetProcAddress(library, name); }
static void UnloadTheLibrary(Library library) { FreeLibrary(library); }
#else
#include <dlfcn.h>
#define LIBRARY_NAME "libKVX7_DLL64.so"
typedef void *Library;
static Library LoadTheLibrary(void) { return dlopen(LIBRARY_NAME, RTLD_NOW); }
static void (*Resolve(Library library, const char *name))(void) {
    void *address = dlsym(library, name);
    void (*function)(void) = NULL;
    /* POSIX guarantees that a data pointer from dlsym converts to a function pointer. */
    *(void **)&function = address;
    return function;
}
static void UnloadTheLibrary(Library library) { dlclose(library); }
#endif

/* Resolves one export into a variable of its PFN_ type; a missing one ends the program. */
#define RESOLVE(variable, name)                                                   \
    PFN_##name variable = (PFN_##name)Resolve(library, #name);                    \
    if (variable == NULL) {                                                       \
        fprintf(stderr, "c_dynamic_host: %s not found in %s\n", #name, LIBRARY_NAME); \
        return 1;                                                                 \
    }

int main(void) {
    Library library = LoadTheLibrary();
    if (library == NULL) {
        fprintf(stderr, "c_dynamic_host: cannot load %s\n", LIBRARY_NAME);
        return 1;
    }
    RESOLVE(getCount, KVX7_GetCount)
    RESOLVE(getSerialNumber, KVX7_GetSerialNumber)
    RESOLVE(openByIndex, KVX7_OpenByIndex)
    RESOLVE(closeController, KVX7_Close)
    RESOLVE(outSpan, KVX7_OutSpan)
    RESOLVE(get2OutMeasureValue, KVX7_Get2OutMeasureValue)
    RESOLVE(getLastError, KVX7_GetLastError)

    KVX7_DWORD count = 0;
    char serial[KVX7_SERIAL_NUMBER_SIZE] = {0};
    FT_HANDLE handle = NULL;
    if (getCount(&count) != KVX7_OK || count == 0 || getSerialNumber(0, serial) != KVX7_OK ||
        openByIndex(0, &handle) != KVX7_OK) {
        fprintf(stderr, "c_dynamic_host: no controller to open (result %lu)\n", (unsigned long)getLastError(NULL));
        UnloadTheLibrary(library);
        return 1;
    }
    double span = 0.0;
    char values[23] = {0}; /* OUT1's and OUT2's value, 11 characters each, and our own NUL */
    int failed = 0;
    if (outSpan(handle, 0, 0, &span, 1) != KVX7_OK || get2OutMeasureValue(handle, values, 1) != KVX7_OK) {
        int32_t controllerCode = 0;
        const KVX7_DWORD result = getLastError(&controllerCode);
        fprintf(stderr, "c_dynamic_host: exchange failed: result %lu, controller code 0x%02X\n", (unsigned long)result,
                (unsigned)controllerCode);
        failed = 1;
    } else {
        printf("%s: OUT1 span %.6f, OUT1 %.11s, OUT2 %.11s\n", serial, span, values, values + 11);
    }
    if (closeController(handle) != KVX7_OK) {
        failed = 1;
    }
    UnloadTheLibrary(library);
    return failed;
}
