#!/usr/bin/env bash
# A desktop with no system tray: the monitor runs on unseen, and about 30 s
# after its start one notice says that its icon needs a tray; once a tray
# comes (an XEmbed tray here), the icon is in it. The real program on Xvfb
# with a private session bus and dunst, and no tray until the notice came.
#
#   no-tray.sh VXMONITOR VXSIM_ENGINE TRAY_OWNED_HELPER OUT_DIR
set -uo pipefail
APP="$1" ENGINE="$2" TRAY_OWNED="$3" OUT="$4"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

rm -rf "$OUT"
mkdir -p "$OUT"/{root,home,config,cache,data,runtime}
chmod 700 "$OUT/runtime"
export HOME="$OUT/home" XDG_CONFIG_HOME="$OUT/config" XDG_CACHE_HOME="$OUT/cache" \
    XDG_DATA_HOME="$OUT/data" XDG_RUNTIME_DIR="$OUT/runtime" NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER XDG_CURRENT_DESKTOP
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"

# shellcheck disable=SC1091
. "$HERE/test-lib.sh"
PIDS=()
cleanup() {
    local i
    # Newest first: the monitor and the daemons, then the bus, then the X server.
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        kill "${PIDS[i]}" 2>/dev/null && wait "${PIDS[i]}" 2>/dev/null
    done
    [[ -f "$OUT/bus.pid" ]] && kill "$(cat "$OUT/bus.pid")" 2>/dev/null
}
trap cleanup EXIT

: >"$OUT/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$OUT/display" \
    >"$OUT/xvfb.log" 2>&1 &
PIDS+=($!)
wait_for 10 grep -q '[0-9]' "$OUT/display" || { fail "Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$OUT/display")"
dbus-daemon --session --fork --nosyslog --address="unix:path=$OUT/runtime/bus" \
    --print-pid=1 >"$OUT/bus.pid"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$OUT/runtime/bus"
sed "s|@SESSION@|$OUT|g" "$HERE/../desktop/dunstrc.in" >"$OUT/dunstrc"
dunst -config "$OUT/dunstrc" >"$OUT/dunst.log" 2>&1 &
PIDS+=($!)
notices_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q true
}
wait_for 10 notices_up || { fail "dunst did not start"; exit 1; }
dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$OUT/notify-calls.log" 2>&1 &
PIDS+=($!)

"$ENGINE" --root "$OUT/root" prepare
started=$(date +%s)
VXMONITOR_ROOT="$OUT/root" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 LANGUAGE= LC_ALL= \
    "$APP" >"$OUT/app.log" 2>&1 &
app=$!
PIDS+=($app)

logged() { grep -qE "$1" "$OUT/app.log"; }
wait_for 20 logged '^vx.monitor: status image vx.svg' || fail "the monitor did not start"
logged 'system tray available: false' && pass "no tray at start" || fail "a tray at start?"

no_tray_notices() { grep -c 'string "The status icon needs a system tray"' "$OUT/notify-calls.log"; }
if wait_for 45 eval '(($(no_tray_notices) > 0))'; then
    after=$(($(date +%s) - started))
    ((after >= 28)) && pass "a notice that the icon needs a tray, ${after} s after the start" ||
        fail "the notice came after ${after} s, before the tray had its time"
else
    fail "no notice that the icon needs a tray"
fi
grep -q 'string "No system tray has appeared' "$OUT/notify-calls.log" &&
    pass "it says what is missing" || fail "the notice does not say what is missing"

# A tray comes: the icon is embedded in it.
trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
    --transparent false >"$OUT/tray.log" 2>&1 &
PIDS+=($!)
wait_for 10 "$TRAY_OWNED" _NET_SYSTEM_TRAY_S0 || fail "trayer did not take the tray"
icon_in_tray() {
    local w
    for w in $(xdotool search --classname VXMonitor 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((WIDTH > 1 && HEIGHT > 1 && HEIGHT < 60)) && return 0
    done
    return 1
}
wait_for 10 icon_in_tray && pass "the icon is in the tray that came" ||
    fail "no icon in the tray that came"
(($(no_tray_notices) == 1)) && pass "one notice" || fail "$(no_tray_notices) notices"
kill -0 "$app" 2>/dev/null || fail "the monitor ended: $(tail -n 3 "$OUT/app.log")"

echo "no-tray: $failures failure(s); logs in $OUT"
exit $((failures > 0))
