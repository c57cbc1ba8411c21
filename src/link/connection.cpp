// Link management: count the attached controllers, read their serial numbers, open one by
// list position or serial number with the fixed port settings, purge, read the event
// status, close. These call the driver directly, hand out its handle as it is (the library
// keeps no table of devices) and name themselves literally in their messages.
#include <cstdint>

#include "KVX7_DLL64.h"
#include "d2xx.h"
#include "link/line_step.h"
#include "link/result.h"
#include "link/trace.h"

namespace kvx7 {
namespace {

// Port settings applied after every open. They are constants: nothing changes them.
constexpr uint32_t kReadTimeoutMs = 10000;
constexpr uint32_t kWriteTimeoutMs = 10000;
constexpr uint32_t kBaudRate = 921600;

// Applies the port settings in order; the first failing one ends it with its status. A new
// handle starts in step with the usual timeout, whatever an earlier one of the same value left.
uint32_t OpenXXX(FT_HANDLE ftHandle) {
    ForgetHandle(ftHandle);
    if (const FT_STATUS status = FT_SetTimeouts(ftHandle, kReadTimeoutMs, kWriteTimeoutMs); status != FT_OK) {
        TraceLog("KVX7_OpenXXX(), <ERROR : FT_SetTimeouts failed>\n");
        return status;
    }
    if (const FT_STATUS status = FT_SetBaudRate(ftHandle, kBaudRate); status != FT_OK) {
        TraceLog("KVX7_OpenXXX(), <ERROR : FT_SetBaudRate failed>\n");
        return status;
    }
    if (const FT_STATUS status = FT_SetDataCharacteristics(ftHandle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE); status != FT_OK) {
        TraceLog("KVX7_OpenXXX(), <ERROR : FT_SetDataCharacteristics failed>\n");
        return status;
    }
    static_cast<void>(FT_Purge(ftHandle, FT_PURGE_RX | FT_PURGE_TX));
    return KVX7_OK;
}

// A null pointer the export would read or write through is refused before the driver is
// called.
uint32_t RefuseNull(const char* message) {
    TraceLog("%s", message);
    return SetLastResult(KVX7_ERR_PARAMETER);
}

}  // namespace
}  // namespace kvx7

using kvx7::ClearErrorState;
using kvx7::SetLastResult;
using kvx7::TraceLog;

extern "C" KVX7_API KVX7_DWORD KVX7_GetCount(KVX7_DWORD* lpCount) {
    ClearErrorState();
    if (lpCount == nullptr) {
        return kvx7::RefuseNull("KVX7_GetCount(), <ERROR : Invalid Parameter>\n");
    }
    const FT_STATUS status = FT_ListDevices(lpCount, nullptr, FT_LIST_NUMBER_ONLY);
    if (status != FT_OK) {
        TraceLog("KVX7_GetCount(), <ERROR : FT_ListDevices failed>\n");
        *lpCount = 0;
        return SetLastResult(status);
    }
    TraceLog("KVX7_GetCount(), <Normal Complete> Connect Count(*lpCount)=%d\n", static_cast<int>(*lpCount));
    return SetLastResult(KVX7_OK);
}

extern "C" KVX7_API KVX7_DWORD KVX7_GetSerialNumber(KVX7_DWORD dwIndex, char* szSerialNumberBuffer) {
    ClearErrorState();
    if (szSerialNumberBuffer == nullptr) {
        return kvx7::RefuseNull("KVX7_GetSerialNumber(), <ERROR : Invalid Parameter>\n");
    }
    // The index travels in the first pointer-sized argument, zero-extended.
    void* index = reinterpret_cast<void*>(static_cast<uintptr_t>(dwIndex));
    const FT_STATUS status = FT_ListDevices(index, szSerialNumberBuffer, FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER);
    if (status == FT_OK) {
        TraceLog("KVX7_GetSerialNumber(), <Normal Complete> Serial Number(szSerialNumberBuffer) = %s\n", szSerialNumberBuffer);
    } else {
        TraceLog("KVX7_GetSerialNumber(), <ERROR : FT_ListDevices failed>\n");
    }
    return SetLastResult(status);
}

