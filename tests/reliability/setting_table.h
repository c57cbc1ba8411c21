// The setting exports the reliability checks drive: each engine (integer, decimal, count),
// each argument shape and UnitCode family, read-only states and measured values. Actions
// (calibration, scaling, memory operations, buffering start and stop) are left out: they
// change other settings or the recorded data behind the checks' back.
#ifndef KVX7_TESTS_RELIABILITY_SETTING_TABLE_H
#define KVX7_TESTS_RELIABILITY_SETTING_TABLE_H

#include <cstdint>
#include <span>

#include "KVX7_DLL64.h"
#include "support/export_cases.h"

namespace kvx7::reliability {

struct Setting {
    test::ExportCase bound;
    // Values written are whole multiples of this step, so the wire text spells them exactly:
    // 1 for integers and counts, a millionth for decimals, a thousandth for the rows that
    // send three decimals.
    double step;
    // A measured value or state: read only, it changes with the signal.
    bool measured = false;

    bool readable() const { return bound.readCode != nullptr; }
    bool writable() const { return bound.writeCode != nullptr; }
    bool selected() const {
        return bound.shape == test::Shape::SelectorAndDirection || bound.shape == test::Shape::SelectorRead ||
               bound.shape == test::Shape::UncheckedSelectorRead;
    }
};

namespace table {
using test::CallDirection;
using test::CallSelectorAndDirection;
using test::CallSelectorRead;
using S = test::Shape;
using K = test::Kind;
constexpr double kWhole = 1;
constexpr double kMillionth = 1e-6;
constexpr double kThousandth = 1e-3;

inline const Setting kSettings[] = {
    // Heads.
    {{"KVX7_HeadAlarmDelayTimes", S::SelectorAndDirection, K::Integer, '1', "RHC", "WHC", 0, 65535, &CallSelectorAndDirection<KVX7_HeadAlarmDelayTimes>}, kWhole},
    {{"KVX7_HeadPeakSearchMinLevel", S::SelectorAndDirection, K::Integer, '1', "RTH", "WTH", 100, 400, &CallSelectorAndDirection<KVX7_HeadPeakSearchMinLevel>}, kWhole},
    {{"KVX7_HeadMeasuringRangePointA", S::SelectorAndDirection, K::Integer, '1', "RPA", "WPA", 3, 510, &CallSelectorAndDirection<KVX7_HeadMeasuringRangePointA>}, kWhole},
    {{"KVX7_HeadCalibMeasureValueA", S::SelectorAndDirection, K::Decimal, '1', "RCA", "WCA", -950, 950, &CallSelectorAndDirection<KVX7_HeadCalibMeasureValueA>}, kMillionth},
    // Outputs.
    {{"KVX7_OutPattern", S::SelectorAndDirection, K::Integer, '3', "ROS", "WOS", 0, 15, &CallSelectorAndDirection<KVX7_OutPattern>}, kWhole},
    {{"KVX7_OutAverageTimes", S::SelectorAndDirection, K::Integer, '3', "RAV", "WAV", 0, 16, &CallSelectorAndDirection<KVX7_OutAverageTimes>}, kWhole},
    {{"KVX7_OutSpan", S::SelectorAndDirection, K::Decimal, '3', "RMK", "WMK", 0.1, 9.999999, &CallSelectorAndDirection<KVX7_OutSpan>}, kMillionth},
    {{"KVX7_OutOffsetInput", S::SelectorAndDirection, K::Decimal, '3', "RML", "WML", -950, 950, &CallSelectorAndDirection<KVX7_OutOffsetInput>}, kMillionth},
    {{"KVX7_OutScalingVoltageValueA", S::SelectorAndDirection, K::Decimal, '3', "RVH", "WVH", -10, 10, &CallSelectorAndDirection<KVX7_OutScalingVoltageValueA>}, kThousandth},
    {{"KVX7_OutTriggerDelay", S::SelectorAndDirection, K::Count, '3', "RDL", "WDL", 0, 10000000, &CallSelectorAndDirection<KVX7_OutTriggerDelay>}, kWhole},
    {{"KVX7_BufferEventCondition", S::SelectorAndDirection, K::Integer, '3', "RTR", "WTR", 0, 8, &CallSelectorAndDirection<KVX7_BufferEventCondition>}, kWhole},
    // States and measured values.
    {{"KVX7_GetMeasureValue", S::SelectorRead, K::Decimal, '3', "RMD", nullptr, -999.999999, 999.999999, &CallSelectorRead<KVX7_GetMeasureValue>}, kMillionth, true},
    {{"KVX7_GetAlarmState", S::SelectorRead, K::Integer, '3', "ROA", nullptr, 0, 7, &CallSelectorRead<KVX7_GetAlarmState>}, kWhole, true},
    {{"KVX7_GetGoState", S::SelectorRead, K::Integer, '3', "RGO", nullptr, 0, 1, &CallSelectorRead<KVX7_GetGoState>}, kWhole, true},
    // Common and system settings.
    {{"KVX7_CmnPreventInterference", S::Direction, K::Integer, '5', "RXT", "WXT", 0, 1, &CallDirection<KVX7_CmnPreventInterference>}, kWhole},
    {{"KVX7_SysConsoleStartNo", S::Direction, K::Integer, '0', "RKG", "WKG", 0, 15, &CallDirection<KVX7_SysConsoleStartNo>}, kWhole},
    // Buffering settings.
    {{"KVX7_BufferStoreNum", S::Direction, K::Integer, '5', "RBC", "WBC", 1, 96000, &CallDirection<KVX7_BufferStoreNum>}, kWhole},
    {{"KVX7_BufferTriggerDelay", S::Direction, K::Count, '5', "RTL", "WTL", 0, 100000000, &CallDirection<KVX7_BufferTriggerDelay>}, kWhole},
    {{"KVX7_BufferUpperLimit1JudgeCount", S::Direction, K::Integer, '0', "RNA", "WNA", 0, 96000, &CallDirection<KVX7_BufferUpperLimit1JudgeCount>}, kWhole},
};
}  // namespace table

inline std::span<const Setting> Settings() { return table::kSettings; }

}  // namespace kvx7::reliability

#endif  // KVX7_TESTS_RELIABILITY_SETTING_TABLE_H
