"""The low layer: every export of the library declared for ctypes, exactly as
``KVX7_DLL64.h`` declares it, with the header's records and constants.

``library()`` loads the library once per process and returns it with all 126 exports
declared (argument and result types set), so that a call with a wrong argument is refused by
ctypes instead of reaching the library::

    from kvx7 import low
    lib = low.library()
    count = low.DWORD()
    lib.KVX7_GetCount(ctypes.byref(count))

Types: ``KVX7_DWORD`` is 32 bits everywhere (``unsigned long`` on Windows, ``uint32_t``
elsewhere): :data:`DWORD`. ``FT_HANDLE`` is a pointer: :data:`HANDLE`. ``BufferDataBlock`` is
packed (``lpBuffer`` at offset 12); the other records have their natural layout. Calls release
the interpreter's lock while the library runs (ctypes' ``CDLL``), so that calls on different
handles may run on different threads at once.

Where the library comes from: the file named by ``KVX7_LIBRARY`` if that is set; else the
copy inside this package (a wheel of the packaging command carries the library and our driver);
else the system's loader (``libKVX7_DLL64.so.2``, ``KVX7_DLL64.dll``). On Windows our virtual
``ftd2xx.dll`` is loaded first only when virtual controllers were asked for
(:func:`kvx7.virtual`); otherwise the library takes the system's D2XX driver.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from pathlib import Path
from typing import Callable, List, Optional, Sequence, Tuple

from .errors import LibraryNotFoundError

# ---- Types ---------------------------------------------------------------------------------

DWORD = ctypes.c_uint32
HANDLE = ctypes.c_void_p
BCC = ctypes.c_ubyte
P_DWORD = ctypes.POINTER(ctypes.c_uint32)
P_DOUBLE = ctypes.POINTER(ctypes.c_double)
P_CHAR = ctypes.POINTER(ctypes.c_char)
P_UCHAR = ctypes.POINTER(ctypes.c_ubyte)
P_INT32 = ctypes.POINTER(ctypes.c_int32)
P_HANDLE = ctypes.POINTER(ctypes.c_void_p)

# ---- Result codes and constants ------------------------------------------------------------

KVX7_OK = 0
KVX7_ERR_CONTROLLER = 4
KVX7_ERR_PARAMETER = 5
KVX7_ERR_COMMUNICATION = 6
KVX7_ERR_MEMORY = 9

#: Bytes of the caller's buffer for ``KVX7_GetSerialNumber``.
KVX7_SERIAL_NUMBER_SIZE = 64

KVX7_MAINTENANCE_ACCESS_CODE = 0x4B565837
MAINT_PURGE = 0x50020304
MAINT_READ = 0x52030405
MAINT_SET_TIMEOUTS = 0x54050607
MAINT_GET_VERSION = 0x56010203
MAINT_WRITE = 0x57040506

# ---- Records -------------------------------------------------------------------------------


class BufferDataBlock(ctypes.Structure):
    """A run of buffered points for the three buffered data reads. Packed: ``lpBuffer`` at
    offset 12. The caller's ``lpBuffer`` receives 11 x n bytes (normal), 4 x n (binary) or
    12 x n (rapid), n = dwEndPoint - dwStartPoint + 1, no terminator."""

    _pack_ = 1
    _fields_ = [
        ("dwStartPoint", DWORD),
        ("dwEndPoint", DWORD),
        ("dwDataSize", DWORD),
        ("lpBuffer", P_CHAR),
    ]


class BufferLimitBlock(ctypes.Structure):
    """A run of per-point limit values: 11 characters a point, moved unchanged both ways."""

    _fields_ = [
        ("dwStartPoint", DWORD),
        ("dwEndPoint", DWORD),
        ("lpBuffer", P_CHAR),
    ]


class MaintenanceDevice(ctypes.Structure):
    """The port a maintenance request acts on."""

    _fields_ = [
        ("ftHandle", HANDLE),
        ("lpBuffer", ctypes.c_void_p),
    ]


class MaintenanceRequest(ctypes.Structure):
    """One maintenance request: the operation, its parameters and its outputs."""

    _fields_ = [
        ("dwCommand", DWORD),
        ("dwParam1", DWORD),
        ("dwParam2", DWORD),
    ]


P_BUFFER_DATA_BLOCK = ctypes.POINTER(BufferDataBlock)
P_BUFFER_LIMIT_BLOCK = ctypes.POINTER(BufferLimitBlock)

# ---- The exports ---------------------------------------------------------------------------
# Argument shapes, as the header groups them; every export returns KVX7_DWORD.
_HANDLE_ONLY = (HANDLE,)
_SELECTOR_DWORD = (HANDLE, DWORD, DWORD, P_DWORD, BCC)  # handle, head/output, direction, value
_SELECTOR_DOUBLE = (HANDLE, DWORD, DWORD, P_DOUBLE, BCC)
_SELECTOR_VALUE = (HANDLE, DWORD, DWORD, DWORD, BCC)  # value by value (KVX7_ExecAnalogScaling)
_READ_DWORD = (HANDLE, DWORD, P_DWORD, BCC)  # handle, head/output, value: always a read
_READ_DOUBLE = (HANDLE, DWORD, P_DOUBLE, BCC)
_DIRECTION = (HANDLE, DWORD, P_DWORD, BCC)  # handle, direction, value
_ACTION = (HANDLE, P_DWORD, BCC)  # always written
_TEXT_READ = (HANDLE, P_CHAR, BCC)  # both outputs' characters
_LIMIT_DATA = (HANDLE, DWORD, P_BUFFER_LIMIT_BLOCK, BCC)
_BUFFER_READ = (HANDLE, DWORD, P_BUFFER_DATA_BLOCK, BCC)

#: Every export with its argument types, in the header's order.
# BEGIN generated from tools/exports/exports.json by tools/exports/generate.py, do not edit
EXPORTS: Tuple[Tuple[str, Tuple[type, ...]], ...] = (
    # Last result
    ("KVX7_GetLastError", (P_INT32,)),
    # Link: discovery and connection
    ("KVX7_GetCount", (P_DWORD,)),
    ("KVX7_GetSerialNumber", (DWORD, P_CHAR)),
    ("KVX7_Open", (P_HANDLE, ctypes.c_char_p)),
    ("KVX7_OpenByIndex", (DWORD, P_HANDLE)),
    ("KVX7_Close", _HANDLE_ONLY),
    ("KVX7_Init", _HANDLE_ONLY),
    ("KVX7_GetStatus", (HANDLE, P_DWORD)),
    # Sensor head settings
    ("KVX7_HeadSetupMode", _SELECTOR_DWORD),
    ("KVX7_HeadFloodLightAjust", _SELECTOR_DWORD),
    ("KVX7_ExecFloodLight", _SELECTOR_DWORD),
    ("KVX7_HeadAlarmDelayTimes", _SELECTOR_DWORD),
    ("KVX7_HeadOpticalFilter", _SELECTOR_DWORD),
    ("KVX7_HeadMeasureWorkBasis", _SELECTOR_DWORD),
    ("KVX7_HeadDetectLevel", _SELECTOR_DWORD),
    ("KVX7_ExecCaliburation", _SELECTOR_DWORD),
    ("KVX7_HeadLaserOff", _SELECTOR_DWORD),
    ("KVX7_GetLightWaveData", _READ_DWORD),
    ("KVX7_HeadHMeasureMode", _SELECTOR_DWORD),
    ("KVX7_HeadPeakSearchMinLevel", _SELECTOR_DWORD),
    ("KVX7_HeadEmissionAdjustmentAreaA", _SELECTOR_DWORD),
    ("KVX7_HeadEmissionAdjustmentAreaB", _SELECTOR_DWORD),
    ("KVX7_HeadMedianFilter", _SELECTOR_DWORD),
    ("KVX7_HeadMeasuringRangePointA", _SELECTOR_DWORD),
    ("KVX7_HeadMeasuringRangePointB", _SELECTOR_DWORD),
    ("KVX7_HeadCalibMeasureValueA", _SELECTOR_DOUBLE),
    ("KVX7_HeadCalibCorrectValueA", _SELECTOR_DOUBLE),
    ("KVX7_HeadCalibMeasureValueB", _SELECTOR_DOUBLE),
    ("KVX7_HeadCalibCorrectValueB", _SELECTOR_DOUBLE),
    # Output settings
    ("KVX7_OutPattern", _SELECTOR_DWORD),
    ("KVX7_OutMeasureWork", _SELECTOR_DWORD),
    ("KVX7_OutReflectionCalc", _SELECTOR_DWORD),
    ("KVX7_OutReflectionRate", _SELECTOR_DOUBLE),
    ("KVX7_OutZeroSet", _SELECTOR_DWORD),
    ("KVX7_OutTiming", _SELECTOR_DWORD),
    ("KVX7_OutReset", _SELECTOR_DWORD),
    ("KVX7_OutHold", _SELECTOR_DWORD),
    ("KVX7_OutMeasureMode", _SELECTOR_DWORD),
    ("KVX7_OutTriggerSelect", _SELECTOR_DWORD),
    ("KVX7_OutOuterTriggerSelect", _SELECTOR_DWORD),
    ("KVX7_OutInnerTriggerEdge", _SELECTOR_DWORD),
    ("KVX7_OutInnerTriggerLevel", _SELECTOR_DOUBLE),
    ("KVX7_OutInnerTriggerHis", _SELECTOR_DOUBLE),
    ("KVX7_OutTriggerDelay", _SELECTOR_DWORD),
    ("KVX7_OutTriggerSampleTerm", _SELECTOR_DWORD),
    ("KVX7_OutCycleTriggerTerm", _SELECTOR_DWORD),
    ("KVX7_OutFilterSelect", _SELECTOR_DWORD),
    ("KVX7_OutAverageTimes", _SELECTOR_DWORD),
    ("KVX7_OutCutOffCycle", _SELECTOR_DWORD),
    ("KVX7_OutOffsetInput", _SELECTOR_DOUBLE),
    ("KVX7_OutDecisionMax", _SELECTOR_DOUBLE),
    ("KVX7_OutDecisionMin", _SELECTOR_DOUBLE),
    ("KVX7_OutDecisionHisMax", _SELECTOR_DOUBLE),
    ("KVX7_OutDecisionHisMin", _SELECTOR_DOUBLE),
    ("KVX7_OutScalingMeasureValueA", _SELECTOR_DOUBLE),
    ("KVX7_OutScalingVoltageValueA", _SELECTOR_DOUBLE),
    ("KVX7_OutScalingMeasureValueB", _SELECTOR_DOUBLE),
    ("KVX7_OutScalingVoltageValueB", _SELECTOR_DOUBLE),
    ("KVX7_ExecAnalogScaling", _SELECTOR_VALUE),
    ("KVX7_OutAnalogOutOnAlarm", _SELECTOR_DWORD),
    ("KVX7_OutFixedValueInput", _SELECTOR_DOUBLE),
    ("KVX7_OutAnalogOutOnUnfixed", _SELECTOR_DOUBLE),
    ("KVX7_OutDegitalOutOnAlarm", _SELECTOR_DWORD),
    ("KVX7_OutAlarmDelayChange", _SELECTOR_DWORD),
    ("KVX7_OutDispDigit", _SELECTOR_DWORD),
    ("KVX7_OutSpan", _SELECTOR_DOUBLE),
    # Measured value and state reads
    ("KVX7_GetMeasureValue", _READ_DOUBLE),
    ("KVX7_GetAlarmState", _READ_DWORD),
    ("KVX7_GetStrobeState", _READ_DWORD),
    ("KVX7_GetHighState", _READ_DWORD),
    ("KVX7_GetGoState", _READ_DWORD),
    ("KVX7_GetLowState", _READ_DWORD),
    ("KVX7_GetExtOut1State", _READ_DWORD),
    ("KVX7_GetExtOut2State", _READ_DWORD),
    # Both outputs in one request
    ("KVX7_Get2OutMeasureValue", _TEXT_READ),
    ("KVX7_GetOutAll", _TEXT_READ),
    # Common and system settings, setting memories
    ("KVX7_CmnSamplingCycle", _DIRECTION),
    ("KVX7_CmnPreventInterference", _DIRECTION),
    ("KVX7_CmnTerminalInputCtrl", _DIRECTION),
    ("KVX7_CmnTerminalInputChattering", _DIRECTION),
    ("KVX7_CmnAlarmOutChange", _DIRECTION),
    ("KVX7_CmnOffDaley", _DIRECTION),
    ("KVX7_SysMemChangePriority", _DIRECTION),
    ("KVX7_SysRs232cBaudrate", _DIRECTION),
    ("KVX7_SysRs232cDataLen", _DIRECTION),
    ("KVX7_SysRs232cParity", _DIRECTION),
    ("KVX7_SysMeasureUpdateCycle", _DIRECTION),
    ("KVX7_SysConsoleStartNo", _DIRECTION),
    ("KVX7_SysConsolePanelLock", _DIRECTION),
    ("KVX7_SysConsoleLanguage", _DIRECTION),
    ("KVX7_SysRs232cOutMode", _DIRECTION),
    ("KVX7_SysRs232cOutType", _DIRECTION),
    ("KVX7_ExecMemChange", _DIRECTION),
    ("KVX7_ExecOutConfigCopy", _ACTION),
    ("KVX7_ExecMemCopy", (HANDLE, P_UCHAR, BCC)),
    ("KVX7_ExecMemInitialize", _ACTION),
    ("KVX7_ExecMemSave", _ACTION),
    # Maintenance
    (
        "KVX7_Maintenance",
        (DWORD, ctypes.POINTER(MaintenanceDevice), ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(MaintenanceRequest)),
    ),
    # Buffering settings and status
    ("KVX7_BufferingMode", _DIRECTION),
    ("KVX7_BufferingType", _DIRECTION),
    ("KVX7_BufferingRate", _DIRECTION),
    ("KVX7_BufferStoreNum", _DIRECTION),
    ("KVX7_BufferSampleTriggerStoreNum", _DIRECTION),
    ("KVX7_BufferTriggerPoint", _DIRECTION),
    ("KVX7_BufferTriggerDelay", _DIRECTION),
    ("KVX7_BufferEventCondition", _SELECTOR_DWORD),
    ("KVX7_BufferSelfStop", _DIRECTION),
    ("KVX7_ExecBuffering", _DIRECTION),
    ("KVX7_BufferUpperLimit1JudgeCount", _DIRECTION),
    ("KVX7_BufferUpperLimit2JudgeCount", _DIRECTION),
    ("KVX7_BufferLowerLimit1JudgeCount", _DIRECTION),
    ("KVX7_BufferLowerLimit2JudgeCount", _DIRECTION),
    ("KVX7_GetBufferState", _READ_DWORD),
    ("KVX7_GetBufferFinalDataPoint", _READ_DWORD),
    ("KVX7_GetBufferTriggerCount", _READ_DWORD),
    ("KVX7_GetUpperLimit1JudgeCount", _READ_DWORD),
    ("KVX7_GetUpperLimit2JudgeCount", _READ_DWORD),
    ("KVX7_GetLowerLimit1JudgeCount", _READ_DWORD),
    ("KVX7_GetLowerLimit2JudgeCount", _READ_DWORD),
    # Per-point limit data
    ("KVX7_BufferUpperLimit1Data", _LIMIT_DATA),
    ("KVX7_BufferUpperLimit2Data", _LIMIT_DATA),
    ("KVX7_BufferLowerLimit1Data", _LIMIT_DATA),
    ("KVX7_BufferLowerLimit2Data", _LIMIT_DATA),
    # Buffered data reads
    ("KVX7_GetBufferDataNormal", _BUFFER_READ),
    ("KVX7_GetBufferBinaryData", _BUFFER_READ),
    ("KVX7_GetBufferDataRapid", (HANDLE, DWORD, P_BUFFER_DATA_BLOCK, P_DWORD, BCC)),
)
# END generated

#: The result type of every export.
RESULT_TYPE = DWORD

# ---- Loading -------------------------------------------------------------------------------

_WINDOWS = sys.platform == "win32"
LIBRARY_FILE = "KVX7_DLL64.dll" if _WINDOWS else "libKVX7_DLL64.so.2"
# The names the system's loader is asked for, in order.
_SYSTEM_NAMES = ("KVX7_DLL64.dll",) if _WINDOWS else ("libKVX7_DLL64.so.2", "libKVX7_DLL64.so")
# Where a wheel of the packaging command puts the library (and, beside it, our driver as the
# installed layout has it: kvx7/libftd2xx.so on Linux, virtual/ftd2xx.dll on Windows).
BUNDLED_DIR = Path(__file__).resolve().parent / "_libs"

_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None
_library_path: Optional[str] = None
_virtual_driver_wanted = False
_virtual_driver_loaded = False


def declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    """Sets the argument and result types of every export on a loaded library; a library
    that lacks one is refused, naming it."""
    for name, argtypes in EXPORTS:
        try:
            function = getattr(lib, name)
        except AttributeError:
            raise LibraryNotFoundError(f"{lib._name} is not the KVX7 library: it has no export {name}") from None
        function.argtypes = list(argtypes)
        function.restype = RESULT_TYPE
    return lib


def _candidates() -> List[Tuple[str, bool]]:
    """(path or name, is it a path) in the order they are tried."""
    named = os.environ.get("KVX7_LIBRARY", "")
    if named:
        return [(named, True)]  # what the user named, and nothing else
    found: List[Tuple[str, bool]] = []
    bundled = BUNDLED_DIR / LIBRARY_FILE
    if bundled.is_file():
        found.append((str(bundled), True))
    found.extend((name, False) for name in _SYSTEM_NAMES)
    return found


def _virtual_driver_paths(library_path: Optional[str]) -> List[Path]:
    """Where our virtual ftd2xx.dll may be beside a library: the package's own copy, the
    zip's virtual/ folder next to bin/, or the library's folder."""
    places = [BUNDLED_DIR / "virtual" / "ftd2xx.dll"]
    if library_path and os.path.dirname(library_path):
        folder = Path(library_path).resolve().parent
        places += [folder.parent / "virtual" / "ftd2xx.dll", folder / "virtual" / "ftd2xx.dll", folder / "ftd2xx.dll"]
    return places


def _load_virtual_driver(library_path: Optional[str]) -> None:
    """Windows: our ftd2xx.dll loaded by its path before the library, so that the library's
    import of ftd2xx.dll binds to it and not to the system's D2XX driver."""
    global _virtual_driver_loaded
    for place in _virtual_driver_paths(library_path):
        if place.is_file():
            ctypes.CDLL(str(place))
            _virtual_driver_loaded = True
            return
    raise LibraryNotFoundError(
        "virtual controllers need our ftd2xx.dll; tried: " + ", ".join(str(p) for p in _virtual_driver_paths(library_path))
    )


