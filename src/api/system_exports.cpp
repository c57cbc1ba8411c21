// Settings of the controller as a whole: common settings (UnitCode '5'), system settings and
// setting-memory actions (UnitCode '0'). Direction exports take dwRW; actions are always
// written. KVX7_ExecMemCopy sends its three bytes as three exchanges, stopping at the first
// that fails; what the controller already took stays in effect.
#include <array>

#include "api/export_frame.h"

using kvx7::kCommonUnit;
using kvx7::kSystemUnit;

// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
KVX7_DIRECTION_EXPORT(KVX7_CmnSamplingCycle, IntSetting, kvx7::command_rows::CmnSamplingCycle, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnPreventInterference, IntSetting, kvx7::command_rows::CmnPreventInterference, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnTerminalInputCtrl, IntSetting, kvx7::command_rows::CmnTerminalInputCtrl, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnTerminalInputChattering, IntSetting, kvx7::command_rows::CmnTerminalInputChattering, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnAlarmOutChange, IntSetting, kvx7::command_rows::CmnAlarmOutChange, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_CmnOffDaley, IntSetting, kvx7::command_rows::CmnOffDaley, kCommonUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysMemChangePriority, IntSetting, kvx7::command_rows::SysMemChangePriority, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cBaudrate, IntSetting, kvx7::command_rows::SysRs232cBaudrate, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cDataLen, IntSetting, kvx7::command_rows::SysRs232cDataLen, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cParity, IntSetting, kvx7::command_rows::SysRs232cParity, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysMeasureUpdateCycle, IntSetting, kvx7::command_rows::SysMeasureUpdateCycle, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysConsoleStartNo, IntSetting, kvx7::command_rows::SysConsoleStartNo, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysConsolePanelLock, IntSetting, kvx7::command_rows::SysConsolePanelLock, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysConsoleLanguage, IntSetting, kvx7::command_rows::SysConsoleLanguage, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cOutMode, IntSetting, kvx7::command_rows::SysRs232cOutMode, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_SysRs232cOutType, IntSetting, kvx7::command_rows::SysRs232cOutType, kSystemUnit)
KVX7_DIRECTION_EXPORT(KVX7_ExecMemChange, IntSetting, kvx7::command_rows::ExecMemChange, kSystemUnit)
KVX7_ACTION_EXPORT(KVX7_ExecOutConfigCopy, IntSetting, kvx7::command_rows::ExecOutConfigCopy, kSystemUnit)
KVX7_ACTION_EXPORT(KVX7_ExecMemInitialize, IntSetting, kvx7::command_rows::ExecMemInitialize, kSystemUnit)
KVX7_ACTION_EXPORT(KVX7_ExecMemSave, IntSetting, kvx7::command_rows::ExecMemSave, kSystemUnit)
// END generated

namespace kvx7 {
namespace {

struct MemCopyStep {
    const char* operationName;
    int32_t row;
    const char* failure;
};

// Source memory, destination memory, copy value: one byte of the caller's block each.
constexpr std::array<MemCopyStep, 3> kMemCopySteps{{
    {"SysMemCopyFrom", command_rows::ExecMemCopyFrom, "KVX7_ExecMemCopy(), <ERROR : SysMemCopyFrom failed>\n"},
    {"SysMemCopyTo", command_rows::ExecMemCopyTo, "KVX7_ExecMemCopy(), <ERROR : SysMemCopyTo failed>\n"},
    {"SysMemCopy", command_rows::ExecMemCopyWhat, "KVX7_ExecMemCopy(), <ERROR : SysMemCopy failed>\n"},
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
