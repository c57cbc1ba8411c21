"""Every setting and state of the controller, once: the library's catalogue as data
(``catalogue.json``, the same file kvx7ctl prints with ``settings --json``).

A row names a setting as kvx7ctl does (``"out-span"``), its export, what it is addressed at
(head A/B, OUT1/OUT2 or the controller as a whole), how it may be used, the type and limits of
its value and whether a backup keeps it. Keys of the file that this package does not know are
kept in :attr:`Entry.data` and otherwise left alone.
"""

from __future__ import annotations

import difflib
import json
import math
from dataclasses import dataclass, field
from functools import lru_cache
from pathlib import Path
from typing import Any, Dict, List, Mapping, Optional, Tuple, Union

CATALOGUE_FILE = Path(__file__).resolve().parent / "catalogue.json"

#: The values a setting takes: int for integer and count rows, float for decimal rows, three
#: ints (from, to, what) for the memory copy.
Value = Union[int, float, Tuple[int, int, int]]


@dataclass(frozen=True)
class Part:
    """One of the three bytes of the memory copy: ``from``, ``to`` or ``what``."""

    name: str
    minimum: int
    maximum: int
    meanings: Mapping[int, str] = field(default_factory=dict)


@dataclass(frozen=True)
class Entry:
    """One row of the catalogue."""

    name: str  # "out-span"
    export: str  # "KVX7_OutSpan"
    family: str  # head, output, state, common, system, memory, buffering, link
    shape: str  # selector-direction, selector-read, selector-direction-value, direction, action, memory-copy, port-status
    target: str  # head, out or none
    targets: Tuple[str, ...]  # ("A", "B"), ("1", "2") or ()
    access: str  # read, write, read-write or action
    type: str  # integer, count, decimal or memory-copy
    decimals: int  # decimal rows: the decimals the controller keeps (6 or 3); else 0
    minimum: float  # inclusive limits (the memory copy: see parts)
    maximum: float
    backup: bool  # backups hold it and restores write it
    read_code: Optional[str]
    write_code: Optional[str]
    unit_code: Optional[str]  # the protocol's UnitCode at the first head or output (not an engineering unit); None for the port status
    parts: Tuple[Part, ...] = ()
    meanings: Mapping[int, str] = field(default_factory=dict)  # what values mean, where the file tells
    data: Mapping[str, Any] = field(default_factory=dict, compare=False, repr=False)  # the row as the file has it

    @property
    def readable(self) -> bool:
        return self.access in ("read", "read-write")

    @property
    def writable(self) -> bool:
        return self.access != "read"

    @property
    def kept_once(self) -> bool:
        """The controller keeps it once (its system unit), not in every setting memory."""
        return self.unit_code == "0"

    @property
    def unit(self) -> Optional[str]:
        """The older name of :attr:`unit_code`."""
        return self.unit_code

    def limit_text(self, limit: float) -> str:
        """A limit as people write it: ``"16"``, ``"0.1"``, ``"-950.0"``, ``"9.999999"``."""
        if self.type != "decimal":
            return str(int(limit))
        text = format_millionths(to_millionths(limit))
        while text.endswith("0") and text[-2] != ".":
            text = text[:-1]
        return text

    def range_text(self) -> str:
        """``"0 to 16"``, ``"0.1 to 9.999999"``; the memory copy ``"0 to 15, 0 to 15, 0 to 2"``."""
        if self.type == "memory-copy":
            return ", ".join(f"{part.minimum} to {part.maximum}" for part in self.parts)
        return f"{self.limit_text(self.minimum)} to {self.limit_text(self.maximum)}"


def to_millionths(value: float) -> int:
    """A decimal as the controller counts it: whole millionths, halves away from zero."""
    scaled = value * 1e6
    return int(math.floor(scaled + 0.5)) if scaled >= 0 else -int(math.floor(-scaled + 0.5))


