/*
 * KVX7_DLL64.h: host interface of the KVX7 laser sensor controller library.
 *
 * The library configures and reads a KVX7 controller (two sensor heads A and B, two
 * measurement outputs OUT1 and OUT2 with High/Go/Low judgements, a data buffer and
 * setting memories 0 to 15) attached through a USB-serial bridge driven by the D2XX
 * driver library `ftd2xx`. Every device operation is one ASCII request and one reply
 * (KVX7_ExecMemCopy: three), checked for header, block check code and length.
 *
 * Using the library
 *   Link libKVX7_DLL64.so (Linux) or KVX7_DLL64.dll through its import library (Windows),
 *   or load it at run time and resolve the exports through the PFN_KVX7_ function-pointer
 *   types at the end of this header. It needs the D2XX driver library `ftd2xx`
 *   (libftd2xx.so, ftd2xx.dll) beside it or on the loader's search path. There is no
 *   initialisation or teardown call: count, open, use and close.
 *
 * Types
 *   KVX7_DWORD  every unsigned 32-bit result, selector, direction, setting value, count and
 *               record field: unsigned long on Windows, so a host declares its variables as
 *               DWORD and passes DWORD pointers; uint32_t elsewhere. 32 bits either way.
 *   double      the decimal settings and measured values.
 *   int32_t     only the controller error code of KVX7_GetLastError.
 *
 * Results
 *   Every function returns a result code and also stores it as the process-wide last
 *   result, which KVX7_GetLastError() reads back together with the controller's own
 *   error code. A result is KVX7_OK, one of the KVX7_ERR_ codes below, or the nonzero
 *   FT_STATUS of a failed D2XX call passed through unchanged (the library adds no mark
 *   of which source a number came from).
 *
 * Argument shapes of the device operations
 *   ftHandle  the handle from KVX7_Open or KVX7_OpenByIndex, owned by the caller;
 *   dwHeadNo  0 head A, 1 head B;  dwOutNo  0 OUT1, 1 OUT2 (above 1: KVX7_ERR_PARAMETER,
 *             nothing is sent);
 *   dwRW      0 read, 1 write (above 1: KVX7_ERR_PARAMETER after the port was purged);
 *   lpData    the value: read from on a write, written to on a read (a null pointer is
 *             refused with KVX7_ERR_PARAMETER);
 *   bBcc      nonzero: the request carries a block check code and the reply's must match;
 *             zero: "**" in both directions.
 *   Values to write and values read back are checked against each command's limits.
 *
 * Threads
 *   The library starts no threads. Each call runs to completion on the caller's thread; it
 *   waits only inside the driver's reads and writes, each bounded by the port timeouts (and,
 *   on a handle whose last exchange failed, the short waits of "Late replies" below).
 *   - Any export may be called from any thread. A handle belongs to no thread: it may be
 *     opened on one, used on another and closed on a third.
 *   - Calls on different handles may run at the same time, one thread per handle.
 *   - Calls on one handle must not overlap, KVX7_Close, KVX7_Init and KVX7_Maintenance
 *     included: every exchange purges the port and takes the next reply as its own. Give
 *     each handle one thread, or make its calls take turns.
 *   - KVX7_GetCount, KVX7_GetSerialNumber, KVX7_Open, KVX7_OpenByIndex and the version
 *     request (MAINT_GET_VERSION) use no open handle; they may run beside the other calls
 *     (our ftd2xx driver allows it; another driver may ask for more care).
 *   - The last result is kept for the process and for each thread. KVX7_GetLastError
 *     called on a thread that has made a call reports that thread's own latest call,
 *     whatever other threads did since; on a thread that has made none it reports whichever
 *     call of any thread stored last. So a host of one thread sees what it always saw, and a
 *     thread may read the controller error code after its own failed call at any time.
 *
 * Late replies
 *   A controller may answer after the read timeout (busy, a long calibration, a slow USB
 *   bridge). The library never returns such a late reply as the reply of a later request:
 *   - An exchange that fails after its request was written (a write, read or reply check
 *     failed; not a refused argument, not an error reply) marks its handle as out of step.
 *   - The next exchange on that handle first lets the line go quiet: it discards what
 *     arrives until nothing has come for 50 ms (or for the read timeout set through
 *     KVX7_Maintenance, when that is shorter; for at most 2 s in all), then sends. After its
 *     reply it waits as long for more bytes: a reply followed at once by another was late,
 *     and is dropped for the one after it. A binary transfer (read by its count) with bytes
 *     behind it, or a rapid one cut at its size bound, fails with KVX7_ERR_COMMUNICATION
 *     instead. A reply that stands alone completes the exchange and brings the handle back
 *     in step.
 *   - So a call after a failure returns its own value or KVX7_ERR_COMMUNICATION, never the
 *     value of an earlier request; a call that follows a good exchange waits, reads and
 *     purges nothing more than before. Retrying a failed read is safe: the retry waits for
 *     the line to go quiet before it asks again.
 *   - KVX7_Open, KVX7_OpenByIndex and KVX7_Close start a handle in step. The out-of-step
 *     mark and a shortened read timeout are the only state the library keeps per handle.
 *
 * Timeouts
 *   KVX7_Open and KVX7_OpenByIndex set 10 000 ms read and write timeouts; a reply byte
 *   that does not arrive within the read timeout ends the exchange with
 *   KVX7_ERR_COMMUNICATION.
 */
