// A Windows host program written the way Windows programs are: its variables are DWORDs from
// <windows.h>, and it hands DWORD pointers, DWORD record fields and DWORD function pointers
// to the library. It compiles only if the header declares every unsigned 32-bit parameter,
// result and field as the Windows DWORD; run against a virtual controller
// (FTD2XX_VIRTUAL=SIM00001) it checks that the values arrive.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "KVX7_DLL64.h"

static_assert(std::is_same_v<KVX7_DWORD, DWORD>);

namespace {

// Function pointers written with DWORD: each initialisation compiles only for an exact match.
DWORD (*const kSelectorSetting)(FT_HANDLE, DWORD, DWORD, DWORD*, unsigned char) = KVX7_OutAverageTimes;
DWORD (*const kSelectorRead)(FT_HANDLE, DWORD, DWORD*, unsigned char) = KVX7_GetBufferState;
DWORD (*const kDirectionSetting)(FT_HANDLE, DWORD, DWORD*, unsigned char) = KVX7_BufferStoreNum;
DWORD (*const kAction)(FT_HANDLE, DWORD*, unsigned char) = KVX7_ExecMemSave;
DWORD (*const kRapidRead)(FT_HANDLE, DWORD, BufferDataBlock*, DWORD*, unsigned char) = KVX7_GetBufferDataRapid;
DWORD (*const kMaintenance)(DWORD, MaintenanceDevice*, void*, void*, MaintenanceRequest*) = KVX7_Maintenance;

int failures = 0;

void Expect(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "dword_host: %s\n", what);
        ++failures;
    }
}

bool Ok(DWORD result, const char* what) {
    if (result != KVX7_OK) {
        std::fprintf(stderr, "dword_host: %s returned %lu\n", what, result);
        ++failures;
    }
    return result == KVX7_OK;
}

