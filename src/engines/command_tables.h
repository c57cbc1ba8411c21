// The controller's commands, one constant row each. A row is addressed by its position;
// its index field repeats the position and a closing row (index -1, no codes) ends every
// table. A null code means the setting cannot be read (or written) in that direction.
#ifndef KVX7_ENGINES_COMMAND_TABLES_H
#define KVX7_ENGINES_COMMAND_TABLES_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvx7 {

struct IntCommandRow {
    int32_t index;
    const char* readCode;
    const char* writeCode;
    uint32_t minimum;
    uint32_t maximum;
};

struct RealCommandRow {
    int32_t index;
    const char* readCode;
    const char* writeCode;
    double minimum;
    double maximum;
    int32_t threeDecimals;  // nonzero: decimals four to six are sent as '0'
};

struct LongCommandRow {
    int32_t index;
    const char* readCode;
    const char* writeCode;
    uint32_t minimum;
    uint32_t maximum;
};

struct MultiValueRow {
    int32_t index;
    const char* code;
    double minimum;
    double maximum;
    int32_t withStates;  // nonzero: each output's value is followed by six state characters
};

// BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
// Integer settings and states: five digits on the wire.
inline constexpr std::array<IntCommandRow, 87> IntCommandTable{{
    // Sensor heads (UnitCode '1' head A, '2' head B).
    {0, "RMM", "WMM", 0, 1},              // KVX7_HeadSetupMode
    {1, "RFB", "WFB", 0, 31},             // KVX7_HeadFloodLightAjust
    {2, "RFC", "WFC", 0, 4},              // KVX7_ExecFloodLight
    {3, "RHC", "WHC", 0, 65535},          // KVX7_HeadAlarmDelayTimes
    {4, "RCM", "WCM", 0, 3},              // KVX7_HeadOpticalFilter
    {5, "RBF", "WBF", 0, 1},              // KVX7_HeadMeasureWorkBasis
    {6, "RKL", "WKL", 0, 3},              // KVX7_HeadDetectLevel
    {7, nullptr, "WCE", 0, 4},            // KVX7_ExecCaliburation
    {8, "RLR", "WLR", 0, 1},              // KVX7_HeadLaserOff
    {9, "RID", nullptr, 0, 1023},         // KVX7_GetLightWaveData
    // Outputs (UnitCode '3' OUT1, '4' OUT2).
    {10, "ROS", "WOS", 0, 15},            // KVX7_OutPattern
    {11, "RMN", "WMN", 0, 14},            // KVX7_OutMeasureWork
    {12, "RGK", "WGK", 0, 1},             // KVX7_OutReflectionCalc
    {13, "RZS", "WZS", 0, 1},             // KVX7_OutZeroSet
    {14, "RTI", "WTI", 0, 1},             // KVX7_OutTiming
    {15, "RRS", "WRS", 0, 1},             // KVX7_OutReset
    {16, "RHD", "WHD", 0, 1},             // KVX7_OutHold
    {17, "RHM", "WHM", 0, 8},             // KVX7_OutMeasureMode
    {18, "RTG", "WTG", 0, 2},             // KVX7_OutTriggerSelect
    {19, "ROT", "WOT", 0, 1},             // KVX7_OutOuterTriggerSelect
    {20, "RIT", "WIT", 0, 1},             // KVX7_OutInnerTriggerEdge
    {21, "RFL", "WFL", 0, 2},             // KVX7_OutFilterSelect
    {22, "RAV", "WAV", 0, 16},            // KVX7_OutAverageTimes
    {23, "RCO", "WCO", 0, 10},            // KVX7_OutCutOffCycle
    {24, nullptr, "WAS", 0, 4},           // KVX7_ExecAnalogScaling
    {25, "RAA", "WAA", 0, 1},             // KVX7_OutAnalogOutOnAlarm
    {26, "RAD", "WAD", 0, 1},             // KVX7_OutDegitalOutOnAlarm
    {27, "RAC", "WAC", 0, 1},             // KVX7_OutAlarmDelayChange
    {28, "RKT", "WKT", 0, 5},             // KVX7_OutDispDigit
    // Output states, read only.
    {29, "ROA", nullptr, 0, 7},           // KVX7_GetAlarmState
    {30, "ROB", nullptr, 0, 1},           // KVX7_GetStrobeState
    {31, "RHI", nullptr, 0, 1},           // KVX7_GetHighState
    {32, "RGO", nullptr, 0, 1},           // KVX7_GetGoState
    {33, "RLO", nullptr, 0, 1},           // KVX7_GetLowState
    {34, "REX", nullptr, 0, 1},           // KVX7_GetExtOut1State
    {35, "RFX", nullptr, 0, 1},           // KVX7_GetExtOut2State
    // Common settings (UnitCode '5').
    {36, "RSP", "WSP", 0, 9},             // KVX7_CmnSamplingCycle
    {37, "RXT", "WXT", 0, 1},             // KVX7_CmnPreventInterference
    {38, "RIM", "WIM", 0, 1},             // KVX7_CmnTerminalInputCtrl
    {39, "RIC", "WIC", 0, 2},             // KVX7_CmnTerminalInputChattering
    {40, "RAO", "WAO", 0, 1},             // KVX7_CmnAlarmOutChange
    // System settings and setting memories (UnitCode '0').
    {41, nullptr, "WOC", 0, 4},           // KVX7_ExecOutConfigCopy
    {42, "RYU", "WYU", 0, 1},             // KVX7_SysMemChangePriority
    {43, "RMC", "WMC", 0, 15},            // KVX7_ExecMemChange
    {44, nullptr, "WSF", 0, 15},          // KVX7_ExecMemCopy: source memory
    {45, nullptr, "WDF", 0, 15},          // KVX7_ExecMemCopy: destination memory
    {46, nullptr, "WCF", 0, 2},           // KVX7_ExecMemCopy: copy value
    {47, nullptr, "WIN", 0, 4},           // KVX7_ExecMemInitialize
    {48, nullptr, "WWR", 0, 2},           // KVX7_ExecMemSave
    {49, "RSA", "WSA", 0, 3},             // KVX7_SysRs232cBaudrate
    {50, "RSB", "WSB", 0, 1},             // KVX7_SysRs232cDataLen
    {51, "RSC", "WSC", 0, 2},             // KVX7_SysRs232cParity
    {52, "RKS", "WKS", 0, 3},             // KVX7_SysMeasureUpdateCycle
    {53, "RKG", "WKG", 0, 15},            // KVX7_SysConsoleStartNo
    {54, "RPL", "WPL", 0, 1},             // KVX7_SysConsolePanelLock
    {55, "RHG", "WHG", 0, 1},             // KVX7_SysConsoleLanguage
    // Buffering.
    {56, "RBD", "WBD", 0, 5},             // KVX7_BufferingMode
    {57, "RTT", "WTT", 0, 2},             // KVX7_BufferingType
    {58, "RBR", "WBR", 0, 15},            // KVX7_BufferingRate
    {59, "RBC", "WBC", 1, 96000},         // KVX7_BufferStoreNum
    {60, "RSR", "WSR", 1, 96000},         // KVX7_BufferSampleTriggerStoreNum
    {61, "RTP", "WTP", 1, 96000},         // KVX7_BufferTriggerPoint
    {62, "RTR", "WTR", 0, 8},             // KVX7_BufferEventCondition
    {63, "RNA", "WNA", 0, 96000},         // KVX7_BufferUpperLimit1JudgeCount
    {64, "RNB", "WNB", 0, 96000},         // KVX7_BufferUpperLimit2JudgeCount
    {65, "RNZ", "WNZ", 0, 96000},         // KVX7_BufferLowerLimit1JudgeCount
    {66, "RNY", "WNY", 0, 96000},         // KVX7_BufferLowerLimit2JudgeCount
    {67, "RBS", "WBS", 0, 1},             // KVX7_ExecBuffering
    {68, "RTS", nullptr, 0, 3},           // KVX7_GetBufferState
    {69, "RLD", nullptr, 0, 96000},       // KVX7_GetBufferFinalDataPoint
    {70, "RRA", nullptr, 0, 96000},       // KVX7_GetUpperLimit1JudgeCount
    {71, "RRB", nullptr, 0, 96000},       // KVX7_GetUpperLimit2JudgeCount
    {72, "RRZ", nullptr, 0, 96000},       // KVX7_GetLowerLimit1JudgeCount
    {73, "RRY", nullptr, 0, 96000},       // KVX7_GetLowerLimit2JudgeCount
    // Added with later controller firmware, in the order they came.
    {74, "RSM", "WSM", 0, 6},             // KVX7_HeadHMeasureMode
    {75, "ROF", "WOF", 0, 4},             // KVX7_CmnOffDaley
    {76, "RTH", "WTH", 100, 400},         // KVX7_HeadPeakSearchMinLevel
    {77, "RSD", "WSD", 0, 2},             // KVX7_SysRs232cOutMode
    {78, "RSE", "WSE", 0, 2},             // KVX7_SysRs232cOutType
    {79, "RSS", "WSS", 0, 1},             // KVX7_BufferSelfStop
    {80, "RLE", nullptr, 0, 96000},       // KVX7_GetBufferTriggerCount
    {81, "REA", "WEA", 1, 512},           // KVX7_HeadEmissionAdjustmentAreaA
    {82, "REB", "WEB", 1, 512},           // KVX7_HeadEmissionAdjustmentAreaB
    {83, "RMF", "WMF", 0, 3},             // KVX7_HeadMedianFilter
    {84, "RPA", "WPA", 3, 510},           // KVX7_HeadMeasuringRangePointA
    {85, "RPB", "WPB", 3, 510},           // KVX7_HeadMeasuringRangePointB
    {-1, nullptr, nullptr, 0, 0},
}};

