// list, info, settings, get and set.
#include <algorithm>
#include <iostream>

#include "catalogue_json.h"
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

// Being noreturn, it lets callers use a pointer or a count right after the check that calls it,
// with no else branch.
[[noreturn]] void Usage(const std::string& message) { throw Failure(kExitUsage, message); }

// A row by its name or its export's name ("out-span", "KVX7_OutSpan"); a typo is refused with
// the nearest names.
const Entry& NamedSetting(std::string_view command, const std::string& name) {
    const Entry* entry = kvx7::FindEntry(name);
    if (entry == nullptr) {
        Usage(std::string(command) + ": " + NoSettingText(name));
    }
    return *entry;
}

// The ACCESS column of the listing.
std::string_view AccessText(const Entry& entry) {
    // Writability is not asked about here: a row that cannot be read is taken to be one that can
    // only be written.
    if (!entry.readable()) {
        return "write-only";
    }
    return entry.writable() ? "read-write" : "read-only";
}

// The text serves twice: as the TARGET column of the listing, and in the refusal of set when a
// setting lacks its option ("... needs --head A|B").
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
    // The empty literal turns the whole conditional into a temporary string, which the reference
    // keeps alive to the end of the function. A setting of the controller as a whole therefore
    // gets an empty choice, whatever options were given.
    const std::string& chosen = entry.target == TargetKind::Head ? options.head : entry.target == TargetKind::Out ? options.out : "";
    if (!chosen.empty()) {
        // The result is dereferenced at once, so the option's text must already name a target of
        // this kind.
        return {*kvx7::FindTarget(entry.target, chosen)};
    }
    const std::span<const Target> all = kvx7::TargetsOf(entry.target);
    return {all.begin(), all.end()};
}

// The VALUES column of the listing: "0=automatic; 1=fixed level 1; ...", the memory copy's
// with the part named ("what: 0=...").
std::string MeaningsText(const Entry& entry) {
    std::string text;
    // The separator depends on the text gathered so far, not on i, so it also falls between two
    // parts. The part's name goes before its first meaning only: a part "what" with the values 0
    // and 1 gives "what: 0=...; 1=...".
    const auto add = [&](std::string_view part, std::span<const kvx7::ValueMeaning> meanings) {
        for (std::size_t i = 0; i < meanings.size(); ++i) {
            text += (text.empty() ? "" : "; ") + (i == 0 && !part.empty() ? std::string(part) + ": " : std::string()) +
                    std::to_string(meanings[i].value) + "=" + std::string(meanings[i].meaning);
        }
    };
    if (entry.type == kvx7::ValueType::MemoryCopy) {
        for (const kvx7::MemoryCopyPart& part : kvx7::kMemoryCopyParts) {
            add(part.name, kvx7::MeaningsOf(entry, part.name));
        }
    } else {
        add({}, kvx7::MeaningsOf(entry));
    }
    return text;
}

// The readings as the settings table (a note, where there is one, after the value) or as JSON
// (the values alone).
void PrintTable(const Context& context, const std::vector<Reading>& readings, const std::vector<std::string>& notes) {
    // In JSON a setting of the whole controller has its value directly under its name, while one
    // of a head or output has an object keyed by target, so that readings of both outputs join
    // under one name. A setting read twice leaves one key here but two rows in the table.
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
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const Reading& reading = readings[i];
        // SettingText gives the bare value; the meaning and then the note are appended in
        // brackets, so a value with both ends in two bracketed parts.
        std::string value = SettingText(*reading.entry, reading.value);
        // What the value selects, where the catalogue names it: "0 (stopped)".
        if (const auto* number = std::get_if<uint32_t>(&reading.value)) {
            // Meanings are looked up by number, so a value held as another alternative of the
            // variant goes without one.
            const std::string_view meaning = kvx7::MeaningOf(*reading.entry, *number);
            if (!meaning.empty()) {
                value += " (" + std::string(meaning) + ")";
            }
        }
        // notes runs parallel to readings by index but may be shorter: PrintReadings passes an
        // empty list, which the size test turns into no notes.
        if (i < notes.size() && !notes[i].empty()) {
            value += " (" + notes[i] + ")";
        }
        table.Add({std::string(reading.entry->name()), std::string(kvx7::TargetLabel(reading.target)), std::move(value)});
    }
    table.Print(std::cout);
}

}  // namespace

