// Both outputs' measured values (KVX7_Get2OutMeasureValue) and their values with states
// (KVX7_GetOutAll) in one request each, addressed to the common unit.
#include "KVX7_DLL64.h"
#include "api/export_frame.h"

namespace kvx7 {
namespace {

uint32_t CallMultiValue(const char* operationName, int32_t row, FT_HANDLE ftHandle, char* lpBuffer, unsigned char bBcc) {
    ClearErrorState();
    SetOperationName(operationName);
    return SetLastResult(ExecMultiValueRead(row, ftHandle, kCommonUnit, lpBuffer, bBcc));
}

}  // namespace
}  // namespace kvx7

extern "C" KVX7_API KVX7_DWORD KVX7_Get2OutMeasureValue(FT_HANDLE ftHandle, char* lpBuffer, unsigned char bBcc) {
    return kvx7::CallMultiValue("KVX7_Get2OutMeasureValue", kvx7::command_rows::Get2OutMeasureValue, ftHandle, lpBuffer, bBcc);
}

extern "C" KVX7_API KVX7_DWORD KVX7_GetOutAll(FT_HANDLE ftHandle, char* lpBuffer, unsigned char bBcc) {
    return kvx7::CallMultiValue("KVX7_GetOutAll", kvx7::command_rows::GetOutAll, ftHandle, lpBuffer, bBcc);
}
