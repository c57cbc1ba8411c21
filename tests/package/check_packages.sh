#!/usr/bin/env bash
# Uses the packages in dist/packages/ (scripts/package) as their users would, never the build
# tree: the Debian package unpacked into a staging root (the machine's own directories are
# left alone), the Windows zip unpacked and driven under wine. Prints
# "packages: N passed, M failed" and exits nonzero when a check failed.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
prepare_wine

VERSION=$(project_version)
ARCH=$(dpkg --print-architecture)
PACKAGES="$ROOT/dist/packages"
WORK="$ROOT/build/package-checks"
rm -rf "$WORK"
mkdir -p "$WORK/logs"

passed=0
failed=0
# check NAME COMMAND...: runs one check, its output kept in a log shown when it fails.
check() {
    local name="$1"
    shift
    if "$@" >"$WORK/logs/$name.log" 2>&1; then
        echo "  ok    $name"
        passed=$((passed + 1))
    else
        echo "  FAIL  $name"
        sed 's/^/        /' "$WORK/logs/$name.log"
        failed=$((failed + 1))
    fi
}

# expect_output TEXT COMMAND...: the command exits 0 and prints TEXT (an extended regex).
expect_output() {
    local pattern="$1" output
    shift
    local status=0
    output=$("$@" 2>&1) || status=$?
    if ((status != 0)); then
        echo "$output"
        echo "exit status $status"
        return 1
    fi
    echo "$output"
    grep -Eq "$pattern" <<<"$output" || { echo "expected: $pattern"; return 1; }
}

DEB="$PACKAGES/kvx7_${VERSION}_${ARCH}.deb"
ZIP="$PACKAGES/kvx7-$VERSION-windows-x64.zip"
for file in "$DEB" "$ZIP" "$PACKAGES/kvx7-$VERSION-windows-x64-debug.zip" "$PACKAGES/kvx7-$VERSION-linux-$ARCH-debug.tar.xz"; do
    [[ -f $file ]] || { echo "package missing: $file" >&2; echo "packages: 0 passed, 1 failed"; exit 1; }
done

# ---- Debian package ------------------------------------------------------------------------
STAGE="$WORK/root"
dpkg-deb -x "$DEB" "$STAGE"
LIBDIR="$STAGE/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
EXAMPLES="$STAGE/usr/share/doc/kvx7/examples"
export FTD2XX_VIRTUAL=SIM00001

deb_lintian() { lintian --fail-on error "$DEB"; }

deb_layout() {
    local ok=0
    [[ $(readlink "$LIBDIR/libKVX7_DLL64.so") == libKVX7_DLL64.so.2 ]] || { echo "no link name libKVX7_DLL64.so"; ok=1; }
    readelf -d "$LIBDIR/libKVX7_DLL64.so.$VERSION" | grep -q 'Library soname: \[libKVX7_DLL64.so.2\]' || { echo "SONAME is not libKVX7_DLL64.so.2"; ok=1; }
    # Our driver only where our library alone finds it.
    [[ -f $LIBDIR/kvx7/libftd2xx.so && ! -e $LIBDIR/libftd2xx.so ]] || { echo "libftd2xx.so not (only) in the private directory"; ok=1; }
    readelf -d "$LIBDIR/libKVX7_DLL64.so.$VERSION" | grep -q 'runpath: \[\$ORIGIN/kvx7\]' || { echo "the library's RUNPATH is not \$ORIGIN/kvx7"; ok=1; }
    local file
    for file in "$LIBDIR/libKVX7_DLL64.so.$VERSION" "$LIBDIR/kvx7/libftd2xx.so" "$STAGE/usr/bin/kvx7ctl" "$STAGE/usr/bin/kvx7-sim"; do
        if readelf -d "$file" | grep -E 'R(UN)?PATH' | grep -v '\$ORIGIN' | grep -q .; then
            echo "$file searches a path of its own: $(readelf -d "$file" | grep -E 'R(UN)?PATH')"
            ok=1
        fi
        if readelf -S "$file" | grep -q '\.debug_'; then
            echo "$file is not stripped"
            ok=1
        fi
    done
    [[ -f $STAGE/usr/share/man/man1/kvx7ctl.1.gz && -f $LIBDIR/cmake/KVX7/KVX7Config.cmake ]] ||
        { echo "man page or CMake package missing"; ok=1; }
    [[ -f $STAGE/usr/share/bash-completion/completions/kvx7ctl ]] || { echo "kvx7ctl's bash completion missing"; ok=1; }
    # The man page the tool made of its own options, with the sections a reader looks for.
    local section
    for section in '"EXIT STATUS"' ENVIRONMENT EXAMPLES; do
        zcat "$STAGE/usr/share/man/man1/kvx7ctl.1.gz" | grep -qx "\.SH $section" || { echo "kvx7ctl.1 has no section $section"; ok=1; }
    done
    return $ok
}

