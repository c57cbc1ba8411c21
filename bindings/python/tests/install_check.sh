#!/bin/sh
# install_check.sh PYTHON SOURCE_ROOT WORK: `pip install ./bindings/python` as a user on a fresh Debian
# machine runs it (a virtual environment with the system's site packages, no build isolation,
# no package index), from a copy of the checkout so that the build leaves the sources alone;
# then the package's suites against the installed package.
set -eu
python="$1" root="$2" work="$3"
rm -rf "$work"
mkdir -p "$work/checkout/docs"
# The package and what its catalogue link points at, as a checkout has them.
mkdir -p "$work/checkout/bindings"
cp -R "$root/bindings/python" "$work/checkout/bindings/python"
rm -rf "$work/checkout/bindings/python/build" "$work/checkout/bindings/python"/*.egg-info
cp "$root/docs/catalogue.json" "$work/checkout/docs/"
"$python" -m venv --system-site-packages "$work/venv"
cd "$work/checkout"
"$work/venv/bin/python" -m pip install --no-index --no-build-isolation --disable-pip-version-check ./bindings/python
cd "$work"
"$work/venv/bin/python" -c "
import sys, kvx7
assert kvx7.__file__.startswith(sys.prefix), kvx7.__file__
from kvx7.catalogue import CATALOGUE_FILE
assert CATALOGUE_FILE.is_file() and not CATALOGUE_FILE.is_symlink()
print('installed', kvx7.__version__, 'at', kvx7.__file__)
"
KVX7_TEST_INSTALLED=1 "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$root/bindings/python/tests"
