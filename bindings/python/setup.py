"""The wheel's build: pyproject.toml holds the metadata; this file only tells setuptools that a
wheel carrying the library (kvx7/_libs, put there by scripts/package-python) holds machine code
for one platform, and so is no pure wheel, while one without it is."""

from pathlib import Path

from setuptools import setup
from setuptools.dist import Distribution

try:
    from wheel.bdist_wheel import bdist_wheel
except ImportError:  # building no wheel (pip install from the sources without wheel)
    bdist_wheel = None

LIBS = Path(__file__).resolve().parent / "kvx7" / "_libs"
CARRIES_LIBRARY = any(LIBS.glob("libKVX7_DLL64.so*")) or (LIBS / "KVX7_DLL64.dll").is_file()


class PlatformDistribution(Distribution):
    def has_ext_modules(self) -> bool:
        return CARRIES_LIBRARY


commands = {}
if bdist_wheel is not None:

    class PlatformWheel(bdist_wheel):
        """Root-Is-Purelib false and the platform's tag with the library inside, but for any
        Python 3: the package loads the library through ctypes and builds no extension."""

        def finalize_options(self) -> None:
            super().finalize_options()
            self.root_is_pure = not CARRIES_LIBRARY

        def get_tag(self):  # type: ignore[no-untyped-def]
            python, abi, platform = super().get_tag()
            return ("py3", "none", platform) if CARRIES_LIBRARY else (python, abi, platform)

    commands["bdist_wheel"] = PlatformWheel

setup(distclass=PlatformDistribution, cmdclass=commands)
