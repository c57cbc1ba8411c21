"""Result names and error kinds, by the C++ API's rules: the same number is named by the context
of the call that returned it; and what a failure says, as helpfully as kvx7ctl: the serial
number, the controller code's meaning, silence as a timeout, what the driver lists, the nearest
names."""

from __future__ import annotations

import pickle
import re

import pytest

import kvx7
from conftest import SOURCE_ROOT, frames
from kvx7.errors import ResultContext, controller_code_text, error_for, result_name

DEVICE, LINK, API = ResultContext.DEVICE, ResultContext.LINK, ResultContext.API

NAMES = [
    # result, controller code, context, name
    (0, 0, DEVICE, "KVX7_OK"),
    (4, 6, DEVICE, "KVX7_ERR_CONTROLLER"),
    (4, -1, DEVICE, "KVX7_ERR_CONTROLLER"),  # an error reply whose code did not convert
    (4, 0, DEVICE, "FT_IO_ERROR"),  # no controller code: the driver's
    (4, 0, LINK, "FT_IO_ERROR"),
    (5, 0, DEVICE, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES"),
    (5, 0, LINK, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES"),
    (5, 0, API, "KVX7_ERR_PARAMETER"),
    (6, 0, DEVICE, "KVX7_ERR_COMMUNICATION"),
    (6, 0, LINK, "FT_INVALID_PARAMETER"),
    (9, 0, DEVICE, "KVX7_ERR_MEMORY"),
    (9, 0, LINK, "FT_DEVICE_NOT_OPENED_FOR_WRITE"),
    (2, 0, LINK, "FT_DEVICE_NOT_FOUND"),
    (3, 0, DEVICE, "FT_DEVICE_NOT_OPENED"),
    (19, 0, LINK, "FT_DEVICE_LIST_NOT_READY"),
    (20, 0, DEVICE, "FT_STATUS 20"),
    (77, 0, LINK, "FT_STATUS 77"),
]


@pytest.mark.parametrize("result, code, context, name", NAMES)
def test_result_names_follow_the_context(result, code, context, name):
    assert result_name(result, code, context) == name
    assert kvx7.result_name(result, code, context) == name


KINDS = [
    (4, 6, DEVICE, kvx7.ControllerError),
    (4, 0, DEVICE, kvx7.DriverError),
    (5, 0, API, kvx7.ParameterError),
    (5, 0, DEVICE, kvx7.ParameterError),
    (6, 0, DEVICE, kvx7.CommunicationError),
    (6, 0, LINK, kvx7.DriverError),
    (2, 0, LINK, kvx7.DriverError),
    (9, 0, DEVICE, kvx7.Error),
]


@pytest.mark.parametrize("result, code, context, kind", KINDS)
def test_error_kind_follows_the_name(result, code, context, kind):
    error = error_for("KVX7_OutSpan", result, code, context)
    assert type(error) is kind
    assert isinstance(error, kvx7.Error)


def test_error_text_and_fields():
    error = error_for("KVX7_OutSpan", 4, 6, DEVICE)
    assert str(error) == "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06 (outside the limits)"
    assert (error.operation, error.result, error.controller_code, error.name) == ("KVX7_OutSpan", 4, 6, "KVX7_ERR_CONTROLLER")
    assert error.controller_error
    refused = error_for("KVX7_OutSpan", 5, 0, API, "12.000000 is outside 0.1 to 9.999999")
    assert str(refused) == "KVX7_OutSpan: KVX7_ERR_PARAMETER (5), 12.000000 is outside 0.1 to 9.999999"
    assert isinstance(refused, ValueError) and not refused.controller_error
    driver = error_for("KVX7_Open", 2, 0, LINK, "no device")
    assert driver.status == "FT_DEVICE_NOT_FOUND"
    assert str(driver) == "KVX7_Open: FT_DEVICE_NOT_FOUND (2), no device"
    assert str(error_for("KVX7_OutSpan", 4, -1, DEVICE)) == "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code unreadable"


def test_controller_code_text():
    assert controller_code_text(0x7F) == "0x7F"
    assert controller_code_text(6) == "0x06"
    assert controller_code_text(-1) == "unreadable"


def test_errors_survive_pickling():
    error = error_for("KVX7_OutSpan", 4, 6, DEVICE, "detail")
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is kvx7.ControllerError and str(copy) == str(error) and copy.detail == "detail"


# ---- Messages as helpful as kvx7ctl's -------------------------------------------------------



def test_controller_code_meanings_are_the_cxx_apis():
    """The meanings are the C++ API's table (include/kvx7/error.hpp), row for row."""
    header = (SOURCE_ROOT / "include" / "kvx7" / "error.hpp").read_text(encoding="utf-8")
    table = header[header.index("ControllerCodeMeaning") :]
    table = table[table.index("kRows[]") :]
    table = table[: table.index("};")]
    rows = {int(code, 16): meaning for code, meaning in re.findall(r'\{(0x[0-9A-Fa-f]+), "([^"]*)"\}', table)}
    assert len(rows) >= 10
    assert kvx7.errors.CONTROLLER_CODE_MEANINGS == rows


def test_a_controllers_failure_names_its_serial_number_and_what_the_code_means(serial):
    kvx7.virtual(serial, faults="error", every=1)
    with kvx7.open(serial=serial) as ctl:
        with pytest.raises(kvx7.ControllerError) as failed:
            ctl.set("out-span", 2.0, out=2)
    error = failed.value
    assert error.serial == serial and error.meaning == "injected fault"
    assert str(error) == f"{serial}: KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x7F (injected fault)"
    assert error_for("KVX7_OutSpan", 4, 0x09, DEVICE).meaning == "not recorded"
    assert error_for("KVX7_OutSpan", 4, 0x55, DEVICE).meaning == ""  # a code nobody defines: no guess
    assert str(error_for("KVX7_OutSpan", 4, 0x55, DEVICE)) == "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x55"


SILENT_CALLS = [
    ("get", lambda c: c.get("out-average-times", out=1), "KVX7_OutAverageTimes"),
    ("set", lambda c: c.set("out-average-times", 2, out=1), "KVX7_OutAverageTimes"),
    ("measure", lambda c: c.measure(), "KVX7_GetOutAll"),
    ("measure_values", lambda c: c.measure_values(), "KVX7_Get2OutMeasureValue"),
    ("fetch", lambda c: c.fetch(start=1, stop=10), "KVX7_GetBufferBinaryData"),
]


@pytest.mark.parametrize("call, export", [row[1:] for row in SILENT_CALLS], ids=[row[0] for row in SILENT_CALLS])
def test_silence_is_no_reply_within_the_timeout_and_a_timeout_error(serial, call, export):
    kvx7.virtual(serial, faults="silent", every=1, silent=100)
    with kvx7.open(serial=serial, timeout=0.25) as ctl:
        with pytest.raises(TimeoutError) as failed:
            call(ctl)
    error = failed.value
    assert type(error) is kvx7.NoReplyError
    assert isinstance(error, kvx7.CommunicationError) and error.name == "KVX7_ERR_COMMUNICATION"
    assert error.operation == export and error.timeout == 0.25 and error.serial == serial
    assert str(error) == f"{serial}: {export}: KVX7_ERR_COMMUNICATION (6), no reply within 0.25 s"


def test_a_garbled_reply_is_no_timeout(serial):
    """A reply that came but is wrong (its BCC) is a communication error, not a timeout."""
    kvx7.virtual(serial, faults="bcc", every=1)
    with kvx7.open(serial=serial, timeout=5.0) as ctl:
        with pytest.raises(kvx7.CommunicationError) as failed:
            ctl.measure()
    assert not isinstance(failed.value, TimeoutError)
    assert "no reply" not in str(failed.value)


def test_no_reply_error_survives_pickling():
    error = kvx7.NoReplyError("KVX7_GetOutAll", 6, 0, DEVICE, "", "SIM00001", 1.5)
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is kvx7.NoReplyError and str(copy) == str(error) == "SIM00001: KVX7_GetOutAll: KVX7_ERR_COMMUNICATION (6), no reply within 1.5 s"
    assert copy.timeout == 1.5 and copy.serial == "SIM00001"


@pytest.fixture
def only(monkeypatch):
    """The driver lists exactly the virtual controllers named, and nothing else."""

    def name(*serials):
        monkeypatch.delenv("FTD2XX_PORTS", raising=False)
        if serials:
            monkeypatch.setenv("FTD2XX_VIRTUAL", ",".join(serials))
        else:
            monkeypatch.delenv("FTD2XX_VIRTUAL", raising=False)
        assert [info.serial for info in kvx7.list_controllers()] == list(serials)

    return name


OPEN_FAILURES = [
    # listed, open's arguments, what the failure says
    ((), {}, "no controller at index 0: the driver lists no controller (none connected?); kvx7.virtual('SIM00001') names a virtual one"),
    ((), {"serial": "LAB00007"}, "no controller LAB00007: the driver lists no controller (none connected?); kvx7.virtual('SIM00001')"),
    (("LAB00001", "LAB00002"), {"index": 5}, "no controller at index 5: 2 listed"),
    (("LAB00001", "LAB00002", "LAB00003"), {"index": 3}, "no controller at index 3: 3 listed"),
    (("LAB00001", "LAB00002"), {"serial": "LAB0002"}, "no controller LAB0002 (listed: LAB00001, LAB00002); did you mean 'LAB00002'"),
]


@pytest.mark.parametrize("listed, arguments, said", OPEN_FAILURES)
def test_open_says_what_is_listed(only, listed, arguments, said):
    only(*listed)
    with pytest.raises(kvx7.DriverError) as failed:
        kvx7.open(**arguments)
    assert failed.value.status == "FT_DEVICE_NOT_FOUND"
    assert said in str(failed.value)


SUGGESTIONS = [
    # name asked for, the nearest names offered
    ("out-spam", "did you mean 'out-span'?"),
    ("out-averge-times", "did you mean 'out-average-times'?"),
    ("KVX7_OutSpam", "did you mean 'KVX7_OutSpan'?"),
    ("KVX7_OutAverageTime", "did you mean 'KVX7_OutAverageTimes'?"),
]


@pytest.mark.parametrize("name, offered", SUGGESTIONS)
def test_unknown_names_are_answered_with_the_nearest(ctl, name, offered):
    sent = len(frames(ctl.serial))
    with pytest.raises(kvx7.ParameterError) as refused:
        ctl.get(name, out=1)
    assert refused.value.operation == name
    assert str(refused.value).endswith(f"no such setting or state; {offered}")
    assert len(frames(ctl.serial)) == sent


def test_nothing_is_offered_for_a_name_near_nothing(ctl):
    with pytest.raises(kvx7.ParameterError) as refused:
        ctl.get("flux-capacitor", out=1)
    assert str(refused.value) == "flux-capacitor: KVX7_ERR_PARAMETER (5), no such setting or state"


def test_export_names_are_aliases_of_the_catalogue_names(ctl):
    ctl.set("KVX7_OutSpan", 2.5, out=2)
    assert ctl.get("out-span", out=2) == 2.5
    ctl.set("out-average-times", 7, out=1)
    assert ctl.get("KVX7_OutAverageTimes", out=1) == 7
    assert ctl.get("KVX7_CmnSamplingCycle") == ctl.get("cmn-sampling-cycle")
    with pytest.raises(kvx7.ParameterError, match="addressed at OUT1 or OUT2"):
        ctl.get("KVX7_OutSpan", head="A")  # the alias is the row, with its target
