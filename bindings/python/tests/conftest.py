"""Shared by the suites: the package from this source tree (unless it is installed), the
driver's frame trace in a file of the session, a fresh serial number for every virtual
controller, and kvx7-sim on a pseudo-terminal.

Environment: KVX7_LIBRARY names the library to test (the build tree's); KVX7_SIM the kvx7-sim
program and KVX7CTL kvx7ctl (suites that need them are skipped without); KVX7_TEST_INSTALLED=1
tests the kvx7 installed in the interpreter instead of this tree's.
"""

from __future__ import annotations

import itertools
import os
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import Iterator, List

import pytest

HERE = Path(__file__).resolve().parent
SOURCE_ROOT = HERE.parents[2]
if os.environ.get("KVX7_TEST_INSTALLED") != "1":
    sys.path.insert(0, str(HERE.parent))

# The driver opens its trace once, when it first writes: before the library is loaded.
TRACE_FILE = Path(tempfile.mkdtemp(prefix="kvx7-pytest-")) / "frames.log"
os.environ["FTD2XX_TRACE"] = str(TRACE_FILE)
os.environ.pop("FTD2XX_VIRTUAL", None)
os.environ.pop("FTD2XX_PORTS", None)

import kvx7  # noqa: E402

_serials = itertools.count(1)


def frames(serial: str, kind: str = "request") -> List[str]:
    """The trace lines of one controller of one kind (request, reply, purge), in order."""
    if not TRACE_FILE.exists():
        return []
    lines = TRACE_FILE.read_text(encoding="ascii", errors="replace").splitlines()
    return [line for line in lines if line.split()[1:3] == [serial, kind]]


@pytest.fixture
def serial() -> Iterator[str]:
    """A serial number no other test uses; its virtual controller starts from its defaults."""
    yield f"PY{os.getpid() % 10000:04d}{next(_serials):05d}"


@pytest.fixture
def ctl(serial: str) -> Iterator[kvx7.Controller]:
    """An open virtual controller (seed 3)."""
    kvx7.virtual(serial, seed=3)
    controller = kvx7.open(serial=serial, timeout=2.0)
    yield controller
    controller.close()


class Simulator:
    """kvx7-sim serving one virtual controller on a new pseudo-terminal, named to our driver
    under a serial number of its own."""

    def __init__(self, serial: str, *options: str) -> None:
        program = os.environ.get("KVX7_SIM")
        if not program:
            pytest.skip("KVX7_SIM does not name kvx7-sim")
        self.serial = serial
        self.process = subprocess.Popen([program, "--serial", serial, *options], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline() if self.process.stdout else ""
        if " ready on " not in line:
            self.stop()
            raise RuntimeError(f"kvx7-sim did not come up: {line!r}")
        self.path = line.rsplit(" on ", 1)[1].strip()
        kvx7.serial_port(serial, self.path)

    def stop(self) -> int:
        if self.process.poll() is None:
            self.process.terminate()
        return self.process.wait(timeout=10)


@pytest.fixture
def simulator(serial: str) -> Iterator[Simulator]:
    sim = Simulator(serial, "--seed", "3")
    yield sim
    sim.stop()
