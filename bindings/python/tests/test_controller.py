"""The high layer against virtual controllers in this process: discovery and opening, settings
by name, refusals with nothing sent, each kind of failure, measurement, memories, buffering,
buffered reads into numpy (into a caller's array too, and kept through Ctrl-C), limit data,
threads, what set() returns, the logger, and what ``from kvx7 import *`` brings."""

from __future__ import annotations

import builtins
import ctypes
import gc
import logging
import os
import pickle
import re
import signal
import struct
import subprocess
import sys
import threading
from pathlib import Path

import numpy as np
import pytest

import kvx7
from conftest import SOURCE_ROOT, frames
from kvx7 import low


# ---- Discovery and opening -------------------------------------------------------------------


def test_virtual_names_controllers_to_the_driver(serial):
    value = kvx7.virtual(serial, seed=3, faults="bcc+cut", every=4)
    assert f"{serial}:seed=3:faults=bcc+cut:every=4" in value.split(",")
    kvx7.virtual(serial, seed=5)  # the same serial number again: replaced, not listed twice
    assert os.environ["FTD2XX_VIRTUAL"].split(",").count(f"{serial}:seed=5") == 1
    listed = kvx7.list_controllers()
    mine = [info for info in listed if info.serial == serial]
    assert len(mine) == 1
    with kvx7.open(index=mine[0].index) as ctl:
        assert ctl.serial == serial


@pytest.mark.parametrize(
    "serials, options",
    [
        (("TOO-LONG-SERIAL-NUMBER",), {}),
        (("A-B",), {}),
        (("SIM1",), {"faults": "bcc"}),  # faults need every or chance
        (("SIM1",), {"faults": "smoke", "every": 2}),
        (("SIM1",), {"chance": 1.5}),
        (("SIM1",), {"every": 0}),
        ((), {}),
    ],
)
def test_virtual_refuses_what_the_driver_would_not_list(serials, options):
    before = os.environ.get("FTD2XX_VIRTUAL")
    with pytest.raises(ValueError):
        kvx7.virtual(*serials, **options)
    assert os.environ.get("FTD2XX_VIRTUAL") == before


def test_controller_closes_on_leaving_the_block_and_when_collected(serial):
    kvx7.virtual(serial)
    with kvx7.open(serial=serial) as ctl:
        assert not ctl.closed
    assert ctl.closed
    with pytest.raises(kvx7.ParameterError, match="not open"):
        ctl.get("out-span", out=1)
    ctl.close()  # again: nothing to do
    # A device has one owner at a time: it opens again only once the last owner closed it.
    forgotten = kvx7.open(serial=serial)
    del forgotten
    gc.collect()
    kvx7.open(serial=serial).close()


def test_open_failures_are_driver_errors_with_the_reason(serial):
    with pytest.raises(kvx7.DriverError) as missing:
        kvx7.open(serial=serial)  # not named to the driver
    assert missing.value.status == "FT_DEVICE_NOT_FOUND"
    assert missing.value.operation == "KVX7_Open"
    assert serial in missing.value.detail
    kvx7.virtual(serial)
    with kvx7.open(serial=serial):
        with pytest.raises(kvx7.DriverError) as twice:
            kvx7.open(serial=serial)
    assert twice.value.detail, "the driver tells why a second open failed"
    with pytest.raises(ValueError):
        kvx7.open(serial=serial, index=0)


def test_library_version_is_the_project_version():
    project = re.search(r"project\(KVX7 VERSION ([0-9.]+)", (SOURCE_ROOT / "CMakeLists.txt").read_text()).group(1)
    assert kvx7.library_version() == project
    assert kvx7.__version__ == project


# ---- Settings by name --------------------------------------------------------------------------

SETTINGS = [
    # name, target, value written (read back unchanged)
    ("out-span", {"out": 1}, 1.5),
    ("out-offset-input", {"out": 2}, -12.345678),
    ("out-average-times", {"out": 2}, 5),
    ("head-laser-off", {"head": "B"}, 1),
    ("head-calib-measure-value-a", {"head": "a"}, 100.25),
    ("cmn-sampling-cycle", {}, 4),
    ("buffer-trigger-delay", {}, 1000000),  # a count: sign and ten digits
    ("buffer-event-condition", {"out": "2"}, 3),
]


