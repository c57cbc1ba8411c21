// kvx7/catalogue.hpp: every setting and state of the controller, once.
//
// One constant row per setting or state export: the name that kvx7ctl and every other front
// end use, the export itself (its address, so that a row cannot pair an export with an argument
// shape it does not have), its family, what it is addressed at (head A/B, OUT1/OUT2 or the
// controller as a whole), how it may be used, the type and limits of its value, whether a
// backup keeps it, and the request codes and UnitCode it sends. The rows are checked as data
// below, at compile time.
//
// A name comes from its export: drop "KVX7_", drop the "Get" of a read, put '-' before every
// other capital letter and lower it; digits stay with the word before them and the export's
// own spellings are kept (KVX7_HeadFloodLightAjust: head-flood-light-ajust,
// KVX7_SysRs232cBaudrate: sys-rs232c-baudrate, KVX7_GetAlarmState: alarm-state).
#ifndef KVX7_CATALOGUE_HPP
#define KVX7_CATALOGUE_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <variant>

// Ranges (C++20) where the library has them, found by their feature-test macro.
#if __has_include(<version>)
#include <version>
#endif
#if defined(__cpp_lib_ranges)
#include <ranges>
#endif

#include "KVX7_DLL64.h"

namespace kvx7 {

// A view of contiguous values, as std::span is in C++20. The API is C++17 as well, and one type
// in both keeps the parts of a program built as C++17 and as C++20 agreeing about every inline
// function; under C++20 it is a contiguous range, so a std::span<const T> takes it as it is.
template <typename T>
class Span {
public:
    using element_type = T;
    using value_type = std::remove_cv_t<T>;
    using size_type = std::size_t;
    using iterator = T*;

    constexpr Span() noexcept = default;
    constexpr Span(T* data, std::size_t size) noexcept : data_(data), size_(size) {}
    // Anything with std::data and std::size of this element type: an array, std::array,
    // std::vector, std::span. A container of another type (a derived class) is refused rather
    // than walked with the wrong stride.
    template <typename Container,
              typename Pointer = decltype(std::data(std::declval<const Container&>())),
              typename = std::enable_if_t<std::is_same_v<std::remove_cv_t<std::remove_pointer_t<Pointer>>, value_type> &&
                                          std::is_convertible_v<Pointer, T*>>>
    constexpr Span(const Container& values) noexcept : data_(std::data(values)), size_(std::size(values)) {}

    constexpr T* data() const noexcept { return data_; }
    constexpr std::size_t size() const noexcept { return size_; }
    constexpr bool empty() const noexcept { return size_ == 0; }
    constexpr T* begin() const noexcept { return data_; }
    constexpr T* end() const noexcept { return data_ + size_; }
    constexpr T& operator[](std::size_t index) const noexcept { return data_[index]; }
    constexpr T& front() const noexcept { return data_[0]; }
    constexpr T& back() const noexcept { return data_[size_ - 1]; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// The groups the controller's settings come in; also the sections of listings and backups.
enum class Family : uint8_t { Head, Output, State, Common, System, Memory, Buffering, Link };

// What a setting is addressed at.
enum class TargetKind : uint8_t { None, Head, Out };

// Read: a state. ReadWrite: a setting (or a control such as the active memory). Write: written
// only. Action: written only, and it acts on the controller (calibrate, save, copy).
enum class Access : uint8_t { Read, Write, ReadWrite, Action };

// Integer: five digits on the wire. Count: sign and ten digits. Decimal: six decimals on the
// wire, of which the controller keeps Entry::decimals (6, or 3 for the analog voltages).
// MemoryCopy: three bytes, source memory, destination memory, what to copy.
enum class ValueType : uint8_t { Integer, Count, Decimal, MemoryCopy };

// ---- Call shapes of the exports ---------------------------------------------------------------
// Selector (head or output) and direction, value by pointer.
template <typename T>
struct SelectorReadWrite {
    KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD, T*, unsigned char);
};
// Selector, always a read.
template <typename T>
struct SelectorRead {
    KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, T*, unsigned char);
};
// Selector and direction, value by value (written only).
struct SelectorWriteValue {
    KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD, KVX7_DWORD, unsigned char);
};
// Direction only.
struct DirectionReadWrite {
    KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD*, unsigned char);
};
// Always a write, value by pointer.
struct ActionWrite {
    KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD*, unsigned char);
};
// The memory copy: a block of three bytes, always written.
struct MemoryCopyWrite {
    KVX7_DWORD (*call)(FT_HANDLE, unsigned char*, unsigned char);
};
// The port's event status word (no command is exchanged).
struct PortStatusRead {
    KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD*);
};

using Shape = std::variant<SelectorReadWrite<KVX7_DWORD>, SelectorReadWrite<double>, SelectorRead<KVX7_DWORD>, SelectorRead<double>,
                           SelectorWriteValue, DirectionReadWrite, ActionWrite, MemoryCopyWrite, PortStatusRead>;

// The three bytes of a memory copy: source memory, destination memory, what to copy.
using MemoryCopyBytes = std::array<unsigned char, 3>;

// ---- Names ------------------------------------------------------------------------------------
struct EntryName {
    std::array<char, 48> text{};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {text.data(), size}; }
};

