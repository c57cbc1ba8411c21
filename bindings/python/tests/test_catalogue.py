"""The catalogue the package ships: the checked-in docs/catalogue.json, every row bound to an
export of the low layer whose arguments have the row's shape, and rows read whatever keys
later versions add."""

from __future__ import annotations

import ctypes
import json

import pytest

import kvx7
from conftest import SOURCE_ROOT
from kvx7 import low
from kvx7.catalogue import CATALOGUE_FILE, Catalogue

H, D, BCC = ctypes.c_void_p, ctypes.c_uint32, ctypes.c_ubyte
PD, PF = ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(ctypes.c_double)

# The arguments an export of each shape takes (value by pointer: a DWORD, or a double for
# decimal rows).
SHAPES = {
    ("selector-direction", False): [H, D, D, PD, BCC],
    ("selector-direction", True): [H, D, D, PF, BCC],
    ("selector-read", False): [H, D, PD, BCC],
    ("selector-read", True): [H, D, PF, BCC],
    ("selector-direction-value", False): [H, D, D, D, BCC],
    ("direction", False): [H, D, PD, BCC],
    ("action", False): [H, PD, BCC],
    ("memory-copy", False): [H, ctypes.POINTER(ctypes.c_ubyte), BCC],
    ("port-status", False): [H, PD],
}


def test_shipped_catalogue_is_the_checked_in_one():
    assert json.loads(CATALOGUE_FILE.read_text()) == json.loads((SOURCE_ROOT / "docs" / "catalogue.json").read_text())


@pytest.mark.parametrize("entry", kvx7.catalogue().entries, ids=lambda entry: entry.name)
def test_row_export_has_the_row_shape(entry):
    declared = dict(low.EXPORTS)
    assert entry.export in declared
    assert list(declared[entry.export]) == SHAPES[(entry.shape, entry.type == "decimal")]
    assert (entry.target == "none") == (entry.targets == ())


def test_rows_keep_keys_they_do_not_know():
    document = json.loads(CATALOGUE_FILE.read_text())
    row = next(row for row in document["entries"] if row["name"] == "out-average-times")
    row["values"] = {"0": "once", "16": "65536 times"}
    row["unit-of-measure"] = {"future": True}
    rows = Catalogue(document)
    entry = rows["out-average-times"]
    assert entry.meanings == {0: "once", 16: "65536 times"}
    assert entry.data["unit-of-measure"] == {"future": True}
    assert (entry.minimum, entry.maximum, entry.range_text()) == (0, 16, "0 to 16")


def test_limits_as_people_write_them():
    rows = kvx7.catalogue()
    assert rows["out-span"].range_text() == "0.1 to 9.999999"
    assert rows["out-offset-input"].range_text() == "-950.0 to 950.0"
    assert rows["exec-mem-copy"].range_text() == "0 to 15, 0 to 15, 0 to 2"
    assert rows["sys-rs232c-baudrate"].kept_once and not rows["out-span"].kept_once
