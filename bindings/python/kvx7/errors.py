"""The failures of the package as exceptions, and the names of result numbers.

Every ``KVX7_`` export returns a result number: the library's own codes (``KVX7_ERR_...``)
and the driver's ``FT_STATUS`` values travel in the same number, and some numbers stand for
both (4 is ``KVX7_ERR_CONTROLLER`` and the driver's ``FT_IO_ERROR``, 5 ``KVX7_ERR_PARAMETER``
and ``FT_INSUFFICIENT_RESOURCES``). :func:`result_name` names the one that the call's context
shows, and both where nothing can tell them apart, by the same rules as the C++ API:

- a link call (list, open, close, port status) and a raw maintenance access reach the driver
  directly: their numbers are driver statuses (5 is named as both);
- a device operation (one exchange with the controller): 4 with a controller code is the
  controller's error reply, 4 without one the driver's ``FT_IO_ERROR``; 6 is
  ``KVX7_ERR_COMMUNICATION`` and 9 ``KVX7_ERR_MEMORY``; 5 may be the library's refusal or the
  driver running short of resources, and is named as both;
- a refusal of the package itself, before anything was sent, is ``KVX7_ERR_PARAMETER``.

The kind of an :class:`Error` follows its name: :class:`ParameterError`
(``KVX7_ERR_PARAMETER...``), :class:`ControllerError`, :class:`CommunicationError` (and its
:class:`NoReplyError`, also a built-in :class:`TimeoutError`, when the read timeout ran out),
and :class:`DriverError` for a driver status.
"""

from __future__ import annotations

import enum
from typing import Any, Dict, Optional, Tuple

# BEGIN generated from tools/results/results.json by tools/results/generate.py, do not edit
OK = 0
ERR_CONTROLLER = 4
ERR_PARAMETER = 5
ERR_COMMUNICATION = 6
ERR_MEMORY = 9

#: The driver's status names, ``FT_OK`` (0) to ``FT_DEVICE_LIST_NOT_READY`` (19).
DRIVER_STATUS_NAMES: Tuple[str, ...] = (
    "FT_OK",
    "FT_INVALID_HANDLE",
    "FT_DEVICE_NOT_FOUND",
    "FT_DEVICE_NOT_OPENED",
    "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES",
    "FT_INVALID_PARAMETER",
    "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE",
    "FT_DEVICE_NOT_OPENED_FOR_WRITE",
    "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED",
    "FT_EEPROM_WRITE_FAILED",
    "FT_EEPROM_ERASE_FAILED",
    "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED",
    "FT_INVALID_ARGS",
    "FT_NOT_SUPPORTED",
    "FT_OTHER_ERROR",
    "FT_DEVICE_LIST_NOT_READY",
)

