"""The Python package's benchmarks, side by side in one run (scripts/bench; never a test):

- a setting read through the package over kvx7-sim on a pseudo-terminal against the same read
  from C through the library (goal: at most 1.25 times; the round trip is the pty's);
- a 96 000-point binary fetch into numpy against a virtual controller without pacing against
  the C++ API's readBuffer of the same points in the same chunks (goal: at most 1.1 times);
- measure() against the ctypes call of its export (KVX7_GetOutAll into a buffer, nothing
  decoded) on a virtual controller without pacing, where the package's own work shows most
  (goal: at most 1.25 times);
- the same setting read written by hand with pyserial over the same pty, as users do without
  the package: its ratio to the C read is reported.

Usage: bench_package.py [--quick] BUILD_DIR (a build with -DKVX7_BUILD_BENCHMARKS=ON). Exits
nonzero when a goal is missed. --quick does each once (one read, one fetch, one round) and
fails only when one of them cannot run: one pass on a loaded machine says nothing of speed.
"""

from __future__ import annotations

import ctypes
import os
import subprocess
import sys
import time
from pathlib import Path

READS = 2000
FETCHES = 10
ROUNDS = 3
MEASUREMENTS = 20000


def best_per_call(call, count: int, rounds: int) -> float:
    """Microseconds a call, the best of several rounds."""
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(count):
            call()
        best = min(best, (time.perf_counter() - start) / count * 1e6)
    return best


def bcc(body: bytes) -> bytes:
    check = 0
    for byte in body:
        check ^= byte
    return b"%02X" % check


def main() -> int:
    quick = "--quick" in sys.argv[1:]
    arguments = [a for a in sys.argv[1:] if a != "--quick"]
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    build = Path(arguments[0]).resolve()
    reads, fetches, rounds, best_of = (1, 1, 1, 1) if quick else (READS, FETCHES, ROUNDS, 5)
    reference = build / "bindings" / "python" / "kvx7_python_reference"
    simulator_program = build / "sim" / "kvx7-sim"
    os.environ["KVX7_LIBRARY"] = str(build / "src" / "libKVX7_DLL64.so")
    for variable in ("FTD2XX_VIRTUAL", "FTD2XX_PORTS", "FTD2XX_TRACE"):
        os.environ.pop(variable, None)
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
    import kvx7
    import serial

    # Each side runs in turn, several times over, and keeps its best, so that a moment of load
    # on the machine does not decide the comparison.
    c_read = package_read = pyserial_read = cxx_fetch = package_fetch = c_measure = package_measure = float("inf")
    measurements = 1 if quick else MEASUREMENTS

    # ---- A setting read over the pseudo-terminal of kvx7-sim ----
    sim = subprocess.Popen([str(simulator_program), "--serial", "BENCH0001"], stdout=subprocess.PIPE, text=True)
    try:
        path = sim.stdout.readline().rsplit(" on ", 1)[1].strip()
        kvx7.serial_port("BENCH0001", path)
        request = b"%EE#RAV3" + bcc(b"%EE#RAV3") + b"\r"
        for _ in range(rounds):
            reference_run = subprocess.run([str(reference), "read", "BENCH0001", str(reads)], check=True, capture_output=True, text=True)
            c_read = min(c_read, float(reference_run.stdout))
            with kvx7.open(serial="BENCH0001") as ctl:
                package_read = min(package_read, best_per_call(lambda: ctl.get("out-average-times", out=1), reads, best_of))
            with serial.Serial(path, 921600, timeout=1) as port:

                def by_hand() -> int:
                    port.reset_input_buffer()
                    port.write(request)
                    reply = port.read_until(b"\r")
                    if len(reply) != 15 or reply[:7] != b"%EE$RAV" or bcc(reply[:12]) != reply[12:14]:
                        raise RuntimeError(f"unexpected reply {reply!r}")
                    return int(reply[7:12])

                pyserial_read = min(pyserial_read, best_per_call(by_hand, reads, best_of))
    finally:
        sim.terminate()
        sim.wait()

    # ---- A 96 000-point binary fetch from a virtual controller without pacing ----
    kvx7.virtual("BENCH0002", "BENCH0003")
    with kvx7.open(serial="BENCH0003") as ctl:
        ctl.set("cmn-sampling-cycle", 0)
        ctl.configure_buffering(mode=0, store_num=96000)
        ctl.start_buffering()
        ctl.wait_until_stopped(poll=0.02)
        for _ in range(rounds):
            reference_run = subprocess.run([str(reference), "fetch", "BENCH0002", str(fetches)], check=True, capture_output=True, text=True)
            cxx_fetch = min(cxx_fetch, float(reference_run.stdout))
            for _ in range(fetches):
                start = time.perf_counter()
                points = ctl.fetch(out=1, form="binary", start=1, stop=96000, chunk=1000)
                package_fetch = min(package_fetch, (time.perf_counter() - start) * 1e3)
                if points.size != 96000:
                    raise RuntimeError(f"fetched {points.size} points of 96000")

    # ---- measure() against the bare call of its export, in turns ----
    kvx7.virtual("BENCH0004")
    with kvx7.open(serial="BENCH0004") as ctl:
        export = kvx7.low.library().KVX7_GetOutAll
        handle, text = ctl.handle, ctypes.create_string_buffer(35)

        def bare() -> None:
            if export(handle, text, 1) != 0:
                raise RuntimeError("KVX7_GetOutAll failed")

        for _ in range(rounds * 3):
            c_measure = min(c_measure, best_per_call(bare, measurements, best_of))
            package_measure = min(package_measure, best_per_call(ctl.measure, measurements, best_of))
        reading = ctl.measure()
        if not (isinstance(reading.out1.value, float) and isinstance(reading.out2.alarm, bool)):
            raise RuntimeError(f"unexpected measurement {reading!r}")

    read_ratio = package_read / c_read
    fetch_ratio = package_fetch / cxx_fetch
    measure_ratio = package_measure / c_measure
    read_met, fetch_met, measure_met = read_ratio <= 1.25, fetch_ratio <= 1.1, measure_ratio <= 1.25
    print("Python package against the library (best of several runs):")
    print(f"  setting read over kvx7-sim's pty   C {c_read:8.1f} us   package {package_read:8.1f} us   "
          f"{read_ratio:.2f} x (goal at most 1.25)  {'met' if read_met else 'MISSED'}")
    print(f"  96 000-point binary fetch          C++ {cxx_fetch:6.1f} ms   package {package_fetch:8.1f} ms   "
          f"{fetch_ratio:.2f} x (goal at most 1.1)  {'met' if fetch_met else 'MISSED'}")
    print(f"  measure(), virtual controller      C {c_measure:8.2f} us   package {package_measure:8.2f} us   "
          f"{measure_ratio:.2f} x (goal at most 1.25)  {'met' if measure_met else 'MISSED'}")
    print(f"  the same read by hand with pyserial  {pyserial_read:8.1f} us   {pyserial_read / c_read:.2f} x the C read, "
          f"{pyserial_read / package_read:.2f} x the package's")
    if quick:
        print("  (--quick: one pass each; the goals are not judged)")
        return 0
    return 0 if read_met and fetch_met and measure_met else 1


if __name__ == "__main__":
    sys.exit(main())
