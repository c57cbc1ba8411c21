// An in-memory driver that answers at once: each written request makes the prepared reply
// readable in full, so a benchmark measures the library alone.
#include <algorithm>
#include <cstring>
#include <string>

#include "instant_driver.h"

namespace {

std::string reply;
std::size_t readable = 0;  // bytes of the reply made readable by the last request
std::size_t offset = 0;

}  // namespace

void InstantDriverSetReply(std::string bytes) { reply = std::move(bytes); }

extern "C" {

FT_STATUS FT_ListDevices(void* pArg1, void*, uint32_t) {
    const uint32_t one = 1;
    std::memcpy(pArg1, &one, sizeof one);
    return FT_OK;
}
FT_STATUS FT_Open(int, FT_HANDLE* pHandle) {
    *pHandle = reinterpret_cast<FT_HANDLE>(uintptr_t{1});
    return FT_OK;
}
FT_STATUS FT_OpenEx(void*, uint32_t, FT_HANDLE* pHandle) { return FT_Open(0, pHandle); }
FT_STATUS FT_Close(FT_HANDLE) { return FT_OK; }
FT_STATUS FT_SetTimeouts(FT_HANDLE, uint32_t, uint32_t) { return FT_OK; }
FT_STATUS FT_SetBaudRate(FT_HANDLE, uint32_t) { return FT_OK; }
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, unsigned char, unsigned char, unsigned char) { return FT_OK; }
FT_STATUS FT_Purge(FT_HANDLE, uint32_t) {
    readable = offset = 0;
    return FT_OK;
}
FT_STATUS FT_GetStatus(FT_HANDLE, uint32_t* rx, uint32_t* tx, uint32_t* events) {
    *rx = static_cast<uint32_t>(readable - offset);
    *tx = 0;
    *events = 0;
    return FT_OK;
}
FT_STATUS FT_Write(FT_HANDLE, void*, uint32_t count, uint32_t* written) {
    *written = count;
    readable = reply.size();
    offset = 0;
    return FT_OK;
}
FT_STATUS FT_Read(FT_HANDLE, void* buffer, uint32_t count, uint32_t* received) {
    const std::size_t n = std::min<std::size_t>(count, readable - offset);
    std::memcpy(buffer, reply.data() + offset, n);
    offset += n;
    *received = static_cast<uint32_t>(n);
    return FT_OK;
}

}  // extern "C"