constexpr EntryName DeriveName(std::string_view exportName) {
    EntryName name;
    std::string_view rest = exportName;
    if (rest.substr(0, 5) == "KVX7_") {
        rest.remove_prefix(5);
    }
    if (rest.size() > 3 && rest.substr(0, 3) == "Get" && rest[3] >= 'A' && rest[3] <= 'Z') {
        rest.remove_prefix(3);
    }
    for (std::size_t i = 0; i < rest.size() && name.size + 2 <= name.text.size(); ++i) {
        const char c = rest[i];
        if (c >= 'A' && c <= 'Z') {
            if (i > 0) {
                name.text[name.size++] = '-';
            }
            name.text[name.size++] = static_cast<char>(c - 'A' + 'a');
        } else {
            name.text[name.size++] = c;
        }
    }
    return name;
}

// How a row writes its value type: I integer, C count, D decimal (six kept), D3 decimal (three
// kept), MC memory copy.
enum class Kind : uint8_t { I, C, D, D3, MC };

// ---- The rows ---------------------------------------------------------------------------------
struct Entry {
    constexpr Entry(std::string_view exportName, Shape shape, Family family, TargetKind target, Access access, Kind kind, double minimum,
                    double maximum, bool backup, std::string_view readCode, std::string_view writeCode, char unit)
        : exportName(exportName),
          shape(shape),
          family(family),
          target(target),
          access(access),
          type(kind == Kind::I ? ValueType::Integer
               : kind == Kind::C ? ValueType::Count
               : kind == Kind::MC ? ValueType::MemoryCopy
                                  : ValueType::Decimal),
          decimals(kind == Kind::D ? 6 : kind == Kind::D3 ? 3 : 0),
          minimum(minimum),
          maximum(maximum),
          backup(backup),
          readCode(readCode),
          writeCode(writeCode),
          unit(unit),
          name_(DeriveName(exportName)) {}

    std::string_view exportName;  // "KVX7_OutSpan"
    Shape shape;                  // the export's address in its argument shape
    Family family;
    TargetKind target;
    Access access;
    ValueType type;
    int decimals;            // decimals the controller keeps (Decimal only; 0 otherwise)
    double minimum;          // inclusive limits of the value (MemoryCopy: see kMemoryCopyParts)
    double maximum;
    bool backup;             // a backup keeps it and a restore writes it
    std::string_view readCode;   // the request's code for a read; empty: cannot be read
    std::string_view writeCode;  // for a write; empty: cannot be written ("WSF/WDF/WCF": three requests)
    char unit;                   // UnitCode at selector 0 (a selector adds itself); '\0': no command

    constexpr std::string_view name() const { return name_.view(); }
    constexpr bool readable() const { return access == Access::Read || access == Access::ReadWrite; }
    constexpr bool writable() const { return access != Access::Read; }
    // The UnitCode a request at this selector carries ('1' head A, '4' OUT2, '5', '0').
    constexpr char unitCode(uint32_t selector) const { return static_cast<char>(unit + (target == TargetKind::None ? 0 : selector)); }

private:
    EntryName name_;
};

// The three bytes of the memory copy and their limits.
struct MemoryCopyPart {
    std::string_view name;
    uint32_t minimum;
    uint32_t maximum;
};
inline constexpr std::array<MemoryCopyPart, 3> kMemoryCopyParts{{{"from", 0, 15}, {"to", 0, 15}, {"what", 0, 2}}};

namespace catalogue_rows {

// Shape makers: each takes the export's address, so a row cannot pair an export with a shape
// its arguments do not have.
template <typename T>
constexpr Shape SelRW(KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD, T*, unsigned char)) {
    return SelectorReadWrite<T>{call};
}
template <typename T>
constexpr Shape SelR(KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, T*, unsigned char)) {
    return SelectorRead<T>{call};
}
constexpr Shape SelWV(KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD, KVX7_DWORD, unsigned char)) { return SelectorWriteValue{call}; }
constexpr Shape DirRW(KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD*, unsigned char)) { return DirectionReadWrite{call}; }
constexpr Shape Act(KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD*, unsigned char)) { return ActionWrite{call}; }
constexpr Shape Copy3(KVX7_DWORD (*call)(FT_HANDLE, unsigned char*, unsigned char)) { return MemoryCopyWrite{call}; }
constexpr Shape Status(KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD*)) { return PortStatusRead{call}; }

// The export's name and its address, written once.
#define KVX7_CATALOGUE_EXPORT(shape, function) #function, shape(&function)

constexpr Kind I = Kind::I;
constexpr Kind C = Kind::C;
constexpr Kind D = Kind::D;
constexpr Kind D3 = Kind::D3;
constexpr Kind MC = Kind::MC;
constexpr TargetKind Head = TargetKind::Head;
constexpr TargetKind Out = TargetKind::Out;
constexpr TargetKind None = TargetKind::None;

