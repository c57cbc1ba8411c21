/*
 * KVX7_DLL64.h: host interface of the KVX7 laser sensor controller library.
 *
 * The library configures and reads a KVX7 controller (two sensor heads A and B, two
 * measurement outputs OUT1 and OUT2 with High/Go/Low judgements, a data buffer and
 * setting memories 0 to 15) attached through a USB-serial bridge driven by the D2XX
 * driver library `ftd2xx`. Every device operation is one ASCII request and one reply
 * (KVX7_ExecMemCopy: three), checked for header, block check code and length.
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
 *   The library starts no threads and takes no locks. Calls on different handles may run
 *   at the same time; calls on one handle must not overlap, since every exchange purges
 *   the port and takes the next reply as its own. The last-result state is shared by
 *   the whole process: with several threads, KVX7_GetLastError reports whichever call
 *   stored last.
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
 * lpBuffer receives 11 bytes a point (normal), 4 (binary) or 12 (rapid), no terminator.
 * dwDataSize is written by the rapid read only: the characters of the reply's data field. */
#pragma pack(push, 1)
typedef struct BufferDataBlock {
    uint32_t dwStartPoint; /* first point, 1 to 99 999 */
    uint32_t dwEndPoint;   /* last point, inclusive, not below dwStartPoint */
    uint32_t dwDataSize;
    char *lpBuffer;
} BufferDataBlock;
#pragma pack(pop)

/* A run of per-point limit values: 11 characters a point, moved unchanged both ways. */
typedef struct BufferLimitBlock {
    uint32_t dwStartPoint; /* first point, 1 to 96 000 */
    uint32_t dwEndPoint;   /* last point, inclusive */
    char *lpBuffer;        /* 11 x (dwEndPoint - dwStartPoint + 1) bytes */
} BufferLimitBlock;

/* The port a maintenance request acts on. */
typedef struct MaintenanceDevice {
    FT_HANDLE ftHandle; /* an open handle */
    void *lpBuffer;     /* filled by MAINT_READ, sent by MAINT_WRITE */
} MaintenanceDevice;

