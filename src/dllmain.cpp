// The library entry. On Windows it records the library's own module handle at process
// attach, so that the maintenance version request reads this file's version resource and
// not the host's. On Linux the version request finds the library's file by address.
#if defined(_WIN32)
#include <windows.h>

namespace kvx7 {
extern HMODULE LibraryModuleHandle;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID /*lpvReserved*/) {
    if (fdwReason == DLL_PROCESS_ATTACH) {
        kvx7::LibraryModuleHandle = hinstDLL;
    }
    return TRUE;
}
#endif
