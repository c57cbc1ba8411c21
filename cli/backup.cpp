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

// One value of a backup file: a row at a target.
struct Saved {
    const kvx7::Entry* entry;
    kvx7::Target target;
    kvx7::Value value;
};

// Why a row is not one that backups hold.
std::string NotKept(const kvx7::Entry& entry) {
    if (!entry.readable()) {
        return "it is an action";
    }
    return entry.writable() ? "it acts on the controller" : "it is read-only";
}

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
std::vector<Saved> LoadBackup(const std::string& file, std::string_view command) {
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
    std::vector<Saved> entries;
    if (problems.empty()) {
        const Json& settings = json["settings"];
        for (const auto& [name, value] : settings.items()) {
            const kvx7::Entry* entry = kvx7::FindEntry(name);
            if (entry == nullptr || entry->name() != name) {  // the file names settings, not exports
                problems.push_back(name + ": no such setting");
            } else if (!entry->backup) {
                problems.push_back(name + ": not a setting that backups hold (" + NotKept(*entry) + ")");
            } else if (entry->target != kvx7::TargetKind::None && (!value.is_object() || value.empty())) {
                problems.push_back(name + ": not an object of " + (entry->target == kvx7::TargetKind::Head ? "heads A, B" : "outputs 1, 2"));
            } else if (entry->target != kvx7::TargetKind::None) {
                for (const auto& [key, targetValue] : value.items()) {
                    const kvx7::Target* target = kvx7::FindTarget(entry->target, key);
                    if (target == nullptr || kvx7::TargetKey(*target) != key) {
                        problems.push_back(name + "." + key + ": no " + (entry->target == kvx7::TargetKind::Head ? "head" : "output") + " '" +
                                           key + "'");
                    }
                }
            }
        }
        // The values, in the order of the catalogue.
        for (const kvx7::Entry& entry : kvx7::Catalogue()) {
            if (!settings.contains(entry.name()) || !entry.backup) {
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
                const std::optional<kvx7::Value> parsed = ValueFromJson(entry, whole ? value : value[key], problem);
                if (!parsed) {
                    problems.push_back(std::string(entry.name()) + (whole ? "" : "." + key) + ": " + problem);
                } else {
                    entries.push_back({&entry, target, *parsed});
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
    kvx7::Controller controller = OpenController(context.selection, context.link);
    Json json = {{"format", kFormat},
                 {"version", kVersion},
                 {"library", LibraryVersion()},
                 {"serial", controller.serial()},
                 {"memory", ValueToJson(ReadSetting(controller, Row("exec-mem-change"), kvx7::kWhole, "backup"))},
                 {"settings", Json::object()}};
    std::size_t values = 0;
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        if (!entry.backup) {
            continue;
        }
        for (const kvx7::Target target : kvx7::TargetsOf(entry.target)) {
            const Json value = ValueToJson(ReadSetting(controller, entry, target, "backup"));
            if (entry.target == kvx7::TargetKind::None) {
                json["settings"][std::string(entry.name())] = value;
            } else {
                json["settings"][std::string(entry.name())][std::string(kvx7::TargetKey(target))] = value;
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
    std::cout << controller.serial() << ": " << Count(values, "value") << " of " << Count(json["settings"].size(), "setting") << " saved to "
              << file << '\n';
    return kExitSuccess;
}

int RunRestore(const Context& context, const std::string& file) {
    const std::vector<Saved> entries = LoadBackup(file, "restore");
    kvx7::Controller controller = OpenController(context.selection, context.link);
    std::size_t written = 0;
    std::size_t failed = 0;
    int silentInARow = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Saved& saved = entries[i];
        try {
            controller.write(*saved.entry, saved.target, saved.value);
            ++written;
            silentInARow = 0;
            continue;
        } catch (const kvx7::Error& error) {
            ++failed;
            std::cerr << "kvx7ctl: restore " << SettingLabel(*saved.entry, saved.target) << ": " << DescribeResult(error) << '\n';
            // An error reply is an answer; anything else may be a controller that went away.
            silentInARow = error.result() == KVX7_ERR_CONTROLLER ? 0 : silentInARow + 1;
        }
        if (silentInARow == kSilentWritesBeforeGivingUp) {
            throw Failure(kExitDeviceFailure, "restore: " + controller.serial() + " stopped answering; " + Count(written, "value") +
                                                  " written, " + std::to_string(entries.size() - i - 1) + " not tried");
        }
    }
    std::cout << controller.serial() << ": " << Count(written, "value") << " written";
    if (failed > 0) {
        std::cout << ", " << failed << " failed";
    }
    std::cout << '\n';
    return failed > 0 ? kExitRestoreIncomplete : kExitSuccess;
}

int RunDiff(const Context& context, const std::string& file) {
    const std::vector<Saved> entries = LoadBackup(file, "diff");
    kvx7::Controller controller = OpenController(context.selection, context.link);
    std::vector<std::pair<const Saved*, kvx7::Value>> differences;
    for (const Saved& saved : entries) {
        kvx7::Value now = ReadSetting(controller, *saved.entry, saved.target, "diff");
        if (!kvx7::SameValue(now, saved.value)) {
            differences.emplace_back(&saved, std::move(now));
        }
    }
    if (context.json) {
        Json json = {{"compared", entries.size()}, {"differences", Json::array()}};
        for (const auto& [saved, now] : differences) {
            json["differences"].push_back({{"setting", saved->entry->name()},
                                           {"target", saved->entry->target == kvx7::TargetKind::None ? Json() : Json(kvx7::TargetKey(saved->target))},
                                           {"file", ValueToJson(saved->value)},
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
    for (const auto& [saved, now] : differences) {
        table.Add({std::string(saved->entry->name()), std::string(kvx7::TargetLabel(saved->target)), kvx7::ValueText(saved->value),
                   kvx7::ValueText(now)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

}  // namespace kvx7ctl
