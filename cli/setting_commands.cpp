// list, info, settings, get and set.
#include <iostream>

#include "commands.h"
#include "failure.h"
#include "text_table.h"
#include "values.h"

namespace kvx7ctl {
namespace {

using kvx7::Entry;
using kvx7::Target;
using kvx7::TargetKind;
using kvx7::Value;

[[noreturn]] void Usage(const std::string& message) { throw Failure(kExitUsage, message); }

const Entry& NamedSetting(std::string_view command, const std::string& name) {
    const Entry* entry = kvx7::FindEntry(name);
    // Only the kebab names are the tool's; an export's name is not one.
    if (entry == nullptr || entry->name() != name) {
        Usage(std::string(command) + ": no setting '" + name + "' (kvx7ctl settings lists them)");
    }
    return *entry;
}

// The ACCESS column of the listing.
std::string_view AccessText(const Entry& entry) {
    if (!entry.readable()) {
        return "write-only";
    }
    return entry.writable() ? "read-write" : "read-only";
}

std::string TargetOption(TargetKind kind) {
    switch (kind) {
    case TargetKind::Head:
        return "--head A|B";
    case TargetKind::Out:
        return "--out 1|2";
    case TargetKind::None:
        break;
    }
    return "-";
}

// The heads or outputs a row is read at: the one chosen, or all of them.
std::vector<Target> ChosenTargets(const Entry& entry, const TargetOptions& options) {
    const std::string& chosen = entry.target == TargetKind::Head ? options.head : entry.target == TargetKind::Out ? options.out : "";
    if (!chosen.empty()) {
        return {*kvx7::FindTarget(entry.target, chosen)};
    }
    const std::span<const Target> all = kvx7::TargetsOf(entry.target);
    return {all.begin(), all.end()};
}

// A limit as a JSON number: whole numbers as integers, decimals rounded to what the row keeps.
Json LimitJson(const Entry& entry, double limit) {
    if (entry.type == kvx7::ValueType::Decimal) {
        return static_cast<double>(kvx7::ToMillionths(limit)) / 1e6;
    }
    return static_cast<uint64_t>(limit);
}

// One catalogue row as data, for front ends that cannot include the C++ catalogue. The words
// are the catalogue's own (FamilyWord, TargetWord, AccessWord, ValueTypeWord, ShapeWord).
Json EntryJson(const Entry& entry) {
    Json row = {{"name", entry.name()},
                {"export", entry.exportName},
                {"family", kvx7::FamilyWord(entry.family)},
                {"shape", kvx7::ShapeWord(entry.shape)},
                {"target", kvx7::TargetWord(entry.target)},
                {"targets", Json::array()},
                {"access", kvx7::AccessWord(entry.access)},
                {"type", kvx7::ValueTypeWord(entry.type)}};
    if (entry.target != TargetKind::None) {
        for (const Target& target : kvx7::TargetsOf(entry.target)) {
            row["targets"].push_back(kvx7::TargetKey(target));
        }
    }
    if (entry.type == kvx7::ValueType::Decimal) {
        row["decimals"] = entry.decimals;
    }
    if (entry.type == kvx7::ValueType::MemoryCopy) {
        row["parts"] = Json::array();
        for (const kvx7::MemoryCopyPart& part : kvx7::kMemoryCopyParts) {
            row["parts"].push_back({{"name", part.name}, {"min", part.minimum}, {"max", part.maximum}});
        }
    } else {
        row["min"] = LimitJson(entry, entry.minimum);
        row["max"] = LimitJson(entry, entry.maximum);
    }
    row["backup"] = entry.backup;
    const auto code = [](std::string_view text) { return text.empty() ? Json() : Json(text); };
    row["read-code"] = code(entry.readCode);
    row["write-code"] = code(entry.writeCode);
    row["unit"] = entry.unit == '\0' ? Json() : Json(std::string(1, entry.unit));
    return row;
}

}  // namespace

void PrintReadings(const Context& context, const std::vector<Reading>& readings) {
    if (context.json) {
        Json json = Json::object();
        for (const Reading& reading : readings) {
            const std::string name(reading.entry->name());
            if (reading.entry->target == TargetKind::None) {
                json[name] = ValueToJson(reading.value);
            } else {
                json[name][std::string(kvx7::TargetKey(reading.target))] = ValueToJson(reading.value);
            }
        }
        std::cout << json.dump(2) << '\n';
        return;
    }
    TextTable table({"SETTING", "TARGET", "VALUE"});
    for (const Reading& reading : readings) {
        table.Add({std::string(reading.entry->name()), std::string(kvx7::TargetLabel(reading.target)), kvx7::ValueText(reading.value)});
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
    kvx7::Controller controller = OpenController(context.selection, context.link);
    const std::string version = LibraryVersion();
    const Value memory = ReadSetting(controller, Row("exec-mem-change"), kvx7::kWhole, "info");
    std::vector<Reading> readings;
    for (const Entry& entry : kvx7::Catalogue()) {
        if ((entry.family == kvx7::Family::Common || entry.family == kvx7::Family::System) && entry.readable()) {
            readings.push_back({&entry, kvx7::kWhole, ReadSetting(controller, entry, kvx7::kWhole, "info")});
        }
    }
    if (context.json) {
        Json json = {{"library", version}, {"serial", controller.serial()}, {"memory", ValueToJson(memory)}, {"settings", Json::object()}};
        for (const Reading& reading : readings) {
            json["settings"][std::string(reading.entry->name())] = ValueToJson(reading.value);
        }
        std::cout << json.dump(2) << '\n';
        return kExitSuccess;
    }
    TextTable table({"library", version});
    table.Add({"serial", controller.serial()});
    table.Add({"active memory", kvx7::ValueText(memory)});
    for (const Reading& reading : readings) {
        table.Add({std::string(reading.entry->name()), kvx7::ValueText(reading.value)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

int RunSettings(const Context& context) {
    if (context.json) {
        Json json = {{"format", "kvx7-catalogue"}, {"version", 1}, {"entries", Json::array()}};
        for (const Entry& entry : kvx7::Catalogue()) {
            json["entries"].push_back(EntryJson(entry));
        }
        std::cout << json.dump(2) << '\n';
        return kExitSuccess;
    }
    TextTable table({"NAME", "TARGET", "ACCESS", "KIND", "RANGE", "BACKUP", "EXPORT"});
    for (const Entry& entry : kvx7::Catalogue()) {
        table.Add({std::string(entry.name()), TargetOption(entry.target), std::string(AccessText(entry)), KindWord(entry),
                   kvx7::RangeText(entry), entry.backup ? "yes" : "no", std::string(entry.exportName)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

int RunGet(const Context& context, const std::vector<std::string>& names, const TargetOptions& targets) {
    std::vector<const Entry*> entries;
    bool anyHead = false;
    bool anyOut = false;
    for (const std::string& name : names) {
        const Entry& entry = NamedSetting("get", name);
        if (!entry.readable()) {
            Usage("get: " + name + " cannot be read (it is an action: use set)");
        }
        anyHead = anyHead || entry.target == TargetKind::Head;
        anyOut = anyOut || entry.target == TargetKind::Out;
        entries.push_back(&entry);
    }
    if (!targets.head.empty() && !anyHead) {
        Usage("get: --head given, but none of the settings named belongs to a head");
    }
    if (!targets.out.empty() && !anyOut) {
        Usage("get: --out given, but none of the settings named belongs to an output");
    }
    kvx7::Controller controller = OpenController(context.selection, context.link);
    std::vector<Reading> readings;
    for (const Entry* entry : entries) {
        for (const Target target : ChosenTargets(*entry, targets)) {
            readings.push_back({entry, target, ReadSetting(controller, *entry, target, "get")});
        }
    }
    PrintReadings(context, readings);
    return kExitSuccess;
}

int RunSet(const Context& context, const std::string& name, const std::string& text, const TargetOptions& targets) {
    const Entry& entry = NamedSetting("set", name);
    if (!entry.writable()) {
        Usage("set: " + name + " is read-only");
    }
    const std::string& wanted = entry.target == TargetKind::Head ? targets.head : targets.out;
    const std::string& other = entry.target == TargetKind::Head ? targets.out : targets.head;
    if (entry.target == TargetKind::None && !(targets.head.empty() && targets.out.empty())) {
        Usage("set: " + name + " belongs to the controller as a whole: give neither --head nor --out");
    }
    if (entry.target != TargetKind::None && (wanted.empty() || !other.empty())) {
        Usage("set: " + name + " needs " + TargetOption(entry.target));
    }
    const Target target = entry.target == TargetKind::None ? kvx7::kWhole : *kvx7::FindTarget(entry.target, wanted);
    std::string problem;
    const std::optional<Value> value = ParseValue(entry, text, problem);
    if (!value) {
        Usage("set " + SettingLabel(entry, target) + ": " + problem);
    }
    kvx7::Controller controller = OpenController(context.selection, context.link);
    WriteSetting(controller, entry, target, *value, "set");
    // What the controller holds now (three-decimal rows show the decimals they kept).
    const Value now = entry.readable() ? ReadSetting(controller, entry, target, "set") : *value;
    PrintReadings(context, {{&entry, target, now}});
    return kExitSuccess;
}

}  // namespace kvx7ctl