@pytest.mark.parametrize("name, target, value", SETTINGS, ids=[row[0] for row in SETTINGS])
def test_set_then_get(ctl, name, target, value):
    ctl.set(name, value, **target)
    read = ctl.get(name, **target)
    assert read == value and type(read) is type(value)


def test_actions_and_the_port_status(ctl):
    ctl.set("out-span", 2.0, out=1)
    ctl.set("exec-out-config-copy", 0)  # OUT1 to OUT2
    assert ctl.get("out-span", out=2) == 2.0
    ctl.set("exec-analog-scaling", 0, out=1)  # its value goes by value
    assert isinstance(ctl.get("status"), int)


REFUSALS = [
    # call, export named, why
    (lambda c: c.set("out-span", 12, out=1), "KVX7_OutSpan", "12.000000 is outside 0.1 to 9.999999"),
    (lambda c: c.set("out-span", float("nan"), out=1), "KVX7_OutSpan", "a decimal number is needed"),
    (lambda c: c.set("out-span", "1.5", out=1), "KVX7_OutSpan", "a decimal number is needed"),
    (lambda c: c.set("out-average-times", 17, out=1), "KVX7_OutAverageTimes", "17 is outside 0 to 16"),
    (lambda c: c.set("out-average-times", 1.5, out=1), "KVX7_OutAverageTimes", "a whole number is needed"),
    (lambda c: c.set("out-average-times", True, out=1), "KVX7_OutAverageTimes", "a whole number is needed"),
    (lambda c: c.set("head-peak-search-min-level", 99, head="A"), "KVX7_HeadPeakSearchMinLevel", "99 is outside 100 to 400"),
    (lambda c: c.get("out-span"), "KVX7_OutSpan", "out-span is addressed at OUT1 or OUT2"),
    (lambda c: c.get("out-span", out=3), "KVX7_OutSpan", "addressed at OUT1 or OUT2"),
    (lambda c: c.get("out-span", head="A"), "KVX7_OutSpan", "addressed at OUT1 or OUT2"),
    (lambda c: c.get("head-laser-off", head="C"), "KVX7_HeadLaserOff", "addressed at head A or B"),
    (lambda c: c.get("cmn-sampling-cycle", out=1), "KVX7_CmnSamplingCycle", "addressed at the controller as a whole"),
    (lambda c: c.get("exec-mem-save"), "KVX7_ExecMemSave", "exec-mem-save cannot be read"),
    (lambda c: c.set("measure-value", 1.0, out=1), "KVX7_GetMeasureValue", "measure-value cannot be written"),
    (lambda c: c.get("out-spam", out=1), "out-spam", "no such setting or state"),
    (lambda c: c.copy_memory(0, 16, 0), "KVX7_ExecMemCopy", "to 16 is outside 0 to 15"),
    (lambda c: c.set("exec-mem-copy", (1, 2)), "KVX7_ExecMemCopy", "three numbers are needed"),
    (lambda c: c.configure_buffering(store_num=5000, rate=16), "KVX7_BufferingRate", "16 is outside 0 to 15"),
    (lambda c: c.fetch(out=3, stop=10), "KVX7_GetBufferBinaryData", "OUT1 or OUT2"),
    (lambda c: c.fetch(form="hex", stop=10), "fetch", "normal, binary or rapid"),
    (lambda c: c.fetch(form="normal", start=0, stop=10), "KVX7_GetBufferDataNormal", "points 0 to 10 are not a range"),
    (lambda c: c.fetch(form="rapid", start=1, stop=100000), "KVX7_GetBufferDataRapid", "not a range within 1 to 99999"),
    (lambda c: c.fetch(stop=10, chunk=0), "KVX7_GetBufferBinaryData", "a chunk is 1 to 99999 points"),
    (lambda c: c.write_limits("buffer-upper-limit1-data", [0.5, 1000.0], 7), "KVX7_BufferUpperLimit1Data", "point 8 is outside"),
    (lambda c: c.write_limits("buffer-lower-limit2-data", [0.5], 96001), "KVX7_BufferLowerLimit2Data", "not a range within 1 to 96000"),
    (lambda c: c.read_limits("buffer-upper-limit3-data"), "buffer-upper-limit3-data", "the sets of limit data are"),
    (lambda c: c.set_timeouts(0), "KVX7_Maintenance", "timeouts must be"),
]