void PrintReadings(const Context& context, const std::vector<Reading>& readings) { PrintTable(context, readings, {}); }

// The driver is configured before the controllers are listed, and none is opened. Finding none is
// still a success: an empty array in JSON, a sentence otherwise. The index counts from 0 in both
// forms.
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

// Everything is read before the first line is printed, so a read that fails midway ends the
// command without a partial report, unlike get, which shows what it has.
int RunInfo(const Context& context) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    const std::string version = LibraryVersion();
    const Value memory = ReadSetting(controller, Row("exec-mem-change"), kvx7::kWhole, "info");
    std::vector<Reading> readings;
    for (const Entry& entry : kvx7::Catalogue()) {
        // These two families are read at kWhole without a look at the row's target, so this relies
        // on their rows belonging to the controller as a whole.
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
    // The library pair stands where the other tables pass their column titles; the rows after it
    // follow the same name and value layout.
    TextTable table({"library", version});
    table.Add({"serial", controller.serial()});
    table.Add({"active memory", kvx7::ValueText(memory)});
    for (const Reading& reading : readings) {
        table.Add({std::string(reading.entry->name()), kvx7::ValueText(reading.value)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

// Works from the catalogue alone and opens no controller. The JSON form is printed just as
// CatalogueText returns it, with no line end added.
int RunSettings(const Context& context) {
    if (context.json) {
        std::cout << kvx7front::CatalogueText();
        return kExitSuccess;
    }
    TextTable table({"NAME", "TARGET", "ACCESS", "KIND", "RANGE", "BACKUP", "EXPORT", "VALUES"});
    for (const Entry& entry : kvx7::Catalogue()) {
        table.Add({std::string(entry.name()), TargetOption(entry.target), std::string(AccessText(entry)), KindWord(entry),
                   kvx7::RangeText(entry), entry.backup ? "yes" : "no", std::string(entry.exportName), MeaningsText(entry)});
    }
    table.Print(std::cout);
    return kExitSuccess;
}

int RunGet(const Context& context, const std::vector<std::string>& names, const TargetOptions& targets, bool all) {
    // The two sides are equal in just the two wrong cases: --all together with names (both true),
    // and neither of them (both false). The value of all then tells which message fits.
    if (all == !names.empty()) {
        Usage(all ? "get: give setting names or --all, not both" : "get: name the settings to read, or give --all");
    }
    // Holds pointers to the catalogue's own rows, which the later comparisons and the readings use
    // too, so those rows must stay in place until printing is done.
    std::vector<const Entry*> entries;
    if (all) {
        for (const Entry& entry : kvx7::Catalogue()) {
            if (entry.readable()) {
                entries.push_back(&entry);
            }
        }
    }
    for (const std::string& name : names) {
        const Entry& entry = NamedSetting("get", name);
        // A row that cannot be read is refused when named, but --all passes over it silently. A
        // name given twice is kept and read twice.
        if (!entry.readable()) {
            Usage("get: " + name + " cannot be read (it is an action: use set)");
        }
        entries.push_back(&entry);
    }
    const auto any = [&](TargetKind kind) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry* entry) { return entry->target == kind; });
    };
    // An option is refused only if no setting could use it. With --head A, a mix of head settings
    // and others passes: the others ignore the option. These checks come before the controller is
    // opened, so a usage error needs no device.
    if (!targets.head.empty() && !any(TargetKind::Head)) {
        Usage("get: --head given, but none of the settings named belongs to a head");
    }
    if (!targets.out.empty() && !any(TargetKind::Out)) {
        Usage("get: --out given, but none of the settings named belongs to an output");
    }
    kvx7::Controller controller = OpenController(context.selection, context.link);
    std::vector<Reading> readings;
    try {
        for (const Entry* entry : entries) {
            // Without --head or --out a setting is read at each of its targets in turn, so one
            // name can yield several readings.
            for (const Target target : ChosenTargets(*entry, targets)) {
                readings.push_back({entry, target, ReadSetting(controller, *entry, target, "get")});
            }
        }
    } catch (const Failure&) {
        // What was read stands, then the failure that ended the reads.
        if (!readings.empty()) {
            PrintReadings(context, readings);
        }
        // Rethrows the same Failure, so the exit code and fields of the failed read survive the
        // partial printout.
        throw;
    }
    PrintReadings(context, readings);
    return kExitSuccess;
}

namespace {

// One NAME=VALUE of set, checked.
struct Assignment {
    const Entry* entry;
    Target target;
    // The value as typed, kept beside the parsed one because RoundingNote compares it with what
    // the controller holds after the write.
    std::string text;
    Value value;
};

// The NAME VALUE or NAME=VALUE... of set as name and value texts.
std::vector<std::pair<std::string, std::string>> SplitAssignments(const std::vector<std::string>& arguments) {
    // The first argument alone decides the form. "a b=c" is therefore NAME VALUE with the value
    // "b=c", while "a=1 b" is taken as a list and refused at "b". An empty argument list falls to
    // the first form and is refused there, so the result has at least one pair.
    const bool pairs = !arguments.empty() && arguments.front().find('=') != std::string::npos;
    if (!pairs) {
        if (arguments.size() != 2) {
            Usage("set: give NAME VALUE, or one or more NAME=VALUE");
        }
        return {{arguments[0], arguments[1]}};
    }
    std::vector<std::pair<std::string, std::string>> split;
    for (const std::string& argument : arguments) {
        // Only the first equals sign splits, so a value may contain more of them. "a=" passes with
        // an empty value, left for ParseValue to judge, while "=1" has no name and is refused.
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            Usage("set: '" + argument + "' is not NAME=VALUE (give NAME VALUE, or one or more NAME=VALUE)");
        }
        split.emplace_back(argument.substr(0, equals), argument.substr(equals + 1));
    }
    return split;
}

// Checks every assignment (name, target, value) before anything is sent; one problem is
// refused in a line, several in a list.
std::vector<Assignment> CheckAssignments(const std::vector<std::pair<std::string, std::string>>& split, const TargetOptions& targets) {
    std::vector<Assignment> checked;
    // Problems of a setting at a target start with it ("out-span OUT1: ..."), the others not.
    std::vector<std::string> problems;
    // Runs parallel to problems and matters only when there is a single one: a labelled problem
    // reads "set out-span OUT1: ...", another "set: ...". Adding through refuse keeps the two the
    // same length.
    std::vector<bool> labelled;
    const auto refuse = [&](std::string problem, bool withLabel) {
        problems.push_back(std::move(problem));
        labelled.push_back(withLabel);
    };
    bool anyHead = false;
    bool anyOut = false;
    for (const auto& [name, text] : split) {
        const Entry* entry = kvx7::FindEntry(name);
        if (entry == nullptr) {
            refuse(NoSettingText(name), false);
            continue;
        }
        const std::string shown(entry->name());
        if (!entry->writable()) {
            refuse(shown + " is read-only", false);
            continue;
        }
        anyHead = anyHead || entry->target == TargetKind::Head;
        anyOut = anyOut || entry->target == TargetKind::Out;
        // For a setting without a target this refers to the --out text, which goes unused: the
        // next test and the choice of target both look at the kind first.
        const std::string& wanted = entry->target == TargetKind::Head ? targets.head : targets.out;
        if (entry->target != TargetKind::None && wanted.empty()) {
            refuse(shown + " needs " + TargetOption(entry->target), false);
            continue;
        }
        const Target target = entry->target == TargetKind::None ? kvx7::kWhole : *kvx7::FindTarget(entry->target, wanted);
        std::string problem;
        const std::optional<Value> value = ParseValue(*entry, text, problem);
        if (!value) {
            refuse(SettingLabel(*entry, target) + ": " + problem, true);
            continue;
        }
        // Rows are compared by pointer, so a row's name and its export's name count as the same
        // setting. Only assignments that passed are in checked; a repeat of one whose value was
        // refused is judged on its own value.
        const bool twice = std::any_of(checked.begin(), checked.end(), [&](const Assignment& a) { return a.entry == entry && a.target == target; });
        if (twice) {
            refuse(SettingLabel(*entry, target) + " is given twice", false);
            continue;
        }
        checked.push_back({entry, target, text, *value});
    }
    // Misplaced options are looked at only when nothing else was refused, since a refused name may
    // be the very one the option was meant for. The branches exclude each other, so they add one
    // problem at most.
    if (problems.empty() && !anyHead && !anyOut && !(targets.head.empty() && targets.out.empty())) {
        // front() exists here: with a single pair and no problems, that pair must have reached
        // checked.
        refuse(split.size() == 1 ? std::string(checked.front().entry->name()) + " belongs to the controller as a whole: give neither --head nor --out"
                                 : "the settings named belong to the controller as a whole: give neither --head nor --out",
               false);
    } else if (problems.empty() && !targets.head.empty() && !anyHead) {
        refuse("--head given, but none of the settings named belongs to a head", false);
    } else if (problems.empty() && !targets.out.empty() && !anyOut) {
        refuse("--out given, but none of the settings named belongs to an output", false);
    }
    if (problems.size() == 1) {
        Usage((labelled.front() ? "set " : "set: ") + problems.front());
    }
    if (!problems.empty()) {
        std::string message = "set: " + std::to_string(problems.size()) + " problems; nothing was sent:";
        for (const std::string& problem : problems) {
            message += "\n  " + problem;
        }
        // The problems also travel as a list of their own in the failure, besides being joined
        // into the message.
        FailureFields fields;
        fields.problems = problems;
        throw Failure(kExitUsage, message, std::move(fields));
    }
    return checked;
}

}  // namespace