// Every row, in the order of listings, of backups and of restores.
// clang-format off
inline constexpr Entry kEntries[] = {
// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
    // Sensor heads (UnitCode '1' head A, '2' head B).
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadSetupMode), Family::Head, Head, Access::ReadWrite, I, 0, 1, true, "RMM", "WMM", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadFloodLightAjust), Family::Head, Head, Access::ReadWrite, I, 0, 31, true, "RFB", "WFB", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_ExecFloodLight), Family::Head, Head, Access::ReadWrite, I, 0, 4, true, "RFC", "WFC", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadAlarmDelayTimes), Family::Head, Head, Access::ReadWrite, I, 0, 65535, true, "RHC", "WHC", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadOpticalFilter), Family::Head, Head, Access::ReadWrite, I, 0, 3, true, "RCM", "WCM", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadMeasureWorkBasis), Family::Head, Head, Access::ReadWrite, I, 0, 1, true, "RBF", "WBF", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadDetectLevel), Family::Head, Head, Access::ReadWrite, I, 0, 3, true, "RKL", "WKL", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_ExecCaliburation), Family::Head, Head, Access::Action, I, 0, 4, false, "", "WCE", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadLaserOff), Family::Head, Head, Access::ReadWrite, I, 0, 1, true, "RLR", "WLR", '1'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetLightWaveData), Family::Head, Head, Access::Read, I, 0, 1023, false, "RID", "", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadHMeasureMode), Family::Head, Head, Access::ReadWrite, I, 0, 6, true, "RSM", "WSM", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadPeakSearchMinLevel), Family::Head, Head, Access::ReadWrite, I, 100, 400, true, "RTH", "WTH", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadEmissionAdjustmentAreaA), Family::Head, Head, Access::ReadWrite, I, 1, 512, true, "REA", "WEA", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadEmissionAdjustmentAreaB), Family::Head, Head, Access::ReadWrite, I, 1, 512, true, "REB", "WEB", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadMedianFilter), Family::Head, Head, Access::ReadWrite, I, 0, 3, true, "RMF", "WMF", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadMeasuringRangePointA), Family::Head, Head, Access::ReadWrite, I, 3, 510, true, "RPA", "WPA", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadMeasuringRangePointB), Family::Head, Head, Access::ReadWrite, I, 3, 510, true, "RPB", "WPB", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadCalibMeasureValueA), Family::Head, Head, Access::ReadWrite, D, -950.0, 950.0, true, "RCA", "WCA", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadCalibCorrectValueA), Family::Head, Head, Access::ReadWrite, D, -950.0, 950.0, true, "RHA", "WHA", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadCalibMeasureValueB), Family::Head, Head, Access::ReadWrite, D, -950.0, 950.0, true, "RCB", "WCB", '1'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_HeadCalibCorrectValueB), Family::Head, Head, Access::ReadWrite, D, -950.0, 950.0, true, "RHB", "WHB", '1'},

    // Outputs (UnitCode '3' OUT1, '4' OUT2).
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutPattern), Family::Output, Out, Access::ReadWrite, I, 0, 15, true, "ROS", "WOS", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutMeasureWork), Family::Output, Out, Access::ReadWrite, I, 0, 14, true, "RMN", "WMN", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutReflectionCalc), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RGK", "WGK", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutReflectionRate), Family::Output, Out, Access::ReadWrite, D, 0.5, 2.0, true, "RGR", "WGR", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutZeroSet), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RZS", "WZS", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutTiming), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RTI", "WTI", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutReset), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RRS", "WRS", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutHold), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RHD", "WHD", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutMeasureMode), Family::Output, Out, Access::ReadWrite, I, 0, 8, true, "RHM", "WHM", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutTriggerSelect), Family::Output, Out, Access::ReadWrite, I, 0, 2, true, "RTG", "WTG", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutOuterTriggerSelect), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "ROT", "WOT", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutInnerTriggerEdge), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RIT", "WIT", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutInnerTriggerLevel), Family::Output, Out, Access::ReadWrite, D, -950.0, 950.0, true, "RIL", "WIL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutInnerTriggerHis), Family::Output, Out, Access::ReadWrite, D, 0.0, 950.0, true, "RIH", "WIH", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutTriggerDelay), Family::Output, Out, Access::ReadWrite, C, 0, 10000000, true, "RDL", "WDL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutTriggerSampleTerm), Family::Output, Out, Access::ReadWrite, C, 0, 10000000, true, "RST", "WST", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutCycleTriggerTerm), Family::Output, Out, Access::ReadWrite, C, 0, 10000000, true, "RCT", "WCT", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutFilterSelect), Family::Output, Out, Access::ReadWrite, I, 0, 2, true, "RFL", "WFL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutAverageTimes), Family::Output, Out, Access::ReadWrite, I, 0, 16, true, "RAV", "WAV", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutCutOffCycle), Family::Output, Out, Access::ReadWrite, I, 0, 10, true, "RCO", "WCO", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutOffsetInput), Family::Output, Out, Access::ReadWrite, D, -950.0, 950.0, true, "RML", "WML", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutDecisionMax), Family::Output, Out, Access::ReadWrite, D, -950.0, 950.0, true, "RHL", "WHL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutDecisionMin), Family::Output, Out, Access::ReadWrite, D, -950.0, 950.0, true, "RLL", "WLL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutDecisionHisMax), Family::Output, Out, Access::ReadWrite, D, 0.0, 950.0, true, "REH", "WEH", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutDecisionHisMin), Family::Output, Out, Access::ReadWrite, D, 0.0, 950.0, true, "REL", "WEL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutScalingMeasureValueA), Family::Output, Out, Access::ReadWrite, D, -950.0, 950.0, true, "RAH", "WAH", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutScalingVoltageValueA), Family::Output, Out, Access::ReadWrite, D3, -10.0, 10.0, true, "RVH", "WVH", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutScalingMeasureValueB), Family::Output, Out, Access::ReadWrite, D, -950.0, 950.0, true, "RAL", "WAL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutScalingVoltageValueB), Family::Output, Out, Access::ReadWrite, D3, -10.0, 10.0, true, "RVL", "WVL", '3'},
    {KVX7_CATALOGUE_EXPORT(SelWV, KVX7_ExecAnalogScaling), Family::Output, Out, Access::Action, I, 0, 4, false, "", "WAS", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutAnalogOutOnAlarm), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RAA", "WAA", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutFixedValueInput), Family::Output, Out, Access::ReadWrite, D3, -10.8, 10.8, true, "RFM", "WFM", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutAnalogOutOnUnfixed), Family::Output, Out, Access::ReadWrite, D3, -10.8, 10.8, true, "RDA", "WDA", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutDegitalOutOnAlarm), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RAD", "WAD", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutAlarmDelayChange), Family::Output, Out, Access::ReadWrite, I, 0, 1, true, "RAC", "WAC", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutDispDigit), Family::Output, Out, Access::ReadWrite, I, 0, 5, true, "RKT", "WKT", '3'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_OutSpan), Family::Output, Out, Access::ReadWrite, D, 0.1, 9.999999, true, "RMK", "WMK", '3'},

    // Measured value and states of each output.
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetMeasureValue), Family::State, Out, Access::Read, D, -999.999999, 999.999999, false, "RMD", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetAlarmState), Family::State, Out, Access::Read, I, 0, 7, false, "ROA", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetStrobeState), Family::State, Out, Access::Read, I, 0, 1, false, "ROB", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetHighState), Family::State, Out, Access::Read, I, 0, 1, false, "RHI", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetGoState), Family::State, Out, Access::Read, I, 0, 1, false, "RGO", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetLowState), Family::State, Out, Access::Read, I, 0, 1, false, "RLO", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetExtOut1State), Family::State, Out, Access::Read, I, 0, 1, false, "REX", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetExtOut2State), Family::State, Out, Access::Read, I, 0, 1, false, "RFX", "", '3'},

    // Common settings.
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_CmnSamplingCycle), Family::Common, None, Access::ReadWrite, I, 0, 9, true, "RSP", "WSP", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_CmnPreventInterference), Family::Common, None, Access::ReadWrite, I, 0, 1, true, "RXT", "WXT", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_CmnTerminalInputCtrl), Family::Common, None, Access::ReadWrite, I, 0, 1, true, "RIM", "WIM", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_CmnTerminalInputChattering), Family::Common, None, Access::ReadWrite, I, 0, 2, true, "RIC", "WIC", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_CmnAlarmOutChange), Family::Common, None, Access::ReadWrite, I, 0, 1, true, "RAO", "WAO", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_CmnOffDaley), Family::Common, None, Access::ReadWrite, I, 0, 4, true, "ROF", "WOF", '5'},

    // System settings.
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysMemChangePriority), Family::System, None, Access::ReadWrite, I, 0, 1, true, "RYU", "WYU", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysRs232cBaudrate), Family::System, None, Access::ReadWrite, I, 0, 3, true, "RSA", "WSA", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysRs232cDataLen), Family::System, None, Access::ReadWrite, I, 0, 1, true, "RSB", "WSB", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysRs232cParity), Family::System, None, Access::ReadWrite, I, 0, 2, true, "RSC", "WSC", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysMeasureUpdateCycle), Family::System, None, Access::ReadWrite, I, 0, 3, true, "RKS", "WKS", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysConsoleStartNo), Family::System, None, Access::ReadWrite, I, 0, 15, true, "RKG", "WKG", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysConsolePanelLock), Family::System, None, Access::ReadWrite, I, 0, 1, true, "RPL", "WPL", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysConsoleLanguage), Family::System, None, Access::ReadWrite, I, 0, 1, true, "RHG", "WHG", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysRs232cOutMode), Family::System, None, Access::ReadWrite, I, 0, 2, true, "RSD", "WSD", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_SysRs232cOutType), Family::System, None, Access::ReadWrite, I, 0, 2, true, "RSE", "WSE", '0'},

    // Setting memories.
    {KVX7_CATALOGUE_EXPORT(Act, KVX7_ExecOutConfigCopy), Family::Memory, None, Access::Action, I, 0, 4, false, "", "WOC", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_ExecMemChange), Family::Memory, None, Access::ReadWrite, I, 0, 15, false, "RMC", "WMC", '0'},
    {KVX7_CATALOGUE_EXPORT(Copy3, KVX7_ExecMemCopy), Family::Memory, None, Access::Action, MC, 0, 15, false, "", "WSF/WDF/WCF", '0'},
    {KVX7_CATALOGUE_EXPORT(Act, KVX7_ExecMemInitialize), Family::Memory, None, Access::Action, I, 0, 4, false, "", "WIN", '0'},
    {KVX7_CATALOGUE_EXPORT(Act, KVX7_ExecMemSave), Family::Memory, None, Access::Action, I, 0, 2, false, "", "WWR", '0'},

    // Buffering.
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferingMode), Family::Buffering, None, Access::ReadWrite, I, 0, 5, true, "RBD", "WBD", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferingType), Family::Buffering, None, Access::ReadWrite, I, 0, 2, true, "RTT", "WTT", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferingRate), Family::Buffering, None, Access::ReadWrite, I, 0, 15, true, "RBR", "WBR", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferStoreNum), Family::Buffering, None, Access::ReadWrite, I, 1, 96000, true, "RBC", "WBC", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferSampleTriggerStoreNum), Family::Buffering, None, Access::ReadWrite, I, 1, 96000, true, "RSR", "WSR", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferTriggerPoint), Family::Buffering, None, Access::ReadWrite, I, 1, 96000, true, "RTP", "WTP", '5'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferTriggerDelay), Family::Buffering, None, Access::ReadWrite, C, 0, 100000000, true, "RTL", "WTL", '5'},
    {KVX7_CATALOGUE_EXPORT(SelRW, KVX7_BufferEventCondition), Family::Buffering, Out, Access::ReadWrite, I, 0, 8, true, "RTR", "WTR", '3'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferSelfStop), Family::Buffering, None, Access::ReadWrite, I, 0, 1, true, "RSS", "WSS", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_ExecBuffering), Family::Buffering, None, Access::ReadWrite, I, 0, 1, false, "RBS", "WBS", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferUpperLimit1JudgeCount), Family::Buffering, None, Access::ReadWrite, I, 0, 96000, true, "RNA", "WNA", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferUpperLimit2JudgeCount), Family::Buffering, None, Access::ReadWrite, I, 0, 96000, true, "RNB", "WNB", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferLowerLimit1JudgeCount), Family::Buffering, None, Access::ReadWrite, I, 0, 96000, true, "RNZ", "WNZ", '0'},
    {KVX7_CATALOGUE_EXPORT(DirRW, KVX7_BufferLowerLimit2JudgeCount), Family::Buffering, None, Access::ReadWrite, I, 0, 96000, true, "RNY", "WNY", '0'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetBufferState), Family::Buffering, Out, Access::Read, I, 0, 3, false, "RTS", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetBufferFinalDataPoint), Family::Buffering, Out, Access::Read, I, 0, 96000, false, "RLD", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetBufferTriggerCount), Family::Buffering, Out, Access::Read, I, 0, 96000, false, "RLE", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetUpperLimit1JudgeCount), Family::Buffering, Out, Access::Read, I, 0, 96000, false, "RRA", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetUpperLimit2JudgeCount), Family::Buffering, Out, Access::Read, I, 0, 96000, false, "RRB", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetLowerLimit1JudgeCount), Family::Buffering, Out, Access::Read, I, 0, 96000, false, "RRZ", "", '3'},
    {KVX7_CATALOGUE_EXPORT(SelR, KVX7_GetLowerLimit2JudgeCount), Family::Buffering, Out, Access::Read, I, 0, 96000, false, "RRY", "", '3'},

    // The port.
    {KVX7_CATALOGUE_EXPORT(Status, KVX7_GetStatus), Family::Link, None, Access::Read, I, 0, 4294967295.0, false, "", "", '\0'},
