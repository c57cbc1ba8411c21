// Output settings: one setting of OUT1 (dwOutNo 0, UnitCode '3') or OUT2 (dwOutNo 1,
// UnitCode '4') per call, through the integer, decimal or count engine. An output selector
// above 1 is refused before anything is sent.
#include "api/export_frame.h"

using kvx7::kOutputUnits;

KVX7_SELECTOR_RW_EXPORT(KVX7_OutPattern, IntSetting, 10, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutMeasureWork, IntSetting, 11, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutReflectionCalc, IntSetting, 12, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutReflectionRate, RealSetting, 4, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutZeroSet, IntSetting, 13, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTiming, IntSetting, 14, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutReset, IntSetting, 15, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutHold, IntSetting, 16, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutMeasureMode, IntSetting, 17, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTriggerSelect, IntSetting, 18, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutOuterTriggerSelect, IntSetting, 19, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutInnerTriggerEdge, IntSetting, 20, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutInnerTriggerLevel, RealSetting, 5, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutInnerTriggerHis, RealSetting, 6, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTriggerDelay, LongSetting, 0, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutTriggerSampleTerm, LongSetting, 1, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutCycleTriggerTerm, LongSetting, 2, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutFilterSelect, IntSetting, 21, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAverageTimes, IntSetting, 22, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutCutOffCycle, IntSetting, 23, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutOffsetInput, RealSetting, 7, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionMax, RealSetting, 8, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionMin, RealSetting, 9, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionHisMax, RealSetting, 10, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDecisionHisMin, RealSetting, 11, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingMeasureValueA, RealSetting, 12, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingVoltageValueA, RealSetting, 13, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingMeasureValueB, RealSetting, 14, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutScalingVoltageValueB, RealSetting, 15, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAnalogOutOnAlarm, IntSetting, 25, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutFixedValueInput, RealSetting, 16, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAnalogOutOnUnfixed, RealSetting, 17, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDegitalOutOnAlarm, IntSetting, 26, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutAlarmDelayChange, IntSetting, 27, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutDispDigit, IntSetting, 28, kOutputUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_OutSpan, RealSetting, 19, kOutputUnits)

// The analog scaling action takes its value by value; the engine gets a pointer to this
// call's own copy, so nothing reaches the caller. Its row can only be written.
extern "C" KVX7_API KVX7_DWORD KVX7_ExecAnalogScaling(FT_HANDLE ftHandle, KVX7_DWORD dwOutNo, KVX7_DWORD dwRW,
                                                      KVX7_DWORD dwValue, unsigned char bBcc) {
    return kvx7::CallEngine<kvx7::IntSetting>({"KVX7_ExecAnalogScaling", KVX7_SELECTOR_MESSAGE(KVX7_ExecAnalogScaling), 24, kOutputUnits},
                                              ftHandle, dwOutNo, dwRW, &dwValue, bBcc);
}
