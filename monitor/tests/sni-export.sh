#!/usr/bin/env bash
# The monitor's menu as a StatusNotifierItem panel receives it: Xvfb and a
# session bus of their own, sni_host.py standing in for the panel.
#
#   sni-export.sh VXMONITOR VXSIM_ENGINE OUT_DIR
set -uo pipefail
APP="$1" ENGINE="$2" OUT="$3"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=monitor/tests/test-lib.sh
. "$HERE/test-lib.sh"

rm -rf "$OUT"
mkdir -p "$OUT"/{root,runtime,home}
chmod 700 "$OUT/runtime"
export HOME="$OUT/home" XDG_CONFIG_HOME="$OUT/home/.config" XDG_RUNTIME_DIR="$OUT/runtime" \
    VXMONITOR_ROOT="$OUT/root" LANG=C.UTF-8 LANGUAGE= LC_ALL= NO_AT_BRIDGE=1 \
    QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="vx.menu.debug=true"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SESSION_MANAGER

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT

: >"$OUT/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$OUT/display" >"$OUT/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 grep -q '[0-9]' "$OUT/display" || { fail "Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$OUT/display")"
dbus-daemon --session --nofork --nosyslog --address="unix:path=$OUT/runtime/bus" \
    >"$OUT/bus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$OUT/runtime/bus"
wait_for 10 test -S "$OUT/runtime/bus" || { fail "no session bus"; exit 1; }

# A backup that succeeded, and scheduled runs whose labels hold "_", "&" and
# a long path, as the schedule lister prints them.
"$ENGINE" --root "$OUT/root" prepare
"$ENGINE" --root "$OUT/root" start daily
"$ENGINE" --root "$OUT/root" finish daily success
lister="$OUT/root/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources/cronlist"
mkdir -p "$(dirname "$lister")"
long="/Volumes/$(printf 'Backup-%.0s' {1..14})end"
cat >"$lister" <<LIST
#!/bin/sh
printf 'Data_2024 &y daily\\nR&D_x 02:00 daily\\n$long 03:00 weekly\\n'
LIST
chmod +x "$lister"

# As xfce4-panel and waybar, then as lxqt-panel, then as GNOME Shell (see sni_host.py).
status=0
for mode in silent reporting gnome; do
    case $mode in
    gnome) echo "-- a panel like GNOME Shell's" ;;
    *) echo "-- a panel that is $mode about its menu's closing" ;;
    esac
    /usr/bin/python3 "$HERE/sni_host.py" $mode "$OUT/app-$mode.log" "$OUT/root" "$ENGINE" "$APP" ||
        status=1
done
exit $status