// END generated
};
// clang-format on

#undef KVX7_CATALOGUE_EXPORT

// ---- Checks of the rows -------------------------------------------------------------------------
// The value type an export takes, so that every row's type can be checked against its shape.
template <typename S>
struct ShapeValue {
    using type = KVX7_DWORD;
};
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

constexpr bool TypeFitsShape(const Entry& row) {
    return std::visit(
        [&](const auto& shape) {
            using T = typename ShapeValue<std::decay_t<decltype(shape)>>::type;
            switch (row.type) {
            case ValueType::Integer:
            case ValueType::Count:
                return std::is_same_v<T, KVX7_DWORD> && row.decimals == 0;
            case ValueType::Decimal:
                return std::is_same_v<T, double> && (row.decimals == 6 || row.decimals == 3);
            case ValueType::MemoryCopy:
                return std::is_same_v<T, MemoryCopyBytes>;
            }
            return false;
        },
        row.shape);
}

// Rows whose export takes a selector have a target, and only they.
constexpr bool TargetFitsShape(const Entry& row) {
    const bool selector = std::holds_alternative<SelectorReadWrite<KVX7_DWORD>>(row.shape) ||
                          std::holds_alternative<SelectorReadWrite<double>>(row.shape) ||
                          std::holds_alternative<SelectorRead<KVX7_DWORD>>(row.shape) ||
                          std::holds_alternative<SelectorRead<double>>(row.shape) || std::holds_alternative<SelectorWriteValue>(row.shape);
    return selector == (row.target != TargetKind::None);
}