#ifndef KVX7_DLL64_H
#define KVX7_DLL64_H

#include <stdint.h>

#if defined(KVX7_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define KVX7_API __attribute__((visibility("default")))
#else
#define KVX7_API
#endif

/* The unsigned 32-bit type of every result, selector, direction, count and record field:
 * unsigned long on Windows, so that a host's DWORD variables fit, uint32_t elsewhere (the same
 * 32 bits either way). */
#if defined(_WIN32)
typedef unsigned long KVX7_DWORD;
#else
typedef uint32_t KVX7_DWORD;
#endif

#ifndef KVX7_FT_HANDLE_DEFINED
#define KVX7_FT_HANDLE_DEFINED
/* The D2XX device handle, passed through to the driver unchanged. */
typedef void *FT_HANDLE;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ----------------------------------------------------------------- */

/* The operation completed; values read are in the caller's variables. */
#define KVX7_OK 0u
/* The controller answered with an error reply; its code is reported by KVX7_GetLastError. */
#define KVX7_ERR_CONTROLLER 4u
/* An argument was refused before anything was sent (selector, direction, value, null pointer). */
#define KVX7_ERR_PARAMETER 5u
/* The exchange failed on the line: short write, no byte within the read timeout, a reply
 * that is not a well-formed normal reply, or a value read back outside the limits. */
#define KVX7_ERR_COMMUNICATION 6u
/* Storage for a request or a reply could not be obtained. */
#define KVX7_ERR_MEMORY 9u

/* ---- Records ---------------------------------------------------------------------- */

/* A run of buffered points for the three buffered data reads. Packed: lpBuffer at offset 12.
 * n = dwEndPoint - dwStartPoint + 1 points; lpBuffer, the caller's, receives 11 x n bytes
 * (normal), 4 x n (binary) or 12 x n (rapid), no terminator.
 * dwDataSize is written by KVX7_GetBufferDataRapid only, and only when it succeeds: the
 * number of characters in the reply's data field (the reply's length less 10), between
 * 11 + 2 x (n - 1) and 11 x n. It tells how compactly the controller sent the run; it is
 * not the bytes written into lpBuffer, which are always 12 x n. The normal and binary reads
 * neither read nor write it. */
#pragma pack(push, 1)
typedef struct BufferDataBlock {
    KVX7_DWORD dwStartPoint; /* first point, 1 to 99 999 */
    KVX7_DWORD dwEndPoint;   /* last point, inclusive, not below dwStartPoint */
    KVX7_DWORD dwDataSize;   /* rapid read: characters of the reply's data field */
    char *lpBuffer;
} BufferDataBlock;
#pragma pack(pop)

/* A run of per-point limit values: 11 characters a point, moved unchanged both ways. */
typedef struct BufferLimitBlock {
    KVX7_DWORD dwStartPoint; /* first point, 1 to 96 000 */
    KVX7_DWORD dwEndPoint;   /* last point, inclusive */
    char *lpBuffer;          /* 11 x (dwEndPoint - dwStartPoint + 1) bytes */
} BufferLimitBlock;

/* The port a maintenance request acts on. */
typedef struct MaintenanceDevice {
    FT_HANDLE ftHandle; /* an open handle */
    void *lpBuffer;     /* filled by MAINT_READ, sent by MAINT_WRITE */
} MaintenanceDevice;

