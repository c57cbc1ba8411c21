"""kvx7-web's benchmarks (run by scripts/bench, never as tests); exits nonzero when a goal is
missed:
  - ten clients streaming at 50 updates a second each from one virtual controller: every
    client gets every update of its time, and the controller sees one poll loop's requests
    (counted in the frame trace);
  - a 96 000-point recording fetched and drawn by the page in headless Chromium: drawn in
    under a second after the data arrived;
  - the page and its files: under 300 KB;
  - 200 streams at 20 updates a second and 100 connections that never send (opened again as
    the service closes them): a new client has the page and the controllers' list within 1 s,
    every stream keeps its rate, and the service's memory stays under 200 MB.
usage: web_bench.py [--quick] KVX7_WEB
--quick: each part once at its smallest (two clients for a second, ten streams, 1 000 points)
and only a part that cannot run fails: one short pass on a loaded machine says nothing of
speed, so the goals are printed but not judged."""

import os
import sys
import threading
import time

QUICK = "--quick" in sys.argv[1:]
ARGUMENTS = [a for a in sys.argv[1:] if a != "--quick"]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
os.environ.setdefault("KVX7_WEB", ARGUMENTS[0] if ARGUMENTS else "")

from conn_test import RawStreams, idle_connections, raise_descriptor_limit  # noqa: E402
from support import Service, api, read_events  # noqa: E402

CLIENTS = 2 if QUICK else 10
RATE = 50
SECONDS = 1 if QUICK else 6
POINTS = 1000 if QUICK else 96000
missed = []


def goal(name, ok, text):
    print(f"web: {name:<34} {text:<50} {'ok' if ok else 'MISSED'}")
    if not ok:
        missed.append(name)


def streaming():
    service = Service("--sim", "SIM00001")
    try:
        results = [None] * CLIENTS
        barrier = threading.Barrier(CLIENTS)

        def client(i):
            barrier.wait()
            results[i] = read_events(service, api("SIM00001", f"/stream?rate={RATE}"), RATE * SECONDS, timeout=SECONDS * 3)

        before = len(service.requests_sent())
        threads = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        sent = len(service.requests_sent()) - before
        first = min(r[0]["sequence"] for r in results)
        last = max(r[-1]["sequence"] for r in results)
        polls = last - first + 1
        # From each client's second update on: the polls taken as the other clients open their
        # streams, before this one's next update is due, are theirs, not this one's.
        gaps = sum(sum(1 for a, b in zip(r[1:], r[2:]) if b["sequence"] != a["sequence"] + 1) for r in results)
        counts = [len(r) for r in results]
        goal("every client gets every update", gaps == 0 and min(counts) == RATE * SECONDS,
             f"{CLIENTS} clients, {min(counts)}-{max(counts)} updates each, {gaps} gaps")
        # One poll loop: the requests are the polls (the last clients' few seconds more at most).
        goal("one poll loop's traffic", sent <= polls + RATE, f"{sent} requests for {polls} polls ({CLIENTS * RATE * SECONDS} updates sent)")
    finally:
        service.stop()


