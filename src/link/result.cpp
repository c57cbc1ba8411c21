// The last-result state, kept twice: once for the process (last writer wins, as hosts of one
// thread have always read it) and once for each thread that has made a call, so that a thread
// reading KVX7_GetLastError after its own failed call gets that call's outcome whatever other
// threads did in between. Atomics keep the process record free of data races.
#include "link/result.h"

#include <atomic>
#include <cstdlib>

namespace kvx7 {
namespace {

std::atomic<uint32_t> lastResult{KVX7_OK};
std::atomic<int32_t> lastControllerError{0};

struct ThreadRecord {
    bool called = false;  // this thread has made a call that stores a result
    uint32_t result = KVX7_OK;
    int32_t controllerError = 0;
};

// Trivially constructed and destroyed, so it costs no registration on any thread. On ELF
// systems it sits in static TLS: twelve bytes fit the room the loader keeps for libraries
// loaded at run time, and a leak checker walking the threads after the host unloaded the
// library would trip over a freed dynamic TLS block.
#if defined(__ELF__)
#define KVX7_STATIC_TLS __attribute__((tls_model("initial-exec")))
#else
#define KVX7_STATIC_TLS
#endif
KVX7_STATIC_TLS thread_local ThreadRecord thisThread;

}  // namespace

void ClearErrorState() {
    lastResult.store(KVX7_OK, std::memory_order_relaxed);
    lastControllerError.store(0, std::memory_order_relaxed);
    thisThread = ThreadRecord{true, KVX7_OK, 0};
}

uint32_t SetLastResult(uint32_t result) {
    lastResult.store(result, std::memory_order_relaxed);
    thisThread.called = true;
    thisThread.result = result;
    return result;
}

int32_t DecodeControllerError(const char* characters) {
    const char text[3] = {characters[0], characters[1], '\0'};
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    const int32_t code = end == text + 2 ? static_cast<int32_t>(static_cast<uint32_t>(value)) : -1;
    lastControllerError.store(code, std::memory_order_relaxed);
    thisThread.controllerError = code;
    return code;
}

}  // namespace kvx7

extern "C" KVX7_API KVX7_DWORD KVX7_GetLastError(int32_t* lpControllerError) {
    using kvx7::thisThread;
    if (thisThread.called) {
        if (lpControllerError != nullptr) {
            *lpControllerError = thisThread.controllerError;
        }
        return thisThread.result;
    }
    if (lpControllerError != nullptr) {
        *lpControllerError = kvx7::lastControllerError.load(std::memory_order_relaxed);
    }
    return kvx7::lastResult.load(std::memory_order_relaxed);
}