// Signed decimal settings: decimal text on the wire.
inline constexpr std::array<RealCommandRow, 21> RealCommandTable{{
    {0, "RCA", "WCA", -950.0, 950.0, 0},                // KVX7_HeadCalibMeasureValueA
    {1, "RHA", "WHA", -950.0, 950.0, 0},                // KVX7_HeadCalibCorrectValueA
    {2, "RCB", "WCB", -950.0, 950.0, 0},                // KVX7_HeadCalibMeasureValueB
    {3, "RHB", "WHB", -950.0, 950.0, 0},                // KVX7_HeadCalibCorrectValueB
    {4, "RGR", "WGR", 0.5, 2.0, 0},                     // KVX7_OutReflectionRate
    {5, "RIL", "WIL", -950.0, 950.0, 0},                // KVX7_OutInnerTriggerLevel
    {6, "RIH", "WIH", 0.0, 950.0, 0},                   // KVX7_OutInnerTriggerHis
    {7, "RML", "WML", -950.0, 950.0, 0},                // KVX7_OutOffsetInput
    {8, "RHL", "WHL", -950.0, 950.0, 0},                // KVX7_OutDecisionMax
    {9, "RLL", "WLL", -950.0, 950.0, 0},                // KVX7_OutDecisionMin
    {10, "REH", "WEH", 0.0, 950.0, 0},                  // KVX7_OutDecisionHisMax
    {11, "REL", "WEL", 0.0, 950.0, 0},                  // KVX7_OutDecisionHisMin
    {12, "RAH", "WAH", -950.0, 950.0, 0},               // KVX7_OutScalingMeasureValueA
    {13, "RVH", "WVH", -10.0, 10.0, 1},                 // KVX7_OutScalingVoltageValueA
    {14, "RAL", "WAL", -950.0, 950.0, 0},               // KVX7_OutScalingMeasureValueB
    {15, "RVL", "WVL", -10.0, 10.0, 1},                 // KVX7_OutScalingVoltageValueB
    {16, "RFM", "WFM", -10.8, 10.8, 1},                 // KVX7_OutFixedValueInput
    {17, "RDA", "WDA", -10.8, 10.8, 1},                 // KVX7_OutAnalogOutOnUnfixed
    {18, "RMD", nullptr, -999.999999, 999.999999, 0},   // KVX7_GetMeasureValue
    {19, "RMK", "WMK", 0.1, 9.999999, 0},               // KVX7_OutSpan
    {-1, nullptr, nullptr, 0.0, 0.0, 0},
}};

