// Measurement and judgement state reads of one output (dwOutNo 0 OUT1, 1 OUT2): the measured
// value as a double, the alarm, strobe, High, Go, Low and external output states as
// uint32_t. Always reads; an output selector above 1 is refused before anything is sent.
#include "api/export_frame.h"

using kvx7::kOutputUnits;

KVX7_SELECTOR_READ_EXPORT(KVX7_GetMeasureValue, RealSetting, 18, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetAlarmState, IntSetting, 29, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetStrobeState, IntSetting, 30, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetHighState, IntSetting, 31, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetGoState, IntSetting, 32, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetLowState, IntSetting, 33, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetExtOut1State, IntSetting, 34, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetExtOut2State, IntSetting, 35, kOutputUnits)
