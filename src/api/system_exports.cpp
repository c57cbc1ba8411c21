// Settings of the controller as a whole: common settings (UnitCode '5'), system settings and
// setting-memory actions (UnitCode '0'). Direction exports take dwRW; actions are always
// written. KVX7_ExecMemCopy sends its three bytes as three exchanges, stopping at the first
// that fails; what the controller already took stays in effect.
#include <array>

#include "api/export_frame.h"

using kvx7::kCommonUnit;
using kvx7::kSystemUnit;

KVX7_DIRECTION_EXPORT(KVX7_CmnSamplingCycle, IntSetting, 36, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnPreventInterference, IntSetting, 37, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnTerminalInputCtrl, IntSetting, 38, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnTerminalInputChattering, IntSetting, 39, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnAlarmOutChange, IntSetting, 40, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnOffDaley, IntSetting, 75, kCommonUnit)

KVX7_DIRECTION_EXPORT(KVX7_SysMemChangePriority, IntSetting, 42, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cBaudrate, IntSetting, 49, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cDataLen, IntSetting, 50, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cParity, IntSetting, 51, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysMeasureUpdateCycle, IntSetting, 52, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysConsoleStartNo, IntSetting, 53, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysConsolePanelLock, IntSetting, 54, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysConsoleLanguage, IntSetting, 55, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cOutMode, IntSetting, 77, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cOutType, IntSetting, 78, kSystemUnit)

KVX7_DIRECTION_EXPORT(KVX7_ExecMemChange, IntSetting, 43, kSystemUnit)
KVX7_ACTION_EXPORT(KVX7_ExecOutConfigCopy, IntSetting, 41, kSystemUnit)
KVX7_ACTION_EXPORT(KVX7_ExecMemInitialize, IntSetting, 47, kSystemUnit)
KVX7_ACTION_EXPORT(KVX7_ExecMemSave, IntSetting, 48, kSystemUnit)

namespace kvx7 {
namespace {

struct MemCopyStep {
    const char* operationName;
    int32_t row;
    const char* failure;
};

// Source memory, destination memory, copy value: one byte of the caller's block each.
constexpr std::array<MemCopyStep, 3> kMemCopySteps{{
    {"SysMemCopyFrom", 44, "KVX7_ExecMemCopy(), <ERROR : SysMemCopyFrom failed>\n"},
    {"SysMemCopyTo", 45, "KVX7_ExecMemCopy(), <ERROR : SysMemCopyTo failed>\n"},
    {"SysMemCopy", 46, "KVX7_ExecMemCopy(), <ERROR : SysMemCopy failed>\n"},
}};

}  // namespace
}  // namespace kvx7

extern "C" KVX7_API KVX7_DWORD KVX7_ExecMemCopy(FT_HANDLE ftHandle, unsigned char* lpData, unsigned char bBcc) {
    using namespace kvx7;
    ClearErrorState();
    if (lpData == nullptr) {
        TraceLog("KVX7_ExecMemCopy(), <ERROR : Invalid Parameter>\n");
        return SetLastResult(KVX7_ERR_PARAMETER);
    }
    for (std::size_t i = 0; i < kMemCopySteps.size(); ++i) {
        const MemCopyStep& step = kMemCopySteps[i];
        SetOperationName(step.operationName);
        KVX7_DWORD value = lpData[i];  // the engine works on a widened copy: the block stays as it is
        if (const uint32_t result = ExecIntCommand(step.row, ftHandle, kSystemUnit, 1, &value, bBcc); result != KVX7_OK) {
            TraceLog("%s", step.failure);
            return SetLastResult(result);
        }
    }
    TraceLog("KVX7_ExecMemCopy(), <Normal Complete>\n");
    return SetLastResult(KVX7_OK);
}
