#!/bin/bash
# A user without root runs kvx7ctl against a kvx7-sim port again and again: every open must
# find the port as the first did (root passes over a terminal's exclusive flag, so only a
# plain user shows whether the driver leaves it behind). As root, the programs are copied to
# a folder every user may read and run as nobody; as anyone else, as that user.
# Usage: non_root_test.sh KVX7CTL KVX7_SIM LIBRARY...
set -euo pipefail
kvx7ctl=$1 sim=$2
shift 2

work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

as=()
if ((EUID == 0)); then
    chmod 755 "$work"
    cp "$kvx7ctl" "$sim" "$@" "$work/"
    chmod a+rx "$work"/*
    kvx7ctl="$work/$(basename "$kvx7ctl")" sim="$work/$(basename "$sim")"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
else
    for library in "$@"; do cp "$library" "$work/"; done
fi
export LD_LIBRARY_PATH="$work"
echo "running as $("${as[@]}" id -un 2>/dev/null || "${as[@]}" id -u)"

"${as[@]}" "$sim" >"$work/sim.out" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/^kvx7-sim: SIM00001 ready on \(.*\)$/\1/p' "$work/sim.out")
    [[ -n $port ]] && break
    sleep 0.1
done
[[ -n $port ]] || { echo "kvx7-sim did not start:"; cat "$work/sim.out"; exit 1; }

failed=0
for run in 1 2 3; do
    if out=$(FTD2XX_PORTS="SIM00001=$port" "${as[@]}" "$kvx7ctl" --serial SIM00001 get --out 1 out-span 2>&1); then
        echo "run $run: $out"
    else
        echo "run $run FAILED: $out"
        failed=1
    fi
done
exit $failed
