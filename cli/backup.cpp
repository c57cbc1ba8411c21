// backup, restore and diff: the kept settings of heads, outputs, common, system and buffering
// in a JSON file.
//
// The file:
//   {"format": "kvx7ctl-backup", "version": 1, "library": "2.30.2.2", "serial": "SIM00001",
//    "memory": 0,
//    "settings": {"head-setup-mode": {"A": 0, "B": 0}, "out-span": {"1": 1.0, "2": 1.0},
//                 "cmn-sampling-cycle": 2, ...}}
// A setting of a head or an output maps "A"/"B" or "1"/"2" to its value; the others hold the
// value itself. "library", "serial" and "memory" (the active setting memory the values came
// from) are for people; restore and diff read "format", "version" and "settings" only, and
// take the settings in any number and order.
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "failure.h"
#include "text_table.h"
#include "values.h"

namespace kvx7ctl {
namespace {

constexpr std::string_view kFormat = "kvx7ctl-backup";
constexpr int kVersion = 1;
// Restore gives up when this many writes in a row fail without an answer from the controller.
constexpr int kSilentWritesBeforeGivingUp = 3;

// "1 value", "140 values".
std::string Count(std::size_t number, const std::string& noun) { return std::to_string(number) + " " + noun + (number == 1 ? "" : "s"); }

struct Entry {
    const Setting* setting;
    const TargetChoice* target;
    Value value;
};

Json ReadJson(const std::string& file, std::string_view command) {
    std::ifstream opened;
    if (file != "-") {
        opened.open(file, std::ios::binary);
        if (!opened) {
            throw Failure(kExitFileError, std::string(command) + ": cannot read " + file);
        }
    }
    std::istream& in = file == "-" ? std::cin : opened;
    try {
        return Json::parse(in);
    } catch (const Json::exception& error) {
        throw Failure(kExitFileError, std::string(command) + ": " + file + " is not JSON: " + error.what());
    }
}

// The values of a backup file in table order, after checking every name, target and value;
// a file with any problem is refused whole, naming each problem.
std::vector<Entry> LoadBackup(const std::string& file, std::string_view command) {
    const Json json = ReadJson(file, command);
    std::vector<std::string> problems;
    if (!json.is_object()) {
        problems.push_back("the file holds no JSON object");
    } else {
        if (!json.contains("format") || !json["format"].is_string() || json["format"].get<std::string>() != kFormat) {
            problems.push_back("\"format\" is not \"" + std::string(kFormat) + "\"");
        }
        if (!json.contains("version") || !json["version"].is_number_integer() || json["version"].get<int64_t>() != kVersion) {
            problems.push_back("\"version\" is not " + std::to_string(kVersion));
        }
        if (!json.contains("settings") || !json["settings"].is_object()) {
            problems.push_back("\"settings\" is not an object");
        }
    }
    std::vector<Entry> entries;
    if (problems.empty()) {
        const Json& settings = json["settings"];
        for (const auto& [name, value] : settings.items()) {
            const Setting* setting = FindSetting(name);
            if (setting == nullptr) {
                problems.push_back(name + ": no such setting");
            } else if (!setting->Kept()) {
                problems.push_back(name + ": not a setting that backups hold (" +
                                   (setting->Readable() ? setting->Writable() ? "it acts on the controller" : "it is read-only"
                                                        : "it is an action") +
                                   ")");
            } else if (setting->target != Target::None && (!value.is_object() || value.empty())) {
                problems.push_back(name + ": not an object of " + (setting->target == Target::Head ? "heads A, B" : "outputs 1, 2"));
            } else if (setting->target != Target::None) {
                for (const auto& [key, targetValue] : value.items()) {
                    const TargetChoice* target = FindTarget(setting->target, key);
                    if (target == nullptr || target->key != key) {
                        problems.push_back(name + "." + key + ": no " + (setting->target == Target::Head ? "head" : "output") + " '" + key +
                                           "'");
                    }
                }
            }
        }
        // The values, in the order of the table.
        for (const Setting& setting : Settings()) {
            if (!settings.contains(setting.Name()) || !setting.Kept()) {
                continue;
            }
            const Json& value = settings[std::string(setting.Name())];
            for (const TargetChoice& target : TargetsOf(setting.target)) {
                const bool whole = setting.target == Target::None;
                if (!whole && (!value.is_object() || !value.contains(target.key))) {
                    continue;
                }
                std::string problem;
                const std::optional<Value> parsed = ValueFromJson(setting, whole ? value : value[std::string(target.key)], problem);
                if (!parsed) {
                    problems.push_back(std::string(setting.Name()) + (whole ? "" : "." + std::string(target.key)) + ": " + problem);
                } else {
                    entries.push_back({&setting, &target, *parsed});
                }
            }
        }
    }
    if (!problems.empty()) {
        std::string message = std::string(command) + ": " + file + " is not a backup this tool can use; nothing was sent:";
        for (const std::string& problem : problems) {
            message += "\n  " + problem;
        }
        throw Failure(kExitFileError, message);
    }
    return entries;
}

}  // namespace

int RunBackup(const Context& context, const std::string& file) {
    const Device device(context.selection, context.link);
    const Setting& memory = *FindSetting("exec-mem-change");
    Json json = {{"format", kFormat},
                 {"version", kVersion},
                 {"library", LibraryVersion()},
                 {"serial", device.serial()},
                 {"memory", ValueToJson(device.Read(memory, TargetsOf(Target::None)[0], "backup"))},
                 {"settings", Json::object()}};
    std::size_t values = 0;
    for (const Setting& setting : Settings()) {
        if (!setting.Kept()) {
            continue;
        }
        for (const TargetChoice& target : TargetsOf(setting.target)) {
            const Json value = ValueToJson(device.Read(setting, target, "backup"));
            if (setting.target == Target::None) {
                json["settings"][std::string(setting.Name())] = value;
            } else {
                json["settings"][std::string(setting.Name())][std::string(target.key)] = value;
            }
            ++values;
        }
    }
    const std::string text = json.dump(2) + "\n";
    if (file == "-") {
        std::cout << text << std::flush;
        return kExitSuccess;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        throw Failure(kExitFileError, "backup: cannot write " + file);
    }
    std::cout << device.serial() << ": " << Count(values, "value") << " of " << Count(json["settings"].size(), "setting") << " saved to "
              << file << '\n';
    return kExitSuccess;
}

int RunRestore(const Context& context, const std::string& file) {
    const std::vector<Entry> entries = LoadBackup(file, "restore");
    const Device device(context.selection, context.link);
    std::size_t written = 0;
    std::size_t failed = 0;
    int silentInARow = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const uint32_t result = device.TryWrite(*entry.setting, *entry.target, entry.value);
        if (result == KVX7_OK) {
            ++written;
            silentInARow = 0;
            continue;
        }
        ++failed;
        std::cerr << "kvx7ctl: restore " << SettingLabel(*entry.setting, *entry.target) << ": " << DescribeResult(result) << '\n';
        silentInARow = result == KVX7_ERR_CONTROLLER ? 0 : silentInARow + 1;
        if (silentInARow == kSilentWritesBeforeGivingUp) {
            throw Failure(kExitDeviceFailure, "restore: " + device.serial() + " stopped answering; " + Count(written, "value") +
                                                  " written, " + std::to_string(entries.size() - i - 1) + " not tried");
        }
    }
    std::cout << device.serial() << ": " << Count(written, "value") << " written";
    if (failed > 0) {
        std::cout << ", " << failed << " failed";
    }
    std::cout << '\n';
    return failed > 0 ? kExitRestoreIncomplete : kExitSuccess;
}

