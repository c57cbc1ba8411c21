/*
 * Binds the library's exports to named, typed rows and makes calls through them. The table is
 * built at compile time and checked by a static_assert, so a row whose kind, target or use
 * disagrees with its call shape stops the build. At run time a caller finds a row with FindSetting
 * or walks Settings, takes a selector from TargetsOf or FindTarget, and passes both to ReadSetting
 * or WriteSetting. Those two visit the row's shape to put the arguments in the order that export
 * expects. The data is constant, so the pointers and spans handed out stay valid for the whole
 * run.
 */
#include "settings_table.h"

#include <algorithm>
#include <type_traits>

namespace kvx7ctl {
namespace {

// Shape makers: each takes the export's address, so a row cannot pair an export with a shape
// its arguments do not have.
template <typename T>
constexpr Shape SelRW(uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t, T*, unsigned char)) {
    // T is deduced from the export's value pointer: a uint32_t* parameter gives
    // SelectorReadWrite<uint32_t>, a double* gives SelectorReadWrite<double>. Another value type
    // fails to compile, because Shape has no alternative for it.
    return SelectorReadWrite<T>{call};
}
// Like SelRW, but for exports without a direction argument, where the value pointer directly
// follows the selector.
template <typename T>
constexpr Shape SelR(uint32_t (*call)(FT_HANDLE, uint32_t, T*, unsigned char)) {
    return SelectorRead<T>{call};
}
// The value is passed as a plain number, so the export has no way to hand one back through it.
// That is why UseFitsShape counts this shape as write only.
constexpr Shape SelWV(uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t, uint32_t, unsigned char)) { return SelectorWriteValue{call}; }
// A SelR export with a uint32_t value has exactly the same parameter types, so the compiler cannot
// tell the two apart. Whoever adds a row must know whether the first number is a selector or a
// direction and pick the maker accordingly. TargetFitsShape then demands a target with SelR and
// None with DirRW.
constexpr Shape DirRW(uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t*, unsigned char)) { return DirectionReadWrite{call}; }
// Differs from Status only by the trailing unsigned char, which is enough for the compiler to
// reject a mix-up of the two.
constexpr Shape Act(uint32_t (*call)(FT_HANDLE, uint32_t*, unsigned char)) { return ActionWrite{call}; }
constexpr Shape Copy3(uint32_t (*call)(FT_HANDLE, unsigned char*, unsigned char)) { return MemoryCopyWrite{call}; }
constexpr Shape Status(uint32_t (*call)(FT_HANDLE, uint32_t*)) { return PortStatusRead{call}; }

// The export's name and its address, written once.
#define KVX7CTL_EXPORT(shape, function) #function, shape(&function)

constexpr Kind I = Kind::Integer;
constexpr Kind C = Kind::Count;
constexpr Kind D = Kind::Decimal;
constexpr Kind D3 = Kind::Decimal3;
// These three are Target values, the thing a row is addressed by. The listing section is written
// out as Group::..., since the two can differ: KVX7_BufferEventCondition sits in Group::Buffering
// but is addressed by Out.
constexpr Target Head = Target::Head;
constexpr Target Out = Target::Out;
constexpr Target None = Target::None;