# The naming rules: (result, contexts, needs a nonzero controller code, name); the first
# row that matches names the number.
_RESULT_NAMES: Tuple[Tuple[int, Tuple[str, ...], bool, str], ...] = (
    (0, ("device", "link", "api"), False, "KVX7_OK"),
    (5, ("api",), False, "KVX7_ERR_PARAMETER"),
    (5, ("device", "link"), False, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES"),
    (4, ("device",), True, "KVX7_ERR_CONTROLLER"),
    (6, ("device",), False, "KVX7_ERR_COMMUNICATION"),
    (9, ("device",), False, "KVX7_ERR_MEMORY"),
)

#: Failures on the line, which a read may be sent again for: no reply, a cut, garbled or dropped
#: one, a wrong check code (KVX7_ERR_COMMUNICATION) or the driver's I/O failure. Named by
#: context, so that a link call's 6 (FT_INVALID_PARAMETER) and an error reply's 4 are not taken
#: for one. A refusal and an error reply are final; writes and actions are never sent again.
READ_RETRIED: Tuple[str, ...] = (
    "KVX7_ERR_COMMUNICATION",
    "FT_IO_ERROR",
    "FT_FAILED_TO_WRITE_DEVICE",
)

#: What the controller's error codes mean, as its error replies define them; 0x7F is the
#: fault a virtual controller injects on request.
CONTROLLER_CODE_MEANINGS: Dict[int, str] = {
    0x01: "not a request frame",
    0x02: "wrong check code in the request",
    0x03: "no such command",
    0x04: "command not for that unit",
    0x05: "malformed data",
    0x06: "outside the limits",
    0x07: "not readable",
    0x08: "not writable",
    0x09: "not recorded",
    0x0A: "out of memory",
    0x7F: "injected fault",
}
# END generated


class ResultContext(enum.Enum):
    """Where a result number came from, which decides how it is named."""

    DEVICE = "device"  # an exchange with the controller through one of the library's engines
    LINK = "link"  # straight to the driver: list, open, close, port status, maintenance
    API = "api"  # a refusal of the package itself, before anything was sent


def driver_status_name(status: int) -> str:
    """``"FT_IO_ERROR"`` for 4; an empty text beyond the statuses the driver defines."""
    return DRIVER_STATUS_NAMES[status] if 0 <= status < len(DRIVER_STATUS_NAMES) else ""


def result_name(result: int, controller_code: int, context: ResultContext) -> str:
    """The name of a result number in its context (see the module's description):
    ``"KVX7_ERR_CONTROLLER"``, ``"FT_IO_ERROR"``, ``"KVX7_ERR_PARAMETER or
    FT_INSUFFICIENT_RESOURCES"``, ``"FT_STATUS 77"`` for a number nobody defines."""
    for named, contexts, needs_code, name in _RESULT_NAMES:
        if named == result and getattr(context, "value", None) in contexts and (not needs_code or controller_code != 0):
            return name
    name = driver_status_name(result)
    return name if name else f"FT_STATUS {result}"


def controller_code_text(controller_code: int) -> str:
    """``"0x06"``; ``"unreadable"`` for -1, the code of an error reply whose characters did
    not convert."""
    if controller_code == -1:
        return "unreadable"
    return f"0x{controller_code & 0xFFFFFFFF:02X}"


def controller_code_meaning(controller_code: int) -> str:
    """``"outside the limits"`` for 0x06; empty for a code without a known meaning."""
    return CONTROLLER_CODE_MEANINGS.get(controller_code, "")


def describe(
    operation: str, result: int, controller_code: int, context: ResultContext, detail: str = "", serial: Optional[str] = None
) -> str:
    """``"SIM00001: KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06 (outside the
    limits)"``: the controller's serial number first where the failure is one controller's,
    the code's meaning where it is known, and the detail after a comma when there is one."""
    text = f"{serial}: " if serial else ""
    text += f"{operation}: {result_name(result, controller_code, context)} ({result})"
    if controller_code != 0:
        text += f", controller code {controller_code_text(controller_code)}"
        meaning = controller_code_meaning(controller_code)
        if meaning:
            text += f" ({meaning})"
    if detail:
        text += f", {detail}"
    return text


class Error(Exception):
    """A failed call: the export (or the package's operation) that failed, the result number
    with its name, the controller's own error code where the controller sent an error reply,
    and the controller's serial number where the failure is one controller's. ``str(error)``:
    ``"SIM00001: KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06 (outside the
    limits)"``; a value refused before anything was sent adds why: ``"SIM00001: KVX7_OutSpan:
    KVX7_ERR_PARAMETER (5), 12.000000 is outside 0.1 to 9.999999"``."""

    #: A failed buffered read: the points of the chunks read before the failure (a float64
    #: array), so that none is lost; None for other failures.
    points: Any = None

    def __init__(
        self,
        operation: str,
        result: int,
        controller_code: int = 0,
        context: ResultContext = ResultContext.DEVICE,
        detail: str = "",
        serial: Optional[str] = None,
    ) -> None:
        super().__init__(describe(operation, result, controller_code, context, detail, serial))
        #: The export's name (``"KVX7_OutSpan"``), or the package's operation.
        self.operation = operation
        #: The result number the export returned (5 for a refusal of the package).
        self.result = result
        #: The controller's error code: 0 for none, -1 when its characters did not convert.
        self.controller_code = controller_code
        self.context = context
        #: The result's name in its context (``"KVX7_ERR_CONTROLLER"``, ``"FT_DEVICE_NOT_OPENED"``).
        self.name = result_name(result, controller_code, context)
        #: Why a value, a target or a range was refused, or why the driver could not open a
        #: controller (where it tells); else empty.
        self.detail = detail
        #: The serial number of the controller that failed; None for a failure of no one
        #: controller (listing, loading).
        self.serial = serial

    @property
    def meaning(self) -> str:
        """What the controller's code means (``"outside the limits"``); empty when unknown."""
        return controller_code_meaning(self.controller_code)

    @property
    def controller_error(self) -> bool:
        """The controller answered with an error reply."""
        return self.result == ERR_CONTROLLER and self.controller_code != 0

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.operation, self.result, self.controller_code, self.context, self.detail, self.serial))