deb_find_package() {
    cmake -S "$EXAMPLES" -B "$WORK/find_package" -DCMAKE_PREFIX_PATH="$STAGE/usr" &&
        cmake --build "$WORK/find_package" &&
        LD_LIBRARY_PATH="$LIBDIR" expect_output 'fetched 200 points' "$WORK/find_package/c_host" &&
        LD_LIBRARY_PATH="$LIBDIR" expect_output 'fetched 500 points' "$WORK/find_package/cpp_host" &&
        LD_LIBRARY_PATH="$LIBDIR" expect_output 'SIM00001: OUT1 span' "$WORK/find_package/c_dynamic_host"
}

# pkg-config OPTIONS... on the unpacked package's kvx7.pc, its paths inside the staging root.
staged_pkg_config() { PKG_CONFIG_SYSROOT_DIR="$STAGE" PKG_CONFIG_LIBDIR="$LIBDIR/pkgconfig" pkg-config "$@" kvx7; }

deb_pkg_config() {
    local flags
    flags=$(staged_pkg_config --cflags --libs) &&
        [[ $(staged_pkg_config --modversion) == "$VERSION" ]] &&
        mkdir -p "$WORK/pkg-config" &&
        gcc -Wall -o "$WORK/pkg-config/c_host" "$EXAMPLES/c_host.c" $flags &&
        g++ -std=c++17 -Wall -o "$WORK/pkg-config/cpp_host" "$EXAMPLES/cpp_host.cpp" $flags &&
        LD_LIBRARY_PATH="$LIBDIR" expect_output 'fetched 200 points' "$WORK/pkg-config/c_host" &&
        LD_LIBRARY_PATH="$LIBDIR" expect_output 'fetched 500 points' "$WORK/pkg-config/cpp_host"
}

# The installed tool finds the installed library and driver by itself; the version request
# still reads the stamp of the stripped library.
deb_kvx7ctl() {
    expect_output 'OUT1 +[-0-9.]+' "$STAGE/usr/bin/kvx7ctl" --sim measure &&
        expect_output "\(library $VERSION\)" "$STAGE/usr/bin/kvx7ctl" --version
}

check deb_lintian deb_lintian
check deb_layout deb_layout
check deb_find_package deb_find_package
check deb_pkg_config deb_pkg_config
check deb_kvx7ctl deb_kvx7ctl

# ---- Windows zip ---------------------------------------------------------------------------
unzip -q "$ZIP" -d "$WORK/zip"
Z="$WORK/zip/kvx7-$VERSION-windows-x64"

