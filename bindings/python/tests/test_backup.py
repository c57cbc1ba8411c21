"""Backups in kvx7ctl's format between virtual controllers: the active memory, all memories and
the limit data, files refused whole with nothing sent, and restores that fail part way."""

from __future__ import annotations

import copy
import importlib
import json

import numpy as np
import pytest

import kvx7
from conftest import frames

CHANGES = [
    ("out-span", {"out": 1}, 2.5),
    ("out-offset-input", {"out": 2}, -3.25),
    ("head-laser-off", {"head": "B"}, 1),
    ("cmn-sampling-cycle", {}, 4),
    ("sys-console-language", {}, 1),
    ("buffer-store-num", {}, 1234),
    ("buffer-trigger-delay", {}, 7654321),
]


@pytest.fixture
def pair(serial):
    source, target = serial + "S", serial + "T"
    kvx7.virtual(source, target)
    with kvx7.open(serial=source) as a, kvx7.open(serial=target) as b:
        yield a, b


def test_active_memory_backup_restores_onto_another_controller(pair, tmp_path):
    a, b = pair
    for name, target, value in CHANGES:
        a.set(name, value, **target)
    path = tmp_path / "a.json"
    saved = a.backup(path)
    assert json.loads(path.read_text()) == saved and path.read_text().endswith("}\n")
    assert (saved["format"], saved["version"], saved["serial"], saved["memory"]) == ("kvx7ctl-backup", 2, a.serial, 0)
    assert saved["library"] == kvx7.library_version()
    assert saved["settings"]["out-span"] == {"1": 2.5, "2": 1.0}
    assert saved["settings"]["head-laser-off"] == {"A": 0, "B": 1}
    assert saved["settings"]["cmn-sampling-cycle"] == 4
    assert "measure-value" not in saved["settings"] and "exec-mem-change" not in saved["settings"]
    assert list(saved["settings"]) == [entry.name for entry in kvx7.catalogue() if entry.backup]
    result = b.restore(path)
    assert result.written == sum(len(entry.targets) or 1 for entry in kvx7.catalogue() if entry.backup)
    assert result.failures == []
    assert b.backup()["settings"] == saved["settings"]


def test_all_memories_and_limit_data(pair):
    a, b = pair
    a.change_memory(5)
    a.set("out-span", 5.5, out=2)
    a.set("sys-console-start-no", 3)  # kept once, whatever memory is active
    a.change_memory(2)
    default = a.read_limits("buffer-lower-limit1-data", 1, 1)[0]
    limits = np.concatenate([np.full(100, 1.5), np.full(50, -2.25)])
    a.write_limits("buffer-lower-limit1-data", limits, 1001)
    saved = a.backup(memories="all", limits=True)
    assert a.active_memory() == 2, "the active memory is made active again"
    assert saved["version"] == 2 and saved["memory"] == 2
    assert sorted(saved["memories"], key=int) == [str(m) for m in range(16)]
    assert saved["memories"]["5"]["out-span"] == {"1": 1.0, "2": 5.5}
    assert saved["memories"]["2"]["out-span"] == {"1": 1.0, "2": 1.0}
    assert saved["settings"]["sys-console-start-no"] == 3
    assert "out-span" not in saved["settings"] and "sys-console-start-no" not in saved["memories"]["0"]
    assert saved["limits"]["buffer-lower-limit1-data"] == [
        [1, 1000, default],
        [1001, 1100, 1.5],
        [1101, 1150, -2.25],
        [1151, 96000, default],
    ]
    result = b.restore(saved)
    assert result.written_points == 4 * 96000
    assert b.active_memory() == 2
    b.change_memory(5)
    assert b.get("out-span", out=2) == 5.5
    assert np.array_equal(b.read_limits("buffer-lower-limit1-data", 1001, 1150), limits)
    assert b.backup(memories="all", limits=True)["memories"] == saved["memories"]


def good_backup():
    return {
        "format": "kvx7ctl-backup",
        "version": 1,
        "settings": {"out-span": {"1": 2.0}, "cmn-sampling-cycle": 3, "head-laser-off": {"A": 1}},
    }


def changed(edit):
    document = good_backup()
    edit(document)
    return document


