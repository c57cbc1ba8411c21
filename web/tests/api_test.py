"""kvx7-web's JSON API against virtual controllers: every route's main path, its refusals
with nothing sent (by the driver's frame trace), the access token, two clients writing at
once, a controller's error reply, and a controller that falls silent and one that vanishes;
and the program at the console: stopped by Ctrl-C or SIGTERM, --open, --mqtt on Windows.
The same cases run against kvx7-web.exe under wine."""

import http.client
import json
import os
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from support import SIM, UNDER_WINE, Service, SimulatedPort, api, command, read_events

A = "SIM00001"
B = "SIM00002"


class Api(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = Service("--sim", A, B)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def get(self, path):
        status, body = self.service.json("GET", path)
        self.assertEqual(status, 200, body)
        return body

    def send(self, method, path, body):
        status, reply = self.service.json(method, path, body)
        self.assertEqual(status, 200, reply)
        return reply

    # ---- main paths ---------------------------------------------------------------------------------
    def test_controllers_and_catalogue(self):
        listed = self.get("/api/v1/controllers")["controllers"]
        self.assertEqual([(c["serial"], c["index"], c["link"]) for c in listed], [(A, 0, "ok"), (B, 1, "ok")])
        catalogue = self.get("/api/v1/catalogue")
        self.assertEqual(catalogue["format"], "kvx7-catalogue")
        self.assertEqual(len(catalogue["entries"]), 109)
        span = next(e for e in catalogue["entries"] if e["name"] == "out-span")
        self.assertEqual((span["export"], span["target"], span["targets"], span["type"], span["decimals"], span["min"], span["max"]),
                         ("KVX7_OutSpan", "out", ["1", "2"], "decimal", 6, 0.1, 9.999999))
        info = self.get(api(A))
        self.assertEqual((info["serial"], info["library"], info["memory"]), (A, "2.30.2.2", 0))

    def test_catalogue_names_what_values_mean(self):
        entries = {e["name"]: e for e in self.get("/api/v1/catalogue")["entries"]}
        levels = {"0": "automatic", "1": "fixed level 1", "2": "fixed level 2", "3": "fixed level 3", "4": "fixed level 4"}
        cases = [
            # (row, the memory copy's part or None, the meanings, or None for a row without any)
            ("exec-flood-light", None, levels),
            ("cmn-sampling-cycle", None, {"0": "20 us", "1": "50 us", "2": "100 us", "3": "200 us", "4": "500 us",
                                          "5": "1 ms", "6": "2 ms", "7": "5 ms", "8": "10 ms", "9": "20 ms"}),
            ("buffer-state", None, {"0": "stopped", "1": "waiting for the trigger", "2": "storing", "3": "stopped by itself"}),
            ("exec-mem-copy", "what", {"0": "everything (heads, outputs, common)", "1": "the head and output settings",
                                       "2": "the common settings"}),
            ("exec-mem-copy", "from", None),
            ("exec-mem-copy", None, None),
            ("out-span", None, None),
        ]
        for name, part, values in cases:
            with self.subTest(name=name, part=part):
                row = entries[name]
                if part is not None:
                    row = next(p for p in row["parts"] if p["name"] == part)
                self.assertEqual(row.get("values"), values)
        # The same texts as the catalogue's document, for every row and part.
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "docs", "catalogue.json"), encoding="utf-8") as document:
            documented = {e["name"]: e for e in json.load(document)["entries"]}
        for name, row in entries.items():
            with self.subTest(documented=name):
                self.assertEqual(row.get("values"), documented[name].get("values"))
                for part, other in zip(row.get("parts", []), documented[name].get("parts", [])):
                    self.assertEqual(part.get("values"), other.get("values"))

    def test_catalogue_is_the_document_with_each_rows_range(self):
        # One writer for docs/catalogue.json, kvx7ctl settings --json and this answer: the same
        # document, at its version, each row with the text of its limits beside.
        catalogue = self.get("/api/v1/catalogue")
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "docs", "catalogue.json"), encoding="utf-8") as document:
            documented = json.load(document)
        self.assertEqual((catalogue["format"], catalogue["version"]), (documented["format"], documented["version"]))
        self.assertEqual([{k: v for k, v in row.items() if k != "range"} for row in catalogue["entries"]], documented["entries"])
        ranges = {row["name"]: row["range"] for row in catalogue["entries"]}
        for name, expected in [("out-span", "0.1 to 9.999999"), ("cmn-sampling-cycle", "0 to 9"), ("out-average-times", "0 to 16"),
                               ("exec-mem-copy", "0 to 15, 0 to 15, 0 to 2"), ("head-calib-correct-value-b", "-950.0 to 950.0")]:
            with self.subTest(name=name):
                self.assertEqual(ranges[name], expected)

    def test_setting_written_and_read_back_by_name_and_target(self):
        cases = [
            ("out-span", "2", 2.5, 2.5),
            ("out-average-times", "1", 16, 16),
            ("head-flood-light-ajust", "B", 31, 31),
            ("cmn-sampling-cycle", None, 9, 9),
            ("out-reflection-rate", "1", 0.5, 0.5),
        ]
        for name, target, value, kept in cases:
            with self.subTest(name=name):
                reply = self.send("PUT", api(B, f"/settings/{name}"), {"target": target, "value": value})
                self.assertEqual(reply["value"], kept)
                query = f"?target={target}" if target else ""
                self.assertEqual(self.get(api(B, f"/settings/{name}{query}"))["value"], kept)

    def test_three_decimal_row_shows_what_the_controller_kept(self):
        reply = self.send("PUT", api(B, "/settings/out-scaling-voltage-value-a"), {"target": "2", "value": 1.2345})
        self.assertAlmostEqual(reply["value"], 1.2345, delta=0.0005)
        self.assertEqual(round(reply["value"], 3), reply["value"])

    def test_settings_of_a_family_one_column_per_target(self):
        heads = self.get(api(A, "/settings?family=head"))["values"]
        self.assertEqual(set(heads["head-setup-mode"]), {"A", "B"})
        self.assertNotIn("exec-caliburation", heads)  # an action: nothing to read
        states = self.get(api(A, "/settings?family=state"))["values"]
        self.assertEqual(set(states["measure-value"]), {"1", "2"})
        common = self.get(api(A, "/settings?family=common"))["values"]
        self.assertIsInstance(common["cmn-sampling-cycle"], int)

    def test_measurement_snapshot(self):
        outputs = self.get(api(A, "/measurement"))["outputs"]
        self.assertEqual(len(outputs), 2)
        for output in outputs:
            self.assertEqual(set(output), {"value", "high", "go", "low", "ext-out1", "ext-out2", "alarm"})
            self.assertLessEqual(abs(output["value"]), 999.999999)
            self.assertEqual(sum([output["high"], output["go"], output["low"]]) <= 1, True)

    def test_memories_change_copy_save(self):
        self.assertEqual(self.send("POST", api(B, "/memory/change"), {"memory": 5})["active"], 5)
        self.assertEqual(self.get(api(B, "/memory"))["active"], 5)
        self.assertEqual(self.send("POST", api(B, "/memory/copy"), {"from": 5, "to": 6, "what": 0})["active"], 5)
        self.assertEqual(self.send("POST", api(B, "/memory/save"), {"what": 0})["active"], 5)
        self.assertEqual(self.send("POST", api(B, "/memory/change"), {"memory": 0})["active"], 0)

    def test_action(self):
        reply = self.send("POST", api(A, "/actions/exec-caliburation"), {"target": "A", "value": 0})
        self.assertIsNone(reply["value"])  # an action has nothing to read back
        reply = self.send("POST", api(A, "/actions/exec-mem-copy"), {"value": {"from": 0, "to": 3, "what": 1}})
        self.assertEqual(reply["written"], {"from": 0, "to": 3, "what": 1})

    def test_recording_configured_made_and_fetched_in_three_forms(self):
        config = self.send("PUT", api(A, "/buffer/config"),
                           {"buffer-store-num": 300, "buffering-rate": 0, "buffer-self-stop": 1, "buffer-event-condition": {"1": 0}})
        self.assertEqual((config["values"]["buffer-store-num"], config["values"]["buffer-self-stop"]), (300, 1))
        self.send("POST", api(A, "/buffer/start"), {})
        deadline = time.monotonic() + 20
        status = self.get(api(A, "/buffer/status"))
        while not status["stopped"] and time.monotonic() < deadline:
            time.sleep(0.05)
            status = self.get(api(A, "/buffer/status"))
        self.assertEqual((status["stopped"], status["final-data-point"]), (True, 300))
        forms = {form: self.get(api(A, f"/buffer/data?out=1&form={form}&chunk=77"))["values"] for form in ("normal", "binary", "rapid")}
        for form, values in forms.items():
            self.assertEqual(len(values), 300, form)
            for normal, other in zip(forms["normal"], values):
                self.assertAlmostEqual(normal, other, delta=1e-6)
        status, headers, csv = self.service.request("GET", api(A, "/buffer/data?out=1&form=normal&format=csv&from=11&to=13"))
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("text/csv"))
        lines = csv.splitlines()
        self.assertEqual(lines[0], "point,value")
        self.assertEqual([line.split(",")[0] for line in lines[1:]], ["11", "12", "13"])
        self.assertEqual(float(lines[1].split(",")[1]), forms["normal"][10])
        self.assertRegex(lines[1].split(",")[1], r"^-?\d+\.\d{6}$")

    def test_points_not_recorded_refused_before_any_data_request(self):
        record(self.service, A, 300)
        holds = "; the buffer holds points 1 to 300"
        cases = [
            # (controller, query, the refusal's detail)
            (A, "from=301", "point 301 is not recorded" + holds),
            (A, "from=301&to=400", "point 301 is not recorded" + holds),
            (A, "from=250&to=400", "points 250 to 400 run past the recorded points" + holds),
            (A, "to=301", "points 1 to 301 run past the recorded points" + holds),
            (A, "form=rapid&from=300&to=301", "points 300 to 301 run past the recorded points" + holds),
            (B, "to=10", "nothing recorded: the final data point is 0"),
            (B, "form=binary", "nothing recorded: the final data point is 0"),
        ]
        for serial, query, detail in cases:
            with self.subTest(serial=serial, query=query):
                before = len(self.service.requests_sent(serial))
                status, reply = self.service.json("GET", api(serial, f"/buffer/data?{query}"))
                self.assertEqual((status, reply["detail"]), (409, detail), reply)
                self.assertEqual(reply["operation"], "buffer fetch OUT1")
                self.assertEqual(data_requests(self.service, serial, before), [], "no data request")
        # The last point and a range ending there are fetched.
        for query, count in (("from=300", 1), ("from=250&to=300", 51)):
            with self.subTest(query=query):
                self.assertEqual(len(self.get(api(A, f"/buffer/data?{query}"))["values"]), count)

    def test_whole_numbers_written_as_decimals(self):
        cases = [
            # (method, route, body, the answer's key, what is kept)
            ("PUT", "/settings/out-average-times", {"target": "1", "value": 2.0}, "value", 2),
            ("PUT", "/settings/cmn-sampling-cycle", {"value": 3.0}, "value", 3),
            ("PUT", "/settings/cmn-off-daley", {"value": 1e0}, "value", 1),
            ("POST", "/memory/change", {"memory": 4.0}, "active", 4),
            ("POST", "/actions/exec-mem-copy", {"value": {"from": 4.0, "to": 5.0, "what": 1.0}}, "written", {"from": 4, "to": 5, "what": 1}),
            ("POST", "/memory/change", {"memory": 0.0}, "active", 0),
        ]
        for method, tail, body, key, kept in cases:
            with self.subTest(tail=tail, body=body):
                reply = self.send(method, api(B, tail), body)
                self.assertEqual(reply[key], kept)
                self.assertIs(type(reply[key]), type(kept))
        self.assertEqual(self.get(api(B, "/settings/out-average-times?target=1"))["value"], 2)
        refused = [
            # (route, body, words of the refusal)
            ("/settings/out-average-times", {"target": "1", "value": 2.5}, "a whole number is needed (0 to 16), not 2.5"),
            ("/settings/out-average-times", {"target": "1", "value": 17.0}, "17 is outside 0 to 16"),
            ("/settings/out-average-times", {"target": "1", "value": -1.0}, "-1.0 is outside 0 to 16"),
            ("/settings/out-average-times", {"target": "1", "value": 1e300}, "is outside 0 to 16"),
            ("/settings/cmn-sampling-cycle", {"value": 0.5}, "a whole number is needed (0 to 9), not 0.5"),
        ]
        for tail, body, words in refused:
            with self.subTest(tail=tail, body=body):
                before = len(self.service.requests_sent(B))
                status, reply = self.service.json("PUT", api(B, tail), body)
                self.assertEqual(status, 400, reply)
                self.assertIn(words, reply["detail"])
                self.assertEqual(len(self.service.requests_sent(B)), before, "nothing is sent")
        status, reply = self.service.json("POST", api(B, "/memory/change"), {"memory": 2.5})
        self.assertEqual(status, 400, reply)
        self.assertIn('"memory" must be a whole number 0 to 15, not 2.5', reply["detail"])

    def test_errors_of_the_http_server_are_the_usual_json(self):
        limit = 1 << 20
        cases = [
            # (what, method, path, raw body, headers, status, words of the detail)
            ("a body over 1 MiB announced", "POST", api(A, "/restore"), b" " * (limit + 1), {"Content-Type": "application/json"}, 413,
             "the body is larger than 1048576 bytes"),
            ("a header too large", "GET", "/api/v1/catalogue", None, {"X-Large": "x" * 9000}, 400, "could not be read"),
            ("an address too long", "GET", "/" + "a" * 9000, None, {}, 414, "the address is too long"),
            ("a write without a body", "POST", api(A, "/buffer/start"), None, {}, 415, "a write needs a JSON body"),
            ("a JSON write without a body", "POST", api(A, "/buffer/start"), None, {"Content-Type": "application/json"}, 400,
             "the body is not JSON"),
            ("an empty JSON write", "POST", api(A, "/buffer/start"), b"", {"Content-Type": "application/json"}, 400, "the body is not JSON"),
            ("a method the server does not carry", "TRACE", "/", None, {}, 400, "could not be read"),
        ]
        for what, method, path, raw, headers, status, words in cases:
            with self.subTest(what):
                before = len(self.service.requests_sent())
                got, answer_headers, text = self.service.request(method, path, raw=raw, headers=headers)
                self.assertEqual(got, status, text[:300])
                self.assertTrue(answer_headers.get("content-type", "").startswith("application/json"), answer_headers)
                reply = json.loads(text)
                for key in ("error", "operation", "export", "result", "result-number", "controller-code", "meaning", "detail", "hint"):
                    self.assertIn(key, reply)
                self.assertIn(words, reply["detail"])
                self.assertEqual(len(self.service.requests_sent()), before, "nothing is sent")
        self.assertEqual(self.service.json("GET", api(A, "/measurement"))[0], 200, "the service goes on")

    def test_head_answered_as_get_without_the_body(self):
        for path, status in (("/", 200), ("/app.js", 200), ("/api/v1/catalogue", 200), ("/api/v1/controllers", 200), ("/nothing", 404),
                             (api("SIM00077", "/measurement"), 404)):
            with self.subTest(path):
                got, headers, text = self.service.request("GET", path)
                head, head_headers, nothing = self.service.request("HEAD", path)
                self.assertEqual((head, got), (status, status))
                self.assertEqual(nothing, "")
                self.assertEqual(head_headers["content-type"], headers["content-type"])
                self.assertEqual(int(head_headers["content-length"]), len(text.encode()))

    def test_limit_data_written_and_read(self):
        self.send("PUT", api(B, "/limits/buffer-lower-limit2-data"), {"first": 10, "values": [1.25, -2.5, 999.999999]})
        read = self.get(api(B, "/limits/buffer-lower-limit2-data?from=9&to=12"))
        self.assertEqual(read["values"][1:4], [1.25, -2.5, 999.999999])

    def test_kvx7ctl_and_the_service_read_a_backup_alike(self):
        program = os.environ.get("KVX7CTL")
        if not program:
            self.skipTest("KVX7CTL does not name kvx7ctl")

        def kvx7ctl_problems(document):
            with tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "file.json")
                with open(path, "w", encoding="utf-8") as file:
                    json.dump(document, file)
                environment = {key: value for key, value in os.environ.items() if key not in ("FTD2XX_VIRTUAL", "FTD2XX_TRACE")}
                ran = subprocess.run([program, "--json", "restore", path], env=environment, capture_output=True, text=True, timeout=60)
            return json.loads(ran.stderr.strip().splitlines()[-1]).get("problems")

        # What the service writes kvx7ctl takes (past the file, it finds no controller).
        status, _, text = self.service.request("GET", api(A, "/backup"))
        self.assertEqual(status, 200)
        written = json.loads(text)
        self.assertEqual(written["version"], 2)
        self.assertIsNone(kvx7ctl_problems(written))
        # Bad files: the same problems, in the same words and order (a value's problem keeps the
        # page's wording, "out-span OUT1: a decimal number is needed ...", so none is here).
        def file(version=2, **settings):
            return {"format": "kvx7ctl-backup", "version": version, "settings": settings}
        cases = [
            ({"format": "other", "version": 1, "settings": {}}, '"format" is not "kvx7ctl-backup"'),
            ({"format": "kvx7ctl-backup", "version": 3, "settings": {}}, '"version" is not 1 or 2'),
            ([1], "the file holds no JSON object"),
            (file(**{"out-span": {"3": 1.0}}), "out-span.3: no output '3'"),
            (file(**{"head-laser-off": {"a": 1}}), "head-laser-off.a: no head 'a'"),
            (file(**{"out-span": 2.0}), "out-span: not an object of outputs 1, 2"),
            (file(**{"measure-value": {"1": 0}}), "measure-value: not a setting that backups hold (it is read-only)"),
            (file(**{"out-spam": 1}), "out-spam: no such setting"),
            (file(1, **{"cmn-sampling-cycle": 1}) | {"memories": {}}, '"memories" needs version 2'),
        ]
        for document, problem in cases:
            with self.subTest(problem=problem):
                status, reply = self.service.json("POST", api(A, "/restore/preview"), document)
                self.assertEqual(status, 400, reply)
                self.assertIn(problem, reply["problems"])
                self.assertEqual([p for p in reply["problems"] if "restore this file with kvx7ctl" not in p], kvx7ctl_problems(document))

    def test_backup_preview_and_restore_onto_another_controller(self):
        self.send("PUT", api(A, "/settings/out-span"), {"target": "1", "value": 3.25})
        self.send("PUT", api(A, "/settings/cmn-off-daley"), {"value": 2})
        status, headers, text = self.service.request("GET", api(A, "/backup"))
        self.assertEqual(status, 200)
        self.assertIn("attachment", headers["content-disposition"])
        backup = json.loads(text)
        self.assertEqual((backup["format"], backup["version"], backup["serial"]), ("kvx7ctl-backup", 2, A))
        self.assertEqual(backup["settings"]["out-span"]["1"], 3.25)
        self.send("PUT", api(B, "/settings/out-span"), {"target": "1", "value": 1.0})
        self.send("PUT", api(B, "/settings/cmn-off-daley"), {"value": 0})
        before = len(self.service.requests_sent(B))
        preview = self.send("POST", api(B, "/restore/preview"), backup)
        changes = {(c["name"], c["target"]): (c["controller"], c["file"]) for c in preview["changes"]}
        self.assertEqual(changes[("out-span", "1")], (1.0, 3.25))
        self.assertEqual(changes[("cmn-off-daley", "")], (0, 2))
        writes = [line for line in self.service.requests_sent(B)[before:] if "#W" in line]
        self.assertEqual(writes, [], "a preview writes nothing")
        restored = self.send("POST", api(B, "/restore"), backup)
        self.assertTrue(restored["complete"])
        self.assertEqual(self.get(api(B, "/settings/out-span?target=1"))["value"], 3.25)
        self.assertEqual(self.send("POST", api(B, "/restore/preview"), backup)["changes"], [])

    def test_restore_names_both_serial_numbers(self):
        status, _, text = self.service.request("GET", api(A, "/backup"))
        self.assertEqual(status, 200)
        backup = json.loads(text)
        without = {key: value for key, value in backup.items() if key != "serial"}
        cases = [
            # (onto, the file, its serial number as the answer names it)
            (B, backup, A),
            (A, backup, A),
            (B, {**backup, "serial": "SN123456"}, "SN123456"),
            (B, without, None),
        ]
        for onto, file, named in cases:
            for route in ("/restore/preview", "/restore"):
                with self.subTest(onto=onto, route=route, named=named):
                    reply = self.send("POST", api(onto, route), file)
                    self.assertEqual((reply["serial"], reply["file-serial"]), (onto, named))

    def test_stream_shared_by_clients_and_values_move(self):
        results = {}

        def listen(name):
            results[name] = read_events(self.service, api(A, "/stream?rate=20"), 12)

        threads = [threading.Thread(target=listen, args=(n,)) for n in ("first", "second")]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for events in results.values():
            self.assertEqual(len(events), 12)
            sequences = [e["sequence"] for e in events]
            self.assertEqual(sequences, sorted(sequences))
            self.assertGreater(len({e["outputs"][0]["value"] for e in events}), 1, "the values move")
        # One poll loop: both clients saw the samples of the same polls.
        common = {e["sequence"] for e in results["first"]} & {e["sequence"] for e in results["second"]}
        self.assertGreaterEqual(len(common), 6)

    def test_short_calls_between_polls_are_no_busy_event(self):
        seen = []
        listener = threading.Thread(target=read_events, args=(self.service, api(A, "/stream?rate=50"), 100000),
                                    kwargs={"timeout": 4, "into": seen}, daemon=True)
        listener.start()
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            self.get(api(A, "/settings?family=output"))
        listener.join()
        self.assertGreater(len(seen), 20)
        self.assertEqual([e for e in seen if "busy" in e], [], "a read of a few milliseconds only delays a poll")
        self.assertEqual([e for e in seen if "outputs" not in e], [])

    def test_stream_time_is_unix_time(self):
        events = read_events(self.service, api(B, "/stream?rate=20"), 3)
        now = time.time()
        self.assertEqual(len(events), 3)
        for event in events:
            self.assertLess(abs(event["t"] - now), 60, event)
        self.assertLess(events[0]["t"], events[-1]["t"])

    def test_two_clients_writing_at_once_keep_their_frames_whole(self):
        failures = []

        def writer(name, target, values):
            for value in values:
                status, reply = self.service.json("PUT", api(A, f"/settings/{name}"), {"target": target, "value": value})
                if status != 200 or reply["value"] != value:
                    failures.append((name, value, status, reply))

        threads = [threading.Thread(target=writer, args=("out-span", "2", [1.5, 2.5, 3.5, 4.5] * 8)),
                   threading.Thread(target=writer, args=("out-average-times", "1", [1, 2, 3, 4] * 8))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])
        # Every request of the controller is answered before the next one goes out.
        last = None
        for line in self.service.trace_lines():
            if f" {A} " not in line:
                continue
            kind = line.split()[2]
            if kind == "request":
                self.assertNotEqual(last, "request", line)
            if kind in ("request", "reply"):
                last = kind

    # ---- refusals: nothing sent -------------------------------------------------------------------
    def test_refusals_send_nothing(self):
        big = "[" + ",".join(["1.0"] * 300000) + "]"
        cases = [
            # (what, method, path, body or raw bytes, extra headers, status, words in the error)
            ("bad JSON", "PUT", "/settings/out-span", b'{"target": "1", "value": ', {}, 400, "not JSON"),
            ("bad name", "PUT", "/settings/out-spam", {"target": "1", "value": 1.0}, {}, 404, "out-spam"),
            ("out of range", "PUT", "/settings/out-span", {"target": "1", "value": 12}, {}, 400, "outside 0.1 to 9.999999"),
            ("negative whole", "PUT", "/settings/out-average-times", {"target": "1", "value": -1}, {}, 400, "outside 0 to 16"),
            ("fraction for a whole number", "PUT", "/settings/out-average-times", {"target": "1", "value": 1.5}, {}, 400, "whole number"),
            ("text for a number", "PUT", "/settings/out-span", {"target": "1", "value": "1.0"}, {}, 400, "decimal number"),
            ("bad target", "PUT", "/settings/out-span", {"target": "A", "value": 1.0}, {}, 400, "\"1\" or \"2\""),
            ("no target", "PUT", "/settings/head-setup-mode", {"value": 1}, {}, 400, "\"A\" or \"B\""),
            ("target on a whole-controller row", "PUT", "/settings/cmn-sampling-cycle", {"target": "1", "value": 1}, {}, 400, "no target"),
            ("state written", "PUT", "/settings/measure-value", {"target": "1", "value": 1.0}, {}, 400, "cannot be written"),
            ("action as a setting", "PUT", "/settings/exec-mem-save", {"value": 0}, {}, 400, "is an action"),
            ("no JSON content type", "PUT", "/settings/out-span", b'{"target":"1","value":1.0}', {"Content-Type": "text/plain"}, 415, "JSON body"),
            ("form post", "POST", "/buffer/start", b"a=1", {"Content-Type": "application/x-www-form-urlencoded"}, 415, "JSON body"),
            ("foreign Origin", "PUT", "/settings/out-span", {"target": "1", "value": 1.0}, {"Origin": "http://evil.example"}, 403, "another site"),
            ("cross-site fetch", "POST", "/buffer/start", {}, {"Sec-Fetch-Site": "cross-site"}, 403, "another site"),
            ("memory outside 0 to 15", "POST", "/memory/change", {"memory": 16}, {}, 400, "0 to 15"),
            ("buffer store count", "PUT", "/buffer/config", {"buffer-store-num": 96001}, {}, 400, "outside 1 to 96000"),
            ("unknown buffer setting", "PUT", "/buffer/config", {"out-span": 1}, {}, 400, "not a buffer setting"),
            ("bad form", "GET", "/buffer/data?form=fast", None, {}, 400, "normal, binary or rapid"),
            ("bad range", "GET", "/buffer/data?from=5&to=2", None, {}, 400, "range"),
            ("limit value", "PUT", "/limits/buffer-upper-limit1-data", {"first": 1, "values": [1000.0]}, {}, 400, "-999.999999 to 999.999999"),
            ("stream rate", "GET", "/stream?rate=1000", None, {}, 400, "'rate'"),
            ("restore of a file that is not a backup", "POST", "/restore", {"format": "other", "settings": {"out-span": {"1": 99}}}, {}, 400, "not a backup"),
            ("unknown route", "GET", "/nothing", None, {}, 404, "no such route"),
            ("wrong method", "DELETE", "/memory", None, {}, 405, "not served"),
        ]
        for what, method, tail, body, headers, status, words in cases:
            with self.subTest(what):
                before = len(self.service.requests_sent())
                raw = body if isinstance(body, bytes) else None
                got, _, text = self.service.request(method, api(A, tail), body=None if raw is not None else body, raw=raw,
                                                    headers={"Content-Type": "application/json", **headers} if body is not None else headers)
                self.assertEqual(got, status, text)
                reply = json.loads(text)
                self.assertIn(words, reply["error"])
                for key in ("operation", "export", "result", "result-number", "controller-code"):
                    self.assertIn(key, reply)
                self.assertEqual(len(self.service.requests_sent()), before, "nothing is sent")
        status, reply = self.service.json("GET", api("SIM00077", "/measurement"))
        self.assertEqual((status, reply["detail"]), (404, "no controller SIM00077 is served"))
        # The file is checked whole: every problem named, nothing written.
        status, reply = self.service.json("POST", api(A, "/restore/preview"),
                                          {"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"1": 99, "3": 1.0}, "measure-value": {"1": 0}}})
        self.assertEqual(status, 400)
        self.assertEqual(len(reply["problems"]), 3, reply["problems"])
        # A body beyond the size limit.
        before = len(self.service.requests_sent())
        status, _, _ = self.service.request("POST", api(A, "/restore"), raw=big.encode(), headers={"Content-Type": "application/json"})
        self.assertEqual(status, 413)
        self.assertEqual(len(self.service.requests_sent()), before)

    def test_foreign_host_refused_on_every_request(self):
        for method, tail, body in [("GET", "", None), ("GET", "/measurement", None), ("PUT", "/settings/out-span", {"target": "1", "value": 1.0})]:
            for host in ("evil.example", f"evil.example:{self.service.port}", "127.0.0.1:1", ""):
                with self.subTest(host=host, tail=tail):
                    before = len(self.service.requests_sent())
                    status, _, text = self.service.request(method, api(A, tail), body=body, host=host)
                    self.assertIn(status, (400, 403), text)
                    self.assertEqual(len(self.service.requests_sent()), before)
        status, _, _ = self.service.request("GET", "/", host=f"evil.example:{self.service.port}")
        self.assertEqual(status, 403)
        status, _, _ = self.service.request("GET", "/api/v1/controllers", host=f"localhost:{self.service.port}")
        self.assertEqual(status, 200)

    def test_security_headers(self):
        for path in ("/", "/app.js", "/api/v1/controllers", "/nothing"):
            with self.subTest(path):
                _, headers, _ = self.service.request("GET", path)
                policy = headers["content-security-policy"]
                self.assertIn("script-src 'self'", policy)
                self.assertNotIn("script-src 'self' 'unsafe-inline'", policy)
                self.assertNotIn("'unsafe-eval'", policy)
                self.assertIn("frame-ancestors 'none'", policy)
                self.assertEqual(headers["x-frame-options"], "DENY")
                self.assertEqual(headers["x-content-type-options"], "nosniff")
        status, headers, page = self.service.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertTrue(headers["content-type"].startswith("text/html"))
        self.assertNotRegex(page, r"<script>|<script [^>]*>[^<]", "no inline script")
        self.assertNotIn("style=", page)


def nested(levels):
    """Arrays within each other, levels deep."""
    return "[" * levels + "]" * levels


class HostileBodies(unittest.TestCase):
    """Bodies of arrays nested within each other on each route that reads one: at most 64 levels
    are read (the value then refused as any bad value, quoted short), more are refused as a bad
    body however deep, and the service goes on."""

    # (method, route, body with X for the nested arrays, levels of the body around X, words of
    # the refusal of the value)
    ROUTES = [
        ("PUT", "/settings/out-span", '{"target": "1", "value": X}', 1, "a decimal number is needed (0.1 to 9.999999), not [[[["),
        ("POST", "/memory/change", '{"memory": X}', 1, '"memory" must be a whole number 0 to 15, not [[[['),
        ("PUT", "/buffer/config", '{"buffer-store-num": X}', 1, "buffer-store-num: a whole number is needed (1 to 96000), not [[[["),
        ("POST", "/restore/preview", '{"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"1": X}}}', 3,
         "out-span OUT1: a decimal number is needed (0.1 to 9.999999), not [[[["),
    ]
    TOO_DEEP = "the body nests arrays and objects deeper than 64 levels"

    @classmethod
    def setUpClass(cls):
        cls.service = Service("--sim", A)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def refused(self, method, tail, raw):
        """The status and reply of a body refused with nothing sent; the service still serves."""
        before = len(self.service.requests_sent())
        status, _, text = self.service.request(method, api(A, tail), raw=raw, headers={"Content-Type": "application/json"})
        self.assertIsNone(self.service.process.poll(), "the service goes on")
        self.assertEqual(len(self.service.requests_sent()), before, "nothing is sent")
        self.assertEqual(self.service.json("GET", api(A, "/measurement"))[0], 200, "the next request is served")
        reply = json.loads(text)
        for key in ("error", "operation", "export", "result", "result-number", "controller-code", "detail"):
            self.assertIn(key, reply)
        return status, reply, text

    def test_nested_within_the_limit_too_deep_and_far_too_deep(self):
        for method, tail, body, around, words in self.ROUTES:
            for levels, expected in ((64, words), (65, self.TOO_DEEP), (100_000, self.TOO_DEEP)):
                with self.subTest(tail, levels=levels):
                    status, reply, text = self.refused(method, tail, body.replace("X", nested(levels - around)).encode())
                    self.assertEqual((status, reply["result"]), (400, "KVX7_ERR_PARAMETER"), text[:300])
                    self.assertIn(expected, "\n".join([reply["detail"], *reply.get("problems", [])]))
                    self.assertNotIn("[" * 60, text, "a value is quoted a few dozen characters at most")

    def test_a_huge_bad_value_is_quoted_short(self):
        huge = '"' + "x" * 500_000 + '"'
        for method, tail, body, _, _ in self.ROUTES:
            with self.subTest(tail):
                status, _, text = self.refused(method, tail, body.replace("X", huge).encode())
                self.assertEqual(status, 400, text[:300])
                self.assertLess(len(text), 2000)

    def test_a_huge_unknown_name_is_quoted_short(self):
        huge = "x" * 500_000
        cases = [
            ("PUT", "/buffer/config", {huge: 1}, "is not a buffer setting"),
            ("PUT", "/buffer/config", {"buffer-event-condition": {huge: 1}}, "buffer-event-condition: no output 'xxxx"),
            ("POST", "/restore/preview", {"format": "kvx7ctl-backup", "version": 1, "settings": {huge: 1}}, "not a backup"),
            ("POST", "/restore/preview", {"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {huge: 1.0}}}, "not a backup"),
        ]
        for method, tail, body, words in cases:
            with self.subTest(tail, body=str(body)[:60]):
                status, reply, text = self.refused(method, tail, json.dumps(body).encode())
                self.assertEqual(status, 400, text[:300])
                self.assertIn(words, reply["error"])
                self.assertLess(len(text), 2000)

    def test_bytes_that_are_not_utf8_are_bad_input(self):
        status, reply, _ = self.refused("PUT", "/settings/out-span", b'{"target": "1", "value": "\xff"}')
        self.assertEqual(status, 400)
        self.assertIn("the body is not JSON", reply["detail"])
        status, reply = self.service.json("GET", api(A, "/settings/out-span?target=%FF"))
        self.assertEqual(status, 400, reply)
        self.assertIn('out-span needs a target "1" or "2", not ', reply["detail"])


class Token(unittest.TestCase):
    def test_token_required_on_every_request(self):
        service = Service("--sim", A, "--token", "s3cret-token")
        try:
            cookie = f"kvx7-token-{service.port}"
            cases = [({}, 401), ({"Authorization": "Bearer wrong"}, 401), ({"Authorization": "Bearer s3cret-token"}, 200),
                     ({"Cookie": f"{cookie}=s3cret-token"}, 200), ({"Cookie": f"{cookie}=s3cret-tokeN"}, 401),
                     # Another port's cookie, or one without a port, is not this instance's.
                     ({"Cookie": f"kvx7-token-{service.port + 1}=s3cret-token"}, 401), ({"Cookie": "kvx7-token=s3cret-token"}, 401),
                     ({"Cookie": f"x{cookie}=s3cret-token"}, 401), ({"Cookie": f"{cookie}0=s3cret-token"}, 401)]
            for headers, status in cases:
                for path in ("/", "/app.js", api(A, "/measurement")):
                    with self.subTest(headers=headers, path=path):
                        before = len(service.requests_sent())
                        got, _, _ = service.request("GET", path, headers=headers)
                        self.assertEqual(got, status)
                        if status == 401:
                            self.assertEqual(len(service.requests_sent()), before)
            got, _, _ = service.request("PUT", api(A, "/settings/out-span"), {"target": "1", "value": 2.0}, headers={"Authorization": "Bearer x"})
            self.assertEqual(got, 401)
            # The page opened with the token in its address gets it as a cookie for what follows.
            got, headers, _ = service.request("GET", "/?token=s3cret-token")
            self.assertEqual(got, 200)
            self.assertTrue(headers["set-cookie"].startswith(f"{cookie}=s3cret-token;"), headers["set-cookie"])
            self.assertIn("HttpOnly", headers["set-cookie"])
            self.assertIn("SameSite=Strict", headers["set-cookie"])
        finally:
            service.stop()

    def test_other_address_gets_a_token_made_and_printed(self):
        service = Service("--sim", A, "--listen", "0.0.0.0")
        try:
            self.assertIsNotNone(service.token, service.banner)
            self.assertGreaterEqual(len(service.token), 32)
            service.host = "127.0.0.1"
            self.assertEqual(service.request("GET", "/api/v1/controllers")[0], 401)
            self.assertEqual(service.request("GET", "/api/v1/controllers", headers={"Authorization": "Bearer " + service.token})[0], 200)
        finally:
            service.stop()


    def test_two_instances_on_one_machine_keep_their_own_cookie(self):
        first = Service("--sim", A, "--token", "first-token")
        second = Service("--sim", B, "--token", "second-token")
        try:
            # What the browser holds after opening both pages: a cookie of each, sent to both.
            got = {}
            for service, token in ((first, "first-token"), (second, "second-token")):
                _, headers, _ = service.request("GET", f"/?token={token}")
                got[service.port] = headers["set-cookie"].split(";", 1)[0]
            self.assertEqual(got, {first.port: f"kvx7-token-{first.port}=first-token", second.port: f"kvx7-token-{second.port}=second-token"})
            jar = "; ".join(got.values())
            for service, serial in ((first, A), (second, B)):
                with self.subTest(port=service.port):
                    status, body = service.json("GET", "/api/v1/controllers", headers={"Cookie": jar})
                    self.assertEqual(status, 200, body)
                    self.assertEqual([c["serial"] for c in body["controllers"]], [serial])
        finally:
            first.stop()
            second.stop()

    def test_listening_on_all_addresses_serves_and_prints_the_machine_s_own(self):
        addresses = own_addresses()
        cases = [("0.0.0.0", [a for a in addresses if ":" not in a]), ("::", addresses)]
        # Names and addresses not the machine's (DNS rebinding names one of them).
        foreign_hosts = ["evil.example"] + [a for a in ("198.51.100.7", "203.0.113.9") if a not in addresses][:1] + ["[2001:db8::99]"]
        for listen, served in cases:
            if not served:
                continue
            with self.subTest(listen=listen):
                service = Service("--sim", A, "--listen", listen)
                try:
                    self.assertRegex(service.banner, r"^kvx7-web: serving SIM00001 on http://127\.0\.0\.1:\d+/\?token=\w+\n$")
                    bearer = {"Authorization": "Bearer " + service.token}
                    port = service.port
                    for address in served:
                        named = f"[{address}]" if ":" in address else address
                        service.host = address
                        self.assertEqual(service.request("GET", "/api/v1/controllers", headers=bearer, host=f"{named}:{port}")[0], 200, address)
                        self.assertEqual(service.request("GET", "/api/v1/controllers", headers=bearer, host=f"{named}:{port + 1}")[0], 403, address)
                        for foreign in foreign_hosts:
                            status, _, _ = service.request("GET", "/", headers=bearer, host=f"{foreign}:{port}")
                            self.assertEqual(status, 403, foreign)
                    printed = service.stop_and_read_output().splitlines()
                    shown = [f"kvx7-web: also at http://{f'[{a}]' if ':' in a else a}:{port}/?token={service.token}" for a in served]
                    self.assertEqual(sorted(printed), sorted(shown))
                finally:
                    service.stop()


def own_addresses():
    """The machine's addresses that another machine reaches it at (not loopback, not IPv6
    link-local), by iproute2."""
    found = []
    for interface in json.loads(subprocess.run(["ip", "-j", "addr"], capture_output=True, text=True, check=True).stdout):
        for entry in interface.get("addr_info", []):
            address = entry.get("local", "")
            if entry.get("family") not in ("inet", "inet6") or entry.get("scope") in ("host", "link"):
                continue
            if address.startswith("127.") or address == "::1":
                continue
            found.append(address)
    return found


def settled(service, method, path, body=None, tries=10):
    """The answer of a request sent again until it succeeds, on a controller made to fail now and then."""
    for _ in range(tries):
        status, reply = service.json(method, path, body)
        if status == 200:
            return reply
    raise AssertionError(f"{method} {path} failed {tries} times: {reply}")


def record(service, serial, points):
    """A recording of points points made on the controller, sampled every 20 us, stopped by itself."""
    # A setting a request, so that a controller failing every few exchanges gets through.
    for method, tail, body in (("PUT", "/settings/cmn-sampling-cycle", {"value": 0}),
                               ("PUT", "/settings/buffer-store-num", {"value": points}),
                               ("PUT", "/settings/buffering-rate", {"value": 0}),
                               ("PUT", "/settings/buffer-self-stop", {"value": 1}),
                               ("PUT", "/settings/buffer-event-condition", {"target": "1", "value": 0}),
                               ("POST", "/buffer/start", {})):
        settled(service, method, api(serial, tail), body)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        status, reply = service.json("GET", api(serial, "/buffer/status"))
        if status == 200 and reply["stopped"] and reply["final-data-point"] == points:
            return
        time.sleep(0.05)
    raise AssertionError(f"no recording of {points} points: {reply}")


class LongFetch(unittest.TestCase):
    """A fetch that holds the line for seconds (the replies paced at the wire's rate) while a
    stream runs."""

    SERIAL = "SIM00004"

    @classmethod
    def setUpClass(cls):
        cls.service = Service("--sim", cls.SERIAL, "--sim-options", "pacing=on")
        record(cls.service, cls.SERIAL, 20000)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def test_stream_says_busy_while_a_fetch_holds_the_line(self):
        seen = []
        listener = threading.Thread(target=read_events, args=(self.service, api(self.SERIAL, "/stream?rate=10"), 100000),
                                    kwargs={"timeout": 12, "into": seen}, daemon=True)
        listener.start()
        deadline = time.monotonic() + 10
        while sum("outputs" in e for e in seen) < 3 and time.monotonic() < deadline:
            time.sleep(0.05)
        started = time.time()
        status, reply = self.service.json("GET", api(self.SERIAL, "/buffer/data?form=normal&chunk=100"))
        ended = time.time()
        self.assertEqual((status, len(reply["values"])), (200, 20000))
        self.assertGreater(ended - started, 2.2, "the fetch held the line long enough for two busy events")
        deadline = time.monotonic() + 5
        while not any("outputs" in e and e["t"] > ended for e in seen) and time.monotonic() < deadline:
            time.sleep(0.05)
        events = list(seen)
        busy = [e for e in events if "busy" in e]
        self.assertGreaterEqual(len(busy), 2, [e.get("busy", "outputs") for e in events])
        for event in busy:
            self.assertEqual(event["busy"], "buffer fetch")
            self.assertEqual(event["link"], "ok")
            self.assertNotIn("outputs", event)
            self.assertNotIn("error", event)
            self.assertTrue(started <= event["t"] <= ended, (started, event, ended))
        for earlier, later in zip(busy, busy[1:]):
            self.assertGreaterEqual(later["t"] - earlier["t"], 0.9, "at most one busy event a second")
        # Never silent for long while it lasts, and the outputs come back after it.
        during = [started] + [e["t"] for e in events if started <= e["t"] <= ended] + [ended]
        self.assertLess(max(b - a for a, b in zip(during, during[1:])), 1.6, during)
        self.assertTrue(any("outputs" in e and e["t"] > ended for e in events), "the outputs come back after the fetch")
        sequences = [e["sequence"] for e in events]
        self.assertEqual(sequences, sorted(set(sequences)))

    def test_stream_says_busy_while_many_clients_keep_the_line(self):
        """Six clients reading one after another leave the poll loop no turn for seconds."""
        seen = []
        listener = threading.Thread(target=read_events, args=(self.service, api(self.SERIAL, "/stream?rate=10"), 100000),
                                    kwargs={"timeout": 5, "into": seen}, daemon=True)
        listener.start()
        deadline = time.monotonic() + 5
        while not seen and time.monotonic() < deadline:
            time.sleep(0.05)
        started = time.time()
        stop = time.monotonic() + 3

        def reader():
            while time.monotonic() < stop:
                self.service.json("GET", api(self.SERIAL, "/settings?family=output"))

        readers = [threading.Thread(target=reader) for _ in range(6)]
        for thread in readers:
            thread.start()
        for thread in readers:
            thread.join()
        ended = time.time()
        listener.join()
        times = [started] + [e["t"] for e in seen if started <= e["t"] <= ended] + [ended]
        self.assertLess(max(b - a for a, b in zip(times, times[1:])), 1.6, [e.get("busy", "outputs") for e in seen])
        for event in seen:
            if "busy" in event:
                self.assertEqual(event["busy"], "get settings output")


def data_requests(service, serial, since=0):
    """The buffer data requests (normal, binary or rapid) sent since the index given of the requests sent."""
    return [line for line in service.requests_sent(serial)[since:] if any(f"#{code}" in line for code in ("RLA", "RLB", "RLC"))]


class FetchFailing(unittest.TestCase):
    """Fetches from controllers that refuse or fall silent now and then (every 20th exchange)."""

    POINTS = 3000
    CHUNK = 100

    def full_fetch(self, service, serial):
        """Every point recorded, fetched in pieces each sent again until it succeeds."""
        values = []
        for first in range(1, self.POINTS + 1, 500):
            piece = settled(service, "GET", api(serial, f"/buffer/data?form=normal&chunk={self.CHUNK}&from={first}&to={first + 499}"))
            values += piece["values"]
        return values

    def test_a_failed_fetch_returns_what_it_read(self):
        cases = [
            # (fault, status, result)
            ("error", 502, "KVX7_ERR_CONTROLLER"),
            ("silent", 504, "KVX7_ERR_COMMUNICATION"),
        ]
        for fault, status, result in cases:
            with self.subTest(fault=fault):
                serial = "SIM00005"
                service = Service("--sim", serial, "--sim-options", f"faults={fault}:every=20:silent=1", "--timeout", "200")
                try:
                    record(service, serial, self.POINTS)
                    full = self.full_fetch(service, serial)
                    self.assertEqual(len(full), self.POINTS)
                    partial = 0
                    for _ in range(12):
                        before = len(service.requests_sent(serial))
                        got, reply = service.json("GET", api(serial, f"/buffer/data?form=normal&chunk={self.CHUNK}"))
                        if got == 200:
                            self.assertEqual(reply["values"], full)  # no exchange of this one failed
                            continue
                        self.assertEqual((got, reply["result"]), (status, result), reply)
                        # Nothing after the failed request: the chunks before the last one sent were read.
                        sent = len(data_requests(service, serial, before))
                        points = max(sent - 1, 0) * self.CHUNK
                        read = reply["read"]
                        self.assertEqual((read["points"], len(read["values"])), (points, points), reply["operation"])
                        self.assertEqual((read["from"], read["to"]), (1, points) if points else (None, None))
                        self.assertEqual(read["values"], full[:points])
                        if sent:
                            self.assertEqual(reply["operation"], f"buffer fetch OUT1 points {points + 1} to {points + self.CHUNK}")
                        partial += points > 0
                        if partial >= 2:
                            break
                    self.assertGreaterEqual(partial, 2, "fetches failed part way")
                finally:
                    service.stop()

    def test_retries_carry_a_fetch_through_a_silent_controller(self):
        serial = "SIM00006"
        service = Service("--sim", serial, "--sim-options", "faults=silent:every=20:silent=1", "--timeout", "200", "--retries", "2")
        try:
            record(service, serial, self.POINTS)
            fetches = []
            for _ in range(2):
                before = len(service.requests_sent(serial))
                status, reply = service.json("GET", api(serial, f"/buffer/data?form=normal&chunk={self.CHUNK}"))
                self.assertEqual(status, 200, reply)
                self.assertEqual((reply["from"], reply["to"], len(reply["values"])), (1, self.POINTS, self.POINTS))
                sent = data_requests(service, serial, before)
                # 30 chunks, and one sent again at each exchange left unanswered.
                self.assertGreater(len(sent), self.POINTS // self.CHUNK, "a chunk was sent again")
                fetches.append(reply["values"])
            self.assertEqual(fetches[0], fetches[1])
            # A write is never sent again: the controller may have carried it out.
            failed = 0
            for value in range(1, 41):
                before = len(service.requests_sent(serial))
                status, _ = service.json("PUT", api(serial, "/settings/cmn-off-daley"), {"value": value % 3})
                writes = [line for line in service.requests_sent(serial)[before:] if "#W" in line]
                if status != 200:
                    failed += 1
                    self.assertEqual(len(writes), 1, writes)
            self.assertGreater(failed, 0, "some write met a silent exchange")
        finally:
            service.stop()


class FailingControllers(unittest.TestCase):
    def test_error_reply_named_with_the_controller_code(self):
        service = Service("--sim", "SIM00003", "--sim-options", "faults=error:every=1")
        try:
            status, reply = service.json("GET", api("SIM00003", "/settings/out-span?target=1"))
            self.assertEqual(status, 502)
            self.assertEqual((reply["result"], reply["result-number"], reply["controller-code"], reply["export"]),
                             ("KVX7_ERR_CONTROLLER", 4, 0x7F, "KVX7_OutSpan"))
            self.assertEqual(reply["operation"], "get out-span OUT1")
            self.assertEqual(reply["meaning"], "injected fault")
        finally:
            service.stop()

    @unittest.skipIf(UNDER_WINE, "kvx7-sim serves pseudo-terminals, and the Windows driver opens virtual controllers only")
    @unittest.skipUnless(SIM and os.path.exists("/usr/bin/socat"), "needs kvx7-sim and socat")
    def test_silent_then_gone_then_back(self):
        port = SimulatedPort()
        port.start()
        service = Service("--serial", port.serial, "--timeout", "300", env={"FTD2XX_PORTS": port.ports})
        serial = port.serial
        try:
            self.assertEqual(service.json("GET", api(serial, "/measurement"))[0], 200)
            # Silent: the simulator stopped; the API says so, and the list shows it.
            port.pause()
            status, reply = service.json("GET", api(serial, "/measurement"))
            self.assertEqual((status, reply["result"]), (504, "KVX7_ERR_COMMUNICATION"))
            self.assertEqual(service.json("GET", "/api/v1/controllers")[1]["controllers"][0]["link"], "silent")
            port.resume()
            deadline = time.monotonic() + 10
            while service.json("GET", api(serial, "/measurement"))[0] != 200 and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(service.json("GET", "/api/v1/controllers")[1]["controllers"][0]["link"], "ok")

            # Silent while a second client waits: A reads OUT2's span and times out, B asks for
            # OUT1's meanwhile, and the simulator goes on while B waits for its reply. OUT2's late
            # reply comes first; B must get OUT1's value all the same, and the next reads each
            # their own.
            spans = {"1": 1.25, "2": 7.5}
            for target, value in spans.items():
                status, reply = service.json("PUT", api(serial, "/settings/out-span"), {"target": target, "value": value})
                self.assertEqual((status, reply["value"]), (200, value), reply)

            def sent(unit):
                return sum(1 for line in service.requests_sent(serial) if f"#RMK{unit}" in line)

            def wait_until_sent(unit, count):
                deadline = time.monotonic() + 10
                while sent(unit) < count and time.monotonic() < deadline:
                    time.sleep(0.005)
                self.assertEqual(sent(unit), count, f"the read of unit {unit} was sent")

            answers = {}

            def read_span(target):
                answers[target] = service.json("GET", api(serial, f"/settings/out-span?target={target}"))

            first, second = sent(4), sent(3)
            port.pause()
            client_a = threading.Thread(target=read_span, args=("2",))
            client_a.start()
            wait_until_sent(4, first + 1)
            client_b = threading.Thread(target=read_span, args=("1",))
            client_b.start()
            wait_until_sent(3, second + 1)
            port.resume()
            client_a.join(20)
            client_b.join(20)
            self.assertEqual((answers["2"][0], answers["2"][1]["result"]), (504, "KVX7_ERR_COMMUNICATION"))
            self.assertEqual((answers["1"][0], answers["1"][1].get("value")), (200, spans["1"]), answers["1"][1])
            for target, value in (("2", spans["2"]), ("1", spans["1"])):
                status, reply = service.json("GET", api(serial, f"/settings/out-span?target={target}"))
                self.assertEqual((status, reply.get("value")), (200, value), reply)

            # Gone: the port vanishes while a stream runs; the stream says so and resumes.
            seen = []
            done = threading.Event()

            def listen():
                read_events(service, api(serial, "/stream?rate=10"), 400, timeout=40, into=seen)
                done.set()

            listener = threading.Thread(target=listen, daemon=True)
            listener.start()
            time.sleep(1.0)
            port.end()
            deadline = time.monotonic() + 15
            while not any(e["link"] == "gone" for e in seen) and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertTrue(any(e["link"] == "gone" for e in seen), seen[-3:])
            status, reply = service.json("GET", api(serial, "/measurement"))
            self.assertEqual(status, 503, reply)
            port.start()
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                last_gone = max((i for i, e in enumerate(seen) if e["link"] != "ok"), default=-1)
                if any("outputs" in e for e in seen[last_gone + 1:]):
                    break
                time.sleep(0.1)
            last_gone = max(i for i, e in enumerate(seen) if e["link"] != "ok")
            self.assertTrue(any("outputs" in e for e in seen[last_gone + 1:]), "the stream resumes when the controller is back")
            self.assertEqual(service.json("GET", api(serial, "/measurement"))[0], 200)
        finally:
            service.stop()
            port.end()


class Console(unittest.TestCase):
    """What a person does with the program at the console."""

    def test_stop_requests_end_it_cleanly_while_a_page_streams_and_a_fetch_runs(self):
        """A stop lets the request in flight finish (a fetch of seconds, its replies paced at the
        wire's rate), ends the stream and exits with 0; a program ended at once cuts the fetch."""
        # SIGINT is Ctrl-C at a Linux terminal, and under wine the console's Ctrl-C event.
        stops = [signal.SIGINT] if UNDER_WINE else [signal.SIGINT, signal.SIGTERM]
        points = 8000
        for stop in stops:
            with self.subTest(signal=stop.name):
                service = Service("--sim", A, "--sim-options", "pacing=on")
                try:
                    record(service, A, points)
                    stream = http.client.HTTPConnection(service.host, service.port, timeout=15)
                    stream.putrequest("GET", api(A, "/stream?rate=10"), skip_host=True)
                    stream.putheader("Host", service.address)
                    stream.endheaders()
                    response = stream.getresponse()
                    self.assertEqual(response.status, 200)
                    while not response.fp.readline().startswith(b"data: "):
                        pass
                    fetched = {}

                    def fetch():
                        try:
                            fetched["answer"] = service.json("GET", api(A, "/buffer/data?form=normal&chunk=100"))
                        except (OSError, http.client.HTTPException) as error:
                            fetched["answer"] = (None, repr(error))

                    before = len(data_requests(service, A))
                    fetcher = threading.Thread(target=fetch)
                    fetcher.start()
                    deadline = time.monotonic() + 10
                    while len(data_requests(service, A)) < before + 3 and time.monotonic() < deadline:
                        time.sleep(0.01)
                    service.process.send_signal(stop)
                    fetcher.join(30)
                    status, reply = fetched["answer"]
                    self.assertEqual(status, 200, reply)
                    self.assertEqual(len(reply["values"]), points)
                    self.assertEqual(service.process.wait(timeout=15), 0, "".join(service.errors))
                    # The stream ends with the program: the rest reads to the end at once.
                    deadline = time.monotonic() + 10
                    while response.fp.readline() and time.monotonic() < deadline:
                        pass
                    self.assertLess(time.monotonic(), deadline, "the stream ended")
                    stream.close()
                finally:
                    service.stop()

    def fake_browser(self):
        """A folder holding an xdg-open that writes the address it is given into opened.txt
        beside it (under wine the shell hands the address to xdg-open through winebrowser)."""
        folder = tempfile.mkdtemp(prefix="kvx7-web-browser-")
        with open(os.path.join(folder, "xdg-open"), "w", encoding="utf-8") as script:
            script.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> {folder}/opened.txt\n")
        os.chmod(os.path.join(folder, "xdg-open"), 0o755)
        return folder, os.path.join(folder, "opened.txt")

    def test_open_shows_the_served_page_in_the_default_browser(self):
        folder, opened = self.fake_browser()
        path = {"PATH": folder + os.pathsep + os.environ.get("PATH", "")}
        cases = [
            # (arguments, whether the address carries the access token)
            (["--open"], False),
            (["--open", "--listen", "0.0.0.0"], True),
            (["--open", "--token", "madeByHand42"], True),
        ]
        for arguments, token in cases:
            with self.subTest(arguments=arguments):
                if os.path.exists(opened):
                    os.remove(opened)
                service = Service("--sim", A, *arguments, env=path)
                try:
                    deadline = time.monotonic() + 20
                    while not os.path.exists(opened) and time.monotonic() < deadline:
                        time.sleep(0.05)
                    time.sleep(0.3)
                    with open(opened, encoding="utf-8") as file:
                        lines = file.read().splitlines()
                    shown = f"http://127.0.0.1:{service.port}/" + (f"?token={service.token}" if token else "")
                    self.assertEqual(lines, [shown], service.banner)
                    self.assertEqual(token, service.token is not None)
                    # What the browser asks for first is served: the page, and the cookie for the rest.
                    status, headers, page = service.request("GET", shown.split(str(service.port), 1)[1])
                    self.assertEqual(status, 200, page[:200])
                    self.assertIn("<!DOCTYPE html>", page)
                finally:
                    service.stop()
        # Without --open no browser is started.
        os.remove(opened)
        service = Service("--sim", A, env=path)
        try:
            self.assertEqual(service.request("GET", "/")[0], 200)
            time.sleep(2)
            self.assertFalse(os.path.exists(opened), "a browser was started without --open")
        finally:
            service.stop()

    @unittest.skipIf(UNDER_WINE, "the shell starts winebrowser, which fails later, unseen by the program")
    def test_open_without_a_browser_says_so_and_serves(self):
        empty = tempfile.mkdtemp(prefix="kvx7-web-no-browser-")
        service = Service("--sim", A, "--open", env={"PATH": empty})
        try:
            self.assertEqual(service.request("GET", "/api/v1/controllers")[0], 200)
            deadline = time.monotonic() + 10
            while not service.errors and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(service.errors, [f"kvx7-web: --open: cannot run xdg-open: No such file or directory; "
                                              f"open http://127.0.0.1:{service.port}/ yourself\n"])
        finally:
            service.stop()

    @unittest.skipUnless(UNDER_WINE, "the Linux build has the bridge (mqtt_test.py)")
    def test_mqtt_refused_on_windows_before_anything_is_served(self):
        refusal = "kvx7-web: --mqtt: the MQTT bridge is available on Linux only"
        cases = [
            # (arguments, exit code, the first words on stderr)
            (["--mqtt", "mqtt://127.0.0.1:1883"], 1, refusal),
            (["--mqtt", "mqtts://broker.example:8883/line-3", "--mqtt-qos", "0", "--mqtt-allow-set"], 1, refusal),
            (["--mqtt", "not an address"], 1, refusal),
            # Another usage error, for the exit code they share.
            (["--port", "70000"], 1, "--port: Value 70000 not in range"),
        ]
        environment = dict(os.environ)
        environment.pop("FTD2XX_VIRTUAL", None)
        for arguments, code, words in cases:
            with self.subTest(arguments=arguments):
                run = subprocess.run(command("--sim", A, "--port", "0", *arguments), capture_output=True, text=True, timeout=60,
                                     env=environment)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertTrue(run.stderr.startswith(words), run.stderr)
                self.assertEqual(run.stdout, "", "nothing is served")


if __name__ == "__main__":
    unittest.main(verbosity=2)