def want_virtual_driver() -> None:
    """Asks for our virtual driver (Windows) before the library is loaded; called by
    :func:`kvx7.virtual`. On Linux the library always runs on our driver beside it."""
    global _virtual_driver_wanted
    if not _WINDOWS:
        return
    with _lock:
        if _library is not None and not _virtual_driver_loaded:
            raise RuntimeError(
                "the library is already loaded on the system's D2XX driver; call kvx7.virtual() before the first other call"
            )
        _virtual_driver_wanted = True


def library() -> ctypes.CDLL:
    """The library, loaded and declared once per process; :class:`~kvx7.LibraryNotFoundError`
    names every path tried when none loads."""
    global _library, _library_path
    if _library is not None:
        return _library
    with _lock:
        if _library is not None:
            return _library
        tried: List[str] = []
        for candidate, is_path in _candidates():
            if is_path and not os.path.isfile(candidate):
                tried.append(f"{candidate} (no such file)")
                continue
            try:
                if _WINDOWS and _virtual_driver_wanted and not _virtual_driver_loaded:
                    _load_virtual_driver(candidate if is_path else None)
                lib = ctypes.CDLL(candidate)
            except OSError as error:
                tried.append(f"{candidate} ({error})")
                continue
            _library = declare(lib)
            _library_path = candidate
            return _library
        hint = (
            "KVX7_LIBRARY names the file to load"
            if os.environ.get("KVX7_LIBRARY")
            else "set KVX7_LIBRARY to the library file, or install the library"
        )
        raise LibraryNotFoundError(
            "the KVX7 library could not be loaded; tried: " + "; ".join(tried) + f". {hint}", tuple(tried)
        )