int RunDiff(const Context& context, const std::string& file) {
    const std::vector<Entry> entries = LoadBackup(file, "diff");
    const Device device(context.selection, context.link);
    std::vector<std::pair<const Entry*, Value>> differences;
    for (const Entry& entry : entries) {
        Value now = device.Read(*entry.setting, *entry.target, "diff");
        if (!SameValue(now, entry.value)) {
            differences.emplace_back(&entry, std::move(now));
        }
    }
    if (context.json) {
        Json json = {{"compared", entries.size()}, {"differences", Json::array()}};
        for (const auto& [entry, now] : differences) {
            json["differences"].push_back({{"setting", entry->setting->Name()},
                                           {"target", entry->setting->target == Target::None ? Json() : Json(entry->target->key)},
                                           {"file", ValueToJson(entry->value)},
                                           {"controller", ValueToJson(now)}});
        }
        std::cout << json.dump(2) << '\n';
        return kExitSuccess;
    }
    if (differences.empty()) {
        std::cout << "no differences in " << Count(entries.size(), "value") << '\n';
        return kExitSuccess;
    }
    TextTable table({"SETTING", "TARGET", "FILE", "CONTROLLER"});
    for (const auto& [entry, now] : differences) {
        table.Add({std::string(entry->setting->Name()), std::string(entry->target->label), FormatValue(entry->value), FormatValue(now)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

}  // namespace kvx7ctl