zip_layout() {
    local ok=0 file
    for file in bin/KVX7_DLL64.dll bin/kvx7ctl.exe bin/kvx7-web.exe lib/KVX7_DLL64.lib lib/libKVX7_DLL64.dll.a lib/KVX7_DLL64.def \
        include/KVX7_DLL64.h include/kvx7/kvx7.hpp lib/cmake/KVX7/KVX7Config.cmake virtual/ftd2xx.dll virtual/README.txt \
        docs/reference.md docs/examples/c_host.c docs/cpp-httplib-LICENSE.txt docs/CLI11-copyright.txt docs/nlohmann-json-copyright.txt; do
        [[ -f $Z/$file ]] || { echo "missing: $file"; ok=1; }
    done
    # Our ftd2xx.dll only in virtual/, never where it could be taken for the real driver.
    [[ $(find "$Z" -iname ftd2xx.dll | wc -l) == 1 ]] || { echo "ftd2xx.dll outside virtual/"; ok=1; }
    for file in "$Z/bin/KVX7_DLL64.dll" "$Z/virtual/ftd2xx.dll" "$Z"/bin/*.exe; do
        [[ -f $file ]] || continue
        if x86_64-w64-mingw32-objdump -h "$file" | grep -q '\.debug_'; then
            echo "$file is not stripped"
            ok=1
        fi
    done
    return $ok
}

# KVX7_DLL64.lib, for Microsoft's linker, names exactly the DLL's exports.
zip_import_library() {
    local dll lib
    dll=$(x86_64-w64-mingw32-objdump -p "$Z/bin/KVX7_DLL64.dll" |
        sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
    lib=$(llvm-nm "$Z/lib/KVX7_DLL64.lib" 2>/dev/null | sed -n 's/^.* T \(KVX7_.*\)$/\1/p' | sort -u)
    echo "DLL exports $(wc -l <<<"$dll"), KVX7_DLL64.lib names $(wc -l <<<"$lib")"
    [[ $(wc -l <<<"$dll") == $(grep -c '^KVX7_' "$ROOT/tests/expected_exports.txt") && "$dll" == "$lib" ]] || { diff <(echo "$dll") <(echo "$lib"); return 1; }
}

# The C example linked against the MinGW import library from the zip, run under wine with
# the virtual driver beside it, as the zip's virtual/README.txt tells.
zip_c_host() {
    local run="$WORK/zip-run"
    mkdir -p "$run"
    x86_64-w64-mingw32-gcc -Wall -I"$Z/include" -o "$run/c_host.exe" "$Z/docs/examples/c_host.c" -L"$Z/lib" -lKVX7_DLL64 &&
        cp "$Z/bin/KVX7_DLL64.dll" "$Z/virtual/ftd2xx.dll" "$run/" &&
        expect_output 'fetched 200 points' wine "$run/c_host.exe"
}

zip_kvx7ctl() {
    local run="$WORK/zip-tool"
    mkdir -p "$run"
    cp "$Z"/bin/* "$Z/virtual/ftd2xx.dll" "$run/" &&
        expect_output 'OUT1 +[-0-9.]+' wine "$run/kvx7ctl.exe" --sim measure
}

# kvx7-web.exe from the unpacked zip serves the page and the API of a virtual controller on
# 127.0.0.1, and ends with 0 at Ctrl-C (SIGINT under wine).
zip_kvx7_web() {
    local run="$WORK/zip-web" url status=0
    mkdir -p "$run"
    cp "$Z"/bin/* "$Z/virtual/ftd2xx.dll" "$run/" || return 1
    wine "$run/kvx7-web.exe" --sim --port 0 >"$run/out.txt" 2>&1 &
    local pid=$!
    for _ in $(seq 300); do
        grep -q ' on http://' "$run/out.txt" && break
        sleep 0.1
    done
    cat "$run/out.txt"
    # Its lines end in CR LF, as a Windows program's do.
    url=$(sed -n 's|^kvx7-web: serving SIM00001 on \(http://127\.0\.0\.1:[0-9]*/\)\r\?$|\1|p' "$run/out.txt")
    if [[ -z $url ]]; then
        echo "no address served"
        status=1
    else
        curl -fsS "$url" | grep -q '<!DOCTYPE html>' || { echo "no page at $url"; status=1; }
        curl -fsS "${url}api/v1/controllers" | grep -q '"serial":"SIM00001"' || { echo "no controller at ${url}api/v1/controllers"; status=1; }
    fi
    kill -INT "$pid"
    wait "$pid" || { echo "exit status $? after Ctrl-C"; status=1; }
    return $status
}

