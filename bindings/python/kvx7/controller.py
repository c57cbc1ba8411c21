"""An open controller as a Python object over the library's exports.

:func:`open` gives a :class:`Controller` that owns one open handle and closes it on leaving a
``with`` block, on :meth:`Controller.close` or when it is collected. Every call is one or more
exchanges with the controller; a failure is raised as :class:`kvx7.Error` of its kind, naming
the export, the result and the controller's code. Values are checked against the catalogue's
limits before anything is sent.

Logging: the logger ``"kvx7"`` (silent unless the program configures logging) says what the
package does: opens and closes at INFO, reads sent again at WARNING, and every exchange with
its export, target and value at DEBUG (the bytes on the wire are the driver's frame trace,
``FTD2XX_TRACE``).

Threads: a Controller takes one call at a time (a lock of its own; a call waits for the one in
progress), as the library's handles require. Calls on different Controllers run side by side
on different threads: the library runs without the interpreter's lock.
"""

from __future__ import annotations

import ctypes
import difflib
import logging
import math
import operator
import struct
import threading
import time
import weakref
from dataclasses import dataclass
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple, TypeVar, Union

import numpy as np

from . import _data, low
from .catalogue import Entry, Value, catalogue, did_you_mean, format_millionths, to_millionths
from .errors import ERR_COMMUNICATION, READ_RETRIED, DriverError, Error, ResultContext, error_for, refusal, with_note

T = TypeVar("T")

#: ``progress(points_read, points_total)`` after every chunk; returning False cancels.
Progress = Callable[[int, int], Optional[bool]]

_log = logging.getLogger("kvx7")
_DEBUG = logging.DEBUG
_monotonic = time.monotonic
_tnew = tuple.__new__

_FT_DEVICE_NOT_FOUND = 2
# A failure on the line that took this share of the read timeout or more ran out of it: the
# library tells no silence from a garbled reply, the clock does.
_TIMED_OUT_SHARE = 0.9

_BUFFER_POINTS = 99999
_LIMIT_POINTS = 96000
_LINE_FAILURES = READ_RETRIED

# The three forms of the buffered data read: export, bytes a point, integer digits of the
# decimal text (0: binary).
_FORMS: Dict[str, Tuple[str, int, int]] = {
    "normal": ("KVX7_GetBufferDataNormal", 11, 3),
    "binary": ("KVX7_GetBufferBinaryData", 4, 0),
    "rapid": ("KVX7_GetBufferDataRapid", 12, 4),
}

#: The four sets of per-point limit data (points 1 to 96 000), by the names the catalogue's
#: naming rule gives their exports, as backup files use them.
LIMIT_SETS: Dict[str, str] = {
    "buffer-upper-limit1-data": "KVX7_BufferUpperLimit1Data",
    "buffer-upper-limit2-data": "KVX7_BufferUpperLimit2Data",
    "buffer-lower-limit1-data": "KVX7_BufferLowerLimit1Data",
    "buffer-lower-limit2-data": "KVX7_BufferLowerLimit2Data",
}


def _check(result: int, export: str, context: ResultContext, detail: str = "", serial: Optional[str] = None) -> None:
    """Raises a failed export's result with the controller code the call left behind."""
    if result == 0:
        return
    code = ctypes.c_int32(0)
    low.library().KVX7_GetLastError(ctypes.byref(code))
    raise error_for(export, result, code.value, context, detail, serial)


# ---- Discovery -------------------------------------------------------------------------------


@dataclass(frozen=True)
class ControllerInfo:
    """A controller the driver lists."""

    index: int  # position in the driver's list, for open(index=...)
    serial: str  # serial number, for open(serial=...)


def _serial_at(index: int) -> str:
    lib = low.library()
    text = ctypes.create_string_buffer(low.KVX7_SERIAL_NUMBER_SIZE)
    _check(lib.KVX7_GetSerialNumber(index, text), "KVX7_GetSerialNumber", ResultContext.LINK)
    return text.value.decode("ascii", "replace")  # up to the NUL; the buffer's last byte stays NUL


def _count() -> int:
    count = low.DWORD(0)
    _check(low.library().KVX7_GetCount(ctypes.byref(count)), "KVX7_GetCount", ResultContext.LINK)
    return count.value


def list_controllers() -> List[ControllerInfo]:
    """The controllers the driver lists now, in list order."""
    return [ControllerInfo(index, _serial_at(index)) for index in range(_count())]


# What to try when the driver lists nothing: a virtual controller needs no hardware.
_NOTHING_LISTED = "the driver lists no controller (none connected?); kvx7.virtual('SIM00001') names a virtual one for trials"


def _not_listed(serial: str, reason: str) -> str:
    """Why a serial number did not open, with what the driver does list."""
    try:
        serials = [info.serial for info in list_controllers()]
    except Error:
        return reason
    if not serials:
        return f"no controller {serial}: {_NOTHING_LISTED}"
    near = did_you_mean(difflib.get_close_matches(serial, serials, n=3, cutoff=0.6))
    return f"no controller {serial} (listed: {', '.join(serials)}){near}"


