"""kvx7-web as a Sparkplug B edge node on a real mosquitto broker of 127.0.0.1, every payload
read by an implementation we did not write (the npm packages sparkplug-payload and mqtt under
Node, through web/tests/node/sparkplug_client.js): the births and their metrics' types, seq
without a gap through its wrap, the death certificate when the service is killed, a silent
controller's death and rebirth, the rebirth command, setting writes applied and refused (nothing
sent, by the driver's frame trace), and the primary host's STATE."""

import base64
import json
import os
import signal
import subprocess
import threading
import time
import unittest

from mqtt_test import Broker, wait_until
from support import Service

A = "SIM00001"
B = "SIM00002"
GROUP = "Plant 3"  # ids may hold spaces: only '/', '+' and '#' are refused
NODE = "line-7"
CATALOGUE = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "catalogue.json")
CLIENT = os.path.join(os.path.dirname(__file__), "node", "sparkplug_client.js")
NODE_MODULES = os.environ.get("KVX7_NODE_MODULES", "")

# The catalogue's value types as Sparkplug's: whole numbers of five digits signed 32-bit, the
# counts (up to 10^8) unsigned, decimals double.
TYPES = {"integer": "Int32", "count": "UInt32", "decimal": "Double"}


def topic(kind, device=None, group=GROUP, node=NODE):
    return f"spBv1.0/{group}/{kind}/{node}" + (f"/{device}" if device else "")


def expected_metrics():
    """Every metric a device's birth must list, with its type and, for settings, the
    properties the catalogue gives (limits and decimals)."""
    metrics = {}
    for out in ("out1", "out2"):
        metrics[f"{out}/value"] = ("Double", None)
        for flag in ("judgement/high", "judgement/go", "judgement/low", "alarm"):
            metrics[f"{out}/{flag}"] = ("Boolean", None)
    metrics["link"] = ("String", None)
    with open(CATALOGUE) as file:
        for entry in json.load(file)["entries"]:
            if entry["access"] != "read-write":
                continue
            kind = TYPES[entry["type"]]
            properties = {"minimum": (kind, entry["min"]), "maximum": (kind, entry["max"]), "decimals": ("Int32", entry.get("decimals", 0))}
            for target in entry["targets"] or [None]:
                metrics[f"settings/{entry['name']}" + (f"/{target}" if target else "")] = (kind, properties)
    return metrics


class Host:
    """A Sparkplug host on the broker: every message it gets, decoded, as
    {"topic", "received", "bytes", "payload"}; it publishes commands and states."""

    def __init__(self, broker, *filters):
        environment = dict(os.environ, NODE_PATH=NODE_MODULES)
        self.process = subprocess.Popen(["/usr/bin/node", CLIENT, str(broker.port), *(filters or ["spBv1.0/#"])], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, errors="replace", env=environment)
        self.messages = []
        self.published = 0
        self.lock = threading.Lock()
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.ready.wait(30):
            raise AssertionError("the Node host did not subscribe")

    def _read(self):
        for line in self.process.stdout:
            item = json.loads(line)
            if item == "ready":
                self.ready.set()
            elif "published" in item:
                with self.lock:
                    self.published = item["published"]
            else:
                with self.lock:
                    self.messages.append(item)

    def on(self, wanted, after=0):
        with self.lock:
            return [m for m in self.messages[after:] if m["topic"] == wanted]

    def count(self):
        with self.lock:
            return len(self.messages)

    def all(self):
        with self.lock:
            return list(self.messages)

    def send(self, topic_, payload=None, text=None, retain=False, raw=None):
        before = self.published
        message = {"topic": topic_, "retain": retain}
        if payload is not None:
            message["payload"] = payload
        elif raw is not None:
            message["raw"] = base64.b64encode(raw).decode()
        else:
            message["text"] = text
        self.process.stdin.write(json.dumps(message) + "\n")
        self.process.stdin.flush()
        wait_until(lambda: self.published > before, what="the broker to take the publication")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


def metric_value(metric):
    return metric.get("value")


def births_of(host, device, after=0):
    return host.on(topic("DBIRTH", device), after)


