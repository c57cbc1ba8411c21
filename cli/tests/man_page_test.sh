#!/usr/bin/env bash
# kvx7ctl.1 as the build makes it and cmake --install lays it out: it renders without a
# warning, has the sections a reader looks for, and names every option of every command that
# the tool's own --help lists. Usage: man_page_test.sh KVX7CTL BUILD_DIR
set -uo pipefail
KVX7CTL="$1"
BUILD="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

passed=0
failed=0
fail() {
    echo "FAIL: $*"
    failed=$((failed + 1))
}
pass() { passed=$((passed + 1)); }

# Installed where man finds it, with the completion beside.
cmake --install "$BUILD" --prefix "$WORK/prefix" >/dev/null 2>"$WORK/install.err" || fail "cmake --install: $(cat "$WORK/install.err")"
PAGE="$WORK/prefix/share/man/man1/kvx7ctl.1"
[[ -f $PAGE ]] && pass || { fail "cmake --install laid out no share/man/man1/kvx7ctl.1"; echo "man page: $passed passed, $failed failed"; exit 1; }
[[ -f $WORK/prefix/share/bash-completion/completions/kvx7ctl ]] && pass || fail "no share/bash-completion/completions/kvx7ctl"

# No warning from groff (all of them on) nor from man.
groff -man -Tutf8 -ww -z "$PAGE" 2>"$WORK/groff.err"
[[ ! -s $WORK/groff.err ]] && pass || fail "groff warns: $(cat "$WORK/groff.err")"
MANWIDTH=80 man --warnings -l "$PAGE" >"$WORK/man.txt" 2>"$WORK/man.err"
[[ ! -s $WORK/man.err ]] && pass || fail "man warns: $(cat "$WORK/man.err")"

# The page as plain text: headings at the margin, command headings indented by three.
groff -man -Tascii -P-cbou -rLL=200n "$PAGE" 2>/dev/null >"$WORK/page.txt"
section() { # NAME: the lines of the section NAME, to the next heading at the margin
    awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' "$WORK/page.txt"
}
for name in NAME SYNOPSIS DESCRIPTION OPTIONS COMMANDS "EXIT STATUS" ENVIRONMENT EXAMPLES; do
    grep -qx "$name" "$WORK/page.txt" && pass || fail "no section $name"
done

# Each exit code with what it means.
exit_codes=(
    "0|success"
    "1|usage error"
    "2|no such controller"
    "3|controller or communication failure"
    "4|file error"
    "5|restore incomplete"
    "6|differ"
    "130|interrupted"
)
section "EXIT STATUS" >"$WORK/exit.txt"
for entry in "${exit_codes[@]}"; do
    code=${entry%%|*}
    text=${entry#*|}
    # The code as a tag, its text beside it or on the next line.
    grep -A1 -E "^ +$code( |\$)" "$WORK/exit.txt" | grep -q "$text" && pass || fail "EXIT STATUS: no $code ($text)"
done
for variable in KVX7_SERIAL FTD2XX_VIRTUAL FTD2XX_PORTS FTD2XX_TRACE; do
    section ENVIRONMENT | grep -qE "^ +$variable\$" && pass || fail "ENVIRONMENT: no $variable"
done
section EXAMPLES | grep -q "kvx7ctl " && pass || fail "EXAMPLES: no command"

# Every command the tool lists, and below it, with every option its --help shows, in its own
# part of COMMANDS (global options under OPTIONS).
commands_of() { # COMMAND...: the subcommands --help lists
    "$KVX7CTL" "$@" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1; next } on && !/^  / { on = 0 }'
}
options_of() { # COMMAND...: the options --help lists
    "$KVX7CTL" "$@" --help | awk '/^Options:/ { on = 1; next } on && /^  -/ { print $1; next } on && !/^  / { on = 0 }' |
        tr ',' '\n' | sed 's/^ *//'
}
command_part() { # "buffer fetch": the lines from its heading to the next command's
    section COMMANDS | awk -v name="$1" '/^   [a-z]/ { on = ($0 == "   " name); next } on'
}
check_options() { # TEXT-FILE LABEL COMMAND...
    local file="$1" label="$2" option
    shift 2
    for option in $(options_of "$@"); do
        grep -qE -- "(^|[ ,])$option( |,|\$)" "$file" && pass || fail "$label: $option is not in the man page"
    done
}
section OPTIONS >"$WORK/global.txt"
check_options "$WORK/global.txt" "OPTIONS"
[[ $(options_of | wc -l) -ge 10 ]] && pass || fail "kvx7ctl --help listed only $(options_of | wc -l) options"
# The commands walked breadth first: the list grows by each one's own commands as it is read.
pending=()
while read -r name; do pending+=("$name"); done < <(commands_of)
seen=0
while ((seen < ${#pending[@]})); do
    path=${pending[seen]}
    seen=$((seen + 1))
    command_part "$path" >"$WORK/command.txt"
    [[ -s $WORK/command.txt ]] || { fail "COMMANDS: no part for $path"; continue; }
    # shellcheck disable=SC2086
    check_options "$WORK/command.txt" "$path" $path
    # shellcheck disable=SC2086
    while read -r name; do pending+=("$path $name"); done < <(commands_of $path)
done
# help list info settings get set measure buffer (configure start stop status fetch limits (get set)) backup restore diff
((seen >= 19)) && pass || fail "only $seen commands walked"

echo "man page: $passed passed, $failed failed"
((failed == 0))
