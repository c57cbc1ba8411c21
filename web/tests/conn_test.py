"""kvx7-web's connections: hundreds of streams and idle connections at once beside a new
client, the cap on streams, connections that send nothing, a client that never reads its
stream, and a second instance on a port already served."""

import json
import os
import resource
import selectors
import socket
import subprocess
import threading
import time
import unittest

from support import Service, api, command, read_events

A = "SIM00001"
# The stream cap, the idle wait and the write timeout as web/README.md states them.
MAX_STREAMS = 256


def raise_descriptor_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and (hard == resource.RLIM_INFINITY or soft < hard):
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


class RawStreams:
    """count streams on plain sockets, all read by one thread: each one's status and how many
    events it has had; a refused one keeps its headers and body."""

    MARK = b"data: "

    def __init__(self, service, path, count):
        self.status = [None] * count
        self.events = [0] * count
        self.ended = [False] * count
        self.heads = [b""] * count
        self._tails = [b""] * count
        self._selector = selectors.DefaultSelector()
        self._stop = False
        self.sockets = []
        for i in range(count):
            connection = socket.create_connection((service.host, service.port), timeout=10)
            connection.sendall(f"GET {path} HTTP/1.1\r\nHost: {service.address}\r\n\r\n".encode())
            connection.setblocking(False)
            self.sockets.append(connection)
            self._selector.register(connection, selectors.EVENT_READ, i)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._stop:
            for key, _ in self._selector.select(timeout=0.2):
                i = key.data
                try:
                    data = key.fileobj.recv(65536)
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError:
                    data = b""
                if not data:
                    self.ended[i] = True
                    self._selector.unregister(key.fileobj)
                    continue
                if self.status[i] is None:
                    self.heads[i] += data
                    if b"\r\n\r\n" not in self.heads[i]:
                        continue
                    self.status[i] = int(self.heads[i].split(b" ", 2)[1])
                    data = self.heads[i].split(b"\r\n\r\n", 1)[1]
                elif self.status[i] != 200:
                    self.heads[i] += data
                    continue
                # A mark split between two reads is counted once, from the tail kept.
                text = self._tails[i] + data
                self.events[i] += text.count(self.MARK)
                self._tails[i] = text[-(len(self.MARK) - 1):] if not text.endswith(self.MARK) else b""

    def wait_answered(self, deadline_seconds):
        deadline = time.monotonic() + deadline_seconds
        while None in self.status and time.monotonic() < deadline:
            time.sleep(0.05)
        return sum(1 for s in self.status if s is not None)

    def close(self, i=None):
        if i is not None:
            self._selector.unregister(self.sockets[i])
            self.sockets[i].close()
            self.ended[i] = True
            return
        self._stop = True
        self._thread.join()
        for connection in self.sockets:
            connection.close()


def idle_connections(service, count):
    """Connections that never send a byte."""
    return [socket.create_connection((service.host, service.port), timeout=10) for _ in range(count)]


def closed_by_server(connection, deadline):
    """Whether the server closed connection before the deadline, reading what it sent."""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        connection.settimeout(left)
        try:
            if not connection.recv(65536):
                return True
        except socket.timeout:
            return False
        except ConnectionError:
            return True


