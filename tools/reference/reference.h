// kvx7-reference: the export reference, written from the settings catalogue and a small table of
// the exports that are not settings.
#ifndef KVX7_REFERENCE_H
#define KVX7_REFERENCE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "KVX7_DLL64.h"
#include "export_parameters.h"

namespace reference {

// One result an export can give, and when.
struct Outcome {
    std::string result;  // "`KVX7_ERR_PARAMETER` (5)", "a driver status"
    std::string when;
};

// Everything the reference says about one export.
struct ExportDoc {
    std::string name;       // "KVX7_OutSpan"
    std::string signature;  // its C declaration, built from the export's own type
    std::string family;     // section key: "head", "link", "maintenance", ...
    std::string shape;      // argument shape word
    std::string access;     // "read-write", "read", ... (empty: not a setting)
    std::string requests;   // request codes
    std::string unit;       // UnitCode
    std::string value;      // value type
    std::string limits;
    std::string meanings;  // what the values select, where the controller documents it
    std::string kvx7ctl;
    std::string note;  // anything a caller must know beyond the fields; may be empty
    std::vector<Outcome> results;
    bool beforeCatalogue = false;  // listed before the catalogue's rows of its family
};

// ---- Declarations from the export's own type ----------------------------------------------------
template <typename T>
constexpr std::string_view TypeText();
template <>
constexpr std::string_view TypeText<KVX7_DWORD>() { return "KVX7_DWORD"; }
template <>
constexpr std::string_view TypeText<KVX7_DWORD*>() { return "KVX7_DWORD *"; }
template <>
constexpr std::string_view TypeText<int32_t*>() { return "int32_t *"; }
template <>
constexpr std::string_view TypeText<double*>() { return "double *"; }
template <>
constexpr std::string_view TypeText<char*>() { return "char *"; }
template <>
constexpr std::string_view TypeText<const char*>() { return "const char *"; }
template <>
constexpr std::string_view TypeText<unsigned char>() { return "unsigned char"; }
template <>
constexpr std::string_view TypeText<unsigned char*>() { return "unsigned char *"; }
template <>
constexpr std::string_view TypeText<void*>() { return "void *"; }  // FT_HANDLE too: see Declaration
template <>
constexpr std::string_view TypeText<FT_HANDLE*>() { return "FT_HANDLE *"; }
template <>
constexpr std::string_view TypeText<BufferDataBlock*>() { return "BufferDataBlock *"; }
template <>
constexpr std::string_view TypeText<BufferLimitBlock*>() { return "BufferLimitBlock *"; }
template <>
constexpr std::string_view TypeText<MaintenanceDevice*>() { return "MaintenanceDevice *"; }
template <>
constexpr std::string_view TypeText<MaintenanceRequest*>() { return "MaintenanceRequest *"; }

// "KVX7_DWORD KVX7_Close(FT_HANDLE ftHandle);": the types come from the export's address, so a
// declaration cannot drift from the header; only the parameter names are written by hand, one
// for each parameter. FT_HANDLE is a void pointer, told apart by its name ftHandle.
template <typename... Args>
std::string Declaration(std::string_view name, KVX7_DWORD (*)(Args...), const std::array<std::string_view, sizeof...(Args)>& parameters) {
    const std::array<std::string_view, sizeof...(Args)> types{TypeText<Args>()...};
    std::string text = "KVX7_DWORD " + std::string(name) + "(";
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::string_view type = parameters[i] == "ftHandle" ? std::string_view("FT_HANDLE") : types[i];
        text += (i > 0 ? ", " : "") + std::string(type) + (type.ends_with('*') ? "" : " ") + std::string(parameters[i]);
    }
    return text + ");";
}

// The declaration with the header's parameter names (export_parameters.h, written from
// tools/exports/exports.json); the types still come from the export's address. A name list of
// another length than the export's parameters stops the tool: the reference would be wrong.
template <typename... Args>
std::string Declaration(std::string_view name, KVX7_DWORD (*call)(Args...)) {
    std::array<std::string_view, sizeof...(Args)> names{};
    for (const ExportParameters& entry : kExportParameters) {
        if (entry.name != name) {
            continue;
        }
        std::string_view rest = entry.parameters;
        std::size_t count = 0;
        while (!rest.empty() && count < names.size()) {
            const std::size_t comma = rest.find(", ");
            names[count++] = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
        }
        if (count == names.size() && rest.empty()) {
            return Declaration(name, call, names);
        }
    }
    std::fprintf(stderr, "kvx7-reference: no parameter names of %.*s for its %zu parameters\n", static_cast<int>(name.size()),
                 name.data(), names.size());
    std::abort();
}

// ---- Results ------------------------------------------------------------------------------------
// "KVX7_ERR_CONTROLLER": a library result by the name kvx7::ResultName gives it.
std::string LibraryName(uint32_t result);
// "`KVX7_ERR_CONTROLLER` (4)".
std::string Code(uint32_t result);
// The label of the results that are driver statuses.
inline constexpr std::string_view kDriverStatus = "a driver status";

// The setting and state exports, from the catalogue.
std::vector<ExportDoc> SettingExports();
// The exports that are not in the catalogue: link, last result, multi-value reads, maintenance,
// limit data and buffered data reads.
std::vector<ExportDoc> OtherExports();

// The sections on result codes and driver statuses.
std::string ResultSections();

}  // namespace reference

#endif  // KVX7_REFERENCE_H
