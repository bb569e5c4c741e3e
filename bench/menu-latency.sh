#!/usr/bin/env bash
# The real VXMonitor on a headless desktop (trayer): CLICKS times, a right
# click on its icon until the menu is drawn, then the menu held open while
# the schedule lister (it takes 2 s) answers, then closed. The monitor's
# probe (logging category vx.probe) logs when the menu is first drawn and
# the event loop's longest stall while it was open after that. Prints one
# line per click: "CLICK_TO_DRAWN_US STALL_US STALL_CPU_US MOST_CPU_US" (the
# longest stall, the thread's CPU time in that turn, the most CPU time any
# turn took).
#
#   menu-latency.sh BUILD HISTORY_LOG CLICKS WORK_FOLDER
set -euo pipefail
build=$1 history=$2 clicks=$3 work=$4
here="$(cd "$(dirname "$0")/.." && pwd)"

root=$work/root
session=$work/desktop
OUT=$work
mkdir -p "$root"
"$build/sim/engine/vxsim-engine" --root "$root" prepare
"$build/sim/engine/vxsim-engine" --root "$root" finish daily success
cp "$history" "$root/var/log/vorlix_history.log"
lister=$root/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources/cronlist
mkdir -p "$(dirname "$lister")"
cat >"$lister" <<'LISTER'
#!/bin/sh
sleep 2
for day in 10 11 12 13 14 15 16 17 18 19; do echo "2026-12-$day 02:00 daily"; done
LISTER
chmod +x "$lister"

monitor_pid=""
stop() {
    local status=$?
    set +e
    if [[ -n "$monitor_pid" ]]; then
        kill "$monitor_pid" 2>/dev/null
        wait "$monitor_pid" 2>/dev/null
    fi
    [[ -e "$session/pids" ]] && "$here/monitor/desktop/headless-session.sh" stop "$session"
    exit "$status"
}
trap stop EXIT
"$here/monitor/desktop/headless-session.sh" start "$session" \
    "$build/monitor/tests/vx_tray_selection_owned" 2>"$work/session.log"
. "$session/env"
QT_LOGGING_RULES="vx.probe.debug=true" VXMONITOR_ROOT=$root \
    "$build/monitor/src/qt/VXMonitor" >"$OUT/app.log" 2>&1 &
monitor_pid=$!

. "$here/monitor/desktop/tray-driver.sh"
wait_for 20 find_icon || { echo "menu-latency: no tray icon" >&2; cat "$OUT/app.log" >&2; exit 1; }
count() { grep -c "$1" "$OUT/app.log" || true; }
for ((i = 1; i <= clicks; i++)); do
    read -r ix iy iw ih <<<"$ICON"
    xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2))
    clicked_us=$(($(date +%s%N) / 1000))
    xdotool click 3
    wait_for 10 test "$(count 'menu drawn at')" -ge "$i" ||
        { echo "menu-latency: the menu was not drawn" >&2; exit 1; }
    drawn_us=$(grep 'menu drawn at' "$OUT/app.log" | tail -1 | grep -o '[0-9]\+ us' | cut -d' ' -f1)
    # Open while the lister runs and answers.
    sleep 3
    close_menu
    wait_for 10 test "$(count 'longest stall while open')" -ge "$i" ||
        { echo "menu-latency: the menu did not close" >&2; exit 1; }
    read -r stall_us stall_cpu_us most_cpu_us <<<"$(grep 'longest stall while open' "$OUT/app.log" | tail -1 |
        grep -o '[0-9]\+ us' | cut -d' ' -f1 | xargs)"
    echo "$((drawn_us - clicked_us)) $stall_us $stall_cpu_us $most_cpu_us"
done
