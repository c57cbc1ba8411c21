"""The low layer against the public header: every export with its argument and result types,
every record with its fields, types and packing, and the constants a host needs. The header is
read as C; its types are mapped to ctypes by what they are in C, not by what the low layer
chose."""

from __future__ import annotations

import ctypes
import os
import re
from pathlib import Path
from typing import Dict, List, Tuple

import pytest

from conftest import SOURCE_ROOT
from kvx7 import low

HEADER = Path(os.environ.get("KVX7_HEADER", SOURCE_ROOT / "include" / "KVX7_DLL64.h"))

# C scalar types of the header as ctypes has them: KVX7_DWORD is 32 unsigned bits everywhere
# (unsigned long on Windows), FT_HANDLE a pointer.
SCALARS = {
    "KVX7_DWORD": ctypes.c_uint32,
    "FT_HANDLE": ctypes.c_void_p,
    "unsigned char": ctypes.c_ubyte,
    "double": ctypes.c_double,
    "int32_t": ctypes.c_int32,
    "char": ctypes.c_char,
}


def ctype_of(c_type: str) -> object:
    """The ctypes type of a C type of the header: a writable char buffer is POINTER(c_char), a
    NUL-terminated input text c_char_p, void * c_void_p, a record pointer POINTER(record)."""
    c_type = " ".join(c_type.replace("*", " * ").split())
    if c_type == "const char *":
        return ctypes.c_char_p
    if c_type == "void *":
        return ctypes.c_void_p
    if c_type.endswith(" *"):
        pointee = c_type[:-2]
        if pointee in SCALARS:
            return ctypes.POINTER(SCALARS[pointee])
        return ctypes.POINTER(getattr(low, pointee))
    return SCALARS[c_type]


def header_text() -> str:
    text = HEADER.read_text(encoding="utf-8")
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def header_exports() -> Dict[str, Tuple[str, List[str]]]:
    """Export name: (result type, argument types), from the KVX7_API declarations."""
    found = {}
    for match in re.finditer(r"KVX7_API\s+([\w ]+?)\s+(KVX7_\w+)\s*\(([^)]*)\)\s*;", header_text()):
        result, name, arguments = match.groups()
        types = []
        for argument in arguments.split(","):
            argument = " ".join(argument.replace("*", " * ").split())
            if argument == "void":
                continue
            types.append(re.sub(r"\s*\b\w+$", "", argument))  # drop the parameter's name
        found[name] = (result.strip(), types)
    return found


def header_records() -> Dict[str, Tuple[int, List[Tuple[str, str]]]]:
    """Record name: (packing, [(field, C type)]), packing 0 for the natural layout."""
    text = header_text()
    records = {}
    pack = 0
    position = 0
    for match in re.finditer(r"#pragma\s+pack\s*\(\s*push\s*,\s*(\d+)\s*\)|#pragma\s+pack\s*\(\s*pop\s*\)|typedef\s+struct\s+(\w+)\s*\{([^}]*)\}\s*(\w+)\s*;", text):
        assert match.start() >= position
        position = match.end()
        if match.group(1):
            pack = int(match.group(1))
        elif match.group(0).startswith("#pragma"):
            pack = 0
        else:
            fields = []
            for declaration in match.group(3).split(";"):
                declaration = " ".join(declaration.replace("*", " * ").split())
                if declaration:
                    name = declaration.split()[-1]
                    fields.append((name, declaration[: -len(name)].strip()))
            records[match.group(4)] = (pack, fields)
    return records


EXPORTS = header_exports()
RECORDS = header_records()
DECLARED = dict(low.EXPORTS)


# The names the library exports, written from tools/exports/exports.json, as the export_table
# test holds the built library to them.
EXPECTED_NAMES = [
    line.strip()
    for line in (SOURCE_ROOT / "tests" / "expected_exports.txt").read_text(encoding="utf-8").splitlines()
    if line.strip() and not line.startswith("#")
]


def test_header_declares_every_exported_name_and_the_low_layer_each_of_them():
    assert len(EXPECTED_NAMES) > 100, "the expected export list is read"
    assert sorted(EXPORTS) == sorted(EXPECTED_NAMES), "the header's exports are the library's"
    assert sorted(DECLARED) == sorted(EXPORTS), "missing: %s; not in the header: %s" % (
        sorted(set(EXPORTS) - set(DECLARED)),
        sorted(set(DECLARED) - set(EXPORTS)),
    )
    assert len(low.EXPORTS) == len(DECLARED), "an export is declared twice"


@pytest.mark.parametrize("name", sorted(EXPORTS))
def test_export_types_match_the_header(name):
    result, arguments = EXPORTS[name]
    assert low.RESULT_TYPE is ctype_of(result)
    assert list(DECLARED[name]) == [ctype_of(argument) for argument in arguments]


@pytest.mark.parametrize("name", sorted(EXPORTS))
def test_loaded_library_has_the_export_declared(name):
    function = getattr(low.library(), name)
    assert function.restype is ctype_of(EXPORTS[name][0])
    assert list(function.argtypes) == [ctype_of(argument) for argument in EXPORTS[name][1]]


def natural_layout(fields: List[Tuple[str, object]], pack: int) -> Tuple[List[int], int]:
    """Field offsets and the size of a C record (scalars and pointers align to their size, at
    most to the packing)."""
    offsets, offset, widest = [], 0, 1
    for _, kind in fields:
        size = ctypes.sizeof(kind)
        align = min(size, pack) if pack else size
        offset = (offset + align - 1) // align * align
        offsets.append(offset)
        offset += size
        widest = max(widest, align)
    return offsets, (offset + widest - 1) // widest * widest


def test_header_has_the_four_records_and_buffer_data_block_is_packed():
    assert sorted(RECORDS) == ["BufferDataBlock", "BufferLimitBlock", "MaintenanceDevice", "MaintenanceRequest"]
    assert RECORDS["BufferDataBlock"][0] == 1
    assert low.BufferDataBlock.lpBuffer.offset == 12


@pytest.mark.parametrize("name", sorted(RECORDS))
def test_record_matches_the_header(name):
    pack, fields = RECORDS[name]
    record = getattr(low, name)
    expected = [(field, ctype_of(c_type)) for field, c_type in fields]
    assert [(field, kind) for field, kind in record._fields_] == expected
    assert getattr(record, "_pack_", 0) == pack
    offsets, size = natural_layout(expected, pack)
    assert [getattr(record, field).offset for field, _ in expected] == offsets
    assert ctypes.sizeof(record) == size


def header_constants() -> Dict[str, int]:
    return {
        name: int(value, 0)
        for name, value in re.findall(r"#define\s+((?:KVX7|MAINT)_\w+)\s+(0x[0-9A-Fa-f]+|\d+)u\b", header_text())
    }


def test_constants_match_the_header():
    constants = header_constants()
    assert constants["KVX7_SERIAL_NUMBER_SIZE"] == 64
    for name, value in constants.items():
        assert getattr(low, name) == value, name
