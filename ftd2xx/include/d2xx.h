// The D2XX driver interface that the library imports by name from the `ftd2xx` shared
// library (libftd2xx.so, ftd2xx.dll). Only what the library and our own drivers use is
// declared: the types, the status and flag values, and the eleven functions.
#ifndef KVX7_D2XX_H
#define KVX7_D2XX_H

#include <stdint.h>

#ifndef KVX7_FT_HANDLE_DEFINED
#define KVX7_FT_HANDLE_DEFINED
typedef void *FT_HANDLE;
#endif

typedef uint32_t FT_STATUS;

// Status values. Any nonzero status is passed on by the library unchanged.
#define FT_OK 0u
#define FT_INVALID_HANDLE 1u
#define FT_DEVICE_NOT_FOUND 2u
#define FT_DEVICE_NOT_OPENED 3u
#define FT_IO_ERROR 4u
#define FT_INVALID_PARAMETER 6u
#define FT_OTHER_ERROR 18u

// FT_ListDevices flags.
#define FT_LIST_NUMBER_ONLY 0x80000000u
#define FT_LIST_BY_INDEX 0x40000000u
// FT_OpenEx (and FT_ListDevices) selection by serial number.
#define FT_OPEN_BY_SERIAL_NUMBER 1u

// FT_Purge masks.
#define FT_PURGE_RX 1u
#define FT_PURGE_TX 2u

// FT_SetDataCharacteristics values.
#define FT_BITS_8 8u
#define FT_STOP_BITS_1 0u
#define FT_PARITY_NONE 0u

// Longest serial number text a driver writes for FT_ListDevices, NUL included.
#define FT_SERIAL_NUMBER_SIZE 64u

#if defined(FTD2XX_BUILDING_DRIVER) && defined(__GNUC__) && !defined(_WIN32)
#define FTD2XX_API __attribute__((visibility("default")))
#else
#define FTD2XX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

FTD2XX_API FT_STATUS FT_ListDevices(void *pArg1, void *pArg2, uint32_t Flags);
FTD2XX_API FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *pHandle);
FTD2XX_API FT_STATUS FT_OpenEx(void *pArg1, uint32_t Flags, FT_HANDLE *pHandle);
FTD2XX_API FT_STATUS FT_Close(FT_HANDLE ftHandle);
FTD2XX_API FT_STATUS FT_SetTimeouts(FT_HANDLE ftHandle, uint32_t ReadTimeout, uint32_t WriteTimeout);
FTD2XX_API FT_STATUS FT_SetBaudRate(FT_HANDLE ftHandle, uint32_t BaudRate);
FTD2XX_API FT_STATUS FT_SetDataCharacteristics(FT_HANDLE ftHandle, unsigned char WordLength, unsigned char StopBits,
                                               unsigned char Parity);
FTD2XX_API FT_STATUS FT_Purge(FT_HANDLE ftHandle, uint32_t Mask);
FTD2XX_API FT_STATUS FT_GetStatus(FT_HANDLE ftHandle, uint32_t *lpdwAmountInRxQueue, uint32_t *lpdwAmountInTxQueue,
                                  uint32_t *lpdwEventStatus);
FTD2XX_API FT_STATUS FT_Write(FT_HANDLE ftHandle, void *lpBuffer, uint32_t dwBytesToWrite, uint32_t *lpdwBytesWritten);
FTD2XX_API FT_STATUS FT_Read(FT_HANDLE ftHandle, void *lpBuffer, uint32_t dwBytesToRead, uint32_t *lpdwBytesReturned);

#ifdef __cplusplus
}
#endif

#endif  // KVX7_D2XX_H
