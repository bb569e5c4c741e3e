#!/usr/bin/env bash
# A private headless desktop for the monitor: Xvfb, a session bus of its own,
# the trayer system tray and the dunst notification daemon, with HOME and the
# XDG folders inside the session folder. Every process is recorded by PID and
# stopped by PID.
#
#   headless-session.sh start DIR TRAY_OWNED_HELPER   then: . DIR/env
#   headless-session.sh stop DIR
#
# DIR/notifications.log gets one line per notification dunst receives:
#   TIME<TAB>id=N<TAB>app=APP<TAB>summary=SUMMARY<TAB>body=BODY
#
# The screen is 1280x800; the tray's strip along the top (32 px) is kept out
# of the work area, as a desktop's panel is. DIR/env exports it as
# VX_WORKAREA="X Y WIDTH HEIGHT".
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmd="${1:?usage: headless-session.sh start|stop DIR [TRAY_OWNED_HELPER]}"
D="${2:?session folder}"

say() { echo "[headless-session] $*" >&2; }

SCREEN_WIDTH=1280 SCREEN_HEIGHT=800 TRAY_HEIGHT=32

# wait_until SECONDS WHAT COMMAND...: polls every 50 ms until COMMAND succeeds.
wait_until() {
    local seconds=$1 what=$2; shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= deadline)); then say "gave up waiting for $what"; return 1; fi
        sleep 0.05
    done
}

# Alive and not a zombie: orphans are not always reaped in containers.
alive() { local st; st="$(ps -o stat= -p "$1" 2>/dev/null)" && [[ -n "$st" && "$st" != Z* ]]; }

record() { echo "$1 $2" >>"$D/pids"; }

bus_has() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

start() {
    local tray_owned="${3:?path of the tray-selection-owned helper}"
    [[ -e "$D/pids" ]] && { say "$D/pids exists: stop that session first"; exit 1; }
    mkdir -p "$D"/{home,config,cache,data,runtime}
    chmod 700 "$D/runtime"
    D="$(cd "$D" && pwd)"
    : >"$D/pids"
    trap 'say "start failed"; stop; exit 1' ERR

    # Exported before the bus starts, so that services it starts inherit them.
    export HOME="$D/home" XDG_CONFIG_HOME="$D/config" XDG_CACHE_HOME="$D/cache" \
        XDG_DATA_HOME="$D/data" XDG_RUNTIME_DIR="$D/runtime" NO_AT_BRIDGE=1
    unset SESSION_MANAGER DESKTOP_AUTOSTART_ID DBUS_SESSION_BUS_ADDRESS
    # Sounds go to ALSA's null device: there is no sound card here.
    printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"

    # -displayfd: the server picks a free display and writes it once it accepts clients.
    : >"$D/display"
    Xvfb -displayfd 3 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
        3>"$D/display" \
        >"$D/xvfb.log" 2>&1 &
    record Xvfb $!
    wait_until 10 "Xvfb" grep -q '[0-9]' "$D/display"
    export DISPLAY=":$(tr -dc 0-9 <"$D/display")"

    dbus-daemon --session --fork --nosyslog --address="unix:path=$D/runtime/bus" \
        --print-pid=1 >"$D/bus.pid"
    record dbus-daemon "$(cat "$D/bus.pid")"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$D/runtime/bus"
    wait_until 5 "the session bus" bus_has org.freedesktop.DBus

    local workarea="0 $TRAY_HEIGHT $SCREEN_WIDTH $((SCREEN_HEIGHT - TRAY_HEIGHT))"
    cat >"$D/env" <<ENV
export DISPLAY='$DISPLAY' DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'
export HOME='$HOME' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' XDG_CACHE_HOME='$XDG_CACHE_HOME'
export XDG_DATA_HOME='$XDG_DATA_HOME' XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' NO_AT_BRIDGE=1
export VX_WORKAREA='$workarea'
ENV

    # The tray first: Qt chooses how to reach a tray once, when it starts.
    trayer --edge top --align right --widthtype request --height "$TRAY_HEIGHT" \
        --SetDockType true --transparent false >"$D/tray.log" 2>&1 &
    record trayer $!
    wait_until 10 "the system tray" "$tray_owned" _NET_SYSTEM_TRAY_S0

    # With no window manager nobody publishes the work area; Qt reads it (the
    # screen's available geometry) only where it is said to be supported.
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "${workarea// /, }"
    xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WORKAREA

    sed "s|@SESSION@|$D|g" "$HERE/dunstrc.in" >"$D/dunstrc"
    cat >"$D/log-notification.sh" <<'LOG'
#!/bin/sh
# dunst runs this with: appname summary body icon urgency (DUNST_ID in the environment)
printf '%s\tid=%s\tapp=%s\tsummary=%s\tbody=%s\n' "$(date +%s.%N)" "${DUNST_ID:-?}" "$1" "$2" "$3" \
    >>"$(dirname "$0")/notifications.log"
LOG
    chmod +x "$D/log-notification.sh"
    : >"$D/notifications.log"
    dunst -config "$D/dunstrc" -print >"$D/dunst.log" 2>&1 &
    record dunst $!
    wait_until 10 "dunst" bus_has org.freedesktop.Notifications
    trap - ERR
    say "up: DISPLAY=$DISPLAY; . $D/env"
}

stop_pid() {
    alive "$2" || return 0
    kill "$2" 2>/dev/null || return 0
    for _ in $(seq 40); do alive "$2" || return 0; sleep 0.05; done
    say "$1 ($2) ignored SIGTERM"
    kill -9 "$2" 2>/dev/null || true
}

stop() {
    [[ -f "$D/pids" ]] || return 0
    # Daemons first, newest first; then the bus, then the X server.
    tac "$D/pids" | while read -r name pid; do
        [[ "$name" == dbus-daemon || "$name" == Xvfb ]] || stop_pid "$name" "$pid"
    done
    tac "$D/pids" | while read -r name pid; do
        [[ "$name" == dbus-daemon || "$name" == Xvfb ]] && stop_pid "$name" "$pid"
    done
    rm -f "$D/pids" "$D/runtime/bus"
}

case "$cmd" in
start) start "$@" ;;
stop) stop ;;
*) say "usage: headless-session.sh start|stop DIR [TRAY_OWNED_HELPER]"; exit 2 ;;
esac