// Exports that can only read are read-only rows; exports that can only write are write-only.
constexpr bool AccessFitsShape(const Entry& row) {
    const bool readOnly = std::holds_alternative<SelectorRead<KVX7_DWORD>>(row.shape) ||
                          std::holds_alternative<SelectorRead<double>>(row.shape) || std::holds_alternative<PortStatusRead>(row.shape);
    const bool writeOnly = std::holds_alternative<SelectorWriteValue>(row.shape) || std::holds_alternative<ActionWrite>(row.shape) ||
                           std::holds_alternative<MemoryCopyWrite>(row.shape);
    return (!readOnly || row.access == Access::Read) && (!writeOnly || !row.readable());
}

// A row that reads has a read code, a row that writes a write code (the port status has none:
// it sends nothing), and only states and actions stay out of backups... except controls.
constexpr bool CodesFitAccess(const Entry& row) {
    if (std::holds_alternative<PortStatusRead>(row.shape)) {
        return row.readCode.empty() && row.writeCode.empty() && row.unit == '\0';
    }
    const bool unitKnown = row.unit == '0' || row.unit == '1' || row.unit == '3' || row.unit == '5';
    return unitKnown && row.readable() == !row.readCode.empty() && row.writable() == !row.writeCode.empty() &&
           (!row.backup || row.access == Access::ReadWrite);
}