@pytest.mark.parametrize("call, export, why", REFUSALS, ids=[row[2] for row in REFUSALS])
def test_refused_with_nothing_sent(ctl, call, export, why):
    sent = len(frames(ctl.serial))
    with pytest.raises(kvx7.ParameterError) as refused:
        call(ctl)
    assert refused.value.operation == export
    assert refused.value.name == "KVX7_ERR_PARAMETER" and refused.value.result == 5
    assert why in str(refused.value)
    assert len(frames(ctl.serial)) == sent, "a refused call sent a request"


def test_block_check_off_sends_stars(ctl):
    ctl.block_check = False
    assert ctl.get("out-average-times", out=1) == 0
    assert frames(ctl.serial)[-1].endswith("**<0D>")
    assert not ctl.block_check


# ---- Each kind of failure ----------------------------------------------------------------------


def test_controller_error_reply_carries_its_code(serial):
    kvx7.virtual(serial, faults="error", every=1)
    with kvx7.open(serial=serial) as ctl:
        with pytest.raises(kvx7.ControllerError) as failed:
            ctl.get("out-span", out=1)
    assert failed.value.controller_code == 0x7F and failed.value.controller_error
    assert str(failed.value) == f"{serial}: KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x7F (injected fault)"


def test_silent_controller_is_a_communication_error_after_a_short_timeout(serial):
    kvx7.virtual(serial, faults="silent", every=1, silent=100)
    with kvx7.open(serial=serial, timeout=0.2) as ctl:
        with pytest.raises(kvx7.CommunicationError) as failed:
            ctl.get("out-average-times", out=1)
    assert failed.value.name == "KVX7_ERR_COMMUNICATION" and failed.value.operation == "KVX7_OutAverageTimes"


def test_reads_are_sent_again_after_line_failures_and_writes_never(serial):
    kvx7.virtual(serial, faults="bcc", every=2)
    with kvx7.open(serial=serial, timeout=0.5) as ctl:
        ctl.read_retries = 2
        for _ in range(6):
            assert ctl.get("out-average-times", out=1) == 0
        ctl.read_retries = 0
        sent = len(frames(serial))
        outcomes = []
        for _ in range(2):
            try:
                # The write alone: set() would read back what was kept, a second exchange.
                ctl.write(kvx7.catalogue()["out-average-times"], 0, 3)
                outcomes.append("written")
            except kvx7.CommunicationError:
                outcomes.append("failed")
        assert sorted(outcomes) == ["failed", "written"]
        assert len(frames(serial)) == sent + 2, "a failed write was sent again"


# ---- Measurement ------------------------------------------------------------------------------


def test_measure_decodes_both_outputs_of_one_reply(ctl):
    reading = ctl.measure()
    reply = frames(ctl.serial, "reply")[-1]
    fields = re.findall(r"([+-]\d{3}\.\d{6})([01]{6})", reply)
    assert len(fields) == 2
    for output, (value, states) in zip(reading.outputs, fields):
        assert output.value == float(value)
        assert [output.high, output.go, output.low, output.ext_out1, output.ext_out2, output.alarm] == [c == "1" for c in states]
    assert reading.outputs == (reading.out1, reading.out2)
    values = ctl.measure_values()
    reply = frames(ctl.serial, "reply")[-1]
    assert list(values) == [float(v) for v in re.findall(r"[+-]\d{3}\.\d{6}", reply)]


def test_measure_follows_block_check(ctl):
    """measure() converts its arguments once: switching the BCC off still reaches its call."""
    ctl.block_check = False
    ctl.measure()
    assert frames(ctl.serial)[-1].endswith("**<0D>")
    ctl.block_check = True
    ctl.measure()
    assert not frames(ctl.serial)[-1].endswith("**<0D>")


