#!/usr/bin/python3
"""Writes the generated parts of the C++, Python and .NET result naming from results.json.

Each target file holds one part between a BEGIN and an END line; everything outside it is
hand-written and left as it is. With --check nothing is written: the exit status is 1 and the
stale files are named while any part differs from what this program writes.
"""

import json
import textwrap
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from generated_parts import GenerationError, Refresh, check_flag, markers, replaced_parts  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SOURCE = "tools/results/results.json"
BEGIN, END = markers(SOURCE, "tools/results/generate.py")
CONTEXTS = ("device", "link", "api")  # in the order of the C++ and .NET enums


def quoted(text):
    # The table holds plain ASCII names and meanings; json's escaping is also C++'s, C#'s and Python's.
    return json.dumps(text, ensure_ascii=True)


def wrapped(text, prefix, width=96):
    return [prefix + line for line in textwrap.wrap(text, width - len(prefix))]


def context_mask(row):
    return sum(1 << CONTEXTS.index(context) for context in row["contexts"])


def cxx(table):
    lines = [
        "namespace detail {",
        "",
        "// The driver's status names, FT_OK (0) onwards.",
        f"inline constexpr std::array<std::string_view, {len(table['driver_statuses'])}> kDriverStatusNames{{",
    ]
    lines += [f"    {quoted(name)}," for name in table["driver_statuses"]]
    lines += [
        "};",
        "",
        "// A naming rule: the first row whose result and context match names the number; one that",
        "// needs a controller code names it only with a nonzero one.",
        "struct ResultNameRow {",
        "    uint32_t result;",
        "    uint8_t contexts;  // a bit for each ResultContext, by its value",
        "    bool needsControllerCode;",
        "    std::string_view name;",
        "};",
        "inline constexpr ResultNameRow kResultNames[] = {",
    ]
    for row in table["names"]:
        needs = "true" if row["controller_code"] else "false"
        lines.append(f"    {{{row['result']}, {context_mask(row)}, {needs}, {quoted(row['name'])}}},  // {', '.join(row['contexts'])}")
    lines += [
        "};",
        "",
    ]
    lines += wrapped(table["read_retry_note"], "// ")
    lines += [
        "inline constexpr std::string_view kReadRetried[] = {",
    ]
    lines += [f"    {quoted(name)}," for name in table["read_retry"]]
    lines += [
        "};",
        "",
        "// What the controller's error codes mean, which ControllerCodeMeaning() looks up.",
        "struct ControllerCodeRow {",
        "    int32_t code;",
        "    std::string_view meaning;",
        "};",
        "inline constexpr ControllerCodeRow kRows[] = {",
    ]
    lines += [f"    {{0x{row['code']:02X}, {quoted(row['meaning'])}}}," for row in table["controller_codes"]]
    lines += ["};", "", "}  // namespace detail"]
    return lines


def python(table):
    lines = []
    for code in table["library_codes"]:
        lines.append(f"{code['python']} = {code['value']}")
    last = table["driver_statuses"][-1]
    lines += [
        "",
        f"#: The driver's status names, ``FT_OK`` (0) to ``{last}`` ({len(table['driver_statuses']) - 1}).",
        "DRIVER_STATUS_NAMES: Tuple[str, ...] = (",
    ]
    lines += [f"    {quoted(name)}," for name in table["driver_statuses"]]
    lines += [
        ")",
        "",
        "# The naming rules: (result, contexts, needs a nonzero controller code, name); the first",
        "# row that matches names the number.",
        "_RESULT_NAMES: Tuple[Tuple[int, Tuple[str, ...], bool, str], ...] = (",
    ]
    for row in table["names"]:
        contexts = ", ".join(quoted(context) for context in row["contexts"])
        comma = "," if len(row["contexts"]) == 1 else ""
        lines.append(f"    ({row['result']}, ({contexts}{comma}), {row['controller_code']}, {quoted(row['name'])}),")
    lines += [
        ")",
        "",
    ]
    lines += wrapped(table["read_retry_note"], "#: ")
    lines += [
        "READ_RETRIED: Tuple[str, ...] = (",
    ]
    lines += [f"    {quoted(name)}," for name in table["read_retry"]]
    lines += [
        ")",
        "",
        "#: What the controller's error codes mean, as its error replies define them; 0x7F is the",
        "#: fault a virtual controller injects on request.",
        "CONTROLLER_CODE_MEANINGS: Dict[int, str] = {",
    ]
    lines += [f"    0x{row['code']:02X}: {quoted(row['meaning'])}," for row in table["controller_codes"]]
    lines.append("}")
    return lines


def dotnet(table):
    indent = " " * 8
    lines = ["static readonly string[] DriverStatusNames =", "{"]
    lines += [f"    {quoted(name)}," for name in table["driver_statuses"]]
    lines += [
        "};",
        "",
        "// The naming rules: the first row whose result and context match names the number; one",
        "// that needs a controller code names it only with a nonzero one.",
        "static readonly NameRow[] ResultNames =",
        "{",
    ]
    for row in table["names"]:
        needs = "true" if row["controller_code"] else "false"
        lines.append(f"    new NameRow({row['result']}, {context_mask(row)}, {needs}, {quoted(row['name'])}),  // {', '.join(row['contexts'])}")
    lines += [
        "};",
        "",
    ]
    lines += wrapped(table["read_retry_note"], "// ", 88)
    lines += [
        "static readonly string[] ReadRetried =",
        "{",
    ]
    lines += [f"    {quoted(name)}," for name in table["read_retry"]]
    lines.append("};")
    return [indent + line if line else "" for line in lines]


TARGETS = (
    ("include/kvx7/error.hpp", "// ", cxx),
    ("bindings/python/kvx7/errors.py", "# ", python),
    ("bindings/dotnet/src/Kvx7Exception.cs", "// ", dotnet),
)


def main(argv):
    refresh = Refresh(ROOT, check_flag(argv))
    table = json.loads((ROOT / SOURCE).read_text(encoding="utf-8"))
    try:
        for relative, comment, generator in TARGETS:
            refresh.put(relative, replaced_parts(refresh.text(relative), comment + BEGIN, comment + END, [generator(table)], relative))
    except GenerationError as error:
        print(error)
        return 1
    return refresh.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
