#!/usr/bin/env bash
# End to end on a private headless desktop (Xvfb, session bus, trayer, dunst):
# the monitor's icon appears in the tray, a simulated run switches it, the run
# ends with exactly one notification with the right subtitle, and a click on
# that notification reaches the controller, which removes it and opens the pane.
#
#   e2e-tray.sh VXMONITOR VXSIM_ENGINE TRAY_OWNED_HELPER OUT_DIR
set -uo pipefail

APP="$1" ENGINE="$2" TRAY_OWNED="$3" OUT="$4"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SESSION_SCRIPT="$HERE/../desktop/headless-session.sh"

rm -rf "$OUT"
mkdir -p "$OUT/root" "$OUT/bin"
"$SESSION_SCRIPT" start "$OUT/session" "$TRAY_OWNED" || exit 1
APP_PID=""
cleanup() {
    [[ -n "$APP_PID" ]] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
    "$SESSION_SCRIPT" stop "$OUT/session"
}
trap cleanup EXIT
# shellcheck disable=SC1091
. "$OUT/session/env"

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# wait_for SECONDS COMMAND...: polls every 50 ms, never longer than SECONDS.
wait_for() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000)); shift
    until "$@" >/dev/null 2>&1; do
        (($(date +%s%N) < deadline)) || return 1
        sleep 0.05
    done
}
logged() { grep -qE "$1" "$OUT/app.log"; }
shot() { import -window root "$OUT/$1.png" 2>/dev/null; }

# The desktop's opener, as the monitor's workspace calls it: it only notes what it was given.
cat >"$OUT/bin/xdg-open" <<OPEN
#!/bin/sh
echo "\$@" >>'$OUT/opened.log'
OPEN
chmod +x "$OUT/bin/xdg-open"

ROOT="$OUT/root"
engine() { "$ENGINE" --root "$ROOT" "$@"; }
engine prepare

PATH="$OUT/bin:$PATH" VXMONITOR_ROOT="$ROOT" "$APP" >"$OUT/app.log" 2>&1 &
APP_PID=$!

# 1. The icon: an X window of the monitor's class, embedded in the tray.
icon_window() {
    local w
    for w in $(xdotool search --classname VXMonitor 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((WIDTH > 1 && HEIGHT > 1)) && { echo "${WIDTH}x${HEIGHT}+${X}+${Y}"; return 0; }
    done
    return 1
}
if wait_for 10 logged '^vx.monitor: status image vx.tiff' && wait_for 10 icon_window; then
    pass "the idle icon is in the tray at $(icon_window)"
else
    fail "no tray icon"
fi
shot idle

# 2. A run starts: the icon switches within a polling interval or two.
engine start daily
engine item "Macintosh HD" 1 1
engine file "Users/demo/file.txt" 5 10
if wait_for 6 logged '^vx.monitor: status image running.tiff'; then
    pass "the icon switched to running.tiff"
else
    fail "the icon did not switch for the run"
fi
shot running

# 3. The run fails: one notification, subtitle "Backup failed".
engine finish daily failure
if wait_for 6 logged '^vx.monitor: notification delivered id=[0-9]+ subtitle=Backup failed$'; then
    pass "notification delivered with the failure subtitle"
else
    fail "no notification for the failed run"
fi
NID="$(sed -nE 's/^vx.monitor: notification delivered id=([0-9]+) .*/\1/p' "$OUT/app.log" | head -1)"
in_dunst() { grep -qP "\tid=$NID\tapp=Vorlix\tsummary=Backup failed\t" "$OUT/session/notifications.log"; }
if [[ -n "$NID" ]] && wait_for 5 in_dunst; then
    pass "dunst shows notification $NID from Vorlix: Backup failed"
else
    fail "dunst did not get the notification"
fi
logged '^vx.monitor: status image vx.tiff' && pass "the icon is back to vx.tiff"
shot notification

# 4. A click on it (its "default" action) reaches the controller: it removes
#    that notification and opens the preference pane.
dunstctl action 0
if wait_for 5 logged "^vx.monitor: notification clicked id=$NID\$" &&
    wait_for 5 logged "^vx.monitor: notification removed id=$NID\$"; then
    pass "the click reached the monitor, which removed notification $NID"
else
    fail "the click on notification $NID did not come through"
fi
closed() { [[ "$(dunstctl count displayed)" == 0 ]]; }
wait_for 5 closed && pass "no notification left on screen" || fail "the notification is still shown"
pane_opened() { grep -q "$ROOT/Library/PreferencePanes/Vorlix.prefPane" "$OUT/opened.log"; }
wait_for 5 pane_opened && pass "the preference pane was opened" || fail "the pane was not opened"

count="$(grep -c . "$OUT/session/notifications.log")"
[[ "$count" == 1 ]] && pass "exactly one notification for the run" ||
    fail "$count notifications for one run"

echo "e2e-tray: $failures failure(s); screenshots and logs in $OUT"
exit $((failures > 0))
