"""Result names and error kinds, by the C++ API's rules: the same number is named by the context
of the call that returned it."""

from __future__ import annotations

import pickle

import pytest

import kvx7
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
    assert str(error) == "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06"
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