def test_readings_are_immutable_records():
    out1 = kvx7.OutputReading(1.5, True, False, True, False, False, True)
    out2 = kvx7.OutputReading(-2.25, False, True, False, True, True, False)
    assert (out1.value, out1.high, out1.go, out1.low, out1.ext_out1, out1.ext_out2, out1.alarm) == (1.5, True, False, True, False, False, True)
    reading = kvx7.Measurement(out1, out2)
    assert reading.out1 == out1 and reading.out2 == out2 and reading.outputs == (out1, out2)
    assert reading != kvx7.Measurement(out2, out1)
    assert pickle.loads(pickle.dumps(reading)) == reading
    assert repr(out2) == "OutputReading(value=-2.25, high=False, go=True, low=False, ext_out1=True, ext_out2=True, alarm=False)"
    with pytest.raises(AttributeError):
        out1.value = 2.0


# ---- Setting memories -----------------------------------------------------------------------


def test_memories_change_copy_and_save(ctl):
    assert ctl.active_memory() == 0
    ctl.set("out-span", 2.5, out=1)
    ctl.copy_memory(0, 3, 0)
    ctl.change_memory(3)
    assert ctl.active_memory() == 3
    assert ctl.get("out-span", out=1) == 2.5
    ctl.set("out-span", 3.5, out=1)
    ctl.change_memory(0)
    assert ctl.get("out-span", out=1) == 2.5
    ctl.save_memory(1)
    ctl.initialise_memory(0)
    assert ctl.get("out-span", out=1) == 1.0


# ---- Buffering and buffered reads ---------------------------------------------------------------


def record(ctl, points):
    ctl.configure_buffering(store_num=points, mode=0, event_condition=(None, None))
    ctl.start_buffering()
    status = ctl.wait_until_stopped(poll=0.02, timeout=30)
    assert status.stopped and status.final_data_point == points
    return status


def test_buffering_configure_start_wait_and_status(ctl):
    assert ctl.buffer_status().final_data_point == 0
    assert ctl.fetch().size == 0, "nothing recorded: nothing to fetch"
    ctl.configure_buffering(store_num=2000, rate=1, trigger_point=1)
    assert (ctl.get("buffer-store-num"), ctl.get("buffering-rate")) == (2000, 1)
    seen = []
    ctl.start_buffering()
    status = ctl.wait_until_stopped(poll=0.01, timeout=30, keep_waiting=seen.append)
    assert status.stopped and status.state == 3 and status.final_data_point == 2000 and status.recording == 0
    assert all(not s.stopped for s in seen)
    ctl.start_buffering()
    ctl.stop_buffering()
    assert ctl.buffer_status().stopped


def test_three_forms_agree_point_for_point(ctl):
    record(ctl, 3000)
    seen = []
    binary = ctl.fetch(out=1, form="binary", chunk=700, progress=lambda done, total: seen.append((done, total)))
    normal = ctl.fetch(out=1, form="normal", chunk=700)
    rapid = ctl.fetch(out=1, form="rapid", chunk=3000)
    assert binary.dtype == np.float64 and binary.size == 3000
    assert np.array_equal(binary, normal) and np.array_equal(binary, rapid)
    assert seen == [(700, 3000), (1400, 3000), (2100, 3000), (2800, 3000), (3000, 3000)]
    assert np.array_equal(ctl.fetch(out=1, form="normal", start=101, stop=200), binary[100:200])
    assert not np.array_equal(ctl.fetch(out=2, stop=3000), binary), "OUT2 measures its own signal"


def test_fetched_values_are_the_controller_points(ctl):
    """The binary points decoded as the header defines them, and the normal form's texts."""
    record(ctl, 500)
    raw = ctypes.create_string_buffer(4 * 500)
    block = low.BufferDataBlock(1, 500, 0, ctypes.cast(raw, low.P_CHAR))
    assert low.library().KVX7_GetBufferBinaryData(ctl.handle, 0, ctypes.byref(block), 1) == 0
    expected = [value / 1e6 for (value,) in struct.iter_unpack("<i", raw.raw)]
    assert ctl.fetch(form="binary").tolist() == expected
    text = ctypes.create_string_buffer(11 * 500)
    block = low.BufferDataBlock(1, 500, 0, ctypes.cast(text, low.P_CHAR))
    assert low.library().KVX7_GetBufferDataNormal(ctl.handle, 0, ctypes.byref(block), 1) == 0
    assert ctl.fetch(form="normal").tolist() == [float(text.raw[i : i + 11]) for i in range(0, 5500, 11)]