extern "C" KVX7_API KVX7_DWORD KVX7_Open(FT_HANDLE* lpftHandle, const char* szSerialNumber) {
    ClearErrorState();
    if (lpftHandle == nullptr || szSerialNumber == nullptr) {
        return kvx7::RefuseNull("KVX7_Open(), <ERROR : Invalid Parameter>\n");
    }
    if (const FT_STATUS status = FT_OpenEx(const_cast<char*>(szSerialNumber), FT_OPEN_BY_SERIAL_NUMBER, lpftHandle); status != FT_OK) {
        TraceLog("KVX7_Open(), <ERROR : FT_OpenEx failed>\n");
        return SetLastResult(status);
    }
    // A failing port setting leaves the handle open in the caller's variable.
    if (const uint32_t status = kvx7::OpenXXX(*lpftHandle); status != KVX7_OK) {
        return SetLastResult(status);
    }
    TraceLog("KVX7_Open(), <Normal Complete> Serial Number(szSerialNumber)=%s\n", szSerialNumber);
    return SetLastResult(KVX7_OK);
}

extern "C" KVX7_API KVX7_DWORD KVX7_OpenByIndex(KVX7_DWORD dwIndex, FT_HANDLE* lpftHandle) {
    ClearErrorState();
    if (lpftHandle == nullptr) {
        return kvx7::RefuseNull("KVX7_OpenByIndex(), <ERROR : Invalid Parameter>\n");
    }
    if (const FT_STATUS status = FT_Open(static_cast<int>(dwIndex), lpftHandle); status != FT_OK) {
        TraceLog("KVX7_OpenByIndex(), <ERROR : FT_Open failed>\n");
        return SetLastResult(status);
    }
    if (const uint32_t status = kvx7::OpenXXX(*lpftHandle); status != KVX7_OK) {
        return SetLastResult(status);
    }
    TraceLog("KVX7_OpenByIndex(), <Normal Complete> Device Number(dwIndex)=%d\n", static_cast<int>(dwIndex));
    return SetLastResult(KVX7_OK);
}

extern "C" KVX7_API KVX7_DWORD KVX7_Close(FT_HANDLE ftHandle) {
    ClearErrorState();
    static_cast<void>(FT_Purge(ftHandle, FT_PURGE_RX | FT_PURGE_TX));
    const FT_STATUS status = FT_Close(ftHandle);
    kvx7::ForgetHandle(ftHandle);
    TraceLog(status == FT_OK ? "KVX7_Close(), <Normal Complete>\n" : "KVX7_Close(), <ERROR : FT_Close failed>\n");
    return SetLastResult(status);
}

extern "C" KVX7_API KVX7_DWORD KVX7_Init(FT_HANDLE ftHandle) {
    ClearErrorState();
    static_cast<void>(FT_Purge(ftHandle, FT_PURGE_RX | FT_PURGE_TX));
    return SetLastResult(KVX7_OK);
}

extern "C" KVX7_API KVX7_DWORD KVX7_GetStatus(FT_HANDLE ftHandle, KVX7_DWORD* lpStatus) {
    ClearErrorState();
    if (lpStatus == nullptr) {
        return kvx7::RefuseNull("KVX7_GetStatus(), <ERROR : Invalid Parameter>\n");
    }
    uint32_t receiveQueue = 0;
    uint32_t transmitQueue = 0;
    uint32_t eventStatus = 0;
    const FT_STATUS status = FT_GetStatus(ftHandle, &receiveQueue, &transmitQueue, &eventStatus);
    if (status != FT_OK) {
        TraceLog("KVX7_GetStatus(), <ERROR>\n");
        return SetLastResult(status);
    }
    *lpStatus = eventStatus;
    return SetLastResult(KVX7_OK);
}
