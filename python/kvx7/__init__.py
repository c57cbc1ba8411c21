"""kvx7: the KVX7 laser sensor controller from Python, over the library ``KVX7_DLL64``.

::

    import kvx7

    kvx7.virtual("SIM00001", seed=3)           # a virtual controller, for trials and tests
    with kvx7.open(serial="SIM00001") as ctl:   # closed on leaving the block
        ctl.set("out-span", 1.5, out=1)          # checked against 0.1 to 9.999999 first
        print(ctl.get("out-average-times", out=2), ctl.measure().out1.value)
        points = ctl.fetch(out=1, form="binary", start=1, stop=500)  # numpy float64

Failures are :class:`Error` of a kind: :class:`ParameterError` (refused, nothing sent),
:class:`ControllerError` (the controller's error reply, with its code),
:class:`CommunicationError` (the line) and :class:`DriverError` (the driver's status by name);
each names the export that failed. The settings and states are the rows of
:func:`catalogue`; :mod:`kvx7.low` declares every export for ctypes.
"""

from . import low
from .backup import BackupError, RestoreError, RestoreResult
from .catalogue import Catalogue, Entry, Part, catalogue
from .controller import (
    LIMIT_SETS,
    BufferStatus,
    Controller,
    ControllerInfo,
    Measurement,
    OutputReading,
    library_version,
    list_controllers,
    open,
)
from .errors import (
    CommunicationError,
    ControllerError,
    DriverError,
    Error,
    LibraryNotFoundError,
    ParameterError,
    ResultContext,
    result_name,
)
from .virtual import clear_virtual, serial_port, virtual

__version__ = "2.30.2.2"

__all__ = [
    "LIMIT_SETS",
    "BackupError",
    "BufferStatus",
    "Catalogue",
    "CommunicationError",
    "Controller",
    "ControllerError",
    "ControllerInfo",
    "DriverError",
    "Entry",
    "Error",
    "LibraryNotFoundError",
    "Measurement",
    "OutputReading",
    "ParameterError",
    "Part",
    "RestoreError",
    "RestoreResult",
    "ResultContext",
    "catalogue",
    "clear_virtual",
    "library_version",
    "list_controllers",
    "low",
    "open",
    "result_name",
    "serial_port",
    "virtual",
]
