/*
 * Turns setting values into JSON and display text, and builds the message for a name that matches
 * no setting. Decimals pass through whole millionths on the way to either form, and the rounding
 * note compares in that same unit, so all three agree on what a value is. The name message runs
 * the edit distance over the whole catalogue and keeps the closest candidates. Nothing is kept
 * between calls.
 */
#include "values.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kvx7ctl {
namespace {

using kvx7::Entry;
using kvx7::Value;
using kvx7::ValueType;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Levenshtein distance, letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row serves for the whole table, so the cell up and to the left is saved here before
        // it is overwritten.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The cheapest of dropping a letter of a, inserting one of b, or substituting, which
            // is free when the letters match: "spam" to "span" costs 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

Json ValueToJson(const Value& value) {
    if (const auto* integer = std::get_if<uint32_t>(&value)) {
        return *integer;
    }
    if (const auto* decimal = std::get_if<double>(&value)) {
        return static_cast<double>(kvx7::ToMillionths(*decimal)) / 1e6;
    }
    const auto& bytes = std::get<kvx7::MemoryCopyBytes>(value);
    return Json::array({bytes[0], bytes[1], bytes[2]});
}

std::string KindWord(const Entry& entry) {
    switch (entry.type) {
    case ValueType::Integer:
    case ValueType::Count:
        break;
    case ValueType::Decimal:
        return entry.decimals == 6 ? "decimal" : "decimal(" + std::to_string(entry.decimals) + ")";
    case ValueType::MemoryCopy:
        return "memory copy";
    }
    return std::string(kvx7::ValueTypeWord(entry.type));
}

std::string SettingText(const Entry& entry, const Value& value) {
    const auto* decimal = std::get_if<double>(&value);
    // Six decimals leave nothing to cut, and a negative count would make the resize below eat into
    // the whole part.
    if (decimal == nullptr || entry.type != ValueType::Decimal || entry.decimals >= 6 || entry.decimals < 0) {
        return kvx7::ValueText(value);
    }
    // Rounded to the decimals kept, then the digits beyond them dropped: "1.234", not "1.234000".
    int64_t step = 1;
    for (int i = entry.decimals; i < 6; ++i) {
        step *= 10;
    }
    const int64_t millionths = kvx7::ToMillionths(*decimal);
    // Halves round away from zero, since the division truncates. With 3 decimals step is 1000:
    // 1234500 becomes 1235000, shown as "1.235".
    const int64_t kept = (millionths >= 0 ? millionths + step / 2 : millionths - step / 2) / step * step;
    std::string text = kvx7::FormatMillionths(kept);
    text.resize(text.size() - static_cast<std::size_t>(6 - entry.decimals));
    // A row with 0 decimals loses all six digits and is left with a bare point.
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::optional<std::string> RoundingNote(const Entry& entry, std::string_view given, const Value& held) {
    const auto* decimal = std::get_if<double>(&held);
    const std::optional<double> number = kvx7front::ParseDecimal(given);
    if (decimal == nullptr || !number || entry.type != ValueType::Decimal) {
        return std::nullopt;
    }
    // The given number in millionths, unrounded, against what the controller holds: any
    // difference is the decimals the row does not keep.
    if (std::fabs(*number * 1e6 - static_cast<double>(kvx7::ToMillionths(*decimal))) < 1e-3) {
        // The tolerance absorbs floating-point error from the multiplication. Given 1.2345678 and
        // held 1.235, the sides are 1234567.8 and 1235000, so a note follows.
        return std::nullopt;
    }
    return "rounded from " + std::string(given);
}

std::string NoSettingText(std::string_view name) {
    // Close enough to be a typo: at most a third of the name's letters, and at most three.
    const std::size_t allowed = std::clamp<std::size_t>(name.size() / 3, 1, 3);
    const bool exportForm = name.starts_with("KVX7_") || name.starts_with("kvx7_");
    // Starting one past the limit means only distances within it can enter the list.
    std::size_t best = allowed + 1;
    std::vector<std::string_view> nearest;
    for (const Entry& entry : kvx7::Catalogue()) {
        const std::string_view candidate = exportForm ? entry.exportName : entry.name();
        const std::size_t distance = EditDistance(name, candidate);
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best) {
            nearest.push_back(candidate);
        }
    }
    std::string text = "no setting " + Quoted(name);
    // More than three equally near names are treated like none.
    if (nearest.empty() || nearest.size() > 3) {
        return text + " (kvx7ctl settings lists them)";
    }
    text += "; did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + Quoted(nearest[i]);
    }
    return text + "?";
}

}  // namespace kvx7ctl