// Counts too large for five digits: count text on the wire.
inline constexpr std::array<LongCommandRow, 5> LongCommandTable{{
    {0, "RDL", "WDL", 0, 10000000},       // KVX7_OutTriggerDelay
    {1, "RST", "WST", 0, 10000000},       // KVX7_OutTriggerSampleTerm
    {2, "RCT", "WCT", 0, 10000000},       // KVX7_OutCycleTriggerTerm
    {3, "RTL", "WTL", 0, 100000000},      // KVX7_BufferTriggerDelay
    {-1, nullptr, nullptr, 0, 0},
}};

// Both outputs in one read (UnitCode '5'): the limits are those of the decimal text itself.
inline constexpr std::array<MultiValueRow, 3> MultiValueTable{{
    {0, "RMA", -999.999999, 999.999999, 0},   // KVX7_Get2OutMeasureValue
    {1, "RMB", -999.999999, 999.999999, 1},   // KVX7_GetOutAll
    {-1, nullptr, 0.0, 0.0, 0},
}};

// Each row's position by the export it serves, for the code that names a row.
namespace command_rows {
inline constexpr int32_t HeadSetupMode = 0;  // IntCommandTable
inline constexpr int32_t HeadFloodLightAjust = 1;  // IntCommandTable
inline constexpr int32_t ExecFloodLight = 2;  // IntCommandTable
inline constexpr int32_t HeadAlarmDelayTimes = 3;  // IntCommandTable
inline constexpr int32_t HeadOpticalFilter = 4;  // IntCommandTable
inline constexpr int32_t HeadMeasureWorkBasis = 5;  // IntCommandTable
inline constexpr int32_t HeadDetectLevel = 6;  // IntCommandTable
inline constexpr int32_t ExecCaliburation = 7;  // IntCommandTable
inline constexpr int32_t HeadLaserOff = 8;  // IntCommandTable
inline constexpr int32_t GetLightWaveData = 9;  // IntCommandTable
inline constexpr int32_t HeadHMeasureMode = 74;  // IntCommandTable
inline constexpr int32_t HeadPeakSearchMinLevel = 76;  // IntCommandTable
inline constexpr int32_t HeadEmissionAdjustmentAreaA = 81;  // IntCommandTable
inline constexpr int32_t HeadEmissionAdjustmentAreaB = 82;  // IntCommandTable
inline constexpr int32_t HeadMedianFilter = 83;  // IntCommandTable
inline constexpr int32_t HeadMeasuringRangePointA = 84;  // IntCommandTable
inline constexpr int32_t HeadMeasuringRangePointB = 85;  // IntCommandTable
inline constexpr int32_t OutPattern = 10;  // IntCommandTable
inline constexpr int32_t OutMeasureWork = 11;  // IntCommandTable
inline constexpr int32_t OutReflectionCalc = 12;  // IntCommandTable
inline constexpr int32_t OutZeroSet = 13;  // IntCommandTable
inline constexpr int32_t OutTiming = 14;  // IntCommandTable
inline constexpr int32_t OutReset = 15;  // IntCommandTable
inline constexpr int32_t OutHold = 16;  // IntCommandTable
inline constexpr int32_t OutMeasureMode = 17;  // IntCommandTable
inline constexpr int32_t OutTriggerSelect = 18;  // IntCommandTable
inline constexpr int32_t OutOuterTriggerSelect = 19;  // IntCommandTable
inline constexpr int32_t OutInnerTriggerEdge = 20;  // IntCommandTable
inline constexpr int32_t OutFilterSelect = 21;  // IntCommandTable
inline constexpr int32_t OutAverageTimes = 22;  // IntCommandTable
inline constexpr int32_t OutCutOffCycle = 23;  // IntCommandTable
inline constexpr int32_t ExecAnalogScaling = 24;  // IntCommandTable
inline constexpr int32_t OutAnalogOutOnAlarm = 25;  // IntCommandTable
inline constexpr int32_t OutDegitalOutOnAlarm = 26;  // IntCommandTable
inline constexpr int32_t OutAlarmDelayChange = 27;  // IntCommandTable
inline constexpr int32_t OutDispDigit = 28;  // IntCommandTable
inline constexpr int32_t GetAlarmState = 29;  // IntCommandTable
inline constexpr int32_t GetStrobeState = 30;  // IntCommandTable
inline constexpr int32_t GetHighState = 31;  // IntCommandTable
inline constexpr int32_t GetGoState = 32;  // IntCommandTable
inline constexpr int32_t GetLowState = 33;  // IntCommandTable
inline constexpr int32_t GetExtOut1State = 34;  // IntCommandTable
inline constexpr int32_t GetExtOut2State = 35;  // IntCommandTable
inline constexpr int32_t CmnSamplingCycle = 36;  // IntCommandTable
inline constexpr int32_t CmnPreventInterference = 37;  // IntCommandTable
inline constexpr int32_t CmnTerminalInputCtrl = 38;  // IntCommandTable
inline constexpr int32_t CmnTerminalInputChattering = 39;  // IntCommandTable
inline constexpr int32_t CmnAlarmOutChange = 40;  // IntCommandTable
inline constexpr int32_t CmnOffDaley = 75;  // IntCommandTable
inline constexpr int32_t SysMemChangePriority = 42;  // IntCommandTable
inline constexpr int32_t SysRs232cBaudrate = 49;  // IntCommandTable
inline constexpr int32_t SysRs232cDataLen = 50;  // IntCommandTable
inline constexpr int32_t SysRs232cParity = 51;  // IntCommandTable
inline constexpr int32_t SysMeasureUpdateCycle = 52;  // IntCommandTable
inline constexpr int32_t SysConsoleStartNo = 53;  // IntCommandTable
inline constexpr int32_t SysConsolePanelLock = 54;  // IntCommandTable
inline constexpr int32_t SysConsoleLanguage = 55;  // IntCommandTable
inline constexpr int32_t SysRs232cOutMode = 77;  // IntCommandTable
inline constexpr int32_t SysRs232cOutType = 78;  // IntCommandTable
inline constexpr int32_t ExecMemChange = 43;  // IntCommandTable
inline constexpr int32_t ExecOutConfigCopy = 41;  // IntCommandTable
inline constexpr int32_t ExecMemCopyFrom = 44;  // IntCommandTable
inline constexpr int32_t ExecMemCopyTo = 45;  // IntCommandTable
inline constexpr int32_t ExecMemCopyWhat = 46;  // IntCommandTable
inline constexpr int32_t ExecMemInitialize = 47;  // IntCommandTable
inline constexpr int32_t ExecMemSave = 48;  // IntCommandTable
inline constexpr int32_t BufferingMode = 56;  // IntCommandTable
inline constexpr int32_t BufferingType = 57;  // IntCommandTable
inline constexpr int32_t BufferingRate = 58;  // IntCommandTable
inline constexpr int32_t BufferStoreNum = 59;  // IntCommandTable
inline constexpr int32_t BufferSampleTriggerStoreNum = 60;  // IntCommandTable
inline constexpr int32_t BufferTriggerPoint = 61;  // IntCommandTable
inline constexpr int32_t BufferEventCondition = 62;  // IntCommandTable
inline constexpr int32_t BufferSelfStop = 79;  // IntCommandTable
inline constexpr int32_t ExecBuffering = 67;  // IntCommandTable
inline constexpr int32_t BufferUpperLimit1JudgeCount = 63;  // IntCommandTable
inline constexpr int32_t BufferUpperLimit2JudgeCount = 64;  // IntCommandTable
inline constexpr int32_t BufferLowerLimit1JudgeCount = 65;  // IntCommandTable
inline constexpr int32_t BufferLowerLimit2JudgeCount = 66;  // IntCommandTable
inline constexpr int32_t GetBufferState = 68;  // IntCommandTable
inline constexpr int32_t GetBufferFinalDataPoint = 69;  // IntCommandTable
inline constexpr int32_t GetBufferTriggerCount = 80;  // IntCommandTable
inline constexpr int32_t GetUpperLimit1JudgeCount = 70;  // IntCommandTable
inline constexpr int32_t GetUpperLimit2JudgeCount = 71;  // IntCommandTable
inline constexpr int32_t GetLowerLimit1JudgeCount = 72;  // IntCommandTable
inline constexpr int32_t GetLowerLimit2JudgeCount = 73;  // IntCommandTable
inline constexpr int32_t HeadCalibMeasureValueA = 0;  // RealCommandTable
inline constexpr int32_t HeadCalibCorrectValueA = 1;  // RealCommandTable
inline constexpr int32_t HeadCalibMeasureValueB = 2;  // RealCommandTable
inline constexpr int32_t HeadCalibCorrectValueB = 3;  // RealCommandTable
inline constexpr int32_t OutReflectionRate = 4;  // RealCommandTable
inline constexpr int32_t OutInnerTriggerLevel = 5;  // RealCommandTable
inline constexpr int32_t OutInnerTriggerHis = 6;  // RealCommandTable
inline constexpr int32_t OutOffsetInput = 7;  // RealCommandTable
inline constexpr int32_t OutDecisionMax = 8;  // RealCommandTable
inline constexpr int32_t OutDecisionMin = 9;  // RealCommandTable
inline constexpr int32_t OutDecisionHisMax = 10;  // RealCommandTable
inline constexpr int32_t OutDecisionHisMin = 11;  // RealCommandTable
inline constexpr int32_t OutScalingMeasureValueA = 12;  // RealCommandTable
inline constexpr int32_t OutScalingVoltageValueA = 13;  // RealCommandTable
inline constexpr int32_t OutScalingMeasureValueB = 14;  // RealCommandTable
inline constexpr int32_t OutScalingVoltageValueB = 15;  // RealCommandTable
inline constexpr int32_t OutFixedValueInput = 16;  // RealCommandTable
inline constexpr int32_t OutAnalogOutOnUnfixed = 17;  // RealCommandTable
inline constexpr int32_t OutSpan = 19;  // RealCommandTable
inline constexpr int32_t GetMeasureValue = 18;  // RealCommandTable
inline constexpr int32_t OutTriggerDelay = 0;  // LongCommandTable
inline constexpr int32_t OutTriggerSampleTerm = 1;  // LongCommandTable
inline constexpr int32_t OutCycleTriggerTerm = 2;  // LongCommandTable
inline constexpr int32_t BufferTriggerDelay = 3;  // LongCommandTable
inline constexpr int32_t Get2OutMeasureValue = 0;  // MultiValueTable
inline constexpr int32_t GetOutAll = 1;  // MultiValueTable
}  // namespace command_rows
// END generated

