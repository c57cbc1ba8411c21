"""The commissioning page in headless Chromium (selenium, Debian's chromium and chromedriver)
against kvx7-web serving virtual controllers, used as a person would: it loads with no
console error, the live values move, a setting changed on the page reads back through the
API, a value out of range shows the limits and sends nothing, a recording is made, fetched
and plotted with all its points, a restore preview lists the differences, and a failure is
logged with its operation. Screenshots of each screen go to KVX7_WEB_SCREENSHOTS."""

import contextlib
import json
import os
import re
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.chrome.service import Service as DriverService
from selenium.common.exceptions import StaleElementReferenceException, TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

from support import Service, api

SHOTS = os.environ.get("KVX7_WEB_SCREENSHOTS", tempfile.mkdtemp(prefix="kvx7-web-shots-"))
A = "SIM00001"
B = "SIM00002"
FAILING = "SIM00003"
GREY_VALUE = re.compile(r"^rgba?\(154, 165, 177(, 1)?\)$")  # the greyed value of style.css's .stale


def browser(width=1280, height=800):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", f"--window-size={width},{height}",
                     "--disable-extensions", "--no-first-run", "--disable-background-networking", "--disable-component-update"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=DriverService(executable_path="/usr/bin/chromedriver"), options=options)


# One browser for the tests that need no other size: its first window is the Page tests'; the
# others open tabs of their own and close them.
_shared = []


def shared_browser():
    if not _shared:
        _shared.append(browser())
    return _shared[0]


@contextlib.contextmanager
def own_tab():
    """A tab of the shared browser for one test, closed after it, the browser back on its first."""
    driver = shared_browser()
    home = driver.current_window_handle
    driver.switch_to.new_window("tab")
    try:
        yield driver
    finally:
        driver.close()
        driver.switch_to.window(home)


def tearDownModule():
    for driver in _shared:
        driver.quit()


def write_json(value, name):
    path = os.path.join(tempfile.mkdtemp(prefix="kvx7-web-file-"), name)
    with open(path, "w", encoding="utf-8") as file:
        json.dump(value, file)
    return path


