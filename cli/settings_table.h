// The settings and states kvx7ctl reaches: one constant row per library export, with the
// export's call shape, the kind and limits of its value, what it applies to and how it may be
// used. Every mechanism of the tool (get, set, backup, restore, diff, buffer configure, info)
// works from these rows.
#ifndef KVX7CTL_SETTINGS_TABLE_H
#define KVX7CTL_SETTINGS_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "KVX7_DLL64.h"

namespace kvx7ctl {

// What a setting is addressed by: a sensor head (--head A|B), an output (--out 1|2), or the
// controller as a whole.
enum class Target : uint8_t { None, Head, Out };

// How a value travels: Integer (five digits on the wire), Count (sign and ten digits),
// Decimal (six decimals), Decimal3 (the controller keeps three decimals), MemoryCopy (the
// three bytes source memory, destination memory, what to copy).
enum class Kind : uint8_t { Integer, Count, Decimal, Decimal3, MemoryCopy };

enum class Use : uint8_t {
    Setting,  // read and written; kept in backups
    Control,  // read and written, but it acts on the controller (start/stop, active memory)
    State,    // read only
    Action,   // write only
};

// The family a row belongs to: the sections of the `settings` listing.
enum class Group : uint8_t { Head, Output, State, Common, System, Memory, Buffering, Link };

// ---- Call shapes of the exports ---------------------------------------------------------------
// Selector (head or output) and direction, value by pointer.
template <typename T>
struct SelectorReadWrite {
    uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t, T*, unsigned char);
};
// Selector, always a read.
template <typename T>
struct SelectorRead {
    uint32_t (*call)(FT_HANDLE, uint32_t, T*, unsigned char);
};
// Selector and direction, value by value (write only).
struct SelectorWriteValue {
    uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t, uint32_t, unsigned char);
};
// Direction only.
struct DirectionReadWrite {
    uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t*, unsigned char);
};
// Always a write, value by pointer.
struct ActionWrite {
    uint32_t (*call)(FT_HANDLE, uint32_t*, unsigned char);
};
// The memory copy: a block of three bytes, always written.
struct MemoryCopyWrite {
    uint32_t (*call)(FT_HANDLE, unsigned char*, unsigned char);
};
// The port's event status word (no command is exchanged).
struct PortStatusRead {
    uint32_t (*call)(FT_HANDLE, uint32_t*);
};

using Shape = std::variant<SelectorReadWrite<uint32_t>, SelectorReadWrite<double>, SelectorRead<uint32_t>, SelectorRead<double>,
                           SelectorWriteValue, DirectionReadWrite, ActionWrite, MemoryCopyWrite, PortStatusRead>;

using MemoryCopyBytes = std::array<unsigned char, 3>;
// A value as the export takes it: uint32_t (Integer, Count), double (Decimal, Decimal3) or the
// three bytes of a memory copy.
using Value = std::variant<uint32_t, double, MemoryCopyBytes>;

// ---- Names ----------------------------------------------------------------------------------
// A setting's name comes from its export: drop "KVX7_", drop a leading "Get" of a read, put a
// '-' before every other capital letter and lower it. Digits stay with the word before them and
// the export's own spellings are kept: KVX7_HeadFloodLightAjust is head-flood-light-ajust,
// KVX7_SysRs232cBaudrate is sys-rs232c-baudrate, KVX7_GetAlarmState is alarm-state.
struct SettingName {
    std::array<char, 48> text{};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {text.data(), size}; }
};

constexpr SettingName DeriveName(std::string_view exportName) {
    SettingName name;
    std::string_view rest = exportName;
    if (rest.starts_with("KVX7_")) {
        rest.remove_prefix(5);
    }
    if (rest.size() > 3 && rest.starts_with("Get") && rest[3] >= 'A' && rest[3] <= 'Z') {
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

// ---- The rows -------------------------------------------------------------------------------
struct Setting {
    constexpr Setting(std::string_view exportName, Shape shape, Kind kind, double min, double max, Target target, Group group,
                      Use use)
        : exportName(exportName), shape(shape), kind(kind), min(min), max(max), target(target), group(group), use(use),
          name(DeriveName(exportName)) {}

    std::string_view exportName;
    Shape shape;
    Kind kind;
    double min;  // inclusive limits of the value (for MemoryCopy: see kMemoryCopyParts)
    double max;
    Target target;
    Group group;
    Use use;
    SettingName name;

    constexpr std::string_view Name() const { return name.view(); }
    constexpr bool Readable() const { return use != Use::Action; }
    constexpr bool Writable() const { return use != Use::State; }
    constexpr bool Kept() const { return use == Use::Setting; }
};

// The three bytes of the memory copy and their limits.
struct MemoryCopyPart {
    std::string_view name;
    uint32_t min;
    uint32_t max;
};
inline constexpr std::array<MemoryCopyPart, 3> kMemoryCopyParts{{{"from", 0, 15}, {"to", 0, 15}, {"what", 0, 2}}};

// Every row, in the order of the listing, of backups and of restores.
std::span<const Setting> Settings();
// The row of a name, or null.
const Setting* FindSetting(std::string_view name);

// ---- Targets --------------------------------------------------------------------------------
// One head or output a setting can be addressed at: the selector passed to the export, the key
// in JSON ("A", "B", "1", "2"; empty for the controller as a whole) and the label shown.
struct TargetChoice {
    uint32_t selector;
    std::string_view key;
    std::string_view label;
};
// The heads, the outputs, or the single choice of a setting without a target.
std::span<const TargetChoice> TargetsOf(Target target);
// The choice of a key ("A", "b", "1", ...) for a target, or null.
const TargetChoice* FindTarget(Target target, std::string_view key);
// "head", "out" or "none".
std::string_view TargetWord(Target target);

// ---- Calls ----------------------------------------------------------------------------------
// Reads or writes one value through the row's export; returns the library's result.
uint32_t ReadSetting(const Setting& setting, FT_HANDLE handle, uint32_t selector, unsigned char bcc, Value& value);
uint32_t WriteSetting(const Setting& setting, FT_HANDLE handle, uint32_t selector, unsigned char bcc, const Value& value);

}  // namespace kvx7ctl

#endif  // KVX7CTL_SETTINGS_TABLE_H
