"""Shared by kvx7-web's tests: the service started as a child process against virtual
controllers, with the driver's frame trace in a file, and plain HTTP requests to it."""

import http.client
import json
import os
import re
import signal
import subprocess
import tempfile
import threading
import time

WEB = os.environ["KVX7_WEB"]
SIM = os.environ.get("KVX7_SIM", "")
# What runs the program: nothing for the Linux build, "wine" for kvx7-web.exe (the Windows tree).
LAUNCHER = os.environ.get("KVX7_WEB_LAUNCHER", "").split()
UNDER_WINE = bool(LAUNCHER)
# Under wine SIGINT reaches the program as Ctrl-C, while SIGTERM ends it at once, unseen by it.
STOP_SIGNAL = signal.SIGINT if UNDER_WINE else signal.SIGTERM


def command(*args, prefix=()):
    """The command line that starts kvx7-web with these arguments; prefix runs it (a namespace of
    its own, say)."""
    return [*prefix, *LAUNCHER, WEB, *args]


class Service:
    """kvx7-web on 127.0.0.1 (a free port unless port is given) with the arguments and
    environment given."""

    def __init__(self, *args, env=None, listen_wait=20.0, port=0, prefix=()):
        self.folder = tempfile.mkdtemp(prefix="kvx7-web-test-")
        self.trace = os.path.join(self.folder, "trace.txt")
        environment = dict(os.environ)
        environment.pop("FTD2XX_VIRTUAL", None)
        environment.pop("FTD2XX_PORTS", None)
        environment["FTD2XX_TRACE"] = self.trace
        environment.update(env or {})
        # What the service writes is read as UTF-8, a byte that is not replaced: a name from the
        # command line or the system may be any bytes, and the reader must not die of it.
        self.process = subprocess.Popen(command("--port", str(port), *args, prefix=prefix), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, encoding="utf-8", errors="replace", env=environment)
        line = self.process.stdout.readline()
        found = re.search(r"on http://([^/]+)/(\?token=(\w+))?", line)
        if not found:
            self.process.kill()
            raise RuntimeError("kvx7-web did not start: " + line + self.process.stderr.read())
        self.address = found.group(1)
        self.host, self.port = self.address.rsplit(":", 1)
        self.port = int(self.port)
        self.token = found.group(3)
        self.banner = line
        # stderr is read all along, so that the service never blocks on a full pipe.
        self.errors = []
        threading.Thread(target=self._drain, daemon=True).start()

    def _drain(self):
        for line in self.process.stderr:
            self.errors.append(line)

    def stop(self):
        self.process.stdout.close()
        if self.process.poll() is None:
            self.process.send_signal(STOP_SIGNAL)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode

    def stop_and_read_output(self):
        """Stops the service; returns what it printed after its first line."""
        self.process.send_signal(STOP_SIGNAL)
        rest = self.process.stdout.read()
        self.stop()
        return rest

    def request(self, method, path, body=None, headers=None, raw=None, host=None, timeout=30):
        """One request; returns (status, headers as a dict with lower-case names, body as text).
        body is sent as JSON; raw is sent as it is."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        sent = dict(headers or {})
        data = raw
        if body is not None:
            data = json.dumps(body).encode()
            sent.setdefault("Content-Type", "application/json")
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        connection.putheader("Host", host if host is not None else self.address)
        for name, value in sent.items():
            connection.putheader(name, value)
        if data is not None:
            connection.putheader("Content-Length", str(len(data)))
        connection.endheaders(data)
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        result = (response.status, {k.lower(): v for k, v in response.getheaders()}, text)
        connection.close()
        return result

    def json(self, method, path, body=None, **kwargs):
        status, headers, text = self.request(method, path, body=body, **kwargs)
        return status, json.loads(text) if text else None

    def requests_sent(self, serial=None):
        """The requests the driver has sent so far, by the frame trace."""
        if not os.path.exists(self.trace):
            return []
        with open(self.trace, encoding="utf-8", errors="replace") as trace:
            return [line for line in trace if " request " in line and (serial is None or f" {serial} " in line)]

    def trace_lines(self):
        with open(self.trace, encoding="utf-8", errors="replace") as trace:
            return trace.readlines()


def api(serial, tail=""):
    return f"/api/v1/controllers/{serial}{tail}"


def read_events(service, path, count, timeout=20.0, headers=None, into=None):
    """The first count events of a Server-Sent Events stream, as parsed JSON; each is also
    appended to into as it comes, for a test that watches a stream while it runs."""
    connection = http.client.HTTPConnection(service.host, service.port, timeout=timeout)
    connection.putrequest("GET", path, skip_host=True)
    connection.putheader("Host", service.address)
    for name, value in (headers or {}).items():
        connection.putheader(name, value)
    connection.endheaders()
    response = connection.getresponse()
    if response.status != 200:
        body = response.read().decode()
        connection.close()
        raise AssertionError(f"stream refused: {response.status} {body}")
    events = [] if into is None else into
    deadline = time.monotonic() + timeout
    while len(events) < count and time.monotonic() < deadline:
        line = response.fp.readline().decode()
        if not line:
            break
        if line.startswith("data: "):
            events.append(json.loads(line[6:]))
    connection.close()
    return events


class SimulatedPort:
    """kvx7-sim behind a pair of pseudo-terminals that socat makes under fixed names, so that
    the controller can fall silent (the simulator stopped), vanish (both ended) and come back
    under the same name."""

    def __init__(self, serial="SIM00009"):
        self.serial = serial
        self.folder = tempfile.mkdtemp(prefix="kvx7-web-port-")
        self.host_side = os.path.join(self.folder, "host")
        self.sim_side = os.path.join(self.folder, "sim")
        self.socat = None
        self.sim = None

    @property
    def ports(self):
        return f"{self.serial}={self.host_side}"

    def start(self):
        self.socat = subprocess.Popen(["socat", f"pty,raw,echo=0,link={self.host_side}", f"pty,raw,echo=0,link={self.sim_side}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not (os.path.exists(self.host_side) and os.path.exists(self.sim_side)):
            if time.monotonic() > deadline:
                raise RuntimeError("socat made no pseudo-terminals")
            time.sleep(0.02)
        self.sim = subprocess.Popen([SIM, "--device", self.sim_side], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.sim.stdout.readline()  # "kvx7-sim: SIM00001 ready on ..."
        self.sim.stdout.close()

    def pause(self):
        self.sim.send_signal(signal.SIGSTOP)

    def resume(self):
        self.sim.send_signal(signal.SIGCONT)

    def end(self):
        for process in (self.sim, self.socat):
            if process is not None and process.poll() is None:
                process.send_signal(signal.SIGCONT)
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.sim = None
        self.socat = None
