"""The wheel as pip sees it, and the README's first steps: a wheel that carries the library is a
platform wheel (not purelib) for any Python 3, with its licence and authors; the README starts
with installing that wheel and says how to make it without the Windows build."""

from __future__ import annotations

import platform
import re
import shutil
import subprocess
import sys
import zipfile
from email.parser import Parser
from pathlib import Path

import pytest

from conftest import SOURCE_ROOT

PACKAGE = SOURCE_ROOT / "bindings" / "python"
VERSION = re.search(r'^version = "(.*)"$', (PACKAGE / "pyproject.toml").read_text(), re.M).group(1)


def build_wheel(work: Path, with_library: bool) -> Path:
    """A wheel of a copy of the package, as scripts/package-python builds it (offline, without
    build isolation), the library put inside when asked (the tests' library stands in for it)."""
    source = work / "python"
    shutil.copytree(PACKAGE, source, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__", "tests", "bench"))
    if with_library:
        library = Path(__import__("os").environ.get("KVX7_LIBRARY", ""))
        if not library.is_file():
            pytest.skip("KVX7_LIBRARY does not name the library")
        (source / "kvx7" / "_libs" / "kvx7").mkdir(parents=True)
        shutil.copy(library, source / "kvx7" / "_libs" / "libKVX7_DLL64.so.2")
    out = work / "dist"
    subprocess.run(
        [sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-index", "--no-deps", "--disable-pip-version-check", "-q", "-w", str(out), str(source)],
        check=True,
        capture_output=True,
        timeout=300,
    )
    (wheel,) = out.glob("*.whl")
    return wheel


def dist_info(wheel: Path, name: str):
    with zipfile.ZipFile(wheel) as archive:
        return Parser().parsestr(archive.read(f"kvx7-{VERSION}.dist-info/{name}").decode("utf-8"))


@pytest.mark.skipif(sys.platform != "linux", reason="the wheel with the library is made on Linux")
def test_a_wheel_with_the_library_is_a_platform_wheel_with_licence_and_authors(tmp_path):
    wheel = build_wheel(tmp_path, with_library=True)
    machine = platform.machine()
    assert wheel.name == f"kvx7-{VERSION}-py3-none-linux_{machine}.whl"
    tags = dist_info(wheel, "WHEEL")
    assert tags["Root-Is-Purelib"] == "false"
    assert tags.get_all("Tag") == [f"py3-none-linux_{machine}"]
    with zipfile.ZipFile(wheel) as archive:
        assert "kvx7/_libs/libKVX7_DLL64.so.2" in archive.namelist()
    metadata = dist_info(wheel, "METADATA")
    assert metadata["Author-email"] == "KVX7 developers <kvx7-developers@example.com>"
    assert metadata["License"].startswith("Proprietary: all rights reserved")
    assert "License :: Other/Proprietary License" in metadata.get_all("Classifier")


def test_a_wheel_of_the_sources_alone_stays_pure(tmp_path):
    """Without the library inside (pip install ./python) the package is pure Python over a
    library installed elsewhere."""
    wheel = build_wheel(tmp_path, with_library=False)
    assert wheel.name == f"kvx7-{VERSION}-py3-none-any.whl"
    assert dist_info(wheel, "WHEEL")["Root-Is-Purelib"] == "true"


def test_the_readme_starts_with_installing_the_wheel():
    readme = (PACKAGE / "README.md").read_text(encoding="utf-8")
    first_block = re.search(r"```\w*\n(.*?)```", readme, re.S).group(1)
    first_command = next(line for line in first_block.splitlines() if line.strip() and not line.startswith("#"))
    assert re.search(r"pip install .*dist/packages/kvx7-[\w.*]+-py3-none-linux_x86_64\.whl", first_command), first_command
    # How to get the wheel: scripts/package-python alone, without the Windows zip.
    making = readme[readme.index(first_block) + len(first_block) :]
    assert "scripts/package-python" in making[:2000]
    assert "Windows" in making[:2000]
