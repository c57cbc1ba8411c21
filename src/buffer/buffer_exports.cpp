// Buffering: the recording's settings (mode, type, rate, store count, trigger point and
// delay, event condition, self stop), start and stop, its status and judge counts, the
// per-point limit data, and the buffered data in normal, binary and rapid form.
#include "KVX7_DLL64.h"
#include "api/export_frame.h"
#include "buffer/buffer_engines.h"

using kvx7::kCommonUnit;
using kvx7::kOutputUnits;
using kvx7::kSystemUnit;

// The judge-count reads (KVX7_Get...JudgeCount) pass their selector on unchecked: '3' + dwOutNo
// goes to the controller whatever it is.
// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
KVX7_DIRECTION_EXPORT(KVX7_BufferingMode, IntSetting, kvx7::command_rows::BufferingMode, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferingType, IntSetting, kvx7::command_rows::BufferingType, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferingRate, IntSetting, kvx7::command_rows::BufferingRate, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferStoreNum, IntSetting, kvx7::command_rows::BufferStoreNum, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferSampleTriggerStoreNum, IntSetting, kvx7::command_rows::BufferSampleTriggerStoreNum, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferTriggerPoint, IntSetting, kvx7::command_rows::BufferTriggerPoint, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferTriggerDelay, LongSetting, kvx7::command_rows::BufferTriggerDelay, kCommonUnit)
KVX7_SELECTOR_RW_EXPORT(KVX7_BufferEventCondition, IntSetting, kvx7::command_rows::BufferEventCondition, kOutputUnits)
KVX7_DIRECTION_EXPORT(KVX7_BufferSelfStop, IntSetting, kvx7::command_rows::BufferSelfStop, kSystemUnit)
KVX7_DIRECTION_EXPORT_AS(KVX7_ExecBuffering, "KVX7_ExecBufferStoreStop", IntSetting, kvx7::command_rows::ExecBuffering, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferUpperLimit1JudgeCount, IntSetting, kvx7::command_rows::BufferUpperLimit1JudgeCount, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferUpperLimit2JudgeCount, IntSetting, kvx7::command_rows::BufferUpperLimit2JudgeCount, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferLowerLimit1JudgeCount, IntSetting, kvx7::command_rows::BufferLowerLimit1JudgeCount, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_BufferLowerLimit2JudgeCount, IntSetting, kvx7::command_rows::BufferLowerLimit2JudgeCount, kSystemUnit)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetBufferState, IntSetting, kvx7::command_rows::GetBufferState, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT_WITH(KVX7_GetBufferFinalDataPoint, IntSetting, kvx7::command_rows::GetBufferFinalDataPoint, kOutputUnits, "KVX7_GetBufferFinalDataPoint), <ERROR : Invalid Parameter>\n")
KVX7_SELECTOR_READ_EXPORT(KVX7_GetBufferTriggerCount, IntSetting, kvx7::command_rows::GetBufferTriggerCount, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT_WITH(KVX7_GetUpperLimit1JudgeCount, IntSetting, kvx7::command_rows::GetUpperLimit1JudgeCount, kOutputUnits, nullptr)
KVX7_SELECTOR_READ_EXPORT_WITH(KVX7_GetUpperLimit2JudgeCount, IntSetting, kvx7::command_rows::GetUpperLimit2JudgeCount, kOutputUnits, nullptr)
KVX7_SELECTOR_READ_EXPORT_WITH(KVX7_GetLowerLimit1JudgeCount, IntSetting, kvx7::command_rows::GetLowerLimit1JudgeCount, kOutputUnits, nullptr)
KVX7_SELECTOR_READ_EXPORT_WITH(KVX7_GetLowerLimit2JudgeCount, IntSetting, kvx7::command_rows::GetLowerLimit2JudgeCount, kOutputUnits, nullptr)
// END generated

namespace kvx7 {
namespace {

// A record the export reads its fields from must be there; refused before the port is used.
uint32_t RefuseRecord(const char* message) {
    TraceLog("%s", message);
    return SetLastResult(KVX7_ERR_PARAMETER);
}

uint32_t LimitData(const char* operationName, const char* nullMessage, int32_t row, FT_HANDLE ftHandle, uint32_t dwRW,
                   BufferLimitBlock* lpLimitBlock, unsigned char bBcc) {
    ClearErrorState();
    if (lpLimitBlock == nullptr) {
        return RefuseRecord(nullMessage);
    }
    SetOperationName(operationName);
    return SetLastResult(ExecBufferLimitData(row, ftHandle, kSystemUnit, dwRW, lpLimitBlock->dwStartPoint,
                                             lpLimitBlock->dwEndPoint, lpLimitBlock->lpBuffer, bBcc));
}

struct BufferedRead {
    const char* operationName;
    const char* selectorMessage;
    int32_t row;
};

constexpr BufferedRead kNormalRead{"KVX7_GetBufferDataNormal", "KVX7_GetBufferDataNormal), <ERROR : Invalid Parameter>\n", 0};
constexpr BufferedRead kRapidRead{"KVX7_GetBufferDataRapid", "KVX7_GetBufferDataRapid), <ERROR : Invalid Parameter>\n", 1};
constexpr BufferedRead kBinaryRead{"KVX7_GetBufferBinaryData", "KVX7_GetBufferBinaryData), <ERROR : Invalid Parameter>\n", 2};

// The frame of the three buffered reads: clear, check the selector, check the record, name
// the operation; the caller runs the engine.
bool BeginBufferedRead(const BufferedRead& read, uint32_t dwOutNo, const void* lpDataBlock, uint32_t& refusal) {
    ClearErrorState();
    if (dwOutNo > 1) {
        TraceLog("%s", read.selectorMessage);
        refusal = SetLastResult(KVX7_ERR_PARAMETER);
        return false;
    }
    if (lpDataBlock == nullptr) {
        refusal = RefuseRecord(read.selectorMessage);
        return false;
    }
    SetOperationName(read.operationName);
    return true;
}

char OutputUnit(uint32_t dwOutNo) { return static_cast<char>(kOutputUnits + dwOutNo); }

using FixedWidthEngine = uint32_t (*)(int32_t, FT_HANDLE, char, uint32_t, uint32_t, char*, unsigned char);

// The normal and binary reads: the record's range and buffer to the engine; its size field
// is neither read nor written.
uint32_t FixedWidthRead(const BufferedRead& read, FixedWidthEngine engine, FT_HANDLE ftHandle, uint32_t dwOutNo,
                        const BufferDataBlock* lpDataBlock, unsigned char bBcc) {
    uint32_t refusal = KVX7_OK;
    if (!BeginBufferedRead(read, dwOutNo, lpDataBlock, refusal)) {
        return refusal;
    }
    return SetLastResult(engine(read.row, ftHandle, OutputUnit(dwOutNo), lpDataBlock->dwStartPoint, lpDataBlock->dwEndPoint,
                                lpDataBlock->lpBuffer, bBcc));
}

}  // namespace
}  // namespace kvx7

#define KVX7_LIMIT_DATA_EXPORT(name, row)                                                                                          \
    extern "C" KVX7_API KVX7_DWORD name(FT_HANDLE ftHandle, KVX7_DWORD dwRW, BufferLimitBlock* lpLimitBlock, unsigned char bBcc) { \
        return kvx7::LimitData(#name, KVX7_SELECTOR_MESSAGE(name), row, ftHandle, dwRW, lpLimitBlock, bBcc);                       \
    }

KVX7_LIMIT_DATA_EXPORT(KVX7_BufferUpperLimit1Data, 0)
KVX7_LIMIT_DATA_EXPORT(KVX7_BufferUpperLimit2Data, 1)
KVX7_LIMIT_DATA_EXPORT(KVX7_BufferLowerLimit1Data, 2)
KVX7_LIMIT_DATA_EXPORT(KVX7_BufferLowerLimit2Data, 3)

extern "C" KVX7_API KVX7_DWORD KVX7_GetBufferDataNormal(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock* lpDataBlock,
                                                        unsigned char bBcc) {
    return kvx7::FixedWidthRead(kvx7::kNormalRead, &kvx7::ReadBufferDataNormal, ftHandle, dwOutNo, lpDataBlock, bBcc);
}

extern "C" KVX7_API KVX7_DWORD KVX7_GetBufferBinaryData(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock* lpDataBlock,
                                                        unsigned char bBcc) {
    return kvx7::FixedWidthRead(kvx7::kBinaryRead, &kvx7::ReadBufferDataBinary, ftHandle, dwOutNo, lpDataBlock, bBcc);
}

extern "C" KVX7_API KVX7_DWORD KVX7_GetBufferDataRapid(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, BufferDataBlock* lpDataBlock,
                                                       KVX7_DWORD* lpKeepDiff, unsigned char bBcc) {
    using namespace kvx7;
    uint32_t refusal = KVX7_OK;
    if (!BeginBufferedRead(kRapidRead, dwOutNo, lpKeepDiff == nullptr ? nullptr : lpDataBlock, refusal)) {
        return refusal;
    }
    // The record is packed: its size field is copied out and back rather than pointed at.
    uint32_t dataSize = lpDataBlock->dwDataSize;
    const uint32_t result = ReadBufferDataRapid(kRapidRead.row, ftHandle, OutputUnit(dwOutNo), lpDataBlock->dwStartPoint,
                                                lpDataBlock->dwEndPoint, &dataSize, lpDataBlock->lpBuffer, *lpKeepDiff, bBcc);
    lpDataBlock->dwDataSize = dataSize;
    return SetLastResult(result);
}