// clang-format off
constexpr Setting kTable[] = {
    // Sensor heads.
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadSetupMode),               I, 0, 1,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadFloodLightAjust),         I, 0, 31,         Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_ExecFloodLight),              I, 0, 4,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadAlarmDelayTimes),         I, 0, 65535,      Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadOpticalFilter),           I, 0, 3,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadMeasureWorkBasis),        I, 0, 1,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadDetectLevel),             I, 0, 3,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_ExecCaliburation),            I, 0, 4,          Head, Group::Head, Use::Action},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadLaserOff),                I, 0, 1,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetLightWaveData),            I, 0, 1023,       Head, Group::Head, Use::State},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadHMeasureMode),            I, 0, 6,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadPeakSearchMinLevel),      I, 100, 400,      Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadEmissionAdjustmentAreaA), I, 1, 512,        Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadEmissionAdjustmentAreaB), I, 1, 512,        Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadMedianFilter),            I, 0, 3,          Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadMeasuringRangePointA),    I, 3, 510,        Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadMeasuringRangePointB),    I, 3, 510,        Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadCalibMeasureValueA),      D, -950.0, 950.0, Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadCalibCorrectValueA),      D, -950.0, 950.0, Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadCalibMeasureValueB),      D, -950.0, 950.0, Head, Group::Head, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_HeadCalibCorrectValueB),      D, -950.0, 950.0, Head, Group::Head, Use::Setting},

    // Outputs.
    {KVX7CTL_EXPORT(SelRW, KVX7_OutPattern),                  I, 0, 15,         Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutMeasureWork),              I, 0, 14,         Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutReflectionCalc),           I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutReflectionRate),           D, 0.5, 2.0,      Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutZeroSet),                  I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutTiming),                   I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutReset),                    I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutHold),                     I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutMeasureMode),              I, 0, 8,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutTriggerSelect),            I, 0, 2,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutOuterTriggerSelect),       I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutInnerTriggerEdge),         I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutInnerTriggerLevel),        D, -950.0, 950.0, Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutInnerTriggerHis),          D, 0.0, 950.0,    Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutTriggerDelay),             C, 0, 10000000,   Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutTriggerSampleTerm),        C, 0, 10000000,   Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutCycleTriggerTerm),         C, 0, 10000000,   Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutFilterSelect),             I, 0, 2,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutAverageTimes),             I, 0, 16,         Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutCutOffCycle),              I, 0, 10,         Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutOffsetInput),              D, -950.0, 950.0, Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutDecisionMax),              D, -950.0, 950.0, Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutDecisionMin),              D, -950.0, 950.0, Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutDecisionHisMax),           D, 0.0, 950.0,    Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutDecisionHisMin),           D, 0.0, 950.0,    Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutScalingMeasureValueA),     D, -950.0, 950.0, Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutScalingVoltageValueA),     D3, -10.0, 10.0,  Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutScalingMeasureValueB),     D, -950.0, 950.0, Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutScalingVoltageValueB),     D3, -10.0, 10.0,  Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelWV, KVX7_ExecAnalogScaling),           I, 0, 4,          Out, Group::Output, Use::Action},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutAnalogOutOnAlarm),         I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutFixedValueInput),          D3, -10.8, 10.8,  Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutAnalogOutOnUnfixed),       D3, -10.8, 10.8,  Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutDegitalOutOnAlarm),        I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutAlarmDelayChange),         I, 0, 1,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutDispDigit),                I, 0, 5,          Out, Group::Output, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_OutSpan),                     D, 0.1, 9.999999, Out, Group::Output, Use::Setting},

    // Measured value and states of each output.
    {KVX7CTL_EXPORT(SelR, KVX7_GetMeasureValue),  D, -999.999999, 999.999999, Out, Group::State, Use::State},
    {KVX7CTL_EXPORT(SelR, KVX7_GetAlarmState),    I, 0, 7,                    Out, Group::State, Use::State},
    {KVX7CTL_EXPORT(SelR, KVX7_GetStrobeState),   I, 0, 1,                    Out, Group::State, Use::State},
    {KVX7CTL_EXPORT(SelR, KVX7_GetHighState),     I, 0, 1,                    Out, Group::State, Use::State},
    {KVX7CTL_EXPORT(SelR, KVX7_GetGoState),       I, 0, 1,                    Out, Group::State, Use::State},
    {KVX7CTL_EXPORT(SelR, KVX7_GetLowState),      I, 0, 1,                    Out, Group::State, Use::State},
    {KVX7CTL_EXPORT(SelR, KVX7_GetExtOut1State),  I, 0, 1,                    Out, Group::State, Use::State},
    {KVX7CTL_EXPORT(SelR, KVX7_GetExtOut2State),  I, 0, 1,                    Out, Group::State, Use::State},

    // Common settings.
    {KVX7CTL_EXPORT(DirRW, KVX7_CmnSamplingCycle),           I, 0, 9, None, Group::Common, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_CmnPreventInterference),     I, 0, 1, None, Group::Common, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_CmnTerminalInputCtrl),       I, 0, 1, None, Group::Common, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_CmnTerminalInputChattering), I, 0, 2, None, Group::Common, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_CmnAlarmOutChange),          I, 0, 1, None, Group::Common, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_CmnOffDaley),                I, 0, 4, None, Group::Common, Use::Setting},

    // System settings.
    {KVX7CTL_EXPORT(DirRW, KVX7_SysMemChangePriority),  I, 0, 1,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysRs232cBaudrate),     I, 0, 3,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysRs232cDataLen),      I, 0, 1,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysRs232cParity),       I, 0, 2,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysMeasureUpdateCycle), I, 0, 3,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysConsoleStartNo),     I, 0, 15, None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysConsolePanelLock),   I, 0, 1,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysConsoleLanguage),    I, 0, 1,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysRs232cOutMode),      I, 0, 2,  None, Group::System, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_SysRs232cOutType),      I, 0, 2,  None, Group::System, Use::Setting},

    // Setting memories.
    {KVX7CTL_EXPORT(Act,   KVX7_ExecOutConfigCopy),   I, 0, 4,  None, Group::Memory, Use::Action},
    {KVX7CTL_EXPORT(DirRW, KVX7_ExecMemChange),       I, 0, 15, None, Group::Memory, Use::Control},
    {KVX7CTL_EXPORT(Copy3, KVX7_ExecMemCopy),         Kind::MemoryCopy, 0, 15, None, Group::Memory, Use::Action},
    {KVX7CTL_EXPORT(Act,   KVX7_ExecMemInitialize),   I, 0, 4,  None, Group::Memory, Use::Action},
    {KVX7CTL_EXPORT(Act,   KVX7_ExecMemSave),         I, 0, 2,  None, Group::Memory, Use::Action},

    // Buffering.
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferingMode),               I, 0, 5,         None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferingType),               I, 0, 2,         None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferingRate),               I, 0, 15,        None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferStoreNum),              I, 1, 96000,     None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferSampleTriggerStoreNum), I, 1, 96000,     None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferTriggerPoint),          I, 1, 96000,     None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferTriggerDelay),          C, 0, 100000000, None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(SelRW, KVX7_BufferEventCondition),        I, 0, 8,         Out,  Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferSelfStop),              I, 0, 1,         None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_ExecBuffering),               I, 0, 1,         None, Group::Buffering, Use::Control},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferUpperLimit1JudgeCount), I, 0, 96000,     None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferUpperLimit2JudgeCount), I, 0, 96000,     None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferLowerLimit1JudgeCount), I, 0, 96000,     None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(DirRW, KVX7_BufferLowerLimit2JudgeCount), I, 0, 96000,     None, Group::Buffering, Use::Setting},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetBufferState),              I, 0, 3,         Out,  Group::Buffering, Use::State},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetBufferFinalDataPoint),     I, 0, 96000,     Out,  Group::Buffering, Use::State},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetBufferTriggerCount),       I, 0, 96000,     Out,  Group::Buffering, Use::State},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetUpperLimit1JudgeCount),    I, 0, 96000,     Out,  Group::Buffering, Use::State},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetUpperLimit2JudgeCount),    I, 0, 96000,     Out,  Group::Buffering, Use::State},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetLowerLimit1JudgeCount),    I, 0, 96000,     Out,  Group::Buffering, Use::State},
    {KVX7CTL_EXPORT(SelR,  KVX7_GetLowerLimit2JudgeCount),    I, 0, 96000,     Out,  Group::Buffering, Use::State},

    // The port.
    {KVX7CTL_EXPORT(Status, KVX7_GetStatus), I, 0, 4294967295.0, None, Group::Link, Use::State},
};
// clang-format on