check zip_layout zip_layout
check zip_import_library zip_import_library
check zip_c_host zip_c_host
check zip_kvx7ctl zip_kvx7ctl
check zip_kvx7_web zip_kvx7_web
wineserver -k 2>/dev/null || true

# ---- .NET: the NuGet package and Kvx7.dll in the zip ----------------------------------------
NUPKG="$PACKAGES/Kvx7.$VERSION.nupkg"

# The entries a .NET project expects, and the .nuspec a feed shows.
nuget_layout() {
    local ok=0 entry listing nuspec
    listing=$(unzip -Z1 "$NUPKG") || return 1
    for entry in Kvx7.nuspec LICENSE.txt lib/netstandard2.0/Kvx7.dll lib/netstandard2.0/Kvx7.xml lib/netstandard2.0/Kvx7.dll.config \
        runtimes/win-x64/native/KVX7_DLL64.dll runtimes/linux-x64/native/libKVX7_DLL64.so."$VERSION" \
        runtimes/linux-x64/native/libKVX7_DLL64.so.2 runtimes/linux-x64/native/libKVX7_DLL64.so; do
        grep -qxF "$entry" <<<"$listing" || { echo "missing: $entry"; ok=1; }
    done
    grep -qi 'ftd2xx' <<<"$listing" && { echo "a D2XX driver in the package"; ok=1; }
    nuspec=$(unzip -p "$NUPKG" Kvx7.nuspec)
    echo "$nuspec"
    for entry in "<id>Kvx7</id>" "<version>$VERSION</version>" "<authors>KVX7 developers</authors>" \
        '<license type="file">LICENSE.txt</license>' "<description>"; do
        grep -qF "$entry" <<<"$nuspec" || { echo "the .nuspec lacks $entry"; ok=1; }
    done
    grep -q "<repository" <<<"$nuspec" && { echo "the .nuspec names a repository"; ok=1; }
    # The Linux library is the released (stripped) one.
    unzip -p "$NUPKG" runtimes/linux-x64/native/libKVX7_DLL64.so.2 >"$WORK/nupkg-lib.so"
    readelf -d "$WORK/nupkg-lib.so" | grep -q 'Library soname: \[libKVX7_DLL64.so.2\]' || { echo "the Linux library's SONAME"; ok=1; }
    readelf -S "$WORK/nupkg-lib.so" | grep -q '\.debug_' && { echo "the Linux library is not stripped"; ok=1; }
    x86_64-w64-mingw32-objdump -h <(unzip -p "$NUPKG" runtimes/win-x64/native/KVX7_DLL64.dll) | grep -q '\.debug_' &&
        { echo "KVX7_DLL64.dll is not stripped"; ok=1; }
    return $ok
}

