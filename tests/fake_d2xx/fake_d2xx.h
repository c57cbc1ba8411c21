/* Scripted fake of the ftd2xx driver for the library's tests, linked in place of the real
 * driver (statically, or as a shared library named ftd2xx).
 *
 * It behaves like one device behind a port: each FT_Write makes the next scripted reply
 * readable, as a controller answers a request; FT_Read hands out what is readable and
 * returns status 0 with 0 bytes at once when nothing is (silence); a purge with the receive
 * bit empties the receive queue. Every call is recorded with its arguments, and any call can
 * be made to fail with a chosen status at its n-th occurrence. */
#ifndef FAKE_D2XX_H
#define FAKE_D2XX_H

#include <stdint.h>

#include "d2xx.h"

#if defined(_WIN32)
#if defined(FAKE_D2XX_SHARED_BUILD)
#define FAKE_D2XX_API __declspec(dllexport)
#else
#define FAKE_D2XX_API
#endif
#elif defined(__GNUC__)
#define FAKE_D2XX_API __attribute__((visibility("default")))
#else
#define FAKE_D2XX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FakeD2xxCall {
    char function[32];     /* "FT_Write" */
    uint64_t args[4];      /* the numeric arguments in order; pointers as addresses */
    const char *data;      /* FT_Write: the bytes; FT_OpenEx: the serial number */
    uint32_t dataLength;
} FakeD2xxCall;

/* Forgets calls, script, failures and devices; the one device has serial "FAKE0001". */
FAKE_D2XX_API void FakeD2xx_Reset(void);
/* The handle of the fake device; FT_Open and FT_OpenEx hand out the same one. */
FAKE_D2XX_API FT_HANDLE FakeD2xx_Handle(void);
/* The attached devices' serial numbers, comma-separated ("" for none). */
FAKE_D2XX_API void FakeD2xx_SetDevices(const char *serials);
/* The reply to the next request not yet answered. */
FAKE_D2XX_API void FakeD2xx_AddReply(const char *bytes, uint32_t length);
/* The reply to the next request not yet answered, sent late: nothing is readable during that
 * request's exchange; the bytes arrive together with, and just before, the next scripted
 * reply (not silence) that a later request makes readable. A purge does not reach them
 * before then, since they are still on their way. */
FAKE_D2XX_API void FakeD2xx_AddLateReply(const char *bytes, uint32_t length);
/* The next request not yet answered gets no reply. */
FAKE_D2XX_API void FakeD2xx_AddSilence(void);
/* Bytes readable at once, as traffic left over from before. */
FAKE_D2XX_API void FakeD2xx_PushReceived(const char *bytes, uint32_t length);
/* The nth call (from 1) of function returns status and does nothing else. */
FAKE_D2XX_API void FakeD2xx_FailCall(const char *function, uint32_t nth, FT_STATUS status);
/* The nth FT_Write (from 1) reports only written bytes as sent. */
FAKE_D2XX_API void FakeD2xx_ShortWrite(uint32_t nth, uint32_t written);
/* The event status word FT_GetStatus reports. */
FAKE_D2XX_API void FakeD2xx_SetEventStatus(uint32_t eventStatus);
FAKE_D2XX_API uint32_t FakeD2xx_CallCount(void);
/* Copies call i; 0 when there is none. data stays valid until the next reset. */
FAKE_D2XX_API int FakeD2xx_GetCall(uint32_t i, FakeD2xxCall *out);
/* Bytes waiting in the receive queue. */
FAKE_D2XX_API uint32_t FakeD2xx_ReceiveQueueLength(void);

#ifdef __cplusplus
}
#endif

#endif /* FAKE_D2XX_H */
