// The backup file of kvx7ctl and kvx7-web: one reader for every version, one writer of the
// current one, so that a file written by either front end is read by the other with the same
// problems named. The layout of the file is in docs/backup-format.md.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_reading.h"
#include "kvx7/kvx7.hpp"

namespace kvx7front::backup {

constexpr std::string_view kFormat = "kvx7ctl-backup";
constexpr int kVersion = 2;  // what is written; every version up to it is read
constexpr uint32_t kMemories = 16;

// One value of a backup file: a row at a target.
struct Saved {
    const kvx7::Entry* entry;
    kvx7::Target target;
    kvx7::Value value;
};

// Points first to last of one set of limit data hold one value, in millionths.
struct LimitRun {
    uint32_t first;
    uint32_t last;
    int64_t millionths;
};

struct Contents {
    std::vector<Saved> settings;  // the active memory's, or (with memories) those kept once
    std::vector<std::pair<uint32_t, std::vector<Saved>>> memories;  // in memory order
    std::optional<uint32_t> memory;                                 // the memory that was active
    std::array<std::optional<std::vector<LimitRun>>, 4> limits;     // per kvx7::kLimitDataSets row, when given
    std::size_t values() const {
        std::size_t count = settings.size();
        for (const auto& [memory, saved] : memories) {
            count += saved.size();
        }
        return count;
    }
    bool hasLimits() const {
        return std::any_of(limits.begin(), limits.end(), [](const auto& runs) { return runs.has_value(); });
    }
};

// How a front end turns one JSON value into a row's value, naming the problem otherwise.
using ValueReader = std::optional<kvx7::Value> (*)(const kvx7::Entry& entry, const Json& json, std::string& problem);

// Where a value's problem is, as kvx7ctl names it: "out-span.1", "memories.3.cmn-sampling-cycle".
// kvx7-web names values as its page shows them ("out-span OUT1") beside its own value texts.
using ValuePlace = std::string (*)(const std::string& where, const kvx7::Entry& entry, kvx7::Target target);
inline std::string FilePlace(const std::string& where, const kvx7::Entry& entry, kvx7::Target target) {
    return where + std::string(entry.name()) + (entry.target == kvx7::TargetKind::None ? "" : "." + std::string(kvx7::TargetKey(target)));
}

// The controller keeps its system unit's settings once; heads, outputs, common and buffering
// in every memory.
inline bool KeptOnce(const kvx7::Entry& entry) { return entry.unit == '0'; }

enum class Scope { Any, KeptOnce, PerMemory };

inline bool InScope(const kvx7::Entry& entry, Scope scope) { return scope == Scope::Any || (scope == Scope::KeptOnce) == KeptOnce(entry); }

// Why a row is not one that backups hold.
inline std::string NotKept(const kvx7::Entry& entry) {
    if (!entry.readable()) {
        return "it is an action";
    }
    return entry.writable() ? "it acts on the controller" : "it is read-only";
}

namespace detail {

// One "settings" object (or one memory's) checked into saved, in the order of the catalogue;
// where says where it is in the file for problems ("" or "memories.3.").
inline void LoadSettings(const Json& settings, const std::string& where, Scope scope, ValueReader readValue, ValuePlace place,
                         std::vector<Saved>& saved, std::vector<std::string>& problems) {
    for (const auto& [name, value] : settings.items()) {
        const kvx7::Entry* entry = kvx7::FindEntry(name);
        const std::string label = where + ShortText(name);
        if (entry == nullptr || entry->name() != name) {  // the file names settings, not exports
            problems.push_back(label + ": no such setting");
        } else if (!entry->backup) {
            problems.push_back(label + ": not a setting that backups hold (" + NotKept(*entry) + ")");
        } else if (!InScope(*entry, scope)) {
            problems.push_back(label + (scope == Scope::PerMemory ? ": kept once, not per memory; it belongs in \"settings\""
                                                                  : ": kept per memory; with \"memories\" it belongs in a memory"));
        } else if (entry->target != kvx7::TargetKind::None && (!value.is_object() || value.empty())) {
            problems.push_back(label + ": not an object of " + (entry->target == kvx7::TargetKind::Head ? "heads A, B" : "outputs 1, 2"));
        } else if (entry->target != kvx7::TargetKind::None) {
            for (const auto& [key, targetValue] : value.items()) {
                const kvx7::Target* target = kvx7::FindTarget(entry->target, key);
                if (target == nullptr || kvx7::TargetKey(*target) != key) {
                    const std::string shown = ShortText(key);
                    problems.push_back(label + "." + shown + ": no " + (entry->target == kvx7::TargetKind::Head ? "head" : "output") + " '" +
                                       shown + "'");
                }
            }
        }
    }
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (!settings.contains(entry.name()) || !entry.backup || !InScope(entry, scope)) {
            continue;
        }
        const Json& value = settings[std::string(entry.name())];
        for (const kvx7::Target target : kvx7::TargetsOf(entry.target)) {
            const bool whole = entry.target == kvx7::TargetKind::None;
            const std::string key(kvx7::TargetKey(target));
            if (!whole && (!value.is_object() || !value.contains(key))) {
                continue;
            }
            std::string problem;
            const std::optional<kvx7::Value> parsed = readValue(entry, whole ? value : value[key], problem);
            if (!parsed) {
                problems.push_back(place(where, entry, target) + ": " + problem);
            } else {
                saved.push_back({&entry, target, *parsed});
            }
        }
    }
}

// A whole number within 1 to kLimitDataPoints, else nothing.
inline std::optional<uint32_t> PointOf(const Json& json) {
    if (!json.is_number_integer()) {
        return std::nullopt;
    }
    const int64_t point = json.get<int64_t>();
    return point >= 1 && point <= kvx7::kLimitDataPoints ? std::optional<uint32_t>(static_cast<uint32_t>(point)) : std::nullopt;
}

inline void LoadLimits(const Json& limits, Contents& contents, std::vector<std::string>& problems) {
    if (!limits.is_object()) {
        problems.push_back("\"limits\" is not an object");
        return;
    }
    const auto& sets = kvx7::kLimitDataSets;
    for (const auto& item : limits.items()) {
        // Not a structured binding: clang 14 (the fuzz build) cannot capture one in a lambda.
        const std::string& name = item.key();
        const Json& runs = item.value();
        const auto set = std::find_if(std::begin(sets), std::end(sets), [&](const kvx7::LimitDataSet& row) { return row.name == name; });
        if (set == std::end(sets)) {
            problems.push_back("limits." + ShortText(name) + ": no such set of limit data");
            continue;
        }
        if (!runs.is_array()) {
            problems.push_back("limits." + name + ": not an array of [first point, last point, value]");
            continue;
        }
        std::vector<LimitRun>& loaded = contents.limits[static_cast<std::size_t>(set - std::begin(sets))].emplace();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Json& run = runs[i];
            const std::string label = "limits." + name + "[" + std::to_string(i) + "]";
            if (!run.is_array() || run.size() != 3) {
                problems.push_back(label + ": not [first point, last point, value]");
                continue;
            }
            const std::optional<uint32_t> first = PointOf(run[0]);
            const std::optional<uint32_t> last = PointOf(run[1]);
            if (!first || !last || *first > *last) {
                problems.push_back(label + ": points " + ShortJson(run[0]) + " to " + ShortJson(run[1]) + " are not a range within 1 to 96000");
                continue;
            }
            if (!run[2].is_number() || !kvx7::FormatDecimalText(run[2].get<double>())) {
                problems.push_back(label + ": " + ShortJson(run[2]) + " is not a value within -999.999999 to 999.999999");
                continue;
            }
            loaded.push_back({*first, *last, kvx7::ToMillionths(run[2].get<double>())});
        }
    }
}

}  // namespace detail