def values_move(driver, deadline_s=15):
    """Whether OUT1's value on the page changes within the deadline."""
    first = driver.find_element(By.ID, "out1-value").text
    deadline = time.monotonic() + deadline_s
    while time.monotonic() < deadline:
        now = driver.find_element(By.ID, "out1-value").text
        if now not in ("", "–") and first not in ("", "–") and now != first:
            return True
        if first in ("", "–"):
            first = now
        time.sleep(0.1)
    return False


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.service = Service(env={"FTD2XX_VIRTUAL": f"{A},SIM00002,{FAILING}:faults=error:every=1"})
        cls.driver = shared_browser()
        cls.window = cls.driver.current_window_handle
        # The page redraws a table when its data comes: an element a condition looked up may be
        # replaced before it is read, and the next poll looks it up again.
        cls.wait = WebDriverWait(cls.driver, 30, ignored_exceptions=(StaleElementReferenceException,))
        cls.driver.get_log("browser")  # what other tests' tabs logged is theirs
        cls.driver.get(f"http://{cls.service.address}/")
        cls.wait.until(lambda d: d.find_element(By.ID, "out1-value").text not in ("", "–"))

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.driver.switch_to.window(self.window)
        # Each test starts on the first controller, whatever the one before left.
        if Select(self.by("controller")).first_selected_option.get_attribute("value") != A:
            Select(self.by("controller")).select_by_value(A)

    def shot(self, name, driver=None):
        (driver or self.driver).save_screenshot(os.path.join(SHOTS, f"{name}.png"))

    def by(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def tab(self, screen):
        self.driver.find_element(By.CSS_SELECTOR, f'.tab[data-screen="{screen}"]').click()

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def test_1_loads_without_console_error_and_live_values_move(self):
        self.assertEqual(self.console_errors(), [])
        self.assertEqual(Select(self.by("controller")).first_selected_option.get_attribute("value"), A)
        seen = set()
        deadline = time.monotonic() + 10
        while len(seen) < 3 and time.monotonic() < deadline:
            seen.add((self.by("out1-value").text, self.by("out2-value").text))
            time.sleep(0.15)
        self.assertGreaterEqual(len(seen), 3, "the live values move")
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#live-chart canvas"))
        self.assertEqual(self.by("link").text, "ok")
        time.sleep(1.0)  # a second of the rolling chart
        self.shot("live")
        tablet = browser(800, 1280)
        try:
            tablet.get(f"http://{self.service.address}/")
            WebDriverWait(tablet, 30).until(lambda d: d.find_element(By.ID, "out1-value").text not in ("", "–"))
            time.sleep(1.0)
            self.shot("live-tablet", tablet)
        finally:
            tablet.quit()

    def setting_input(self, name, target):
        return self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, f'#settings-body input[data-name="{name}"][data-target="{target}"]'))

    def test_2_setting_changed_on_the_page_reads_back_through_the_api(self):
        self.tab("settings")
        Select(self.by("family")).select_by_value("output")
        field = self.setting_input("out-span", "1")
        field.clear()
        field.send_keys("2.75")
        self.assertIn("changed", field.get_attribute("class"))
        self.assertIn("1 changed", self.by("settings-pending").text)
        self.by("settings-apply").click()
        self.wait.until(lambda d: "controller keeps 2.750000" in field.find_element(By.XPATH, "following-sibling::span").text)
        self.assertNotIn("changed", field.get_attribute("class"))
        status, reply = self.service.json("GET", api(A, "/settings/out-span?target=1"))
        self.assertEqual((status, reply["value"]), (200, 2.75))
        self.shot("settings")

    def test_3_value_out_of_range_shows_the_limits_and_sends_nothing(self):
        self.tab("settings")
        Select(self.by("family")).select_by_value("output")
        field = self.setting_input("out-cut-off-cycle", "2")
        before = len(self.service.requests_sent(A))
        field.clear()
        field.send_keys("11")
        note = field.find_element(By.XPATH, "following-sibling::span")
        self.assertIn("outside 0 to 10", note.text)
        self.assertIn("invalid", field.get_attribute("class"))
        self.by("settings-apply").click()
        self.wait.until(lambda d: "not sent" in note.text)
        time.sleep(0.3)
        # The live stream polls on; nothing but its measurements went out.
        sent = self.service.requests_sent(A)[before:]
        self.assertEqual([line for line in sent if "WCO" in line], [])
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", field)
        self.shot("settings-out-of-range")
        status, reply = self.service.json("GET", api(A, "/settings/out-cut-off-cycle?target=2"))
        self.assertNotEqual(reply["value"], 11)
        self.by("settings-reload").click()  # read again: the typed value goes

    def test_4_recording_made_fetched_and_plotted_with_all_its_points(self):
        self.tab("buffer")
        self.wait.until(lambda d: d.find_element(By.ID, "buffer-status").text != "–")
        store = self.by("cfg-buffer-store-num")
        store.clear()
        store.send_keys("20000")
        Select(self.by("cfg-buffer-self-stop")).select_by_value("1")
        self.driver.find_element(By.CSS_SELECTOR, "#buffer-config button[type=submit]").click()
        self.wait.until(lambda d: self.service.json("GET", api(A, "/settings/buffer-store-num"))[1]["value"] == 20000)
        self.by("buffer-start").click()
        WebDriverWait(self.driver, 120).until(lambda d: "stopped by itself" in d.find_element(By.ID, "buffer-status").text)
        self.shot("buffer-recorded")
        self.by("buffer-fetch").click()
        WebDriverWait(self.driver, 120).until(lambda d: d.find_element(By.ID, "buffer-chart").get_attribute("data-points") == "20000")
        self.assertIn("20000 points of OUT1", self.by("fetch-note").text)
        progress = self.by("fetch-progress")
        self.assertEqual((progress.get_attribute("value"), progress.get_attribute("max")), ("20000", "20000"))
        self.assertFalse(self.by("buffer-csv").get_attribute("hidden"))
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#buffer-chart canvas"))
        self.driver.execute_script("document.getElementById('buffer-chart').scrollIntoView({block: 'end'})")
        self.shot("buffer-plot")
        self.assertEqual(self.console_errors(), [])

    def test_5_restore_preview_lists_the_differences(self):
        status, headers, text = self.service.request("GET", api(A, "/backup"))
        self.assertEqual(status, 200)
        folder = tempfile.mkdtemp(prefix="kvx7-web-backup-")
        path = os.path.join(folder, "backup.json")
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        held = json.loads(text)["settings"]["out-span"]["2"]
        self.assertEqual(self.service.json("PUT", api(A, "/settings/out-span"), {"target": "2", "value": 4.5})[0], 200)
        self.assertEqual(self.service.json("PUT", api(A, "/settings/cmn-off-daley"), {"value": 3})[0], 200)
        self.tab("backup")
        self.by("restore-file").send_keys(path)
        self.driver.find_element(By.CSS_SELECTOR, "#restore-form button[type=submit]").click()
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#restore-body tr"))
        rows = [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")] for row in self.driver.find_elements(By.CSS_SELECTOR, "#restore-body tr")]
        self.assertIn(["out-span OUT2", "4.500000", f"{held:.6f}"], rows)
        self.assertIn(["cmn-off-daley", "3", "0"], rows)
        self.assertEqual(len(rows), 2, rows)
        self.assertIn("2 of", self.by("restore-note").text)
        self.shot("backup-preview")
        self.by("restore-apply").click()
        self.wait.until(lambda d: "2 settings written" in d.find_element(By.ID, "restore-note").text)
        self.assertEqual(self.service.json("GET", api(A, "/settings/out-span?target=2"))[1]["value"], held)

    def test_6_memories_screen(self):
        self.tab("memories")
        self.wait.until(lambda d: d.find_element(By.ID, "memory-active").text == "0")
        target = self.by("memory-target")
        target.clear()
        target.send_keys("4")
        self.driver.find_element(By.CSS_SELECTOR, "#memory-change button").click()
        self.wait.until(lambda d: d.find_element(By.ID, "memory-active").text == "4")
        self.assertEqual(self.service.json("GET", api(A, "/memory"))[1]["active"], 4)
        self.shot("memories")
        target.clear()
        target.send_keys("0")
        self.driver.find_element(By.CSS_SELECTOR, "#memory-change button").click()
        self.wait.until(lambda d: d.find_element(By.ID, "memory-active").text == "0")

    def test_7_failure_logged_with_its_operation(self):
        Select(self.by("controller")).select_by_value(FAILING)
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#log li"))
        entries = [item.text for item in self.driver.find_elements(By.CSS_SELECTOR, "#log li")]
        self.assertTrue(any("KVX7_ERR_CONTROLLER (4), controller code 0x7F" in entry and "injected fault" in entry for entry in entries), entries)
        # A failed poll of the stream, its error's text as the stream gives it (not the bare status).
        def measure_entry(d):
            return next((item for item in d.find_elements(By.CSS_SELECTOR, "#log > li")
                         if item.find_element(By.CSS_SELECTOR, ".operation").text == "measure"), None)
        measure = self.wait.until(measure_entry)
        self.assertTrue(measure.is_displayed())
        self.assertIn("measure: KVX7_GetOutAll: KVX7_ERR_CONTROLLER (4), controller code 0x7F", measure.text)
        self.assertNotIn("HTTP 503", measure.text)
        self.shot("log")
        Select(self.by("controller")).select_by_value(A)

    def preview(self, path):
        self.tab("backup")
        self.by("restore-file").clear()
        self.by("restore-file").send_keys(path)
        self.driver.find_element(By.CSS_SELECTOR, "#restore-form button[type=submit]").click()

    def test_8a_csv_link_and_write_button_hidden_until_they_apply(self):
        self.tab("buffer")
        self.wait.until(lambda d: d.find_element(By.ID, "buffer-status").text != "–")
        self.assertFalse(self.by("buffer-csv").is_displayed(), "no CSV before a fetch")
        self.tab("backup")
        self.assertFalse(self.by("restore-apply").is_displayed(), "no write button before a preview")
        self.assertFalse(self.by("restore-table").is_displayed())
        self.shot("backup-before-preview")

    def test_8b_refused_file_after_a_preview_shows_nothing_of_the_previous(self):
        status, _, text = self.service.request("GET", api(A, "/backup"))
        self.assertEqual(status, 200)
        good = write_json(json.loads(text), "good.json")
        self.assertEqual(self.service.json("PUT", api(A, "/settings/out-span"), {"target": "1", "value": 5.25})[0], 200)
        self.preview(good)
        self.wait.until(lambda d: d.find_element(By.ID, "restore-apply").is_displayed())
        self.assertIn("1 of", self.by("restore-note").text)
        refused = write_json({"format": "something else", "version": 7, "settings": {}}, "refused.json")
        self.preview(refused)
        problems = self.wait.until(lambda d: [li.text for li in d.find_elements(By.CSS_SELECTOR, "#restore-problems li")])
        self.assertTrue(self.by("restore-problems").is_displayed())
        self.assertEqual(len(problems), 2, problems)
        self.assertTrue(any('"format"' in problem for problem in problems), problems)
        self.assertTrue(any('"version"' in problem for problem in problems), problems)
        self.assertFalse(self.by("restore-apply").is_displayed(), "the write button of the earlier file is gone")
        self.assertFalse(self.by("restore-table").is_displayed(), "the differences of the earlier file are gone")
        note = self.by("restore-note").text
        self.assertNotIn("differ", note)
        self.assertIn("refused.json", note)
        self.shot("backup-refused")
        # The log lists the problems as well.
        entries = [item.text for item in self.driver.find_elements(By.CSS_SELECTOR, "#log > li")]
        self.assertTrue(any('"version"' in entry for entry in entries), entries)
        # Nothing of the earlier file was written.
        self.assertEqual(self.service.json("GET", api(A, "/settings/out-span?target=1"))[1]["value"], 5.25)

    def test_8c_backup_of_another_controller_warns_naming_both(self):
        self.assertEqual(self.service.json("PUT", api(B, "/settings/cmn-off-daley"), {"value": 2})[0], 200)
        self.assertEqual(self.service.json("PUT", api(A, "/settings/cmn-off-daley"), {"value": 1})[0], 200)
        status, _, text = self.service.request("GET", api(B, "/backup"))
        self.assertEqual(status, 200)
        other = write_json(json.loads(text), "other.json")
        self.preview(other)
        self.wait.until(lambda d: d.find_element(By.ID, "restore-apply").is_displayed())
        warning = self.by("restore-warning")
        self.assertTrue(warning.is_displayed())
        self.assertIn(B, warning.text)
        self.assertIn(A, warning.text)
        self.assertLess(warning.location["y"], self.by("restore-apply").location["y"], "the warning comes before the write button")
        self.shot("backup-other-serial")
        # A backup of this controller itself warns of nothing.
        status, _, text = self.service.request("GET", api(A, "/backup"))
        self.preview(write_json(json.loads(text), "own.json"))
        self.wait.until(lambda d: "0 of" in d.find_element(By.ID, "restore-note").text)
        self.assertFalse(self.by("restore-warning").is_displayed())

    def record_and_fetch(self, points):
        self.tab("buffer")
        self.wait.until(lambda d: d.find_element(By.ID, "buffer-status").text != "–")
        store = self.by("cfg-buffer-store-num")
        store.clear()
        store.send_keys(str(points))
        Select(self.by("cfg-buffer-self-stop")).select_by_value("1")
        self.driver.find_element(By.CSS_SELECTOR, "#buffer-config button[type=submit]").click()
        self.wait.until(lambda d: self.service.json("GET", api(A, "/settings/buffer-store-num"))[1]["value"] == points)
        self.by("buffer-start").click()
        WebDriverWait(self.driver, 60).until(lambda d: "stopped by itself" in d.find_element(By.ID, "buffer-status").text)
        self.by("buffer-fetch").click()
        WebDriverWait(self.driver, 60).until(lambda d: d.find_element(By.ID, "buffer-chart").get_attribute("data-points") == str(points))
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#buffer-chart canvas"))

    def test_8d_switching_controllers_keeps_nothing_of_the_other(self):
        self.record_and_fetch(300)
        self.assertTrue(self.by("buffer-csv").is_displayed())
        self.tab("settings")
        Select(self.by("family")).select_by_value("output")
        field = self.setting_input("out-span", "1")
        field.clear()
        field.send_keys("3.5")
        self.tab("buffer")
        Select(self.by("controller")).select_by_value(B)
        self.wait.until(lambda d: d.find_element(By.ID, "buffer-status").text != "–")
        chart = self.by("buffer-chart")
        self.assertEqual([canvas for canvas in chart.find_elements(By.TAG_NAME, "canvas") if canvas.is_displayed()], [])
        self.assertIsNone(chart.get_attribute("data-points"))
        self.assertEqual(self.by("fetch-note").text, "")
        self.assertFalse(self.by("buffer-csv").is_displayed())
        self.shot("buffer-after-switch")
        # The typed, unapplied value stays with the controller it was typed for, and the page says so.
        note = self.by("drafts-note")
        self.assertTrue(note.is_displayed())
        self.assertIn(A, note.text)
        self.tab("settings")
        other = self.setting_input("out-span", "1")
        self.assertNotIn("changed", other.get_attribute("class"))
        self.assertEqual(float(other.get_attribute("value")), self.service.json("GET", api(B, "/settings/out-span?target=1"))[1]["value"])
        self.shot("settings-after-switch")
        Select(self.by("controller")).select_by_value(A)
        self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, '#settings-body input[data-name="out-span"][data-target="1"]').get_attribute("value") == "3.5")
        field = self.setting_input("out-span", "1")
        self.assertIn("changed", field.get_attribute("class"))
        self.assertIn("1 changed", self.by("settings-pending").text)
        self.assertNotEqual(self.service.json("GET", api(A, "/settings/out-span?target=1"))[1]["value"], 3.5, "nothing was sent")
        self.by("settings-reload").click()
        self.wait.until(lambda d: "changed" not in self.setting_input("out-span", "1").get_attribute("class"))

    def test_8e_recording_plot_zooms_by_dragging_and_shows_six_decimals(self):
        self.record_and_fetch(400)
        chart = self.by("buffer-chart")
        self.assertEqual(chart.get_attribute("data-range"), "1 400")
        canvas = [c for c in chart.find_elements(By.TAG_NAME, "canvas") if c.is_displayed()][0]
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", chart)
        width = canvas.size["width"]
        ActionChains(self.driver).move_to_element_with_offset(canvas, int(-width * 0.2), 0).click_and_hold() \
            .move_by_offset(int(width * 0.3), 0).release().perform()
        self.wait.until(lambda d: chart.get_attribute("data-range") != "1 400")
        start, end = map(int, chart.get_attribute("data-range").split())
        self.assertGreater(start, 1)
        self.assertLess(end, 400)
        ActionChains(self.driver).move_to_element_with_offset(canvas, 0, 0).perform()
        legend = self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#buffer-chart .dygraph-legend").text)
        self.assertRegex(legend, r"value: -?\d+\.\d{6}(?!\d)")
        self.shot("buffer-zoomed")
        ActionChains(self.driver).double_click(canvas).perform()
        self.wait.until(lambda d: chart.get_attribute("data-range") == "1 400")

    def test_8f_named_row_is_a_choice_of_its_names(self):
        names = {row["name"]: row for row in self.service.json("GET", "/api/v1/catalogue")[1]["entries"]}
        self.assertIn("values", names["out-average-times"], "the service's catalogue names the values (GET catalogue's values)")
        self.tab("settings")
        Select(self.by("family")).select_by_value("output")
        field = self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, '#settings-body select[data-name="out-average-times"][data-target="1"]'))
        self.assertTrue(field.is_displayed())
        texts = [option.text for option in Select(field).options]
        self.assertEqual(texts[0], "0 1 sample")
        self.assertEqual(texts[3], "3 8 samples")
        self.assertEqual(texts[-1], "16 65536 samples")
        self.assertEqual(len(texts), 17)
        # A row the catalogue does not name stays a box for a number.
        self.assertEqual(self.setting_input("out-cut-off-cycle", "1").tag_name, "input")
        Select(field).select_by_value("3")
        self.by("settings-apply").click()
        self.wait.until(lambda d: "controller keeps 3 8 samples" in field.find_element(By.XPATH, "following-sibling::span").text)
        self.assertEqual(self.service.json("GET", api(A, "/settings/out-average-times?target=1"))[1]["value"], 3)
        self.shot("settings-named")

    def test_8g_enter_applies_and_a_rounded_value_says_so(self):
        self.tab("settings")
        Select(self.by("family")).select_by_value("output")
        cases = [  # row, target, typed, what the controller keeps (to the row's decimals), rounded
            ("out-cut-off-cycle", "1", "4", 4, False),
            ("out-scaling-voltage-value-a", "2", "1.23456", 1.23456, True),
            ("out-scaling-voltage-value-a", "1", "-2.5", -2.5, False),
            ("out-span", "2", "1.2500000", 1.25, False),
        ]
        for name, target, typed, kept, rounded in cases:
            with self.subTest(name=name, typed=typed):
                field = self.setting_input(name, target)
                note = field.find_element(By.XPATH, "following-sibling::span")
                field.clear()
                field.send_keys(typed)
                if rounded:
                    self.assertTrue(note.is_displayed())
                    self.assertIn("rounded", note.text)
                else:
                    self.assertNotIn("rounded", note.text)
                field.send_keys(Keys.ENTER)
                WebDriverWait(self.driver, 10).until(lambda d: "keeps" in note.text)
                held = self.service.json("GET", api(A, f"/settings/{name}?target={target}"))[1]["value"]
                self.assertAlmostEqual(held, kept, delta=0.001)
                self.assertEqual("rounded" in note.text, rounded, note.text)
                if rounded:
                    # What the controller kept, as it kept it: three decimals, not what was typed.
                    self.assertNotEqual(held, kept)
                    self.assertIn(f"keeps {held:.3f}", note.text)
                    self.assertIn(f"{held:.3f}", field.get_attribute("value"))
                    self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", field)
                    self.shot("settings-rounded")

    def test_8h_settings_header_and_apply_stay_in_view(self):
        self.tab("settings")
        Select(self.by("family")).select_by_value("output")
        self.setting_input("out-span", "1")
        box = self.driver.find_element(By.CSS_SELECTOR, "#screen-settings .table-wrap")
        self.driver.execute_script("window.scrollTo(0, document.body.scrollHeight); arguments[0].scrollTop = arguments[0].scrollHeight", box)
        time.sleep(0.2)
        header = self.driver.find_element(By.CSS_SELECTOR, "#settings-head th")
        apply_button = self.by("settings-apply")
        for element in (header, apply_button):
            top = self.driver.execute_script("return arguments[0].getBoundingClientRect().top", element)
            self.assertGreaterEqual(top, 0)
            self.assertLess(top, self.driver.execute_script("return window.innerHeight"))
        self.shot("settings-scrolled")
        self.driver.execute_script("window.scrollTo(0, 0); arguments[0].scrollTop = 0", box)

    def test_8i_live_time_axis_is_the_wall_clock(self):
        self.tab("live")
        self.wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#live-chart .dygraph-axis-label-x"))
        labels = self.driver.execute_script(
            "return [...document.querySelectorAll('#live-chart .dygraph-axis-label-x')].map((label) => label.textContent).filter(Boolean)")
        self.assertTrue(labels)
        for label in labels:
            self.assertRegex(label, r"^\d\d:\d\d:\d\d(\.\d{3})?$")

    def test_8j_narrow_window_has_no_sideways_scrolling(self):
        self.driver.set_window_size(390, 844)
        try:
            width = self.driver.execute_script("return window.innerWidth")
            self.assertLessEqual(width, 390)
            for screen in ("live", "settings", "memories", "buffer", "backup"):
                with self.subTest(screen=screen):
                    self.tab(screen)
                    time.sleep(0.6)
                    widths = self.driver.execute_script(
                        "const root = document.documentElement; return [root.scrollWidth, root.clientWidth]")
                    self.assertLessEqual(widths[0], 390)
                    self.assertLessEqual(widths[0], widths[1], "nothing to scroll sideways")
                    self.shot(f"narrow-{screen}")
        finally:
            self.driver.set_window_size(1280, 800)
            self.tab("live")

    def test_8k_fetch_failing_part_way_keeps_the_points_read(self):
        self.record_and_fetch(400)
        values = self.service.json("GET", api(A, "/buffer/data?out=1&form=binary&from=1&to=400"))[1]["values"]
        # The service's answer to the fetch, cut as a controller that falls silent after 150
        # points would leave it: a 504 with the points read.
        self.driver.execute_script("""
            const real = window.fetch;
            window.fetch = async (resource, options) => {
              const answer = await real(resource, options);
              if (!String(resource).includes('/buffer/data')) return answer;
              window.fetch = real;
              const whole = await answer.json();
              return new Response(JSON.stringify({
                error: 'buffer fetch: KVX7_ERR_TIMEOUT (2), the controller did not answer', operation: 'buffer fetch',
                read: { from: 1, to: 150, points: 150, values: whole.values.slice(0, 150) } }),
                { status: 504, headers: { 'Content-Type': 'application/json' } });
            };""")
        self.by("buffer-fetch").click()
        chart = self.by("buffer-chart")
        self.wait.until(lambda d: chart.get_attribute("data-points") == "150")
        note = self.by("fetch-note").text
        self.assertIn("1 to 150", note)
        self.assertIn("400", note)
        self.assertIn("failed", note)
        csv = self.by("buffer-csv")
        self.assertTrue(csv.is_displayed())
        # Downloaded as a person would: the link clicked, the file read from the download folder.
        folder = tempfile.mkdtemp(prefix="kvx7-web-download-")
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
        csv.click()
        saved = os.path.join(folder, f"{A}-out1.csv")
        WebDriverWait(self.driver, 10).until(lambda d: os.path.exists(saved))
        with open(saved, encoding="utf-8") as file:
            lines = file.read().strip().split("\n")
        self.assertEqual(lines[0], "point,value")
        self.assertEqual(len(lines), 151)
        for point in (1, 150):
            self.assertEqual(lines[point], f"{point},{values[point - 1]:.6f}")
        self.assertTrue(any("KVX7_ERR_TIMEOUT" in item.text for item in self.driver.find_elements(By.CSS_SELECTOR, "#log > li")))
        self.shot("buffer-partial")

    def test_9_repeated_failures_are_one_line_with_a_count(self):
        self.tab("live")
        Select(self.by("controller")).select_by_value(FAILING)
        try:
            self.wait.until(lambda d: any(int(item.get_attribute("data-count") or 0) >= 3 for item in d.find_elements(By.CSS_SELECTOR, "#log > li")))
            items = self.driver.find_elements(By.CSS_SELECTOR, "#log > li")
            counted = [item for item in items if int(item.get_attribute("data-count") or 0) >= 3][0]
            self.assertRegex(counted.find_element(By.CSS_SELECTOR, ".count").text, r"^×\d+$")
            self.assertTrue(counted.find_element(By.CSS_SELECTOR, ".count").is_displayed())
            texts = [item.text.split("\n", 1)[-1] for item in items]
            self.assertEqual(len(texts), len(set(texts)), texts)
            self.assertTrue(self.by("screen-live").get_attribute("class").count("stale"), "a failing controller's values are greyed")
            self.shot("log-counted")
        finally:
            Select(self.by("controller")).select_by_value(A)


