/*
 * Turns settings into text and back, with the command table deciding which rows are stored, where,
 * and in what form. SaveText walks the table and writes a line for each value or run of equal
 * limit points. LoadText fills a separate Image with the defaults, passes the lines to LoadLine,
 * and replaces the caller's image only after the last line is accepted. Both sides share the
 * codecs and the row addressing, but each spells out the line layout itself, so a change to one
 * needs the same change in the other.
 */
#include "settings.h"

#include <memory>

#include "controller_model.h"

namespace kvx7::model {

namespace {

constexpr std::string_view kHeader = "kvx7-memories 1";

// '1' is slot 0, so the second output gets '3' - '1' + 1 = slot 3. System rows must not come here:
// their '0' would wrap to a huge index.
unsigned UnitSlot(const Command& row, unsigned instance) {
    return static_cast<unsigned>(FirstUnit(row.scope) - '1') + instance;
}

// The value forms of settings and states, one row each.
struct ValueCodec {
    std::size_t width;
    bool (*parse)(std::string_view, int64_t&);
    void (*append)(std::string&, int64_t);
};

bool ParseInteger(std::string_view text, int64_t& value) {
    return text.size() == wire::kIntegerWidth && wire::ParseDigits(text, value);
}
void AppendInteger(std::string& out, int64_t value) { wire::AppendDigits(out, value, static_cast<int>(wire::kIntegerWidth)); }

// Indexed by the numeric value of Form, so the rows must keep that enum's order; CodecOf does not
// check the index.
constexpr std::array<ValueCodec, 3> kCodecs = {{
    {wire::kIntegerWidth, ParseInteger, AppendInteger},
    {wire::kDecimalWidth, wire::ParseDecimal, wire::AppendDecimal},
    {wire::kCountWidth, wire::ParseCount, wire::AppendCount},
}};

const ValueCodec& CodecOf(Form form) { return kCodecs[static_cast<std::size_t>(form)]; }

// Splits text at single spaces into exactly fields.size() words.
template <std::size_t N>
bool Split(std::string_view text, std::array<std::string_view, N>& fields) {
    // Each word but the last ends at the next space, and the last takes the rest, which must hold
    // no space. A doubled, leading or trailing space therefore fails, as an empty word or as a
    // space left over.
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t space = i + 1 < N ? text.find(' ') : std::string_view::npos;
        if (i + 1 < N && space == std::string_view::npos) {
            return false;
        }
        fields[i] = text.substr(0, space);
        if (fields[i].empty()) {
            return false;
        }
        text = i + 1 < N ? text.substr(space + 1) : std::string_view();
    }
    return fields[N - 1].find(' ') == std::string_view::npos;
}

// The width counts leading zeros, so "3" fails where "03" is due. value may be overwritten even
// when the range check fails.
bool ParseNumber(std::string_view text, std::size_t width, int64_t min, int64_t max, int64_t& value) {
    return text.size() == width && wire::ParseDigits(text, value) && value >= min && value <= max;
}

// The stored setting named by its read code, if it belongs to the scope.
const Command* StoredSetting(std::string_view code, Scope scope) {
    if (code.size() != 3 || code[0] != 'R') {
        return nullptr;
    }
    const Command* row = FindCommand(code[1], code[2]);
    // The scope must match the kind of line, or the value would land in a place that belongs to
    // another unit.
    return row != nullptr && IsStoredSetting(*row) && row->scope == scope ? row : nullptr;
}

// Applies one line to image, which must already be reset, because limit lines write into vectors
// that ResetLimits has sized. Lines may come in any order, and a repeated setting takes the last
// value.
bool LoadLine(std::string_view line, Image& image) {
    const std::string_view keyword = line.substr(0, line.find(' '));
    int64_t number = 0;
    int64_t value = 0;
    if (keyword == "active") {
        std::array<std::string_view, 2> f;
        if (!Split(line, f) || !ParseNumber(f[1], 2, 0, kMemoryCount - 1, number)) {
            return false;
        }
        image.active = static_cast<unsigned>(number);
        return true;
    }
    if (keyword == "system") {
        std::array<std::string_view, 3> f;
        const Command* row = Split(line, f) ? StoredSetting(f[1], Scope::System) : nullptr;
        if (row == nullptr || ParseValue(*row, f[2], value) != 0) {
            return false;
        }
        image.system[RowIndex(*row)] = value;
        return true;
    }
    if (keyword == "limit") {
        std::array<std::string_view, 5> f;
        int64_t first = 0;
        int64_t last = 0;
        if (!Split(line, f) || f[1].size() != 3 || f[1][0] != 'R') {
            return false;
        }
        const Command* row = FindCommand(f[1][1], f[1][2]);
        // Passing first as the minimum for last makes a reversed range fail.
        if (row == nullptr || row->form != Form::LimitData || !ParseNumber(f[2], 5, 1, kLimitPoints, first) ||
            !ParseNumber(f[3], 5, first, kLimitPoints, last) || !wire::ParseDecimal(f[4], value)) {
            return false;
        }
        std::vector<int32_t>& limit = image.limits[row->arg];
        for (int64_t point = first; point <= last; ++point) {
            // Points count from 1 in the text and from 0 in the vector. The cast loses nothing,
            // since a decimal text reaches at most 999999999 in magnitude.
            limit[static_cast<std::size_t>(point - 1)] = static_cast<int32_t>(value);
        }
        return true;
    }
    if (keyword == "memory") {
        std::array<std::string_view, 5> f;
        if (!Split(line, f) || !ParseNumber(f[1], 2, 0, kMemoryCount - 1, number) || f[2].size() != 1) {
            return false;
        }
        const char unit = f[2][0];
        const Scope scope = unit <= '2' ? Scope::Head : unit <= '4' ? Scope::Output : Scope::Common;
        // The unit is checked only here; for other characters the scope chosen above goes unused.
        // Unit '4' gives Scope::Output and, below, instance '4' - '3' = 1.
        const Command* row = unit >= '1' && unit <= '5' ? StoredSetting(f[3], scope) : nullptr;
        if (row == nullptr || ParseValue(*row, f[4], value) != 0) {
            return false;
        }
        ValueIn(image.memories[static_cast<std::size_t>(number)], *row, static_cast<unsigned>(unit - FirstUnit(scope))) = value;
        return true;
    }
    return false;
}

}  // namespace

