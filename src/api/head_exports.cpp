// Sensor head settings: one setting of head A (dwHeadNo 0, UnitCode '1') or head B
// (dwHeadNo 1, UnitCode '2') per call. A name ending in A or B names one of two separate
// settings of the selected head. Integer settings take uint32_t, the calibration values
// double. A head selector above 1 is refused before anything is sent.
#include "api/export_frame.h"

using kvx7::kHeadUnits;

KVX7_SELECTOR_RW_EXPORT(KVX7_HeadSetupMode, IntSetting, 0, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadFloodLightAjust, IntSetting, 1, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_ExecFloodLight, IntSetting, 2, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadAlarmDelayTimes, IntSetting, 3, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadOpticalFilter, IntSetting, 4, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMeasureWorkBasis, IntSetting, 5, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadDetectLevel, IntSetting, 6, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_ExecCaliburation, IntSetting, 7, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadLaserOff, IntSetting, 8, kHeadUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetLightWaveData, IntSetting, 9, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadHMeasureMode, IntSetting, 74, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadPeakSearchMinLevel, IntSetting, 76, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadEmissionAdjustmentAreaA, IntSetting, 81, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadEmissionAdjustmentAreaB, IntSetting, 82, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMedianFilter, IntSetting, 83, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMeasuringRangePointA, IntSetting, 84, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadMeasuringRangePointB, IntSetting, 85, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibMeasureValueA, RealSetting, 0, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibCorrectValueA, RealSetting, 1, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibMeasureValueB, RealSetting, 2, kHeadUnits)
KVX7_SELECTOR_RW_EXPORT(KVX7_HeadCalibCorrectValueB, RealSetting, 3, kHeadUnits)