constexpr bool EntriesAreConsistent() {
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        const Entry& row = kEntries[i];
        if (!TypeFitsShape(row) || !TargetFitsShape(row) || !AccessFitsShape(row) || !CodesFitAccess(row) || !(row.minimum <= row.maximum) ||
            row.name().size() + 2 > 48) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (kEntries[j].name() == row.name() || kEntries[j].exportName == row.exportName) {
                return false;
            }
        }
    }
    return true;
}
static_assert(EntriesAreConsistent(), "every row's type, target, access and codes must fit its export; names are unique");
static_assert(DeriveName("KVX7_HeadFloodLightAjust").view() == "head-flood-light-ajust");
static_assert(DeriveName("KVX7_SysRs232cBaudrate").view() == "sys-rs232c-baudrate");
static_assert(DeriveName("KVX7_GetAlarmState").view() == "alarm-state");

}  // namespace catalogue_rows

// ---- Lookup ---------------------------------------------------------------------------------------
// Every row, in the order of listings, backups and restores.
constexpr Span<const Entry> Catalogue() { return catalogue_rows::kEntries; }

// The row of a name ("out-span") or of an export ("KVX7_OutSpan"); null when there is none.
constexpr const Entry* FindEntry(std::string_view nameOrExport) {
    for (const Entry& entry : Catalogue()) {
        if (entry.name() == nameOrExport || entry.exportName == nameOrExport) {
            return &entry;
        }
    }
    return nullptr;
}

// ---- What values mean -------------------------------------------------------------------------------
// The library only bounds the numbers; for the rows below the controller documents what some
// values select, and front ends show that next to the number. A row that is not listed, and a
// value its list leaves out, is the controller's to interpret and stays a plain number.
struct ValueMeaning {
    uint32_t value;
    std::string_view meaning;
};

// The meanings of one row's values; part names the memory copy's byte they belong to ("what"),
// empty for the value itself.
struct ValueMeanings {
    std::string_view exportName;
    std::string_view part;
    Span<const ValueMeaning> values;
};