// ---- Compile-time checks of the tables --------------------------------------------------

namespace table_checks {

constexpr bool IsCommandCode(const char* code) {
    if (code == nullptr) {
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (code[i] < 'A' || code[i] > 'Z') {
            return false;
        }
    }
    return code[3] == '\0';
}

template <typename Row, std::size_t N>
constexpr bool IndexesAndCodesSound(const std::array<Row, N>& table) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (table[i].index != static_cast<int32_t>(i) || !IsCommandCode(table[i].readCode) ||
            !IsCommandCode(table[i].writeCode) || (table[i].readCode == nullptr && table[i].writeCode == nullptr) ||
            !(table[i].minimum <= table[i].maximum)) {
            return false;
        }
    }
    const Row& closing = table[N - 1];
    return closing.index == -1 && closing.readCode == nullptr && closing.writeCode == nullptr;
}

template <std::size_t N>
constexpr bool FitsFiveDigits(const std::array<IntCommandRow, N>& table) {
    for (const auto& row : table) {
        if (row.maximum >= 100000) {
            return false;
        }
    }
    return true;
}

template <typename Row, std::size_t N>
constexpr int CountMissing(const std::array<Row, N>& table, const char* Row::*code) {
    int missing = 0;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        missing += (table[i].*code == nullptr) ? 1 : 0;
    }
    return missing;
}

