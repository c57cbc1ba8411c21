#!/usr/bin/python3
"""Writes every checked-in copy of the export list and the catalogue rows from exports.json.

exports.json states each export once: its name, header group, argument shape (or C parameters),
command table and position, codes, limits, UnitCode and catalogue row. This program writes the
parts between the BEGIN and END lines of the files in TARGETS (everything outside them is
hand-written and left as it is) and the two files that are generated whole (the .def file and
the expected export list), and the number of exports where prose states it. With --check nothing
is written: the exit status is 1 and the stale files are named while any of it differs from what
this program writes.

Standard library only: it runs on Debian's /usr/bin/python3, and the library's build needs none
of it (the output is checked in).
"""

import json
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from generated_parts import GenerationError, Refresh, check_flag, markers, replaced_parts  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SOURCE = "tools/exports/exports.json"
BEGIN, END = markers(SOURCE, "tools/exports/generate.py")

# The library's four command tables: their C++ names, row types and the fields of a row.
TABLES = {
    "Int": ("IntCommandTable", "IntCommandRow"),
    "Real": ("RealCommandTable", "RealCommandRow"),
    "Long": ("LongCommandTable", "LongCommandRow"),
    "Multi": ("MultiValueTable", "MultiValueRow"),
}
ENGINES = {"Int": "IntSetting", "Real": "RealSetting", "Long": "LongSetting"}
UNITS = {"1": "kHeadUnits", "3": "kOutputUnits", "5": "kCommonUnit", "0": "kSystemUnit"}

# The argument shapes of the setting exports: the C parameters ({selector}: dwHeadNo or dwOutNo,
# {type}: the value's type), the binding macro (None: written by hand), the catalogue's shape maker
# and the ctypes alias of low.py for each value type.
SHAPES = {
    "selector-rw": ("FT_HANDLE ftHandle, KVX7_DWORD {selector}, KVX7_DWORD dwRW, {type} *lpData, unsigned char bBcc",
                    "KVX7_SELECTOR_RW_EXPORT", "SelRW", {"KVX7_DWORD": "_SELECTOR_DWORD", "double": "_SELECTOR_DOUBLE"}),
    "selector-read": ("FT_HANDLE ftHandle, KVX7_DWORD {selector}, {type} *lpData, unsigned char bBcc",
                      "KVX7_SELECTOR_READ_EXPORT", "SelR", {"KVX7_DWORD": "_READ_DWORD", "double": "_READ_DOUBLE"}),
    "selector-write-value": ("FT_HANDLE ftHandle, KVX7_DWORD {selector}, KVX7_DWORD dwRW, KVX7_DWORD dwValue, unsigned char bBcc",
                             None, "SelWV", {"KVX7_DWORD": "_SELECTOR_VALUE"}),
    "direction": ("FT_HANDLE ftHandle, KVX7_DWORD dwRW, {type} *lpData, unsigned char bBcc",
                  "KVX7_DIRECTION_EXPORT", "DirRW", {"KVX7_DWORD": "_DIRECTION"}),
    "action": ("FT_HANDLE ftHandle, {type} *lpData, unsigned char bBcc",
               "KVX7_ACTION_EXPORT", "Act", {"KVX7_DWORD": "_ACTION"}),
}
FAMILIES = ("Head", "Output", "State", "Common", "System", "Memory", "Buffering", "Link")
ACCESSES = ("Read", "Write", "ReadWrite", "Action")

# C parameter types as P/Invoke declares them where the declaration says nothing else ("cs").
CS_TYPES = {
    "FT_HANDLE": "IntPtr",
    "KVX7_DWORD": "uint",
    "KVX7_DWORD *": "ref uint",
    "double *": "ref double",
    "unsigned char": "byte",
    "BufferLimitBlock *": "ref BufferLimitBlock",
    "BufferDataBlock *": "ref BufferDataBlock",
}

# Prose that states the number of exports; the number (the pattern's group) is written too.
COUNT_TEXTS = (
    ("README.md", r"exactly the DLL's (\d+) exports"),
    ("bindings/python/README.md", r"declares all (\d+) exports"),
    ("bindings/python/kvx7/low.py", r"with all (\d+) exports"),
    ("packaging/control.in", r"through (\d+) C functions"),
)


SourceError = GenerationError  # what a source the generator refuses raises


# ---- Reading the source ------------------------------------------------------------------------


