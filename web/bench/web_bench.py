"""kvx7-web's benchmarks (run by scripts/bench, never as tests); exits nonzero when a goal is
missed:
  - ten clients streaming at 50 updates a second each from one virtual controller: every
    client gets every update of its time, and the controller sees one poll loop's requests
    (counted in the frame trace);
  - a 96 000-point recording fetched and drawn by the page in headless Chromium: drawn in
    under a second after the data arrived;
  - the page and its files: under 300 KB.
usage: web_bench.py KVX7_WEB"""

import os
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
os.environ.setdefault("KVX7_WEB", sys.argv[1] if len(sys.argv) > 1 else "")

from support import Service, api, read_events  # noqa: E402

CLIENTS = 10
RATE = 50
SECONDS = 6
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
        gaps = sum(sum(1 for a, b in zip(r, r[1:]) if b["sequence"] != a["sequence"] + 1) for r in results)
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
        service.json("PUT", base + "/buffer/config", {"buffer-store-num": 96000, "buffering-rate": 0, "buffer-self-stop": 1})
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
        wait.until(lambda d: d.find_element(By.ID, "buffer-chart").get_attribute("data-points") == "96000")
        fetched = time.monotonic() - started
        draw = int(driver.find_element(By.ID, "buffer-chart").get_attribute("data-draw-ms"))
        goal("96 000 points drawn after arrival", draw < 1000, f"{draw} ms to draw ({fetched:.1f} s fetch and draw in all)")
    finally:
        driver.quit()
        service.stop()


streaming()
page()
print(f"web: goals missed: {', '.join(missed) or 'none'}")
sys.exit(1 if missed else 0)