class Connection(unittest.TestCase):
    """The stream lost and back: the service stopped, then started again on its port."""

    def test_lost_stream_shows_at_once_and_comes_back_on_its_own(self):
        service = Service(env={"FTD2XX_VIRTUAL": A})
        port = service.port
        with own_tab() as driver:
            try:
                driver.get(f"http://{service.address}/")
                wait = WebDriverWait(driver, 20)
                wait.until(lambda d: d.find_element(By.ID, "out1-value").text not in ("", "–"))
                banner = driver.find_element(By.ID, "connection-banner")
                self.assertFalse(banner.is_displayed())
                self.assertNotIn("stale", driver.find_element(By.ID, "screen-live").get_attribute("class"))
                service.stop()
                WebDriverWait(driver, 10).until(lambda d: banner.is_displayed())
                self.assertIn("lost", banner.text)
                self.assertIn("stale", driver.find_element(By.ID, "screen-live").get_attribute("class"))
                value = driver.find_element(By.ID, "out1-value")
                self.assertRegex(value.value_of_css_property("color"), GREY_VALUE)
                for lamp in ("out1-go", "out2-go", "out1-high", "out1-low"):
                    self.assertNotEqual(driver.find_element(By.ID, lamp).value_of_css_property("background-color"), "rgb(20, 108, 46)", lamp)
                self.assertNotEqual(driver.find_element(By.ID, "link").text, "ok")
                self.assertFalse(values_move(driver, 2), "a lost stream's values stand still")
                driver.save_screenshot(os.path.join(SHOTS, "connection-lost.png"))
                service = Service(env={"FTD2XX_VIRTUAL": A}, port=port)
                WebDriverWait(driver, 20).until(lambda d: not banner.is_displayed())
                self.assertTrue(values_move(driver), "the values are live again")
                self.assertNotIn("stale", driver.find_element(By.ID, "screen-live").get_attribute("class"))
                self.assertNotRegex(driver.find_element(By.ID, "out1-value").value_of_css_property("color"), GREY_VALUE)
                self.assertEqual(driver.find_element(By.ID, "link").text, "ok")
                driver.save_screenshot(os.path.join(SHOTS, "connection-back.png"))
            finally:
                service.stop()

    def test_stream_refused_with_401_shows_lost(self):
        service = Service("--token", "first0token0for0the0test", env={"FTD2XX_VIRTUAL": A})
        port = service.port
        with own_tab() as driver:
            try:
                driver.get(f"http://{service.address}/?token=first0token0for0the0test")
                WebDriverWait(driver, 20).until(lambda d: d.find_element(By.ID, "out1-value").text not in ("", "–"))
                banner = driver.find_element(By.ID, "connection-banner")
                self.assertFalse(banner.is_displayed())
                # The same port served again with another token: the page's cookie no longer opens the stream.
                service.stop()
                service = Service("--token", "another0token0entirely0", env={"FTD2XX_VIRTUAL": A}, port=port)
                WebDriverWait(driver, 20).until(lambda d: banner.is_displayed() and "401" in banner.text)
                self.assertIn("stale", driver.find_element(By.ID, "screen-live").get_attribute("class"))
                self.assertRegex(driver.find_element(By.ID, "out1-value").value_of_css_property("color"), GREY_VALUE)
                self.assertFalse(values_move(driver, 2))
                driver.save_screenshot(os.path.join(SHOTS, "connection-refused.png"))
            finally:
                service.stop()