template <typename Row, std::size_t N>
constexpr bool SignedCountsFit(const std::array<Row, N>& table) {
    for (const auto& row : table) {
        if (row.maximum > 0x7FFFFFFFu) {
            return false;  // a count written must never turn into a '-' count text
        }
    }
    return true;
}

constexpr bool MultiValueSound() {
    for (std::size_t i = 0; i + 1 < MultiValueTable.size(); ++i) {
        if (MultiValueTable[i].index != static_cast<int32_t>(i) || !IsCommandCode(MultiValueTable[i].code) ||
            MultiValueTable[i].code == nullptr) {
            return false;
        }
    }
    return MultiValueTable.back().index == -1 && MultiValueTable.back().code == nullptr;
}

static_assert(IndexesAndCodesSound(IntCommandTable));
static_assert(FitsFiveDigits(IntCommandTable));
static_assert(CountMissing(IntCommandTable, &IntCommandRow::readCode) == 8);
static_assert(CountMissing(IntCommandTable, &IntCommandRow::writeCode) == 15);
static_assert(IndexesAndCodesSound(RealCommandTable));
static_assert(IndexesAndCodesSound(LongCommandTable));
static_assert(SignedCountsFit(LongCommandTable));
static_assert(MultiValueSound());

}  // namespace table_checks

}  // namespace kvx7

#endif  // KVX7_ENGINES_COMMAND_TABLES_H
