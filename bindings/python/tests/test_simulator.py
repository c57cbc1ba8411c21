"""The package over kvx7-sim on pseudo-terminals, and backups shared with kvx7ctl: a file that
kvx7ctl wrote is restored through the package, and the package's backup is restored and
compared by kvx7ctl."""

from __future__ import annotations

import json
import os
import subprocess

import numpy as np
import pytest

import kvx7
from conftest import Simulator


def test_settings_measure_and_buffered_forms_over_a_pseudo_terminal(simulator):
    with kvx7.open(serial=simulator.serial, timeout=2.0) as ctl:
        ctl.set("out-span", 3.25, out=2)
        assert ctl.get("out-span", out=2) == 3.25
        assert -999.999999 <= ctl.measure().out1.value <= 999.999999
        ctl.configure_buffering(store_num=2000)
        ctl.start_buffering()
        assert ctl.wait_until_stopped(poll=0.02, timeout=30).final_data_point == 2000
        binary = ctl.fetch(form="binary", chunk=600)
        assert np.array_equal(binary, ctl.fetch(form="normal")) and np.array_equal(binary, ctl.fetch(form="rapid", chunk=999))


def test_simulator_gone_is_a_driver_error(simulator):
    with kvx7.open(serial=simulator.serial, timeout=1.0) as ctl:
        assert ctl.get("out-average-times", out=1) == 0
        simulator.stop()
        with pytest.raises(kvx7.DriverError) as gone:
            for _ in range(3):  # the first read after the end may still see the closing port
                ctl.get("out-average-times", out=1)
        assert gone.value.status == "FT_IO_ERROR"


def kvx7ctl(*arguments: str) -> subprocess.CompletedProcess:
    program = os.environ.get("KVX7CTL")
    if not program:
        pytest.skip("KVX7CTL does not name kvx7ctl")
    environment = {key: value for key, value in os.environ.items() if key not in ("FTD2XX_VIRTUAL", "FTD2XX_TRACE")}
    return subprocess.run([program, *arguments], env=environment, capture_output=True, text=True, timeout=120)


def expect(result: subprocess.CompletedProcess, code: int = 0) -> str:
    assert result.returncode == code, f"exit {result.returncode}\n{result.stdout}\n{result.stderr}"
    return result.stdout


@pytest.fixture
def three(serial):
    simulators = [Simulator(serial + suffix, "--seed", "3") for suffix in ("A", "B", "C")]
    yield simulators
    for simulator in simulators:
        simulator.stop()


def test_kvx7ctl_backup_restored_through_the_package_and_back(three, tmp_path):
    first, second, third = three
    for arguments in (
        ("set", "out-span", "2.5", "--out", "1"),
        ("set", "out-offset-input", "-1.125", "--out", "2"),
        ("set", "head-laser-off", "1", "--head", "B"),
        ("set", "cmn-sampling-cycle", "5"),
        ("set", "buffer-trigger-delay", "4242"),
    ):
        expect(kvx7ctl("--serial", first.serial, *arguments))
    from_tool = tmp_path / "tool.json"
    expect(kvx7ctl("--serial", first.serial, "backup", str(from_tool)))

    with kvx7.open(serial=second.serial) as ctl:
        result = ctl.restore(from_tool)
        assert result.failures == [] and result.written > 0
        assert ctl.get("out-span", out=1) == 2.5 and ctl.get("head-laser-off", head="B") == 1
        from_package = tmp_path / "package.json"
        saved = ctl.backup(from_package)
    assert saved["settings"] == json.loads(from_tool.read_text())["settings"]

    assert "no differences" in expect(kvx7ctl("--serial", first.serial, "diff", str(from_package)))
    expect(kvx7ctl("--serial", third.serial, "restore", str(from_package)))
    assert "no differences" in expect(kvx7ctl("--serial", third.serial, "diff", str(from_tool)))


def test_kvx7ctl_backup_of_all_memories(three, tmp_path):
    first, second, _ = three
    if "--memories" not in kvx7ctl("backup", "--help").stdout:
        pytest.skip("this kvx7ctl backs up the active memory only")
    expect(kvx7ctl("--serial", first.serial, "set", "exec-mem-change", "4"))
    expect(kvx7ctl("--serial", first.serial, "set", "out-span", "4.5", "--out", "2"))
    expect(kvx7ctl("--serial", first.serial, "set", "exec-mem-change", "1"))
    from_tool = tmp_path / "tool-all.json"
    expect(kvx7ctl("--serial", first.serial, "backup", "--memories", "all", str(from_tool)))

    with kvx7.open(serial=second.serial) as ctl:
        ctl.restore(from_tool)
        assert ctl.active_memory() == 1
        ctl.change_memory(4)
        assert ctl.get("out-span", out=2) == 4.5
        ctl.change_memory(1)
        from_package = tmp_path / "package-all.json"
        saved = ctl.backup(from_package, memories="all")
    assert saved["memories"] == json.loads(from_tool.read_text())["memories"]
    assert "no differences" in expect(kvx7ctl("--serial", first.serial, "diff", str(from_package)))
