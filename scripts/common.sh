# Shared by the project's scripts: the repository root, the Debian packages the builds
# need (installed when missing, as root), and the build folders.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

# Every Debian package a build or a test uses.
PACKAGES=(cmake make g++ googletest libbenchmark-dev binutils mingw-w64 wine wine64 libserialport-dev libcli11-dev nlohmann-json3-dev umockdev clang-14 libclang-rt-14-dev lintian help2man dpkg-dev llvm zip unzip pkgconf xz-utils mono-devel nunit-console libnunit-cil-dev nuget python3-setuptools python3-wheel python3-numpy python3-pytest python3-serial python3-venv python3-pip libcpp-httplib-dev libjs-dygraphs chromium chromium-driver python3-selenium socat libmosquitto-dev mosquitto python3-paho-mqtt openssl bash-completion groff-base man-db)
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

# configure_and_build DIR [cmake options...] [-- TARGET...]: all targets unless some are named.
configure_and_build() {
    local dir="$1" options=() targets=()
    shift
    while (($#)) && [[ $1 != -- ]]; do
        options+=("$1")
        shift
    done
    (($#)) && shift
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake -S "$ROOT" -B "$ROOT/build/$dir" -DKVX7_WARNINGS_AS_ERRORS=ON "${options[@]}" >/dev/null
    cmake --build "$ROOT/build/$dir" -j "$JOBS" "${targets[@]}"
}

# The Release trees. scripts/build installs from both; scripts/bench uses the Linux one and
# scripts/package zips the Windows one, each configured with the same options so that the one
# run second builds nothing. The Windows tree keeps -g for the package's debug zip (scripts/build
# installs it stripped).
build_release_linux() {
    configure_and_build release-linux -DCMAKE_BUILD_TYPE=Release -DKVX7_BUILD_TESTS=OFF -DKVX7_BUILD_BENCHMARKS=ON
}
# The packages' Linux tree (scripts/package, scripts/package-python): RelWithDebInfo for the
# prefix /usr, which decides the library folder; only what is installed, and the .NET assembly
# the zip and the NuGet package carry. A tree of its own (build/package-linux, without the
# tests) unless KVX7_PACKAGE_TREE names another one configured with PACKAGE_LINUX_OPTIONS:
# scripts/test names its build/linux, so that CI compiles these programs once, not twice.
PACKAGE_LINUX_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr)
PACKAGE_LINUX_TREE="${KVX7_PACKAGE_TREE:-package-linux}"
PACKAGE_LINUX="$ROOT/build/$PACKAGE_LINUX_TREE"
build_package_linux() {
    local own=()
    [[ $PACKAGE_LINUX_TREE == package-linux ]] && own=(-DKVX7_BUILD_TESTS=OFF)
    configure_and_build "$PACKAGE_LINUX_TREE" "${PACKAGE_LINUX_OPTIONS[@]}" "${own[@]}" -- kvx7_installed kvx7_dotnet
}
# KVX7_WINDOWS_TESTS=ON (scripts/test) builds the Windows tests into the same tree, which they
# then run from, so that CI builds one Windows tree, not two.
build_release_windows() {
    fetch_httplib_source
    configure_and_build release-windows -DCMAKE_BUILD_TYPE=Release -DKVX7_BUILD_TESTS="${KVX7_WINDOWS_TESTS:-OFF}" -DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake"
}

# kvx7-web.exe compiles cpp-httplib into itself: Debian's libcpp-httplib-dev ships the header
# split off its Linux library, the source package of the same version the whole header. It is
# fetched once into build/deps/cpp-httplib (web/CMakeLists.txt looks there), with a source list
# and package lists of its own: the machine's apt configuration is left as it is.
fetch_httplib_source() {
    local into="$ROOT/build/deps/cpp-httplib" version apt work
    [[ -f $into/httplib.h ]] && return 0
    version=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)
    work="$ROOT/build/deps/cpp-httplib-source"
    rm -rf "$work" && mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial"
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$work/sources/debian.sources"
    apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/sources" -o Dir::State::Lists="$work/lists"
        -o Dir::Cache="$work/cache")
    if ! apt-get "${apt[@]}" update -qq >/dev/null || ! (cd "$work" && apt-get "${apt[@]}" source -qq "cpp-httplib=$version" >/dev/null 2>&1); then
        echo "fetch_httplib_source: cannot fetch Debian's source package cpp-httplib=$version" >&2
        return 1
    fi
    mkdir -p "$into"
    cp "$work"/cpp-httplib-*/httplib.h "$work"/cpp-httplib-*/LICENSE "$into/"
    rm -rf "$work"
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
