"""Where the package finds the library: the file named by KVX7_LIBRARY (also after it was moved
away from the build), and a clear error naming every path tried when nothing loads. Each case
runs in a fresh interpreter, as the library is loaded once per process."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import HERE

LIBRARY = os.environ.get("KVX7_LIBRARY", "")


def run(code: str, **environment: str) -> subprocess.CompletedProcess:
    env = {key: value for key, value in os.environ.items() if key not in ("KVX7_LIBRARY", "FTD2XX_TRACE")}
    env.update(environment)
    if os.environ.get("KVX7_TEST_INSTALLED") != "1":
        env["PYTHONPATH"] = str(HERE.parent)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)


@pytest.fixture
def moved_library(tmp_path):
    """The library copied to a folder of its own, under its SONAME (it finds our driver as it
    was built to)."""
    if not LIBRARY:
        pytest.skip("KVX7_LIBRARY does not name the library to test")
    folder = tmp_path / "elsewhere"
    folder.mkdir()
    copy = folder / "libKVX7_DLL64.so.2"
    shutil.copy(os.path.realpath(LIBRARY), copy)
    return copy


def test_loads_the_file_named_by_KVX7_LIBRARY(moved_library):
    result = run(
        "import kvx7\n"
        "kvx7.virtual('LOAD1')\n"
        "print(kvx7.library_version(), kvx7.low.library_path(), [c.serial for c in kvx7.list_controllers()])",
        KVX7_LIBRARY=str(moved_library),
    )
    assert result.returncode == 0, result.stderr
    version, path, listed = result.stdout.split(" ", 2)
    assert path == str(moved_library)
    assert "'LOAD1'" in listed
    assert version.count(".") == 3


def test_a_missing_KVX7_LIBRARY_is_named_and_nothing_else_is_tried(tmp_path):
    missing = tmp_path / "nowhere" / "libKVX7_DLL64.so.2"
    result = run(
        "import kvx7\n"
        "try:\n"
        "    kvx7.list_controllers()\n"
        "except kvx7.LibraryNotFoundError as error:\n"
        "    print(error.tried)\n"
        "    print(error)\n",
        KVX7_LIBRARY=str(missing),
    )
    assert result.returncode == 0, result.stderr
    tried, message = result.stdout.splitlines()[:2]
    assert tried == repr((f"{missing} (no such file)",))
    assert str(missing) in message and "KVX7_LIBRARY" in message


def test_a_file_that_is_not_the_library_is_refused_with_the_reason(tmp_path):
    impostor = tmp_path / "libKVX7_DLL64.so.2"
    impostor.write_text("not a library\n" * 400)
    result = run(
        "import kvx7\n"
        "try:\n"
        "    kvx7.library_version()\n"
        "except kvx7.LibraryNotFoundError as error:\n"
        "    print(error)\n",
        KVX7_LIBRARY=str(impostor),
    )
    assert result.returncode == 0, result.stderr
    assert str(impostor) in result.stdout and "could not be loaded" in result.stdout
    assert "invalid ELF header" in result.stdout  # the loader's own reason


def test_a_library_without_the_exports_is_refused_naming_one():
    import _ctypes  # a shared object that loads, and is not ours

    result = run(
        "import kvx7\n"
        "try:\n"
        "    kvx7.library_version()\n"
        "except kvx7.LibraryNotFoundError as error:\n"
        "    print(error)\n",
        KVX7_LIBRARY=_ctypes.__file__,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == f"{_ctypes.__file__} is not the KVX7 library: it has no export KVX7_GetLastError"


@pytest.mark.skipif(sys.platform == "win32", reason="the system names are Linux's")
def test_nothing_loads_names_every_place_tried(tmp_path):
    result = run(
        "import ctypes, kvx7\n"
        "for name in ('libKVX7_DLL64.so.2', 'libKVX7_DLL64.so'):\n"
        "    try:\n"
        "        ctypes.CDLL(name)\n"
        "        print('INSTALLED')\n"
        "    except OSError:\n"
        "        pass\n"
        "try:\n"
        "    kvx7.list_controllers()\n"
        "except kvx7.LibraryNotFoundError as error:\n"
        "    print(error)\n",
        LD_LIBRARY_PATH=str(tmp_path),
    )
    assert result.returncode == 0, result.stderr
    if "INSTALLED" in result.stdout:
        pytest.skip("the system's loader finds an installed library")
    message = result.stdout
    assert "could not be loaded" in message
    assert "libKVX7_DLL64.so.2 (" in message and "libKVX7_DLL64.so (" in message
    assert "set KVX7_LIBRARY" in message


def test_import_and_catalogue_need_no_library():
    result = run(
        "import kvx7\n"
        "print(kvx7.catalogue()['out-span'].range_text(), kvx7.low.library_path())",
        KVX7_LIBRARY="/nonexistent/libKVX7_DLL64.so.2",
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["0.1", "to", "9.999999", "None"]