/* One maintenance request: the operation, its parameters and its outputs. */
typedef struct MaintenanceRequest {
    KVX7_DWORD dwCommand; /* one of the MAINT_ codes */
    KVX7_DWORD dwParam1;
    KVX7_DWORD dwParam2;
} MaintenanceRequest;

/* The first argument of every KVX7_Maintenance call. It guards against calls made by
 * mistake; it grants nothing the handle's owner cannot already do with the driver. */
#define KVX7_MAINTENANCE_ACCESS_CODE 0x4B565837u

/* Maintenance operations (dwParam1, dwParam2):                                          */
#define MAINT_PURGE 0x50020304u        /* purge mask (1 receive, 2 transmit, 3 both), -   */
#define MAINT_READ 0x52030405u         /* bytes to read, receives bytes read              */
#define MAINT_SET_TIMEOUTS 0x54050607u /* read timeout ms, write timeout ms               */
#define MAINT_GET_VERSION 0x56010203u  /* receives file version MS word, LS word          */
#define MAINT_WRITE 0x57040506u        /* bytes to write, receives bytes written          */

/* ---- Last result ------------------------------------------------------------------ */

/* Returns the result of the latest call of any other export made on this thread (on a thread
 * that has made none: of any thread) and, when lpControllerError is not null, writes the
 * controller error code received during that call: 0 for none, -1 when the code characters
 * did not convert. Changes nothing; sets no last result. */
/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_GetLastError(int32_t *lpControllerError);
/* END generated */

/* ---- Link: discovery and connection ------------------------------------------------- */
/* These call the driver directly and return its FT_STATUS unchanged on failure. Open
 * applies 10 000 ms timeouts, 921 600 baud, 8 data bits, 1 stop bit, no parity and a purge;
 * when a setting fails the handle stays open in the caller's variable for KVX7_Close.
 * The list is the driver's: entries 0 to count - 1, in the same order for KVX7_GetSerialNumber
 * and KVX7_OpenByIndex. KVX7_GetSerialNumber writes the serial number of entry dwIndex as a
 * NUL-terminated text into szSerialNumberBuffer, which must hold KVX7_SERIAL_NUMBER_SIZE (64)
 * bytes: the most a D2XX driver writes for one. Our ftd2xx driver writes at most 16 (1 to 15
 * letters and digits, then the NUL). The buffer is untouched on failure; the text opens the
 * controller with KVX7_Open. A null lpCount, lpStatus, handle pointer, serial number or
 * buffer is refused with KVX7_ERR_PARAMETER. */

/* Bytes of the caller's buffer for KVX7_GetSerialNumber. */
#define KVX7_SERIAL_NUMBER_SIZE 64u

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_GetCount(KVX7_DWORD *lpCount);                                   /* attached controllers; 0 on failure */
KVX7_API KVX7_DWORD KVX7_GetSerialNumber(KVX7_DWORD dwIndex, char *szSerialNumberBuffer); /* serial number of list entry dwIndex */
KVX7_API KVX7_DWORD KVX7_Open(FT_HANDLE *lpftHandle, const char *szSerialNumber);         /* open by serial number */
KVX7_API KVX7_DWORD KVX7_OpenByIndex(KVX7_DWORD dwIndex, FT_HANDLE *lpftHandle);          /* open by list position */
KVX7_API KVX7_DWORD KVX7_Close(FT_HANDLE ftHandle);                                       /* purge, then close */
KVX7_API KVX7_DWORD KVX7_Init(FT_HANDLE ftHandle);                                        /* discard pending traffic; always KVX7_OK */
KVX7_API KVX7_DWORD KVX7_GetStatus(FT_HANDLE ftHandle, KVX7_DWORD *lpStatus);             /* the driver's event status word */
/* END generated */

/* ---- Sensor head settings (dwHeadNo: 0 head A, 1 head B) ---------------------------- */
/* Shape: ftHandle, dwHeadNo, dwRW, lpData, bBcc. Integer settings take KVX7_DWORD, the four
 * calibration values double (-950.0 to 950.0, six decimals on the wire). Limits in [ ]. */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_HeadSetupMode(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);               /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_HeadFloodLightAjust(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);         /* [0, 31] */
