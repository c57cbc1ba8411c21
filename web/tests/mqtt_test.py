"""kvx7-web publishing to a real mosquitto broker that each test starts on a free port of
127.0.0.1: the topic scheme and payloads, the retained state and the last will, setting
commands applied, refused (nothing sent, by the driver's frame trace) and ignored, the broker
stopped and started again mid-stream, TLS with certificates made here with openssl (and why a
TLS connection failed), MQTT 5 (expiry, replies on a response topic, properties), and the
retained topics of a retired controller cleared."""

import json
import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import paho.mqtt.client as mqtt
from paho.mqtt.packettypes import PacketTypes
from paho.mqtt.properties import Properties

from api_test import record
from support import Service, api, read_events

A = "SIM00001"
B = "SIM00002"
CATALOGUE = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "catalogue.json")
MOSQUITTO = "/usr/sbin/mosquitto"
WAIT = 60.0  # generous: the conditions come true long before on any machine


def wait_until(condition, timeout=WAIT, what="the condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Broker:
    """mosquitto as an ordinary process with its own config file; persistent, so that a
    subscriber's session (and what waits for it) survives a restart."""

    def __init__(self, tls=None, users=None, extra=()):
        self.folder = tempfile.mkdtemp(prefix="kvx7-mqtt-broker-")
        self.port = free_port()
        lines = [f"listener {self.port} 127.0.0.1", f"user {pwd.getpwuid(os.getuid()).pw_name}",
                 "persistence true", f"persistence_location {self.folder}/", "max_queued_messages 100000",
                 f"log_dest file {self.folder}/broker.log"]
        if users:
            passwords = os.path.join(self.folder, "passwords")
            for index, (user, password) in enumerate(users.items()):
                subprocess.run(["mosquitto_passwd", "-b"] + (["-c"] if index == 0 else []) + [passwords, user, password], check=True)
            lines += ["allow_anonymous false", f"password_file {passwords}"]
        else:
            lines.append("allow_anonymous true")
        lines += list(extra)
        if tls:
            lines += [f"cafile {tls['ca']}", f"certfile {tls['cert']}", f"keyfile {tls['key']}"]
        self.config = os.path.join(self.folder, "mosquitto.conf")
        with open(self.config, "w") as config:
            config.write("\n".join(lines) + "\n")
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen([MOSQUITTO, "-c", self.config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            if self.process.poll() is not None:
                raise AssertionError("mosquitto ended: " + open(os.path.join(self.folder, "broker.log")).read())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return True
            except OSError:
                return False
        wait_until(listening, what="mosquitto to listen")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()  # saves the sessions
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    @property
    def url(self):
        return f"mqtt://127.0.0.1:{self.port}/test"


class Subscriber:
    """A paho client that keeps every message it gets: (topic, payload as JSON, retained)."""

    def __init__(self, broker, topic="kvx7/#", client_id=None, clean=True, tls=None, user=None, password=None):
        self.messages = []
        self.lock = threading.Lock()
        self.client = mqtt.Client(client_id=client_id or "", clean_session=clean)
        if tls:
            self.client.tls_set(ca_certs=tls["ca"])
        if user:
            self.client.username_pw_set(user, password)
        self.client.on_message = self._message
        self.client.on_connect = lambda client, userdata, flags, rc: client.subscribe(topic, 1)
        self.client.reconnect_delay_set(0.1, 1)
        self.client.connect("127.0.0.1", broker.port)
        self.client.loop_start()

    def _message(self, client, userdata, message):
        try:
            payload = json.loads(message.payload.decode())
        except (ValueError, RecursionError):  # a command of the tests, nested too deep for json
            payload = message.payload.decode("utf-8", "replace")
        with self.lock:
            self.messages.append((message.topic, payload, bool(message.retain)))

    def on(self, topic):
        with self.lock:
            return [payload for t, payload, _ in self.messages if t == topic]

    def last(self, topic):
        found = self.on(topic)
        return found[-1] if found else None

    def publish(self, topic, payload):
        self.client.publish(topic, json.dumps(payload), qos=1).wait_for_publish()

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()


class Subscriber5:
    """An MQTT 5 paho client that keeps every message with its properties: (topic, payload as
    JSON, retained, properties as paho's dictionary)."""

    def __init__(self, broker, topic="kvx7/#", client_id="", clean=True):
        self.messages = []
        self.lock = threading.Lock()
        self.topic = topic
        self.client = mqtt.Client(client_id=client_id, protocol=mqtt.MQTTv5)
        self.client.on_message = self._message
        self.client.on_connect = lambda client, userdata, flags, rc, properties=None: client.subscribe(self.topic, qos=1)
        connect = Properties(PacketTypes.CONNECT)
        if not clean:
            connect.SessionExpiryInterval = 600  # the broker keeps the session, and what comes for it, while it is away
        self.client.connect("127.0.0.1", broker.port, clean_start=clean, properties=connect)
        self.client.loop_start()

    def _message(self, client, userdata, message):
        payload = json.loads(message.payload.decode()) if message.payload else None
        properties = message.properties.json() if getattr(message, "properties", None) else {}
        with self.lock:
            self.messages.append((message.topic, payload, bool(message.retain), properties))

    def on(self, topic):
        with self.lock:
            return [(payload, properties) for t, payload, _, properties in self.messages if t == topic]

    def publish(self, topic, payload, response_topic=None, correlation=None):
        properties = Properties(PacketTypes.PUBLISH)
        if response_topic is not None:
            properties.ResponseTopic = response_topic
        if correlation is not None:
            properties.CorrelationData = correlation
        text = payload if isinstance(payload, str) else json.dumps(payload)
        self.client.publish(topic, text, qos=1, properties=properties).wait_for_publish()

    def close(self):
        self.client.loop_stop()
        self.client.disconnect()


def user_properties(properties):
    return dict(properties.get("UserProperty", []))


def catalogue_entries():
    with open(CATALOGUE) as file:
        return {entry["name"]: entry for entry in json.load(file)["entries"]}


def settings_expected():
    """The retained settings topics the catalogue calls for: each row read and written, at each target."""
    with open(CATALOGUE) as file:
        entries = json.load(file)["entries"]
    leaves = set()
    for entry in entries:
        if entry["access"] == "read-write":
            leaves.update([f"settings/{entry['name']}/{t}" for t in entry["targets"]] or [f"settings/{entry['name']}"])
    return leaves


def writes_of(service, code):
    """The write requests of one command code (e.g. WMK, out-span) the driver has sent."""
    return [line for line in service.requests_sent() if f"#{code}" in line]


class Published(unittest.TestCase):
    """One broker and one service serving two virtual controllers, commands allowed."""

    @classmethod
    def setUpClass(cls):
        cls.broker = Broker()
        cls.service = Service("--sim", A, B, "--mqtt", cls.broker.url, "--mqtt-rate", "10", "--mqtt-allow-set", "--mqtt-allow-fetch")
        cls.subscriber = Subscriber(cls.broker)

    @classmethod
    def tearDownClass(cls):
        cls.subscriber.close()
        cls.service.stop()
        cls.broker.stop()

    def command(self, serial, payload, topic="set"):
        self.subscriber.publish(f"kvx7/{serial}/{topic}", payload)
        return wait_until(lambda: next((r for r in self.subscriber.on(f"kvx7/{serial}/result") if r.get("id") == payload.get("id")), None),
                          what=f"the result of {payload}")

    def test_measurements_of_each_output_with_time_and_sequence(self):
        topic = f"kvx7/{A}/measurement"
        events = wait_until(lambda: self.subscriber.on(topic)[:10] if len(self.subscriber.on(topic)) >= 10 else None, what="ten measurements")
        sequences = [event["sequence"] for event in events]
        self.assertEqual(sequences, list(range(sequences[0], sequences[0] + 10)))
        for event in events:
            self.assertEqual(event["link"], "ok")
            self.assertLess(abs(event["t"] - time.time()), 3600, "a Unix time stamp")
            self.assertEqual([output["out"] for output in event["outputs"]], ["1", "2"])
            for output in event["outputs"]:
                self.assertIsInstance(output["value"], float)
                for flag in ("high", "go", "low", "ext-out1", "ext-out2", "alarm"):
                    self.assertIsInstance(output[flag], bool, flag)
        self.assertTrue(self.subscriber.on(f"kvx7/{B}/measurement"), "each controller publishes its own")

    def test_state_dropped_and_every_setting_retained(self):
        late = Subscriber(self.broker)  # joins after they were published: only retained messages show them
        try:
            for serial in (A, B):
                state = wait_until(lambda: late.last(f"kvx7/{serial}/state"), what="the retained state")
                self.assertEqual((state["state"], state["link"]), ("online", "ok"))
                self.assertEqual(wait_until(lambda: late.last(f"kvx7/{serial}/dropped"))["dropped"], 0)
            expected = settings_expected()
            prefix = f"kvx7/{A}/"

            def all_settings():
                with late.lock:
                    leaves = {t[len(prefix):] for t, _, retained in late.messages if retained and t.startswith(prefix + "settings/")}
                return leaves if leaves >= expected else None
            self.assertEqual(wait_until(all_settings, what="every setting retained"), expected)
            span = late.last(f"kvx7/{A}/settings/out-span/1")
            self.assertEqual((span["name"], span["target"], span["value"]), ("out-span", "1", 1.0))
            self.assertIsNone(late.last(f"kvx7/{A}/settings/cmn-sampling-cycle")["target"])
        finally:
            late.close()

    def test_setting_changed_through_the_page_is_republished(self):
        status, reply = self.service.json("PUT", api(A, "/settings/out-average-times"), {"target": "2", "value": 9})
        self.assertEqual(status, 200, reply)
        topic = f"kvx7/{A}/settings/out-average-times/2"
        wait_until(lambda: (self.subscriber.last(topic) or {}).get("value") == 9, what="the new value on the broker")

    def test_setting_command_applied_and_read_back(self):
        before = len(writes_of(self.service, "WMK"))
        result = self.command(B, {"id": "span-1", "name": "out-span", "target": "2", "value": 2.5})
        self.assertEqual((result["ok"], result["command"], result["name"], result["target"], result["value"]), (True, "set", "out-span", "2", 2.5))
        self.assertEqual(len(writes_of(self.service, "WMK")), before + 1)
        status, body = self.service.json("GET", api(B, "/settings/out-span?target=2"))
        self.assertEqual((status, body["value"]), (200, 2.5))
        wait_until(lambda: (self.subscriber.last(f"kvx7/{B}/settings/out-span/2") or {}).get("value") == 2.5, what="the retained setting")

    def test_whole_controller_setting_answered_with_a_null_target(self):
        status, current = self.service.json("GET", api(B, "/settings/cmn-sampling-cycle"))
        self.assertEqual(status, 200, current)
        result = self.command(B, {"id": "whole-1", "name": "cmn-sampling-cycle", "value": current["value"]})
        self.assertEqual((result["ok"], result["name"], result["target"], result["value"]), (True, "cmn-sampling-cycle", None, current["value"]), result)
        retained = wait_until(lambda: self.subscriber.last(f"kvx7/{B}/settings/cmn-sampling-cycle"), what="the retained setting")
        self.assertIsNone(retained["target"])

    def test_refused_commands_send_nothing(self):
        cases = [
            ("out of range", {"name": "out-span", "target": "1", "value": 99}, "is outside 0.1 to 9.999999"),
            ("no target", {"name": "out-span", "value": 2.0}, 'needs a target "1" or "2"'),
            ("no value", {"name": "out-span", "target": "1"}, 'no "value"'),
            ("not a number", {"name": "out-span", "target": "1", "value": "two"}, "a decimal number is needed"),
            ("no such setting", {"name": "out-spam", "target": "1", "value": 2.0}, "no setting or state named 'out-spam'"),
            ("an action", {"name": "exec-mem-save", "value": 0}, "taken from the broker only with --mqtt-allow-memory"),
            ("a read-write action", {"name": "exec-flood-light", "target": "1", "value": 1}, "actions are not taken from the broker"),
            ("read only", {"name": "alarm-state", "target": "1", "value": 0}, "cannot be written"),
        ]
        before = len(writes_of(self.service, "WMK"))
        for index, (label, command, detail) in enumerate(cases):
            with self.subTest(label):
                result = self.command(A, dict(command, id=f"refused-{index}"))
                self.assertFalse(result["ok"])
                self.assertEqual((result["result"], result["result-number"]), ("KVX7_ERR_PARAMETER", 5))
                self.assertIn(detail, result["detail"])
                self.assertIn(detail, result["error"])
        out_of_range = next(r for r in self.subscriber.on(f"kvx7/{A}/result") if r.get("id") == "refused-0")
        self.assertEqual((out_of_range["min"], out_of_range["max"], out_of_range["range"]), (0.1, 9.999999, "0.1 to 9.999999"))
        self.assertEqual(writes_of(self.service, "WMK")[before:], [], "nothing sent for a refused command")
        not_json = "kvx7/%s/set" % A
        self.subscriber.client.publish(not_json, b"{not json", qos=1).wait_for_publish()
        result = wait_until(lambda: next((r for r in self.subscriber.on(f"kvx7/{A}/result") if r.get("id") is None and not r["ok"]), None))
        self.assertIn("JSON object", result["detail"])

    def test_memory_recording_and_calibration_refused_without_their_flags(self):
        # Read-write rows as much as actions: what a row does decides, each refusal naming its flag.
        cases = [
            ("active memory", {"name": "exec-mem-change", "value": 3}, "WMC", "--mqtt-allow-memory"),
            ("memory copy", {"name": "exec-mem-copy", "value": [0, 1, 0]}, "WSF", "--mqtt-allow-memory"),
            ("memory initialise", {"name": "exec-mem-initialize", "value": 1}, "WIN", "--mqtt-allow-memory"),
            ("recording", {"name": "exec-buffering", "value": 1}, "WBS", "--mqtt-allow-recording"),
            ("calibration", {"name": "exec-caliburation", "target": "1", "value": 1}, "WCE", "--mqtt-allow-calibration"),
            ("calibration value", {"name": "head-calib-measure-value-a", "target": "1", "value": 1.5}, "WCA", "--mqtt-allow-calibration"),
            ("flood light", {"name": "exec-flood-light", "target": "2", "value": 2}, "WFC", "actions are not taken from the broker"),
        ]
        for index, (label, command, code, detail) in enumerate(cases):
            with self.subTest(label):
                result = self.command(A, dict(command, id=f"class-{index}"))
                self.assertFalse(result["ok"], result)
                self.assertIn(command["name"], result["detail"])
                self.assertIn(detail, result["detail"])
                self.assertEqual(writes_of(self.service, code), [], f"nothing sent for {label}")

    def test_recording_fetched_one_message_a_chunk(self):
        status, reply = self.service.json("PUT", api(B, "/buffer/config"),
                                          {"buffer-store-num": 250, "buffering-rate": 0, "buffer-self-stop": 1, "buffer-event-condition": {"1": 0}})
        self.assertEqual(status, 200, reply)
        self.assertEqual(self.service.json("POST", api(B, "/buffer/start"), {})[0], 200)
        wait_until(lambda: self.service.json("GET", api(B, "/buffer/status"))[1]["stopped"], what="the recording to end")
        result = self.command(B, {"id": "rec-1", "out": "1", "form": "binary", "chunk": 100}, topic="buffer/fetch")
        self.assertEqual((result["ok"], result["from"], result["to"], result["chunks"]), (True, 1, 250, 3))
        chunks = [c for c in self.subscriber.on(f"kvx7/{B}/buffer/data") if c["id"] == "rec-1"]
        self.assertEqual([(c["chunk"], c["chunks"], c["from"], c["to"], len(c["values"])) for c in chunks],
                         [(1, 3, 1, 100, 100), (2, 3, 101, 200, 100), (3, 3, 201, 250, 50)])
        status, whole = self.service.json("GET", api(B, "/buffer/data?out=1&form=binary"))
        self.assertEqual([v for c in chunks for v in c["values"]], whole["values"])
        refused = self.command(B, {"id": "rec-2", "out": "3"}, topic="buffer/fetch")
        self.assertFalse(refused["ok"])
        self.assertIn("'out' must be 1 or 2", refused["detail"])
        # Whole numbers written as 101.0 are the same points, chunked the same; 100.5 is no point.
        floats = self.command(B, {"id": "rec-3", "out": "1", "form": "binary", "from": 101.0, "to": 250.0, "chunk": 50.0},
                              topic="buffer/fetch")
        self.assertEqual((floats["ok"], floats["from"], floats["to"], floats["chunks"]), (True, 101, 250, 3), floats)
        parts = [c for c in self.subscriber.on(f"kvx7/{B}/buffer/data") if c["id"] == "rec-3"]
        self.assertEqual([(c["from"], c["to"]) for c in parts], [(101, 150), (151, 200), (201, 250)])
        self.assertEqual([v for c in parts for v in c["values"]], whole["values"][100:])
        half = self.command(B, {"id": "rec-4", "out": "1", "from": 100.5}, topic="buffer/fetch")
        self.assertFalse(half["ok"], half)
        self.assertIn("100.5", half["detail"])


class ClassFlags(unittest.TestCase):
    """Memories and recordings allowed by their flags, calibration not."""

    def test_each_class_taken_with_its_own_flag_only(self):
        broker = Broker()
        service = Service("--sim", A, "--mqtt", broker.url, "--mqtt-allow-set", "--mqtt-allow-memory", "--mqtt-allow-recording")
        subscriber = Subscriber(broker)
        cases = [
            # label, command, the driver's write, taken, what the controller then reports
            ("active memory", {"name": "exec-mem-change", "value": 3}, "WMC", True, ("/settings/exec-mem-change", 3)),
            ("recording", {"name": "exec-buffering", "value": 1}, "WBS", True, ("/buffer/status", None)),
            ("calibration value", {"name": "head-calib-measure-value-a", "target": "1", "value": 1.5}, "WCA", False, None),
        ]
        try:
            wait_until(lambda: subscriber.last(f"kvx7/{A}/state"), what="the service online")
            for index, (label, command, code, taken, check) in enumerate(cases):
                with self.subTest(label):
                    subscriber.publish(f"kvx7/{A}/set", dict(command, id=index))
                    result = wait_until(lambda: next((r for r in subscriber.on(f"kvx7/{A}/result") if r.get("id") == index), None),
                                        what=f"the result of {label}")
                    self.assertEqual(result["ok"], taken, result)
                    self.assertEqual(len(writes_of(service, code)), 1 if taken else 0)
                    if not taken:
                        self.assertIn("--mqtt-allow-calibration", result["detail"])
                    elif check[1] is not None:
                        self.assertEqual(service.json("GET", api(A, check[0]))[1]["value"], check[1])
                    else:
                        self.assertEqual(service.json("GET", api(A, check[0]))[1]["recording"], 1)
        finally:
            subscriber.close()
            service.stop()
            broker.stop()


class FailedPolls(unittest.TestCase):
    def test_failed_poll_carries_the_fields_beside_sequence_and_t(self):
        broker = Broker()
        serial = "SIM00003"
        service = Service("--sim", serial, "--sim-options", "faults=error:every=1", "--mqtt", broker.url, "--mqtt-rate", "5")
        subscriber = Subscriber(broker)
        try:
            event = wait_until(lambda: next((e for e in subscriber.on(f"kvx7/{serial}/measurement") if "outputs" not in e), None),
                               what="a failed poll")
            # One level, as a failed command's result: error is the text, the others beside it.
            self.assertIsInstance(event["error"], str, event)
            self.assertTrue(event["error"].startswith("measure: "), event)
            self.assertEqual((event["operation"], event["result"], event["result-number"], event["controller-code"]),
                             ("measure", "KVX7_ERR_CONTROLLER", 4, 0x7F), event)
            self.assertEqual(event["link"], "ok", "an error reply shows that the controller answers")
            self.assertIn("sequence", event)
            # The page's stream: the same fields at the same level, and t the same Unix time.
            events = read_events(service, api(serial, "/stream?rate=5"), 2)
            page = next(e for e in events if "outputs" not in e)
            self.assertIsInstance(page["error"], str, page)
            self.assertEqual(set(page) - {"busy"}, set(event), (page, event))
            self.assertEqual((page["operation"], page["result"], page["controller-code"]), ("measure", "KVX7_ERR_CONTROLLER", 0x7F))
            self.assertLess(abs(page["t"] - subscriber.on(f"kvx7/{serial}/measurement")[-1]["t"]), 5.0)
        finally:
            subscriber.close()
            service.stop()
            broker.stop()


class Rates(unittest.TestCase):
    """Each subscriber, the broker's and every page's stream, gets its own rate whatever the others ask."""

    def test_each_subscriber_its_own_rate_with_page_streams_open(self):
        broker = Broker()
        service = Service("--sim", A, "--mqtt", broker.url, "--mqtt-rate", "40")
        subscriber = Subscriber(broker)
        topic = f"kvx7/{A}/measurement"
        try:
            wait_until(lambda: subscriber.on(topic), what="measurements")
            # Two page streams whose rates share no poll pattern with the broker's: 4 s of each.
            streams = {50: [], 15: []}
            listeners = [threading.Thread(target=read_events, args=(service, api(A, f"/stream?rate={rate}"), 4 * rate),
                                          kwargs={"timeout": 30, "into": events}, daemon=True) for rate, events in streams.items()]
            for listener in listeners:
                listener.start()
            for listener in listeners:
                listener.join(60)
            start = max(events[0]["t"] for events in streams.values())
            end = min(events[-1]["t"] for events in streams.values())
            wait_until(lambda: subscriber.on(topic)[-1]["t"] > end, what="the broker's measurements past the streams'")

            def rate(events):
                # Measured by the service's own time stamps over the time all three were open.
                times = [e["t"] for e in events if "outputs" in e and start <= e["t"] <= end]
                return (len(times) - 1) / (times[-1] - times[0])
            cases = [("broker at 40", subscriber.on(topic), 40.0), ("page at 50", streams[50], 50.0), ("page at 15", streams[15], 15.0)]
            for label, events, expected in cases:
                with self.subTest(label):
                    self.assertAlmostEqual(rate(events), expected, delta=expected * 0.05)
        finally:
            subscriber.close()
            service.stop()
            broker.stop()


class BusyLine(unittest.TestCase):
    """A fetch holds the line for seconds (replies paced at the wire's rate) while the broker
    gets measurements and a page's stream runs."""

    @classmethod
    def setUpClass(cls):
        cls.broker = Broker()
        cls.serial = "SIM00004"
        cls.service = Service("--sim", cls.serial, "--sim-options", "pacing=on", "--mqtt", cls.broker.url, "--mqtt-rate", "10",
                              "--mqtt-allow-fetch")
        record(cls.service, cls.serial, 20000)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        cls.broker.stop()

    def setUp(self):
        self.subscriber = Subscriber(self.broker)
        self.topic = f"kvx7/{self.serial}/measurement"
        wait_until(lambda: len(self.subscriber.on(self.topic)) >= 3, what="measurements")

    def tearDown(self):
        self.subscriber.close()

    def test_busy_event_on_the_measurement_topic(self):
        streamed = []
        listener = threading.Thread(target=read_events, args=(self.service, api(self.serial, "/stream?rate=10"), 100000),
                                    kwargs={"timeout": 8, "into": streamed}, daemon=True)
        listener.start()
        status, reply = self.service.json("GET", api(self.serial, "/buffer/data?form=normal&chunk=100"))
        self.assertEqual((status, len(reply["values"])), (200, 20000))
        ended = time.time()
        wait_until(lambda: any(e["t"] > ended for e in self.subscriber.on(self.topic)), what="measurements after the fetch")
        self.assertTrue(any("busy" in e for e in streamed), "the page's stream was told the line was held")
        events = self.subscriber.on(self.topic)
        busy = [e for e in events if "outputs" not in e and "error" not in e]
        self.assertTrue(busy, "the broker was told the line was held, not left without a word")
        self.assertEqual({e.get("busy") for e in busy}, {"buffer fetch"})
        self.assertEqual([e for e in events if "busy" in e and "outputs" in e], [])
        sequences = [e["sequence"] for e in events]
        self.assertEqual(sequences, list(range(sequences[0], sequences[0] + len(sequences))))

    def test_broker_fetch_publishes_each_chunk_as_it_is_read(self):
        self.subscriber.publish(f"kvx7/{self.serial}/buffer/fetch", {"id": "paced", "out": "1", "form": "normal", "chunk": 2000})
        result = wait_until(lambda: next((r for r in self.subscriber.on(f"kvx7/{self.serial}/result") if r.get("id") == "paced"), None),
                            what="the fetch's result")
        self.assertEqual((result["ok"], result["from"], result["to"], result["chunks"]), (True, 1, 20000, 10), result)
        with self.subscriber.lock:
            order = [(t, p) for t, p, _ in self.subscriber.messages]
        chunks = [i for i, (t, p) in enumerate(order) if t.endswith("/buffer/data") and p.get("id") == "paced"]
        self.assertEqual([order[i][1]["from"] for i in chunks], list(range(1, 20001, 2000)))
        # Read all at once, the chunks would come one after another; read a chunk at a time,
        # the measurements go on between them.
        between = [p for t, p in order[chunks[0]:chunks[-1]] if t == self.topic and "outputs" in p]
        self.assertTrue(between, "measurements between the first chunk and the last")


class Lifecycle(unittest.TestCase):
    """A broker of its own for each test: services stopped, killed, or refused."""

    def setUp(self):
        self.broker = Broker()
        self.subscriber = Subscriber(self.broker)

    def tearDown(self):
        self.subscriber.close()
        self.broker.stop()

    def test_commands_ignored_without_allow_set(self):
        service = Service("--sim", A, "--mqtt", self.broker.url)
        try:
            wait_until(lambda: self.subscriber.last(f"kvx7/{A}/state"), what="the service online")
            self.subscriber.publish(f"kvx7/{A}/set", {"id": "ignored", "name": "out-span", "target": "1", "value": 3.0})
            # A fetch without its flag is refused, saying which; that answer comes after the command had reached the service.
            self.subscriber.publish(f"kvx7/{A}/buffer/fetch", {"id": "marker", "out": "1"})
            refused, = wait_until(lambda: [r for r in self.subscriber.on(f"kvx7/{A}/result") if r["id"] == "marker"], what="the fetch's answer")
            self.assertFalse(refused["ok"], refused)
            self.assertIn("--mqtt-allow-fetch", refused["detail"])
            self.assertEqual(self.subscriber.on(f"kvx7/{A}/buffer/data"), [])
            self.assertEqual([line for line in service.requests_sent() if "#RTS" in line or "#RLD" in line], [], "nothing asked of the buffer")
            self.assertEqual([r for r in self.subscriber.on(f"kvx7/{A}/result") if r["id"] == "ignored"], [])
            self.assertEqual(writes_of(service, "WMK"), [])
            self.assertEqual(service.json("GET", api(A, "/settings/out-span?target=1"))[1]["value"], 1.0)
        finally:
            service.stop()

    def test_offline_retained_on_stop_and_last_will_when_killed(self):
        service = Service("--sim", A, "--mqtt", self.broker.url)
        wait_until(lambda: (self.subscriber.last(f"kvx7/{A}/state") or {}).get("state") == "online", what="online")
        time.sleep(1.5)  # so that a time stamp of the start cannot pass for one of the stop
        stopping = time.time()
        self.assertEqual(service.stop(), 0)
        state = wait_until(lambda: (self.subscriber.last(f"kvx7/{A}/state") or {}).get("state") == "offline" and self.subscriber.last(f"kvx7/{A}/state"))
        self.assertEqual((state["reason"], state["client"]), ("the service stopped", f"test-{A}"))
        self.assertGreaterEqual(state["t"], stopping - 0.5, "the time of the stop")
        self.assertLessEqual(state["t"], time.time() + 0.5)

        starting = time.time()
        service = Service("--sim", A, "--mqtt", self.broker.url)
        wait_until(lambda: (self.subscriber.last(f"kvx7/{A}/state") or {}).get("state") == "online", what="online again")
        killed = time.time()
        service.process.send_signal(signal.SIGKILL)
        service.process.wait()
        late = Subscriber(self.broker)
        try:
            state = wait_until(lambda: (late.last(f"kvx7/{A}/state") or {}).get("state") == "offline" and late.last(f"kvx7/{A}/state"),
                               what="the last will, retained")
            self.assertEqual(state["reason"], "the service was lost")
            # The will's time is its connection's: after this service started, before it was killed.
            self.assertGreaterEqual(state["t"], starting - 0.5)
            self.assertLessEqual(state["t"], killed + 0.5)
        finally:
            late.close()
            service.stop()

    def test_heartbeat_renews_the_state_and_a_stale_one_is_told_apart(self):
        beat = 1.0
        # A broker that saves what it keeps every second, and crashes: no will, no goodbye.
        self.subscriber.close()
        self.broker.stop()
        self.broker = Broker(extra=["autosave_interval 1"])
        self.subscriber = Subscriber(self.broker)
        service = Service("--sim", A, "--mqtt", self.broker.url, "--mqtt-heartbeat", str(beat))
        topic = f"kvx7/{A}/state"
        try:
            # The state at the start and at the first poll come close together; then the heartbeats.
            states = wait_until(lambda: self.subscriber.on(topic)[-4:] if len(self.subscriber.on(topic)) >= 6 else None, what="six states")
            for state in states:
                self.assertEqual((state["state"], state["heartbeat"]), ("online", beat))
            gaps = [b["t"] - a["t"] for a, b in zip(states, states[1:])]
            for gap in gaps:  # a fresh t each time, about the interval promised apart
                self.assertGreater(gap, 0.5 * beat, gaps)
                self.assertLess(gap, 3 * beat, gaps)
            time.sleep(1.5)  # saved at least once with the service online
            self.broker.process.kill()
            self.broker.process.wait()
            service.process.send_signal(signal.SIGKILL)  # the service dies with it: no will reaches the broker
            service.process.wait()
            self.broker.start()
            time.sleep(3 * beat)
            late = Subscriber(self.broker)
            try:
                stale = wait_until(lambda: late.last(topic), what="the state restored by the broker")
                self.assertEqual(stale["state"], "online", "the broker handed back what it kept")
                self.assertLess(stale["t"] + 2 * stale["heartbeat"], time.time(), "its t shows that no heartbeat came")
            finally:
                late.close()
            service = Service("--sim", A, "--mqtt", self.broker.url, "--mqtt-heartbeat", str(beat))
            fresh = Subscriber(self.broker)
            try:
                live = wait_until(lambda: next((s for s in fresh.on(topic) if s["t"] + 2 * s["heartbeat"] > time.time()), None),
                                  what="a state kept up")
                self.assertEqual(live["state"], "online")
            finally:
                fresh.close()
        finally:
            service.stop()

    def test_broker_stopped_and_started_again_mid_stream(self):
        queue = 8
        # A session that the broker keeps: what the service sends after the restart waits for it.
        self.subscriber.close()
        keeper = Subscriber(self.broker, topic=f"kvx7/{A}/#", client_id="kvx7-test-keeper", clean=False)
        service = Service("--sim", A, "--mqtt", self.broker.url, "--mqtt-rate", "20", "--mqtt-queue", str(queue))
        topic = f"kvx7/{A}/measurement"
        try:
            wait_until(lambda: len(keeper.on(topic)) >= 20, what="the stream")
            self.broker.stop()
            polls = len([line for line in service.requests_sent() if "#RMB" in line])
            # The outage lasts until the service has taken many more measurements than the queue holds.
            wait_until(lambda: len([line for line in service.requests_sent() if "#RMB" in line]) >= polls + 3 * queue + 10,
                       what="measurements during the outage")
            status, _ = service.json("GET", api(A, "/measurement"))
            self.assertEqual(status, 200, "the page is served while the broker is away")
            self.broker.start()
            dropped = wait_until(lambda: next((d for d in keeper.on(f"kvx7/{A}/dropped") if d["dropped"] > 0), None), what="the dropped count")
            last_sent = keeper.on(topic)[-1]["sequence"]
            wait_until(lambda: keeper.on(topic)[-1]["sequence"] >= last_sent + 20, what="the stream again")
            seen = []
            for event in keeper.on(topic):
                if not seen or event["sequence"] > seen[-1]:
                    seen.append(event["sequence"])
                else:  # at least once: a message the broker had not confirmed may come again, never a newer one before it
                    self.assertIn(event["sequence"], seen)
            gaps = [(a, b) for a, b in zip(seen, seen[1:]) if b != a + 1]
            self.assertEqual(len(gaps), 1, gaps)
            (before, after), = gaps
            self.assertEqual(after - before - 1, dropped["dropped"], "every missing message is counted as dropped")
            run = seen[seen.index(after):seen.index(after) + queue]
            self.assertEqual(run, list(range(after, after + queue)), "the queue's newest messages follow the gap, in order")
            self.assertTrue(any("messages dropped" in line for line in service.errors), service.errors)
        finally:
            keeper.close()
            service.stop()
        self.subscriber = Subscriber(self.broker)

    def test_second_service_with_the_same_client_id_named_in_the_log(self):
        # Two services publishing the same controller under one client id take the connection from each other.
        first = Service("--sim", A, "--mqtt", self.broker.url)
        second = Service("--sim", A, "--mqtt", self.broker.url)
        try:
            for service in (first, second):
                line = wait_until(lambda: next((l for l in service.errors if "another client" in l), None), what="the reason logged")
                self.assertIn(f"with the client id test-{A}", line)
        finally:
            first.stop()
            second.stop()

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"), "a host name of its own needs root and unshare")
    def test_machine_without_a_name_gets_the_documented_client_id(self):
        # In a namespace whose host name is empty, the default client id kvx7-web-HOSTNAME takes
        # "host" for the name, as when the name cannot be read.
        nameless = ["unshare", "--uts", "/usr/bin/python3", "-c",
                    "import ctypes, os, sys; ctypes.CDLL(None).sethostname(b'', 0); os.execv(sys.argv[1], sys.argv[1:])"]
        service = Service("--sim", A, "--mqtt", f"mqtt://127.0.0.1:{self.broker.port}", prefix=nameless)
        try:
            state = wait_until(lambda: (self.subscriber.last(f"kvx7/{A}/state") or {}).get("state") == "online" and self.subscriber.last(f"kvx7/{A}/state"),
                               what="online")
            self.assertEqual(state["client"], f"kvx7-web-host-{A}")
        finally:
            service.stop()

    def test_credentials_in_the_address_refused(self):
        result = subprocess.run([os.environ["KVX7_WEB"], "--sim", "--port", "0", "--mqtt", f"mqtt://user:secret@127.0.0.1:{self.broker.port}"],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("--mqtt-credentials", result.stderr)
        self.assertNotIn("secret", result.stderr)


def make_certificates(folder):
    """A certificate authority and a broker certificate for 127.0.0.1 signed by it."""
    paths = {name: os.path.join(folder, name + ".pem") for name in ("ca", "ca-key", "cert", "key", "request")}
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=kvx7 test authority",
        "-keyout", paths["ca-key"], "-out", paths["ca"])
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", paths["key"], "-out", paths["request"])
    extensions = os.path.join(folder, "san.cnf")
    with open(extensions, "w") as file:
        file.write("subjectAltName=IP:127.0.0.1\n")
    run("x509", "-req", "-in", paths["request"], "-CA", paths["ca"], "-CAkey", paths["ca-key"], "-CAcreateserial", "-days", "2",
        "-extfile", extensions, "-out", paths["cert"])
    return paths


class Tls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kvx7-mqtt-tls-")
        cls.tls = make_certificates(cls.folder)
        cls.broker = Broker(tls=cls.tls, users={"line3": "right-password"})

    @classmethod
    def tearDownClass(cls):
        cls.broker.stop()

    def url(self):
        return f"mqtts://127.0.0.1:{self.broker.port}/tls-test"

    def test_published_over_tls_with_credentials_from_a_file(self):
        credentials = os.path.join(self.folder, "credentials")
        with open(credentials, "w") as file:
            file.write("user=line3\npassword=right-password\n")
        os.chmod(credentials, 0o600)
        subscriber = Subscriber(self.broker, tls=self.tls, user="line3", password="right-password")
        service = Service("--sim", A, "--mqtt", self.url(), "--mqtt-ca", self.tls["ca"], "--mqtt-credentials", credentials, "--mqtt-rate", "10")
        try:
            wait_until(lambda: len(subscriber.on(f"kvx7/{A}/measurement")) >= 3, what="measurements over TLS")
            self.assertEqual(subscriber.last(f"kvx7/{A}/state")["state"], "online")
        finally:
            service.stop()
            subscriber.close()
        self.assertFalse(any("right-password" in line for line in service.errors))

    def test_missing_or_unreadable_certificate_authority_named_with_the_reason(self):
        unreadable = os.path.join(self.folder, "unreadable-ca.pem")
        with open(unreadable, "w") as file:
            file.write("not read\n")
        os.chmod(unreadable, 0)
        cases = [("missing", os.path.join(self.folder, "no-such-ca.pem"), "No such file or directory")]
        if os.getuid() != 0:  # root reads whatever the mode says
            cases.append(("unreadable", unreadable, "Permission denied"))
        for label, path, reason in cases:
            with self.subTest(label):
                result = subprocess.run([os.environ["KVX7_WEB"], "--sim", "--port", "0", "--mqtt", self.url(), "--mqtt-ca", path],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"cannot read the certificate authority file {path}: {reason}", result.stderr)

    def test_why_a_tls_connection_failed(self):
        other = make_certificates(tempfile.mkdtemp(prefix="kvx7-mqtt-other-ca-"))
        plain = Broker()
        cases = [
            # label, address, certificate authority, words of the reason
            ("an unknown certificate authority", self.url(), other["ca"], "is not signed by the certificate authority " + other["ca"]),
            ("a name the certificate does not name", f"mqtts://localhost:{self.broker.port}/tls-test", self.tls["ca"],
             "the broker's certificate is not made out to localhost"),
            ("not TLS", f"mqtts://127.0.0.1:{plain.port}/tls-test", self.tls["ca"], f"the broker does not speak TLS on port {plain.port}"),
        ]
        try:
            for label, url, ca, words in cases:
                with self.subTest(label):
                    service = Service("--sim", A, "--mqtt", url, "--mqtt-ca", ca, env={"KVX7_MQTT_USER": "line3", "KVX7_MQTT_PASSWORD": "right-password"})
                    try:
                        line = wait_until(lambda: next((l for l in service.errors if "cannot connect" in l or "lost" in l), None), what="the failure")
                        self.assertIn(words, line)
                    finally:
                        service.stop()
        finally:
            plain.stop()

    def test_wrong_password_refused_with_a_clear_message(self):
        service = Service("--sim", A, "--mqtt", self.url(), "--mqtt-ca", self.tls["ca"],
                          env={"KVX7_MQTT_USER": "line3", "KVX7_MQTT_PASSWORD": "wrong-password"})
        try:
            line = wait_until(lambda: next((l for l in service.errors if "refused" in l), None), what="the refusal")
            self.assertIn(f"{A}: mqtts://127.0.0.1:{self.broker.port}: the broker refused the connection", line)
            self.assertIn("the user name or password is wrong", line)
            self.assertEqual(service.json("GET", "/api/v1/controllers")[0], 200, "the page is served all the same")
            time.sleep(1)  # further attempts with backoff: the same refusal is not logged again
            self.assertEqual(len([l for l in service.errors if "refused" in l]), 1, service.errors)
        finally:
            service.stop()
        self.assertFalse(any("wrong-password" in line for line in service.errors))


def make_client_certificate(folder, paths):
    """A certificate for this service signed by the authority of make_certificates."""
    client = {name: os.path.join(folder, name + ".pem") for name in ("client-cert", "client-key", "client-request")}
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True)
    run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=kvx7-web line3", "-keyout", client["client-key"], "-out", client["client-request"])
    run("x509", "-req", "-in", client["client-request"], "-CA", paths["ca"], "-CAkey", paths["ca-key"], "-CAcreateserial", "-days", "2",
        "-out", client["client-cert"])
    os.chmod(client["client-key"], 0o600)
    return client


class MutualTls(unittest.TestCase):
    """A broker that asks every client for a certificate signed by its authority."""

    def test_client_certificate_taken_and_its_absence_refused(self):
        folder = tempfile.mkdtemp(prefix="kvx7-mqtt-mtls-")
        tls = make_certificates(folder)
        client = make_client_certificate(folder, tls)
        broker = Broker(tls=tls, extra=["require_certificate true"])
        url = f"mqtts://127.0.0.1:{broker.port}/mtls"
        subscriber = mqtt.Client(client_id="")
        subscriber.tls_set(ca_certs=tls["ca"], certfile=client["client-cert"], keyfile=client["client-key"])
        states = []
        subscriber.on_message = lambda c, u, m: states.append(json.loads(m.payload.decode()))
        subscriber.on_connect = lambda c, u, f, rc: c.subscribe(f"kvx7/{A}/state", 1)
        subscriber.connect("127.0.0.1", broker.port)
        subscriber.loop_start()
        cases = [
            # label, the service's further arguments, whether the broker takes it
            ("with its certificate", ["--mqtt-cert", client["client-cert"], "--mqtt-key", client["client-key"]], True),
            ("without one", [], False),
        ]
        try:
            for label, extra, taken in cases:
                with self.subTest(label):
                    states.clear()
                    service = Service("--sim", A, "--mqtt", url, "--mqtt-ca", tls["ca"], *extra)
                    try:
                        if taken:
                            state = wait_until(lambda: next((s for s in states if s["client"] == f"mtls-{A}"), None), what="the state")
                            self.assertEqual(state["state"], "online")
                        else:
                            wait_until(lambda: any("cannot connect" in l or "lost" in l for l in service.errors), what="the failure logged")
                            self.assertEqual([s for s in states if s.get("state") == "online"], [])
                    finally:
                        service.stop()
            result = subprocess.run([os.environ["KVX7_WEB"], "--sim", "--port", "0", "--mqtt", f"mqtt://127.0.0.1:{broker.port}",
                                     "--mqtt-cert", client["client-cert"], "--mqtt-key", client["client-key"]], capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, 1)
            self.assertIn("needs an mqtts:// address", result.stderr)
        finally:
            subscriber.loop_stop()
            subscriber.disconnect()
            broker.stop()


class Keepalive(unittest.TestCase):
    def test_keepalive_given_to_the_broker(self):
        broker = Broker()
        cases = [("seven", "7"), ("the default", None)]
        try:
            for label, seconds in cases:
                with self.subTest(label):
                    service = Service("--sim", A, "--mqtt", broker.url, *(["--mqtt-keepalive", seconds] if seconds else []))
                    try:
                        log = os.path.join(broker.folder, "broker.log")
                        expected = f"as test-{A} (p2, c1, k{seconds or 10}"
                        wait_until(lambda: expected in open(log).read(), what=expected)
                    finally:
                        service.stop()
                    open(os.path.join(broker.folder, "broker.log"), "w").close()
        finally:
            broker.stop()


class HostileCommands(unittest.TestCase):
    """Commands of arrays nested within each other: at most 64 levels are read (the value then
    refused as any bad value, quoted short), more are refused as a bad command however deep, and
    the bridge and the page go on."""

    TOO_DEEP = "nests arrays and objects deeper than 64 levels"

    @classmethod
    def setUpClass(cls):
        cls.broker = Broker()
        cls.service = Service("--sim", A, "--mqtt", cls.broker.url, "--mqtt-allow-set", "--mqtt-allow-fetch")
        cls.subscriber = Subscriber(cls.broker)
        wait_until(lambda: cls.subscriber.last(f"kvx7/{A}/state"), what="the service online")
        # A recording, for a fetch that succeeds after the refused ones.
        cls.service.json("PUT", api(A, "/buffer/config"), {"buffer-store-num": 50, "buffering-rate": 0, "buffer-self-stop": 1})
        cls.service.json("POST", api(A, "/buffer/start"), {})
        wait_until(lambda: cls.service.json("GET", api(A, "/buffer/status"))[1]["stopped"], what="the recording to end")

    @classmethod
    def tearDownClass(cls):
        cls.subscriber.close()
        cls.service.stop()
        cls.broker.stop()

    def answer(self, topic, payload):
        """The result of a payload sent as it is: the next one, as the bridge answers in order."""
        results = f"kvx7/{A}/result"
        before = len(self.subscriber.on(results))
        self.subscriber.client.publish(f"kvx7/{A}/{topic}", payload.encode(), qos=1).wait_for_publish()
        return wait_until(lambda: self.subscriber.on(results)[before:][:1], what=f"the result of {payload[:60]}")[0]

    def test_nested_within_the_limit_too_deep_and_far_too_deep(self):
        cases = [
            # (topic, payload with X for the nested arrays, levels around X, words of the refusal of the value)
            ("buffer/fetch", '{"id": "ID", "out": X}', 1, "'out' must be 1 or 2, not '[[[["),
            ("set", '{"id": "ID", "name": "out-span", "target": "1", "value": X}', 1, "a decimal number is needed (0.1 to 9.999999), not [[[["),
        ]
        before = len(writes_of(self.service, "W"))
        for topic, payload, around, words in cases:
            for levels, expected in ((64, words), (65, self.TOO_DEEP), (100_000, self.TOO_DEEP)):
                with self.subTest(topic, levels=levels):
                    command_id = f"{topic}-{levels}"
                    text = payload.replace("ID", command_id).replace("X", "[" * (levels - around) + "]" * (levels - around))
                    result = self.answer(topic, text)
                    # A command too deep to be read has no id to answer with.
                    self.assertEqual((result["id"], result["ok"]), (command_id if expected == words else None, False))
                    self.assertEqual((result["result"], result["result-number"]), ("KVX7_ERR_PARAMETER", 5))
                    self.assertIn(expected, result["detail"])
                    self.assertNotIn("[" * 60, result["error"], "a value is quoted a few dozen characters at most")
                    self.assertIsNone(self.service.process.poll(), "the service goes on")
        self.assertEqual(writes_of(self.service, "W")[before:], [], "nothing written for a refused command")
        self.assertEqual(self.service.json("GET", api(A, "/measurement"))[0], 200, "the page is served")
        fetched = self.answer("buffer/fetch", json.dumps({"id": "after", "out": "1"}))
        self.assertEqual((fetched["id"], fetched["ok"], fetched["from"], fetched["to"]), ("after", True, 1, 50), fetched)


class Mqtt5(unittest.TestCase):
    """--mqtt-version 5: replies on the requester's response topic with its correlation data,
    the expiry of measurements and of the state, content type and user properties."""

    EXPIRY = 7  # --mqtt-expiry, unlike the default 10
    BEAT = 4    # --mqtt-heartbeat: the state expires after twice this

    @classmethod
    def setUpClass(cls):
        cls.broker = Broker()
        cls.service = Service("--sim", A, "--mqtt", cls.broker.url, "--mqtt-version", "5", "--mqtt-allow-set", "--mqtt-allow-fetch",
                              "--mqtt-rate", "5", "--mqtt-expiry", str(cls.EXPIRY), "--mqtt-heartbeat", str(cls.BEAT))
        cls.watcher = Subscriber5(cls.broker)
        wait_until(lambda: cls.watcher.on(f"kvx7/{A}/state"), what="the service online")
        # A recording of 50 points, fetched in chunks of 20 below.
        cls.service.json("PUT", api(A, "/buffer/config"), {"buffer-store-num": 50, "buffering-rate": 0, "buffer-self-stop": 1})
        cls.service.json("POST", api(A, "/buffer/start"), {})
        wait_until(lambda: cls.service.json("GET", api(A, "/buffer/status"))[1]["stopped"], what="the recording to end")

    @classmethod
    def tearDownClass(cls):
        cls.watcher.close()
        cls.service.stop()
        cls.broker.stop()

    def test_replies_on_the_response_topic_with_correlation_data(self):
        cases = [
            # label, topic, command, response topic, correlation data, results expected (ok), data chunks expected
            ("a set", "set", {"id": "s1", "name": "out-span", "target": "1", "value": 2.5}, "replies/one", b"\x00one\xff", True, 0),
            ("a refused set", "set", {"id": "s2", "name": "out-span", "target": "1", "value": 99}, "replies/two", b"two", False, 0),
            ("a fetch", "buffer/fetch", {"id": "f1", "out": "1", "chunk": 20}, "replies/three", bytes(range(7)), True, 3),
        ]
        requester = Subscriber5(self.broker, topic="replies/#")
        try:
            time.sleep(0.5)  # subscribed
            for _, topic, command, response, correlation, _, _ in cases:  # all in flight at once
                requester.publish(f"kvx7/{A}/{topic}", command, response_topic=response, correlation=correlation)
            for label, topic, command, response, correlation, ok, chunks in cases:
                with self.subTest(label):
                    (result, properties), = wait_until(lambda: [(p, q) for p, q in requester.on(response) if "command" in p], what=f"the result of {label}")
                    self.assertEqual((result["id"], result["ok"]), (command["id"], ok), result)
                    self.assertEqual(properties["CorrelationData"], correlation.hex())
                    self.assertEqual(user_properties(properties)["reply"], "result")
                    data = [(p, q) for p, q in requester.on(response) if "chunk" in p]
                    self.assertEqual([p["chunk"] for p, _ in data], list(range(1, chunks + 1)))
                    for _, q in data:
                        self.assertEqual((q["CorrelationData"], user_properties(q)["reply"]), (correlation.hex(), "buffer/data"))
                    # To the requester alone: nothing of it on the topics every subscriber of kvx7/# reads.
                    self.assertEqual([p for p, _ in self.watcher.on(f"kvx7/{A}/result") if p.get("id") == command["id"]], [])
                    self.assertEqual([p for p, _ in self.watcher.on(f"kvx7/{A}/buffer/data") if p.get("id") == command["id"]], [])
            # A command without a response topic is answered on the result topic, as with 3.1.1.
            requester.publish(f"kvx7/{A}/set", {"id": "plain", "name": "out-span", "target": "2", "value": 1.5})
            (result, properties), = wait_until(lambda: [(p, q) for p, q in self.watcher.on(f"kvx7/{A}/result") if p.get("id") == "plain"],
                                               what="the result on the result topic")
            self.assertTrue(result["ok"], result)
            self.assertNotIn("CorrelationData", properties)
        finally:
            requester.close()

    def test_response_topic_with_a_wildcard_refused_with_nothing_sent(self):
        before = len(writes_of(self.service, "W"))
        self.watcher.publish(f"kvx7/{A}/set", {"id": "wild", "name": "out-span", "target": "1", "value": 3.5}, response_topic="replies/+/x")
        (result, _), = wait_until(lambda: [(p, q) for p, q in self.watcher.on(f"kvx7/{A}/result") if p.get("id") == "wild"],
                                  what="the refusal on the result topic")
        self.assertFalse(result["ok"], result)
        self.assertIn("the response topic 'replies/+/x' is not a topic that can be published to", result["detail"])
        self.assertEqual(writes_of(self.service, "W")[before:], [], "nothing written")

    def test_rounded_value_said_in_the_result(self):
        requester = Subscriber5(self.broker, topic="replies/rounding")
        cases = [
            # label, setting, value sent, value written (six decimals on the wire), value kept, rounded
            ("kept as sent", "out-span", 2.25, 2.25, 2.25, False),
            ("more decimals than the wire", "out-span", 2.1234567, 2.123457, 2.123457, True),
            ("more decimals than the controller keeps", "out-scaling-voltage-value-a", 1.23456, 1.23456, 1.235, True),
        ]
        try:
            time.sleep(0.5)
            for label, name, sent, written, kept, rounded in cases:
                with self.subTest(label):
                    before = len(requester.on("replies/rounding"))
                    requester.publish(f"kvx7/{A}/set", {"id": label, "name": name, "target": "1", "value": sent}, response_topic="replies/rounding")
                    result, _ = wait_until(lambda: requester.on("replies/rounding")[before:], what=label)[0]
                    self.assertTrue(result["ok"], result)
                    self.assertEqual((result["sent"], result["rounded"]), (sent, rounded), result)
                    self.assertAlmostEqual(result["written"], written, places=9)
                    self.assertAlmostEqual(result["value"], kept, delta=0.0015 if name != "out-span" else 1e-9)
                    # The page's API answers with the same fields (the broker's result is its reply).
                    status, reply = self.service.json("PUT", api(A, f"/settings/{name}"), {"target": "2", "value": sent})
                    self.assertEqual((status, reply["sent"], reply["rounded"]), (200, sent, rounded), reply)
                    self.assertAlmostEqual(reply["written"], written, places=9)
        finally:
            requester.close()

    def test_content_type_expiry_and_user_properties(self):
        entries = catalogue_entries()
        integer = next(name for name, entry in entries.items() if entry["access"] == "read-write" and entry["type"] == "integer" and entry["targets"] == ["1", "2"])
        cases = [
            # topic, expiry expected (None: none), decimals expected (None: none)
            ("measurement", self.EXPIRY, None),
            ("state", 2 * self.BEAT, None),
            ("settings/out-span/1", None, str(entries["out-span"]["decimals"])),
            ("settings/out-scaling-voltage-value-a/2", None, str(entries["out-scaling-voltage-value-a"]["decimals"])),
            (f"settings/{integer}/1", None, None),
        ]
        self.assertEqual((cases[2][2], cases[3][2]), ("6", "3"), "rows of six and of three decimals")
        late = Subscriber5(self.broker)
        try:
            for topic, expiry, decimals in cases:
                with self.subTest(topic):
                    found = wait_until(lambda: late.on(f"kvx7/{A}/{topic}"), what=topic)
                    _, properties = found[-1]
                    self.assertEqual(properties.get("ContentType"), "application/json")
                    users = user_properties(properties)
                    self.assertEqual(users.get("serial"), A)
                    self.assertEqual(users.get("decimals"), decimals)
                    if expiry is None:
                        self.assertNotIn("MessageExpiryInterval", properties)
                    elif topic == "state":  # retained: what is left of its time, handed to a later subscriber
                        self.assertGreater(properties["MessageExpiryInterval"], 0)
                        self.assertLessEqual(properties["MessageExpiryInterval"], expiry)
                    else:
                        self.assertEqual(properties["MessageExpiryInterval"], expiry)
        finally:
            late.close()

    def test_expiry_without_version_5_refused(self):
        result = subprocess.run([os.environ["KVX7_WEB"], "--sim", "--port", "0", "--mqtt", self.broker.url, "--mqtt-expiry", "5"],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("--mqtt-expiry: message expiry needs --mqtt-version 5", result.stderr)

    def test_version_3_1_1_by_default_carries_no_properties(self):
        service = Service("--sim", B, "--mqtt", self.broker.url, "--mqtt-rate", "5")
        try:
            _, properties = wait_until(lambda: self.watcher.on(f"kvx7/{B}/measurement"), what="B's measurements")[-1]
            self.assertEqual(properties, {})
        finally:
            service.stop()


class Expiry(unittest.TestCase):
    """MQTT 5 expiry: a subscriber that was away, and a broker restored from its persistence."""

    def test_subscriber_away_is_not_handed_old_measurements(self):
        broker = Broker()
        expiry = 2
        service = Service("--sim", A, "--mqtt", broker.url, "--mqtt-version", "5", "--mqtt-rate", "10", "--mqtt-expiry", str(expiry))
        topic = f"kvx7/{A}/measurement"
        try:
            away = Subscriber5(broker, topic=topic, client_id="kvx7-test-away", clean=False)
            wait_until(lambda: len(away.on(topic)) >= 5, what="measurements")
            away.close()  # the broker keeps its session and queues what comes meanwhile
            time.sleep(3 * expiry)
            back = Subscriber5(broker, topic=topic, client_id="kvx7-test-away", clean=False)
            returned = time.time()
            try:
                wait_until(lambda: any(p["t"] > returned for p, _ in back.on(topic)), what="measurements again")
                waited = [p for p, _ in back.on(topic) if p["t"] < returned]
                self.assertTrue(waited, "what came within the expiry is handed over")
                self.assertGreaterEqual(min(p["t"] for p in waited), returned - expiry - 1.0, "nothing older than the expiry")
            finally:
                back.close()
        finally:
            service.stop()
            broker.stop()

    def test_stale_state_after_a_broker_restart_told_apart_by_t_and_expiry(self):
        beat = 5  # the state expires after 10 s
        broker = Broker(extra=["autosave_interval 1"])
        service = Service("--sim", A, "--mqtt", broker.url, "--mqtt-version", "5", "--mqtt-heartbeat", str(beat))
        topic = f"kvx7/{A}/state"
        try:
            first = Subscriber5(broker)
            wait_until(lambda: first.on(topic), what="the state")
            first.close()
            time.sleep(2.5)  # saved with the service online (every second)
            broker.process.kill()  # a crash: no will, no goodbye
            broker.process.wait()
            service.process.send_signal(signal.SIGKILL)
            service.process.wait()
            broker.start()
            late = Subscriber5(broker)
            try:
                try:
                    stale, properties = wait_until(lambda: late.on(topic), timeout=10, what="the state the broker restored")[0]
                except AssertionError:
                    print(open(os.path.join(broker.folder, "broker.log")).read()[-3000:], time.time())
                    raise
                now = time.time()
                self.assertEqual(stale["state"], "online", "the broker handed back what it kept")
                left = properties["MessageExpiryInterval"]
                self.assertLess(left, 2 * beat, "part of its time has gone")
                # Its t and what is left of its expiry agree: published once, 2 x heartbeat before it goes.
                self.assertAlmostEqual(stale["t"] + 2 * beat, now + left, delta=1.5)
            finally:
                late.close()
            time.sleep(left + 1.0)
            after = Subscriber5(broker)
            try:
                wait_until(lambda: after.client.is_connected(), what="the subscriber connected")
                time.sleep(1.0)
                self.assertEqual(after.on(topic), [], "an expired state is handed to nobody")
            finally:
                after.close()
        finally:
            service.stop()
            broker.stop()


class LogMessages(unittest.TestCase):
    def test_keepalive_that_ran_out_is_said(self):
        broker = Broker()
        service = Service("--sim", A, "--mqtt", broker.url, "--mqtt-keepalive", "5")
        try:
            wait_until(lambda: any("connected to" in line for line in service.errors), what="connected")
            broker.process.send_signal(signal.SIGSTOP)  # frozen: the socket stays open, nothing answers
            try:
                line = wait_until(lambda: next((l for l in service.errors if "lost" in l), None), timeout=30, what="the loss logged")
                self.assertIn("the broker did not answer within the keepalive (5 s)", line)
            finally:
                broker.process.send_signal(signal.SIGCONT)
            wait_until(lambda: any("connected again" in line for line in service.errors), what="connected again")
        finally:
            service.stop()
            broker.stop()


class ClearRetained(unittest.TestCase):
    def test_retired_controller_topics_cleared_without_it(self):
        broker = Broker()
        service = Service("--sim", A, B, "--mqtt", broker.url)
        expected = settings_expected() | {"state", "dropped"}
        try:
            live = Subscriber(broker)
            for serial in (A, B):
                wait_until(lambda: {t[len(f"kvx7/{serial}/"):] for t, _, _ in live.messages if t.startswith(f"kvx7/{serial}/")} >= expected,
                           what=f"every retained topic of {serial}")
            live.close()
            full = Subscriber(broker)  # joins after: what it gets first is what the broker retains
            for serial in (A, B):
                wait_until(lambda: {t[len(f"kvx7/{serial}/"):] for t, _, r in full.messages if r and t.startswith(f"kvx7/{serial}/")} >= expected,
                           what=f"every retained topic of {serial}")
            full.close()
        finally:
            service.stop()
        environment = dict(os.environ)
        environment.pop("FTD2XX_VIRTUAL", None)  # no controller at all
        cases = [
            # label, serial cleared, further arguments
            ("3.1.1", A, []),
            ("MQTT 5", B, ["--mqtt-version", "5"]),
        ]
        marker = "kvx7/ZZ000000/state"
        try:
            for index, (label, serial, extra) in enumerate(cases):
                with self.subTest(label):
                    result = subprocess.run([os.environ["KVX7_WEB"], "--mqtt", broker.url, "--mqtt-clear", serial, *extra],
                                            capture_output=True, text=True, timeout=60, env=environment)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(f"cleared the {len(expected)} retained topics of {serial}", result.stderr)
                    # Retained messages come after the subscription; a marker of the test's own says they have come.
                    publisher = Subscriber(broker, topic="kvx7-test/none")
                    publisher.client.publish(marker, json.dumps({"marker": index}), qos=1, retain=True).wait_for_publish()
                    publisher.close()
                    fresh = Subscriber(broker)
                    try:
                        cleared = [case[1] for case in cases[:index + 1]]

                        def retained(other):
                            return {t[len(f"kvx7/{other}/"):] for t, _, r in fresh.messages if r and t.startswith(f"kvx7/{other}/")}
                        for other in (A, B):
                            if other not in cleared:
                                wait_until(lambda: retained(other) == expected, what=f"{other}'s retained topics, kept")
                        wait_until(lambda: fresh.on(marker), what="the marker")
                        time.sleep(0.5)
                        for other in cleared:
                            self.assertEqual(retained(other), set(), f"{other} cleared")
                    finally:
                        fresh.close()
            refusals = [
                ("a serial that is a pattern", ["--mqtt", broker.url, "--mqtt-clear", "SIM+"], 1, "is not a serial number"),
                ("no broker there", ["--mqtt", f"mqtt://127.0.0.1:{free_port()}", "--mqtt-clear", A], 4, "cannot connect to mqtt://127.0.0.1:"),
            ]
            for label, arguments, code, words in refusals:
                with self.subTest(label):
                    result = subprocess.run([os.environ["KVX7_WEB"], *arguments], capture_output=True, text=True, timeout=60, env=environment)
                    self.assertEqual(result.returncode, code, result.stderr)
                    self.assertIn(words, result.stderr)
        finally:
            broker.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
