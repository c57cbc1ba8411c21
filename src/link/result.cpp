// The last-result state. Every thread writes it; atomics keep the intended last-writer-wins
// meaning without a data race.
#include "link/result.h"

#include <atomic>
#include <cstdlib>

namespace kvx7 {
namespace {

std::atomic<uint32_t> lastResult{KVX7_OK};
std::atomic<int32_t> lastControllerError{0};

}  // namespace

void ClearErrorState() {
    lastResult.store(KVX7_OK, std::memory_order_relaxed);
    lastControllerError.store(0, std::memory_order_relaxed);
}

uint32_t SetLastResult(uint32_t result) {
    lastResult.store(result, std::memory_order_relaxed);
    return result;
}

int32_t DecodeControllerError(const char* characters) {
    const char text[3] = {characters[0], characters[1], '\0'};
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    const int32_t code = end == text + 2 ? static_cast<int32_t>(static_cast<uint32_t>(value)) : -1;
    lastControllerError.store(code, std::memory_order_relaxed);
    return code;
}

}  // namespace kvx7

extern "C" KVX7_API KVX7_DWORD KVX7_GetLastError(int32_t* lpControllerError) {
    if (lpControllerError != nullptr) {
        *lpControllerError = kvx7::lastControllerError.load(std::memory_order_relaxed);
    }
    return kvx7::lastResult.load(std::memory_order_relaxed);
}