KVX7_API KVX7_DWORD KVX7_ExecFloodLight(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 4] */
KVX7_API KVX7_DWORD KVX7_HeadAlarmDelayTimes(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);         /* [0, 65535] */
KVX7_API KVX7_DWORD KVX7_HeadOpticalFilter(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);           /* [0, 3] */
KVX7_API KVX7_DWORD KVX7_HeadMeasureWorkBasis(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);        /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_HeadDetectLevel(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);             /* [0, 3] */
KVX7_API KVX7_DWORD KVX7_ExecCaliburation(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);            /* [0, 4], write only */
KVX7_API KVX7_DWORD KVX7_HeadLaserOff(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_GetLightWaveData(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD *lpData, unsigned char bBcc);                             /* [0, 1023], read only */
KVX7_API KVX7_DWORD KVX7_HeadHMeasureMode(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);            /* [0, 6] */
KVX7_API KVX7_DWORD KVX7_HeadPeakSearchMinLevel(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);      /* [100, 400] */
KVX7_API KVX7_DWORD KVX7_HeadEmissionAdjustmentAreaA(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc); /* [1, 512] */
KVX7_API KVX7_DWORD KVX7_HeadEmissionAdjustmentAreaB(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc); /* [1, 512] */
KVX7_API KVX7_DWORD KVX7_HeadMedianFilter(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);            /* [0, 3] */
KVX7_API KVX7_DWORD KVX7_HeadMeasuringRangePointA(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);    /* [3, 510] */
KVX7_API KVX7_DWORD KVX7_HeadMeasuringRangePointB(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);    /* [3, 510] */
KVX7_API KVX7_DWORD KVX7_HeadCalibMeasureValueA(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_HeadCalibCorrectValueA(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_HeadCalibMeasureValueB(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_HeadCalibCorrectValueB(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
/* END generated */

/* ---- Output settings (dwOutNo: 0 OUT1, 1 OUT2) -------------------------------------- */
/* Shape: ftHandle, dwOutNo, dwRW, lpData, bBcc. Integer and count settings take KVX7_DWORD,
 * decimal settings double; "3 dec." rows send only three decimals (rounded at the sixth,
 * then cut). KVX7_ExecAnalogScaling takes its value by value and can only be written. */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_OutPattern(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);            /* [0, 15] */
KVX7_API KVX7_DWORD KVX7_OutMeasureWork(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);        /* [0, 14] */
KVX7_API KVX7_DWORD KVX7_OutReflectionCalc(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutReflectionRate(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);         /* [0.5, 2.0] */
KVX7_API KVX7_DWORD KVX7_OutZeroSet(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);            /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutTiming(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);             /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutReset(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutHold(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);               /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutMeasureMode(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);        /* [0, 8] */
KVX7_API KVX7_DWORD KVX7_OutTriggerSelect(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);      /* [0, 2] */
KVX7_API KVX7_DWORD KVX7_OutOuterTriggerSelect(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc); /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutInnerTriggerEdge(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);   /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutInnerTriggerLevel(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);      /* [-950.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutInnerTriggerHis(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);        /* [0.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutTriggerDelay(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);       /* [0, 10000000] */
KVX7_API KVX7_DWORD KVX7_OutTriggerSampleTerm(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);  /* [0, 10000000] */
KVX7_API KVX7_DWORD KVX7_OutCycleTriggerTerm(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);   /* [0, 10000000] */
KVX7_API KVX7_DWORD KVX7_OutFilterSelect(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);       /* [0, 2] */
KVX7_API KVX7_DWORD KVX7_OutAverageTimes(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);       /* [0, 16] */
KVX7_API KVX7_DWORD KVX7_OutCutOffCycle(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);        /* [0, 10] */
KVX7_API KVX7_DWORD KVX7_OutOffsetInput(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);            /* [-950.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutDecisionMax(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);            /* [-950.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutDecisionMin(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);            /* [-950.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutDecisionHisMax(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);         /* [0.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutDecisionHisMin(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);         /* [0.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutScalingMeasureValueA(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);   /* [-950.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutScalingVoltageValueA(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);   /* [-10.0, 10.0], 3 dec. */
KVX7_API KVX7_DWORD KVX7_OutScalingMeasureValueB(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);   /* [-950.0, 950.0] */
KVX7_API KVX7_DWORD KVX7_OutScalingVoltageValueB(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);   /* [-10.0, 10.0], 3 dec. */
KVX7_API KVX7_DWORD KVX7_ExecAnalogScaling(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD dwValue, unsigned char bBcc);     /* [0, 4], write only */
KVX7_API KVX7_DWORD KVX7_OutAnalogOutOnAlarm(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);   /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutFixedValueInput(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);        /* [-10.8, 10.8], 3 dec. */
KVX7_API KVX7_DWORD KVX7_OutAnalogOutOnUnfixed(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);     /* [-10.8, 10.8], 3 dec. */
KVX7_API KVX7_DWORD KVX7_OutDegitalOutOnAlarm(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);  /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutAlarmDelayChange(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);   /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_OutDispDigit(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);          /* [0, 5] */
KVX7_API KVX7_DWORD KVX7_OutSpan(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);                   /* [0.1, 9.999999] */
/* END generated */

/* ---- Measured value and state reads (dwOutNo: 0 OUT1, 1 OUT2; always read) ---------- */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_GetMeasureValue(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, double *lpData, unsigned char bBcc);     /* [-999.999999, 999.999999] */
KVX7_API KVX7_DWORD KVX7_GetAlarmState(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);   /* [0, 7] */
KVX7_API KVX7_DWORD KVX7_GetStrobeState(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);  /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_GetHighState(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);    /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_GetGoState(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);      /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_GetLowState(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_GetExtOut1State(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc); /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_GetExtOut2State(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc); /* [0, 1] */
/* END generated */

/* ---- Both outputs in one request --------------------------------------------------- */
/* The reply's characters, checked but not converted, copied into lpBuffer without a
 * terminator: provide 22 or 34 characters (one more for a NUL of your own). A value is
 * decimal text, 11 characters: sign, three digits, '.', six digits ("+012.345678").
 *   KVX7_Get2OutMeasureValue, 22 characters:  0-10 OUT1's value,  11-21 OUT2's value.
 *   KVX7_GetOutAll, 34 characters, 17 for each output, OUT1's from 0 and OUT2's from 17:
 *     +0 to +10  its measured value                        (as KVX7_GetMeasureValue)
 *     +11        High judgement, '1' on                    (as KVX7_GetHighState)
 *     +12        Go judgement                              (as KVX7_GetGoState)
 *     +13        Low judgement                             (as KVX7_GetLowState)
 *     +14        external output 1                         (as KVX7_GetExtOut1State)
 *     +15        external output 2                         (as KVX7_GetExtOut2State)
 *     +16        alarm, '1' while any alarm bit is set     (KVX7_GetAlarmState nonzero)
 *   So OUT1's High, Go and Low are characters 11, 12 and 13 and its alarm 16; OUT2's are 28,
 *   29, 30 and 33. The library requires '0' or '1' at +11 to +15 and delivers +16 as '0'
 *   when the controller sent '0', otherwise '1'. What each state means is the controller's;
 *   the order above is the controller's order, which our virtual controller follows. */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_Get2OutMeasureValue(FT_HANDLE ftHandle, char *lpBuffer, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_GetOutAll(FT_HANDLE ftHandle, char *lpBuffer, unsigned char bBcc);
/* END generated */

/* ---- Common and system settings, setting memories ----------------------------------- */
/* Direction shape: ftHandle, dwRW, lpData, bBcc. Action shape (always written): ftHandle,
 * lpData, bBcc. KVX7_ExecMemCopy takes three bytes: source memory (0-15), destination
 * memory (0-15) and the copy value (0-2), sent as three exchanges that stop at the first
 * failure; the block is left unchanged. */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_CmnSamplingCycle(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);           /* [0, 9] */
KVX7_API KVX7_DWORD KVX7_CmnPreventInterference(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_CmnTerminalInputCtrl(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);       /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_CmnTerminalInputChattering(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc); /* [0, 2] */
KVX7_API KVX7_DWORD KVX7_CmnAlarmOutChange(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);          /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_CmnOffDaley(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                /* [0, 4] */
KVX7_API KVX7_DWORD KVX7_SysMemChangePriority(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);       /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_SysRs232cBaudrate(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);          /* [0, 3] */
KVX7_API KVX7_DWORD KVX7_SysRs232cDataLen(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);           /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_SysRs232cParity(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);            /* [0, 2] */
KVX7_API KVX7_DWORD KVX7_SysMeasureUpdateCycle(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);      /* [0, 3] */
KVX7_API KVX7_DWORD KVX7_SysConsoleStartNo(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);          /* [0, 15] */
KVX7_API KVX7_DWORD KVX7_SysConsolePanelLock(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);        /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_SysConsoleLanguage(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);         /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_SysRs232cOutMode(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);           /* [0, 2] */
KVX7_API KVX7_DWORD KVX7_SysRs232cOutType(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);           /* [0, 2] */
KVX7_API KVX7_DWORD KVX7_ExecMemChange(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 15] */
KVX7_API KVX7_DWORD KVX7_ExecOutConfigCopy(FT_HANDLE ftHandle, KVX7_DWORD *lpData, unsigned char bBcc);                           /* [0, 4] */
KVX7_API KVX7_DWORD KVX7_ExecMemCopy(FT_HANDLE ftHandle, unsigned char *lpData, unsigned char bBcc);                              /* 3 bytes */
KVX7_API KVX7_DWORD KVX7_ExecMemInitialize(FT_HANDLE ftHandle, KVX7_DWORD *lpData, unsigned char bBcc);                           /* [0, 4] */
KVX7_API KVX7_DWORD KVX7_ExecMemSave(FT_HANDLE ftHandle, KVX7_DWORD *lpData, unsigned char bBcc);                                 /* [0, 2] */
/* END generated */

/* ---- Maintenance ------------------------------------------------------------------- */
/* Raw purge, read, write and timeouts on lpDevice->ftHandle, outside the command protocol,
 * and the library file's own version (MAINT_GET_VERSION, lpDevice unused). Returns
 * KVX7_ERR_PARAMETER for a wrong access code, a null request, an unknown operation or a
 * null device record; otherwise the driver's status (KVX7_OK for the version). */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_Maintenance(KVX7_DWORD dwAccessCode, MaintenanceDevice *lpDevice, void *lpReserved1, void *lpReserved2,
                                     MaintenanceRequest *lpRequest);
/* END generated */

/* ---- Buffering settings and status --------------------------------------------------- */
/* Direction shape (ftHandle, dwRW, lpData, bBcc) for the settings, selector shapes for the
 * per-output ones. The four KVX7_Get...JudgeCount reads pass dwOutNo on unchecked. */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_BufferingMode(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                            /* [0, 5] */
KVX7_API KVX7_DWORD KVX7_BufferingType(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                            /* [0, 2] */
KVX7_API KVX7_DWORD KVX7_BufferingRate(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                            /* [0, 15] */
KVX7_API KVX7_DWORD KVX7_BufferStoreNum(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                           /* [1, 96000] */
KVX7_API KVX7_DWORD KVX7_BufferSampleTriggerStoreNum(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [1, 96000] */
KVX7_API KVX7_DWORD KVX7_BufferTriggerPoint(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                       /* [1, 96000] */
KVX7_API KVX7_DWORD KVX7_BufferTriggerDelay(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                       /* [0, 100000000] */
KVX7_API KVX7_DWORD KVX7_BufferEventCondition(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc); /* [0, 8] */
KVX7_API KVX7_DWORD KVX7_BufferSelfStop(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                           /* [0, 1] */
KVX7_API KVX7_DWORD KVX7_ExecBuffering(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);                            /* [0, 1] stop/start */
KVX7_API KVX7_DWORD KVX7_BufferUpperLimit1JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_BufferUpperLimit2JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_BufferLowerLimit1JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_BufferLowerLimit2JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_GetBufferState(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);                        /* [0, 3] */
KVX7_API KVX7_DWORD KVX7_GetBufferFinalDataPoint(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);               /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_GetBufferTriggerCount(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);                 /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_GetUpperLimit1JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_GetUpperLimit2JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_GetLowerLimit1JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
KVX7_API KVX7_DWORD KVX7_GetLowerLimit2JudgeCount(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);              /* [0, 96000] */
/* END generated */

/* ---- Per-point limit data (points 1 to 96 000, 11 characters a point) ---------------- */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_BufferUpperLimit1Data(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_BufferUpperLimit2Data(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_BufferLowerLimit1Data(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_BufferLowerLimit2Data(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
/* END generated */

/* ---- Buffered data reads (points 1 to 99 999 of one output) -------------------------- */
/* Each fetches points dwStartPoint to dwEndPoint of output dwOutNo (n of them) into the
 * record's lpBuffer, point after point, with no separators and no terminator.
 * KVX7_GetBufferFinalDataPoint gives the last recorded point; a run beyond it is the
 * controller's to refuse (our virtual controller answers with an error reply:
 * KVX7_ERR_CONTROLLER).
 * Normal  11 characters a point: decimal text, sign, three digits, '.', six digits
 *         ("+012.333333" is twelve and a third).
 * Binary  4 bytes a point, copied exactly as the controller sent them: the library changes
 *         neither their meaning nor their byte order. Our virtual controller sends the value
 *         in millionths as a signed 32-bit two's-complement integer, least significant byte
 *         first: +001.000000 is 40 42 0F 00, -000.000001 is FF FF FF FF. For the unsigned char
 *         b[4] of a point: (int32_t)(b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24) / 1e6.
 * Rapid   12 characters a point: sign, four digits, '.', six digits ("+0012.500000"). The
 *         controller sends the first point in full and every later one as its difference
 *         from the point before. *lpKeepDiff (lpKeepDiff must not be null) chooses what the
 *         fields hold: 0, every point's absolute value (the library adds the differences
 *         up); nonzero, field 0 the first point's value and fields 1 to n - 1 the
 *         differences, as sent ("+0000.250000" for a rise of a quarter). dwDataSize gets the
 *         characters of the reply's data field (see BufferDataBlock). After a failed rapid
 *         read the buffer's content is undefined and dwDataSize is unchanged. */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
KVX7_API KVX7_DWORD KVX7_GetBufferDataNormal(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock *lpDataBlock, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_GetBufferBinaryData(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock *lpDataBlock, unsigned char bBcc);
KVX7_API KVX7_DWORD KVX7_GetBufferDataRapid(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock *lpDataBlock, KVX7_DWORD *lpKeepDiff,
                                            unsigned char bBcc);
/* END generated */

/* ---- Function-pointer types for loading the library at run time -------------------- */
/* One type per export, named PFN_ and the export's name, of exactly the export's type. Resolve
 * an export by its undecorated name and convert the address to its type:
 *     Linux    void *library = dlopen("libKVX7_DLL64.so", RTLD_NOW);
 *              PFN_KVX7_GetCount getCount = (PFN_KVX7_GetCount)dlsym(library, "KVX7_GetCount");
 *     Windows  HMODULE library = LoadLibraryA("KVX7_DLL64.dll");
 *              PFN_KVX7_GetCount getCount =
 *                  (PFN_KVX7_GetCount)(void (*)(void))GetProcAddress(library, "KVX7_GetCount");
 * (the cast through void (*)(void) keeps GCC's -Wcast-function-type quiet). The exports use
 * the platform's default calling convention. */

/* BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit */
/* Last result */
typedef KVX7_DWORD (*PFN_KVX7_GetLastError)(int32_t *lpControllerError);

/* Link: discovery and connection */
typedef KVX7_DWORD (*PFN_KVX7_GetCount)(KVX7_DWORD *lpCount);
typedef KVX7_DWORD (*PFN_KVX7_GetSerialNumber)(KVX7_DWORD dwIndex, char *szSerialNumberBuffer);
typedef KVX7_DWORD (*PFN_KVX7_Open)(FT_HANDLE *lpftHandle, const char *szSerialNumber);
typedef KVX7_DWORD (*PFN_KVX7_OpenByIndex)(KVX7_DWORD dwIndex, FT_HANDLE *lpftHandle);
typedef KVX7_DWORD (*PFN_KVX7_Close)(FT_HANDLE ftHandle);
typedef KVX7_DWORD (*PFN_KVX7_Init)(FT_HANDLE ftHandle);
typedef KVX7_DWORD (*PFN_KVX7_GetStatus)(FT_HANDLE ftHandle, KVX7_DWORD *lpStatus);

/* Sensor head settings (dwHeadNo: 0 head A, 1 head B) */
typedef KVX7_DWORD (*PFN_KVX7_HeadSetupMode)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadFloodLightAjust)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecFloodLight)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadAlarmDelayTimes)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadOpticalFilter)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadMeasureWorkBasis)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadDetectLevel)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecCaliburation)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadLaserOff)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetLightWaveData)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadHMeasureMode)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadPeakSearchMinLevel)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadEmissionAdjustmentAreaA)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadEmissionAdjustmentAreaB)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadMedianFilter)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadMeasuringRangePointA)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadMeasuringRangePointB)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadCalibMeasureValueA)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadCalibCorrectValueA)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadCalibMeasureValueB)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_HeadCalibCorrectValueB)(FT_HANDLE ftHandle, KVX7_DWORD dwHeadNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);

/* Output settings (dwOutNo: 0 OUT1, 1 OUT2) */
typedef KVX7_DWORD (*PFN_KVX7_OutPattern)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutMeasureWork)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutReflectionCalc)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutReflectionRate)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutZeroSet)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutTiming)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutReset)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutHold)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutMeasureMode)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutTriggerSelect)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutOuterTriggerSelect)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutInnerTriggerEdge)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutInnerTriggerLevel)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutInnerTriggerHis)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutTriggerDelay)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutTriggerSampleTerm)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutCycleTriggerTerm)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutFilterSelect)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutAverageTimes)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutCutOffCycle)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutOffsetInput)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutDecisionMax)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutDecisionMin)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutDecisionHisMax)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutDecisionHisMin)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutScalingMeasureValueA)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutScalingVoltageValueA)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutScalingMeasureValueB)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutScalingVoltageValueB)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecAnalogScaling)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD dwValue, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutAnalogOutOnAlarm)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutFixedValueInput)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutAnalogOutOnUnfixed)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutDegitalOutOnAlarm)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutAlarmDelayChange)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutDispDigit)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_OutSpan)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, double *lpData, unsigned char bBcc);