namespace catalogue_meanings {
// clang-format off
// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
inline constexpr ValueMeaning kHeadSetupMode[] = {{1, "setup mode (the output alarms)"}};
inline constexpr ValueMeaning kExecFloodLight[] = {{0, "automatic"}, {1, "fixed level 1"}, {2, "fixed level 2"}, {3, "fixed level 3"}, {4, "fixed level 4"}};
inline constexpr ValueMeaning kExecCaliburation[] = {{0, "nothing"}, {1, "measure value A := the present value"}, {2, "measure value B := the present value"}, {3, "correct values := measure values"}, {4, "all four calibration values back to 0"}};
inline constexpr ValueMeaning kHeadLaserOff[] = {{0, "laser on"}, {1, "laser off (the output alarms)"}};
inline constexpr ValueMeaning kOutAverageTimes[] = {{0, "1 sample"}, {1, "2 samples"}, {2, "4 samples"}, {3, "8 samples"}, {4, "16 samples"}, {5, "32 samples"}, {6, "64 samples"}, {7, "128 samples"}, {8, "256 samples"}, {9, "512 samples"}, {10, "1024 samples"}, {11, "2048 samples"}, {12, "4096 samples"}, {13, "8192 samples"}, {14, "16384 samples"}, {15, "32768 samples"}, {16, "65536 samples"}};
inline constexpr ValueMeaning kExecAnalogScaling[] = {{0, "nothing"}, {1, "scaling measure value A := the present value"}, {2, "scaling measure value B := the present value"}, {3, "scaling voltages A and B back to defaults"}, {4, "all four scaling values back to defaults"}};
inline constexpr ValueMeaning kCmnSamplingCycle[] = {{0, "20 us"}, {1, "50 us"}, {2, "100 us"}, {3, "200 us"}, {4, "500 us"}, {5, "1 ms"}, {6, "2 ms"}, {7, "5 ms"}, {8, "10 ms"}, {9, "20 ms"}};
inline constexpr ValueMeaning kExecOutConfigCopy[] = {{0, "OUT1 to OUT2"}, {1, "OUT2 to OUT1"}, {2, "head A to head B"}, {3, "head B to head A"}, {4, "OUT1 to OUT2 and head A to head B"}};
inline constexpr ValueMeaning kExecMemCopyWhat[] = {{0, "everything (heads, outputs, common)"}, {1, "the head and output settings"}, {2, "the common settings"}};
inline constexpr ValueMeaning kExecMemInitialize[] = {{0, "the active memory"}, {1, "all memories"}, {2, "the system settings"}, {3, "the limit data"}, {4, "everything (memory 0 becomes active)"}};
inline constexpr ValueMeaning kExecMemSave[] = {{0, "the active memory"}, {1, "all memories"}, {2, "the system settings, the active memory number and the limit data"}};
inline constexpr ValueMeaning kBufferingMode[] = {{1, "continuous: all 96000 points, then the latest kept"}};
inline constexpr ValueMeaning kBufferingType[] = {{0, "the start is the trigger"}, {1, "an event of either output"}, {2, "events of both outputs at the same sample"}};
inline constexpr ValueMeaning kBufferingRate[] = {{0, "every sample"}, {1, "every 2nd sample"}, {2, "every 4th sample"}, {3, "every 8th sample"}, {4, "every 16th sample"}, {5, "every 32nd sample"}, {6, "every 64th sample"}, {7, "every 128th sample"}, {8, "every 256th sample"}, {9, "every 512th sample"}, {10, "every 1024th sample"}, {11, "every 2048th sample"}, {12, "every 4096th sample"}, {13, "every 8192nd sample"}, {14, "every 16384th sample"}, {15, "every 32768th sample"}};
inline constexpr ValueMeaning kBufferEventCondition[] = {{0, "never"}, {1, "High"}, {2, "Go"}, {3, "Low"}, {4, "High or Low"}, {5, "turns High"}, {6, "turns Go"}, {7, "turns Low"}, {8, "an alarm"}};
inline constexpr ValueMeaning kBufferSelfStop[] = {{0, "off: keeps the latest points until stopped"}, {1, "on: stops when the store count is reached"}};
inline constexpr ValueMeaning kExecBuffering[] = {{0, "stopped (write: stop)"}, {1, "recording (write: start anew)"}};
inline constexpr ValueMeaning kBufferUpperLimit1JudgeCount[] = {{0, "no threshold"}};
inline constexpr ValueMeaning kBufferUpperLimit2JudgeCount[] = {{0, "no threshold"}};
inline constexpr ValueMeaning kBufferLowerLimit1JudgeCount[] = {{0, "no threshold"}};
inline constexpr ValueMeaning kBufferLowerLimit2JudgeCount[] = {{0, "no threshold"}};
inline constexpr ValueMeaning kGetBufferState[] = {{0, "stopped"}, {1, "waiting for the trigger"}, {2, "storing"}, {3, "stopped by itself"}};

// In the order of the catalogue's rows.
inline constexpr ValueMeanings kTables[] = {
    {"KVX7_HeadSetupMode", "", kHeadSetupMode},
    {"KVX7_ExecFloodLight", "", kExecFloodLight},
    {"KVX7_ExecCaliburation", "", kExecCaliburation},
    {"KVX7_HeadLaserOff", "", kHeadLaserOff},
    {"KVX7_OutAverageTimes", "", kOutAverageTimes},
    {"KVX7_ExecAnalogScaling", "", kExecAnalogScaling},
    {"KVX7_CmnSamplingCycle", "", kCmnSamplingCycle},
    {"KVX7_ExecOutConfigCopy", "", kExecOutConfigCopy},
    {"KVX7_ExecMemCopy", "what", kExecMemCopyWhat},
    {"KVX7_ExecMemInitialize", "", kExecMemInitialize},
    {"KVX7_ExecMemSave", "", kExecMemSave},
    {"KVX7_BufferingMode", "", kBufferingMode},
    {"KVX7_BufferingType", "", kBufferingType},
    {"KVX7_BufferingRate", "", kBufferingRate},
    {"KVX7_BufferEventCondition", "", kBufferEventCondition},
    {"KVX7_BufferSelfStop", "", kBufferSelfStop},
    {"KVX7_ExecBuffering", "", kExecBuffering},
    {"KVX7_BufferUpperLimit1JudgeCount", "", kBufferUpperLimit1JudgeCount},
    {"KVX7_BufferUpperLimit2JudgeCount", "", kBufferUpperLimit2JudgeCount},
    {"KVX7_BufferLowerLimit1JudgeCount", "", kBufferLowerLimit1JudgeCount},
    {"KVX7_BufferLowerLimit2JudgeCount", "", kBufferLowerLimit2JudgeCount},
    {"KVX7_GetBufferState", "", kGetBufferState},
};
// END generated
// clang-format on

// Every table names a row once (a part of the memory copy only there), and its values rise
// strictly within the row's (or the part's) limits.
constexpr bool MeaningsAreConsistent() {
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
        const ValueMeanings& table = kTables[i];
        // The row by its export (compared by name: an address is no constant under every build).
        std::size_t row = 0;
        while (row < std::size(catalogue_rows::kEntries) && catalogue_rows::kEntries[row].exportName != table.exportName) {
            ++row;
        }
        if (row == std::size(catalogue_rows::kEntries) || table.values.empty()) {
            return false;
        }
        const Entry& entry = catalogue_rows::kEntries[row];
        double minimum = entry.minimum;
        double maximum = entry.maximum;
        if (entry.type == ValueType::MemoryCopy) {
            bool found = false;
            for (const MemoryCopyPart& part : kMemoryCopyParts) {
                if (part.name == table.part) {
                    found = true;
                    minimum = part.minimum;
                    maximum = part.maximum;
                }
            }
            if (!found) {
                return false;
            }
        } else if (!table.part.empty() || entry.type == ValueType::Decimal) {
            return false;
        }
        for (std::size_t v = 0; v < table.values.size(); ++v) {
            const ValueMeaning& meaning = table.values[v];
            if (meaning.value < minimum || meaning.value > maximum || meaning.meaning.empty() ||
                (v > 0 && meaning.value <= table.values[v - 1].value)) {
                return false;
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (kTables[j].exportName == table.exportName && kTables[j].part == table.part) {
                return false;
            }
        }
    }
    return true;
}
static_assert(MeaningsAreConsistent(), "every table of meanings names a row (and part) once, its values rising within the limits");
}  // namespace catalogue_meanings