def load():
    source = json.loads((ROOT / SOURCE).read_text(encoding="utf-8"))
    groups = {group["key"]: group for group in source["groups"]}
    exports = source["exports"]
    names = [export["name"] for export in exports]
    if len(set(names)) != len(names):
        raise SourceError("an export is named twice")
    for export in exports:
        if export["group"] not in groups:
            raise SourceError(f"{export['name']}: no group {export['group']!r}")
        if ("shape" in export) == ("params" in export):
            raise SourceError(f"{export['name']}: give a shape or C parameters, one of them")
        if "shape" in export and export["shape"] not in SHAPES:
            raise SourceError(f"{export['name']}: no shape {export['shape']!r}")
    check_tables(exports)
    check_catalogue(exports)
    return source, groups, exports


def table_rows(export):
    """The command-table rows of an export: (position, row fields, comment suffix)."""
    if "table" not in export:
        return []
    if "rows" in export:
        return [(row["position"], row, ": " + row["comment"]) for row in export["rows"]]
    return [(export["position"], export, "")]


def check_tables(exports):
    # Positions are the protocol's: every table's rows 0..n-1, each once.
    for table in TABLES:
        seen = {}
        for export in exports:
            if export.get("table") != table:
                continue
            for position, row, _ in table_rows(export):
                if position in seen:
                    raise SourceError(f"{table} row {position}: {seen[position]} and {export['name']}")
                seen[position] = export["name"]
                if row.get("read") is None and row.get("write") is None and table != "Multi":
                    raise SourceError(f"{export['name']}: a row needs a read or a write code")
                if not row["min"] <= row["max"]:
                    raise SourceError(f"{export['name']}: minimum above maximum")
        if sorted(seen) != list(range(len(seen))):
            raise SourceError(f"{table}: the positions must run from 0 without a gap")


def check_catalogue(exports):
    rows = sorted(export["catalogue"]["row"] for export in exports if "catalogue" in export)
    if rows != list(range(len(rows))):
        raise SourceError("the catalogue rows must run from 0 without a gap, each once")
    for export in exports:
        catalogue = export.get("catalogue")
        if catalogue is None:
            continue
        if catalogue["family"] not in FAMILIES or catalogue["access"] not in ACCESSES:
            raise SourceError(f"{export['name']}: unknown family or access")


# ---- Facts derived from a row --------------------------------------------------------------------


def value_type(export):
    return "double" if export.get("table") == "Real" else "KVX7_DWORD"


def selector_name(export):
    return "dwHeadNo" if export.get("unit") == "1" else "dwOutNo"


def c_params(export):
    if "params" in export:
        return export["params"]
    return SHAPES[export["shape"]][0].format(selector=selector_name(export), type=value_type(export))


def split_params(params):
    result = []
    for parameter in params.split(", "):
        match = re.fullmatch(r"(.*?)\s*(\w+)", parameter)
        result.append((match.group(1), match.group(2)))
    return result


def number(value, table):
    return repr(float(value)) if table == "Real" else str(int(value))


def header_comment(export):
    """The comment after a prototype: the limits, or the export's own words; None: no comment."""
    if "params" in export:
        return export.get("comment")
    if export.get("header_limits") is False:
        return None
    table = export["table"]
    text = f"[{number(export['min'], table)}, {number(export['max'], table)}]"
    if export.get("three_decimals"):
        text += ", 3 dec."
    return text + export.get("note", "")


def short_title(group):
    return group["title"].split(" (")[0]


def c_name(value):
    return "nullptr" if value is None else json.dumps(value)


def row_constant(export, row):
    name = export["name"][len("KVX7_"):]
    return name + row["part"].capitalize() if "part" in row else name


# ---- The library's command tables ------------------------------------------------------------------


