"""Virtual controllers and serial ports, named to our ftd2xx driver for this process.

The driver lists the virtual controllers of ``FTD2XX_VIRTUAL`` and the serial devices of
``FTD2XX_PORTS`` (a ``kvx7-sim`` pseudo-terminal, for instance) and reads both again whenever
they change, so a program may name them for itself before it looks for controllers::

    kvx7.virtual("SIM00001", seed=3)
    kvx7.virtual("SIM00002", faults="error", every=4)
    kvx7.serial_port("SIM00003", "/dev/pts/7")

Each call adds its entries to those already named (an entry of the same serial number is
replaced); :func:`clear_virtual` removes them all.
"""

from __future__ import annotations

import os
import re
from typing import Iterable, List, Optional, Union

from . import low

FAULT_KINDS = ("bcc", "drop", "cut", "silent", "garbage", "error")
_SERIAL = re.compile(r"^[A-Za-z0-9]{1,15}$")


def _entries(variable: str) -> List[str]:
    return [entry for entry in os.environ.get(variable, "").split(",") if entry]


def _put(variable: str, serial: str, entry: str) -> str:
    entries = [e for e in _entries(variable) if e.split(":" if variable == "FTD2XX_VIRTUAL" else "=", 1)[0] != serial]
    entries.append(entry)
    value = ",".join(entries)
    os.environ[variable] = value
    return value


def _whole(name: str, value: object, minimum: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int) or value < minimum:
        raise ValueError(f"{name} must be a whole number of at least {minimum}, not {value!r}")
    return value


def _check_serial(serial: object) -> str:
    if not isinstance(serial, str) or not _SERIAL.match(serial):
        raise ValueError(f"a serial number is 1 to 15 letters and digits, not {serial!r}")
    return serial


def virtual(
    *serials: str,
    seed: Optional[int] = None,
    pacing: Optional[bool] = None,
    faults: Union[str, Iterable[str], None] = None,
    every: Optional[int] = None,
    chance: Optional[float] = None,
    silent: Optional[int] = None,
    faultseed: Optional[int] = None,
) -> str:
    """Names virtual controllers to our driver, each with the same options, and returns the
    whole ``FTD2XX_VIRTUAL`` value.

    seed        chooses the signal the outputs measure (default 1)
    pacing      each reply takes its wire time at the baud rate set (default off)
    faults      kinds of fault to inject, ``"bcc+cut"`` or ``["bcc", "cut"]``: bcc, drop, cut,
                silent, garbage, error (an error reply, code 0x7F); needs every or chance
    every       inject at every N-th exchange
    chance      inject with probability P (0 to 1) at each exchange
    silent      exchanges a silent fault lasts (default 3)
    faultseed   chooses kinds, chances and bytes (default 1)

    On Windows it also asks for our virtual ``ftd2xx.dll`` to be loaded with the library, so
    call it before anything else of the package.
    """
    if not serials:
        raise ValueError("name at least one serial number")
    options: List[str] = []
    if seed is not None:
        options.append(f"seed={_whole('seed', seed, 0)}")
    if pacing is not None:
        options.append("pacing=" + ("on" if pacing else "off"))
    if faults is not None:
        kinds = faults.split("+") if isinstance(faults, str) else list(faults)
        unknown = [kind for kind in kinds if kind not in FAULT_KINDS]
        if not kinds or unknown:
            raise ValueError(f"fault kinds are {', '.join(FAULT_KINDS)}; not {', '.join(map(repr, unknown)) or 'none'}")
        if every is None and chance is None:
            raise ValueError("faults need every or chance")
        options.append("faults=" + "+".join(kinds))
    if every is not None:
        options.append(f"every={_whole('every', every, 1)}")
    if chance is not None:
        if isinstance(chance, bool) or not isinstance(chance, (int, float)) or not 0 <= chance <= 1:
            raise ValueError(f"chance must be a probability, 0 to 1, not {chance!r}")
        options.append(f"chance={chance!r}")
    if silent is not None:
        options.append(f"silent={_whole('silent', silent, 1)}")
    if faultseed is not None:
        options.append(f"faultseed={_whole('faultseed', faultseed, 0)}")
    low.want_virtual_driver()
    value = ""
    for serial in serials:
        value = _put("FTD2XX_VIRTUAL", _check_serial(serial), ":".join([serial, *options]))
    return value


def serial_port(serial: str, path: str) -> str:
    """Names a serial device (a ``kvx7-sim`` pseudo-terminal, an adapter's port) to our driver
    under a serial number (Linux) and returns the whole ``FTD2XX_PORTS`` value."""
    if not path or "," in path:
        raise ValueError(f"not a device path: {path!r}")
    return _put("FTD2XX_PORTS", _check_serial(serial), f"{serial}={path}")


def clear_virtual() -> None:
    """Removes every virtual controller and serial port this process named."""
    os.environ.pop("FTD2XX_VIRTUAL", None)
    os.environ.pop("FTD2XX_PORTS", None)