// Every table of meanings, in the order of the catalogue's rows.
constexpr Span<const ValueMeanings> MeaningTables() { return catalogue_meanings::kTables; }

// The meanings of a row's values (of the memory copy's part "what" when part names it); empty
// when the controller documents none.
constexpr Span<const ValueMeaning> MeaningsOf(const Entry& entry, std::string_view part = {}) {
    for (const ValueMeanings& table : MeaningTables()) {
        if (table.exportName == entry.exportName && table.part == part) {
            return table.values;
        }
    }
    return {};
}

// What one value of a row means; empty when it is not documented.
constexpr std::string_view MeaningOf(const Entry& entry, uint32_t value, std::string_view part = {}) {
    for (const ValueMeaning& meaning : MeaningsOf(entry, part)) {
        if (meaning.value == value) {
            return meaning.meaning;
        }
    }
    return {};
}

// ---- Targets ----------------------------------------------------------------------------------------
// One head or output a setting is addressed at, or the controller as a whole.
struct Target {
    TargetKind kind = TargetKind::None;
    uint32_t selector = 0;  // dwHeadNo or dwOutNo: 0 head A / OUT1, 1 head B / OUT2

    friend constexpr bool operator==(const Target& a, const Target& b) { return a.kind == b.kind && a.selector == b.selector; }
    friend constexpr bool operator!=(const Target& a, const Target& b) { return !(a == b); }
};
inline constexpr Target kWhole{TargetKind::None, 0};
inline constexpr Target kHeadA{TargetKind::Head, 0};
inline constexpr Target kHeadB{TargetKind::Head, 1};
inline constexpr Target kOut1{TargetKind::Out, 0};
inline constexpr Target kOut2{TargetKind::Out, 1};

// The targets of a kind: both heads, both outputs, or the single whole-controller target.
namespace catalogue_rows {
inline constexpr Target kHeads[] = {kHeadA, kHeadB};
inline constexpr Target kOutputs[] = {kOut1, kOut2};
inline constexpr Target kWholeOnly[] = {kWhole};
}  // namespace catalogue_rows
constexpr Span<const Target> TargetsOf(TargetKind kind) {
    if (kind == TargetKind::Head) {
        return catalogue_rows::kHeads;
    }
    return kind == TargetKind::Out ? Span<const Target>(catalogue_rows::kOutputs) : Span<const Target>(catalogue_rows::kWholeOnly);
}

// The key of a target in data ("A", "B", "1", "2"; "" for the whole controller) and its label
// for people ("head A", "OUT2", "-").
constexpr std::string_view TargetKey(Target target) {
    constexpr std::string_view heads[] = {"A", "B"};
    constexpr std::string_view outputs[] = {"1", "2"};
    if (target.selector > 1 || target.kind == TargetKind::None) {
        return "";
    }
    return target.kind == TargetKind::Head ? heads[target.selector] : outputs[target.selector];
}
constexpr std::string_view TargetLabel(Target target) {
    constexpr std::string_view heads[] = {"head A", "head B"};
    constexpr std::string_view outputs[] = {"OUT1", "OUT2"};
    if (target.selector > 1 || target.kind == TargetKind::None) {
        return "-";
    }
    return target.kind == TargetKind::Head ? heads[target.selector] : outputs[target.selector];
}

// The target of a key for a kind ("a" and "A" alike); nothing for an unknown key or for the
// whole controller.
constexpr const Target* FindTarget(TargetKind kind, std::string_view key) {
    for (const Target& target : TargetsOf(kind)) {
        const std::string_view own = TargetKey(target);
        if (own.empty() || own.size() != key.size()) {
            continue;
        }
        const char c = key[0] >= 'a' && key[0] <= 'z' ? static_cast<char>(key[0] - 'a' + 'A') : key[0];
        if (c == own[0]) {
            return &target;
        }
    }
    return nullptr;
}

// ---- Words, as the listings, the catalogue data and the reference write them --------------------------
constexpr std::string_view FamilyWord(Family family) {
    constexpr std::string_view words[] = {"head", "output", "state", "common", "system", "memory", "buffering", "link"};
    return words[static_cast<std::size_t>(family)];
}
constexpr std::string_view TargetWord(TargetKind kind) {
    constexpr std::string_view words[] = {"none", "head", "out"};
    return words[static_cast<std::size_t>(kind)];
}
constexpr std::string_view AccessWord(Access access) {
    constexpr std::string_view words[] = {"read", "write", "read-write", "action"};
    return words[static_cast<std::size_t>(access)];
}
constexpr std::string_view ValueTypeWord(ValueType type) {
    constexpr std::string_view words[] = {"integer", "count", "decimal", "memory-copy"};
    return words[static_cast<std::size_t>(type)];
}
// The argument shape of a row's export, as the header names the shapes.
constexpr std::string_view ShapeWord(const Shape& shape) {
    constexpr std::string_view words[] = {"selector-direction", "selector-direction", "selector-read", "selector-read",
                                          "selector-direction-value", "direction", "action", "memory-copy", "port-status"};
    return words[shape.index()];
}

}  // namespace kvx7

#if defined(__cpp_lib_ranges)
// A Span only points at values it does not own, so a std::span may outlive the Span it came from.
namespace std::ranges {
template <typename T>
inline constexpr bool enable_borrowed_range<kvx7::Span<T>> = true;
}  // namespace std::ranges
#endif

#endif  // KVX7_CATALOGUE_HPP
