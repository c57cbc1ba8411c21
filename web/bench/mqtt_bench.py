"""kvx7-web to a local mosquitto broker: 64 virtual controllers at 100 measurements a second
each, every message at QoS 1 to subscribers in eight processes of their own (eight controllers
each, so that one Python interpreter's speed is not what is measured); reports whether all arrived, the rate each
controller reached, the latency from the message's time stamp to the subscriber (median and
99th percentile), and the service's CPU time per message (user and system time of its
process over the measured run, from /proc/PID/stat, divided by the messages received). Goal:
every message delivered, the 99th percentile under 20 ms.

    /usr/bin/python3 web/bench/mqtt_bench.py [--quick] build/release-linux/web/kvx7-web

--quick measures for a second and fails only when a controller's messages never arrive: one
short pass on a loaded machine says nothing of speed, so the goal is printed but not judged."""

import json
import multiprocessing
import os
import pwd
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

import paho.mqtt.client as mqtt

SERIALS = [f"SIM{n:05d}" for n in range(1, 65)]
QUICK = "--quick" in sys.argv[1:]
RATE = 100
SUBSCRIBERS = 8
SECONDS = 1.0 if QUICK else 10.0
GOAL_P99_MS = 20.0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def cpu_seconds(pid):
    """User and system time of a process so far, from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime and stime, fields 14 and 15


def subscribe(port, number, serials, measuring, done, results):
    """One subscriber process: (sequence, latency in s) of each measurement of its controllers
    that arrives while measuring is set, handed back when done is set."""
    received = {serial: [] for serial in serials}

    def message(client, userdata, msg):
        now = time.time()
        if not measuring.is_set():
            return
        event = json.loads(msg.payload)
        received[msg.topic.split("/")[1]].append((event["sequence"], now - event["t"]))

    client = mqtt.Client(client_id=f"kvx7-bench-{number}")
    client.on_message = message
    client.on_connect = lambda c, userdata, flags, rc: c.subscribe([(f"kvx7/{serial}/measurement", 1) for serial in serials])
    client.connect("127.0.0.1", port)
    client.loop_start()
    done.wait()
    client.loop_stop()
    client.disconnect()
    results.put(received)


def main():
    web = [a for a in sys.argv[1:] if a != "--quick"][0]
    folder = tempfile.mkdtemp(prefix="kvx7-mqtt-bench-")
    port = free_port()
    config = os.path.join(folder, "mosquitto.conf")
    with open(config, "w") as file:
        file.write(f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\nuser {pwd.getpwuid(os.getuid()).pw_name}\n"
                   "max_inflight_messages 100\nmax_queued_messages 100000\n")
    broker = subprocess.Popen(["/usr/sbin/mosquitto", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    service = None
    try:
        deadline = time.monotonic() + 20
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

        # Subscribers in processes of their own, each for a share of the controllers, so that one
        # interpreter's speed is not what is measured.
        measuring = multiprocessing.Event()
        done = multiprocessing.Event()
        results = multiprocessing.Queue()
        shares = [SERIALS[k::SUBSCRIBERS] for k in range(SUBSCRIBERS)]
        subscribers = [multiprocessing.Process(target=subscribe, args=(port, k, share, measuring, done, results), daemon=True)
                       for k, share in enumerate(shares)]
        for subscriber in subscribers:
            subscriber.start()

        environment = dict(os.environ)
        environment.pop("FTD2XX_TRACE", None)  # the frame trace would slow every poll
        service = subprocess.Popen([web, "--port", "0", "--sim", *SERIALS, "--mqtt", f"mqtt://127.0.0.1:{port}/bench", "--mqtt-qos", "1",
                                    "--mqtt-rate", str(RATE), "--mqtt-settings-interval", "0"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
        if not re.search(r"serving", service.stdout.readline()):
            raise RuntimeError("kvx7-web did not start: " + service.stderr.read())
        time.sleep(2.0 + len(SERIALS) * 0.05)  # connected, and the first reads of every setting done
        cpu_before = cpu_seconds(service.pid)
        measuring.set()
        time.sleep(SECONDS)
        measuring.clear()
        cpu = cpu_seconds(service.pid) - cpu_before
        time.sleep(1.0)  # what was under way arrives
        done.set()
        received = {}
        for _ in subscribers:
            received.update(results.get(timeout=60))
        for subscriber in subscribers:
            subscriber.join(30)

        ok = True
        latencies = []
        rates = []
        missing_all = 0
        for serial in SERIALS:
            events = received[serial]
            sequences = sorted({s for s, _ in events})
            missing = (sequences[-1] - sequences[0] + 1 - len(sequences)) if sequences else 0
            missing_all += missing
            rates.append(len(sequences) / SECONDS)
            latencies += [latency for _, latency in events]
            if missing or not sequences:
                print(f"mqtt {serial}: {len(sequences)} messages, {missing} missing")
            ok = ok and missing == 0 and len(sequences) > 0
        messages = len(latencies)
        print(f"mqtt: {len(SERIALS)} controllers, {messages} messages in {SECONDS:.0f} s, {missing_all} missing; "
              f"rates {min(rates):.0f} to {max(rates):.0f} a second (asked {RATE})")
        print(f"mqtt service CPU: {cpu:.2f} s over the run, {cpu / max(messages, 1) * 1e6:.0f} us a message")
        latencies.sort()
        median = statistics.median(latencies) * 1000
        p99 = latencies[int(len(latencies) * 0.99) - 1] * 1000
        met = ok and p99 < GOAL_P99_MS
        print(f"mqtt latency, time stamp to subscriber: median {median:.2f} ms, 99th percentile {p99:.2f} ms "
              f"(goal: all delivered at QoS 1, 99th percentile under {GOAL_P99_MS:.0f} ms) {'met' if met else 'MISSED'}")
        if QUICK:
            print("mqtt: (--quick: one short pass; the goal is not judged)")
            return 0 if all(received[serial] for serial in SERIALS) else 1
        return 0 if met else 1
    finally:
        if service is not None:
            service.send_signal(signal.SIGTERM)
            service.wait(timeout=30)
        broker.terminate()
        broker.wait(timeout=30)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
