"""Backups in kvx7ctl's file format, so that a file written by one is read by the other.

The file::

    {"format": "kvx7ctl-backup", "version": 2, "library": "2.30.2.2", "serial": "SIM00001",
     "memory": 0,
     "settings": {"head-setup-mode": {"A": 0, "B": 0}, "out-span": {"1": 1.0, "2": 1.0},
                  "cmn-sampling-cycle": 2, ...}}

A setting of a head or an output maps ``"A"``/``"B"`` or ``"1"``/``"2"`` to its value; the
others hold the value itself. Version 1 holds no more; version 2 adds, when asked for:

- ``"memories"`` (all 16 setting memories): ``"settings"`` then holds the settings the
  controller keeps once (its system unit: ``sys-...``, ``buffer-self-stop``, the judge count
  thresholds) and ``"memories": {"0": {...}, ..., "15": {...}}`` those it keeps per memory;
  ``"memory"`` is the memory that was active, and a restore makes it active again at the end;
- ``"limits"``: each set of per-point limit data as runs ``[first point, last point, value]``
  of equal values.

Every backup is written as version 2, as kvx7ctl and kvx7-web write it; both versions are
read (docs/backup-format.md).
``"library"`` and ``"serial"`` are for people; a restore takes the settings in any number and
order, checks the whole file first (refused with nothing sent) and writes in the order of the
catalogue.
"""

from __future__ import annotations

import builtins
import json
import math
import os
from dataclasses import dataclass, field
from typing import Any, Callable, Dict, List, Mapping, Optional, Tuple

import numpy as np

from . import _data
from .catalogue import Entry, catalogue, to_millionths
from .controller import LIMIT_SETS, Controller, library_version
from .errors import Error

FORMAT = "kvx7ctl-backup"
VERSION = 2  # what is written; versions 1 and 2 are read
MEMORIES = 16
LIMIT_POINTS = 96000
LIMIT_CHUNK = 1000
# A restore gives up when this many writes in a row fail without an answer from the controller.
SILENT_WRITES_BEFORE_GIVING_UP = 3
# Arrays and objects within each other that a backup may hold (a backup nests four levels deep),
# as kvx7ctl and kvx7-web read them: json recurses once per level, in reading and in writing.
MAX_DEPTH = 64
_TOO_DEEP = f"arrays and objects nested deeper than {MAX_DEPTH} levels"
# The characters of a name or value from the file that a problem quotes; the rest is cut.
_QUOTED_CHARACTERS = 40

_TARGET_LABELS = {"A": "head A", "B": "head B", "1": "OUT1", "2": "OUT2"}


class BackupError(ValueError):
    """A backup file that this package cannot use; nothing was sent. :attr:`problems` names
    each problem, as kvx7ctl does (``"out-span.3: no output '3'"``)."""

    def __init__(self, source: str, problems: List[str]) -> None:
        super().__init__(f"{source} is not a backup this package can use; nothing was sent:\n  " + "\n  ".join(problems))
        self.problems = problems


@dataclass
class RestoreResult:
    """What a restore wrote: values of settings, points of limit data, and each write that
    failed with its label (``"memory 3 out-span OUT1"``) and error."""

    written: int = 0
    written_points: int = 0
    failed: int = 0
    failures: List[Tuple[str, Error]] = field(default_factory=list)


class RestoreError(Exception):
    """A restore that did not write everything: some writes failed (each in
    ``result.failures``; the others were written), or the controller stopped answering
    (``stopped``: the writes after it were not tried)."""

    def __init__(self, message: str, result: RestoreResult, stopped: bool = False) -> None:
        super().__init__(message)
        self.result = result
        self.stopped = stopped


@dataclass
class _Saved:
    entry: Entry
    key: str  # "A", "B", "1", "2"; "" for the controller as a whole
    value: Any


@dataclass
class _Backup:
    settings: List[_Saved] = field(default_factory=list)
    memories: List[Tuple[int, List[_Saved]]] = field(default_factory=list)
    memory: Optional[int] = None
    limits: Dict[str, List[Tuple[int, int, int]]] = field(default_factory=dict)  # runs in millionths


def _selector(key: str) -> int:
    return {"": 0, "A": 0, "B": 1, "1": 0, "2": 1}[key]


def _label(memory: Optional[int], saved: _Saved) -> str:
    prefix = f"memory {memory} " if memory is not None else ""
    return prefix + saved.entry.name + (" " + _TARGET_LABELS[saved.key] if saved.key else "")


def _not_kept(entry: Entry) -> str:
    if not entry.readable:
        return "it is an action"
    return "it acts on the controller" if entry.writable else "it is read-only"


def _in_scope(entry: Entry, scope: str) -> bool:
    return scope == "any" or (scope == "once") == entry.kept_once