class BusyLine(unittest.TestCase):
    """A fetch holding the line: the live view says so and its plot breaks there."""

    def test_live_view_says_the_line_is_busy_during_a_fetch(self):
        service = Service(env={"FTD2XX_VIRTUAL": f"{A}:pacing=on"})
        with own_tab() as driver:
            try:
                driver.get(f"http://{service.address}/")
                wait = WebDriverWait(driver, 30)
                wait.until(lambda d: d.find_element(By.ID, "out1-value").text not in ("", "–"))
                busy = driver.find_element(By.ID, "live-busy")
                self.assertFalse(busy.is_displayed())
                config = {"buffer-store-num": 40000, "buffering-rate": 0, "buffering-mode": 0, "buffering-type": 0,
                          "buffer-trigger-point": 1, "buffer-self-stop": 1}
                self.assertEqual(service.json("PUT", api(A, "/buffer/config"), config)[0], 200)
                self.assertEqual(service.json("POST", api(A, "/buffer/start"), {})[0], 200)
                WebDriverWait(driver, 60).until(lambda d: service.json("GET", api(A, "/buffer/status"))[1]["stopped"])
                # The line is free between the fetch's chunks, so the note may come and go: each time
                # it is shown is written down as it happens (its text, and whether the values were greyed).
                driver.execute_script("""
                    window.busyShown = [];
                    const note = document.getElementById('live-busy');
                    new MutationObserver(() => {
                      if (!note.hidden && getComputedStyle(note).display !== 'none') {
                        window.busyShown.push([note.textContent, document.getElementById('screen-live').classList.contains('stale')]);
                      }
                    }).observe(note, { attributes: true, childList: true, characterData: true, subtree: true });""")
                driver.find_element(By.CSS_SELECTOR, '.tab[data-screen="buffer"]').click()
                driver.find_element(By.ID, "buffer-fetch").click()
                driver.find_element(By.CSS_SELECTOR, '.tab[data-screen="live"]').click()
                WebDriverWait(driver, 30).until(lambda d: d.execute_script("return window.busyShown.length") > 0,
                                                "the live view never said the line was busy (the stream's busy events come from the service)")
                if busy.is_displayed():
                    driver.save_screenshot(os.path.join(SHOTS, "live-busy.png"))
                WebDriverWait(driver, 60).until(lambda d: d.find_element(By.ID, "buffer-chart").get_attribute("data-points") == "40000")
                shown = driver.execute_script("return window.busyShown")
                self.assertTrue(all("buffer fetch" in text for text, _ in shown), shown)
                self.assertTrue(all(greyed for _, greyed in shown), shown)
                WebDriverWait(driver, 10).until(lambda d: not busy.is_displayed())
                self.assertTrue(values_move(driver), "live again after the fetch")
                # The line of the plot is broken where the fetch held the line.
                self.assertTrue(driver.execute_script("return document.getElementById('live-chart').dataset.gaps !== undefined"))
            finally:
                service.stop()


