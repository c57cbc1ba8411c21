# Shared by the project's scripts: the repository root, the Debian packages the builds
# need (installed when missing, as root), and the build folders.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

# Every Debian package a build or a test uses.
PACKAGES=(cmake make g++ googletest libbenchmark-dev binutils mingw-w64 wine wine64 libserialport-dev libcli11-dev nlohmann-json3-dev umockdev clang-14 libclang-rt-14-dev lintian help2man dpkg-dev llvm zip unzip pkgconf xz-utils mono-devel nunit-console libnunit-cil-dev python3-setuptools python3-wheel python3-numpy python3-pytest python3-serial python3-venv python3-pip libcpp-httplib-dev libjs-dygraphs chromium chromium-driver python3-selenium socat libmosquitto-dev mosquitto python3-paho-mqtt openssl bash-completion groff-base man-db)
# Sparkplug B: the payload code made by protoc-c; its tests' decoder under Node, installed by npm. npm is
# Debian's own package unless the nodejs installed brings its npm (and conflicts with that one).
PACKAGES+=(libprotobuf-c-dev protobuf-c-compiler nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

ensure_packages() {
    local missing=()
    for pkg in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    ((${#missing[@]} == 0)) && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]} ..." >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The one project version, as the top CMakeLists.txt declares it (empty when it declares none).
project_version() {
    sed -n 's/^project(KVX7 VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$ROOT/build/$dir" -DKVX7_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
    cmake --build "$ROOT/build/$dir" -j "$JOBS"
}

# The Release trees. scripts/build installs from both; scripts/bench uses the Linux one and
# scripts/package zips the Windows one, each configured with the same options so that the one
# run second builds nothing. The Windows tree keeps -g for the package's debug zip (scripts/build
# installs it stripped).
build_release_linux() {
    configure_and_build release-linux -DCMAKE_BUILD_TYPE=Release -DKVX7_BUILD_TESTS=OFF -DKVX7_BUILD_BENCHMARKS=ON
}
build_release_windows() {
    configure_and_build release-windows -DCMAKE_BUILD_TYPE=Release -DKVX7_BUILD_TESTS=OFF -DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
}

# Wine keeps its own prefix inside the build folder; it is made once, before tests run in
# parallel.
prepare_wine() {
    export WINEPREFIX="$ROOT/build/wine"
    export WINEDEBUG=-all
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        wineboot --init >/dev/null 2>&1 || true
        wineserver -w || true
    fi
}