def undeclared(name: str) -> Callable[..., int]:
    """A second function object of an export without argument types, for a hot loop that
    passes ctypes objects of exactly the declared types (no conversion on each call); its
    result type is set. Everything else calls the declared exports of :func:`library`."""
    function = library()[name]
    function.restype = RESULT_TYPE
    return function


def library_path() -> Optional[str]:
    """The path or name the library was loaded from; None before it is loaded."""
    return _library_path


_open_failure: Optional[Callable[..., int]] = None
_open_failure_looked_up = False


def driver_open_failure() -> str:
    """Why this thread's last open failed, in the operating system's words and with a hint,
    from the driver's ``FTD2XX_GetOpenFailure`` where it has one (our ftd2xx does; it is not
    part of D2XX, so any other driver simply gives nothing)."""
    global _open_failure, _open_failure_looked_up
    if not _open_failure_looked_up:
        _open_failure_looked_up = True
        try:
            if _WINDOWS:
                kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)  # type: ignore[attr-defined]
                kernel32.GetModuleHandleW.restype = ctypes.c_void_p
                kernel32.GetModuleHandleW.argtypes = [ctypes.c_wchar_p]
                module = kernel32.GetModuleHandleW("ftd2xx.dll")
                driver = ctypes.CDLL("ftd2xx.dll", handle=module) if module else None
            else:
                # The driver the library loaded, by its name, without loading another.
                driver = ctypes.CDLL("libftd2xx.so", mode=os.RTLD_NOLOAD | os.RTLD_LOCAL)
            function = driver.FTD2XX_GetOpenFailure if driver is not None else None
        except (OSError, AttributeError):
            function = None
        if function is not None:
            function.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
            function.restype = ctypes.c_uint32
        _open_failure = function
    if _open_failure is None:
        return ""
    text = ctypes.create_string_buffer(256)
    length = _open_failure(text, len(text))
    if length >= len(text):  # longer than the first guess: ask again with room for all of it
        text = ctypes.create_string_buffer(length + 1)
        length = _open_failure(text, len(text))
    return text.raw[: min(length, len(text) - 1)].decode("utf-8", "replace")


def exports() -> Sequence[str]:
    """The names of all exports, in the header's order."""
    return [name for name, _ in EXPORTS]