def command_tables(source, groups, exports):
    lines = []
    titles = {
        "Int": "// Integer settings and states: five digits on the wire.",
        "Real": "// Signed decimal settings: decimal text on the wire.",
        "Long": "// Counts too large for five digits: count text on the wire.",
        "Multi": "// Both outputs in one read (UnitCode '5'): the limits are those of the decimal text itself.",
    }
    constants = []
    for table, (array, row_type) in TABLES.items():
        rows = []
        for export in exports:
            if export.get("table") == table:
                for position, row, suffix in table_rows(export):
                    rows.append((position, row, export["name"] + suffix))
                    constants.append((table, position, row_constant(export, row)))
        rows.sort(key=lambda item: item[0])
        texts = []
        for position, row, comment in rows:
            if table == "Multi":
                fields = [str(position), c_name(row["read"]), number(row["min"], "Real"), number(row["max"], "Real"),
                          "1" if row.get("with_states") else "0"]
            else:
                fields = [str(position), c_name(row.get("read")), c_name(row.get("write")), number(row["min"], table),
                          number(row["max"], table)]
                if table == "Real":
                    fields.append("1" if row.get("three_decimals") else "0")
            texts.append((position, "    {" + ", ".join(fields) + "},", comment))
        closing = {"Int": "{-1, nullptr, nullptr, 0, 0},", "Real": "{-1, nullptr, nullptr, 0.0, 0.0, 0},",
                   "Long": "{-1, nullptr, nullptr, 0, 0},", "Multi": "{-1, nullptr, 0.0, 0.0, 0},"}[table]
        column = max((len(text) for _, text, _ in texts), default=0) + 3
        column = max(column, 42)
        lines.append(titles[table])
        lines.append(f"inline constexpr std::array<{row_type}, {len(texts) + 1}> {array}{{{{")
        sections = source["table_sections"].get(table, {})
        for position, text, comment in texts:
            if str(position) in sections:
                lines.append("    // " + sections[str(position)])
            lines.append(text.ljust(column) + "// " + comment)
        lines.append("    " + closing)
        lines.append("}};")
        lines.append("")
    lines.append("// Each row's position by the export it serves, for the code that names a row.")
    lines.append("namespace command_rows {")
    for table, position, name in constants:
        lines.append(f"inline constexpr int32_t {name} = {position};  // {TABLES[table][0]}")
    lines.append("}  // namespace command_rows")
    return [lines]


# ---- The export bindings ------------------------------------------------------------------------------


def binding_line(export):
    name = export["name"]
    shape = export["shape"]
    engine = ENGINES[export["table"]]
    row = "kvx7::command_rows::" + row_constant(export, export)
    unit = UNITS[export["unit"]]
    if shape == "direction" and "operation" in export:
        return f"KVX7_DIRECTION_EXPORT_AS({name}, {json.dumps(export['operation'])}, {engine}, {row}, {unit})"
    if shape == "selector-read" and "selector_message" in export:
        message = export["selector_message"]
        message = "nullptr" if message is None else json.dumps(message)
        return f"KVX7_SELECTOR_READ_EXPORT_WITH({name}, {engine}, {row}, {unit}, {message})"
    return f"{SHAPES[shape][1]}({name}, {engine}, {row}, {unit})"


def bindings(path):
    def generate(source, groups, exports):
        lines = []
        for export in exports:
            group = groups[export["group"]]
            if group.get("bindings") != path or "shape" not in export:
                continue
            if export.get("binding") == "hand" or SHAPES[export["shape"]][1] is None:
                continue
            lines.append(binding_line(export))
        return [lines]
    return generate


# ---- The header ------------------------------------------------------------------------------------------


def prototype_lines(export, width=140):
    head = f"KVX7_API KVX7_DWORD {export['name']}("
    params = c_params(export)
    one = head + params + ");"
    if len(one) <= width or "shape" in export:
        return [one]
    # A long prototype without a comment is wrapped, its parameters filled up to the width and the
    # continuation under the first one.
    lines = []
    current = head
    parts = params.split(", ")
    for index, part in enumerate(parts):
        piece = part + (");" if index == len(parts) - 1 else ",")
        candidate = current + ("" if current.endswith("(") or current.strip() == "" else " ") + piece
        if len(candidate) > width and not current.endswith("("):
            lines.append(current)
            current = " " * len(head) + piece
        else:
            current = candidate
    lines.append(current)
    return lines


def header(source, groups, exports):
    parts = []
    for key in groups:
        members = [export for export in exports if export["group"] == key]
        texts = []
        for export in members:
            texts.append((prototype_lines(export), header_comment(export)))
        column = max((len(lines[0]) for lines, comment in texts if comment is not None), default=0) + 1
        block = []
        for lines, comment in texts:
            if comment is None:
                block += lines
            else:
                block.append(lines[0].ljust(column) + f"/* {comment} */")
                block += lines[1:]
        parts.append(block)
    pfn = []
    for key, group in groups.items():
        if pfn:
            pfn.append("")
        pfn.append(f"/* {group['title']} */")
        for export in exports:
            if export["group"] == key:
                pfn.append(f"typedef KVX7_DWORD (*PFN_{export['name']})({c_params(export)});")
    parts.append(pfn)
    return parts


# ---- The catalogue -------------------------------------------------------------------------------------------