# As a user: a local feed, nuget install, a console program compiled with mcs against what was
# installed, its folder laid out as the dotnet tool lays out a linux-x64 program (the assembly
# and the RID's native files beside it), run with Mono against a virtual controller through our
# driver from the .deb. The program says which library file it loaded.
nuget_install() {
    local feed="$WORK/nuget-feed" installed="$WORK/nuget-packages" app="$WORK/nuget-app" package
    mkdir -p "$feed" "$app"
    cp "$NUPKG" "$feed/"
    nuget install Kvx7 -Source "$feed" -OutputDirectory "$installed" -NonInteractive || return 1
    package="$installed/Kvx7.$VERSION"
    [[ -f $package/lib/netstandard2.0/Kvx7.dll ]] || { echo "nuget install put no Kvx7.dll in $package"; return 1; }
    cat >"$app/Program.cs" <<'CS'
using System;
using System.IO;
using System.Linq;
using Kvx7;

class Program
{
    static int Main()
    {
        using (Controller c = Controller.Open("SIM00001"))
        {
            int times = 3;
            c.Set("out-average-times", Target.Out1, times);
            c.Set("out-span", Target.Out1, 2);
            c.ConfigureBuffering(new BufferingSettings { Mode = 0, StoreNum = 300 });
            c.StartBuffering();
            BufferStatus status = c.WaitUntilStopped(TimeSpan.FromSeconds(30));
            double[] points = c.ReadBufferAsync(Target.Out1, BufferForm.Binary, 1, status.FinalDataPoint).Result;
            string library = File.ReadAllLines("/proc/self/maps").Select(l => l.Split(' ').Last()).First(p => p.Contains("libKVX7_DLL64"));
            Console.WriteLine("average {0} span {1} fetched {2} points, Kvx7.dll {3}, library {4} from {5}", c.Get<int>("out-average-times", Target.Out1),
                              c.Get<decimal>("out-span", Target.Out1), points.Length, typeof(Controller).Assembly.GetName().Version,
                              Controller.LibraryVersion(), library);
        }
        return 0;
    }
}
CS
    mcs -nologo -warnaserror+ -r:"$package/lib/netstandard2.0/Kvx7.dll" -out:"$app/Program.exe" "$app/Program.cs" &&
        cp "$package"/lib/netstandard2.0/* "$package"/runtimes/linux-x64/native/* "$app/" &&
        (cd "$WORK" && LD_LIBRARY_PATH="$LIBDIR/kvx7" FTD2XX_VIRTUAL=SIM00001 expect_output \
            "^average 3 span 2.000000 fetched 300 points, Kvx7.dll $VERSION, library $VERSION from $app/libKVX7_DLL64\.so\.2\$" mono "$app/Program.exe")
}

# The zip's Kvx7.dll, beside KVX7_DLL64.dll, is the package's assembly.
zip_dotnet() {
    [[ -f $Z/bin/Kvx7.dll && -f $Z/bin/Kvx7.xml ]] || { echo "bin/Kvx7.dll or bin/Kvx7.xml missing from the zip"; return 1; }
    cmp "$Z/bin/Kvx7.dll" <(unzip -p "$NUPKG" lib/netstandard2.0/Kvx7.dll) && cmp "$Z/bin/Kvx7.xml" <(unzip -p "$NUPKG" lib/netstandard2.0/Kvx7.xml)
}

if [[ -f $NUPKG ]]; then
    check nuget_layout nuget_layout
    check nuget_install nuget_install
    check zip_dotnet zip_dotnet
else
    echo "  FAIL  nuget: package missing: $NUPKG"
    failed=$((failed + 1))
fi

# ---- Python wheel (scripts/package-python) --------------------------------------------------
# Installed offline into a fresh virtual environment, it measures a virtual controller with the
# library and driver it carries (no KVX7_LIBRARY, nothing of the build tree).
python_wheel() {
    local venv="$WORK/python-venv" wheel
    wheel=$(ls "$PACKAGES"/kvx7-"$VERSION"-py3-none-linux_*.whl) || return 1
    /usr/bin/python3 -m venv --system-site-packages "$venv" &&
        "$venv/bin/pip" install -q --no-index --disable-pip-version-check "$wheel" &&
        (cd "$WORK" && unset KVX7_LIBRARY && expect_output "^OUT1 [-0-9.]+ from $venv/.*/kvx7/_libs/libKVX7_DLL64.so.2\$" \
            "$venv/bin/python" -c "import kvx7
with kvx7.open(serial='SIM00001') as ctl:
    print('OUT1', ctl.measure().out1.value, 'from', kvx7.low.library_path())")
}
check python_wheel python_wheel

echo "packages: $passed passed, $failed failed"
((failed == 0))
