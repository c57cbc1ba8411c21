// Version information of KVX7_DLL64.dll through the Windows module and version services.
#if defined(_WIN32)
#include <windows.h>

#include "api/version_info.h"

namespace kvx7 {

// Recorded by the library entry at process attach; null means the program itself.
HMODULE LibraryModuleHandle = nullptr;

bool LibraryFileName(char* name, uint32_t size) {
    const DWORD length = GetModuleFileNameA(LibraryModuleHandle, name, size);
    name[size - 1] = '\0';  // terminated even when the name was cut short
    return length != 0;
}

uint32_t VersionInfoSize(const char* fileName) {
    DWORD handle = 0;
    return GetFileVersionInfoSizeA(fileName, &handle);
}

bool ReadVersionInfo(const char* fileName, uint32_t size, void* block) { return GetFileVersionInfoA(fileName, 0, size, block) != 0; }

const FixedFileInfo* QueryFixedFileInfo(const void* block, uint32_t /*size*/) {
    void* root = nullptr;
    UINT length = 0;
    char rootName[] = "\\";
    if (VerQueryValueA(block, rootName, &root, &length) == 0 || root == nullptr || length < sizeof(FixedFileInfo)) {
        return nullptr;
    }
    return static_cast<const FixedFileInfo*>(root);
}

}  // namespace kvx7
#endif