def catalogue_kind(export):
    if "rows" in export:
        return "MC"
    return {"Int": "I", "Long": "C", "Real": "D3" if export.get("three_decimals") else "D"}.get(export.get("table"), "I")


def catalogue_limits(export):
    catalogue = export["catalogue"]
    if "min" in catalogue:
        return catalogue["min"], catalogue["max"], "Real"
    if "rows" in export:
        return min(row["min"] for row in export["rows"]), max(row["max"] for row in export["rows"]), "Int"
    return export["min"], export["max"], "Real" if export["table"] == "Real" else "Int"


def catalogue_value(value, table):
    if table == "Real":
        text = repr(float(value))
        return text
    return str(int(value))


def catalogue_codes(export):
    if "rows" in export:
        reads = [row["read"] for row in export["rows"] if row.get("read")]
        writes = [row["write"] for row in export["rows"] if row.get("write")]
        return "/".join(reads), "/".join(writes)
    return export.get("read") or "", export.get("write") or ""


def catalogue_target(export):
    if export.get("shape", "").startswith("selector"):
        return "Head" if export["unit"] == "1" else "Out"
    return "None"


def catalogue_rows(exports):
    return sorted((export for export in exports if "catalogue" in export), key=lambda export: export["catalogue"]["row"])


def catalogue(source, groups, exports):
    lines = []
    family = None
    for export in catalogue_rows(exports):
        entry = export["catalogue"]
        if entry["family"] != family:
            if family is not None:
                lines.append("")
            family = entry["family"]
            lines.append("    // " + source["catalogue_sections"][family])
        shape = entry.get("shape") or SHAPES[export["shape"]][2]
        minimum, maximum, kind = catalogue_limits(export)
        if shape == "Status":
            minimum_text, maximum_text = str(minimum), repr(float(maximum))
        else:
            minimum_text, maximum_text = catalogue_value(minimum, kind), catalogue_value(maximum, kind)
        read, write = catalogue_codes(export)
        unit = "\\0" if export.get("unit") is None else export["unit"]
        lines.append(f"    {{KVX7_CATALOGUE_EXPORT({shape}, {export['name']}), Family::{family}, {catalogue_target(export)}, "
                     f"Access::{entry['access']}, {catalogue_kind(export)}, {minimum_text}, {maximum_text}, "
                     f"{'true' if entry['backup'] else 'false'}, \"{read}\", \"{write}\", '{unit}'}},")
    meanings = []
    tables = []
    for export in catalogue_rows(exports):
        entry = export["catalogue"]
        if "meanings" not in entry:
            continue
        name = "k" + export["name"][len("KVX7_"):] + entry.get("meanings_part", "").capitalize()
        values = ", ".join(f"{{{value}, {json.dumps(meaning)}}}" for value, meaning in entry["meanings"])
        meanings.append(f"inline constexpr ValueMeaning {name}[] = {{{values}}};")
        tables.append(f"    {{\"{export['name']}\", \"{entry.get('meanings_part', '')}\", {name}}},")
    meaning_part = meanings + ["", "// In the order of the catalogue's rows.", "inline constexpr ValueMeanings kTables[] = {"] + tables + ["};"]
    return [lines, meaning_part]


# ---- Python and .NET ----------------------------------------------------------------------------------------------


def python(source, groups, exports):
    lines = ["EXPORTS: Tuple[Tuple[str, Tuple[type, ...]], ...] = ("]
    for key, group in groups.items():
        lines.append("    # " + short_title(group))
        for export in exports:
            if export["group"] != key:
                continue
            if "shape" in export:
                argtypes = SHAPES[export["shape"]][3][value_type(export)]
            else:
                argtypes = export["python"]
            line = f"    (\"{export['name']}\", {argtypes}),"
            if len(line) > 132:
                lines += ["    (", f"        \"{export['name']}\",", f"        {argtypes},", "    ),"]
            else:
                lines.append(line)
    lines.append(")")
    return [lines]


def cs_params(export):
    if "cs" in export:
        return export["cs"]
    return ", ".join(CS_TYPES[kind] + " " + name for kind, name in split_params(c_params(export)))