// Clears everything first, so that places whose row does not belong to the unit hold zero, then
// sets the initial value in each instance of a stored row's scope.
void ResetMemory(Memory& memory) {
    for (Values& values : memory.units) {
        values.fill(0);
    }
    for (const Command& row : kCommands) {
        if (IsStoredSetting(row) && row.scope != Scope::System) {
            for (unsigned i = 0; i < Instances(row.scope); ++i) {
                ValueIn(memory, row, i) = row.initial;
            }
        }
    }
}

void ResetSystem(Image& image) {
    image.system.fill(0);
    for (const Command& row : kCommands) {
        if (IsStoredSetting(row) && row.scope == Scope::System) {
            image.system[RowIndex(row)] = row.initial;
        }
    }
}

void ResetLimits(Image& image) {
    for (unsigned i = 0; i < kLimitCount; ++i) {
        image.limits[i].assign(kLimitPoints, kLimitDefaults[i]);
    }
}

void ResetImage(Image& image) {
    for (Memory& memory : image.memories) {
        ResetMemory(memory);
    }
    ResetSystem(image);
    ResetLimits(image);
    image.active = 0;
}

// row must refer to the element inside kCommands: RowIndex subtracts addresses, so a copy of a row
// would give a meaningless place.
int64_t& ValueIn(Memory& memory, const Command& row, unsigned instance) {
    return memory.units[UnitSlot(row, instance)][RowIndex(row)];
}

int64_t ValueIn(const Memory& memory, const Command& row, unsigned instance) {
    return memory.units[UnitSlot(row, instance)][RowIndex(row)];
}

// Returns 0 or an error code, and writes value only on success. The limits apply before decimals
// are dropped: with threeDecimals, -1234567 is checked as it is and then stored as -1234567 + 567
// = -1234000.
uint8_t ParseValue(const Command& row, std::string_view text, int64_t& value) {
    int64_t parsed = 0;
    if (!CodecOf(row.form).parse(text, parsed)) {
        return kErrorMalformedData;
    }
    if (parsed < row.minimum || parsed > row.maximum) {
        return kErrorOutOfRange;
    }
    // Decimals four to six are dropped, not rounded (the value moves toward zero).
    value = row.threeDecimals ? parsed - parsed % 1000 : parsed;
    return 0;
}

void AppendValue(std::string& out, Form form, int64_t value) { CodecOf(form).append(out, value); }

std::string SaveText(const Image& image) {
    std::string text;
    text.reserve(64 * 1024);
    text.append(kHeader).append("\nactive ");
    wire::AppendDigits(text, image.active, 2);
    text += '\n';
    for (const Command& row : kCommands) {
        if (IsStoredSetting(row) && row.scope == Scope::System) {
            text.append("system ").append(row.read).append(" ");
            AppendValue(text, row.form, image.system[RowIndex(row)]);
            text += '\n';
        }
    }
    // Limit data as runs of equal values, so that uniform limits take one line.
    for (const Command& row : kCommands) {
        if (row.form != Form::LimitData) {
            continue;
        }
        const std::vector<int32_t>& limit = image.limits[row.arg];
        // Points 7, 7, 9, 9, 9 give the runs 1 to 2 and 3 to 5; first then jumps past the run just
        // written.
        for (std::size_t first = 0; first < limit.size();) {
            std::size_t last = first;
            while (last + 1 < limit.size() && limit[last + 1] == limit[first]) {
                ++last;
            }
            text.append("limit ").append(row.read).append(" ");
            wire::AppendDigits(text, static_cast<int64_t>(first + 1), 5);
            text += ' ';
            wire::AppendDigits(text, static_cast<int64_t>(last + 1), 5);
            text += ' ';
            wire::AppendDecimal(text, limit[first]);
            text += '\n';
            first = last + 1;
        }
    }
    for (unsigned m = 0; m < kMemoryCount; ++m) {
        for (const Command& row : kCommands) {
            if (!IsStoredSetting(row) || row.scope == Scope::System) {
                continue;
            }
            for (unsigned i = 0; i < Instances(row.scope); ++i) {
                text.append("memory ");
                wire::AppendDigits(text, m, 2);
                text += ' ';
                text += static_cast<char>(FirstUnit(row.scope) + i);
                text.append(" ").append(row.read).append(" ");
                AppendValue(text, row.form, ValueIn(image.memories[m], row, i));
                text += '\n';
            }
        }
    }
    return text;
}

bool LoadText(std::string_view text, Image& image) {
    // Built apart, so that a failure leaves the caller's image untouched. The reset gives settings
    // that the text leaves out their initial values.
    auto loaded = std::make_unique<Image>();
    ResetImage(*loaded);
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);  // a file that passed through a Windows editor
        }
        if (first) {
            // The header must be the very first line; blank lines and '#' lines are passed over
            // only after it.
            if (line != kHeader) {
                return false;
            }
            first = false;
        } else if (!line.empty() && line[0] != '#' && !LoadLine(line, *loaded)) {
            return false;
        }
    }
    // Still set only when the text was empty.
    if (first) {
        return false;
    }
    image = std::move(*loaded);
    return true;
}

}  // namespace kvx7::model
