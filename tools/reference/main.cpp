// kvx7-reference: prints docs/reference.md, the reference of every export, from the settings
// catalogue and the table of the other exports. scripts/generate-docs writes the file; the
// test reference_current fails while the checked-in copy differs from what this prints.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "reference.h"

namespace {

using reference::ExportDoc;

struct Section {
    std::string_view family;  // the key the entries carry
    std::string_view title;
    std::string_view intro;
};

// The families in the order of the header.
constexpr Section kSections[] = {
    {"last-result", "The last result",
     "Every export other than `KVX7_GetLastError` clears the last result on entry and stores its own result there before "
     "returning it, for the process and for the calling thread; `KVX7_GetLastError` reads it back with the controller's error "
     "code of that call."},
    {"link", "Link: discovery and connection",
     "These call the driver directly; no command is exchanged with the controller, and a failure returns the driver's `FT_STATUS` "
     "unchanged. The list is the driver's: entries 0 to count - 1, in the same order for `KVX7_GetSerialNumber` and "
     "`KVX7_OpenByIndex`. There is no initialisation or teardown call: count, open, use and close. `KVX7_GetCount`, "
     "`KVX7_GetSerialNumber`, `KVX7_Open` and `KVX7_OpenByIndex` use no open handle."},
    {"head", "Sensor heads",
     "Settings of sensor head A or B. `dwHeadNo` 0 is head A (UnitCode `'1'`), 1 head B (`'2'`); above 1 the call returns "
     "`KVX7_ERR_PARAMETER` without touching the port. What a value selects is the controller's; the library applies the limits."},
    {"output", "Outputs",
     "Settings of OUT1 or OUT2. `dwOutNo` 0 is OUT1 (UnitCode `'3'`), 1 OUT2 (`'4'`); above 1 the call returns "
     "`KVX7_ERR_PARAMETER` without touching the port."},
    {"state", "Measured values and states",
     "The measured value and the states of one output, always read, and both outputs' values and states in one request."},
    {"common", "Common settings", "Settings common to both outputs, UnitCode `'5'`; no selector."},
    {"system", "System settings", "Settings of the controller as a whole, UnitCode `'0'`; no selector."},
    {"memory", "Setting memories",
     "The setting memories 0 to 15: the active memory, copy, initialise and save, and the copy of the output configuration; "
     "UnitCode `'0'`."},
    {"maintenance", "Maintenance", "Raw port access outside the command protocol, and the library file's own version."},
    {"buffering", "Buffering",
     "Buffering settings, start and stop, status and counts, the per-point limit data and the three buffered data reads."},
};

// A heading's anchor as Markdown renderers make it: lower case, punctuation dropped, spaces to '-'.
std::string Anchor(std::string_view title) {
    std::string anchor;
    for (const char c : title) {
        if (c >= 'A' && c <= 'Z') {
            anchor += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            anchor += c;
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

void Field(std::string& out, std::string_view label, const std::string& text) {
    if (!text.empty()) {
        out += "- " + std::string(label) + ": " + text + "\n";
    }
}

std::string Entry(const ExportDoc& doc) {
    std::string out = "### `" + doc.name + "`\n\n```c\n" + doc.signature + "\n```\n\n";
    Field(out, "Family", "`" + doc.family + "`; shape `" + doc.shape + "`" + (doc.access.empty() ? "" : "; " + doc.access));
    Field(out, "Request codes", doc.requests);
    Field(out, "UnitCode", doc.unit);
    Field(out, "Value", doc.value);
    Field(out, "Limits", doc.limits);
    Field(out, "Values", doc.meanings);
    Field(out, "kvx7ctl", doc.kvx7ctl);
    out += "- Results:\n";
    for (const reference::Outcome& outcome : doc.results) {
        out += "  - " + outcome.result + ": " + outcome.when + "\n";
    }
    if (!doc.note.empty()) {
        out += "\n" + doc.note + "\n";
    }
    return out + "\n";
}

// The entries of one family: the other exports marked to come first, the catalogue's rows, then
// the remaining other exports.
std::vector<const ExportDoc*> FamilyEntries(std::string_view family, const std::vector<ExportDoc>& settings,
                                            const std::vector<ExportDoc>& others) {
    std::vector<const ExportDoc*> entries;
    for (const ExportDoc& doc : others) {
        if (doc.family == family && doc.beforeCatalogue) {
            entries.push_back(&doc);
        }
    }
    for (const ExportDoc& doc : settings) {
        if (doc.family == family) {
            entries.push_back(&doc);
        }
    }
    for (const ExportDoc& doc : others) {
        if (doc.family == family && !doc.beforeCatalogue) {
            entries.push_back(&doc);
        }
    }
    return entries;
}

constexpr std::string_view kReading =
    "## Reading an entry\n\n"
    "- Family and shape: the group the export belongs to and its argument shape. `ftHandle` is the handle from `KVX7_Open` or "
    "`KVX7_OpenByIndex`, owned by the caller; `dwHeadNo` 0 is head A and 1 head B, `dwOutNo` 0 OUT1 and 1 OUT2; `dwRW` 0 reads "
    "and 1 writes; `lpData` is the value, read from on a write and written to on a read; `bBcc` nonzero puts a block check code "
    "in the request and requires a matching one in the reply, zero puts `**` in both.\n"
    "- Request codes: the three-letter command codes of the request the export sends; UnitCode: the character at byte 7 of that "
    "request, which addresses the part of the controller.\n"
    "- Values: what each value selects, where the controller documents it (the catalogue's meanings; `kvx7ctl settings` "
    "shows them too); the other values are the controller's.\n"
    "- Value and Limits: the value's type and its inclusive limits, applied to a value before it is written (nothing is sent "
    "when it is outside) and to a value read back.\n"
    "- kvx7ctl: the command-line tool's name for the setting or the command that uses the export.\n"
    "- Results: every result the export can give and when; a driver status is explained under [Driver statuses](#driver-statuses), "
    "and the numbers both the library and the driver use under "
    "[Numbers that are also driver statuses](#numbers-that-are-also-driver-statuses).\n\n"
    "One call at a time per handle: calls on one handle must not overlap, since every exchange purges the port and takes the "
    "next reply as its own. Calls on different handles may run at the same time.\n\n"
    "A late reply is never taken for a later request's: after an exchange that failed once its request was written, the next "
    "exchange on that handle lets the line go quiet before it sends (nothing for 50 ms, at most 2 s) and drops a reply that is "
    "followed at once by another, so it returns its own value or `KVX7_ERR_COMMUNICATION`. An exchange after a good one waits "
    "for nothing more.\n\n";

}  // namespace

int main() {
    const std::vector<ExportDoc> settings = reference::SettingExports();
    const std::vector<ExportDoc> others = reference::OtherExports();
    const std::size_t total = settings.size() + others.size();

    std::string out = "# Reference of the library's exports\n\n";
    out += "<!-- Generated by kvx7-reference (tools/reference) from the settings catalogue and the export list; do not edit. "
           "Run scripts/generate-docs after changing either. -->\n\n";
    out += "The library exports " + std::to_string(total) +
           " functions, declared in `include/KVX7_DLL64.h`. Each entry below gives the export's declaration, family, argument "
           "shape, request codes, UnitCode, value type, limits, its name in kvx7ctl and the results it can give. The result codes "
           "and the driver's statuses follow, with what each means to a caller and what to do about it.\n\n";
    out += "## Contents\n\n";
    for (const Section& section : kSections) {
        const std::size_t count = FamilyEntries(section.family, settings, others).size();
        out += "- [" + std::string(section.title) + "](#" + Anchor(section.title) + "): " + std::to_string(count) +
               (count == 1 ? " export\n" : " exports\n");
    }
    out += "- [Result codes](#result-codes)\n";
    out += "- [Numbers that are also driver statuses](#numbers-that-are-also-driver-statuses)\n";
    out += "- [Driver statuses](#driver-statuses)\n\n";
    out += kReading;

    std::size_t written = 0;
    for (const Section& section : kSections) {
        out += "## " + std::string(section.title) + "\n\n" + std::string(section.intro) + "\n\n";
        for (const ExportDoc* doc : FamilyEntries(section.family, settings, others)) {
            out += Entry(*doc);
            ++written;
        }
    }
    if (written != total) {
        std::fprintf(stderr, "kvx7-reference: %zu of %zu exports belong to no section\n", total - written, total);
        return 1;
    }
    out += reference::ResultSections();
    std::cout << out;
    return std::cout.good() ? 0 : 1;
}
