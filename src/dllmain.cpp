// The library entry. On Windows it records the library's own module handle at process
// attach, so that the maintenance version request can find the library's file.
#if defined(_WIN32)
#include <windows.h>

namespace kvx7 {
HMODULE LibraryModuleHandle = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID /*lpvReserved*/) {
    if (fdwReason == DLL_PROCESS_ATTACH) {
        kvx7::LibraryModuleHandle = hinstDLL;
    }
    return TRUE;
}
#endif
