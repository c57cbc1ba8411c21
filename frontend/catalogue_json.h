// The catalogue as data, for whatever cannot include the C++ catalogue: docs/catalogue.json (read
// by the Python package and the .NET binding, printed by tools/catalogue), kvx7ctl settings
// --json and kvx7-web's GET /api/v1/catalogue. One writer, so that they cannot drift apart.
// The words are the catalogue's own (FamilyWord, TargetWord, AccessWord, ValueTypeWord,
// ShapeWord).
#ifndef KVX7_FRONTEND_CATALOGUE_JSON_H
#define KVX7_FRONTEND_CATALOGUE_JSON_H

#include <cstdint>
#include <span>
#include <string>

#include "json_reading.h"
#include "kvx7/catalogue.hpp"
#include "kvx7/values.hpp"

namespace kvx7front {

// The document's name and the version of its fields; a reader checks both.
inline constexpr const char* kCatalogueFormat = "kvx7-catalogue";
inline constexpr int kCatalogueVersion = 2;

// A limit as a JSON number: whole numbers as integers, decimals rounded to the millionth.
inline Json LimitJson(const kvx7::Entry& entry, double limit) {
    if (entry.type == kvx7::ValueType::Decimal) {
        return static_cast<double>(kvx7::ToMillionths(limit)) / 1e6;
    }
    return static_cast<uint64_t>(limit);
}

// "values": {"0": "automatic", ...}, only where the controller documents what values mean.
inline void AddMeanings(Json& json, std::span<const kvx7::ValueMeaning> meanings) {
    if (meanings.empty()) {
        return;
    }
    json["values"] = Json::object();
    for (const kvx7::ValueMeaning& meaning : meanings) {
        json["values"][std::to_string(meaning.value)] = meaning.meaning;
    }
}

// One catalogue row as data.
inline Json CatalogueEntryJson(const kvx7::Entry& entry) {
    Json row = {{"name", entry.name()},
                {"export", entry.exportName},
                {"family", kvx7::FamilyWord(entry.family)},
                {"shape", kvx7::ShapeWord(entry.shape)},
                {"target", kvx7::TargetWord(entry.target)},
                {"targets", Json::array()},
                {"access", kvx7::AccessWord(entry.access)},
                {"type", kvx7::ValueTypeWord(entry.type)}};
    if (entry.target != kvx7::TargetKind::None) {
        for (const kvx7::Target& target : kvx7::TargetsOf(entry.target)) {
            row["targets"].push_back(kvx7::TargetKey(target));
        }
    }
    if (entry.type == kvx7::ValueType::Decimal) {
        row["decimals"] = entry.decimals;
    }
    if (entry.type == kvx7::ValueType::MemoryCopy) {
        row["parts"] = Json::array();
        for (const kvx7::MemoryCopyPart& part : kvx7::kMemoryCopyParts) {
            Json partJson = {{"name", part.name}, {"min", part.minimum}, {"max", part.maximum}};
            AddMeanings(partJson, kvx7::MeaningsOf(entry, part.name));
            row["parts"].push_back(std::move(partJson));
        }
    } else {
        row["min"] = LimitJson(entry, entry.minimum);
        row["max"] = LimitJson(entry, entry.maximum);
        AddMeanings(row, kvx7::MeaningsOf(entry));
    }
    row["backup"] = entry.backup;
    const auto code = [](std::string_view text) { return text.empty() ? Json() : Json(text); };
    row["read-code"] = code(entry.readCode);
    row["write-code"] = code(entry.writeCode);
    row["unit-code"] = entry.unit == '\0' ? Json() : Json(std::string(1, entry.unit));
    return row;
}

// The whole document, every row in the catalogue's order.
inline Json CatalogueJson() {
    Json json = {{"format", kCatalogueFormat}, {"version", kCatalogueVersion}, {"entries", Json::array()}};
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        json["entries"].push_back(CatalogueEntryJson(entry));
    }
    return json;
}

// The document as docs/catalogue.json holds it: indented by two, a newline at the end.
inline std::string CatalogueText() { return CatalogueJson().dump(2) + "\n"; }

}  // namespace kvx7front

#endif  // KVX7_FRONTEND_CATALOGUE_JSON_H