def library_version() -> str:
    """The library file's own version, ``"2.30.2.2"``."""
    lib = low.library()
    request = low.MaintenanceRequest(low.MAINT_GET_VERSION, 0, 0)
    _check(
        lib.KVX7_Maintenance(low.KVX7_MAINTENANCE_ACCESS_CODE, None, None, None, ctypes.byref(request)),
        "KVX7_Maintenance",
        ResultContext.LINK,
    )
    ms, ls = request.dwParam1, request.dwParam2
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def open(serial: Optional[str] = None, index: Optional[int] = None, *, timeout: Optional[float] = None) -> "Controller":
    """Opens the controller with this serial number, or at this position of
    :func:`list_controllers` (the first when neither is given). ``timeout`` (seconds) sets
    the read and write timeouts after open (the library's are 10 s). A failed open is raised
    as :class:`kvx7.DriverError` with the driver's status; where the driver tells why (our
    ftd2xx does), its ``detail`` holds the reason."""
    if serial is not None and index is not None:
        raise ValueError("open a controller by serial or by index, not both")
    lib = low.library()
    handle = low.HANDLE()
    if serial is not None:
        if not isinstance(serial, str) or not serial or "\0" in serial:
            raise refusal("KVX7_Open", f"{serial!r} is not a serial number")
        result = lib.KVX7_Open(ctypes.byref(handle), serial.encode("ascii", "replace"))
        export = "KVX7_Open"
    else:
        position = operator.index(index) if index is not None else 0
        if not 0 <= position <= 0xFFFFFFFF:
            raise refusal("KVX7_OpenByIndex", f"{position} is not a position in the list")
        listed = _count()
        if position >= listed:
            why = f"no controller at index {position}: " + (_NOTHING_LISTED if listed == 0 else f"{listed} listed")
            raise DriverError("KVX7_OpenByIndex", _FT_DEVICE_NOT_FOUND, 0, ResultContext.LINK, why)
        serial = _serial_at(position)
        result = lib.KVX7_OpenByIndex(position, ctypes.byref(handle))
        export = "KVX7_OpenByIndex"
    if result != 0:
        # Read before anything else can open on this thread; empty when the open itself
        # succeeded and a port setting failed after it.
        reason = low.driver_open_failure()
        if handle.value:
            lib.KVX7_Close(handle)
        if result == _FT_DEVICE_NOT_FOUND:
            reason = _not_listed(serial, reason)
        _check(result, export, ResultContext.LINK, reason, serial)
    _log.info("opened %s (%s)", serial, export)
    controller = Controller(handle.value, serial)
    if timeout is not None:
        try:
            controller.set_timeouts(timeout, timeout)
        except BaseException:
            controller.close()
            raise
    return controller


# ---- Readings --------------------------------------------------------------------------------


_ON = ord("1")
_STATE_NAMES = ("high", "go", "low", "ext_out1", "ext_out2", "alarm")


def _state(position: int) -> property:
    return property(lambda reading: reading[1][position] == _ON, doc=f"'1' at +{11 + position} of the output's field")


class OutputReading(tuple):
    """One output in a measurement snapshot: its value and the six states that follow it in
    the controller's combined read, in their order: ``value``, ``high``, ``go``, ``low``,
    ``ext_out1``, ``ext_out2``, ``alarm``. Immutable; equal when value and states are."""

    # A tuple of the value and the six state characters as the reply has them, read as
    # booleans when asked for: a measurement costs little more than the library's call.
    __slots__ = ()

    def __new__(cls, value: float, high: bool, go: bool, low: bool, ext_out1: bool, ext_out2: bool, alarm: bool) -> "OutputReading":
        states = bytes(_ON if on else ord("0") for on in (high, go, low, ext_out1, ext_out2, alarm))
        return _tnew(cls, (float(value), states))

    value = property(operator.itemgetter(0), doc="The measured value")
    high = _state(0)
    go = _state(1)
    low = _state(2)
    ext_out1 = _state(3)
    ext_out2 = _state(4)
    alarm = _state(5)

    def __getnewargs__(self) -> Tuple[Any, ...]:
        return (self.value, *(getattr(self, name) for name in _STATE_NAMES))

    def __repr__(self) -> str:
        states = ", ".join(f"{name}={getattr(self, name)}" for name in _STATE_NAMES)
        return f"OutputReading(value={self.value!r}, {states})"


class Measurement(tuple):
    """Both outputs, from one request (``KVX7_GetOutAll``): ``out1`` and ``out2``. Immutable;
    equal when both readings are."""

    # OUT1's value and states, OUT2's value and states, as the reply has them; the readings
    # are made when asked for, so that measure() itself makes one object.
    __slots__ = ()

    def __new__(cls, out1: OutputReading, out2: OutputReading) -> "Measurement":
        return _tnew(cls, (out1[0], out1[1], out2[0], out2[1]))

    @property
    def out1(self) -> OutputReading:
        """OUT1's reading."""
        return _tnew(OutputReading, (self[0], self[1]))

    @property
    def out2(self) -> OutputReading:
        """OUT2's reading."""
        return _tnew(OutputReading, (self[2], self[3]))

    @property
    def outputs(self) -> Tuple[OutputReading, OutputReading]:
        return (self.out1, self.out2)

    def __getnewargs__(self) -> Tuple[Any, ...]:
        return (self.out1, self.out2)

    def __repr__(self) -> str:
        return f"Measurement(out1={self.out1!r}, out2={self.out2!r})"