def dotnet(source, groups, exports):
    lines = []
    for key, group in groups.items():
        if lines:
            lines.append("")
        lines += [f"// ---- {group['title']}", ""]
        for export in exports:
            if export["group"] != key:
                continue
            comment = header_comment(export)
            summary = short_title(group) + (": " + comment if comment else "") + "."
            lines.append(f"/// <summary>{summary}</summary>")
            for _, name in split_params(c_params(export)):
                lines.append(f"/// <include file=\"Interop.xml\" path=\"interop/param[@name='{name}']\"/>")
            lines.append("/// <include file=\"Interop.xml\" path=\"interop/common/*\"/>")
            lines.append("[DllImport(Library, CallingConvention = CallingConvention.Cdecl, ExactSpelling = true)]")
            lines.append(f"public static extern uint {export['name']}({cs_params(export)});")
    return [[" " * 8 + line if line else "" for line in lines]]


# ---- Files generated whole -------------------------------------------------------------------------------------------


def def_file(source, groups, exports):
    lines = ["; Written by tools/exports/generate.py from " + SOURCE + ": edit that instead.", "LIBRARY KVX7_DLL64.dll", "EXPORTS"]
    return "".join(line + "\n" for line in lines + ["    " + export["name"] for export in exports])


def expected_exports(source, groups, exports):
    lines = ["# Every name the library exports, and nothing else. Written by tools/exports/generate.py from",
             "# " + SOURCE + ": edit that instead."]
    return "".join(line + "\n" for line in lines + [export["name"] for export in exports])


def reference_parameters(source, groups, exports):
    lines = [
        "// Written by tools/exports/generate.py from " + SOURCE + ": edit that instead.",
        "// The parameter names of every export as the header declares them, \", \" between them.",
        "#ifndef KVX7_REFERENCE_EXPORT_PARAMETERS_H",
        "#define KVX7_REFERENCE_EXPORT_PARAMETERS_H",
        "",
        "#include <string_view>",
        "",
        "namespace reference {",
        "",
        "struct ExportParameters {",
        "    std::string_view name;",
        "    std::string_view parameters;",
        "};",
        "",
        "inline constexpr ExportParameters kExportParameters[] = {",
    ]
    for export in exports:
        names = ", ".join(name for _, name in split_params(c_params(export)))
        lines.append(f"    {{\"{export['name']}\", \"{names}\"}},")
    lines += ["};", "", "}  // namespace reference", "", "#endif  // KVX7_REFERENCE_EXPORT_PARAMETERS_H"]
    return "".join(line + "\n" for line in lines)


# The files with generated parts: the comment that opens their marker lines, the comment's close,
# and the generator of their parts, in the order the parts stand in the file.
TARGETS = (
    ("src/engines/command_tables.h", "// ", "", command_tables),
    ("src/api/head_exports.cpp", "// ", "", bindings("src/api/head_exports.cpp")),
    ("src/api/output_exports.cpp", "// ", "", bindings("src/api/output_exports.cpp")),
    ("src/api/state_exports.cpp", "// ", "", bindings("src/api/state_exports.cpp")),
    ("src/api/system_exports.cpp", "// ", "", bindings("src/api/system_exports.cpp")),
    ("src/buffer/buffer_exports.cpp", "// ", "", bindings("src/buffer/buffer_exports.cpp")),
    ("include/KVX7_DLL64.h", "/* ", " */", header),
    ("include/kvx7/catalogue.hpp", "// ", "", catalogue),
    ("bindings/python/kvx7/low.py", "# ", "", python),
    ("bindings/dotnet/src/Native.cs", "// ", "", dotnet),
)
WHOLE = (
    ("src/KVX7_DLL64.def", def_file),
    ("tests/expected_exports.txt", expected_exports),
    ("tools/reference/export_parameters.h", reference_parameters),
)


def regenerated(text, opening, closing, parts, path):
    """The text with each BEGIN ... END part replaced by the next of parts."""
    return replaced_parts(text, opening + BEGIN + closing, opening + END + closing, parts, path)


def counted(text, pattern, count, path):
    if not re.search(pattern, text):
        raise SourceError(f"{path}: no text '{pattern}' stating the number of exports")
    return re.sub(pattern, lambda match: match.group(0).replace(match.group(1), str(count)), text)


def main(argv):
    refresh = Refresh(ROOT, check_flag(argv))
    try:
        source, groups, exports = load()
        for relative, opening, closing, generator in TARGETS:
            refresh.put(relative, regenerated(refresh.text(relative), opening, closing, generator(source, groups, exports), relative))
        for relative, generator in WHOLE:
            refresh.put(relative, generator(source, groups, exports))
        for relative, pattern in COUNT_TEXTS:
            refresh.put(relative, counted(refresh.text(relative), pattern, len(exports), relative))
    except SourceError as error:
        print(f"{SOURCE}: {error}")
        return 1
    return refresh.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
