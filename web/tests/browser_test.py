"""The commissioning page in headless Chromium (selenium, Debian's chromium and chromedriver)
against kvx7-web serving virtual controllers, used as a person would: it loads with no
console error, the live values move, a setting changed on the page reads back through the
API, a value out of range shows the limits and sends nothing, a recording is made, fetched
and plotted with all its points, a restore preview lists the differences, and a failure is
logged with its operation. Screenshots of each screen go to KVX7_WEB_SCREENSHOTS."""

import json
import os
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as DriverService
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

from support import Service, api

SHOTS = os.environ.get("KVX7_WEB_SCREENSHOTS", tempfile.mkdtemp(prefix="kvx7-web-shots-"))
A = "SIM00001"
FAILING = "SIM00003"


def browser(width=1280, height=800):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", f"--window-size={width},{height}",
                     "--disable-extensions", "--no-first-run", "--disable-background-networking", "--disable-component-update"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=DriverService(executable_path="/usr/bin/chromedriver"), options=options)


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(SHOTS, exist_ok=True)
        cls.service = Service(env={"FTD2XX_VIRTUAL": f"{A},SIM00002,{FAILING}:faults=error:every=1"})
        cls.driver = browser()
        cls.wait = WebDriverWait(cls.driver, 30)
        cls.driver.get(f"http://{cls.service.address}/")
        cls.wait.until(lambda d: d.find_element(By.ID, "out1-value").text not in ("", "–"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.service.stop()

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
        field = self.setting_input("out-average-times", "2")
        before = len(self.service.requests_sent(A))
        field.clear()
        field.send_keys("17")
        note = field.find_element(By.XPATH, "following-sibling::span")
        self.assertIn("outside 0 to 16", note.text)
        self.assertIn("invalid", field.get_attribute("class"))
        self.by("settings-apply").click()
        self.wait.until(lambda d: "not sent" in note.text)
        time.sleep(0.3)
        # The live stream polls on; nothing but its measurements went out.
        sent = self.service.requests_sent(A)[before:]
        self.assertEqual([line for line in sent if "WAV" in line], [])
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", field)
        self.shot("settings-out-of-range")
        status, reply = self.service.json("GET", api(A, "/settings/out-average-times?target=2"))
        self.assertNotEqual(reply["value"], 17)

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
        self.shot("log")
        Select(self.by("controller")).select_by_value(A)


if __name__ == "__main__":
    unittest.main(verbosity=2)
