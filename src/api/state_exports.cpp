// Measurement and judgement state reads of one output (dwOutNo 0 OUT1, 1 OUT2): the measured
// value as a double, the alarm, strobe, High, Go, Low and external output states as
// uint32_t. Always reads; an output selector above 1 is refused before anything is sent.
#include "api/export_frame.h"

using kvx7::kOutputUnits;

// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
KVX7_SELECTOR_READ_EXPORT(KVX7_GetMeasureValue, RealSetting, kvx7::command_rows::GetMeasureValue, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetAlarmState, IntSetting, kvx7::command_rows::GetAlarmState, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetStrobeState, IntSetting, kvx7::command_rows::GetStrobeState, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetHighState, IntSetting, kvx7::command_rows::GetHighState, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetGoState, IntSetting, kvx7::command_rows::GetGoState, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetLowState, IntSetting, kvx7::command_rows::GetLowState, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetExtOut1State, IntSetting, kvx7::command_rows::GetExtOut1State, kOutputUnits)
KVX7_SELECTOR_READ_EXPORT(KVX7_GetExtOut2State, IntSetting, kvx7::command_rows::GetExtOut2State, kOutputUnits)
// END generated