def _is_number(value: Any) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _short(text: str) -> str:
    return text if len(text) <= _QUOTED_CHARACTERS else text[:_QUOTED_CHARACTERS] + "..."


def _dump(value: Any) -> str:
    return _short(json.dumps(value))


def _deeper_than(document: Any, limit: int) -> bool:
    """Whether arrays and objects nest deeper than limit levels, the outermost the first; walked
    with a list of its own, never on the interpreter's stack."""
    waiting = [(document, 1)]
    while waiting:
        value, depth = waiting.pop()
        if isinstance(value, (dict, list)):
            if depth > limit:
                return True
            waiting.extend((each, depth + 1) for each in (value.values() if isinstance(value, dict) else value))
    return False


def _value_from_json(entry: Entry, value: Any) -> Tuple[Optional[Any], str]:
    """The value of a row as the file holds it, or the problem with it."""
    if entry.type == "memory-copy" or not _is_number(value):
        return None, f"'{_dump(value)}' is not a number ({entry.range_text()})"
    if entry.type == "decimal":
        number = float(value)
        if not math.isfinite(number):
            return None, f"'{_dump(value)}' is not a number"
        if not entry.minimum <= number <= entry.maximum:
            return None, f"{_dump(value)} is outside {entry.range_text()}"
        return number, ""
    if not isinstance(value, int) or value < 0:
        return None, f"{_dump(value)} is not a whole number ({entry.range_text()})"
    if not entry.minimum <= value <= entry.maximum:
        return None, f"{_dump(value)} is outside {entry.range_text()}"
    return value, ""


def _value_to_json(entry: Entry, value: Any) -> Any:
    if entry.type == "decimal":
        return to_millionths(float(value)) / 1e6
    return int(value)


def _load_settings(settings: Mapping[str, Any], where: str, scope: str, saved: List[_Saved], problems: List[str]) -> None:
    rows = catalogue()
    for name, value in settings.items():
        entry = rows.find(name)
        label = where + _short(name)
        if entry is None:
            problems.append(f"{label}: no such setting")
        elif not entry.backup:
            problems.append(f"{label}: not a setting that backups hold ({_not_kept(entry)})")
        elif not _in_scope(entry, scope):
            problems.append(
                label
                + (
                    ': kept once, not per memory; it belongs in "settings"'
                    if scope == "memory"
                    else ': kept per memory; with "memories" it belongs in a memory'
                )
            )
        elif entry.target != "none" and (not isinstance(value, dict) or not value):
            problems.append(f"{label}: not an object of " + ("heads A, B" if entry.target == "head" else "outputs 1, 2"))
        elif entry.target != "none":
            for key in value:
                if key not in entry.targets:
                    problems.append(f"{label}.{_short(key)}: no " + ("head" if entry.target == "head" else "output") + f" '{_short(key)}'")
    for entry in rows:
        if entry.name not in settings or not entry.backup or not _in_scope(entry, scope):
            continue
        value = settings[entry.name]
        keys = entry.targets if entry.target != "none" else ("",)
        for key in keys:
            if key and (not isinstance(value, dict) or key not in value):
                continue
            parsed, problem = _value_from_json(entry, value[key] if key else value)
            if problem:
                problems.append(where + entry.name + (f".{key}" if key else "") + ": " + problem)
            else:
                saved.append(_Saved(entry, key, parsed))


def _point(value: Any) -> Optional[int]:
    if isinstance(value, bool) or not isinstance(value, int):
        return None
    return value if 1 <= value <= LIMIT_POINTS else None


def _load_limits(limits: Any, backup: _Backup, problems: List[str]) -> None:
    if not isinstance(limits, dict):
        problems.append('"limits" is not an object')
        return
    for name, runs in limits.items():
        if name not in LIMIT_SETS:
            problems.append(f"limits.{_short(name)}: no such set of limit data")
            continue
        if not isinstance(runs, list):
            problems.append(f"limits.{name}: not an array of [first point, last point, value]")
            continue
        loaded = backup.limits.setdefault(name, [])
        for i, run in enumerate(runs):
            label = f"limits.{name}[{i}]"
            if not isinstance(run, list) or len(run) != 3:
                problems.append(f"{label}: not [first point, last point, value]")
                continue
            first, last = _point(run[0]), _point(run[1])
            if first is None or last is None or first > last:
                problems.append(f"{label}: points {_dump(run[0])} to {_dump(run[1])} are not a range within 1 to 96000")
                continue
            if not _is_number(run[2]) or not math.isfinite(run[2]) or abs(to_millionths(float(run[2]))) > 999999999:
                problems.append(f"{label}: {_dump(run[2])} is not a value within -999.999999 to 999.999999")
                continue
            loaded.append((first, last, to_millionths(float(run[2]))))