# The combined read's fields: OUT1's value and states, OUT2's value and states.
_unpack_out_all = struct.Struct("11s6s11s6s").unpack_from
_unpack_two_values = struct.Struct("11s11s").unpack_from


@dataclass(frozen=True)
class BufferStatus:
    """The recording as the controller reports it."""

    state: int  # buffer-state: 0 stopped, 1 waiting for the trigger, 2 storing, 3 stopped by itself
    recording: int  # exec-buffering: 1 while started
    final_data_point: int  # buffer-final-data-point: the last point recorded
    trigger_count: int  # buffer-trigger-count

    @property
    def stopped(self) -> bool:
        return self.state in (0, 3)


# ---- Values ----------------------------------------------------------------------------------


def _value_problem(entry: Entry, value: Any) -> Tuple[Optional[str], Any]:
    """Why a value does not fit a row (its type or its limits), or None with the value as the
    export takes it."""
    if entry.type in ("integer", "count"):
        if isinstance(value, bool) or isinstance(value, float) or not hasattr(value, "__index__"):
            return f"a whole number is needed ({entry.range_text()})", None
        number = operator.index(value)
        if not entry.minimum <= number <= entry.maximum:
            return f"{number} is outside {entry.range_text()}", None
        return None, number
    if entry.type == "decimal":
        if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
            return f"a decimal number is needed ({entry.range_text()})", None
        number = float(value)
        if not math.isfinite(number):
            return f"a decimal number is needed, not {number}", None
        if not entry.minimum <= number <= entry.maximum:
            return f"{format_millionths(to_millionths(number))} is outside {entry.range_text()}", None
        return None, number
    # The memory copy: three whole numbers, from, to and what.
    try:
        given = list(value)
        parts = [operator.index(part) for part in given]
    except TypeError:
        given = parts = []
    if len(parts) != 3 or any(isinstance(part, bool) for part in given):
        return f"three numbers are needed, from, to and what ({entry.range_text()})", None
    for part, number in zip(entry.parts, parts):
        if not part.minimum <= number <= part.maximum:
            return f"{part.name} {number} is outside {part.minimum} to {part.maximum}", None
    return None, tuple(parts)


def _selector(entry: Entry, out: Any, head: Any) -> int:
    """The head or output selector of a row (0 for rows addressed at the controller as a
    whole); a target of the wrong kind is refused."""
    wanted = {"head": "head A or B", "out": "OUT1 or OUT2", "none": "the controller as a whole"}[entry.target]
    given = "out" if out is not None else "head" if head is not None else "none"
    if out is not None and head is not None:
        given = "both"
    if given == entry.target:
        if entry.target == "out":
            key = str(out)
            if key in ("1", "2"):
                return int(key) - 1
        elif entry.target == "head":
            key = str(head).upper()
            if key in ("A", "B"):
                return ord(key) - ord("A")
        else:
            return 0
    raise refusal(entry.export, f"{entry.name} is addressed at {wanted}")


def _reader(entry: Entry, selector: int) -> Callable[["Controller"], Value]:
    """The read of a catalogue row at a selector, as a function of the Controller (which it
    does not hold, so that a Controller's cache of them keeps it collectable)."""
    if not entry.readable:
        raise refusal(entry.export, f"{entry.name} cannot be read")
    export, shape = entry.export, entry.shape
    make = ctypes.c_double if entry.type == "decimal" else low.DWORD
    context = ResultContext.LINK if shape == "port-status" else ResultContext.DEVICE
    byref = ctypes.byref
    if shape == "selector-direction":
        leading: Tuple[int, ...] = (selector, 0)
    elif shape == "selector-read":
        leading = (selector,)
    elif shape == "direction":
        leading = (0,)
    elif shape == "port-status":
        leading = ()
    else:
        raise refusal(export, f"{entry.name} cannot be read")
    with_bcc = shape != "port-status"
    target = {"head": f" head {'AB'[selector]}", "out": f" OUT{selector + 1}", "none": ""}[entry.target]
    name = entry.name

    def read(controller: "Controller") -> Value:
        function = getattr(controller._lib, export)
        with controller._lock:
            handle = controller._handle
            if handle is None:
                raise refusal(export, "the controller is not open", controller._serial)
            attempt = 0
            while True:
                value = make()
                started = _monotonic()
                if with_bcc:
                    result = function(handle, *leading, byref(value), controller._bcc)
                else:
                    result = function(handle, byref(value))
                if result == 0:
                    if _log.isEnabledFor(_DEBUG):
                        _log.debug("%s: %s%s read (%s): %r", controller._serial, name, target, export, value.value)
                    return value.value
                error = controller._failure(result, export, context, started)
                if attempt >= controller._read_retries or error.name not in _LINE_FAILURES:
                    raise error
                attempt += 1
                controller._note_retry(error, attempt)

    return read


