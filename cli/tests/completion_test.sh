#!/usr/bin/env bash
# kvx7ctl's bash completion as bash uses it: bash-completion and the script sourced, the
# completion function called with COMP_WORDS split as bash splits a line (at "=" too), and
# COMPREPLY compared with what fits. Usage: completion_test.sh KVX7CTL COMPLETION_SCRIPT
set -uo pipefail
KVX7CTL="$1"
SCRIPT="$2"

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$SCRIPT"

passed=0
failed=0
# expect "EXPECTED" WORD...: completing the last word gives exactly these candidates (sorted,
# one space between); the first word stands for the tool.
expect() {
    local expected="$1"
    shift
    COMP_WORDS=("$KVX7CTL" "$@")
    COMP_CWORD=$#
    # The line as typed: no blank on either side of an "=" bash split at.
    COMP_LINE="$KVX7CTL"
    local word previous=""
    for word in "$@"; do
        if [[ $word == "=" || $previous == "=" ]]; then COMP_LINE+="$word"; else COMP_LINE+=" $word"; fi
        previous=$word
    done
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _kvx7ctl kvx7ctl 2>/dev/null
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got == "$expected" ]]; then
        passed=$((passed + 1))
    else
        echo "FAIL: kvx7ctl $*|  expected [$expected]  got [$got]"
        failed=$((failed + 1))
    fi
}

# Commands, at the top and below buffer and buffer limits.
expect "restore" re
expect "backup buffer" b
expect "set settings" se
expect "start status stop" buffer st
expect "get set" buffer limits ''
expect "fetch" buffer f
expect "buffer" help buf
expect "fetch" help buffer f
# Options of the command reached, and the global ones it falls through to.
expect "--chunk" buffer fetch --ch
expect "--serial" --ser
expect "--serial" get --ser
expect "--memories" backup --mem
expect "--all" get --a
# An option's value is not a command: --timeout 500 is followed by a command again.
expect "list" --timeout 500 li
expect "list" --sim SIM00002 li
# The values an option takes, given apart or after "=" (bash splits the word there).
expect "A B" get --head ''
expect "1 2" get --all --out ''
expect "binary" buffer fetch --form b
expect "binary" buffer fetch --form = b
expect "binary normal rapid" buffer fetch --form =
expect "active all" backup --memories a
# Setting names from the catalogue: get the readable ones, set the writable ones as NAME=.
expect "out-span" get out-sp
expect "alarm-state" get alarm-st
expect "" set alarm-st
expect "exec-mem-change" get exec-m
expect "exec-mem-change= exec-mem-copy= exec-mem-initialize= exec-mem-save=" set exec-m
expect "buffer-state" --sim get buffer-sta
expect "buffer-state buffer-store-num" get buffer-st
expect "out-offset-input=" set out-span=1.5 out-off
# set NAME VALUE: the word after a NAME is its value, never another name.
expect "" set out-span ''
# A file: nothing from the tool, so that bash completes file names.
expect "" restore ''
expect "" buffer fetch -o ''

echo "completion: $passed passed, $failed failed"
((failed == 0))