def format_millionths(millionths: int) -> str:
    """``"-12.345678"``, ``"0.000000"``."""
    sign = "-" if millionths < 0 else ""
    magnitude = abs(millionths)
    return f"{sign}{magnitude // 1000000}.{magnitude % 1000000:06d}"


def _meanings(raw: Any) -> Dict[int, str]:
    if not isinstance(raw, Mapping):
        return {}
    found: Dict[int, str] = {}
    for key, text in raw.items():
        try:
            found[int(key)] = str(text)
        except (TypeError, ValueError):
            continue
    return found


def _entry(row: Mapping[str, Any]) -> Entry:
    parts = tuple(
        Part(str(part["name"]), int(part["min"]), int(part["max"]), _meanings(part.get("values")))
        for part in row.get("parts", ()) or ()
    )
    return Entry(
        name=str(row["name"]),
        export=str(row["export"]),
        family=str(row["family"]),
        shape=str(row["shape"]),
        target=str(row["target"]),
        targets=tuple(str(t) for t in row.get("targets", ())),
        access=str(row["access"]),
        type=str(row["type"]),
        decimals=int(row.get("decimals", 0) or 0),
        minimum=float(row.get("min", 0)),
        maximum=float(row.get("max", 0)),
        backup=bool(row["backup"]),
        read_code=row.get("read-code"),
        write_code=row.get("write-code"),
        unit_code=row.get("unit-code"),
        parts=parts,
        meanings=_meanings(row.get("values")),
        data=dict(row),
    )


class Catalogue:
    """The rows in the order of listings, backups and restores, and by name."""

    def __init__(self, document: Mapping[str, Any]) -> None:
        if document.get("format") != "kvx7-catalogue":
            raise ValueError("not a kvx7 catalogue: its \"format\" is not \"kvx7-catalogue\"")
        self.version = int(document.get("version", 0))
        self.entries: Tuple[Entry, ...] = tuple(_entry(row) for row in document["entries"])
        self._by_name = {entry.name: entry for entry in self.entries}
        self._by_export = {entry.export: entry for entry in self.entries}

    def __iter__(self):  # type: ignore[no-untyped-def]
        return iter(self.entries)

    def __len__(self) -> int:
        return len(self.entries)

    def __contains__(self, name: object) -> bool:
        return name in self._by_name

    def __getitem__(self, name: str) -> Entry:
        return self._by_name[name]

    def find(self, name: str) -> Optional[Entry]:
        """The row of a setting or state by its name, or None."""
        return self._by_name.get(name)

    def lookup(self, name: str) -> Optional[Entry]:
        """The row by its name or by its export's name (``"KVX7_OutSpan"`` is
        ``"out-span"``), or None."""
        return self._by_name.get(name) or self._by_export.get(name)

    def suggestions(self, name: str) -> List[str]:
        """The nearest names to a misspelt one (at most three, nearest first): export names
        for a name written as an export (``KVX7_...``), row names otherwise."""
        known = list(self._by_export) if name[:5].upper() == "KVX7_" else list(self._by_name)
        # Letter case does not make a name far from another: "kvx7_outspan" is near "KVX7_OutSpan".
        by_folded = {candidate.lower(): candidate for candidate in known}
        return [by_folded[near] for near in difflib.get_close_matches(name.lower(), list(by_folded), n=3, cutoff=0.75)]


def did_you_mean(candidates: List[str]) -> str:
    """``"; did you mean 'out-span'?"``, ``"; did you mean 'a', 'b' or 'c'?"``; empty for none."""
    if not candidates:
        return ""
    quoted = [f"'{c}'" for c in candidates]
    listed = quoted[0] if len(quoted) == 1 else ", ".join(quoted[:-1]) + " or " + quoted[-1]
    return f"; did you mean {listed}?"


@lru_cache(maxsize=None)
def catalogue() -> Catalogue:
    """The catalogue shipped in the package, read once."""
    with open(CATALOGUE_FILE, encoding="utf-8") as file:
        return Catalogue(json.load(file))