class Controller:
    """An open controller. Use it in a ``with`` block, or close it; it is also closed when
    collected. See :func:`open`."""

    def __init__(self, handle: int, serial: str) -> None:
        self._lib = low.library()
        self._handle: Optional[int] = handle
        self._serial = serial
        self._bcc = 1
        self._read_retries = 0
        self._lock = threading.RLock()
        self._readers: Dict[Tuple[Any, ...], Callable[["Controller"], Value]] = {}
        self._read_timeout = 10.0  # as the library's open sets it
        # The combined reads' buffers, reused: one call at a time holds the lock.
        self._out_all_text = ctypes.create_string_buffer(35)
        self._two_values_text = ctypes.create_string_buffer(23)
        # measure()'s call with its arguments converted once: an undeclared function object of
        # the same export, given exactly the declared types (FT_HANDLE, char *, unsigned char).
        self._get_out_all = low.undeclared("KVX7_GetOutAll")
        self._handle_argument = low.HANDLE(handle)
        self._bcc_argument = ctypes.c_ubyte(1)
        self._debugging = False
        self._debug_checked_until = 0.0
        self._finalizer = weakref.finalize(self, self._lib.KVX7_Close, handle)

    # ---- Life ----

    def __enter__(self) -> "Controller":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "open" if self._handle is not None else "closed"
        return f"<kvx7.Controller {self._serial} {state}>"

    def close(self) -> None:
        """Closes the handle now; a failure of the driver is raised (the handle is given up
        either way). Closing a closed Controller does nothing."""
        with self._lock:
            if self._handle is None:
                return
            handle, self._handle = self._handle, None
            self._finalizer.detach()
            _log.info("closing %s", self._serial)
            _check(self._lib.KVX7_Close(handle), "KVX7_Close", ResultContext.LINK, serial=self._serial)

    @property
    def closed(self) -> bool:
        return self._handle is None

    @property
    def serial(self) -> str:
        return self._serial

    @property
    def handle(self) -> int:
        """The library's handle, for calls of the low layer that this class does not wrap."""
        return self._open("handle")

    def _open(self, operation: str) -> int:
        if self._handle is None:
            raise refusal(operation, "the controller is not open", self._serial)
        return self._handle

    def _failure(self, result: int, export: str, context: ResultContext = ResultContext.DEVICE, started: Optional[float] = None) -> Error:
        """A failed call of this controller as its exception: the controller code the call
        left behind, the serial number, and, when a failure on the line took the read
        timeout, the timeout (a :class:`~kvx7.NoReplyError`)."""
        code = ctypes.c_int32(0)
        self._lib.KVX7_GetLastError(ctypes.byref(code))
        timeout = None
        if result == ERR_COMMUNICATION and started is not None and _monotonic() - started >= self._read_timeout * _TIMED_OUT_SHARE:
            timeout = self._read_timeout
        return error_for(export, result, code.value, context, "", self._serial, timeout)

    def _check(self, result: int, export: str, started: Optional[float] = None, context: ResultContext = ResultContext.DEVICE) -> None:
        if result != 0:
            raise self._failure(result, export, context, started)

    def _note_retry(self, error: Error, attempt: int) -> None:
        _log.warning("%s; sending it again (%d of %d)", error, attempt, self._read_retries)

    @property
    def block_check(self) -> bool:
        """The block check code on requests and replies (on after open)."""
        return self._bcc != 0

    @block_check.setter
    def block_check(self, on: bool) -> None:
        self._bcc = 1 if on else 0
        self._bcc_argument = ctypes.c_ubyte(self._bcc)

    @property
    def read_retries(self) -> int:
        """Read requests (a setting's or a state's read, measure, each chunk of a buffered
        read, a read of limit data) are sent again up to this many times (0 after open) when
        they fail on the line (``KVX7_ERR_COMMUNICATION``, the driver's I/O failure). A
        refusal and the controller's error reply are final, and writes and actions are never
        sent again: the controller may have carried out one whose reply was lost."""
        return self._read_retries

    @read_retries.setter
    def read_retries(self, retries: int) -> None:
        if isinstance(retries, bool) or operator.index(retries) < 0:
            raise ValueError("read_retries is a whole number, 0 or more")
        self._read_retries = operator.index(retries)

    def _retried(self, exchange: Callable[[], T]) -> T:
        try:
            return exchange()
        except Error as error:
            return self._again(error, exchange)

    def _again(self, error: Error, exchange: Callable[[], T]) -> T:
        """The exchange sent again after it failed with this error, as often as
        :attr:`read_retries` allows a failure on the line; the last failure is raised."""
        for attempt in range(1, self._read_retries + 1):
            if error.name not in _LINE_FAILURES:
                break
            self._note_retry(error, attempt)
            try:
                return exchange()
            except Error as again:
                error = again
        raise error

    def set_timeouts(self, read: float, write: Optional[float] = None) -> None:
        """Read and write timeouts of the port in seconds (10 s after open), for instance
        shorter so that a silent controller is noticed sooner. ``write`` defaults to ``read``."""
        write = read if write is None else write
        with self._lock:
            handle = self._open("KVX7_Maintenance")
            millis = []
            for seconds in (read, write):
                ms = round(float(seconds) * 1000) if isinstance(seconds, (int, float)) and math.isfinite(seconds) else -1
                if not 1 <= ms <= 0xFFFFFFFF:
                    raise refusal("KVX7_Maintenance", "timeouts must be 0.001 s to 4294967.295 s")
                millis.append(ms)
            device = low.MaintenanceDevice(handle, None)
            request = low.MaintenanceRequest(low.MAINT_SET_TIMEOUTS, millis[0], millis[1])
            self._check(
                self._lib.KVX7_Maintenance(low.KVX7_MAINTENANCE_ACCESS_CODE, ctypes.byref(device), None, None, ctypes.byref(request)),
                "KVX7_Maintenance",
                context=ResultContext.LINK,
            )
            self._read_timeout = millis[0] / 1000

    # ---- Settings and states by catalogue name ----

    @staticmethod
    def _entry(name: str) -> Entry:
        """A row by its name, or by its export's (``"KVX7_OutSpan"``); an unknown name is
        refused with the nearest known ones."""
        rows = catalogue()
        entry = rows.lookup(name) if isinstance(name, str) else None
        if entry is None:
            near = did_you_mean(rows.suggestions(name)) if isinstance(name, str) else ""
            raise refusal(str(name), "no such setting or state" + near)
        return entry

    def get(self, name: str, *, out: Union[int, str, None] = None, head: Optional[str] = None) -> Value:
        """One value of a setting or state: ``get("out-span", out=1)``, ``get("head-laser-off",
        head="A")``, ``get("cmn-sampling-cycle")``. An int for integer and count rows, a float
        for decimal rows. An unknown name, a target of the wrong kind or a row that cannot be
        read is refused before anything is sent."""
        # The checked call of each name and target is kept, so that a read in a loop costs
        # little more than the library's own call.
        key = (name, out, type(out), head)
        reader = self._readers.get(key)
        if reader is None:
            entry = self._entry(name)
            reader = _reader(entry, _selector(entry, out, head))
            self._readers[key] = reader
        return reader(self)

    def set(self, name: str, value: Value, *, out: Union[int, str, None] = None, head: Optional[str] = None) -> Optional[Value]:
        """Writes a setting or runs an action: ``set("out-span", 1.5, out=1)``,
        ``set("exec-mem-copy", (0, 3, 0))``, and returns what the controller kept, read back
        at once (``1.235`` for 1.23456 written to a row of three decimals); None for an action
        that cannot be read. The value is checked against the catalogue's type and limits
        before anything is sent (:class:`kvx7.ParameterError`). A read back that fails is
        raised with the note that the value was written."""
        entry = self._entry(name)
        selector = _selector(entry, out, head)
        with self._lock:
            self.write(entry, selector, value)
            if not entry.readable:
                return None
            try:
                return self.read(entry, selector)
            except Error as error:
                raise with_note(error, "the value was written; reading back what the controller kept failed") from None

    def read(self, entry: Entry, selector: int = 0) -> Value:
        """One value of a catalogue row at a selector (0 head A / OUT1, 1 head B / OUT2)."""
        return _reader(entry, selector)(self)

    def write(self, entry: Entry, selector: int, value: Value) -> None:
        """Writes a value of a catalogue row at a selector, checked first."""
        if not entry.writable:
            raise refusal(entry.export, f"{entry.name} cannot be written", self._serial)
        problem, checked = _value_problem(entry, value)
        if problem is not None:
            raise refusal(entry.export, problem, self._serial)
        function = getattr(self._lib, entry.export)
        with self._lock:
            handle = self._open(entry.export)
            bcc = self._bcc
            shape = entry.shape
            started = _monotonic()
            if shape == "selector-direction":
                holder: Any = ctypes.c_double(checked) if entry.type == "decimal" else low.DWORD(checked)
                result = function(handle, selector, 1, ctypes.byref(holder), bcc)
            elif shape == "selector-direction-value":
                result = function(handle, selector, 1, checked, bcc)
            elif shape == "direction":
                result = function(handle, 1, ctypes.byref(low.DWORD(checked)), bcc)
            elif shape == "action":
                result = function(handle, ctypes.byref(low.DWORD(checked)), bcc)
            elif shape == "memory-copy":
                result = function(handle, (ctypes.c_ubyte * 3)(*checked), bcc)
            else:
                raise refusal(entry.export, f"{entry.name} cannot be written", self._serial)
            if _log.isEnabledFor(_DEBUG):
                _log.debug("%s: %s selector %d written (%s): %r -> %d", self._serial, entry.name, selector, entry.export, checked, result)
            self._check(result, entry.export, started)

    # ---- Measurement ----

    def measure(self) -> Measurement:
        """Both outputs' values and states from one request."""
        # The first exchange inline, for a loop of measurements that costs little more than
        # the library's calls; a failure goes on in _measure_once as read_retries allows.
        started = _monotonic()
        with self._lock:
            if self._handle is None:
                raise refusal("KVX7_GetOutAll", "the controller is not open", self._serial)
            text = self._out_all_text
            result = self._get_out_all(self._handle_argument, text, self._bcc_argument)
            if result == 0:
                value1, states1, value2, states2 = _unpack_out_all(text)
                try:
                    reading = _tnew(Measurement, (float(value1), states1, float(value2), states2))
                except ValueError:
                    error = self._not_a_value("KVX7_GetOutAll", (value1, value2))
                else:
                    # Whether DEBUG is on, asked of logging twice a second at most: the question
                    # costs a share of a measurement.
                    if started >= self._debug_checked_until:
                        self._debug_checked_until = started + 0.5
                        self._debugging = _log.isEnabledFor(_DEBUG)
                    if self._debugging:
                        _log.debug("%s: measured (KVX7_GetOutAll): %r", self._serial, reading)
                    return reading
            else:
                error = self._failure(result, "KVX7_GetOutAll", ResultContext.DEVICE, started)
            return self._again(error, self._measure_once)

    def _measure_once(self) -> Measurement:
        handle = self._open("KVX7_GetOutAll")
        text = self._out_all_text
        started = _monotonic()
        self._check(self._lib.KVX7_GetOutAll(handle, text, self._bcc), "KVX7_GetOutAll", started)
        value1, states1, value2, states2 = _unpack_out_all(text)
        out1, out2 = self._values("KVX7_GetOutAll", (value1, value2))
        reading = _tnew(Measurement, (out1, states1, out2, states2))
        _log.debug("%s: measured (KVX7_GetOutAll): %r", self._serial, reading)
        return reading

    def _values(self, export: str, fields: Sequence[bytes]) -> List[float]:
        """The values of a reply's decimal texts; one that is not such a text fails the
        exchange as a communication error that shows it."""
        try:
            return [float(field) for field in fields]
        except ValueError:
            raise self._not_a_value(export, fields) from None

    def _not_a_value(self, export: str, fields: Sequence[bytes]) -> Error:
        for field in fields:
            try:
                float(field)
            except ValueError:
                text = field.decode("ascii", "replace")
                return error_for(export, ERR_COMMUNICATION, 0, ResultContext.DEVICE, f"'{text}' is not a value", self._serial)
        raise AssertionError("every field is a value")

    def measure_values(self) -> Tuple[float, float]:
        """Both outputs' values only (``KVX7_Get2OutMeasureValue``): (OUT1, OUT2)."""
        with self._lock:
            handle = self._open("KVX7_Get2OutMeasureValue")

            def exchange() -> Tuple[float, float]:
                text = self._two_values_text
                started = _monotonic()
                self._check(self._lib.KVX7_Get2OutMeasureValue(handle, text, self._bcc), "KVX7_Get2OutMeasureValue", started)
                out1, out2 = self._values("KVX7_Get2OutMeasureValue", _unpack_two_values(text))
                _log.debug("%s: measured (KVX7_Get2OutMeasureValue): %r, %r", self._serial, out1, out2)
                return out1, out2

            return self._retried(exchange)

    # ---- Setting memories (0 to 15) ----

    def active_memory(self) -> int:
        """The setting memory in use."""
        return int(self.get("exec-mem-change"))

    def change_memory(self, memory: int) -> None:
        """Makes another setting memory the one in use."""
        self.set("exec-mem-change", memory)

    def copy_memory(self, source: int, destination: int, what: int = 0) -> None:
        """Copies setting memory ``source`` to ``destination``; ``what`` selects what is copied
        (0 everything, 1 the head and output settings, 2 the common settings)."""
        self.set("exec-mem-copy", (source, destination, what))

    def save_memory(self, what: int = 0) -> None:
        """Saves (0 the active memory, 1 all memories, 2 the system settings, the active memory
        number and the limit data)."""
        self.set("exec-mem-save", what)

    def initialise_memory(self, what: int) -> None:
        """Initialises (0 the active memory, 1 all memories, 2 the system settings, 3 the limit
        data, 4 everything)."""
        self.set("exec-mem-initialize", what)

    # ---- Buffering ----

    _BUFFERING_FIELDS = (
        ("mode", "buffering-mode"),
        ("type", "buffering-type"),
        ("rate", "buffering-rate"),
        ("store_num", "buffer-store-num"),
        ("sample_trigger_store_num", "buffer-sample-trigger-store-num"),
        ("trigger_point", "buffer-trigger-point"),
        ("trigger_delay", "buffer-trigger-delay"),
        ("self_stop", "buffer-self-stop"),
    )

    def configure_buffering(
        self,
        *,
        mode: Optional[int] = None,
        type: Optional[int] = None,
        rate: Optional[int] = None,
        store_num: Optional[int] = None,
        sample_trigger_store_num: Optional[int] = None,
        trigger_point: Optional[int] = None,
        trigger_delay: Optional[int] = None,
        event_condition: Optional[Sequence[Optional[int]]] = None,
        self_stop: Optional[int] = None,
    ) -> None:
        """Writes the buffering settings given (the others stay as they are); every value is
        checked before the first is written. ``event_condition`` is (OUT1's, OUT2's), either
        may be None."""
        given = dict(
            mode=mode,
            type=type,
            rate=rate,
            store_num=store_num,
            sample_trigger_store_num=sample_trigger_store_num,
            trigger_point=trigger_point,
            trigger_delay=trigger_delay,
            self_stop=self_stop,
        )
        writes: List[Tuple[Entry, int, Any]] = [
            (self._entry(name), 0, given[key]) for key, name in self._BUFFERING_FIELDS if given[key] is not None
        ]
        if event_condition is not None:
            conditions = list(event_condition)
            if len(conditions) != 2:
                raise refusal("KVX7_BufferEventCondition", "event_condition is (OUT1's, OUT2's)")
            writes += [(self._entry("buffer-event-condition"), i, c) for i, c in enumerate(conditions) if c is not None]
        for entry, _, value in writes:
            problem, _checked = _value_problem(entry, value)
            if problem is not None:
                raise refusal(entry.export, problem)
        with self._lock:
            for entry, selector, value in writes:
                self.write(entry, selector, value)

    def start_buffering(self) -> None:
        """Starts a recording anew."""
        self.set("exec-buffering", 1)

    def stop_buffering(self) -> None:
        self.set("exec-buffering", 0)

    def buffer_status(self, out: int = 1) -> BufferStatus:
        """The recording's status; the buffer is shared by both outputs and read through OUT1
        unless asked otherwise."""
        with self._lock:
            return BufferStatus(
                state=int(self.get("buffer-state", out=out)),
                recording=int(self.get("exec-buffering")),
                final_data_point=int(self.get("buffer-final-data-point", out=out)),
                trigger_count=int(self.get("buffer-trigger-count", out=out)),
            )

    def wait_until_stopped(
        self,
        poll: float = 0.1,
        timeout: Optional[float] = None,
        keep_waiting: Optional[Callable[[BufferStatus], Optional[bool]]] = None,
    ) -> BufferStatus:
        """Polls the status until the recording has stopped (or stopped by itself) and returns
        it. ``keep_waiting`` sees every status and may end the wait early by returning False;
        after ``timeout`` seconds :class:`TimeoutError` is raised."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while True:
            status = self.buffer_status()
            if status.stopped or (keep_waiting is not None and keep_waiting(status) is False):
                return status
            if deadline is not None and time.monotonic() >= deadline:
                raise TimeoutError(f"{self._serial}: the recording had not stopped after {timeout} s (state {status.state})")
            time.sleep(poll)

    def fetch(
        self,
        out: int = 1,
        form: str = "binary",
        start: int = 1,
        stop: Optional[int] = None,
        *,
        chunk: int = 1000,
        progress: Optional[Progress] = None,
        into: Optional[np.ndarray] = None,
    ) -> np.ndarray:
        """Points ``start`` to ``stop`` (1 to 99 999; ``stop`` defaults to the final data point)
        of output ``out`` as a float64 array, read in requests of ``chunk`` points in the
        ``"binary"`` (4 bytes a point), ``"normal"`` (11 characters) or ``"rapid"`` form (the
        first value and then differences).

        ``into``: a float64 array of one dimension and ``stop - start + 1`` elements, written
        in place and returned (its first part, as a view, when fewer points were read);
        anything else is refused before anything is sent.

        ``progress(points_read, points_total)`` is called after every chunk; returning False
        cancels the read after the chunk in hand, and the array then holds the points read so
        far. A failed chunk is raised; its exception's ``points`` attribute holds the points of
        the chunks before it. Ctrl-C during the read raises :class:`KeyboardInterrupt` as
        usual, with the same ``points`` attribute: the chunks read before it are kept."""
        if form not in _FORMS:
            raise refusal("fetch", f"the form is normal, binary or rapid, not {form!r}", self._serial)
        export, width, integer_digits = _FORMS[form]
        if str(out) not in ("1", "2"):
            raise refusal(export, "the buffer is read per output: OUT1 or OUT2", self._serial)
        selector = int(str(out)) - 1
        _check_chunk(export, chunk, _BUFFER_POINTS)
        if into is not None and not isinstance(into, np.ndarray):
            raise refusal(export, f"into is a numpy array of float64, not {type(into).__name__}", self._serial)
        with self._lock:
            handle = self._open(export)
            if stop is None:
                stop = int(self.get("buffer-final-data-point", out=selector + 1))
                if stop == 0 and into is None:
                    return np.empty(0, dtype=np.float64)
            _check_range(export, start, stop, _BUFFER_POINTS)
            total = stop - start + 1
            if into is not None:
                _check_into(export, into, total)
            values = np.empty(total, dtype=np.float64) if into is None else into
            function = getattr(self._lib, export)
            # Each chunk lands in one buffer and is kept (decoded into its place) only once its
            # read succeeded, so that a failed chunk adds nothing.
            raw = np.empty(min(chunk, total) * width, dtype=np.uint8)
            block = low.BufferDataBlock(0, 0, 0, raw.ctypes.data_as(low.P_CHAR))
            arguments = [handle, selector, ctypes.byref(block), self._bcc]
            if form == "rapid":
                keep_differences = low.DWORD(0)  # every point rebuilt to its value
                arguments.insert(3, ctypes.byref(keep_differences))
            done = 0
            try:
                while done < total:
                    count = min(chunk, total - done)
                    block.dwStartPoint = start + done
                    block.dwEndPoint = start + done + count - 1

                    def exchange() -> None:
                        started = _monotonic()
                        self._check(function(*arguments), export, started)
                        if form == "binary":
                            np.divide(raw[: count * 4].view("<i4"), 1e6, out=values[done : done + count])
                        else:
                            values[done : done + count] = self._decoded(export, raw[: count * width], integer_digits)
                        if _log.isEnabledFor(_DEBUG):
                            _log.debug("%s: points %d to %d of OUT%d read (%s)", self._serial, start + done, start + done + count - 1, selector + 1, export)

                    self._retried(exchange)
                    done += count
                    if progress is not None and progress(done, total) is False and done < total:
                        break
            except (Error, KeyboardInterrupt) as stopped:
                stopped.points = _kept(values, done, into is not None)  # type: ignore[union-attr]
                raise
            return _kept(values, done, into is not None)

    # ---- Per-point limit data ----

    def _decoded(self, export: str, raw: np.ndarray, integer_digits: int) -> np.ndarray:
        """The values of a reply's fixed-width decimal texts; a field that is not such a text
        fails the exchange as a communication error that shows the field."""
        values, bad = _data.decode_fixed(raw, integer_digits)
        if bad is not None:
            width = integer_digits + 8
            text = raw[bad * width : (bad + 1) * width].tobytes().decode("ascii", "replace")
            raise error_for(export, ERR_COMMUNICATION, 0, ResultContext.DEVICE, f"'{text}' is not a value", self._serial)
        return values

    @staticmethod
    def _limit_export(which: str) -> str:
        """A set of limit data by its name or its export's."""
        if which in LIMIT_SETS:
            return LIMIT_SETS[which]
        if which in LIMIT_SETS.values():
            return str(which)
        near = difflib.get_close_matches(str(which), [*LIMIT_SETS, *LIMIT_SETS.values()], n=3, cutoff=0.75)
        raise refusal(str(which), "the sets of limit data are " + ", ".join(LIMIT_SETS) + did_you_mean(near))

    def read_limits(self, which: str, start: int = 1, stop: int = _LIMIT_POINTS, *, chunk: int = 1000) -> np.ndarray:
        """Points ``start`` to ``stop`` (1 to 96 000) of one set of limit data
        (``"buffer-upper-limit1-data"``, ...: :data:`LIMIT_SETS`) as a float64 array."""
        export = self._limit_export(which)
        _check_range(export, start, stop, _LIMIT_POINTS)
        _check_chunk(export, chunk, _LIMIT_POINTS)
        function = getattr(self._lib, export)
        total = stop - start + 1
        values = np.empty(total, dtype=np.float64)
        text = np.empty(min(chunk, total) * 11, dtype=np.uint8)
        with self._lock:
            handle = self._open(export)
            for done in range(0, total, chunk):
                count = min(chunk, total - done)
                block = low.BufferLimitBlock(start + done, start + done + count - 1, text.ctypes.data_as(low.P_CHAR))

                def exchange() -> None:
                    started = _monotonic()
                    self._check(function(handle, 0, ctypes.byref(block), self._bcc), export, started)
                    values[done : done + count] = self._decoded(export, text[: count * 11], 3)

                self._retried(exchange)
        return values

    def write_limits(self, which: str, values: Sequence[float], start: int = 1, *, chunk: int = 1000) -> None:
        """Writes values to points ``start`` onward of one set of limit data; every value is
        checked (-999.999999 to 999.999999) before anything is sent."""
        export = self._limit_export(which)
        array = np.asarray(values, dtype=np.float64).reshape(-1)
        if not 1 <= array.size <= _LIMIT_POINTS:
            raise refusal(export, "1 to 96000 values are written at a time")
        _check_chunk(export, chunk, _LIMIT_POINTS)
        stop = start + array.size - 1 if isinstance(start, int) else start
        _check_range(export, start, stop, _LIMIT_POINTS)
        text, bad = _data.encode_fixed(array)
        if bad is not None:
            raise refusal(export, f"the value of point {start + bad} is outside -999.999999 to 999.999999")
        function = getattr(self._lib, export)
        with self._lock:
            handle = self._open(export)
            for done in range(0, array.size, chunk):
                count = min(chunk, array.size - done)
                part = text[done * 11 : (done + count) * 11]
                block = low.BufferLimitBlock(start + done, start + done + count - 1, part.ctypes.data_as(low.P_CHAR))
                started = _monotonic()
                self._check(function(handle, 1, ctypes.byref(block), self._bcc), export, started)

    # ---- Backups ----

    def backup(self, path: Any = None, *, memories: str = "active", limits: bool = False) -> Dict[str, Any]:
        """Every setting that backups hold, as kvx7ctl's backup file (a dict; also written to
        ``path`` when given). ``memories="all"`` keeps all 16 setting memories, ``limits=True``
        the four sets of limit data. See :mod:`kvx7.backup`."""
        from .backup import backup

        return backup(self, path, memories=memories, limits=limits)

    def restore(self, source: Any) -> "Any":
        """Writes a backup (a dict, or the path of a kvx7ctl backup file) after checking all of
        it; see :func:`kvx7.backup.restore`."""
        from .backup import restore

        return restore(self, source)


