// The maintenance version request reports the version stamped into the library file, run
// from a host program that carries a version of its own (9.8.7.6), which must not be
// reported.
#include <gtest/gtest.h>

#include <string>

#include "KVX7_DLL64.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "api/version_note.h"
// Gives the test program a version note of its own, the counterpart of the version resource a
// Windows host carries; the last test reads it back as kvx7VersionNote.
KVX7_STAMP_VERSION_NOTE(9, 8, 7, 6);
#endif

namespace {

// Each word packs two 16-bit numbers, high half first: 0x0002001E is 2 and 30, 0x00020002 is 2 and
// 2, together 2.30.2.2. The request starts with 1 and 2 in the parameters, so a call that returned
// KVX7_OK without filling them would fail here. The version request uses no port, so the handle
// and device pointers can be null.
TEST(LibraryVersion, IsTheLibraryFilesOwn) {
    MaintenanceRequest request{MAINT_GET_VERSION, 1, 2};
    EXPECT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, nullptr, nullptr, nullptr, &request), KVX7_OK);
    EXPECT_EQ(request.dwParam1, 0x0002001Eu);
    EXPECT_EQ(request.dwParam2, 0x00020002u);
}

#if defined(_WIN32)
// What the resource of a file holds under a query path.
std::string QueryText(const std::string& file, const char* path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    std::string block(size, '\0');
    // A size of 0 means the file has no readable version resource; it is tested first so that the
    // load is not tried with an empty block.
    if (size == 0 || !GetFileVersionInfoA(file.c_str(), 0, size, block.data())) {
        return "";
    }
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length) || value == nullptr) {
        return "";
    }
    // For a string value the length counts the terminating NUL, so one is taken off: "2, 30, 2, 2"
    // reports 12 and yields 11 characters. The guard keeps a length of 0 from wrapping round.
    return std::string(static_cast<const char*>(value), length > 0 ? length - 1 : 0);
}

// The path "\\" selects the root block, which holds the fixed version numbers. On failure the
// result stays all zero, so the comparisons in the tests fail instead of reading a bad pointer.
VS_FIXEDFILEINFO FixedInfo(const std::string& file) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    std::string block(size, '\0');
    VS_FIXEDFILEINFO info{};
    void* value = nullptr;
    UINT length = 0;
    if (size != 0 && GetFileVersionInfoA(file.c_str(), 0, size, block.data()) && VerQueryValueA(block.data(), "\\", &value, &length)) {
        // The value points into block, so it is copied out before block is destroyed.
        info = *static_cast<VS_FIXEDFILEINFO*>(value);
    }
    return info;
}

// A null module stands for the running program, which is how the host's own version is found.
std::string ModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

TEST(LibraryVersion, HostCarriesAnotherVersion) {
    const VS_FIXEDFILEINFO host = FixedInfo(ModulePath(nullptr));
    EXPECT_EQ(host.dwFileVersionMS, 0x00090008u);
    EXPECT_EQ(host.dwFileVersionLS, 0x00070006u);
}

TEST(LibraryVersion, ResourceStringsAndTranslation) {
    const std::string dll = ModulePath(GetModuleHandleA("KVX7_DLL64.dll"));
    ASSERT_FALSE(dll.empty());
    const VS_FIXEDFILEINFO info = FixedInfo(dll);
    EXPECT_EQ(info.dwProductVersionMS, 0x0002001Eu);
    EXPECT_EQ(info.dwProductVersionLS, 0x00020002u);
    EXPECT_EQ(info.dwFileType, static_cast<DWORD>(VFT_DLL));
    // The path segment 041104b0 is the language and code page in hexadecimal, 0x0411 and 0x04B0
    // (1200). It has to agree with the translation pair checked at the end.
    EXPECT_EQ(QueryText(dll, "\\StringFileInfo\\041104b0\\FileDescription"), "KVX7_DLL");
    EXPECT_EQ(QueryText(dll, "\\StringFileInfo\\041104b0\\InternalName"), "KVX7_DLL");
    EXPECT_EQ(QueryText(dll, "\\StringFileInfo\\041104b0\\ProductName"), "KVX7_DLL");
    EXPECT_EQ(QueryText(dll, "\\StringFileInfo\\041104b0\\OriginalFilename"), "KVX7_DLL.dll");
    EXPECT_EQ(QueryText(dll, "\\StringFileInfo\\041104b0\\FileVersion"), "2, 30, 2, 2");
    EXPECT_EQ(QueryText(dll, "\\StringFileInfo\\041104b0\\ProductVersion"), "2, 30, 2, 2");
    // QueryText returns an empty text for a missing entry, so these two check presence only and
    // leave the wording free.
    EXPECT_FALSE(QueryText(dll, "\\StringFileInfo\\041104b0\\CompanyName").empty());
    EXPECT_FALSE(QueryText(dll, "\\StringFileInfo\\041104b0\\LegalCopyright").empty());

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(dll.c_str(), &handle);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(dll.c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    // One language and code page pair is two 16-bit words, 4 bytes; a second translation would
    // make it 8.
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0411);
    EXPECT_EQ(translation[1], 1200);
}
#else
// Same premise check as on Windows, read from the note stamped into this program at the top.
TEST(LibraryVersion, HostCarriesAnotherVersion) {
    EXPECT_EQ(kvx7VersionNote.descriptor.dwFileVersionMS, 0x00090008u);
    EXPECT_EQ(kvx7VersionNote.descriptor.dwFileVersionLS, 0x00070006u);
}
#endif

}  // namespace