#undef KVX7CTL_EXPORT

// The value type an export takes, so that every row's kind can be checked against its shape.
template <typename S>
struct ShapeValue {
    using type = uint32_t;
};
// Only shapes whose value is not uint32_t need a specialization. A new shape with another value
// type must get one here, or KindFitsShape would treat it as uint32_t.
template <>
struct ShapeValue<SelectorReadWrite<double>> {
    using type = double;
};
template <>
struct ShapeValue<SelectorRead<double>> {
    using type = double;
};
template <>
struct ShapeValue<MemoryCopyWrite> {
    using type = MemoryCopyBytes;
};

// Compares the value type implied by the row's kind with the one its export takes. For example,
// kind D on an export with a uint32_t* value gives T = uint32_t, the Decimal case returns false,
// and the table's static_assert fails. ReadSetting and WriteSetting rely on this agreement,
// because they choose the Value alternative from the shape while callers know the kind.
constexpr bool KindFitsShape(const Setting& row) {
    return std::visit(
        [&](const auto& shape) {
            using T = typename ShapeValue<std::decay_t<decltype(shape)>>::type;
            // There is no default label, so a Kind added later without a case falls through to the
            // false below and its rows are rejected.
            switch (row.kind) {
            case Kind::Integer:
            case Kind::Count:
                return std::is_same_v<T, uint32_t>;
            case Kind::Decimal:
            case Kind::Decimal3:
                return std::is_same_v<T, double>;
            case Kind::MemoryCopy:
                return std::is_same_v<T, MemoryCopyBytes>;
            }
            return false;
        },
        row.shape);
}

