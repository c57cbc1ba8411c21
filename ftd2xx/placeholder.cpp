// Stand-in ftd2xx driver library: it lists no devices and refuses every call on a handle,
// so that the controller library links and loads on a machine without a driver. Replace it
// with any driver library that offers the same eleven functions.
#include <cstdint>
#include <cstring>

#include "link/d2xx.h"

extern "C" {

FTD2XX_API FT_STATUS FT_ListDevices(void* pArg1, void* /*pArg2*/, uint32_t Flags) {
    if ((Flags & FT_LIST_NUMBER_ONLY) != 0 && pArg1 != nullptr) {
        const uint32_t none = 0;
        std::memcpy(pArg1, &none, sizeof none);
        return FT_OK;
    }
    return FT_DEVICE_NOT_FOUND;
}

FTD2XX_API FT_STATUS FT_Open(int /*deviceNumber*/, FT_HANDLE* /*pHandle*/) { return FT_DEVICE_NOT_FOUND; }
FTD2XX_API FT_STATUS FT_OpenEx(void* /*pArg1*/, uint32_t /*Flags*/, FT_HANDLE* /*pHandle*/) { return FT_DEVICE_NOT_FOUND; }
FTD2XX_API FT_STATUS FT_Close(FT_HANDLE) { return FT_INVALID_HANDLE; }
FTD2XX_API FT_STATUS FT_SetTimeouts(FT_HANDLE, uint32_t, uint32_t) { return FT_INVALID_HANDLE; }
FTD2XX_API FT_STATUS FT_SetBaudRate(FT_HANDLE, uint32_t) { return FT_INVALID_HANDLE; }
FTD2XX_API FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, unsigned char, unsigned char, unsigned char) { return FT_INVALID_HANDLE; }
FTD2XX_API FT_STATUS FT_Purge(FT_HANDLE, uint32_t) { return FT_INVALID_HANDLE; }
FTD2XX_API FT_STATUS FT_GetStatus(FT_HANDLE, uint32_t*, uint32_t*, uint32_t*) { return FT_INVALID_HANDLE; }
FTD2XX_API FT_STATUS FT_Write(FT_HANDLE, void*, uint32_t, uint32_t*) { return FT_INVALID_HANDLE; }
FTD2XX_API FT_STATUS FT_Read(FT_HANDLE, void*, uint32_t, uint32_t*) { return FT_INVALID_HANDLE; }

}  // extern "C"
