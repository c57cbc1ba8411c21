// Where the controller keeps its settings: sixteen setting memories, each with the settings
// of heads A and B, OUT1, OUT2 and the common unit; the system settings and the per-point
// limit data outside them. Also the value texts of settings and the saved-memories text.
#ifndef KVX7_MODEL_SETTINGS_H
#define KVX7_MODEL_SETTINGS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.h"

namespace kvx7::model {

inline constexpr unsigned kMemoryCount = 16;
inline constexpr unsigned kLimitCount = 4;  // upper limit 1, upper limit 2, lower limit 1, lower limit 2
inline constexpr unsigned kUnitSlots = 5;   // UnitCodes '1' to '5'

constexpr char FirstUnit(Scope scope) {
    switch (scope) {
        case Scope::System: return '0';
        case Scope::Head: return '1';
        case Scope::Output: return '3';
        case Scope::Common: return '5';
    }
    return '0';
}
constexpr unsigned Instances(Scope scope) { return scope == Scope::Head || scope == Scope::Output ? 2 : 1; }

// One value per table row; a row that does not belong to the unit leaves its place unused,
// which keeps the addressing plain (row position) at a few kilobytes per memory.
using Values = std::array<int64_t, kCommands.size()>;

struct Memory {
    std::array<Values, kUnitSlots> units;  // by UnitCode '1' to '5'
};

struct Image {
    std::array<Memory, kMemoryCount> memories;
    Values system;
    unsigned active = 0;
    std::array<std::vector<int32_t>, kLimitCount> limits;  // per point, in millionths
};

inline constexpr std::array<int32_t, kLimitCount> kLimitDefaults = {500'000, 800'000, -500'000, -800'000};

void ResetMemory(Memory& memory);
void ResetSystem(Image& image);  // the system settings only
void ResetLimits(Image& image);
void ResetImage(Image& image);   // everything, with memory 0 active

constexpr std::size_t RowIndex(const Command& row) { return static_cast<std::size_t>(&row - kCommands.data()); }

// The place of a stored setting: in a memory for heads, outputs and the common unit.
int64_t& ValueIn(Memory& memory, const Command& row, unsigned instance);
int64_t ValueIn(const Memory& memory, const Command& row, unsigned instance);

// The value of a setting or state in its form's text. ParseValue checks the shape
// (kErrorMalformedData) and then the row's limits (kErrorOutOfRange), and keeps only three
// decimals where the row says so.
uint8_t ParseValue(const Command& row, std::string_view text, int64_t& value);
void AppendValue(std::string& out, Form form, int64_t value);

std::string SaveText(const Image& image);
// Fills image only when the whole text is accepted.
bool LoadText(std::string_view text, Image& image);

}  // namespace kvx7::model

#endif  // KVX7_MODEL_SETTINGS_H
