// list, info, settings, get and set.
#include <iostream>

#include "commands.h"
#include "failure.h"
#include "text_table.h"
#include "values.h"

namespace kvx7ctl {
namespace {

[[noreturn]] void Usage(const std::string& message) { throw Failure(kExitUsage, message); }

const Setting& NamedSetting(std::string_view command, const std::string& name) {
    const Setting* setting = FindSetting(name);
    if (setting == nullptr) {
        Usage(std::string(command) + ": no setting '" + name + "' (kvx7ctl settings lists them)");
    }
    return *setting;
}

std::string_view AccessWord(const Setting& setting) {
    if (!setting.Readable()) {
        return "write-only";
    }
    return setting.Writable() ? "read-write" : "read-only";
}

std::string TargetOption(Target target) {
    switch (target) {
    case Target::Head:
        return "--head A|B";
    case Target::Out:
        return "--out 1|2";
    case Target::None:
        break;
    }
    return "-";
}

// The heads or outputs a row is read at: the one chosen, or all of them.
std::vector<const TargetChoice*> ChosenTargets(const Setting& setting, const TargetOptions& options) {
    const std::string& chosen = setting.target == Target::Head ? options.head : setting.target == Target::Out ? options.out : "";
    std::vector<const TargetChoice*> targets;
    if (!chosen.empty()) {
        targets.push_back(FindTarget(setting.target, chosen));
    } else {
        for (const TargetChoice& target : TargetsOf(setting.target)) {
            targets.push_back(&target);
        }
    }
    return targets;
}

}  // namespace

void PrintReadings(const Context& context, const std::vector<Reading>& readings) {
    if (context.json) {
        Json json = Json::object();
        for (const Reading& reading : readings) {
            const std::string name(reading.setting->Name());
            if (reading.setting->target == Target::None) {
                json[name] = ValueToJson(reading.value);
            } else {
                json[name][std::string(reading.target->key)] = ValueToJson(reading.value);
            }
        }
        std::cout << json.dump(2) << '\n';
        return;
    }
    TextTable table({"SETTING", "TARGET", "VALUE"});
    for (const Reading& reading : readings) {
        table.Add({std::string(reading.setting->Name()), std::string(reading.target->label), FormatValue(reading.value)});
    }
    table.Print(std::cout);
}

int RunList(const Context& context) {
    ConfigureDriver(context.selection);
    const std::vector<std::string> serials = ListControllers();
    if (context.json) {
        Json json = Json::array();
        for (std::size_t index = 0; index < serials.size(); ++index) {
            json.push_back({{"index", index}, {"serial", serials[index]}});
        }
        std::cout << json.dump(2) << '\n';
        return kExitSuccess;
    }
    if (serials.empty()) {
        std::cout << "no controllers found\n";
        return kExitSuccess;
    }
    TextTable table({"INDEX", "SERIAL"});
    for (std::size_t index = 0; index < serials.size(); ++index) {
        table.Add({std::to_string(index), serials[index]});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

int RunInfo(const Context& context) {
    const Device device(context.selection, context.link);
    const std::string version = LibraryVersion();
    const Value memory = device.Read(*FindSetting("exec-mem-change"), TargetsOf(Target::None)[0], "info");
    std::vector<Reading> readings;
    for (const Setting& setting : Settings()) {
        if ((setting.group == Group::Common || setting.group == Group::System) && setting.Readable()) {
            readings.push_back({&setting, &TargetsOf(Target::None)[0], device.Read(setting, TargetsOf(Target::None)[0], "info")});
        }
    }
    if (context.json) {
        Json json = {{"library", version}, {"serial", device.serial()}, {"memory", ValueToJson(memory)}, {"settings", Json::object()}};
        for (const Reading& reading : readings) {
            json["settings"][std::string(reading.setting->Name())] = ValueToJson(reading.value);
        }
        std::cout << json.dump(2) << '\n';
        return kExitSuccess;
    }
    TextTable table({"library", version});
    table.Add({"serial", device.serial()});
    table.Add({"active memory", FormatValue(memory)});
    for (const Reading& reading : readings) {
        table.Add({std::string(reading.setting->Name()), FormatValue(reading.value)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

int RunSettings(const Context& context) {
    if (context.json) {
        Json json = Json::array();
        for (const Setting& setting : Settings()) {
            Json row = {{"name", setting.Name()},
                        {"export", setting.exportName},
                        {"applies-to", TargetWord(setting.target)},
                        {"readable", setting.Readable()},
                        {"writable", setting.Writable()},
                        {"backup", setting.Kept()},
                        {"kind", KindWord(setting.kind)}};
            if (setting.kind == Kind::MemoryCopy) {
                for (const MemoryCopyPart& part : kMemoryCopyParts) {
                    row["parts"].push_back({{"name", part.name}, {"min", part.min}, {"max", part.max}});
                }
            } else if (setting.kind == Kind::Decimal || setting.kind == Kind::Decimal3) {
                row["min"] = setting.min;
                row["max"] = setting.max;
            } else {
                row["min"] = static_cast<uint64_t>(setting.min);
                row["max"] = static_cast<uint64_t>(setting.max);
            }
            json.push_back(std::move(row));
        }
        std::cout << json.dump(2) << '\n';
        return kExitSuccess;
    }
    TextTable table({"NAME", "TARGET", "ACCESS", "KIND", "RANGE", "BACKUP", "EXPORT"});
    for (const Setting& setting : Settings()) {
        table.Add({std::string(setting.Name()), TargetOption(setting.target), std::string(AccessWord(setting)),
                   std::string(KindWord(setting.kind)), FormatRange(setting), setting.Kept() ? "yes" : "no",
                   std::string(setting.exportName)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

int RunGet(const Context& context, const std::vector<std::string>& names, const TargetOptions& targets) {
    std::vector<const Setting*> settings;
    bool anyHead = false;
    bool anyOut = false;
    for (const std::string& name : names) {
        const Setting& setting = NamedSetting("get", name);
        if (!setting.Readable()) {
            Usage("get: " + name + " cannot be read (it is an action: use set)");
        }
        anyHead = anyHead || setting.target == Target::Head;
        anyOut = anyOut || setting.target == Target::Out;
        settings.push_back(&setting);
    }
    if (!targets.head.empty() && !anyHead) {
        Usage("get: --head given, but none of the settings named belongs to a head");
    }
    if (!targets.out.empty() && !anyOut) {
        Usage("get: --out given, but none of the settings named belongs to an output");
    }
    const Device device(context.selection, context.link);
    std::vector<Reading> readings;
    for (const Setting* setting : settings) {
        for (const TargetChoice* target : ChosenTargets(*setting, targets)) {
            readings.push_back({setting, target, device.Read(*setting, *target, "get")});
        }
    }
    PrintReadings(context, readings);
    return kExitSuccess;
}

int RunSet(const Context& context, const std::string& name, const std::string& text, const TargetOptions& targets) {
    const Setting& setting = NamedSetting("set", name);
    if (!setting.Writable()) {
        Usage("set: " + name + " is read-only");
    }
    const std::string& wanted = setting.target == Target::Head ? targets.head : targets.out;
    const std::string& other = setting.target == Target::Head ? targets.out : targets.head;
    if (setting.target == Target::None && !(targets.head.empty() && targets.out.empty())) {
        Usage("set: " + name + " belongs to the controller as a whole: give neither --head nor --out");
    }
    if (setting.target != Target::None && (wanted.empty() || !other.empty())) {
        Usage("set: " + name + " needs " + TargetOption(setting.target));
    }
    const TargetChoice& target = setting.target == Target::None ? TargetsOf(Target::None)[0] : *FindTarget(setting.target, wanted);
    std::string problem;
    const std::optional<Value> value = ParseValue(setting, text, problem);
    if (!value) {
        Usage("set " + SettingLabel(setting, target) + ": " + problem);
    }
    const Device device(context.selection, context.link);
    device.Write(setting, target, *value, "set");
    // What the controller holds now (three-decimal rows show the decimals they kept).
    const Value now = setting.Readable() ? device.Read(setting, target, "set") : *value;
    PrintReadings(context, {{&setting, &target, now}});
    return kExitSuccess;
}

}  // namespace kvx7ctl