def check(document: Any, source: str = "the backup") -> _Backup:
    """The contents of a backup after checking every name, target and value; a backup with any
    problem is refused whole (:class:`BackupError`, naming each problem)."""
    if _deeper_than(document, MAX_DEPTH):
        raise BackupError(source, [_TOO_DEEP])
    problems: List[str] = []
    version = 0
    if not isinstance(document, dict):
        problems.append("the file holds no JSON object")
    else:
        if document.get("format") != FORMAT:
            problems.append(f'"format" is not "{FORMAT}"')
        raw_version = document.get("version")
        if isinstance(raw_version, int) and not isinstance(raw_version, bool):
            version = raw_version
        if version not in (1, 2):
            problems.append('"version" is not 1 or 2')
        if not isinstance(document.get("settings"), dict):
            problems.append('"settings" is not an object')
        if version == 1:
            for key in ("memories", "limits"):
                if key in document:
                    problems.append(f'"{key}" needs version 2')
    backup = _Backup()
    if not problems:
        memories = "memories" in document
        _load_settings(document["settings"], "", "once" if memories else "any", backup.settings, problems)
        if memories and not isinstance(document["memories"], dict):
            problems.append('"memories" is not an object')
        elif memories:
            for memory in range(MEMORIES):
                key = str(memory)
                if key in document["memories"]:
                    settings = document["memories"][key]
                    if not isinstance(settings, dict):
                        problems.append(f"memories.{key}: not an object of settings")
                        continue
                    saved: List[_Saved] = []
                    backup.memories.append((memory, saved))
                    _load_settings(settings, f"memories.{key}.", "memory", saved, problems)
            for key in document["memories"]:
                if not (key.isdigit() and key.isascii() and str(int(key)) == key and int(key) < MEMORIES):
                    problems.append(f"memories.{_short(key)}: no setting memory '{_short(key)}' (0 to 15)")
            if "memory" in document:
                memory = document["memory"]
                if isinstance(memory, bool) or not isinstance(memory, int) or not 0 <= memory < MEMORIES:
                    problems.append('"memory" is not a setting memory 0 to 15')
                else:
                    backup.memory = memory
        if "limits" in document:
            _load_limits(document["limits"], backup, problems)
    if problems:
        raise BackupError(source, problems)
    return backup


# ---- Backup ----------------------------------------------------------------------------------


def _settings_json(controller: Controller, scope: str) -> Dict[str, Any]:
    settings: Dict[str, Any] = {}
    for entry in catalogue():
        if not entry.backup or not _in_scope(entry, scope):
            continue
        if entry.target == "none":
            settings[entry.name] = _value_to_json(entry, controller.read(entry, 0))
        else:
            settings[entry.name] = {key: _value_to_json(entry, controller.read(entry, _selector(key))) for key in entry.targets}
    return settings


def _runs(millionths: np.ndarray) -> List[List[Any]]:
    """Points 1 onward as runs [first, last, value] of equal values."""
    if millionths.size == 0:
        return []
    starts = np.flatnonzero(np.diff(millionths)) + 1
    firsts = np.concatenate(([0], starts))
    lasts = np.concatenate((starts - 1, [millionths.size - 1]))
    return [[int(f) + 1, int(l) + 1, int(millionths[f]) / 1e6] for f, l in zip(firsts, lasts)]


def backup(controller: Controller, path: Any = None, *, memories: str = "active", limits: bool = False) -> Dict[str, Any]:
    """Every setting that backups hold, in kvx7ctl's file format: of the active setting memory
    (``memories="active"``) or of all 16 (``"all"``), with the four sets of per-point limit
    data when ``limits``. Returned as a dict and, when ``path`` is given, written there as
    kvx7ctl writes it (JSON, two-space indent)."""
    if memories not in ("active", "all"):
        raise ValueError(f'memories is "active" or "all", not {memories!r}')
    with controller._lock:
        original = controller.active_memory()
        document: Dict[str, Any] = {
            "format": FORMAT,
            "version": VERSION,
            "library": library_version(),
            "serial": controller.serial,
            "memory": original,
            "settings": {},
        }
        if memories == "all":
            document["settings"] = _settings_json(controller, "once")
            document["memories"] = {}
            current = original
            try:
                for memory in range(MEMORIES):
                    controller.change_memory(memory)
                    current = memory
                    document["memories"][str(memory)] = _settings_json(controller, "memory")
                controller.change_memory(original)
                current = original
            finally:
                if current != original:
                    try:
                        controller.change_memory(original)
                    except Error:
                        pass  # already failing: the failure in hand is the one to report
        else:
            document["settings"] = _settings_json(controller, "any")
        if limits:
            document["limits"] = {
                name: _runs(_data.round_millionths(controller.read_limits(name, 1, LIMIT_POINTS, chunk=LIMIT_CHUNK)))
                for name in LIMIT_SETS
            }
    if path is not None:
        text = json.dumps(document, indent=2) + "\n"
        if hasattr(path, "write"):
            path.write(text)
        else:
            temporary = os.fspath(path) + ".part"
            with builtins.open(temporary, "w", encoding="utf-8") as file:
                file.write(text)
            os.replace(temporary, path)
    return document


