"""kvx7: the KVX7 laser sensor controller from Python, over the library ``KVX7_DLL64``.

::

    import kvx7

    kvx7.virtual("SIM00001", seed=3)           # a virtual controller, for trials and tests
    with kvx7.open(serial="SIM00001") as ctl:   # closed on leaving the block
        ctl.set("out-span", 1.5, out=1)          # checked against 0.1 to 9.999999 first
        print(ctl.get("out-average-times", out=2), ctl.measure().out1.value)
        points = ctl.fetch(out=1, form="binary", start=1, stop=500)  # numpy float64

Failures are :class:`Error` of a kind: :class:`ParameterError` (refused, nothing sent),
:class:`ControllerError` (the controller's error reply, with its code and what it means),
:class:`CommunicationError` (the line; :class:`NoReplyError`, also a :class:`TimeoutError`,
when nothing came within the read timeout) and :class:`DriverError` (the driver's status by
name); each names the export that failed and the controller's serial number. The settings and
states are the rows of :func:`catalogue`; :mod:`kvx7.low` declares every export for ctypes.

``from kvx7 import *`` leaves the built-in ``open`` alone: :func:`kvx7.open` is not in
``__all__``. The logger ``"kvx7"`` says what the package does (see :mod:`kvx7.controller`);
it is silent until the program configures logging.
"""

import logging as _logging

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
    open,  # noqa: F401 - kvx7.open, kept out of __all__ so that `import *` leaves the built-in alone
)
from .errors import (
    CommunicationError,
    ControllerError,
    DriverError,
    Error,
    LibraryNotFoundError,
    NoReplyError,
    ParameterError,
    ResultContext,
    result_name,
)
from .virtual import clear_virtual, serial_port, virtual

__version__ = "2.30.2.2"

# A library's logger: silent until the application configures logging.
_logging.getLogger("kvx7").addHandler(_logging.NullHandler())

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
    "NoReplyError",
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
    "result_name",
    "serial_port",
    "virtual",
]