/* Measured value and state reads (dwOutNo: 0 OUT1, 1 OUT2; always read) */
typedef KVX7_DWORD (*PFN_KVX7_GetMeasureValue)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, double *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetAlarmState)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetStrobeState)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetHighState)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetGoState)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetLowState)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetExtOut1State)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetExtOut2State)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);

/* Both outputs in one request */
typedef KVX7_DWORD (*PFN_KVX7_Get2OutMeasureValue)(FT_HANDLE ftHandle, char *lpBuffer, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetOutAll)(FT_HANDLE ftHandle, char *lpBuffer, unsigned char bBcc);

/* Common and system settings, setting memories */
typedef KVX7_DWORD (*PFN_KVX7_CmnSamplingCycle)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_CmnPreventInterference)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_CmnTerminalInputCtrl)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_CmnTerminalInputChattering)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_CmnAlarmOutChange)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_CmnOffDaley)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysMemChangePriority)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysRs232cBaudrate)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysRs232cDataLen)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysRs232cParity)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysMeasureUpdateCycle)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysConsoleStartNo)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysConsolePanelLock)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysConsoleLanguage)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysRs232cOutMode)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_SysRs232cOutType)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecMemChange)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecOutConfigCopy)(FT_HANDLE ftHandle, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecMemCopy)(FT_HANDLE ftHandle, unsigned char *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecMemInitialize)(FT_HANDLE ftHandle, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecMemSave)(FT_HANDLE ftHandle, KVX7_DWORD *lpData, unsigned char bBcc);