BAD_FILES = [
    (lambda d: d.update(format="other"), '"format" is not "kvx7ctl-backup"'),
    (lambda d: d.update(version=3), '"version" is not 1 or 2'),
    (lambda d: d.update(settings=[]), '"settings" is not an object'),
    (lambda d: d.update(memories={}), '"memories" needs version 2'),
    (lambda d: d["settings"].update({"out-spam": 1}), "out-spam: no such setting"),
    (lambda d: d["settings"].update({"KVX7_OutSpan": {"1": 1.0}}), "KVX7_OutSpan: no such setting"),
    (lambda d: d["settings"].update({"measure-value": {"1": 1.0}}), "measure-value: not a setting that backups hold (it is read-only)"),
    (lambda d: d["settings"].update({"exec-mem-save": 0}), "exec-mem-save: not a setting that backups hold (it is an action)"),
    (lambda d: d["settings"].update({"out-span": 2.0}), "out-span: not an object of outputs 1, 2"),
    (lambda d: d["settings"].update({"out-span": {"3": 2.0}}), "out-span.3: no output '3'"),
    (lambda d: d["settings"].update({"head-laser-off": {"a": 1}}), "head-laser-off.a: no head 'a'"),
    (lambda d: d["settings"].update({"out-span": {"1": 12.0}}), "out-span.1: 12.0 is outside 0.1 to 9.999999"),
    (lambda d: d["settings"].update({"cmn-sampling-cycle": 3.0}), "cmn-sampling-cycle: 3.0 is not a whole number (0 to 9)"),
    (lambda d: d["settings"].update({"cmn-sampling-cycle": "3"}), "cmn-sampling-cycle: '\"3\"' is not a number (0 to 9)"),
    (lambda d: d["settings"].update({"cmn-sampling-cycle": True}), "cmn-sampling-cycle: 'true' is not a number (0 to 9)"),
    (
        lambda d: d.update(version=2, memories={"0": {"sys-rs232c-parity": 1}}),
        'memories.0.sys-rs232c-parity: kept once, not per memory; it belongs in "settings"',
    ),
    (lambda d: d.update(version=2, memories={"16": {}}), "memories.16: no setting memory '16' (0 to 15)"),
    (lambda d: d.update(version=2, memories={"01": {}}), "memories.01: no setting memory '01' (0 to 15)"),
    (
        lambda d: d.update(version=2, memories={"0": {}}),
        'out-span: kept per memory; with "memories" it belongs in a memory',
    ),
    (
        lambda d: d.update(version=2, limits={"buffer-upper-limit1-data": [[0, 5, 1.0]]}),
        "limits.buffer-upper-limit1-data[0]: points 0 to 5 are not a range within 1 to 96000",
    ),
    (
        lambda d: d.update(version=2, limits={"buffer-upper-limit1-data": [[1, 5, 1000.0]]}),
        "limits.buffer-upper-limit1-data[0]: 1000.0 is not a value within -999.999999 to 999.999999",
    ),
    (lambda d: d.update(version=2, limits={"upper": []}), "limits.upper: no such set of limit data"),
]


@pytest.mark.parametrize("edit, problem", BAD_FILES, ids=[row[1] for row in BAD_FILES])
def test_files_with_a_problem_are_refused_whole(ctl, edit, problem):
    document = changed(edit)
    with pytest.raises(kvx7.BackupError) as refused:
        ctl.restore(document)
    assert problem in refused.value.problems
    assert frames(ctl.serial) == [], "a refused backup sent a request"


def test_a_good_file_restores(ctl, tmp_path):
    path = tmp_path / "good.json"
    path.write_text(json.dumps(good_backup()))
    result = ctl.restore(str(path))
    assert (result.written, result.failed) == (3, 0)
    assert (ctl.get("out-span", out=1), ctl.get("cmn-sampling-cycle"), ctl.get("head-laser-off", head="A")) == (2.0, 3, 1)
    path.write_text("{not json")
    with pytest.raises(kvx7.BackupError, match="not JSON"):
        ctl.restore(path)


def test_restore_reports_each_failed_write_and_goes_on(serial):
    kvx7.virtual(serial, faults="error", every=2)
    document = copy.deepcopy(good_backup())
    with kvx7.open(serial=serial) as ctl:
        with pytest.raises(kvx7.RestoreError) as incomplete:
            ctl.restore(document)
    result = incomplete.value.result
    assert not incomplete.value.stopped
    assert result.written + result.failed == 3 and result.failed >= 1
    assert all(isinstance(error, kvx7.ControllerError) for _, error in result.failures)
    assert {label for label, _ in result.failures} <= {"out-span OUT1", "cmn-sampling-cycle", "head-laser-off head A"}


