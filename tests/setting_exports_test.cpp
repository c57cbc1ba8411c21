// Every exported setting and state read bound to its command codes, UnitCode, direction,
// value type and limits: what each sends for a read and for a write, what it refuses before
// sending, and that its messages carry its own name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KVX7_DLL64.h"
#include "support/export_cases.h"
#include "support/fake_driver.h"
#include "support/trace_capture.h"

namespace kvx7::test {
namespace {

using ::testing::ElementsAre;
using S = Shape;
using K = Kind;

// Checks a table of library calls against a fake driver. A row in kExports describes one call, and
// SettingExportTest runs its tests on that row, skipping those that its shape or codes rule out. A
// test queues the controller's reply where one is needed, passes a Value to the row's caller, then
// compares the returned status, the variable and the driver calls that were recorded. Expected
// requests are built from the row alone, so a change of code or limit belongs in the table. A
// reply must be queued before the call that consumes it.
#define SEL_RW(f) &CallSelectorAndDirection<f>
// The export is passed as a template argument, so one plain function is generated per export and
// calls with differing signatures fit the single Caller type. This caller drops the direction, and
// it deduces the type behind the value pointer from the export's own signature.
#define SEL_READ(f) &CallSelectorRead<f>
#define DIR(f) &CallDirection<f>
// This caller drops both selector and direction and casts the variable to KVX7_DWORD*, so a row
// that uses it must not be of Kind::Decimal.
#define ACT(f) &CallAction<f>

// Both limits are inclusive: the tests expect the limit itself to be accepted and the next step
// past it to be refused. The kind has to match the export's pointer type, because the variable
// travels as void* and nothing checks the cast back. A row needs at least one of the two codes,
// since BccOffPutsAsterisksInTheRequest builds its request from whichever is present. Names must
// be unique and start with the five characters KVX7_, which are cut off to form the test names.
const ExportCase kExports[] = {
    // Sensor heads.
    {"KVX7_HeadSetupMode", S::SelectorAndDirection, K::Integer, '1', "RMM", "WMM", 0, 1, SEL_RW(KVX7_HeadSetupMode)},
    {"KVX7_HeadFloodLightAjust", S::SelectorAndDirection, K::Integer, '1', "RFB", "WFB", 0, 31, SEL_RW(KVX7_HeadFloodLightAjust)},
    {"KVX7_ExecFloodLight", S::SelectorAndDirection, K::Integer, '1', "RFC", "WFC", 0, 4, SEL_RW(KVX7_ExecFloodLight)},
    {"KVX7_HeadAlarmDelayTimes", S::SelectorAndDirection, K::Integer, '1', "RHC", "WHC", 0, 65535, SEL_RW(KVX7_HeadAlarmDelayTimes)},
    {"KVX7_HeadOpticalFilter", S::SelectorAndDirection, K::Integer, '1', "RCM", "WCM", 0, 3, SEL_RW(KVX7_HeadOpticalFilter)},
    {"KVX7_HeadMeasureWorkBasis", S::SelectorAndDirection, K::Integer, '1', "RBF", "WBF", 0, 1, SEL_RW(KVX7_HeadMeasureWorkBasis)},
    {"KVX7_HeadDetectLevel", S::SelectorAndDirection, K::Integer, '1', "RKL", "WKL", 0, 3, SEL_RW(KVX7_HeadDetectLevel)},
    {"KVX7_ExecCaliburation", S::SelectorAndDirection, K::Integer, '1', nullptr, "WCE", 0, 4, SEL_RW(KVX7_ExecCaliburation)},
    {"KVX7_HeadLaserOff", S::SelectorAndDirection, K::Integer, '1', "RLR", "WLR", 0, 1, SEL_RW(KVX7_HeadLaserOff)},
    {"KVX7_GetLightWaveData", S::SelectorRead, K::Integer, '1', "RID", nullptr, 0, 1023, SEL_READ(KVX7_GetLightWaveData)},
    {"KVX7_HeadHMeasureMode", S::SelectorAndDirection, K::Integer, '1', "RSM", "WSM", 0, 6, SEL_RW(KVX7_HeadHMeasureMode)},
    {"KVX7_HeadPeakSearchMinLevel", S::SelectorAndDirection, K::Integer, '1', "RTH", "WTH", 100, 400, SEL_RW(KVX7_HeadPeakSearchMinLevel)},
    {"KVX7_HeadEmissionAdjustmentAreaA", S::SelectorAndDirection, K::Integer, '1', "REA", "WEA", 1, 512, SEL_RW(KVX7_HeadEmissionAdjustmentAreaA)},
    {"KVX7_HeadEmissionAdjustmentAreaB", S::SelectorAndDirection, K::Integer, '1', "REB", "WEB", 1, 512, SEL_RW(KVX7_HeadEmissionAdjustmentAreaB)},
    {"KVX7_HeadMedianFilter", S::SelectorAndDirection, K::Integer, '1', "RMF", "WMF", 0, 3, SEL_RW(KVX7_HeadMedianFilter)},
    {"KVX7_HeadMeasuringRangePointA", S::SelectorAndDirection, K::Integer, '1', "RPA", "WPA", 3, 510, SEL_RW(KVX7_HeadMeasuringRangePointA)},
    {"KVX7_HeadMeasuringRangePointB", S::SelectorAndDirection, K::Integer, '1', "RPB", "WPB", 3, 510, SEL_RW(KVX7_HeadMeasuringRangePointB)},
    {"KVX7_HeadCalibMeasureValueA", S::SelectorAndDirection, K::Decimal, '1', "RCA", "WCA", -950, 950, SEL_RW(KVX7_HeadCalibMeasureValueA)},
    {"KVX7_HeadCalibCorrectValueA", S::SelectorAndDirection, K::Decimal, '1', "RHA", "WHA", -950, 950, SEL_RW(KVX7_HeadCalibCorrectValueA)},
    {"KVX7_HeadCalibMeasureValueB", S::SelectorAndDirection, K::Decimal, '1', "RCB", "WCB", -950, 950, SEL_RW(KVX7_HeadCalibMeasureValueB)},
    {"KVX7_HeadCalibCorrectValueB", S::SelectorAndDirection, K::Decimal, '1', "RHB", "WHB", -950, 950, SEL_RW(KVX7_HeadCalibCorrectValueB)},
    // Outputs.
    {"KVX7_OutPattern", S::SelectorAndDirection, K::Integer, '3', "ROS", "WOS", 0, 15, SEL_RW(KVX7_OutPattern)},
    {"KVX7_OutMeasureWork", S::SelectorAndDirection, K::Integer, '3', "RMN", "WMN", 0, 14, SEL_RW(KVX7_OutMeasureWork)},
    {"KVX7_OutReflectionCalc", S::SelectorAndDirection, K::Integer, '3', "RGK", "WGK", 0, 1, SEL_RW(KVX7_OutReflectionCalc)},
    {"KVX7_OutReflectionRate", S::SelectorAndDirection, K::Decimal, '3', "RGR", "WGR", 0.5, 2.0, SEL_RW(KVX7_OutReflectionRate)},
    {"KVX7_OutZeroSet", S::SelectorAndDirection, K::Integer, '3', "RZS", "WZS", 0, 1, SEL_RW(KVX7_OutZeroSet)},
    {"KVX7_OutTiming", S::SelectorAndDirection, K::Integer, '3', "RTI", "WTI", 0, 1, SEL_RW(KVX7_OutTiming)},
    {"KVX7_OutReset", S::SelectorAndDirection, K::Integer, '3', "RRS", "WRS", 0, 1, SEL_RW(KVX7_OutReset)},
    {"KVX7_OutHold", S::SelectorAndDirection, K::Integer, '3', "RHD", "WHD", 0, 1, SEL_RW(KVX7_OutHold)},
    {"KVX7_OutMeasureMode", S::SelectorAndDirection, K::Integer, '3', "RHM", "WHM", 0, 8, SEL_RW(KVX7_OutMeasureMode)},
    {"KVX7_OutTriggerSelect", S::SelectorAndDirection, K::Integer, '3', "RTG", "WTG", 0, 2, SEL_RW(KVX7_OutTriggerSelect)},
    {"KVX7_OutOuterTriggerSelect", S::SelectorAndDirection, K::Integer, '3', "ROT", "WOT", 0, 1, SEL_RW(KVX7_OutOuterTriggerSelect)},
    {"KVX7_OutInnerTriggerEdge", S::SelectorAndDirection, K::Integer, '3', "RIT", "WIT", 0, 1, SEL_RW(KVX7_OutInnerTriggerEdge)},
    {"KVX7_OutInnerTriggerLevel", S::SelectorAndDirection, K::Decimal, '3', "RIL", "WIL", -950, 950, SEL_RW(KVX7_OutInnerTriggerLevel)},
    {"KVX7_OutInnerTriggerHis", S::SelectorAndDirection, K::Decimal, '3', "RIH", "WIH", 0, 950, SEL_RW(KVX7_OutInnerTriggerHis)},
    {"KVX7_OutTriggerDelay", S::SelectorAndDirection, K::Count, '3', "RDL", "WDL", 0, 10000000, SEL_RW(KVX7_OutTriggerDelay)},
    {"KVX7_OutTriggerSampleTerm", S::SelectorAndDirection, K::Count, '3', "RST", "WST", 0, 10000000, SEL_RW(KVX7_OutTriggerSampleTerm)},
    {"KVX7_OutCycleTriggerTerm", S::SelectorAndDirection, K::Count, '3', "RCT", "WCT", 0, 10000000, SEL_RW(KVX7_OutCycleTriggerTerm)},
    {"KVX7_OutFilterSelect", S::SelectorAndDirection, K::Integer, '3', "RFL", "WFL", 0, 2, SEL_RW(KVX7_OutFilterSelect)},
    {"KVX7_OutAverageTimes", S::SelectorAndDirection, K::Integer, '3', "RAV", "WAV", 0, 16, SEL_RW(KVX7_OutAverageTimes)},
    {"KVX7_OutCutOffCycle", S::SelectorAndDirection, K::Integer, '3', "RCO", "WCO", 0, 10, SEL_RW(KVX7_OutCutOffCycle)},
    {"KVX7_OutOffsetInput", S::SelectorAndDirection, K::Decimal, '3', "RML", "WML", -950, 950, SEL_RW(KVX7_OutOffsetInput)},
    {"KVX7_OutDecisionMax", S::SelectorAndDirection, K::Decimal, '3', "RHL", "WHL", -950, 950, SEL_RW(KVX7_OutDecisionMax)},
    {"KVX7_OutDecisionMin", S::SelectorAndDirection, K::Decimal, '3', "RLL", "WLL", -950, 950, SEL_RW(KVX7_OutDecisionMin)},
    {"KVX7_OutDecisionHisMax", S::SelectorAndDirection, K::Decimal, '3', "REH", "WEH", 0, 950, SEL_RW(KVX7_OutDecisionHisMax)},
    {"KVX7_OutDecisionHisMin", S::SelectorAndDirection, K::Decimal, '3', "REL", "WEL", 0, 950, SEL_RW(KVX7_OutDecisionHisMin)},
    {"KVX7_OutScalingMeasureValueA", S::SelectorAndDirection, K::Decimal, '3', "RAH", "WAH", -950, 950, SEL_RW(KVX7_OutScalingMeasureValueA)},
    {"KVX7_OutScalingVoltageValueA", S::SelectorAndDirection, K::Decimal, '3', "RVH", "WVH", -10, 10, SEL_RW(KVX7_OutScalingVoltageValueA)},
    {"KVX7_OutScalingMeasureValueB", S::SelectorAndDirection, K::Decimal, '3', "RAL", "WAL", -950, 950, SEL_RW(KVX7_OutScalingMeasureValueB)},
    {"KVX7_OutScalingVoltageValueB", S::SelectorAndDirection, K::Decimal, '3', "RVL", "WVL", -10, 10, SEL_RW(KVX7_OutScalingVoltageValueB)},
    {"KVX7_OutAnalogOutOnAlarm", S::SelectorAndDirection, K::Integer, '3', "RAA", "WAA", 0, 1, SEL_RW(KVX7_OutAnalogOutOnAlarm)},
    {"KVX7_OutFixedValueInput", S::SelectorAndDirection, K::Decimal, '3', "RFM", "WFM", -10.8, 10.8, SEL_RW(KVX7_OutFixedValueInput)},
    {"KVX7_OutAnalogOutOnUnfixed", S::SelectorAndDirection, K::Decimal, '3', "RDA", "WDA", -10.8, 10.8, SEL_RW(KVX7_OutAnalogOutOnUnfixed)},
    {"KVX7_OutDegitalOutOnAlarm", S::SelectorAndDirection, K::Integer, '3', "RAD", "WAD", 0, 1, SEL_RW(KVX7_OutDegitalOutOnAlarm)},
    {"KVX7_OutAlarmDelayChange", S::SelectorAndDirection, K::Integer, '3', "RAC", "WAC", 0, 1, SEL_RW(KVX7_OutAlarmDelayChange)},
    {"KVX7_OutDispDigit", S::SelectorAndDirection, K::Integer, '3', "RKT", "WKT", 0, 5, SEL_RW(KVX7_OutDispDigit)},
    {"KVX7_OutSpan", S::SelectorAndDirection, K::Decimal, '3', "RMK", "WMK", 0.1, 9.999999, SEL_RW(KVX7_OutSpan)},
    // Measured value and states.
    {"KVX7_GetMeasureValue", S::SelectorRead, K::Decimal, '3', "RMD", nullptr, -999.999999, 999.999999, SEL_READ(KVX7_GetMeasureValue)},
    {"KVX7_GetAlarmState", S::SelectorRead, K::Integer, '3', "ROA", nullptr, 0, 7, SEL_READ(KVX7_GetAlarmState)},
    {"KVX7_GetStrobeState", S::SelectorRead, K::Integer, '3', "ROB", nullptr, 0, 1, SEL_READ(KVX7_GetStrobeState)},
    {"KVX7_GetHighState", S::SelectorRead, K::Integer, '3', "RHI", nullptr, 0, 1, SEL_READ(KVX7_GetHighState)},
    {"KVX7_GetGoState", S::SelectorRead, K::Integer, '3', "RGO", nullptr, 0, 1, SEL_READ(KVX7_GetGoState)},
    {"KVX7_GetLowState", S::SelectorRead, K::Integer, '3', "RLO", nullptr, 0, 1, SEL_READ(KVX7_GetLowState)},
    {"KVX7_GetExtOut1State", S::SelectorRead, K::Integer, '3', "REX", nullptr, 0, 1, SEL_READ(KVX7_GetExtOut1State)},
    {"KVX7_GetExtOut2State", S::SelectorRead, K::Integer, '3', "RFX", nullptr, 0, 1, SEL_READ(KVX7_GetExtOut2State)},
    // Common settings.
    {"KVX7_CmnSamplingCycle", S::Direction, K::Integer, '5', "RSP", "WSP", 0, 9, DIR(KVX7_CmnSamplingCycle)},
    {"KVX7_CmnPreventInterference", S::Direction, K::Integer, '5', "RXT", "WXT", 0, 1, DIR(KVX7_CmnPreventInterference)},
    {"KVX7_CmnTerminalInputCtrl", S::Direction, K::Integer, '5', "RIM", "WIM", 0, 1, DIR(KVX7_CmnTerminalInputCtrl)},
    {"KVX7_CmnTerminalInputChattering", S::Direction, K::Integer, '5', "RIC", "WIC", 0, 2, DIR(KVX7_CmnTerminalInputChattering)},
    {"KVX7_CmnAlarmOutChange", S::Direction, K::Integer, '5', "RAO", "WAO", 0, 1, DIR(KVX7_CmnAlarmOutChange)},
    {"KVX7_CmnOffDaley", S::Direction, K::Integer, '5', "ROF", "WOF", 0, 4, DIR(KVX7_CmnOffDaley)},
    // System settings.
    {"KVX7_SysMemChangePriority", S::Direction, K::Integer, '0', "RYU", "WYU", 0, 1, DIR(KVX7_SysMemChangePriority)},
    {"KVX7_SysRs232cBaudrate", S::Direction, K::Integer, '0', "RSA", "WSA", 0, 3, DIR(KVX7_SysRs232cBaudrate)},
    {"KVX7_SysRs232cDataLen", S::Direction, K::Integer, '0', "RSB", "WSB", 0, 1, DIR(KVX7_SysRs232cDataLen)},
    {"KVX7_SysRs232cParity", S::Direction, K::Integer, '0', "RSC", "WSC", 0, 2, DIR(KVX7_SysRs232cParity)},
    {"KVX7_SysMeasureUpdateCycle", S::Direction, K::Integer, '0', "RKS", "WKS", 0, 3, DIR(KVX7_SysMeasureUpdateCycle)},
    {"KVX7_SysConsoleStartNo", S::Direction, K::Integer, '0', "RKG", "WKG", 0, 15, DIR(KVX7_SysConsoleStartNo)},
    {"KVX7_SysConsolePanelLock", S::Direction, K::Integer, '0', "RPL", "WPL", 0, 1, DIR(KVX7_SysConsolePanelLock)},
    {"KVX7_SysConsoleLanguage", S::Direction, K::Integer, '0', "RHG", "WHG", 0, 1, DIR(KVX7_SysConsoleLanguage)},
    {"KVX7_SysRs232cOutMode", S::Direction, K::Integer, '0', "RSD", "WSD", 0, 2, DIR(KVX7_SysRs232cOutMode)},
    {"KVX7_SysRs232cOutType", S::Direction, K::Integer, '0', "RSE", "WSE", 0, 2, DIR(KVX7_SysRs232cOutType)},
    // Setting memories.
    {"KVX7_ExecMemChange", S::Direction, K::Integer, '0', "RMC", "WMC", 0, 15, DIR(KVX7_ExecMemChange)},
    {"KVX7_ExecOutConfigCopy", S::Action, K::Integer, '0', nullptr, "WOC", 0, 4, ACT(KVX7_ExecOutConfigCopy)},
    {"KVX7_ExecMemInitialize", S::Action, K::Integer, '0', nullptr, "WIN", 0, 4, ACT(KVX7_ExecMemInitialize)},
    {"KVX7_ExecMemSave", S::Action, K::Integer, '0', nullptr, "WWR", 0, 2, ACT(KVX7_ExecMemSave)},
    // Buffering settings, status and judge counts.
    {"KVX7_BufferingMode", S::Direction, K::Integer, '5', "RBD", "WBD", 0, 5, DIR(KVX7_BufferingMode)},
    {"KVX7_BufferingType", S::Direction, K::Integer, '5', "RTT", "WTT", 0, 2, DIR(KVX7_BufferingType)},
    {"KVX7_BufferingRate", S::Direction, K::Integer, '5', "RBR", "WBR", 0, 15, DIR(KVX7_BufferingRate)},
    {"KVX7_BufferStoreNum", S::Direction, K::Integer, '5', "RBC", "WBC", 1, 96000, DIR(KVX7_BufferStoreNum)},
    {"KVX7_BufferSampleTriggerStoreNum", S::Direction, K::Integer, '5', "RSR", "WSR", 1, 96000, DIR(KVX7_BufferSampleTriggerStoreNum)},
    {"KVX7_BufferTriggerPoint", S::Direction, K::Integer, '5', "RTP", "WTP", 1, 96000, DIR(KVX7_BufferTriggerPoint)},
    {"KVX7_BufferTriggerDelay", S::Direction, K::Count, '5', "RTL", "WTL", 0, 100000000, DIR(KVX7_BufferTriggerDelay)},
    {"KVX7_BufferEventCondition", S::SelectorAndDirection, K::Integer, '3', "RTR", "WTR", 0, 8, SEL_RW(KVX7_BufferEventCondition)},
    {"KVX7_BufferSelfStop", S::Direction, K::Integer, '0', "RSS", "WSS", 0, 1, DIR(KVX7_BufferSelfStop)},
    {"KVX7_ExecBuffering", S::Direction, K::Integer, '0', "RBS", "WBS", 0, 1, DIR(KVX7_ExecBuffering), "KVX7_ExecBufferStoreStop"},
    {"KVX7_BufferUpperLimit1JudgeCount", S::Direction, K::Integer, '0', "RNA", "WNA", 0, 96000, DIR(KVX7_BufferUpperLimit1JudgeCount)},
    {"KVX7_BufferUpperLimit2JudgeCount", S::Direction, K::Integer, '0', "RNB", "WNB", 0, 96000, DIR(KVX7_BufferUpperLimit2JudgeCount)},
    {"KVX7_BufferLowerLimit1JudgeCount", S::Direction, K::Integer, '0', "RNZ", "WNZ", 0, 96000, DIR(KVX7_BufferLowerLimit1JudgeCount)},
    {"KVX7_BufferLowerLimit2JudgeCount", S::Direction, K::Integer, '0', "RNY", "WNY", 0, 96000, DIR(KVX7_BufferLowerLimit2JudgeCount)},
    {"KVX7_GetBufferState", S::SelectorRead, K::Integer, '3', "RTS", nullptr, 0, 3, SEL_READ(KVX7_GetBufferState)},
    {"KVX7_GetBufferFinalDataPoint", S::SelectorRead, K::Integer, '3', "RLD", nullptr, 0, 96000, SEL_READ(KVX7_GetBufferFinalDataPoint),
     nullptr, "KVX7_GetBufferFinalDataPoint), <ERROR : Invalid Parameter>\n"},
    {"KVX7_GetBufferTriggerCount", S::SelectorRead, K::Integer, '3', "RLE", nullptr, 0, 96000, SEL_READ(KVX7_GetBufferTriggerCount)},
    {"KVX7_GetUpperLimit1JudgeCount", S::UncheckedSelectorRead, K::Integer, '3', "RRA", nullptr, 0, 96000, SEL_READ(KVX7_GetUpperLimit1JudgeCount)},
    {"KVX7_GetUpperLimit2JudgeCount", S::UncheckedSelectorRead, K::Integer, '3', "RRB", nullptr, 0, 96000, SEL_READ(KVX7_GetUpperLimit2JudgeCount)},
    {"KVX7_GetLowerLimit1JudgeCount", S::UncheckedSelectorRead, K::Integer, '3', "RRZ", nullptr, 0, 96000, SEL_READ(KVX7_GetLowerLimit1JudgeCount)},
    {"KVX7_GetLowerLimit2JudgeCount", S::UncheckedSelectorRead, K::Integer, '3', "RRY", nullptr, 0, 96000, SEL_READ(KVX7_GetLowerLimit2JudgeCount)},
};

// The caller's variable, of the export's value type.
class Value {
public:
    // The kind stays fixed for the object's life and picks which of the two members is in use; the
    // other keeps its 0.
    Value(Kind kind, double value) : kind_(kind) { set(value); }
    void set(double value) {
        if (kind_ == Kind::Decimal) {
            real_ = value;
        } else {
            // Converting a negative double to an unsigned type is undefined in C++, so the integer
            // kinds must be given values of 0 or more.
            integer_ = static_cast<uint32_t>(value);
        }
    }
    // Both kinds come back as double. A 32-bit integer fits a double exactly, so tests can compare
    // with == even for a limit such as 100000000.
    double get() const { return kind_ == Kind::Decimal ? real_ : integer_; }
    // Gives the address of the member in use, which the row's caller casts back to the export's
    // own pointer type. The address points into this object, so the Value has to outlive the call.
    void* pointer() { return kind_ == Kind::Decimal ? static_cast<void*>(&real_) : static_cast<void*>(&integer_); }

private:
    Kind kind_;
    double real_ = 0;
    uint32_t integer_ = 0;
};

// True for the shapes whose caller forwards the selector. For the others the argument is dropped
// and the UnitCode is unitBase itself.
bool HasSelector(const ExportCase& c) {
    return c.shape == Shape::SelectorAndDirection || c.shape == Shape::SelectorRead || c.shape == Shape::UncheckedSelectorRead;
}
// Separates rows that refuse a selector above 1 from the judge count reads, which pass it on to
// the controller.
bool ChecksSelector(const ExportCase& c) { return HasSelector(c) && c.shape != Shape::UncheckedSelectorRead; }
// KVX7_ExecBuffering is the row that needs this: its messages start with KVX7_ExecBufferStoreStop
// instead of its own name.
std::string Operation(const ExportCase& c) { return c.operation ? c.operation : c.name; }
// Action rows are left out although they write, because their signature has no direction argument
// to get wrong.
bool HasDirection(const ExportCase& c) { return c.shape == Shape::SelectorAndDirection || c.shape == Shape::Direction; }
// A row without a selector gets a single pass with 0. A second pass with 1 would make Unit()
// expect a UnitCode the call cannot send, such as '6' where '5' is fixed.
std::vector<uint32_t> Selectors(const ExportCase& c) { return HasSelector(c) ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{0}; }
// Adds the selector to the character code, which works because digits are consecutive: '3' with
// selector 1 gives '4', and '1' with selector 1 gives '2'.
char Unit(const ExportCase& c, uint32_t selector) { return static_cast<char>(c.unitBase + selector); }
// The smallest step past a limit.
double Step(Kind kind) { return kind == Kind::Decimal ? 0.000001 : 1; }

// GoogleTest builds a new fixture for each test and row, so members start fresh. Inside a test
// that loops, the driver is reset by hand while the traces keep collecting.
class SettingExportTest : public ::testing::TestWithParam<ExportCase> {
protected:
    FakeDriver driver;
    TraceCapture traces;
};

// The reply carries the code and the value but no UnitCode, while the request carries the code and
// the UnitCode but no value. For KVX7_OutSpan with selector 1 the request is %EE#RMK4 plus its
// check characters.
TEST_P(SettingExportTest, ReadSendsItsReadCodeAndStoresTheValue) {
    const ExportCase& c = GetParam();
    if (c.readCode == nullptr) {
        GTEST_SKIP() << "cannot be read";
    }
    for (const uint32_t selector : Selectors(c)) {
        // Using both ends of the range shows that the limits themselves are accepted.
        for (const double expected : {c.minimum, c.maximum}) {
            // Without the reset the second pass would find the first request still recorded, and
            // the match on exactly one written message would fail.
            FakeD2xx_Reset();
            driver.Reply(WithBcc(std::string("%EE$") + c.readCode + ValueText(c.kind, expected)));
            // The start value 77 is not a limit of any row, so a read that reports success without
            // storing anything is caught.
            Value value(c.kind, 77);
            ASSERT_EQ(c.call(driver.handle(), selector, 0, value.pointer(), 1), KVX7_OK) << c.name;
            // Exact comparison works for decimals too, as the limits have at most six decimals and
            // so survive the trip through the text form.
            EXPECT_EQ(value.get(), expected) << c.name;
            EXPECT_THAT(driver.Written(), ElementsAre(WithBcc(std::string("%EE#") + c.readCode + Unit(c, selector)))) << c.name;
        }
    }
    if (TraceCapture::available()) {
        // A result of 0 from rfind with start position 0 means the line begins with that text. The
        // traces are not reset in the loop, so the front line belongs to the first read.
        EXPECT_EQ(traces.lines().front().rfind(Operation(c) + "(), <Send Command : ", 0), 0u) << traces.lines().front();
    }
}

// A value beyond the limits is still written to the caller's variable, and just the status tells
// that it was out of range. Callers therefore must look at the status before using the variable.
TEST_P(SettingExportTest, ReadOfAValueOutsideTheLimitsIsStoredAndRefused) {
    const ExportCase& c = GetParam();
    // One step past 999.999999 is 1000.000000, which with its sign takes 12 characters where the
    // decimal field has 11.
    if (c.readCode == nullptr || c.maximum >= 999.999999) {
        GTEST_SKIP() << "no value above the limits in the text form";
    }
    // For KVX7_HeadFloodLightAjust this gives 31 + 1 = 32, and for a decimal limit of 950 it gives
    // 950.000001.
    const double beyond = c.maximum + Step(c.kind);
    driver.Reply(WithBcc(std::string("%EE$") + c.readCode + ValueText(c.kind, beyond)));
    Value value(c.kind, 77);
    EXPECT_EQ(c.call(driver.handle(), 0, 0, value.pointer(), 1), KVX7_ERR_COMMUNICATION) << c.name;
    EXPECT_EQ(value.get(), c.kind == Kind::Decimal ? beyond : static_cast<uint32_t>(beyond)) << c.name;
}

// Applies to a row that takes a direction but has no read code, which in this table is
// KVX7_ExecCaliburation. The purge being the sole driver call proves that the refusal comes before
// a request is written.
TEST_P(SettingExportTest, ReadWithoutAReadCodeIsRefusedAfterThePurge) {
    const ExportCase& c = GetParam();
    if (c.readCode != nullptr || !HasDirection(c)) {
        GTEST_SKIP();
    }
    Value value(c.kind, 1);
    EXPECT_EQ(c.call(driver.handle(), 0, 0, value.pointer(), 1), KVX7_ERR_PARAMETER) << c.name;
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge"));
}

// The acknowledgement repeats the write code without data. The request puts the value after the
// UnitCode, so KVX7_OutAverageTimes with selector 1 and value 16 sends %EE#WAV400016 plus its
// check characters.
TEST_P(SettingExportTest, WriteSendsItsWriteCodeAndTheValue) {
    const ExportCase& c = GetParam();
    if (c.writeCode == nullptr) {
        GTEST_SKIP() << "cannot be written";
    }
    for (const uint32_t selector : Selectors(c)) {
        for (const double sent : {c.minimum, c.maximum}) {
            FakeD2xx_Reset();
            driver.Reply(WithBcc(std::string("%EE$") + c.writeCode));
            Value value(c.kind, sent);
            ASSERT_EQ(c.call(driver.handle(), selector, 1, value.pointer(), 1), KVX7_OK) << c.name;
            // The variable is passed by pointer for writes as well, so the test makes sure that
            // the reply handling does not store into it.
            EXPECT_EQ(value.get(), sent) << "a write leaves the variable as it was";
            EXPECT_THAT(driver.Written(),
                        ElementsAre(WithBcc(std::string("%EE#") + c.writeCode + Unit(c, selector) + ValueText(c.kind, sent))))
                << c.name;
        }
    }
}

TEST_P(SettingExportTest, WriteOutsideTheLimitsIsRefusedBeforeSending) {
    const ExportCase& c = GetParam();
    if (c.writeCode == nullptr) {
        GTEST_SKIP();
    }
    // The upper side can be tested on each writable row, since one step above the maximum fits the
    // variable for all kinds.
    std::vector<double> refused{c.maximum + Step(c.kind)};
    // An integer row with minimum 0 has no lower neighbour, because -1 cannot be held in the
    // unsigned variable. With minimum 1, as in KVX7_BufferStoreNum, the refused values are 96001
    // and 0.
    if (c.kind == Kind::Decimal || c.minimum > 0) {
        refused.push_back(c.minimum - Step(c.kind));
    }
    for (const double value : refused) {
        FakeD2xx_Reset();
        Value variable(c.kind, value);
        EXPECT_EQ(c.call(driver.handle(), 0, 1, variable.pointer(), 1), KVX7_ERR_PARAMETER) << c.name << " " << value;
        // The limit check runs after the purge but before the write, so a refused value still
        // costs one driver call. The reset above keeps this list to the current pass.
        EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge")) << c.name;
    }
}

// Directions 0 and 1 are read and write, so 2 is the first one refused. The variable holds a valid
// value here, which leaves the direction as the reason for the refusal.
TEST_P(SettingExportTest, DirectionAboveOneIsRefusedAfterThePurge) {
    const ExportCase& c = GetParam();
    if (!HasDirection(c)) {
        GTEST_SKIP();
    }
    Value value(c.kind, c.minimum);
    EXPECT_EQ(c.call(driver.handle(), 0, 2, value.pointer(), 1), KVX7_ERR_PARAMETER) << c.name;
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge"));
}

// The selector is checked before the purge, unlike the direction and the value, so a bad one
// leaves the driver untouched. KVX7_ExecCaliburation shows the order: direction 0 would also be
// refused there, but only after a purge.
TEST_P(SettingExportTest, SelectorAboveOneTouchesNothing) {
    const ExportCase& c = GetParam();
    if (!ChecksSelector(c)) {
        GTEST_SKIP();
    }
    // 2 is the first value past the range. 0xFFFFFFFF is the largest, and added to a UnitCode it
    // would wrap round to the character before it, such as '2' for '3'.
    for (const uint32_t selector : {2u, 0xFFFFFFFFu}) {
        Value value(c.kind, 42);
        EXPECT_EQ(c.call(driver.handle(), selector, 0, value.pointer(), 1), KVX7_ERR_PARAMETER) << c.name;
        EXPECT_EQ(value.get(), 42) << c.name;
        // The start value 99 shows that KVX7_GetLastError really stores 0 as the controller's code
        // when the refusal came from the library itself.
        int32_t code = 99;
        EXPECT_EQ(KVX7_GetLastError(&code), KVX7_ERR_PARAMETER);
        EXPECT_EQ(code, 0);
    }
    EXPECT_TRUE(driver.Calls().empty()) << c.name;
    // KVX7_GetBufferFinalDataPoint has a message of its own in the table, as its text lacks the
    // usual opening bracket after the name.
    const std::string message = c.selectorMessage ? c.selectorMessage : std::string(c.name) + "(), <ERROR : Invalid Parameter>\n";
    // The message is expected twice, once for each selector tried in the loop.
    EXPECT_TRACES(traces, message, message);
}

TEST_P(SettingExportTest, BccOffPutsAsterisksInTheRequest) {
    const ExportCase& c = GetParam();
    // A read is preferred, and rows without a read code, such as the Action rows, are exercised
    // through their write instead.
    const char* code = c.readCode ? c.readCode : c.writeCode;
    const bool read = c.readCode != nullptr;
    driver.Reply(NoBcc(std::string("%EE$") + code + (read ? ValueText(c.kind, c.minimum) : "")));
    // The variable starts at the minimum so that it is valid when the row has to be written; for a
    // read it is overwritten by the reply.
    Value value(c.kind, c.minimum);
    // Selector 1 is passed for all rows, as callers without a selector ignore it. The expected
    // UnitCode below follows the same split.
    EXPECT_EQ(c.call(driver.handle(), 1, read ? 0 : 1, value.pointer(), 0), KVX7_OK) << c.name;
    EXPECT_THAT(driver.Written(), ElementsAre(NoBcc(std::string("%EE#") + code + Unit(c, HasSelector(c) ? 1 : 0) +
                                                    (read ? "" : ValueText(c.kind, c.minimum)))));
}

// Runs for the four judge count reads. Selector 2 goes out as UnitCode '3' + 2 = '5' and the call
// succeeds, so judging the UnitCode is left to the controller.
TEST_P(SettingExportTest, UncheckedSelectorGoesToTheControllerAsItIs) {
    const ExportCase& c = GetParam();
    if (c.shape != Shape::UncheckedSelectorRead) {
        GTEST_SKIP();
    }
    driver.Reply(WithBcc(std::string("%EE$") + c.readCode + "00012"));
    Value value(c.kind, 0);
    EXPECT_EQ(c.call(driver.handle(), 2, 0, value.pointer(), 1), KVX7_OK) << c.name;
    EXPECT_EQ(value.get(), 12);
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc(std::string("%EE#") + c.readCode + "5")));
}

// The suffix is the export's name without its first five characters, so KVX7_OutSpan appears as
// OutSpan. GoogleTest needs these suffixes to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Exports, SettingExportTest, ::testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name).substr(5); });

}  // namespace
}  // namespace kvx7::test
