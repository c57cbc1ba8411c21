// The library file's own version, found the way the maintenance version request asks for it
// in four steps: the file name of the library module, the size of that file's version
// information, the information itself, and its root block (the fixed file information).
//
// Windows: GetModuleFileNameA, GetFileVersionInfoSizeA, GetFileVersionInfoA and
// VerQueryValueA on the version resource of KVX7_DLL64.dll. Linux: the same steps over the
// version note that the build stamps into libKVX7_DLL64.so (section ".note.kvx7.version"):
// dladdr names the file, and the note is read back from it.
#ifndef KVX7_API_VERSION_INFO_H
#define KVX7_API_VERSION_INFO_H

#include <cstdint>

namespace kvx7 {

inline constexpr uint32_t kModuleFileNameSize = 260;

// The fixed file information block; the layout Windows publishes for VS_FIXEDFILEINFO.
struct FixedFileInfo {
    uint32_t dwSignature;  // 0xFEEF04BD
    uint32_t dwStrucVersion;
    uint32_t dwFileVersionMS;
    uint32_t dwFileVersionLS;
    uint32_t dwProductVersionMS;
    uint32_t dwProductVersionLS;
    uint32_t dwFileFlagsMask;
    uint32_t dwFileFlags;
    uint32_t dwFileOS;
    uint32_t dwFileType;
    uint32_t dwFileSubtype;
    uint32_t dwFileDateMS;
    uint32_t dwFileDateLS;
};
inline constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// Writes the library file's name, NUL-terminated, into name (size bytes); false if unknown.
bool LibraryFileName(char* name, uint32_t size);
// Size of the file's version information; 0 when it has none.
uint32_t VersionInfoSize(const char* fileName);
// Reads size bytes of the file's version information into block.
bool ReadVersionInfo(const char* fileName, uint32_t size, void* block);
// The fixed file information inside a block read by ReadVersionInfo, or null.
const FixedFileInfo* QueryFixedFileInfo(const void* block, uint32_t size);

}  // namespace kvx7

#endif  // KVX7_API_VERSION_INFO_H
