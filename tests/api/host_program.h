// The host program of the header tests: a program of its own that includes the C++ API as a
// line program does, built by compile_host.cmake with the compilers and language standards it
// is used with. Each part is a function of its own file, so that one program holds a file that
// includes <windows.h> before the API and one that includes it after; a part returns the
// number of its checks that failed, having printed each.
#ifndef KVX7_TESTS_API_HOST_PROGRAM_H
#define KVX7_TESTS_API_HOST_PROGRAM_H

#include <cstdio>
#include <string>

namespace host {

inline int Fail(const char* file, int line, const std::string& what) {
    std::printf("%s:%d: %s\n", file, line, what.c_str());
    return 1;
}

}  // namespace host

// Counts a failed check into `failures` (a local of the calling part) and goes on.
#define HOST_CHECK(condition) \
    (failures += (condition) ? 0 : host::Fail(__FILE__, __LINE__, "failed: " #condition))

int CatalogueAndValuesPart();
int ControllerPart();
int MessagesPart();
#if defined(_WIN32)
int WindowsFirstPart();
int WindowsAfterPart();
#endif

#endif  // KVX7_TESTS_API_HOST_PROGRAM_H
