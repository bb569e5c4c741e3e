#!/usr/bin/env bash
# The command line of the real program, without a display: --help and
# --version answer on standard output with status 0 and leave a running
# monitor alone; an unknown option gives the usage on standard error and
# status 2. Started to run with no display to open, it says so in one line
# and ends with status 1.
#
#   command-line.sh VXMONITOR VXSIM_ENGINE VERSION OUT_DIR
set -uo pipefail
APP="$1" ENGINE="$2" VERSION="$3" OUT="$4"

# shellcheck disable=SC1091
. "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"
without_display "$OUT" "$ENGINE"

# A monitor already runs (on Qt's display-less platform): the answers must not reach it.
QT_QPA_PLATFORM=offscreen "$APP" >"$OUT/running.log" 2>&1 &
PIDS+=($!)
listening() { [[ -S "$OUT/runtime/VXMonitor.socket" ]] && grep -q 'watching the engine' "$OUT/running.log"; }
wait_for 20 listening || fail "the running monitor did not start: $(cat "$OUT/running.log")"

# run NAME ARGS...: the program with ARGS; status, standard output and error kept under NAME.
run() {
    local name="$1"
    shift
    timeout 20 "$APP" "$@" >"$OUT/$name.out" 2>"$OUT/$name.err"
    echo $? >"$OUT/$name.status"
}
# expect NAME STATUS OUT_REGEX ERR_REGEX: an empty regex means that stream stays empty.
expect() {
    local name="$1" status="$2" out="$3" err="$4" got
    got=$(cat "$OUT/$name.status")
    [[ "$got" == "$status" ]] || { fail "$name: status $got, not $status: $(cat "$OUT/$name.err")"; return; }
    for stream in out err; do
        local want="${!stream}" file="$OUT/$name.$stream"
        if [[ -z "$want" ]]; then
            [[ ! -s "$file" ]] || { fail "$name: standard $stream not empty: $(cat "$file")"; return; }
        else
            grep -qE "$want" "$file" || { fail "$name: standard $stream lacks /$want/: $(cat "$file")"; return; }
        fi
    done
    pass "$name: status $status"
}

run help --help
expect help 0 '^Usage: VXMonitor \[--help \| --version\]$' ''
grep -qE '^ +--version' "$OUT/help.out" || fail "help does not list --version"
run short-help -h
expect short-help 0 '^Usage: VXMonitor' ''
run version --version
expect version 0 "^VXMonitor $VERSION\$" ''
[[ $(wc -l <"$OUT/version.out") == 1 ]] || fail "the version is more than one line"
run unknown --frobnicate
expect unknown 2 '' '^Usage: VXMonitor'
grep -q -- '--frobnicate' "$OUT/unknown.err" || fail "the unknown option is not named"
run extra --version --help
expect extra 2 '' '^Usage: VXMonitor'

# No display named, or one that is not there.
run no-display
expect no-display 1 '' '^VXMonitor: no display could be opened \(DISPLAY is not set, WAYLAND_DISPLAY is not set\)$'
display=4242
while [[ -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
DISPLAY=":$display" run display-gone
expect display-gone 1 '' "^VXMonitor: no display could be opened \(DISPLAY is \":$display\""
for name in no-display display-gone; do
    [[ $(wc -l <"$OUT/$name.err") == 1 ]] || fail "$name: more than one line: $(cat "$OUT/$name.err")"
done

grep -q 'asked to show itself' "$OUT/running.log" &&
    fail "an answer reached the running monitor" || pass "the running monitor heard nothing"

echo "command-line: $failures failure(s)"
exit $((failures > 0))