def _kept(values: np.ndarray, count: int, in_place: bool) -> np.ndarray:
    """The points read: a caller's array, or its first part as a view; else a copy of the
    first part when the read stopped short, so that the rest is not kept alive."""
    if count == values.size or in_place:
        return values[:count] if count < values.size else values
    return values[:count].copy()


def _check_into(export: str, into: np.ndarray, total: int) -> None:
    """A caller's array for a fetch: float64, one dimension of ``total`` elements, writable."""
    if into.dtype != np.float64:
        raise refusal(export, f"into is a numpy array of float64, not of {into.dtype}")
    if into.shape != (total,):
        raise refusal(export, f"into has the shape {into.shape}; these {total} points need ({total},)")
    if not into.flags.writeable:
        raise refusal(export, "into is not writable")


def _check_range(export: str, start: Any, stop: Any, most: int) -> None:
    if not (isinstance(start, int) and isinstance(stop, int)) or not 1 <= start <= stop <= most:
        raise refusal(export, f"points {start} to {stop} are not a range within 1 to {most}")


def _check_chunk(export: str, chunk: Any, most: int) -> None:
    if isinstance(chunk, bool) or not isinstance(chunk, int) or not 1 <= chunk <= most:
        raise refusal(export, f"a chunk is 1 to {most} points")