class ParameterError(Error, ValueError):
    """An argument was refused before anything was sent: by the package (a value outside the
    catalogue's limits, a wrong target, a range of points) or by the library."""


class ControllerError(Error):
    """The controller answered with an error reply; :attr:`controller_code` holds its code."""


class CommunicationError(Error):
    """The exchange failed on the line: short write, no reply within the read timeout, a reply
    that is not a well-formed normal reply, or a value read back outside its limits."""


class NoReplyError(CommunicationError, TimeoutError):
    """The exchange ran out of its read timeout: the controller sent nothing (or stopped in
    the middle of its reply) for :attr:`timeout` seconds. Also a built-in
    :class:`TimeoutError`, so ``except TimeoutError`` catches it."""

    def __init__(
        self,
        operation: str,
        result: int,
        controller_code: int = 0,
        context: ResultContext = ResultContext.DEVICE,
        detail: str = "",
        serial: Optional[str] = None,
        timeout: float = 0.0,
    ) -> None:
        #: The read timeout in force, in seconds.
        self.timeout = timeout
        said = f"no reply within {timeout:g} s"
        super().__init__(operation, result, controller_code, context, f"{said}, {detail}" if detail else said, serial)
        self.detail = detail

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.operation, self.result, self.controller_code, self.context, self.detail, self.serial, self.timeout))


class DriverError(Error):
    """The driver library returned a status of its own; :attr:`status` is its name
    (``"FT_DEVICE_NOT_FOUND"``)."""

    @property
    def status(self) -> str:
        """The driver status by name, ``"FT_STATUS 77"`` for a number it does not define."""
        return self.name


def error_for(
    operation: str,
    result: int,
    controller_code: int,
    context: ResultContext,
    detail: str = "",
    serial: Optional[str] = None,
    timeout: Optional[float] = None,
) -> Error:
    """The exception of the right kind for a failed call; ``timeout`` (seconds) marks a failure
    on the line that lasted the whole read timeout, a :class:`NoReplyError`."""
    name = result_name(result, controller_code, context)
    kind: type
    if name == "KVX7_ERR_COMMUNICATION" and timeout is not None:
        return NoReplyError(operation, result, controller_code, context, detail, serial, timeout)
    if name.startswith("KVX7_ERR_PARAMETER"):
        kind = ParameterError
    elif name == "KVX7_ERR_CONTROLLER":
        kind = ControllerError
    elif name == "KVX7_ERR_COMMUNICATION":
        kind = CommunicationError
    elif name.startswith("FT_"):
        kind = DriverError
    else:
        kind = Error
    return kind(operation, result, controller_code, context, detail, serial)


def refusal(operation: str, detail: str, serial: Optional[str] = None) -> ParameterError:
    """A refusal of the package itself: nothing was sent to the controller."""
    return ParameterError(operation, ERR_PARAMETER, 0, ResultContext.API, detail, serial)


def with_note(error: Error, note: str) -> Error:
    """The same failure with a note added to its detail (what had happened before it)."""
    detail = f"{error.detail}; {note}" if error.detail else note
    if isinstance(error, NoReplyError):
        copy: Error = NoReplyError(error.operation, error.result, error.controller_code, error.context, detail, error.serial, error.timeout)
    else:
        copy = type(error)(error.operation, error.result, error.controller_code, error.context, detail, error.serial)
    copy.points = error.points
    return copy


class LibraryNotFoundError(OSError):
    """The library could not be loaded; the message names every path that was tried and why
    each failed."""

    def __init__(self, message: str, tried: Tuple[str, ...] = ()) -> None:
        super().__init__(message)
        #: The paths and names tried, in order.
        self.tried = tried