class ManyClients(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        raise_descriptor_limit()

    def setUp(self):
        self.service = Service("--sim", A)

    def tearDown(self):
        self.service.stop()

    def test_new_client_served_beside_200_streams_and_100_idle_connections(self):
        rate = 10
        streams = RawStreams(self.service, api(A, f"/stream?rate={rate}"), 200)
        idle = []
        try:
            answered = streams.wait_answered(30)
            self.assertEqual(answered, 200, "streams answered")
            self.assertEqual(set(streams.status), {200})
            opened = time.monotonic()
            idle = idle_connections(self.service, 100)
            # A new client: the page and the API, with a deadline that only a lock-out misses.
            for path, kind in (("/", "text/html"), ("/api/v1/controllers", "application/json")):
                with self.subTest(path=path):
                    status, headers, body = self.service.request("GET", path, timeout=10)
                    self.assertEqual(status, 200)
                    self.assertTrue(headers["content-type"].startswith(kind), headers)
            listed = json.loads(self.service.request("GET", "/api/v1/controllers", timeout=10)[2])["controllers"]
            self.assertEqual([c["serial"] for c in listed], [A])
            # Every stream still has its events: over 3 s at 10 a second, at least a third of them.
            before = list(streams.events)
            time.sleep(3)
            after = list(streams.events)
            slow = [(i, a - b) for i, (a, b) in enumerate(zip(after, before)) if a - b < rate]
            self.assertEqual(slow, [], "streams with fewer than 10 events in 3 s")
            self.assertFalse(any(streams.ended), "a stream ended")
            # The idle connections were closed by the server meanwhile.
            deadline = opened + 20
            still_open = [i for i, connection in enumerate(idle) if not closed_by_server(connection, deadline)]
            self.assertEqual(still_open, [], "idle connections left open")
        finally:
            streams.close()
            for connection in idle:
                connection.close()

    def test_new_client_served_beside_300_idle_connections(self):
        idle = idle_connections(self.service, 300)
        try:
            for path in ("/", "/api/v1/controllers"):
                with self.subTest(path=path):
                    self.assertEqual(self.service.request("GET", path, timeout=10)[0], 200)
        finally:
            for connection in idle:
                connection.close()

    def test_stream_over_the_cap_refused_with_retry_after(self):
        path = api(A, "/stream?rate=1")
        streams = RawStreams(self.service, path, MAX_STREAMS)
        try:
            self.assertEqual(streams.wait_answered(30), MAX_STREAMS, "streams answered")
            self.assertEqual(set(streams.status), {200})
            over = RawStreams(self.service, path, 1)
            self.assertEqual(over.wait_answered(10), 1, "the stream over the cap answered")
            deadline = time.monotonic() + 10
            while b"}" not in over.heads[0] and time.monotonic() < deadline:
                time.sleep(0.05)
            over.close()
            head, body = over.heads[0].split(b"\r\n\r\n", 1)
            headers = {k.strip().lower(): v.strip() for k, _, v in (line.decode().partition(":") for line in head.split(b"\r\n")[1:])}
            self.assertEqual(over.status[0], 503)
            self.assertRegex(headers.get("retry-after", ""), r"^[1-9][0-9]*$")
            self.assertTrue(headers["content-type"].startswith("application/json"))
            if headers.get("transfer-encoding") == "chunked":
                body = body.split(b"\r\n", 1)[1]
            reply = json.JSONDecoder().raw_decode(body.decode())[0]
            self.assertEqual(reply["operation"], "GET " + api(A, "/stream"))
            self.assertIn(str(MAX_STREAMS), reply["error"])
            self.assertIsNone(reply["controller-code"])
            # The API answers at the cap, and a stream closed frees its place.
            self.assertEqual(self.service.request("GET", "/api/v1/controllers", timeout=10)[0], 200)
            streams.close(0)
            deadline = time.monotonic() + 20
            events = None
            while events is None and time.monotonic() < deadline:
                try:
                    events = read_events(self.service, path, 1, timeout=10)
                except AssertionError:
                    time.sleep(0.5)
            self.assertEqual(len(events or []), 1, "a stream in the place of one closed")
        finally:
            streams.close()

    def test_connections_that_send_nothing_are_closed(self):
        cases = [
            ("never a byte", b""),
            ("nothing after one request", f"GET /api/v1/controllers HTTP/1.1\r\nHost: {self.service.address}\r\n\r\n".encode()),
        ]
        connections = []
        for name, sent in cases:
            connection = socket.create_connection((self.service.host, self.service.port), timeout=10)
            connection.sendall(sent)
            connections.append((name, connection))
        deadline = time.monotonic() + 15
        for name, connection in connections:
            with self.subTest(name):
                self.assertTrue(closed_by_server(connection, deadline))
            connection.close()

    def test_client_that_never_reads_loses_its_stream(self):
        # A small receive window, never read: what the server sends piles up on its side.
        connection = socket.socket()
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        connection.connect((self.service.host, self.service.port))
        try:
            connection.sendall(f"GET {api(A, '/stream?rate=100')} HTTP/1.1\r\nHost: {self.service.address}\r\n\r\n".encode())
            time.sleep(20)
            # Read now: a stream that still goes on never ends; one ended gives what was left and the end.
            self.assertTrue(closed_by_server(connection, time.monotonic() + 5), "the stream still runs")
            self.assertEqual(self.service.request("GET", "/api/v1/controllers", timeout=10)[0], 200)
        finally:
            connection.close()


class SecondInstance(unittest.TestCase):
    def test_port_already_served_is_refused(self):
        first = Service("--sim", A)
        try:
            environment = dict(os.environ)
            environment.pop("FTD2XX_VIRTUAL", None)
            second = subprocess.Popen(command("--sim", "SIM00002", "--port", str(first.port)), stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, env=environment)
            try:
                out, err = second.communicate(timeout=20)
            except subprocess.TimeoutExpired:
                second.kill()
                out, err = second.communicate()
                self.fail("a second instance serves the same port: " + out)
            self.assertEqual(second.returncode, 3, err)
            self.assertIn(f"cannot listen on 127.0.0.1 port {first.port}", err)
            # The first one still serves its own controller.
            status, headers, body = first.request("GET", "/api/v1/controllers")
            self.assertEqual([c["serial"] for c in json.loads(body)["controllers"]], [A])
        finally:
            first.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
