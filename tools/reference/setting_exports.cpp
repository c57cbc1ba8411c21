// The setting and state exports, one entry per catalogue row.
#include <algorithm>
#include <span>
#include <string>
#include <type_traits>
#include <variant>

#include "kvx7/catalogue.hpp"
#include "kvx7/values.hpp"
#include "reference.h"

namespace reference {
namespace {

using kvx7::Access;
using kvx7::Entry;
using kvx7::TargetKind;
using kvx7::ValueType;

// The four judge-count reads pass dwOutNo on to the controller unchecked (UnitCode '3' plus
// dwOutNo); every other selector above 1 is refused before the port is touched.
constexpr std::string_view kUncheckedSelector[] = {"KVX7_GetUpperLimit1JudgeCount", "KVX7_GetUpperLimit2JudgeCount",
                                                   "KVX7_GetLowerLimit1JudgeCount", "KVX7_GetLowerLimit2JudgeCount"};

// Matches the whole export name, so the list has to follow a renaming in the catalogue. A name
// that no longer matches would make ResultsOf claim a refusal above 1 and NoteOf drop its warning.
bool SelectorUnchecked(const Entry& entry) {
    return std::find(std::begin(kUncheckedSelector), std::end(kUncheckedSelector), entry.exportName) != std::end(kUncheckedSelector);
}

// Anything but Head gives dwOutNo, even a row without a target. Callers therefore rule out
// TargetKind::None first.
std::string SelectorName(const Entry& entry) { return entry.target == TargetKind::Head ? "dwHeadNo" : "dwOutNo"; }

// Makes a Markdown code span. The text is not escaped, so it must not contain a backtick itself.
std::string Quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

// The declaration from the row's export address, with the header's parameter names.
std::string DeclarationOf(const Entry& entry) {
    // Every alternative of the shape variant needs a member named call with the export's address,
    // or this does not compile. The argument types are deduced from that address, and a row whose
    // parameter names are absent or of the wrong number aborts the tool inside Declaration.
    return std::visit([&](const auto& shape) { return Declaration(entry.exportName, shape.call); }, entry.shape);
}

// Lists the shapes whose export has a dwRW argument, including SelectorWriteValue, which accepts
// only one direction. A new shape with a direction has to be added here, or ResultsOf leaves out
// the refusal of a bad dwRW.
bool TakesDirection(const Entry& entry) {
    return std::holds_alternative<kvx7::SelectorReadWrite<KVX7_DWORD>>(entry.shape) ||
           std::holds_alternative<kvx7::SelectorReadWrite<double>>(entry.shape) ||
           std::holds_alternative<kvx7::SelectorWriteValue>(entry.shape) || std::holds_alternative<kvx7::DirectionReadWrite>(entry.shape);
}

// Such a row asks the driver and exchanges nothing with the controller, so request codes,
// UnitCode, digits on the wire and limits do not apply. The functions below test for it before
// they use those fields.
bool PortStatus(const Entry& entry) { return std::holds_alternative<kvx7::PortStatusRead>(entry.shape); }

std::string AccessText(const Entry& entry) {
    std::string text(kvx7::AccessWord(entry.access));
    // Both Action and Write rows can only be written; the action wording adds that the write makes
    // the controller do something. The backup remark is separate and can follow any access.
    if (entry.access == Access::Action) {
        text += " (written only; it acts on the controller)";
    } else if (entry.access == Access::Write) {
        text += " (written only)";
    }
    return text + (entry.backup ? "; a backup keeps it" : "");
}

std::string RequestsText(const Entry& entry) {
    if (PortStatus(entry)) {
        return "none: the driver's `FT_GetStatus`, no command is exchanged";
    }
    // The write code of a memory copy holds several codes in one field, so it is split here and
    // not quoted whole as for other rows.
    if (entry.type == ValueType::MemoryCopy) {
        // "WSF/WDF/WCF": three writes, one for each byte.
        std::string codes;
        std::string_view rest = entry.writeCode;
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            codes += (codes.empty() ? "" : ", then ") + Quoted(rest.substr(0, slash));
            // For "WSF/WDF/WCF" the first pass quotes WSF and leaves "WDF/WCF"; the last finds no
            // slash, quotes WCF and empties the rest, which ends the loop. The npos test is needed
            // because npos + 1 wraps to 0, and the rest would then never get shorter.
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        return "write " + codes + " (three exchanges, one for each byte)";
    }
    std::string text;
    // An empty code means the row lacks that direction. With both present the text is the read
    // code, a comma and the write code; the comma is left out when the write stands alone.
    if (!entry.readCode.empty()) {
        text = "read " + Quoted(entry.readCode);
    }
    if (!entry.writeCode.empty()) {
        text += (text.empty() ? "" : ", ") + std::string("write ") + Quoted(entry.writeCode);
    }
    return text;
}

std::string UnitText(const Entry& entry) {
    if (PortStatus(entry)) {
        return "none";
    }
    // Without a target there is no selector to add, so the row's unit character is the whole
    // UnitCode. Only '5' is labelled common; any other is labelled system.
    if (entry.target == TargetKind::None) {
        return "`'" + std::string(1, entry.unit) + "'` (" + (entry.unit == '5' ? "common" : "system") + ")";
    }
    std::string text;
    for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
        // Shows the finished UnitCode for each selector. With a base of '3', selector 0 gives '3'
        // and selector 1 gives '4'; the base and the argument it is added to follow after the
        // loop.
        text += (text.empty() ? "" : ", ") + std::string("`'") + entry.unitCode(target.selector) + "'` " + std::string(kvx7::TargetLabel(target));
    }
    return text + " (`'" + std::string(1, entry.unit) + "'` + `" + SelectorName(entry) + "`)";
}

std::string ValueText(const Entry& entry) {
    // There is no default case, so a compiler that warns of unhandled enumerators points here when
    // a ValueType is added. The empty return after the switch serves values that match no case.
    switch (entry.type) {
    case ValueType::Integer:
        if (PortStatus(entry)) {
            return "integer (`KVX7_DWORD`): the driver's event status word";
        }
        return "integer (`KVX7_DWORD`), five digits on the wire";
    case ValueType::Count:
        return "count (`KVX7_DWORD`), sign and ten digits on the wire";
    case ValueType::Decimal:
        // Any count of decimals other than 6 is described as three. Rounding comes before cutting:
        // 1.9999996 becomes 2.000000 and is sent as 2.000, while 1.9996 is unchanged by the
        // rounding and is sent as 1.999.
        return entry.decimals == 6 ? "decimal (`double`), six decimals on the wire"
                                   : "decimal (`double`), sent with three decimals (rounded at the sixth, then cut)";
    case ValueType::MemoryCopy: {
        std::string parts;
        for (const kvx7::MemoryCopyPart& part : kvx7::kMemoryCopyParts) {
            parts += (parts.empty() ? "" : ", ") + std::string(part.name);
        }
        return "memory copy: three bytes (" + parts + "): source memory, destination memory, what to copy; the block is left unchanged";
    }
    }
    return {};
}

std::string LimitsText(const Entry& entry) {
    if (PortStatus(entry)) {
        return "any 32-bit word";
    }
    std::string range;
    // Each byte of a memory copy has limits of its own, so the parts are listed by name with their
    // ranges; other rows have one range for the whole value.
    if (entry.type == ValueType::MemoryCopy) {
        for (const kvx7::MemoryCopyPart& part : kvx7::kMemoryCopyParts) {
            range += (range.empty() ? "" : ", ") + std::string(part.name) + " " + std::to_string(part.minimum) + " to " +
                     std::to_string(part.maximum);
        }
    } else {
        range = kvx7::RangeText(entry);
    }
    std::string applied;
    // Says when the limits are applied, which decides the result a caller sees: a bad value to
    // write is refused with KVX7_ERR_PARAMETER, while a bad value read back gives
    // KVX7_ERR_COMMUNICATION.
    if (entry.writable() && entry.readable()) {
        applied = "checked before a write is sent and on the value read back";
    } else if (entry.writable()) {
        applied = "checked before the write is sent";
    } else {
        applied = "checked on the value read back";
    }
    return range + ", inclusive; " + applied;
}

// "0 = ..., 1 = ..." of a row's documented values; for the memory copy, of its parts.
std::string MeaningsText(const Entry& entry) {
    // Takes a span so that it serves a whole row and a single part of a memory copy alike. No
    // meanings give an empty string, which the loop over the parts relies on.
    const auto list = [](std::span<const kvx7::ValueMeaning> meanings) {
        std::string text;
        for (const kvx7::ValueMeaning& meaning : meanings) {
            text += (text.empty() ? "" : ", ") + std::string("`") + std::to_string(meaning.value) + "` " + std::string(meaning.meaning);
        }
        return text;
    };
    if (entry.type != ValueType::MemoryCopy) {
        return list(kvx7::MeaningsOf(entry));
    }
    std::string text;
    for (const kvx7::MemoryCopyPart& part : kvx7::kMemoryCopyParts) {
        const std::string values = list(kvx7::MeaningsOf(entry, part.name));
        // Parts without documented values are skipped, so no bare name with a colon is left, and
        // the separator depends on the text so far, not on the part's position.
        if (!values.empty()) {
            text += (text.empty() ? "" : "; ") + std::string(part.name) + ": " + values;
        }
    }
    return text;
}

std::string Kvx7ctlText(const Entry& entry) {
    std::string commands;
    if (entry.readable()) {
        commands = "`get`";
    }
    if (entry.writable()) {
        // An action row still uses set, but the text says that this runs it. A row that can be
        // read and written gives "`get`, `set`", and the backup remark follows inside the same
        // brackets.
        commands += (commands.empty() ? "" : ", ") + std::string(entry.access == Access::Action ? "`set` runs it" : "`set`");
    }
    if (entry.type == ValueType::MemoryCopy) {
        commands += " with `FROM,TO,WHAT`";
    }
    if (entry.backup) {
        commands += "; `backup` and `restore` keep it";
    }
    return Quoted(entry.name()) + " (" + commands + ")";
}

// Builds the outcomes in a fixed order: success, refusal, controller error, failed exchange, no
// storage, driver status. Each text is shaped by the row's access, shape and type, so it promises
// only what that export can do.
std::vector<Outcome> ResultsOf(const Entry& entry) {
    std::vector<Outcome> results;
    // Returns early because the driver is asked directly: there is no exchange, so the controller,
    // communication and memory results below cannot occur.
    if (PortStatus(entry)) {
        results.push_back({Code(KVX7_OK), "`*lpStatus` holds the event status word"});
        results.push_back({Code(KVX7_ERR_PARAMETER), "refused before the driver is called: a null `lpStatus`"});
        results.push_back({std::string(kDriverStatus), "`FT_GetStatus` failed: its `FT_STATUS`, unchanged; `*lpStatus` is not written"});
        return results;
    }
    const bool copy = entry.type == ValueType::MemoryCopy;
    if (copy) {
        results.push_back({Code(KVX7_OK), "all three writes were acknowledged"});
    } else if (entry.readable()) {
        results.push_back({Code(KVX7_OK), entry.writable() ? "a read's value is in `*lpData`; a write was acknowledged" : "the value is in `*lpData`"});
    } else {
        results.push_back({Code(KVX7_OK), "the controller acknowledged the write"});
    }

    // What is refused before anything is sent.
    std::vector<std::string> refusals;
    // A row without a target has no selector argument to refuse, and the unchecked exports send
    // theirs on, which NoteOf explains.
    if (entry.target != TargetKind::None && !SelectorUnchecked(entry)) {
        refusals.push_back("`" + SelectorName(entry) + "` above 1 (the port is not touched)");
    }
    // SelectorWriteValue passes its value by value, so it has no pointer that could be null.
    if (!std::holds_alternative<kvx7::SelectorWriteValue>(entry.shape)) {
        refusals.push_back("a null `lpData`");
    }
    if (TakesDirection(entry)) {
        // The order of the tests matters: a row that cannot be read accepts only 1, one that
        // cannot be written only 0, and one that can do both accepts either.
        refusals.push_back(!entry.readable()   ? "`dwRW` other than 1 (it can only be written)"
                           : !entry.writable() ? "`dwRW` other than 0 (it can only be read)"
                                               : "`dwRW` above 1");
    }
    // Each byte is checked just before its own write, not all three at the start. If the second
    // byte is out of range, the first write has already taken effect, unlike the other rows, where
    // a refusal means nothing was sent.
    if (copy) {
        refusals.push_back("a byte outside its limits, found when its own write comes: that write is not sent, and the writes before "
                           "it were sent and stay in effect");
    } else if (entry.writable()) {
        // Only a double can hold something that is not a number, so only decimal rows mention it.
        refusals.push_back(entry.type == ValueType::Decimal ? "a value to write that is not a number or lies outside the limits"
                                                            : "a value to write outside the limits");
    }
    std::string refused = "refused before it is sent: ";
    // The list is never empty: SelectorWriteValue always adds the dwRW refusal, and every other
    // shape that gets this far adds the null lpData.
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        refused += (i == 0 ? "" : "; ") + refusals[i];
    }
    results.push_back({Code(KVX7_ERR_PARAMETER), refused});