# ---- Restore ---------------------------------------------------------------------------------


@dataclass
class _Step:
    label: str
    write: Callable[[], None]
    values: int = 1
    group: int = -1  # the memory it belongs to
    opens_group: bool = False
    limit_data: bool = False


def _read_source(source: Any) -> Tuple[Any, str]:
    if isinstance(source, dict):
        return source, "the backup"
    label = str(getattr(source, "name", "the backup")) if hasattr(source, "read") else os.fspath(source)
    try:
        if hasattr(source, "read"):
            text = source.read()
        else:
            with builtins.open(label, encoding="utf-8") as file:
                text = file.read()
        return json.loads(text), str(label)
    except json.JSONDecodeError as error:
        raise BackupError(str(label), [f"not JSON: {error}"]) from None
    except UnicodeDecodeError as error:
        raise BackupError(str(label), [f"not UTF-8 text: {error}"]) from None
    except RecursionError:
        raise BackupError(str(label), [_TOO_DEEP]) from None


def restore(controller: Controller, source: Any) -> RestoreResult:
    """Writes a backup (a dict, a path or an open file of kvx7ctl's format) onto the controller.
    The whole backup is checked first and refused with nothing sent when anything in it does not
    fit (:class:`BackupError`). Then every value is written in the order of the catalogue; a
    failed write is reported and the others still go (a failed change of memory skips that
    memory's writes, as they would land in another memory). Raises :class:`RestoreError` when
    any write failed, or when three writes in a row got no answer (the controller is taken to
    have gone and the rest is not tried); returns what was written otherwise."""
    document, label = _read_source(source)
    saved = check(document, label)
    result = RestoreResult()
    with controller._lock:
        leave_active: Optional[int] = None
        if saved.memories:
            leave_active = saved.memory if saved.memory is not None else controller.active_memory()
        steps: List[_Step] = []
        memory_row = catalogue()["exec-mem-change"]

        def add_writes(values: List[_Saved], memory: Optional[int]) -> None:
            for each in values:
                steps.append(
                    _Step(
                        _label(memory, each),
                        lambda each=each: controller.write(each.entry, _selector(each.key), each.value),
                        group=memory if memory is not None else -1,
                    )
                )

        def add_memory_change(memory: int, group: int) -> None:
            steps.append(
                _Step(
                    f"exec-mem-change memory {memory}",
                    lambda: controller.write(memory_row, 0, memory),
                    values=0,
                    group=group,
                    opens_group=group >= 0,
                )
            )

        add_writes(saved.settings, None)
        for memory, values in saved.memories:
            add_memory_change(memory, memory)
            add_writes(values, memory)
        if leave_active is not None:
            add_memory_change(leave_active, -1)
        for name in LIMIT_SETS:
            for first_point, last_point, millionths in saved.limits.get(name, []):
                for first in range(first_point, last_point + 1, LIMIT_CHUNK):
                    last = min(first + LIMIT_CHUNK - 1, last_point)
                    values = np.full(last - first + 1, millionths / 1e6)
                    steps.append(
                        _Step(
                            f"{name} points {first} to {last}",
                            lambda name=name, first=first, values=values: controller.write_limits(name, values, first),
                            values=values.size,
                            limit_data=True,
                        )
                    )

        silent_in_a_row = 0
        skipped_group = -1
        for i, step in enumerate(steps):
            if step.group >= 0 and step.group == skipped_group and not step.opens_group:
                result.failed += step.values
                continue
            skipped_group = -1
            try:
                step.write()
            except Error as error:
                result.failed += step.values
                result.failures.append((step.label, error))
                if step.opens_group:
                    skipped_group = step.group
                # An error reply is an answer; anything else may be a controller that went away.
                silent_in_a_row = 0 if error.controller_error else silent_in_a_row + 1
            else:
                if step.limit_data:
                    result.written_points += step.values
                else:
                    result.written += step.values
                silent_in_a_row = 0
                continue
            if silent_in_a_row == SILENT_WRITES_BEFORE_GIVING_UP:
                left = sum(later.values for later in steps[i + 1 :])
                raise RestoreError(
                    f"{controller.serial} stopped answering; {result.written + result.written_points} values written, "
                    f"{left} not tried",
                    result,
                    stopped=True,
                ) from result.failures[-1][1]
    if result.failures:
        lines = "\n  ".join(f"{step}: {error}" for step, error in result.failures)
        raise RestoreError(
            f"{controller.serial}: {result.written} values written, {result.failed} failed:\n  {lines}", result
        )
    return result

