// The buffer's point-range commands: per-point limit data (read and written in blocks of
// 11 characters a point) and buffered data (read in normal, rapid and binary form), and the
// PointRange field they send: start and end point as five digits each.
#ifndef KVX7_BUFFER_BUFFER_TABLES_H
#define KVX7_BUFFER_BUFFER_TABLES_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvx7 {

struct BufferLimitRow {
    int32_t index;
    const char* readCode;
    const char* writeCode;
    int32_t minimumPoint;
    int32_t maximumPoint;
};

struct BufferDataRow {
    int32_t index;
    const char* readCode;
    int32_t minimumPoint;
    int32_t maximumPoint;
};

inline constexpr std::array<BufferLimitRow, 5> BufferLimitTable{{
    {0, "RHZ", "WHZ", 1, 96000},  // KVX7_BufferUpperLimit1Data
    {1, "RHY", "WHY", 1, 96000},  // KVX7_BufferUpperLimit2Data
    {2, "RLZ", "WLZ", 1, 96000},  // KVX7_BufferLowerLimit1Data
    {3, "RLY", "WLY", 1, 96000},  // KVX7_BufferLowerLimit2Data
    {-1, nullptr, nullptr, 0, 0},
}};

inline constexpr std::array<BufferDataRow, 4> BufferDataTable{{
    {0, "RLA", 1, 99999},  // normal: 11 characters a point
    {1, "RLB", 1, 99999},  // rapid: first value, then differences
    {2, "RLC", 1, 99999},  // binary: 4 bytes a point
    {-1, nullptr, 0, 0},
}};

inline constexpr std::size_t kPointRangeDigits = 10;
inline constexpr std::size_t kPointValueWidth = 11;  // a limit value or a normal value
inline constexpr std::size_t kBinaryPointWidth = 4;
inline constexpr std::size_t kRapidFieldWidth = 12;

// True when minimum <= start <= end <= maximum, compared as unsigned 32-bit numbers.
constexpr bool PointRangeValid(uint32_t start, uint32_t end, int32_t minimum, int32_t maximum) {
    const auto low = static_cast<uint32_t>(minimum);
    const auto high = static_cast<uint32_t>(maximum);
    return low <= start && start <= high && low <= end && end <= high && start <= end;
}

// The ten digits of a valid range (both points below 100 000).
void FormatPointRange(uint32_t start, uint32_t end, char* out);

namespace table_checks {

template <typename Row, std::size_t N>
constexpr bool PointTableSound(const std::array<Row, N>& table) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (table[i].index != static_cast<int32_t>(i) || table[i].readCode == nullptr || table[i].minimumPoint < 1 ||
            table[i].minimumPoint > table[i].maximumPoint || table[i].maximumPoint > 99999) {
            return false;
        }
    }
    return table[N - 1].index == -1 && table[N - 1].readCode == nullptr;
}

static_assert(PointTableSound(BufferLimitTable));
static_assert(PointTableSound(BufferDataTable));

}  // namespace table_checks

}  // namespace kvx7

#endif  // KVX7_BUFFER_BUFFER_TABLES_H
