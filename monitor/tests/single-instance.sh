#!/usr/bin/env bash
# One monitor per user: a second start finds the first through the lock in
# the runtime folder, asks it to show itself, and ends with status 0 and one
# line on standard error, leaving the first one's markers alone. A lock left
# by a monitor that was killed keeps no later one from starting. Without
# XDG_RUNTIME_DIR, another user's folder under the monitor's name in the
# temporary folder changes none of that. Runs the real program without a
# display.
#
#   single-instance.sh VXMONITOR VXSIM_ENGINE OUT_DIR
set -uo pipefail
APP="$1" ENGINE="$2" OUT="$3"

# shellcheck disable=SC1091
. "$(dirname "${BASH_SOURCE[0]}")/test-lib.sh"
without_display "$OUT" "$ENGINE"
export QT_QPA_PLATFORM=offscreen
listening() { [[ -S "$OUT/runtime/VXMonitor.socket" ]] && grep -q 'watching the engine' "$1"; }

"$APP" >"$OUT/first.log" 2>&1 &
first=$!
PIDS+=("$first")
wait_for 20 listening "$OUT/first.log" || { fail "the first monitor did not start"; cat "$OUT/first.log"; exit 1; }

# The first monitor's pause, as the engine sees it.
PAUSED="$VXMONITOR_ROOT/tmp/com.corvanta.vorlix/paused"
: >"$PAUSED"

"$APP" >"$OUT/second.out" 2>"$OUT/second.err"
status=$?
[[ -e "$PAUSED" ]] && pass "the second start left the first one's marker" ||
    fail "the second start removed the first one's marker"
[[ "$status" == 0 ]] && pass "a second start ends with status 0" || fail "a second start ended with status $status"
lines=$(grep -c . "$OUT/second.err")
if [[ "$lines" == 1 ]] && grep -q "already running .*process $first.*shows its menu" "$OUT/second.err"; then
    pass "with one line on standard error: $(cat "$OUT/second.err")"
else
    fail "standard error of the second start: $(cat "$OUT/second.err")"
fi
[[ ! -s "$OUT/second.out" ]] || fail "the second start wrote to standard output"
wait_for 5 grep -q 'asked to show itself' "$OUT/first.log" &&
    pass "the first monitor was asked to show itself" || fail "the first monitor heard nothing"
kill -0 "$first" 2>/dev/null && pass "the first monitor runs on" || fail "the first monitor ended"

# Killed without a chance to let go of its lock: the next start runs.
kill -9 "$first"
wait "$first" 2>/dev/null
"$APP" >"$OUT/third.log" 2>&1 &
third=$!
PIDS+=("$third")
if wait_for 20 listening "$OUT/third.log" && kill -0 "$third" 2>/dev/null; then
    pass "a lock left by a killed monitor keeps no later one from starting"
else
    fail "no monitor started after the first was killed: $(cat "$OUT/third.log")"
fi

kill "$third"
wait "$third" 2>/dev/null

# No runtime folder, and another user made the folder the monitor would
# otherwise take in the temporary folder (root alone can make one for them).
if [[ $(id -u) == 0 ]]; then
    unset XDG_RUNTIME_DIR
    export TMPDIR="$OUT/tmp"
    mkdir -p "$TMPDIR/VXMonitor-0"
    chmod 1777 "$TMPDIR" && chmod 700 "$TMPDIR/VXMonitor-0" && chown nobody "$TMPDIR/VXMonitor-0"
    lock_folder="$HOME/.cache/VXMonitor"
    listening_at_home() { [[ -S "$lock_folder/VXMonitor.socket" ]] && grep -q 'watching the engine' "$1"; }
    "$APP" >"$OUT/fourth.log" 2>&1 &
    fourth=$!
    PIDS+=("$fourth")
    wait_for 20 listening_at_home "$OUT/fourth.log" &&
        pass "without XDG_RUNTIME_DIR the lock is in $lock_folder" ||
        fail "no monitor listens in $lock_folder: $(cat "$OUT/fourth.log")"
    "$APP" >"$OUT/fifth.out" 2>"$OUT/fifth.err"
    status=$?
    if [[ "$status" == 0 ]] && grep -q "already running .*process $fourth" "$OUT/fifth.err"; then
        pass "a second start finds the first there"
    else
        fail "a second start ended with status $status: $(cat "$OUT/fifth.err")"
    fi
    [[ -z "$(ls -A "$TMPDIR/VXMonitor-0")" ]] || fail "the other user's folder was written in"
else
    echo "SKIP: another user's folder in the temporary folder can only be made as root"
fi

echo "single-instance: $failures failure(s)"
exit $((failures > 0))