// The contents of a backup file of any version after checking every name, target and value;
// problems gets each problem found, naming its place in the file. A file with any problem is
// to be refused whole.
inline Contents Read(const Json& json, ValueReader readValue, std::vector<std::string>& problems, ValuePlace place = FilePlace) {
    int64_t version = 0;
    if (!json.is_object()) {
        problems.push_back("the file holds no JSON object");
    } else {
        if (!json.contains("format") || !json["format"].is_string() || json["format"].get<std::string>() != kFormat) {
            problems.push_back("\"format\" is not \"" + std::string(kFormat) + "\"");
        }
        if (json.contains("version") && json["version"].is_number_integer()) {
            version = json["version"].get<int64_t>();
        }
        if (version != 1 && version != 2) {
            problems.push_back("\"version\" is not 1 or 2");
        }
        if (!json.contains("settings") || !json["settings"].is_object()) {
            problems.push_back("\"settings\" is not an object");
        }
        if (version == 1) {
            for (const char* key : {"memories", "limits"}) {
                if (json.contains(key)) {
                    problems.push_back("\"" + std::string(key) + "\" needs version 2");
                }
            }
        }
    }
    Contents contents;
    if (!problems.empty()) {
        return contents;
    }
    const bool memories = json.contains("memories");
    detail::LoadSettings(json["settings"], "", memories ? Scope::KeptOnce : Scope::Any, readValue, place, contents.settings, problems);
    if (memories && !json["memories"].is_object()) {
        problems.push_back("\"memories\" is not an object");
    } else if (memories) {
        for (uint32_t memory = 0; memory < kMemories; ++memory) {
            const std::string key = std::to_string(memory);
            if (json["memories"].contains(key)) {
                const Json& settings = json["memories"][key];
                if (!settings.is_object()) {
                    problems.push_back("memories." + key + ": not an object of settings");
                    continue;
                }
                detail::LoadSettings(settings, "memories." + key + ".", Scope::PerMemory, readValue, place,
                                     contents.memories.emplace_back(memory, std::vector<Saved>{}).second, problems);
            }
        }
        for (const auto& [key, settings] : json["memories"].items()) {
            if (key.size() > 2 || key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
                (key.size() == 2 && key[0] == '0') || std::stoul(key) >= kMemories) {
                const std::string shown = ShortText(key);
                problems.push_back("memories." + shown + ": no setting memory '" + shown + "' (0 to 15)");
            }
        }
        if (json.contains("memory")) {
            const Json& memory = json["memory"];
            if (!memory.is_number_integer() || memory.get<int64_t>() < 0 || memory.get<int64_t>() >= kMemories) {
                problems.push_back("\"memory\" is not a setting memory 0 to 15");
            } else {
                contents.memory = static_cast<uint32_t>(memory.get<int64_t>());
            }
        }
    }
    if (json.contains("limits")) {
        detail::LoadLimits(json["limits"], contents, problems);
    }
    return contents;
}