// The checks finish before the controller is opened, so a mistake in the last assignment keeps the
// first from being sent. The writes then follow in the order given, each read back before the
// next, and the first failure stops the rest.
int RunSet(const Context& context, const std::vector<std::string>& arguments, const TargetOptions& targets) {
    const std::vector<Assignment> assignments = CheckAssignments(SplitAssignments(arguments), targets);
    kvx7::Controller controller = OpenController(context.selection, context.link);
    std::vector<Reading> readings;
    std::vector<std::string> notes;
    for (const Assignment& assignment : assignments) {
        try {
            WriteSetting(controller, *assignment.entry, assignment.target, assignment.value, "set");
            // What the controller holds now, read at once: a later assignment may change the
            // active memory. Actions cannot be read back: the value written is shown.
            const Value now = assignment.entry->readable() ? ReadSetting(controller, *assignment.entry, assignment.target, "set")
                                                           : assignment.value;
            readings.push_back({assignment.entry, assignment.target, now});
            // A note is added even when it is empty, so that notes keeps the same index as
            // readings.
            notes.push_back(RoundingNote(*assignment.entry, assignment.text, now).value_or(""));
        } catch (const Failure&) {
            // Those written before stay written: show what the controller holds of them.
            if (!readings.empty()) {
                // The assignment that failed is not in this table, even if its write went through
                // and only the read back failed.
                PrintTable(context, readings, notes);
            }
            throw;
        }
    }
    PrintTable(context, readings, notes);
    return kExitSuccess;
}

}  // namespace kvx7ctl