def page():
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
    from browser_test import browser

    service = Service("--sim", "SIM00001")
    driver = browser()
    try:
        total = 0
        for path in ("/", "/index.html", "/style.css", "/app.js", "/api.js", "/favicon.svg", "/dygraph.min.js", "/dygraph.min.css"):
            status, _, body = service.request("GET", path)
            total += len(body.encode()) if path != "/" else 0
        goal("page and files under 300 KB", total < 300 * 1024, f"{total / 1024:.1f} KB")

        base = api("SIM00001")
        for name, value in (("cmn-sampling-cycle", 0),):
            service.json("PUT", base + f"/settings/{name}", {"value": value})
        service.json("PUT", base + "/buffer/config", {"buffer-store-num": POINTS, "buffering-rate": 0, "buffer-self-stop": 1})
        service.json("POST", base + "/buffer/start", {})
        deadline = time.monotonic() + 120
        while not service.json("GET", base + "/buffer/status")[1]["stopped"] and time.monotonic() < deadline:
            time.sleep(0.2)
        driver.get(f"http://{service.address}/")
        wait = WebDriverWait(driver, 120)
        wait.until(lambda d: d.find_element(By.ID, "out1-value").text not in ("", "–"))
        driver.find_element(By.CSS_SELECTOR, '.tab[data-screen="buffer"]').click()
        wait.until(lambda d: "stopped" in d.find_element(By.ID, "buffer-status").text)
        started = time.monotonic()
        driver.find_element(By.ID, "buffer-fetch").click()
        wait.until(lambda d: d.find_element(By.ID, "buffer-chart").get_attribute("data-points") == str(POINTS))
        fetched = time.monotonic() - started
        draw = int(driver.find_element(By.ID, "buffer-chart").get_attribute("data-draw-ms"))
        goal(f"{POINTS:,} points drawn after arrival".replace(",", " "), draw < 1000, f"{draw} ms to draw ({fetched:.1f} s fetch and draw in all)")
    finally:
        driver.quit()
        service.stop()


def memory_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def many_clients():
    streams_count, idle_count, rate, window = (10, 5, 20, 1) if QUICK else (200, 100, 20, 5)
    raise_descriptor_limit()
    service = Service("--sim", "SIM00001")
    streams = None
    idle = []
    stop = threading.Event()

    def keep_idle():
        # The service closes them after a while; as many are opened again, so there are always 100.
        while not stop.is_set():
            for i, connection in enumerate(idle):
                connection.setblocking(False)
                try:
                    gone = connection.recv(1) == b""
                except BlockingIOError:
                    gone = False
                except OSError:
                    gone = True
                if gone:
                    connection.close()
                    idle[i] = idle_connections(service, 1)[0]
            stop.wait(0.1)

    try:
        streams = RawStreams(service, api("SIM00001", f"/stream?rate={rate}"), streams_count)
        answered = streams.wait_answered(30)
        idle.extend(idle_connections(service, idle_count))
        keeper = threading.Thread(target=keep_idle, daemon=True)
        keeper.start()
        time.sleep(1)
        before = list(streams.events)
        started = time.monotonic()
        times = {"/": [], "/api/v1/controllers": []}
        while time.monotonic() - started < window:
            for path in times:
                asked = time.monotonic()
                try:
                    status = service.request("GET", path, timeout=10)[0]
                except OSError:
                    status = None
                times[path].append(time.monotonic() - asked if status == 200 else float("inf"))
            time.sleep(0.2)
        elapsed = time.monotonic() - started
        after = list(streams.events)
        stop.set()
        keeper.join()
        got = [b - a for a, b in zip(before, after)]
        expected = rate * elapsed
        worst = max(max(t) for t in times.values())
        goal(f"new client, {streams_count} streams + {idle_count} idle", answered == streams_count and worst < 1.0,
             f"page max {max(times['/']) * 1000:.0f} ms, API max {max(times['/api/v1/controllers']) * 1000:.0f} ms ({answered} streams)")
        goal("every stream keeps its rate", min(got) >= 0.95 * expected and not any(streams.ended),
             f"{min(got)}-{max(got)} updates each in {elapsed:.1f} s at {rate}/s")
        rss = memory_kb(service.process.pid, "VmHWM")
        goal("memory bounded", rss < 200 * 1024, f"peak resident {rss / 1024:.0f} MB")
    finally:
        stop.set()
        if streams is not None:
            streams.close()
        for connection in idle:
            connection.close()
        service.stop()


streaming()
many_clients()
page()
print(f"web: goals missed: {', '.join(missed) or 'none'}")
if QUICK:
    print("web: (--quick: one short pass each; the goals are not judged)")
    sys.exit(0)
sys.exit(1 if missed else 0)