def edge(broker, *args, serials=(A, B), only=True, node=f"{GROUP}/{NODE}", faults=None):
    """The service as an edge node; faults: driver options for every controller (named then
    with --serial, as --sim names only plain serial numbers)."""
    extra = ["--sparkplug-only"] if only else []
    if faults:
        chosen = [arg for serial in serials for arg in ("--serial", serial)]
        env = {"FTD2XX_VIRTUAL": ",".join(f"{serial}:{faults[serial]}" if serial in faults else serial for serial in serials)}
        return Service(*chosen, "--mqtt", broker.url, "--sparkplug", node, *extra, *args, env=env)
    return Service("--sim", *serials, "--mqtt", broker.url, "--sparkplug", node, *extra, *args)


NODE_KINDS = ("NBIRTH", "DBIRTH", "DDATA", "DDEATH")  # the node's messages that carry seq


def of_node(messages):
    return [m for m in messages if m["topic"].startswith(f"spBv1.0/{GROUP}/") and m["topic"].split("/")[2] in NODE_KINDS]


class Births(unittest.TestCase):
    """One broker, one host and one service of two controllers at 50 values a second, writes allowed."""

    @classmethod
    def setUpClass(cls):
        cls.broker = Broker()
        cls.host = Host(cls.broker, "spBv1.0/#", "kvx7/#")
        cls.service = edge(cls.broker, "--mqtt-rate", "50", "--mqtt-allow-set")
        for device in (A, B):
            wait_until(lambda: births_of(cls.host, device), what=f"the birth of {device}")

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        cls.host.close()
        cls.broker.stop()

    def birth(self, device):
        return births_of(self.host, device)[-1]["payload"]

    def aliases(self, device):
        return {m["name"]: m["alias"] for m in self.birth(device)["metrics"]}

    def test_node_birth_carries_bdseq_and_the_rebirth_control(self):
        nbirth = self.host.on(topic("NBIRTH"))[0]["payload"]
        self.assertEqual(nbirth["seq"], 0)
        metrics = {m["name"]: m for m in nbirth["metrics"]}
        self.assertEqual(metrics["bdSeq"]["type"], "UInt64")
        self.assertIsInstance(metrics["bdSeq"]["value"], int)
        self.assertEqual((metrics["Node Control/Rebirth"]["type"], metrics["Node Control/Rebirth"]["value"]), ("Boolean", False))
        self.assertLess(abs(nbirth["timestamp"] / 1000 - time.time()), 3600, "milliseconds since 1970")

    def test_device_birth_lists_every_metric_with_its_type_and_limits(self):
        expected = expected_metrics()
        for device in (A, B):
            metrics = {m["name"]: m for m in self.birth(device)["metrics"]}
            self.assertEqual(set(metrics), set(expected), device)
            for name, (kind, properties) in expected.items():
                metric = metrics[name]
                self.assertEqual(metric["type"], kind, name)
                if properties is None:
                    continue
                got = {key: (value["type"], value["value"]) for key, value in metric["properties"].items()}
                for key, (ptype, pvalue) in properties.items():
                    self.assertEqual(got[key][0], ptype, f"{name} {key}")
                    self.assertAlmostEqual(got[key][1], pvalue, 6, f"{name} {key}")
            self.assertEqual(metrics["link"]["value"], "ok")
            self.assertIsInstance(metrics["out1/value"]["value"], float)
            self.assertIsInstance(metrics["out2/judgement/go"]["value"], bool)
            # A setting read before the birth: out-span's limits hold its value.
            span = metrics["settings/out-span/1"]["value"]
            self.assertTrue(0.1 <= span <= 9.999999, span)

    def test_aliases_unique_across_the_node_and_data_by_alias(self):
        a, b = self.aliases(A), self.aliases(B)
        self.assertEqual(len(set(a.values())), len(a))
        self.assertFalse(set(a.values()) & set(b.values()), "no alias of one device is another's")
        start = self.host.count()
        data = wait_until(lambda: self.host.on(topic("DDATA", A), start)[:5] if len(self.host.on(topic("DDATA", A), start)) >= 5 else None)
        for message in data:
            for metric in message["payload"]["metrics"]:
                self.assertNotIn("name", metric, "after birth a metric is named by its alias")
                self.assertIn(metric["alias"], a.values())
        values = {a["out1/value"], a["out2/value"]}
        self.assertTrue(all(values <= {m["alias"] for m in message["payload"]["metrics"]} for message in data), "both values in every data message")

    def test_seq_runs_without_a_gap_and_wraps(self):
        # From each node birth on, every message of the node but its death: 0, 1, ... 255, 0, ...
        # (a rebirth of another test starts again at 0).
        def stretches():
            found, current = [], []
            for message in of_node(self.host.all()):
                if message["topic"] == topic("NBIRTH") and current:
                    found.append(current)
                    current = []
                current.append(message["payload"]["seq"])
            return found + [current]
        wait_until(lambda: len(stretches()[-1]) >= 300, what="300 messages since the last birth")
        for sequence in stretches():
            self.assertEqual(sequence, [k % 256 for k in range(len(sequence))])
        self.assertIn(255, stretches()[-1])

    def test_json_topics_absent_with_sparkplug_only(self):
        self.assertEqual([m["topic"] for m in self.host.all() if m["topic"].startswith("kvx7/")], [])

    def test_rebirth_command_answered_with_new_births(self):
        bdseq = {m["name"]: m["value"] for m in self.host.on(topic("NBIRTH"))[0]["payload"]["metrics"]}["bdSeq"]
        start = self.host.count()
        self.host.send(topic("NCMD"), {"timestamp": int(time.time() * 1000), "metrics": [{"name": "Node Control/Rebirth", "type": "Boolean", "value": True}]})
        nbirth = wait_until(lambda: self.host.on(topic("NBIRTH"), start), what="the new node birth")[0]["payload"]
        self.assertEqual(nbirth["seq"], 0)
        self.assertEqual({m["name"]: m["value"] for m in nbirth["metrics"]}["bdSeq"], bdseq, "the same connection, the same bdSeq")
        for device in (A, B):
            wait_until(lambda: births_of(self.host, device, start), what=f"the rebirth of {device}")
        # A rebirth asked for with false, or another name, is no rebirth.
        start = self.host.count()
        self.host.send(topic("NCMD"), {"timestamp": 1, "metrics": [{"name": "Node Control/Rebirth", "type": "Boolean", "value": False},
                                                                   {"name": "Node Control/Reboot", "type": "Boolean", "value": True}]})
        wait_until(lambda: len(self.host.on(topic("DDATA", A), start)) >= 20)
        self.assertEqual(self.host.on(topic("NBIRTH"), start), [])

    def next_data(self, device, alias, start):
        def found():
            for message in self.host.on(topic("DDATA", device), start):
                for metric in message["payload"]["metrics"]:
                    if metric["alias"] == alias:
                        return metric
            return None
        return wait_until(found, what=f"DDATA of alias {alias}")

    def writes(self, code, unit):
        return [line for line in self.service.requests_sent(A) if f"#{code}{unit}" in line]

    def test_writes_applied_by_name_or_alias_the_result_seen_as_data(self):
        aliases = self.aliases(A)
        cases = [
            # metric, by, value sent as, value, command code and unit on the wire
            ("settings/out-span/1", "name", "Double", 2.5, "WMK", "3"),
            ("settings/out-span/2", "alias", "Double", 7.125, "WMK", "4"),
            ("settings/out-average-times/2", "alias", "Int32", 7, "WAV", "4"),
            ("settings/out-trigger-delay/1", "name", "UInt32", 123456, "WDL", "3"),
        ]
        for name, by, kind, value, code, unit in cases:
            with self.subTest(name=name, by=by):
                before = len(self.writes(code, unit))
                start = self.host.count()
                metric = {"type": kind, "value": value, "timestamp": int(time.time() * 1000)}
                metric.update({"name": name} if by == "name" else {"alias": aliases[name]})
                self.host.send(topic("DCMD", A), {"timestamp": int(time.time() * 1000), "metrics": [metric]})
                seen = self.next_data(A, aliases[name], start)
                self.assertAlmostEqual(seen["value"], value, 6)
                self.assertEqual(len(self.writes(code, unit)), before + 1, "one write sent")

    def test_refused_writes_send_nothing(self):
        aliases = self.aliases(A)
        current = {m["name"]: m["value"] for m in self.birth(A)["metrics"]}
        cases = [
            # metric, value, its type, the write code that must not be sent
            ("settings/exec-mem-change", 3, "Int32", "WMC"),             # needs --mqtt-allow-memory
            ("settings/exec-buffering", 1, "Int32", "WBS"),              # needs --mqtt-allow-recording
            ("settings/head-calib-measure-value-a/A", 1.0, "Double", "WCA"),  # needs --mqtt-allow-calibration
            ("settings/out-span/1", 12.0, "Double", "WMK"),              # outside 0.1 to 9.999999
            ("settings/out-average-times/1", -1, "Int32", "WAV"),        # a negative whole number
            ("settings/out-average-times/1", 2.5, "Double", "WAV"),      # not a whole number
            ("settings/out-pattern/1", "3", "String", "WOS"),            # text, not a number
        ]
        before = {code: len([l for l in self.service.requests_sent(A) if f"#{code}" in l]) for *_, code in cases}
        for name, value, kind, code in cases:
            with self.subTest(name=name, value=value):
                start = self.host.count()
                self.host.send(topic("DCMD", A), {"timestamp": 1, "metrics": [{"name": name, "type": kind, "value": value}]})
                seen = self.next_data(A, aliases[name], start)
                self.assertNotEqual(seen["value"], value, "the refused value is not what the data shows")
                if current[name] is not None and name != "settings/out-span/1":
                    self.assertEqual(seen["value"], current[name], "unchanged")
        # Neither a measurement, a metric it does not have, nor a payload that is not one.
        self.host.send(topic("DCMD", A), {"timestamp": 1, "metrics": [{"name": "out1/value", "type": "Double", "value": 1.0},
                                                                      {"name": "settings/no-such-row", "type": "Int32", "value": 1}]})
        self.host.send(topic("DCMD", A), raw=b"\x0a\xff\xff\xff\xff\x0f")  # a name longer than the message
        self.host.send(topic("DCMD", A), raw=b"\x0b" * 60000)  # groups opened 60 000 deep
        self.host.send(topic("DCMD", A), raw=b"\x12\x05\x0a\x03\xc3\x28\xff")  # a name that is not UTF-8
        self.host.send(topic("NCMD"), raw=b"\x12" * 1000)
        # A write after them all is applied: the service read the earlier ones by then.
        start = self.host.count()
        self.host.send(topic("DCMD", A), {"timestamp": 1, "metrics": [{"name": "settings/out-hold/2", "type": "Int32", "value": 1}]})
        self.assertEqual(self.next_data(A, aliases["settings/out-hold/2"], start)["value"], 1)
        after = {code: len([l for l in self.service.requests_sent(A) if f"#{code}" in l]) for *_, code in cases}
        self.assertEqual(after, before, "no refused write reached the controller")
        self.assertIsNone(self.service.process.poll(), "the service still runs")
        # The name that is not UTF-8 is logged as UTF-8 (its bad bytes replaced), so the log stays readable.
        self.assertTrue(any("\ufffd(" in line and "no metric" in line for line in self.service.errors), self.service.errors[-5:])

    def test_writes_in_flight_each_sent_once_the_last_one_kept(self):
        # Ten writes of one setting published at once, and one of another device between them:
        # each sent once, in order, and the last value is what the data shows last.
        aliases = self.aliases(A)
        name = "settings/out-span/2"
        values = [round(1.0 + k * 0.25, 6) for k in range(10)]
        before = len(self.writes("WMK", "4"))
        before_b = len([l for l in self.service.requests_sent(B) if "#WAV3" in l])
        start = self.host.count()
        for k, value in enumerate(values):
            self.host.send(topic("DCMD", A), {"timestamp": 1, "metrics": [{"alias": aliases[name], "type": "Double", "value": value}]})
            if k == 4:
                self.host.send(topic("DCMD", B), {"timestamp": 1, "metrics": [{"name": "settings/out-average-times/1", "type": "Int32", "value": 9}]})

        def seen():
            shown = [m["value"] for message in self.host.on(topic("DDATA", A), start) for m in message["payload"]["metrics"] if m["alias"] == aliases[name]]
            return shown if len(shown) >= len(values) else None
        shown = wait_until(seen, what="the data of every write")
        self.assertEqual([round(v, 6) for v in shown[-len(values):]], values, "each write's kept value, in order")
        self.assertEqual(len(self.writes("WMK", "4")), before + len(values))
        wait_until(lambda: len([l for l in self.service.requests_sent(B) if "#WAV3" in l]) == before_b + 1, what="the other device's write")

    def test_oversized_command_not_read(self):
        # 70 000 bytes: a metric whose name is a long run of letters, valid protobuf all the same.
        start = self.host.count()
        self.host.send(topic("DCMD", A), {"timestamp": 1, "metrics": [{"name": "x" * 70000, "type": "Int32", "value": 1}]})
        wait_until(lambda: len(self.host.on(topic("DDATA", A), start)) >= 10)
        self.assertIsNone(self.service.process.poll(), "the service still runs")
        self.assertTrue(any("70" in line and "not read" in line for line in self.service.errors), self.service.errors[-3:])


