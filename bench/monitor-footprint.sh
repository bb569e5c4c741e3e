#!/usr/bin/env bash
# VXMonitor's memory beside the least a Qt 6 tray program holds: both on the
# same headless desktop (Xvfb, trayer, dunst, one session bus), started
# together, then after SECONDS each one's resident set and proportional set
# (/proc/PID/smaps_rollup: Rss, Pss) and its threads. The bare program
# (bench/tray_floor.cpp) shows one tray icon with a one-item menu and does
# nothing else. Prints one line per program: "NAME RSS_KIB PSS_KIB THREADS".
#
#   monitor-footprint.sh BUILD SECONDS WORK_FOLDER
set -euo pipefail
build=$1 seconds=$2 work=$3
here="$(cd "$(dirname "$0")/.." && pwd)"

root=$work/root
session=$work/desktop
mkdir -p "$root"
"$build/sim/engine/vxsim-engine" --root "$root" prepare
"$build/sim/engine/vxsim-engine" --root "$root" finish daily success

pids=()
stop() {
    local status=$?
    set +e
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    [[ -e "$session/pids" ]] && "$here/monitor/desktop/headless-session.sh" stop "$session"
    exit "$status"
}
trap stop EXIT
"$here/monitor/desktop/headless-session.sh" start "$session" \
    "$build/monitor/tests/vx_tray_selection_owned" 2>"$work/session.log"
. "$session/env"
# As a session starts it: the pane's settings with a finishing sound.
printf '[General]\nShowInMenuBar=true\nPlaySound=true\nSound=Glass\n' \
    >"$XDG_CONFIG_HOME/com.corvanta.VorlixPref.conf"
"$build/bench/vx_tray_floor" >"$work/floor.log" 2>&1 &
pids+=($!)
VXMONITOR_ROOT=$root "$build/monitor/src/qt/VXMonitor" >"$work/monitor.log" 2>&1 &
pids+=($!)
sleep "$seconds"
for i in 0 1; do
    pid=${pids[$i]}
    name=$([[ $i == 0 ]] && echo floor || echo VXMonitor)
    kill -0 "$pid" 2>/dev/null || { echo "monitor-footprint: $name ended early" >&2; cat "$work"/*.log >&2; exit 1; }
    awk -v name="$name" -v threads="$(ls "/proc/$pid/task" | wc -l)" '
        /^Rss:/ { rss = $2 } /^Pss:/ { pss = $2 }
        END { print name, rss, pss, threads }' "/proc/$pid/smaps_rollup"
done