// Rows whose shape has a selector take a target, and only they.
constexpr bool TargetFitsShape(const Setting& row) {
    // Each shape that passes a selector to its export has to be listed here. One left out would be
    // taken for a shape without a selector, and its rows would be accepted only with Target::None.
    const bool selector = std::holds_alternative<SelectorReadWrite<uint32_t>>(row.shape) ||
                          std::holds_alternative<SelectorReadWrite<double>>(row.shape) ||
                          std::holds_alternative<SelectorRead<uint32_t>>(row.shape) ||
                          std::holds_alternative<SelectorRead<double>>(row.shape) ||
                          std::holds_alternative<SelectorWriteValue>(row.shape);
    // The equality works in both directions: a selector shape with None is rejected, and so is a
    // shape without a selector that names a head or an output, since ReadSetting and WriteSetting
    // would drop that choice silently.
    return selector == (row.target != Target::None);
}

// Shapes that can only read are states; shapes that can only write are actions.
constexpr bool UseFitsShape(const Setting& row) {
    // PortStatusRead belongs here because its call has neither a direction nor a value to send.
    const bool readOnly = std::holds_alternative<SelectorRead<uint32_t>>(row.shape) ||
                          std::holds_alternative<SelectorRead<double>>(row.shape) ||
                          std::holds_alternative<PortStatusRead>(row.shape);
    const bool writeOnly = std::holds_alternative<SelectorWriteValue>(row.shape) || std::holds_alternative<ActionWrite>(row.shape) ||
                           std::holds_alternative<MemoryCopyWrite>(row.shape);
    // Each half is an implication written as "not A, or B". Shapes that can go both ways satisfy
    // both halves, so they may carry whichever use the row states: KVX7_ExecCaliburation has a
    // read-write shape yet is an Action, which makes Readable() false for it.
    return (!readOnly || row.use == Use::State) && (!writeOnly || row.use == Use::Action);
}

// Runs during compilation over the whole table, so none of these rules has to be tested again at
// run time.
constexpr bool TableIsConsistent() {
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        const Setting& row = kTable[i];
        // The limits are doubles, which hold every uint32_t exactly, so 4294967295.0 in the status
        // row is the full range. The name test detects truncation: DeriveName stops once fewer
        // than two of its 48 characters are free, so a cut name has at least 47 characters.
        // Accepting at most 46 proves that the name is complete, at the price of also refusing a
        // whole name of 47 or 48.
        if (!KindFitsShape(row) || !TargetFitsShape(row) || !UseFitsShape(row) || row.min > row.max || row.Name().size() + 2 > 48) {
            return false;
        }
        // Comparing with earlier rows only covers each pair once. Uniqueness matters because
        // FindSetting returns the first match, so a second row of the same name could not be
        // reached by it. Different exports can collide, since dropping "Get" gives KVX7_GetX and
        // KVX7_X the same name.
        for (std::size_t j = 0; j < i; ++j) {
            if (kTable[j].Name() == row.Name()) {
                return false;
            }
        }
    }
    return true;
}
// A failure names no row, so after adding several rows at once it helps to check them one by one
// against the rules above.
static_assert(TableIsConsistent(), "every row's kind, target and use must fit its export, and every name must be unique");
// These samples pin the naming rules, so a change to DeriveName that alters them stops the build.
// This one shows that the export's own spelling is carried over unchanged.
static_assert(DeriveName("KVX7_HeadFloodLightAjust").view() == "head-flood-light-ajust");
// Only capitals start a new word: in "Rs232cBaudrate" the digits and the small c stay attached,
// and the next dash comes at the B.
static_assert(DeriveName("KVX7_SysRs232cBaudrate").view() == "sys-rs232c-baudrate");
// "Get" is dropped because a capital follows it. The remaining "AlarmState" then starts at index
// 0, where no dash is written.
static_assert(DeriveName("KVX7_GetAlarmState").view() == "alarm-state");