/* Maintenance */
typedef KVX7_DWORD (*PFN_KVX7_Maintenance)(KVX7_DWORD dwAccessCode, MaintenanceDevice *lpDevice, void *lpReserved1, void *lpReserved2, MaintenanceRequest *lpRequest);

/* Buffering settings and status */
typedef KVX7_DWORD (*PFN_KVX7_BufferingMode)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferingType)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferingRate)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferStoreNum)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferSampleTriggerStoreNum)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferTriggerPoint)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferTriggerDelay)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferEventCondition)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferSelfStop)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_ExecBuffering)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferUpperLimit1JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferUpperLimit2JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferLowerLimit1JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferLowerLimit2JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetBufferState)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetBufferFinalDataPoint)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetBufferTriggerCount)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetUpperLimit1JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetUpperLimit2JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetLowerLimit1JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetLowerLimit2JudgeCount)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD *lpData, unsigned char bBcc);

/* Per-point limit data (points 1 to 96 000, 11 characters a point) */
typedef KVX7_DWORD (*PFN_KVX7_BufferUpperLimit1Data)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferUpperLimit2Data)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferLowerLimit1Data)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_BufferLowerLimit2Data)(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);

/* Buffered data reads (points 1 to 99 999 of one output) */
typedef KVX7_DWORD (*PFN_KVX7_GetBufferDataNormal)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock *lpDataBlock, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetBufferBinaryData)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock *lpDataBlock, unsigned char bBcc);
typedef KVX7_DWORD (*PFN_KVX7_GetBufferDataRapid)(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock *lpDataBlock, KVX7_DWORD *lpKeepDiff, unsigned char bBcc);
/* END generated */

#ifdef __cplusplus
}
#endif

#endif /* KVX7_DLL64_H */