class Lifecycle(unittest.TestCase):
    """A broker and a host of their own for each test."""

    def setUp(self):
        self.broker = Broker()
        self.host = Host(self.broker, "spBv1.0/#", "kvx7/#")
        self.services = []

    def tearDown(self):
        for service in self.services:
            service.stop()
        self.host.close()
        self.broker.stop()

    def start(self, *args, **kwargs):
        service = edge(self.broker, *args, **kwargs)
        self.services.append(service)
        return service

    def bdseq(self, message):
        return {m["name"]: m["value"] for m in message["payload"]["metrics"]}["bdSeq"]

    def test_second_node_with_the_same_client_id_named_in_the_log(self):
        # Two edge nodes on one --mqtt address share a client id and take the connection from each
        # other; each says why, as the JSON bridge does, instead of taking it back at once for ever.
        first = self.start(serials=(A,))
        second = self.start(serials=(B,))
        for service in (first, second):
            line = wait_until(lambda: next((l for l in service.errors if "another client" in l), None), what="the reason logged")
            self.assertIn("with the client id test-sparkplug", line)

    def test_killed_service_leaves_the_death_with_the_birth_bdseq(self):
        # Beside the JSON topics this time: both run.
        service = self.start("--mqtt-rate", "5", serials=(A,), only=False)
        nbirth = wait_until(lambda: self.host.on(topic("NBIRTH")), what="the node birth")[0]
        wait_until(lambda: self.host.on(f"kvx7/{A}/measurement"), what="the JSON topics beside")
        self.assertEqual(self.host.on(topic("NDEATH")), [], "no death while it lives")
        service.process.send_signal(signal.SIGKILL)
        service.process.wait()
        death = wait_until(lambda: self.host.on(topic("NDEATH")), what="the death certificate")[0]
        self.assertEqual(self.bdseq(death), self.bdseq(nbirth))
        self.assertNotIn("seq", death["payload"], "a death has no seq")

    def test_stopped_service_publishes_its_death_and_a_new_one_a_new_bdseq(self):
        first = self.start("--mqtt-rate", "5", serials=(A,))
        birth = wait_until(lambda: self.host.on(topic("NBIRTH")))[0]
        first.stop()
        self.services.remove(first)
        death = wait_until(lambda: self.host.on(topic("NDEATH")), what="the death on a clean stop")[0]
        self.assertEqual(self.bdseq(death), self.bdseq(birth))

    def test_silent_controller_dies_and_is_born_again(self):
        # Every 60th exchange begins 25 without a reply (2.5 s at 100 ms each); the other controller answers throughout.
        silent = "SIM00003"
        self.start("--mqtt-rate", "20", "--timeout", "100", serials=(silent, A), faults={silent: "faults=silent:every=60:silent=25"})
        dead = wait_until(lambda: self.host.on(topic("DDEATH", silent)), what="the silent controller's death")[0]
        reborn = wait_until(lambda: [m for m in births_of(self.host, silent) if m["received"] >= dead["received"]],
                            what="its birth when it answers again")[0]
        messages = self.host.all()
        own = [m for m in messages if m["topic"].endswith("/" + silent)]
        kinds = [m["topic"].split("/")[2] for m in own]
        first_death = kinds.index("DDEATH")
        self.assertEqual(kinds[0], "DBIRTH")
        self.assertEqual(kinds[first_death + 1], "DBIRTH", "nothing between its death and its birth: " + str(kinds[first_death:first_death + 3]))
        self.assertEqual(dead["payload"].get("metrics", []), [])
        self.assertIn("seq", dead["payload"])
        index_dead, index_born = messages.index(dead), messages.index(reborn)
        between = [m for m in messages[index_dead:index_born] if m["topic"] == topic("DDATA", A)]
        self.assertTrue(between, "the other device went on meanwhile")

    def test_births_wait_for_the_primary_host(self):
        state = "spBv1.0/STATE/scada-1"
        self.start("--mqtt-rate", "5", "--sparkplug-host", "scada-1", serials=(A,))
        time.sleep(2.0)  # long enough for births that do not wait: they come within 0.5 s
        self.assertEqual(self.host.on(topic("NBIRTH")), [], "no birth while the host is not online")
        self.host.send(state, text=json.dumps({"online": True, "timestamp": int(time.time() * 1000)}), retain=True)
        first = wait_until(lambda: self.host.on(topic("NBIRTH")), what="the birth once the host is online")[0]
        wait_until(lambda: births_of(self.host, A), what="the device's birth")
        # The host goes offline: the node dies (the same bdSeq) and is born again, with the next
        # bdSeq, only when the host is back.
        start = self.host.count()
        self.host.send(state, text=json.dumps({"online": False, "timestamp": int(time.time() * 1000)}), retain=True)
        death = wait_until(lambda: self.host.on(topic("NDEATH"), start), what="the death when the host went offline")[0]
        self.assertEqual(self.bdseq(death), self.bdseq(first))
        time.sleep(1.5)
        self.assertEqual(self.host.on(topic("NBIRTH"), start), [], "no birth while the host is offline")
        self.host.send(state, text=json.dumps({"online": True, "timestamp": int(time.time() * 1000)}), retain=True)
        again = wait_until(lambda: self.host.on(topic("NBIRTH"), start), what="the birth when the host is back")[0]
        self.assertEqual(self.bdseq(again), (self.bdseq(first) + 1) % 256)
        # A state that is not one is ignored, the node stays born.
        start = self.host.count()
        self.host.send(state, text="ONLINE", retain=True)
        wait_until(lambda: len(self.host.on(topic("DDATA", A), start)) >= 5)
        self.assertEqual(self.host.on(topic("NDEATH"), start), [])