def test_restore_stops_after_three_writes_without_an_answer(serial):
    kvx7.virtual(serial, faults="silent", every=1, silent=1000)
    with kvx7.open(serial=serial, timeout=0.1) as ctl:
        document = {"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"1": 2.0, "2": 2.0}, "out-average-times": {"1": 1, "2": 2}}}
        with pytest.raises(kvx7.RestoreError, match="stopped answering") as stopped:
            ctl.restore(document)
    assert stopped.value.stopped and len(stopped.value.result.failures) == 3
    assert len(frames(serial)) == 3, "the writes after the third silent one were tried"


# ---- files nested too deep: refused with the package's own error, never a RecursionError ------------


def nested_backup(depth):
    """A backup whose cmn-sampling-cycle is arrays nested so that the file, its outer object and
    "settings" counted, nests depth levels."""
    arrays = depth - 2
    return '{"format": "kvx7ctl-backup", "version": 1, "settings": {"cmn-sampling-cycle": ' + "[" * arrays + "]" * arrays + "}}"


NESTED_FILES = [
    # (levels, words of the problem)
    (64, "cmn-sampling-cycle: '[[[["),
    (65, "arrays and objects nested deeper than 64 levels"),
    (100_000, "arrays and objects nested deeper than 64 levels"),
]


@pytest.mark.parametrize("depth, problem", NESTED_FILES, ids=[str(row[0]) for row in NESTED_FILES])
def test_a_file_nested_too_deep_is_refused_as_a_bad_backup(ctl, tmp_path, depth, problem):
    path = tmp_path / "deep.json"
    path.write_text(nested_backup(depth))
    with pytest.raises(kvx7.BackupError) as refused:
        ctl.restore(path)
    assert len(refused.value.problems) == 1 and refused.value.problems[0].startswith(problem), refused.value.problems
    assert len(refused.value.problems[0]) < 100, "a value from the file is quoted short"
    assert frames(ctl.serial) == [], "a refused backup sent a request"
    assert ctl.restore(good_backup()).written == 3, "the next restore goes on as usual"


def test_a_document_nested_too_deep_is_refused_before_it_is_read(ctl):
    document = good_backup()
    document["settings"]["cmn-sampling-cycle"] = json.loads("[" * 63 + "]" * 63)  # 65 levels in all
    with pytest.raises(kvx7.BackupError) as refused:
        ctl.restore(document)
    assert refused.value.problems == ["arrays and objects nested deeper than 64 levels"]
    assert frames(ctl.serial) == []


HUGE = "x" * 100_000
HUGE_FILES = [
    lambda d: d["settings"].update({HUGE: 1}),
    lambda d: d["settings"].update({"out-span": {HUGE: 1.0}}),
    lambda d: d["settings"].update({"cmn-sampling-cycle": HUGE}),
    lambda d: d.update(version=2, settings={}, memories={HUGE: {}}),
    lambda d: d.update(version=2, limits={HUGE: []}),
    lambda d: d.update(version=2, limits={"buffer-upper-limit1-data": [[1, 5, HUGE]]}),
]


@pytest.mark.parametrize("edit", HUGE_FILES)
def test_a_huge_name_or_value_is_quoted_short(ctl, edit):
    with pytest.raises(kvx7.BackupError) as refused:
        ctl.restore(changed(edit))
    assert any("xxxx" in problem for problem in refused.value.problems), refused.value.problems
    assert all(len(problem) < 200 for problem in refused.value.problems), [problem[:200] for problem in refused.value.problems]


def test_a_file_that_is_not_utf8_is_a_bad_backup(ctl, tmp_path):
    path = tmp_path / "latin1.json"
    path.write_bytes(b'{"format": "kvx7ctl-backup", "version": 1, "settings": {"\xe9": 1}}')
    with pytest.raises(kvx7.BackupError, match="not UTF-8 text"):
        ctl.restore(path)
    assert frames(ctl.serial) == []


# ---- kvx7ctl and this package read a file alike --------------------------------------------------


def kvx7ctl_problems(tmp_path, document):
    """kvx7ctl restore's problems with a file, which it names before looking for a controller."""
    import os
    import subprocess

    program = os.environ.get("KVX7CTL")
    if not program:
        pytest.skip("KVX7CTL does not name kvx7ctl")
    path = tmp_path / "file.json"
    path.write_text(json.dumps(document))
    environment = {key: value for key, value in os.environ.items() if key not in ("FTD2XX_VIRTUAL", "FTD2XX_TRACE")}
    ran = subprocess.run([program, "--json", "restore", str(path)], env=environment, capture_output=True, text=True, timeout=60)
    return ran.returncode, json.loads(ran.stderr.strip().splitlines()[-1]).get("problems")


@pytest.mark.parametrize("edit, problem", BAD_FILES, ids=[row[1] for row in BAD_FILES])
def test_kvx7ctl_names_the_same_problems(tmp_path, edit, problem):
    document = changed(edit)
    with pytest.raises(kvx7.BackupError) as refused:
        importlib.import_module("kvx7.backup").check(document)
    code, problems = kvx7ctl_problems(tmp_path, document)
    assert problems == refused.value.problems, "the same problems, in the same order"
    assert problem in problems


def test_kvx7ctl_takes_a_file_this_package_writes(ctl, tmp_path):
    ctl.set("out-span", 4.5, out=2)
    written = ctl.backup(memories="all", limits=True)
    assert written["version"] == 2
    code, problems = kvx7ctl_problems(tmp_path, written)
    # Past the file: what stops it is that no controller is listed, not the file.
    assert problems is None and code != 0
    spoiled = copy.deepcopy(written)
    spoiled["settings"]["out-spam"] = 1
    assert kvx7ctl_problems(tmp_path, spoiled)[1] == ["out-spam: no such setting"]


def test_the_schema_in_docs_names_what_is_written(ctl):
    import pathlib

    schema_file = pathlib.Path(__file__).resolve().parents[3] / "docs" / "backup.schema.json"
    if not schema_file.exists():
        pytest.skip("the source tree's docs are not beside the tests")
    schema = json.loads(schema_file.read_text())
    written = ctl.backup(memories="all", limits=True)
    assert set(schema["required"]) <= set(written) <= set(schema["properties"])
    assert written["version"] in schema["properties"]["version"]["enum"] and written["version"] == max(schema["properties"]["version"]["enum"])
    assert set(written["limits"]) == set(schema["properties"]["limits"]["propertyNames"]["enum"])
    assert set(written["memories"]) == {str(m) for m in range(16)}
