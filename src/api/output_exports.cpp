// Output settings: one setting of OUT1 (dwOutNo 0, UnitCode '3') or OUT2 (dwOutNo 1,
// UnitCode '4') per call, through the integer, decimal or count engine. An output selector
// above 1 is refused before anything is sent.
#include "api/export_frame.h"

using kvx7::kOutputUnits;

// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
KVX7_SELECTOR_RW_EXPORT(KVX7_OutPattern, IntSetting, kvx7::command_rows::OutPattern, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutMeasureWork, IntSetting, kvx7::command_rows::OutMeasureWork, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutReflectionCalc, IntSetting, kvx7::command_rows::OutReflectionCalc, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutReflectionRate, RealSetting, kvx7::command_rows::OutReflectionRate, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutZeroSet, IntSetting, kvx7::command_rows::OutZeroSet, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTiming, IntSetting, kvx7::command_rows::OutTiming, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutReset, IntSetting, kvx7::command_rows::OutReset, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutHold, IntSetting, kvx7::command_rows::OutHold, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutMeasureMode, IntSetting, kvx7::command_rows::OutMeasureMode, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTriggerSelect, IntSetting, kvx7::command_rows::OutTriggerSelect, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutOuterTriggerSelect, IntSetting, kvx7::command_rows::OutOuterTriggerSelect, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutInnerTriggerEdge, IntSetting, kvx7::command_rows::OutInnerTriggerEdge, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutInnerTriggerLevel, RealSetting, kvx7::command_rows::OutInnerTriggerLevel, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutInnerTriggerHis, RealSetting, kvx7::command_rows::OutInnerTriggerHis, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTriggerDelay, LongSetting, kvx7::command_rows::OutTriggerDelay, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTriggerSampleTerm, LongSetting, kvx7::command_rows::OutTriggerSampleTerm, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutCycleTriggerTerm, LongSetting, kvx7::command_rows::OutCycleTriggerTerm, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutFilterSelect, IntSetting, kvx7::command_rows::OutFilterSelect, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAverageTimes, IntSetting, kvx7::command_rows::OutAverageTimes, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutCutOffCycle, IntSetting, kvx7::command_rows::OutCutOffCycle, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutOffsetInput, RealSetting, kvx7::command_rows::OutOffsetInput, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionMax, RealSetting, kvx7::command_rows::OutDecisionMax, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionMin, RealSetting, kvx7::command_rows::OutDecisionMin, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionHisMax, RealSetting, kvx7::command_rows::OutDecisionHisMax, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionHisMin, RealSetting, kvx7::command_rows::OutDecisionHisMin, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingMeasureValueA, RealSetting, kvx7::command_rows::OutScalingMeasureValueA, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingVoltageValueA, RealSetting, kvx7::command_rows::OutScalingVoltageValueA, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingMeasureValueB, RealSetting, kvx7::command_rows::OutScalingMeasureValueB, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingVoltageValueB, RealSetting, kvx7::command_rows::OutScalingVoltageValueB, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAnalogOutOnAlarm, IntSetting, kvx7::command_rows::OutAnalogOutOnAlarm, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutFixedValueInput, RealSetting, kvx7::command_rows::OutFixedValueInput, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAnalogOutOnUnfixed, RealSetting, kvx7::command_rows::OutAnalogOutOnUnfixed, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDegitalOutOnAlarm, IntSetting, kvx7::command_rows::OutDegitalOutOnAlarm, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAlarmDelayChange, IntSetting, kvx7::command_rows::OutAlarmDelayChange, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDispDigit, IntSetting, kvx7::command_rows::OutDispDigit, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutSpan, RealSetting, kvx7::command_rows::OutSpan, kOutputUnits)
// END generated

// The analog scaling action takes its value by value; the engine gets a pointer to this
// call's own copy, so nothing reaches the caller. Its row can only be written.
extern "C" KVX7_API KVX7_DWORD KVX7_ExecAnalogScaling(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW,
                                                      KVX7_DWORD dwValue, unsigned char bBcc) {
    return kvx7::CallEngine<kvx7::IntSetting>({"KVX7_ExecAnalogScaling", KVX7_SELECTOR_MESSAGE(KVX7_ExecAnalogScaling),
                                               kvx7::command_rows::ExecAnalogScaling, kOutputUnits},
                                              ftHandle, dwOutNo, dwRW, &dwValue, bBcc);
}
