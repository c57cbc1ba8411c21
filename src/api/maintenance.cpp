// Maintenance access: for a caller who gives the access code, one raw port operation on an
// open handle (purge with a chosen mask, read, write, timeouts), outside the command
// protocol, or the library file's own version. No frame, no trace, no OperationName.
#include <cstdint>

#include "KVX7_DLL64.h"
#include "api/version_info.h"
#include "d2xx.h"
#include "link/heap.h"
#include "link/line_step.h"
#include "link/result.h"

namespace kvx7 {
namespace {

// The words stay 0 whichever step finds nothing: no name, no version information, a block
// that cannot be had or read, no root block.
void ReportLibraryVersion(MaintenanceRequest& request) {
    request.dwParam1 = 0;
    request.dwParam2 = 0;
    char fileName[kModuleFileNameSize] = {};
    if (!LibraryFileName(fileName, kModuleFileNameSize)) {
        return;
    }
    const uint32_t size = VersionInfoSize(fileName);
    if (size == 0) {
        return;
    }
    HeapBlock block(size);
    if (!block || !ReadVersionInfo(fileName, size, block.data())) {
        return;
    }
    if (const FixedFileInfo* info = QueryFixedFileInfo(block.data(), size)) {
        request.dwParam1 = info->dwFileVersionMS;
        request.dwParam2 = info->dwFileVersionLS;
    }
}

// The driver writes its byte count straight into the record's field, success or not. The
// field is the header's KVX7_DWORD (unsigned long on Windows, where the driver's count is a
// 32-bit unsigned of another name): the same four bytes either way.
uint32_t* DriverCount(KVX7_DWORD& field) {
    static_assert(sizeof(KVX7_DWORD) == sizeof(uint32_t));
    return reinterpret_cast<uint32_t*>(&field);
}

uint32_t Maintain(uint32_t dwAccessCode, MaintenanceDevice* lpDevice, MaintenanceRequest* lpRequest) {
    if (dwAccessCode != KVX7_MAINTENANCE_ACCESS_CODE || lpRequest == nullptr) {
        return KVX7_ERR_PARAMETER;
    }
    MaintenanceRequest& request = *lpRequest;
    if (request.dwCommand == MAINT_GET_VERSION) {
        ReportLibraryVersion(request);
        return KVX7_OK;
    }
    const bool portOperation = request.dwCommand == MAINT_PURGE || request.dwCommand == MAINT_READ ||
                               request.dwCommand == MAINT_SET_TIMEOUTS || request.dwCommand == MAINT_WRITE;
    if (!portOperation || lpDevice == nullptr) {
        return KVX7_ERR_PARAMETER;
    }
    const FT_HANDLE handle = lpDevice->ftHandle;
    switch (request.dwCommand) {
    case MAINT_PURGE:
        return FT_Purge(handle, request.dwParam1);
    case MAINT_READ:
        return FT_Read(handle, lpDevice->lpBuffer, request.dwParam1, DriverCount(request.dwParam2));
    case MAINT_SET_TIMEOUTS: {
        const FT_STATUS status = FT_SetTimeouts(handle, request.dwParam1, request.dwParam2);
        if (status == FT_OK) {
            SetReadTimeout(handle, request.dwParam1);
        }
        return status;
    }
    default:
        return FT_Write(handle, lpDevice->lpBuffer, request.dwParam1, DriverCount(request.dwParam2));
    }
}

}  // namespace
}  // namespace kvx7

extern "C" KVX7_API KVX7_DWORD KVX7_Maintenance(KVX7_DWORD dwAccessCode, MaintenanceDevice* lpDevice, void* /*lpReserved1*/,
                                                void* /*lpReserved2*/, MaintenanceRequest* lpRequest) {
    kvx7::ClearErrorState();
    return kvx7::SetLastResult(kvx7::Maintain(dwAccessCode, lpDevice, lpRequest));
}