/* One maintenance request: the operation, its parameters and its outputs. */
typedef struct MaintenanceRequest {
    uint32_t dwCommand; /* one of the MAINT_ codes */
    uint32_t dwParam1;
    uint32_t dwParam2;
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

/* Returns the result of the latest call of any other export and, when lpControllerError is
 * not null, writes the controller error code received during that call: 0 for none, -1
 * when the code characters did not convert. Changes nothing; sets no last result. */
KVX7_API uint32_t KVX7_GetLastError(int32_t *lpControllerError);

/* ---- Link: discovery and connection ------------------------------------------------- */
/* These call the driver directly and return its FT_STATUS unchanged on failure. Open
 * applies 10 000 ms timeouts, 921 600 baud, 8 data bits, 1 stop bit, no parity and a purge;
 * when a setting fails the handle stays open in the caller's variable for KVX7_Close. */

KVX7_API uint32_t KVX7_GetCount(uint32_t *lpCount);                                  /* attached controllers; 0 on failure */
KVX7_API uint32_t KVX7_GetSerialNumber(uint32_t dwIndex, char *szSerialNumberBuffer); /* serial number of list entry dwIndex */
KVX7_API uint32_t KVX7_Open(FT_HANDLE *lpftHandle, const char *szSerialNumber);       /* open by serial number */
KVX7_API uint32_t KVX7_OpenByIndex(uint32_t dwIndex, FT_HANDLE *lpftHandle);          /* open by list position */
KVX7_API uint32_t KVX7_Close(FT_HANDLE ftHandle);                                     /* purge, then close */
KVX7_API uint32_t KVX7_Init(FT_HANDLE ftHandle);                                      /* discard pending traffic; always KVX7_OK */
KVX7_API uint32_t KVX7_GetStatus(FT_HANDLE ftHandle, uint32_t *lpStatus);             /* the driver's event status word */

/* ---- Sensor head settings (dwHeadNo: 0 head A, 1 head B) ---------------------------- */
/* Shape: ftHandle, dwHeadNo, dwRW, lpData, bBcc. Integer settings take uint32_t, the four
 * calibration values double (-950.0 to 950.0, six decimals on the wire). Limits in [ ]. */

KVX7_API uint32_t KVX7_HeadSetupMode(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);               /* [0, 1] */
KVX7_API uint32_t KVX7_HeadFloodLightAjust(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);         /* [0, 31] */
KVX7_API uint32_t KVX7_ExecFloodLight(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);              /* [0, 4] */
KVX7_API uint32_t KVX7_HeadAlarmDelayTimes(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);         /* [0, 65535] */
KVX7_API uint32_t KVX7_HeadOpticalFilter(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);           /* [0, 3] */
KVX7_API uint32_t KVX7_HeadMeasureWorkBasis(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [0, 1] */
KVX7_API uint32_t KVX7_HeadDetectLevel(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);             /* [0, 3] */
KVX7_API uint32_t KVX7_ExecCaliburation(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);            /* [0, 4], write only */
KVX7_API uint32_t KVX7_HeadLaserOff(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                /* [0, 1] */
KVX7_API uint32_t KVX7_GetLightWaveData(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t *lpData, unsigned char bBcc);                           /* [0, 1023], read only */
KVX7_API uint32_t KVX7_HeadHMeasureMode(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);            /* [0, 6] */
KVX7_API uint32_t KVX7_HeadPeakSearchMinLevel(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);      /* [100, 400] */
KVX7_API uint32_t KVX7_HeadEmissionAdjustmentAreaA(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc); /* [1, 512] */
KVX7_API uint32_t KVX7_HeadEmissionAdjustmentAreaB(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc); /* [1, 512] */
KVX7_API uint32_t KVX7_HeadMedianFilter(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);            /* [0, 3] */
KVX7_API uint32_t KVX7_HeadMeasuringRangePointA(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);    /* [3, 510] */
KVX7_API uint32_t KVX7_HeadMeasuringRangePointB(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);    /* [3, 510] */
KVX7_API uint32_t KVX7_HeadCalibMeasureValueA(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, double *lpData, unsigned char bBcc);
KVX7_API uint32_t KVX7_HeadCalibCorrectValueA(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, double *lpData, unsigned char bBcc);
KVX7_API uint32_t KVX7_HeadCalibMeasureValueB(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, double *lpData, unsigned char bBcc);
KVX7_API uint32_t KVX7_HeadCalibCorrectValueB(FT_HANDLE ftHandle, uint32_t dwHeadNo, uint32_t dwRW, double *lpData, unsigned char bBcc);

/* ---- Output settings (dwOutNo: 0 OUT1, 1 OUT2) -------------------------------------- */
/* Shape: ftHandle, dwOutNo, dwRW, lpData, bBcc. Integer and count settings take uint32_t,
 * decimal settings double; "3 dec." rows send only three decimals (rounded at the sixth,
 * then cut). KVX7_ExecAnalogScaling takes its value by value and can only be written. */

KVX7_API uint32_t KVX7_OutPattern(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);              /* [0, 15] */
KVX7_API uint32_t KVX7_OutMeasureWork(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);          /* [0, 14] */
KVX7_API uint32_t KVX7_OutReflectionCalc(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);       /* [0, 1] */
KVX7_API uint32_t KVX7_OutReflectionRate(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);         /* [0.5, 2.0] */
KVX7_API uint32_t KVX7_OutZeroSet(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);              /* [0, 1] */
KVX7_API uint32_t KVX7_OutTiming(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);               /* [0, 1] */
KVX7_API uint32_t KVX7_OutReset(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                /* [0, 1] */
KVX7_API uint32_t KVX7_OutHold(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                 /* [0, 1] */
KVX7_API uint32_t KVX7_OutMeasureMode(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);          /* [0, 8] */
KVX7_API uint32_t KVX7_OutTriggerSelect(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [0, 2] */
KVX7_API uint32_t KVX7_OutOuterTriggerSelect(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);   /* [0, 1] */
KVX7_API uint32_t KVX7_OutInnerTriggerEdge(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API uint32_t KVX7_OutInnerTriggerLevel(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);      /* [-950.0, 950.0] */
KVX7_API uint32_t KVX7_OutInnerTriggerHis(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);        /* [0.0, 950.0] */
KVX7_API uint32_t KVX7_OutTriggerDelay(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);         /* [0, 10000000] */
KVX7_API uint32_t KVX7_OutTriggerSampleTerm(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);    /* [0, 10000000] */
KVX7_API uint32_t KVX7_OutCycleTriggerTerm(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);     /* [0, 10000000] */
KVX7_API uint32_t KVX7_OutFilterSelect(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);         /* [0, 2] */
KVX7_API uint32_t KVX7_OutAverageTimes(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);         /* [0, 16] */
KVX7_API uint32_t KVX7_OutCutOffCycle(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);          /* [0, 10] */
KVX7_API uint32_t KVX7_OutOffsetInput(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);            /* [-950.0, 950.0] */
KVX7_API uint32_t KVX7_OutDecisionMax(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);            /* [-950.0, 950.0] */
KVX7_API uint32_t KVX7_OutDecisionMin(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);            /* [-950.0, 950.0] */
KVX7_API uint32_t KVX7_OutDecisionHisMax(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);         /* [0.0, 950.0] */
KVX7_API uint32_t KVX7_OutDecisionHisMin(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);         /* [0.0, 950.0] */
KVX7_API uint32_t KVX7_OutScalingMeasureValueA(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);   /* [-950.0, 950.0] */
KVX7_API uint32_t KVX7_OutScalingVoltageValueA(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);   /* [-10.0, 10.0], 3 dec. */
KVX7_API uint32_t KVX7_OutScalingMeasureValueB(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);   /* [-950.0, 950.0] */
KVX7_API uint32_t KVX7_OutScalingVoltageValueB(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);   /* [-10.0, 10.0], 3 dec. */
KVX7_API uint32_t KVX7_ExecAnalogScaling(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t dwValue, unsigned char bBcc);       /* [0, 4], write only */
KVX7_API uint32_t KVX7_OutAnalogOutOnAlarm(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API uint32_t KVX7_OutFixedValueInput(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);        /* [-10.8, 10.8], 3 dec. */
KVX7_API uint32_t KVX7_OutAnalogOutOnUnfixed(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);     /* [-10.8, 10.8], 3 dec. */
KVX7_API uint32_t KVX7_OutDegitalOutOnAlarm(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);    /* [0, 1] */
KVX7_API uint32_t KVX7_OutAlarmDelayChange(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API uint32_t KVX7_OutDispDigit(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);            /* [0, 5] */
KVX7_API uint32_t KVX7_OutSpan(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, double *lpData, unsigned char bBcc);                   /* [0.1, 9.999999] */

/* ---- Measured value and state reads (dwOutNo: 0 OUT1, 1 OUT2; always read) ---------- */

KVX7_API uint32_t KVX7_GetMeasureValue(FT_HANDLE ftHandle, uint32_t dwOutNo, double *lpData, unsigned char bBcc);  /* [-999.999999, 999.999999] */
KVX7_API uint32_t KVX7_GetAlarmState(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);  /* [0, 7] */
KVX7_API uint32_t KVX7_GetStrobeState(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc); /* [0, 1] */
KVX7_API uint32_t KVX7_GetHighState(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);   /* [0, 1] */
KVX7_API uint32_t KVX7_GetGoState(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API uint32_t KVX7_GetLowState(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);    /* [0, 1] */
KVX7_API uint32_t KVX7_GetExtOut1State(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc); /* [0, 1] */
KVX7_API uint32_t KVX7_GetExtOut2State(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc); /* [0, 1] */

/* ---- Both outputs in one request --------------------------------------------------- */
/* The reply's characters, checked but not converted, copied into lpBuffer without a
 * terminator. KVX7_Get2OutMeasureValue: 22 characters, OUT1's and OUT2's value as decimal
 * text (sign, three digits, '.', six digits). KVX7_GetOutAll: 34 characters; for each
 * output its value (11), five state characters '0' or '1', and one more state character
 * delivered as '0' or '1'. */

KVX7_API uint32_t KVX7_Get2OutMeasureValue(FT_HANDLE ftHandle, char *lpBuffer, unsigned char bBcc);
KVX7_API uint32_t KVX7_GetOutAll(FT_HANDLE ftHandle, char *lpBuffer, unsigned char bBcc);

/* ---- Common and system settings, setting memories ----------------------------------- */
/* Direction shape: ftHandle, dwRW, lpData, bBcc. Action shape (always written): ftHandle,
 * lpData, bBcc. KVX7_ExecMemCopy takes three bytes: source memory (0-15), destination
 * memory (0-15) and the copy value (0-2), sent as three exchanges that stop at the first
 * failure; the block is left unchanged. */

KVX7_API uint32_t KVX7_CmnSamplingCycle(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);           /* [0, 9] */
KVX7_API uint32_t KVX7_CmnPreventInterference(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);     /* [0, 1] */
KVX7_API uint32_t KVX7_CmnTerminalInputCtrl(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);       /* [0, 1] */
KVX7_API uint32_t KVX7_CmnTerminalInputChattering(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc); /* [0, 2] */
KVX7_API uint32_t KVX7_CmnAlarmOutChange(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);          /* [0, 1] */
KVX7_API uint32_t KVX7_CmnOffDaley(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                /* [0, 4] */
KVX7_API uint32_t KVX7_SysMemChangePriority(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);       /* [0, 1] */
KVX7_API uint32_t KVX7_SysRs232cBaudrate(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);          /* [0, 3] */
KVX7_API uint32_t KVX7_SysRs232cDataLen(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);           /* [0, 1] */
KVX7_API uint32_t KVX7_SysRs232cParity(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);            /* [0, 2] */
KVX7_API uint32_t KVX7_SysMeasureUpdateCycle(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);      /* [0, 3] */
KVX7_API uint32_t KVX7_SysConsoleStartNo(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);          /* [0, 15] */
KVX7_API uint32_t KVX7_SysConsolePanelLock(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [0, 1] */
KVX7_API uint32_t KVX7_SysConsoleLanguage(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);         /* [0, 1] */
KVX7_API uint32_t KVX7_SysRs232cOutMode(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);           /* [0, 2] */
KVX7_API uint32_t KVX7_SysRs232cOutType(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);           /* [0, 2] */
KVX7_API uint32_t KVX7_ExecMemChange(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);              /* [0, 15] */
KVX7_API uint32_t KVX7_ExecOutConfigCopy(FT_HANDLE ftHandle, uint32_t *lpData, unsigned char bBcc);                         /* [0, 4] */
KVX7_API uint32_t KVX7_ExecMemCopy(FT_HANDLE ftHandle, unsigned char *lpData, unsigned char bBcc);                          /* 3 bytes */
KVX7_API uint32_t KVX7_ExecMemInitialize(FT_HANDLE ftHandle, uint32_t *lpData, unsigned char bBcc);                         /* [0, 4] */
KVX7_API uint32_t KVX7_ExecMemSave(FT_HANDLE ftHandle, uint32_t *lpData, unsigned char bBcc);                               /* [0, 2] */

/* ---- Maintenance ------------------------------------------------------------------- */
/* Raw purge, read, write and timeouts on lpDevice->ftHandle, outside the command protocol,
 * and the library file's own version (MAINT_GET_VERSION, lpDevice unused). Returns
 * KVX7_ERR_PARAMETER for a wrong access code, a null request, an unknown operation or a
 * null device record; otherwise the driver's status (KVX7_OK for the version). */

KVX7_API uint32_t KVX7_Maintenance(uint32_t dwAccessCode, MaintenanceDevice *lpDevice, void *lpReserved1, void *lpReserved2,
                                   MaintenanceRequest *lpRequest);

/* ---- Buffering settings and status --------------------------------------------------- */
/* Direction shape (ftHandle, dwRW, lpData, bBcc) for the settings, selector shapes for the
 * per-output ones. The four KVX7_Get...JudgeCount reads pass dwOutNo on unchecked. */

KVX7_API uint32_t KVX7_BufferingMode(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                      /* [0, 5] */
KVX7_API uint32_t KVX7_BufferingType(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                      /* [0, 2] */
KVX7_API uint32_t KVX7_BufferingRate(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                      /* [0, 15] */
KVX7_API uint32_t KVX7_BufferStoreNum(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                     /* [1, 96000] */
KVX7_API uint32_t KVX7_BufferSampleTriggerStoreNum(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [1, 96000] */
KVX7_API uint32_t KVX7_BufferTriggerPoint(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                 /* [1, 96000] */
KVX7_API uint32_t KVX7_BufferTriggerDelay(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                 /* [0, 100000000] */
KVX7_API uint32_t KVX7_BufferEventCondition(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc); /* [0, 8] */
KVX7_API uint32_t KVX7_BufferSelfStop(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                     /* [0, 1] */
KVX7_API uint32_t KVX7_ExecBuffering(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);                      /* [0, 1] stop/start */
KVX7_API uint32_t KVX7_BufferUpperLimit1JudgeCount(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */
KVX7_API uint32_t KVX7_BufferUpperLimit2JudgeCount(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */
KVX7_API uint32_t KVX7_BufferLowerLimit1JudgeCount(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */
KVX7_API uint32_t KVX7_BufferLowerLimit2JudgeCount(FT_HANDLE ftHandle, uint32_t dwRW, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */
KVX7_API uint32_t KVX7_GetBufferState(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);                  /* [0, 3] */
KVX7_API uint32_t KVX7_GetBufferFinalDataPoint(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);         /* [0, 96000] */
KVX7_API uint32_t KVX7_GetBufferTriggerCount(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);           /* [0, 96000] */
KVX7_API uint32_t KVX7_GetUpperLimit1JudgeCount(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */
KVX7_API uint32_t KVX7_GetUpperLimit2JudgeCount(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */
KVX7_API uint32_t KVX7_GetLowerLimit1JudgeCount(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */
KVX7_API uint32_t KVX7_GetLowerLimit2JudgeCount(FT_HANDLE ftHandle, uint32_t dwOutNo, uint32_t *lpData, unsigned char bBcc);        /* [0, 96000] */

/* ---- Per-point limit data (points 1 to 96 000, 11 characters a point) ---------------- */

KVX7_API uint32_t KVX7_BufferUpperLimit1Data(FT_HANDLE ftHandle, uint32_t dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
KVX7_API uint32_t KVX7_BufferUpperLimit2Data(FT_HANDLE ftHandle, uint32_t dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
KVX7_API uint32_t KVX7_BufferLowerLimit1Data(FT_HANDLE ftHandle, uint32_t dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);
KVX7_API uint32_t KVX7_BufferLowerLimit2Data(FT_HANDLE ftHandle, uint32_t dwRW, BufferLimitBlock *lpLimitBlock, unsigned char bBcc);

/* ---- Buffered data reads (points 1 to 99 999 of one output) -------------------------- */
/* Normal: 11 characters a point (decimal text). Binary: 4 bytes a point, as the controller
 * sends them. Rapid: 12 characters a point (sign, four digits, '.', six digits); with
 * *lpKeepDiff nonzero points 2 onward stay differences from the point before. */

KVX7_API uint32_t KVX7_GetBufferDataNormal(FT_HANDLE ftHandle, uint32_t dwOutNo, BufferDataBlock *lpDataBlock, unsigned char bBcc);
KVX7_API uint32_t KVX7_GetBufferBinaryData(FT_HANDLE ftHandle, uint32_t dwOutNo, BufferDataBlock *lpDataBlock, unsigned char bBcc);
KVX7_API uint32_t KVX7_GetBufferDataRapid(FT_HANDLE ftHandle, uint32_t dwOutNo, BufferDataBlock *lpDataBlock, uint32_t *lpKeepDiff,
                                          unsigned char bBcc);

#ifdef __cplusplus
}
#endif

#endif /* KVX7_DLL64_H */