// The head of a file of the current version; the writer adds "settings" (and "memories",
// "limits").
inline Json NewFile(const std::string& library, const std::string& serial, uint32_t memory) {
    return Json{{"format", kFormat}, {"version", kVersion}, {"library", library}, {"serial", serial}, {"memory", memory}, {"settings", Json::object()}};
}

// One "settings" object (or one memory's): every kept row in scope in the order of the
// catalogue, read(entry, target) giving each value as the file holds it.
template <typename Read>
Json WriteSettings(Scope scope, Read&& read) {
    Json settings = Json::object();
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (!entry.backup || !InScope(entry, scope)) {
            continue;
        }
        for (const kvx7::Target target : kvx7::TargetsOf(entry.target)) {
            Json value = read(entry, target);
            if (entry.target == kvx7::TargetKind::None) {
                settings[std::string(entry.name())] = std::move(value);
            } else {
                settings[std::string(entry.name())][std::string(kvx7::TargetKey(target))] = std::move(value);
            }
        }
    }
    return settings;
}

// Values of points first onward as runs of equal values.
inline std::vector<LimitRun> Runs(uint32_t first, const std::vector<int64_t>& millionths) {
    std::vector<LimitRun> runs;
    for (std::size_t i = 0; i < millionths.size(); ++i) {
        const uint32_t point = first + static_cast<uint32_t>(i);
        if (!runs.empty() && runs.back().millionths == millionths[i]) {
            runs.back().last = point;
        } else {
            runs.push_back({point, point, millionths[i]});
        }
    }
    return runs;
}

inline Json RunsJson(const std::vector<LimitRun>& runs) {
    Json json = Json::array();
    for (const LimitRun& run : runs) {
        json.push_back({run.first, run.last, static_cast<double>(run.millionths) / 1e6});
    }
    return json;
}

}  // namespace kvx7front::backup