// Keys must be stored in upper case, because FindTarget raises only the letters of the key it is
// given.
constexpr TargetChoice kHeads[] = {{0, "A", "head A"}, {1, "B", "head B"}};
constexpr TargetChoice kOutputs[] = {{0, "1", "OUT1"}, {1, "2", "OUT2"}};
// One entry rather than none, so a loop over TargetsOf still runs once for a setting of the whole
// controller. Its selector 0 is just a filler: the shapes allowed with Target::None do not pass a
// selector on.
constexpr TargetChoice kWhole[] = {{0, "", "-"}};

// Merges several lambdas into one callable by inheriting from them and exposing all their call
// operators, so that overload resolution picks the handler for the shape held in the variant.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the lambda types be deduced from the braces, as they have no names that could be written
// out.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// The span follows the order of the rows in kTable, so moving a row changes the order for whoever
// iterates.
std::span<const Setting> Settings() { return kTable; }

// Matches the derived name exactly, with case: "head-laser-off" is found, while
// "KVX7_HeadLaserOff" and "Head-Laser-Off" give null.
const Setting* FindSetting(std::string_view name) {
    const auto found = std::find_if(std::begin(kTable), std::end(kTable), [&](const Setting& row) { return row.Name() == name; });
    // The iterator is turned into a plain pointer into the constant table. The caller must not
    // free it and may keep it.
    return found == std::end(kTable) ? nullptr : &*found;
}

// The result is never empty: None, and also a value outside the enum, leaves the switch and gets
// kWhole.
std::span<const TargetChoice> TargetsOf(Target target) {
    switch (target) {
    case Target::Head:
        return kHeads;
    case Target::Out:
        return kOutputs;
    case Target::None:
        break;
    }
    return kWhole;
}

// Looks only among the choices of the given target, so "A" is found for Head but gives null for
// Out.
const TargetChoice* FindTarget(Target target, std::string_view key) {
    for (const TargetChoice& choice : TargetsOf(target)) {
        // The sizes have to be compared first. std::equal is given no end for the second range and
        // would read past choice.key if the key were longer.
        const bool same = key.size() == choice.key.size() &&
                          std::equal(key.begin(), key.end(), choice.key.begin(), [](char a, char b) {
                              // Folds only the ASCII letters a to z, independent of the locale:
                              // 'b' becomes 'b' - 'a' + 'A' = 'B' and matches head B. Other
                              // characters are compared as they are.
                              return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
                          });
        // An empty key would equal the empty key of kWhole. Excluding it means that Target::None
        // yields null for every key, so the choice for the whole controller has to be taken from
        // TargetsOf.
        if (same && !choice.key.empty()) {
            return &choice;
        }
    }
    return nullptr;
}

// The switch has no default, and None shares the final return with values outside the enum.
std::string_view TargetWord(Target target) {
    switch (target) {
    case Target::Head:
        return "head";
    case Target::Out:
        return "out";
    case Target::None:
        break;
    }
    return "none";
}

