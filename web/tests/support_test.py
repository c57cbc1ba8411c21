"""The tests' own harness (support.py): a service whose output is not UTF-8 must not stop the
reading of its stderr, or every later look at service.errors sees nothing new and the pipe
fills until the service blocks."""

import sys
import time
import unittest

from support import Service

# A stand-in for kvx7-web: its banner, then a line with bytes that are no UTF-8, then more.
STAND_IN = r"""
import sys, time
print("kvx7-web on http://127.0.0.1:1/", flush=True)
sys.stderr.buffer.write(b"before\n\xff\xfe not UTF-8 \xc3\n")
sys.stderr.buffer.flush()
time.sleep(0.2)
sys.stderr.buffer.write(b"after\n")
sys.stderr.buffer.flush()
time.sleep(60)
"""


def wait_for(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


class Harness(unittest.TestCase):
    def test_stderr_that_is_not_utf8_is_read_on(self):
        # The stand-in ignores the arguments the harness gives kvx7-web.
        service = Service(prefix=[sys.executable, "-c", STAND_IN])
        try:
            self.assertTrue(wait_for(lambda: "after\n" in service.errors), f"the lines after the broken one are read: {service.errors}")
            self.assertEqual(service.errors[0], "before\n")
            self.assertIn("\ufffd not UTF-8", service.errors[1], "a broken byte is replaced, the rest of the line kept")
        finally:
            service.stop()


if __name__ == "__main__":
    unittest.main()