    results.push_back({Code(KVX7_ERR_CONTROLLER), copy ? "the controller answered one of the writes with an error reply; the writes before it stay in "
                                                         "effect and `KVX7_GetLastError` gives the controller's code"
                                                       : "the controller answered with an error reply; `KVX7_GetLastError` gives its code"});
    // The bracket opened in this text is left open on purpose; each branch below closes it.
    // Readable rows first add the reply's data to the bracket, then the out-of-range value, which
    // is reported as a failure although the caller's variable has been written.
    std::string line = "the request was not written whole, no reply byte came within the read timeout, or the reply was not a "
                       "well-formed normal reply (header, length, BCC or `**`";
    if (entry.readable()) {
        line += ", data); or the value read back lies outside the limits (it is stored in `*lpData` all the same)";
    } else {
        line += ")";
    }
    results.push_back({Code(KVX7_ERR_COMMUNICATION), line});
    results.push_back({Code(KVX7_ERR_MEMORY), "no storage for the reply"});
    results.push_back({std::string(kDriverStatus), "`FT_Write` or `FT_Read` failed: its `FT_STATUS`, unchanged"});
    return results;
}

// Gives at most one note: the first test that matches wins, so the more particular cases stand
// before the general ones. Most facts already have a field of their own, and an empty note means
// there is nothing to add.
std::string NoteOf(const Entry& entry) {
    if (SelectorUnchecked(entry)) {
        return "`dwOutNo` is passed on unchecked: the UnitCode is `'3'` + `dwOutNo`, so 2 and above reach the controller as other "
               "characters, and the result is whatever its reply gives.";
    }
    if (entry.type == ValueType::MemoryCopy) {
        return "Three writes in turn (from, to, what), each a complete exchange; the first that fails ends the call with its result.";
    }
    if (std::holds_alternative<kvx7::SelectorWriteValue>(entry.shape)) {
        return "The value is passed by value in `dwValue`; the only direction is 1 (write).";
    }
    // Matched by name and ahead of the shape test below, so this export keeps its own note
    // whatever its shape.
    if (entry.exportName == "KVX7_ExecBuffering") {
        return "Writing 1 starts buffering and 0 stops it.";
    }
    if (std::holds_alternative<kvx7::ActionWrite>(entry.shape)) {
        return "No direction argument: it is always a write.";
    }
    return {};
}

}  // namespace

// Makes one entry for each catalogue row, in catalogue order, and leaves beforeCatalogue false.
// The texts are copied into strings, so the entries do not depend on the catalogue's storage.
std::vector<ExportDoc> SettingExports() {
    std::vector<ExportDoc> docs;
    for (const Entry& entry : kvx7::Catalogue()) {
        ExportDoc doc;
        doc.name = std::string(entry.exportName);
        // This is the one step that can stop the tool: Declaration aborts when the header's
        // parameter names do not fit the export.
        doc.signature = DeclarationOf(entry);
        doc.family = std::string(kvx7::FamilyWord(entry.family));
        doc.shape = std::string(kvx7::ShapeWord(entry.shape));
        doc.access = AccessText(entry);
        doc.requests = RequestsText(entry);
        doc.unit = UnitText(entry);
        doc.value = ValueText(entry);
        doc.limits = LimitsText(entry);
        doc.meanings = MeaningsText(entry);
        doc.kvx7ctl = Kvx7ctlText(entry);
        doc.note = NoteOf(entry);
        doc.results = ResultsOf(entry);
        // The entry is moved to spare copying its many strings; it is not used again, as each pass
        // starts with a new one.
        docs.push_back(std::move(doc));
    }
    return docs;
}

}  // namespace reference