// A decimal text of the buffered normal form: sign, three digits, '.', six digits.
bool IsDecimalText(const char* text) {
    if (text[0] != '+' && text[0] != '-') {
        return false;
    }
    for (int i = 1; i < 11; ++i) {
        if (i == 4 ? text[i] != '.' : (text[i] < '0' || text[i] > '9')) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    DWORD count = 0;
    if (!Ok(KVX7_GetCount(&count), "KVX7_GetCount") || count != 1) {
        std::fprintf(stderr, "dword_host: one controller expected, %lu listed (FTD2XX_VIRTUAL=SIM00001)\n", count);
        return 1;
    }
    const DWORD index = 0;
    char serial[KVX7_SERIAL_NUMBER_SIZE] = {};
    Ok(KVX7_GetSerialNumber(index, serial), "KVX7_GetSerialNumber");
    Expect(std::strcmp(serial, "SIM00001") == 0, "the serial number is not SIM00001");
    FT_HANDLE handle = nullptr;
    if (!Ok(KVX7_OpenByIndex(index, &handle), "KVX7_OpenByIndex")) {
        return 1;
    }
    DWORD status = 0xFFFFFFFF;
    Ok(KVX7_GetStatus(handle, &status), "KVX7_GetStatus");

    // A selector setting written and read back through DWORDs: OUT2's averaging, 0 to 16.
    const DWORD out2 = 1, read = 0, write = 1;
    DWORD average = 16;
    Ok(kSelectorSetting(handle, out2, write, &average, 1), "KVX7_OutAverageTimes write");
    DWORD averageRead = 0;
    Ok(KVX7_OutAverageTimes(handle, out2, read, &averageRead, 1), "KVX7_OutAverageTimes read");
    Expect(averageRead == 16, "OUT2's averaging does not read back as 16");
    average = 17;
    Expect(KVX7_OutAverageTimes(handle, out2, write, &average, 1) == KVX7_ERR_PARAMETER, "averaging 17 was not refused");
    // A head setting and a count setting, at the top of their ranges.
    DWORD delay = 65535, delayRead = 0;
    Ok(KVX7_HeadAlarmDelayTimes(handle, 1, write, &delay, 1), "KVX7_HeadAlarmDelayTimes write");
    Ok(KVX7_HeadAlarmDelayTimes(handle, 1, read, &delayRead, 1), "KVX7_HeadAlarmDelayTimes read");
    Expect(delayRead == 65535, "head B's alarm delay does not read back as 65535");
    DWORD triggerDelay = 100000000, triggerDelayRead = 0;
    Ok(KVX7_BufferTriggerDelay(handle, write, &triggerDelay, 1), "KVX7_BufferTriggerDelay write");
    Ok(KVX7_BufferTriggerDelay(handle, read, &triggerDelayRead, 1), "KVX7_BufferTriggerDelay read");
    Expect(triggerDelayRead == 100000000, "the trigger delay does not read back as 100000000");
    triggerDelay = 0;
    Ok(KVX7_BufferTriggerDelay(handle, write, &triggerDelay, 1), "KVX7_BufferTriggerDelay write 0");
    DWORD high = 9, alarm = 9;
    Ok(KVX7_GetHighState(handle, 0, &high, 1), "KVX7_GetHighState");
    Ok(KVX7_GetAlarmState(handle, 0, &alarm, 1), "KVX7_GetAlarmState");
    Expect(high <= 1 && alarm <= 7, "a state read lies outside its limits");

    // Record 20 points, then fetch them through a record whose fields are DWORDs.
    DWORD cycle = 0, points = 20, start = 1, state = 0, last = 0;
    Ok(KVX7_CmnSamplingCycle(handle, write, &cycle, 1), "KVX7_CmnSamplingCycle");
    Ok(kDirectionSetting(handle, write, &points, 1), "KVX7_BufferStoreNum");
    Ok(KVX7_ExecBuffering(handle, write, &start, 1), "KVX7_ExecBuffering");
    for (int poll = 0; poll < 500 && state != 3; ++poll) {
        Sleep(10);
        if (!Ok(kSelectorRead(handle, 0, &state, 1), "KVX7_GetBufferState")) {
            break;
        }
    }
    Expect(state == 3, "the recording did not stop by itself");
    Ok(KVX7_GetBufferFinalDataPoint(handle, 0, &last, 1), "KVX7_GetBufferFinalDataPoint");
    Expect(last == points, "the buffer does not hold the 20 points");

    BufferDataBlock block{};
    DWORD* first = &block.dwStartPoint;
    DWORD* end = &block.dwEndPoint;
    *first = 1;
    *end = points;
    std::vector<char> normal(11 * points), rapid(12 * points);
    block.lpBuffer = normal.data();
    Ok(KVX7_GetBufferDataNormal(handle, 0, &block, 1), "KVX7_GetBufferDataNormal");
    DWORD keepDiff = 0;
    DWORD* dataSize = &block.dwDataSize;
    block.lpBuffer = rapid.data();
    Ok(kRapidRead(handle, 0, &block, &keepDiff, 1), "KVX7_GetBufferDataRapid");
    Expect(*dataSize >= 11 + 2 * (points - 1) && *dataSize <= 11 * points, "the rapid read's data size is out of its bounds");
    for (DWORD i = 0; i < points; ++i) {
        const char* text = normal.data() + 11 * i;
        Expect(IsDecimalText(text), "a normal point is not decimal text");
        // The rapid field is the same value with a fourth integer digit.
        const std::string widened = std::string(1, text[0]) + "0" + std::string(text + 1, 10);
        Expect(std::string(rapid.data() + 12 * i, 12) == widened, "a rapid point differs from its normal point");
    }

    // The version words arrive in the request record's DWORD fields.
    MaintenanceRequest request{MAINT_GET_VERSION, 1, 2};
    DWORD* versionMs = &request.dwParam1;
    DWORD* versionLs = &request.dwParam2;
    Ok(kMaintenance(KVX7_MAINTENANCE_ACCESS_CODE, nullptr, nullptr, nullptr, &request), "KVX7_Maintenance");
    Expect(*versionMs == 0x0002001E && *versionLs == 0x00020002, "the version is not 2.30.2.2");

    DWORD saveActive = 0;
    Ok(kAction(handle, &saveActive, 1), "KVX7_ExecMemSave");
    int32_t controllerError = -1;
    const DWORD lastResult = KVX7_GetLastError(&controllerError);
    Expect(lastResult == KVX7_OK && controllerError == 0, "the last result is not that of the save");
    Ok(KVX7_Close(handle), "KVX7_Close");

    if (failures == 0) {
        std::printf("dword_host: %s through DWORD variables, records and function pointers: all values as written\n", serial);
    }
    return failures == 0 ? 0 : 1;
}