uint32_t ReadSetting(const Setting& setting, FT_HANDLE handle, uint32_t selector, unsigned char bcc, Value& value) {
    // Handlers for a specific shape win over the generic const auto& one, which takes whatever is
    // left. A shape added to the variant without a handler therefore still compiles and ends up
    // returning KVX7_ERR_PARAMETER. In that branch the caller's value stays untouched. All
    // handlers must return the same type, as std::visit requires.
    return std::visit(Overloaded{
                          [&]<typename T>(const SelectorReadWrite<T>& shape) {
                              // Starts at zero so that value gets a defined number even if the
                              // call fails without filling it in. Callers must check the result
                              // before using the value, because it is assigned in either case.
                              T read{};
                              // The 0 after the selector is the direction and means read;
                              // WriteSetting passes 1 in the same place.
                              const uint32_t result = shape.call(handle, selector, 0, &read, bcc);
                              // T selects the alternative stored, uint32_t or double, replacing
                              // whatever the variant held before. KindFitsShape guarantees that it
                              // is the one the row's kind stands for.
                              value = read;
                              return result;
                          },
                          [&]<typename T>(const SelectorRead<T>& shape) {
                              T read{};
                              // No direction is passed, as this shape can only read.
                              const uint32_t result = shape.call(handle, selector, &read, bcc);
                              value = read;
                              return result;
                          },
                          [&](const DirectionReadWrite& shape) {
                              uint32_t read = 0;
                              // Here the 0 right after the handle is the direction, not a
                              // selector. The selector parameter is ignored for this shape.
                              const uint32_t result = shape.call(handle, 0, &read, bcc);
                              value = read;
                              return result;
                          },
                          [&](const PortStatusRead& shape) {
                              uint32_t read = 0;
                              // Neither the selector nor bcc is used, since the export takes only
                              // the handle and the place for the status word.
                              const uint32_t result = shape.call(handle, &read);
                              value = read;
                              return result;
                          },
                          // Write-only shapes: the tool never asks them for a read.
                          [](const auto&) { return KVX7_ERR_PARAMETER; },
                      },
                      setting.shape);
}

// The value must already hold the alternative the shape takes: a Decimal setting needs the double
// 5.0, not the uint32_t 5. Otherwise std::get throws std::bad_variant_access before the export is
// called. The row's min and max are not compared here, so a caller that wants them enforced has to
// do so beforehand.
uint32_t WriteSetting(const Setting& setting, FT_HANDLE handle, uint32_t selector, unsigned char bcc, const Value& value) {
    return std::visit(Overloaded{
                          [&]<typename T>(const SelectorReadWrite<T>& shape) {
                              // The export takes a pointer to non-const while value is const, so
                              // it gets a local copy. Anything the export writes back is discarded
                              // and the caller's value stays as it was.
                              T written = std::get<T>(value);
                              return shape.call(handle, selector, 1, &written, bcc);
                          },
                          [&](const SelectorWriteValue& shape) { return shape.call(handle, selector, 1, std::get<uint32_t>(value), bcc); },
                          [&](const DirectionReadWrite& shape) {
                              // Copied for the same reason as above. The 1 in the next line is the
                              // write direction, in the place where ReadSetting passes 0.
                              uint32_t written = std::get<uint32_t>(value);
                              return shape.call(handle, 1, &written, bcc);
                          },
                          [&](const ActionWrite& shape) {
                              // No direction is sent, as calling such an export is itself the
                              // write.
                              uint32_t written = std::get<uint32_t>(value);
                              return shape.call(handle, &written, bcc);
                          },
                          [&](const MemoryCopyWrite& shape) {
                              // Copies all three bytes, because data() of a const array would not
                              // convert to the unsigned char* the export takes. The order is that
                              // of kMemoryCopyParts: with {2, 5, 1}, "from" is 2, "to" is 5 and
                              // "what" is 1. The row's single range of 0 to 15 does not describe
                              // the last byte, whose limit there is 2.
                              MemoryCopyBytes written = std::get<MemoryCopyBytes>(value);
                              return shape.call(handle, written.data(), bcc);
                          },
                          // Read-only shapes: the tool never asks them for a write.
                          [](const auto&) { return KVX7_ERR_PARAMETER; },
                      },
                      setting.shape);
}

}  // namespace kvx7ctl