def test_cancelled_fetch_keeps_the_points_read(ctl):
    record(ctl, 1000)
    full = ctl.fetch(form="normal")
    kept = ctl.fetch(form="normal", chunk=300, progress=lambda done, total: done < 600)
    assert np.array_equal(kept, full[:600])


def test_failed_chunk_keeps_the_points_before_it(ctl):
    record(ctl, 2500)
    full = ctl.fetch(form="rapid")
    with pytest.raises(kvx7.ControllerError) as failed:
        ctl.fetch(form="rapid", start=1, stop=3500, chunk=1000)  # beyond the final data point
    assert failed.value.operation == "KVX7_GetBufferDataRapid"
    assert np.array_equal(failed.value.points, full[:2000])


# ---- Per-point limit data -----------------------------------------------------------------------


def test_limit_data_round_trip(ctl):
    values = np.round(np.linspace(-999.999999, 999.999999, 2500), 6)
    values[:3] = [0.0, -0.000001, 0.5]
    ctl.write_limits("buffer-upper-limit2-data", values, 10, chunk=900)
    assert np.array_equal(ctl.read_limits("buffer-upper-limit2-data", 10, 2509, chunk=1000), values)
    before = ctl.read_limits("buffer-upper-limit2-data", 1, 9)
    assert before.size == 9 and before.dtype == np.float64


# ---- Threads ----------------------------------------------------------------------------------


def test_two_controllers_on_two_threads_run_side_by_side(serial):
    """A call blocked in the library (a silent controller) does not hold up another controller
    on another thread: the library runs without the interpreter's lock."""
    quiet, busy = serial + "Q", serial + "B"
    kvx7.virtual(quiet, faults="silent", every=1, silent=100)
    kvx7.virtual(busy, seed=4)
    with kvx7.open(serial=quiet, timeout=3.0) as silent_ctl, kvx7.open(serial=busy) as busy_ctl:
        waiting_done = threading.Event()
        busy_done_while_waiting = []

        def wait_on_silent():
            with pytest.raises(kvx7.CommunicationError):
                silent_ctl.get("out-average-times", out=1)
            waiting_done.set()

        def work():
            for i in range(50):
                busy_ctl.set("out-average-times", i % 17, out=2)
                assert busy_ctl.get("out-average-times", out=2) == i % 17
            busy_done_while_waiting.append(not waiting_done.is_set())

        waiting = threading.Thread(target=wait_on_silent)
        waiting.start()
        while not frames(quiet):  # the silent controller's request is out
            threading.Event().wait(0.001)
        worker = threading.Thread(target=work)
        worker.start()
        worker.join()
        waiting.join()
    assert busy_done_while_waiting == [True]


def test_an_error_reply_is_named_whatever_another_thread_does(serial):
    """The controller code of a failed call is this thread's own, even while another thread's
    calls succeed on another controller in between."""
    empty, measured = serial + "E", serial + "M"
    kvx7.virtual(empty, measured)
    with kvx7.open(serial=empty) as empty_ctl, kvx7.open(serial=measured) as measured_ctl:
        fetching = threading.Event()
        fetching.set()
        measuring = threading.Event()
        measure_failures = []

        def measure():
            while fetching.is_set():
                try:
                    measured_ctl.measure()
                except kvx7.Error as error:
                    measure_failures.append(str(error))
                measuring.set()

        other = threading.Thread(target=measure)
        other.start()
        measuring.wait()
        fetches = 1000
        misnamed = []
        try:
            for _ in range(fetches):
                try:
                    empty_ctl.fetch(start=1, stop=10)  # nothing is recorded
                    misnamed.append("no error")
                except kvx7.Error as error:
                    if not (type(error) is kvx7.ControllerError and error.controller_code == 0x09):
                        misnamed.append(str(error))
        finally:
            fetching.clear()
            other.join()
    assert not misnamed, f"{len(misnamed)} of {fetches} fetches misnamed; the first: {misnamed[0]}"
    assert measure_failures == []


