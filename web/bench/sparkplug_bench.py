"""kvx7-web as a Sparkplug B edge node on a local mosquitto broker: 64 virtual controllers at 100
values a second each, every message read by a host under Node (sparkplug-payload and mqtt, the
versions pinned in web/tests/node). Reports whether any message went missing (a gap in the
node's seq), the rate each device reached, the latency from a value's time stamp to the host
(median and 99th percentile), and the bytes of a DDATA beside the JSON measurement message of
the same poll. Goal: none missing, every device at its rate, the 99th percentile under 20 ms.

    /usr/bin/python3 web/bench/sparkplug_bench.py [--quick] build/release-linux/web/kvx7-web

--quick measures for a second and fails only when no data arrives or a payload cannot be read:
one short pass on a loaded machine says nothing of speed, so the goal is printed but not judged."""

import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NODE_SOURCE = os.path.join(HERE, "..", "tests", "node")
QUICK = "--quick" in sys.argv[1:]
CONTROLLERS = 64
RATE = 100
SECONDS = 1.0 if QUICK else 10.0
SIZE_SECONDS = 1.0 if QUICK else 3.0
GOAL_P99_MS = 20.0
SERIALS = [f"SIM{n:05d}" for n in range(1, CONTROLLERS + 1)]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def install_node_packages(web):
    """npm ci of the pinned packages beside the build's kvx7-web, by the tests' own installer."""
    destination = os.path.join(os.path.dirname(web), "bench", "node")
    subprocess.run(["cmake", f"-DNPM={shutil.which('npm')}", f"-DSOURCE={NODE_SOURCE}", f"-DDESTINATION={destination}", "-P",
                    os.path.join(NODE_SOURCE, "install.cmake")], check=True)
    return os.path.join(destination, "node_modules")


def start_broker(folder):
    port = free_port()
    config = os.path.join(folder, "mosquitto.conf")
    with open(config, "w") as file:
        file.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\nuser {pwd.getpwuid(os.getuid()).pw_name}\n"
                   "max_queued_messages 100000\nset_tcp_nodelay true\n")
    broker = subprocess.Popen(["/usr/sbin/mosquitto", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while True:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return broker, port
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def start_service(web, port, json_too):
    environment = dict(os.environ)
    environment.pop("FTD2XX_TRACE", None)  # the frame trace would slow every poll
    args = [web, "--port", "0", "--sim", *SERIALS, "--mqtt", f"mqtt://127.0.0.1:{port}/bench", "--mqtt-rate", str(RATE),
            "--mqtt-settings-interval", "0", "--sparkplug", "bench/edge"] + ([] if json_too else ["--sparkplug-only"])
    service = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=environment)
    if not re.search(r"serving", service.stdout.readline()):
        raise RuntimeError("kvx7-web did not start")
    return service


def stop(process):
    if process is not None and process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def host_summary(modules, port, seconds, *filters):
    """What the Node host read in seconds, after the births (the service has settled)."""
    done = subprocess.run(["/usr/bin/node", os.path.join(NODE_SOURCE, "sparkplug_client.js"), "--summary", str(seconds), str(port), *filters],
                          capture_output=True, text=True, timeout=seconds + 60, env=dict(os.environ, NODE_PATH=modules))
    lines = [line for line in done.stdout.splitlines() if line.startswith("{")]
    if done.returncode != 0 or not lines:
        raise RuntimeError("the Node host failed: " + done.stderr)
    return json.loads(lines[-1])


def main():
    web = [a for a in sys.argv[1:] if a != "--quick"][0]
    modules = install_node_packages(web)
    folder = tempfile.mkdtemp(prefix="kvx7-sparkplug-bench-")
    broker, port = start_broker(folder)
    service = None
    try:
        # The figures: Sparkplug alone.
        service = start_service(web, port, json_too=False)
        time.sleep(3.0)  # connected, every setting read, every device born
        figures = host_summary(modules, port, SECONDS, "spBv1.0/#")
        stop(service)
        # The sizes: the same polls on both forms at once.
        service = start_service(web, port, json_too=True)
        time.sleep(3.0)
        sizes = host_summary(modules, port, SIZE_SECONDS, "spBv1.0/#", "kvx7/+/measurement")
        stop(service)
        service = None

        rates = [figures["devices"].get(serial, 0) / SECONDS for serial in SERIALS]
        slowest = min(rates)
        gaps = figures["gaps"]
        print(f"sparkplug: {CONTROLLERS} devices, {figures['ddata']} DDATA in {SECONDS:.0f} s; seq gaps (messages missing): {gaps}; "
              f"undecodable: {figures['undecodable']}; slowest device {slowest:.0f} values a second, fastest {max(rates):.0f} (asked {RATE})")
        ddata = sizes["ddataBytes"] / max(sizes["ddata"], 1)
        measurement = sizes["jsonBytes"] / max(sizes["json"], 1)
        print(f"sparkplug payload: {ddata:.0f} bytes a DDATA (both values, changed judgements) beside {measurement:.0f} bytes "
              f"a JSON measurement message ({ddata / measurement * 100:.0f} %)" if sizes["json"] else "sparkplug payload: no JSON messages seen")
        p50, p99 = figures["p50"], figures["p99"]
        met = gaps == 0 and figures["undecodable"] == 0 and slowest >= RATE * 0.9 and p99 is not None and p99 < GOAL_P99_MS
        print(f"sparkplug latency, value's time stamp to host: median {p50} ms, 99th percentile {p99} ms "
              f"(goal: none missing, every device at its rate, 99th percentile under {GOAL_P99_MS:.0f} ms) {'met' if met else 'MISSED'}; "
              f"99th percentile of the part before the payload was made: {figures['p99Inside']} ms")
        if QUICK:
            print("sparkplug: (--quick: one short pass; the goal is not judged)")
            return 0 if figures["ddata"] > 0 and figures["undecodable"] == 0 else 1
        return 0 if met else 1
    finally:
        stop(service)
        broker.terminate()
        broker.wait(timeout=30)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