class ManyTabs(unittest.TestCase):
    """Ten tabs of the page in one browser, each with live values."""

    def test_ten_tabs_each_show_live_values(self):
        driver = shared_browser()
        home = driver.current_window_handle
        service = Service(env={"FTD2XX_VIRTUAL": f"{A},{B}"})
        tabs = []
        try:
            # A tab that cannot load must not hold the test up for the driver's five minutes.
            driver.set_page_load_timeout(20)
            for _ in range(10):
                driver.switch_to.new_window("tab")
                tabs.append(driver.current_window_handle)
                try:
                    driver.execute_script("location.href = arguments[0]", f"http://{service.address}/")
                except TimeoutException:
                    pass  # seen below: the tab shows no live values
            for number, handle in enumerate(tabs, 1):
                with self.subTest(tab=number):
                    driver.switch_to.window(handle)
                    self.assertTrue(values_move(driver, 20), f"tab {number} shows live values")
                    self.assertFalse(driver.find_element(By.ID, "connection-banner").is_displayed())
            driver.save_screenshot(os.path.join(SHOTS, "tab-10.png"))
            # A tab on another controller gets its own values while the others go on.
            driver.switch_to.window(tabs[4])
            Select(driver.find_element(By.ID, "controller")).select_by_value(B)
            self.assertTrue(values_move(driver, 20), "the tab on the other controller")
            driver.switch_to.window(tabs[0])
            self.assertTrue(values_move(driver, 20), "a tab on the first controller")
            # The tab leading the streams closes: another takes over.
            driver.close()
            tabs.pop(0)
            for number, handle in enumerate(tabs, 2):
                with self.subTest(after_close=number):
                    driver.switch_to.window(handle)
                    self.assertTrue(values_move(driver, 20), f"tab {number} after the first closed")
        finally:
            for handle in tabs:
                driver.switch_to.window(handle)
                driver.close()
            driver.switch_to.window(home)
            driver.set_page_load_timeout(300)
            service.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