def test_one_controller_shared_by_threads_takes_one_call_at_a_time(ctl):
    errors = []

    def hammer(out):
        try:
            for i in range(100):
                ctl.set("out-average-times", i % 17, out=out)
                assert ctl.get("out-average-times", out=out) == i % 17
        except Exception as error:  # noqa: BLE001 - reported below
            errors.append(error)

    threads = [threading.Thread(target=hammer, args=(out,)) for out in (1, 2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert errors == []


# ---- What users of the package expect of it -----------------------------------------------------


def test_star_import_leaves_the_built_in_open_alone():
    namespace = {}
    exec("from kvx7 import *", namespace)
    assert "open" not in namespace and "open" not in kvx7.__all__
    assert callable(kvx7.open) and kvx7.open is not builtins.open
    exec("from kvx7 import *\nwith open(__file__) as file:\n    first = file.readline()", {"__file__": __file__}, namespace)
    assert namespace["first"].startswith('"""')
    for name in kvx7.__all__:
        assert hasattr(kvx7, name), name


KEPT = [
    # name, target, value given, what the controller keeps (its catalogue row's decimals)
    ("out-fixed-value-input", {"out": 1}, 1.2344, 1.234),  # three decimals kept
    ("out-scaling-voltage-value-b", {"out": 2}, -7.0001, -7.0),
    ("out-span", {"out": 1}, 1.5, 1.5),  # six decimals: as given
    ("out-average-times", {"out": 2}, 5, 5),
    ("head-laser-off", {"head": "B"}, 1, 1),
    ("exec-mem-change", {}, 2, 2),
]


@pytest.mark.parametrize("name, target, given, kept", KEPT, ids=[row[0] for row in KEPT])
def test_set_returns_what_the_controller_kept(ctl, name, target, given, kept):
    returned = ctl.set(name, given, **target)
    assert returned == kept and type(returned) is type(kept)
    assert ctl.get(name, **target) == kept


def test_set_of_an_action_that_cannot_be_read_returns_none(ctl):
    assert ctl.set("exec-out-config-copy", 0) is None
    assert ctl.set("exec-mem-copy", (0, 1, 0)) is None


def test_the_logger_says_what_the_package_does(serial, caplog):
    kvx7.virtual(serial, faults="bcc", every=2)
    with caplog.at_level(logging.DEBUG, logger="kvx7"):
        with kvx7.open(serial=serial, timeout=1.0) as ctl:
            ctl.read_retries = 1
            ctl.get("out-average-times", out=2)  # the first exchange of the open: good
            ctl.get("out-average-times", out=2)  # garbled, then sent again
            ctl.measure()  # the 4th exchange: garbled, then sent again
    records = [(r.levelno, r.getMessage()) for r in caplog.records if r.name == "kvx7"]
    assert (logging.INFO, f"opened {serial} (KVX7_Open)") in records
    assert (logging.INFO, f"closing {serial}") in records
    warnings = [text for level, text in records if level == logging.WARNING]
    assert warnings == [
        f"{serial}: KVX7_OutAverageTimes: KVX7_ERR_COMMUNICATION (6); sending it again (1 of 1)",
        f"{serial}: KVX7_GetOutAll: KVX7_ERR_COMMUNICATION (6); sending it again (1 of 1)",
    ]
    debug = [text for level, text in records if level == logging.DEBUG]
    assert f"{serial}: out-average-times OUT2 read (KVX7_OutAverageTimes): 0" in debug
    assert any(text.startswith(f"{serial}: measured (KVX7_GetOutAll): Measurement(") for text in debug)


def test_the_logger_is_silent_unless_configured(serial, tmp_path):
    """A library's logger prints nothing of its own, not even a warning (Python's last resort
    handler would print it on stderr)."""
    program = (
        "import kvx7\n"
        f"kvx7.virtual('{serial}', faults='bcc', every=2)\n"
        f"with kvx7.open(serial='{serial}') as ctl:\n"
        "    ctl.read_retries = 3\n"
        "    for _ in range(4):\n"
        "        ctl.get('out-average-times', out=1)\n"
    )
    environment = dict(os.environ, PYTHONPATH=str(Path(kvx7.__file__).resolve().parent.parent))
    environment.pop("FTD2XX_TRACE", None)
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, env=environment, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    assert any(isinstance(handler, logging.NullHandler) for handler in logging.getLogger("kvx7").handlers)


def test_ctrl_c_during_a_fetch_keeps_the_points_read(ctl):
    record(ctl, 1000)
    full = ctl.fetch(form="normal")

    def interrupt_at_300(done, total):
        if done == 300:
            signal.raise_signal(signal.SIGINT)  # Ctrl-C, as the terminal sends it

    with pytest.raises(KeyboardInterrupt) as interrupted:
        ctl.fetch(form="normal", chunk=100, progress=interrupt_at_300)
    assert np.array_equal(interrupted.value.points, full[:300])
    assert np.array_equal(ctl.fetch(form="normal"), full), "the controller still answers after the interrupt"


def test_ctrl_c_from_another_thread_while_the_library_reads(serial):
    """The signal arrives while a chunk is in the library (a paced controller, its request on
    the wire): the chunks finished before it are kept, whole."""
    kvx7.virtual(serial, seed=3, pacing=True)
    with kvx7.open(serial=serial) as ctl:
        record(ctl, 3000)
        full = ctl.fetch(form="binary")
        main = threading.main_thread().ident

        def interrupt_in_the_next_read():
            sent = len(frames(serial))
            while len(frames(serial)) == sent:  # the third chunk's request is out
                threading.Event().wait(0.001)
            signal.pthread_kill(main, signal.SIGINT)

        def after_two_chunks(done, total):
            if done == 200:
                threading.Thread(target=interrupt_in_the_next_read).start()

        with pytest.raises(KeyboardInterrupt) as interrupted:
            ctl.fetch(form="normal", chunk=100, progress=after_two_chunks)
            threading.Event().wait(5)  # never reached: 28 paced chunks were still to come
        kept = interrupted.value.points
    assert 200 <= kept.size < 3000 and kept.size % 100 == 0
    assert np.array_equal(kept, full[: kept.size])


def test_fetch_into_a_preallocated_array(ctl):
    record(ctl, 1200)
    expected = ctl.fetch(form="binary")
    for form in ("binary", "normal", "rapid"):
        into = np.full(1000, np.nan)
        returned = ctl.fetch(form=form, start=101, stop=1100, chunk=300, into=into)
        assert returned is into, form
        assert np.array_equal(into, expected[100:1100]), form
    into = np.full(1200, -1.0)
    part = ctl.fetch(form="rapid", chunk=500, into=into, progress=lambda done, total: done < 500)
    assert part.base is into and np.array_equal(part, expected[:500])
    assert np.array_equal(into[:500], expected[:500]) and np.all(into[500:] == -1.0)


INTO_REFUSALS = [
    (np.zeros(10, dtype=np.float32), "into is a numpy array of float64, not of float32"),
    (np.zeros(10, dtype=np.int64), "into is a numpy array of float64, not of int64"),
    (np.zeros(9), "into has the shape (9,); these 10 points need (10,)"),
    (np.zeros((2, 5)), "into has the shape (2, 5); these 10 points need (10,)"),
    ([0.0] * 10, "into is a numpy array of float64, not list"),
]


@pytest.mark.parametrize("into, why", INTO_REFUSALS, ids=[row[1] for row in INTO_REFUSALS])
def test_fetch_into_refuses_an_array_that_does_not_fit(ctl, into, why):
    record(ctl, 10)
    sent = len(frames(ctl.serial))
    with pytest.raises(kvx7.ParameterError) as refused:
        ctl.fetch(start=1, stop=10, into=into)
    assert str(refused.value).endswith(why)
    assert len(frames(ctl.serial)) == sent


def test_fetch_into_refuses_a_read_only_array(ctl):
    record(ctl, 10)
    into = np.zeros(10)
    into.flags.writeable = False
    with pytest.raises(kvx7.ParameterError, match="into is not writable"):
        ctl.fetch(start=1, stop=10, into=into)
    assert np.all(into == 0.0)