class Options(unittest.TestCase):
    def test_bad_ids_and_missing_broker_refused(self):
        cases = [
            (["--mqtt", "mqtt://127.0.0.1:1/x", "--sparkplug", "a/b/c"], "edge node id 'b/c'"),
            (["--mqtt", "mqtt://127.0.0.1:1/x", "--sparkplug", "+/n"], "group id '+'"),
            (["--mqtt", "mqtt://127.0.0.1:1/x", "--sparkplug", "/n"], "group id ''"),
            (["--mqtt", "mqtt://127.0.0.1:1/x", "--sparkplug", "g/n#"], "edge node id 'n#'"),
            (["--mqtt", "mqtt://127.0.0.1:1/x", "--sparkplug", "g", "--sparkplug-host", "a/b"], "host id 'a/b'"),
            (["--sparkplug", "g/n"], "--mqtt"),
            (["--mqtt", "mqtt://127.0.0.1:1/x", "--sparkplug-only"], "--sparkplug"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                done = subprocess.run([os.environ["KVX7_WEB"], "--sim", A, "--port", "0", *args], capture_output=True, text=True, timeout=30,
                                      env=dict(os.environ, FTD2XX_TRACE=""))
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(words, done.stderr)
                self.assertEqual(done.stdout, "", "it never started serving")


if __name__ == "__main__":
    unittest.main(verbosity=2)
