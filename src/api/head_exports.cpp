// Sensor head settings: one setting of head A (dwHeadNo 0, UnitCode '1') or head B
// (dwHeadNo 1, UnitCode '2') per call. A name ending in A or B names one of two separate
// settings of the selected head. Integer settings take uint32_t, the calibration values
// double. A head selector above 1 is refused before anything is sent.
#include "api/export_frame.h"

using kvx7::kHeadUnits;

// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadSetupMode, IntSetting, kvx7::command_rows::HeadSetupMode, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadFloodLightAjust, IntSetting, kvx7::command_rows::HeadFloodLightAjust, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_ExecFloodLight, IntSetting, kvx7::command_rows::ExecFloodLight, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadAlarmDelayTimes, IntSetting, kvx7::command_rows::HeadAlarmDelayTimes, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadOpticalFilter, IntSetting, kvx7::command_rows::HeadOpticalFilter, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMeasureWorkBasis, IntSetting, kvx7::command_rows::HeadMeasureWorkBasis, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadDetectLevel, IntSetting, kvx7::command_rows::HeadDetectLevel, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_ExecCaliburation, IntSetting, kvx7::command_rows::ExecCaliburation, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadLaserOff, IntSetting, kvx7::command_rows::HeadLaserOff, kHeadUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetLightWaveData, IntSetting, kvx7::command_rows::GetLightWaveData, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadHMeasureMode, IntSetting, kvx7::command_rows::HeadHMeasureMode, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadPeakSearchMinLevel, IntSetting, kvx7::command_rows::HeadPeakSearchMinLevel, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadEmissionAdjustmentAreaA, IntSetting, kvx7::command_rows::HeadEmissionAdjustmentAreaA, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadEmissionAdjustmentAreaB, IntSetting, kvx7::command_rows::HeadEmissionAdjustmentAreaB, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMedianFilter, IntSetting, kvx7::command_rows::HeadMedianFilter, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMeasuringRangePointA, IntSetting, kvx7::command_rows::HeadMeasuringRangePointA, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMeasuringRangePointB, IntSetting, kvx7::command_rows::HeadMeasuringRangePointB, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibMeasureValueA, RealSetting, kvx7::command_rows::HeadCalibMeasureValueA, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibCorrectValueA, RealSetting, kvx7::command_rows::HeadCalibCorrectValueA, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibMeasureValueB, RealSetting, kvx7::command_rows::HeadCalibMeasureValueB, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibCorrectValueB, RealSetting, kvx7::command_rows::HeadCalibCorrectValueB, kHeadUnits)
// END generated
