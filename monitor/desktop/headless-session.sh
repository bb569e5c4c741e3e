#!/usr/bin/env bash
# A private headless desktop for the monitor: a display, a session bus of its
# own, a tray host and a notification server, with HOME and the XDG folders
# inside the session folder. Every process is recorded by PID and stopped by
# PID.
#
#   headless-session.sh start DIR TRAY_OWNED_HELPER [TRAY [NOTICES]]   then: . DIR/env
#   headless-session.sh stop DIR
#
# TRAY:    trayer       an XEmbed tray on Xvfb (the default)
#          gnome-shell  GNOME Shell with the AppIndicator extension, nested
#                       (Wayland) in a window on Xvfb; to try by hand
#          xfce4-panel  a StatusNotifierItem host (and XEmbed tray) on Xvfb,
#                       with xfwm4 as the window manager
#          lxqt-panel   a StatusNotifierItem host on Xvfb
#          plasmashell  Plasma's panel, a StatusNotifierItem host on Xvfb, with
#                       kded5's watcher and KWin as the window manager
#          waybar       a StatusNotifierItem host on sway, headless (Wayland)
# NOTICES: dunst (the default), xfce4-notifyd, or plasmashell or gnome-shell
#          (that desktop's own notification server)
#
# sway refuses to run as root: when started by root, the Wayland session (its
# bus included) belongs to the user nobody, and DIR/env exports VX_AS, the
# prefix that runs a command as the session's user (empty otherwise).
#
# With dunst, DIR/notifications.log gets one line per notification received:
#   TIME<TAB>id=N<TAB>app=APP<TAB>summary=SUMMARY<TAB>body=BODY
#
# The screen is 1280x800; the panel's strip along the top (32 px) is kept out
# of the work area, as a desktop's panel is. DIR/env exports it as
# VX_WORKAREA="X Y WIDTH HEIGHT" on X11: published by the window manager where
# the desktop has one, by this script where it has none. VX_WM names the
# window manager ("none" without one).
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmd="${1:?usage: headless-session.sh start|stop DIR [TRAY_OWNED_HELPER [TRAY [NOTICES]]]}"
D="${2:?session folder}"

say() { echo "[headless-session] $*" >&2; }

SCREEN_WIDTH=1280 SCREEN_HEIGHT=800 TRAY_HEIGHT=32
AS=""  # runs a command as the session's user, when that is not us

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

# started NAME COMMAND...: runs COMMAND niced in the background as the
# session's user, its output in DIR/NAME.log, and records its PID.
started() {
    local name=$1; shift
    nice -n 5 $AS "$@" >"$D/$name.log" 2>&1 &
    record "$name" $!
}

bus_has() {
    $AS dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

# The xfce programs' helpers live in the architecture's library folder.
xfce_helper() {
    local found
    found=$(compgen -G "/usr/lib/*/xfce4/$1" | head -n1) || true
    [[ -n "$found" ]] || { say "no $1 installed"; return 1; }
    echo "$found"
}

start_xvfb() {
    # -displayfd: the server picks a free display and writes it once it accepts clients.
    : >"$D/display"
    Xvfb -displayfd 3 -screen 0 "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
        3>"$D/display" \
        >"$D/xvfb.log" 2>&1 &
    record Xvfb $!
    wait_until 10 "Xvfb" grep -q '[0-9]' "$D/display"
    export DISPLAY=":$(tr -dc 0-9 <"$D/display")"
}

start_bus() {
    $AS dbus-daemon --session --fork --nosyslog --address="unix:path=$D/runtime/bus" \
        --print-pid=1 >"$D/bus.pid"
    record dbus-daemon "$(cat "$D/bus.pid")"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$D/runtime/bus"
    wait_until 5 "the session bus" bus_has org.freedesktop.DBus
}

# With no window manager nobody publishes the work area; Qt reads it (the
# screen's available geometry) only where it is said to be supported.
publish_workarea() {
    xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "${1// /, }"
    xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_WORKAREA
}

watcher_has_host() {
    $AS dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
        /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
        string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered |
        grep -q 'boolean true'
}

start_trayer() {
    local tray_owned=$1
    trayer --edge top --align right --widthtype request --height "$TRAY_HEIGHT" \
        --SetDockType true --transparent false >"$D/tray.log" 2>&1 &
    record trayer $!
    wait_until 10 "the system tray" "$tray_owned" _NET_SYSTEM_TRAY_S0
}

# xfwm4, and one panel along the top holding only the tray plugin: without a
# stored configuration the panel would load its default set of plugins.
#   start_xfce4_panel TRAY_OWNED_HELPER
start_xfce4_panel() {
    local channels="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    mkdir -p "$channels"
    cat >"$channels/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="$TRAY_HEIGHT"/>
      <property name="icon-size" type="uint" value="24"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
    # The settings daemon first: the window manager and the panel read their
    # configuration from it.
    started xfconfd "$(xfce_helper xfconf/xfconfd)"
    wait_until 10 "xfconfd" bus_has org.xfce.Xfconf
    start_wm "$1" wm xfwm4 --compositor=off
    # Without --disable-wm-check the panel waits for a window manager.
    started tray xfce4-panel --disable-wm-check
    wait_until 20 "the panel's tray" watcher_has_host
}

# One panel along the top holding only the status notifier plugin. Without a
# theme the panel paints nothing of its own (all black on a bare X server).
start_lxqt_panel() {
    mkdir -p "$XDG_CONFIG_HOME/lxqt"
    printf '[General]\ntheme=light\nicon_theme=hicolor\n' >"$XDG_CONFIG_HOME/lxqt/lxqt.conf"
    cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<CONF
[General]
__userfile__=true

[panel1]
alignment=-1
animation-duration=0
background-color=#e8e8e8
font-color=#000000
hidable=false
iconSize=22
lineCount=1
lockPanel=true
opacity=100
panelSize=$TRAY_HEIGHT
plugins=statusnotifier
position=Top
width=100
width-percent=true

[statusnotifier]
type=statusnotifier
CONF
    started tray lxqt-panel
    wait_until 20 "the panel's tray" watcher_has_host
}

# Plasma as a person's session starts it: kded5 (which holds the
# StatusNotifierWatcher), KWin without compositing (no GPU here), then
# plasmashell with one panel along the top: the notifications applet (the
# notification server lives in it), then the system tray with no entries of
# its own (each is known and left out), so that the tray holds programs'
# icons alone and grows away from the applet.
#   start_plasma TRAY_OWNED_HELPER
start_plasma() {
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 \
        XDG_SESSION_TYPE=x11
    cat >"$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc" <<'CONF'
[Containments][1]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=3
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][1][Applets][2]
immutability=1
plugin=org.kde.plasma.systemtray

[Containments][1][Applets][2][Configuration]
SystrayContainmentId=3

[Containments][1][Applets][4]
immutability=1
plugin=org.kde.plasma.notifications

[Containments][1][General]
AppletOrder=4;2

[Containments][3]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=3
plugin=org.kde.plasma.private.systemtray
wallpaperplugin=org.kde.image

[Containments][3][General]
extraItems=
knownItems=org.kde.plasma.battery,org.kde.plasma.clipboard,org.kde.plasma.devicenotifier,org.kde.plasma.keyboardlayout,org.kde.plasma.manage-inputmethod,org.kde.plasma.mediacontroller,org.kde.plasma.notifications,touchpad
CONF
    cat >"$XDG_CONFIG_HOME/plasmashellrc" <<CONF
[PlasmaViews][Panel 1][Defaults]
thickness=$TRAY_HEIGHT
CONF
    started kded kded5
    wait_until 60 "kded5's watcher" bus_has org.kde.StatusNotifierWatcher
    KWIN_COMPOSE=N start_wm "$1" wm kwin_x11
    started tray plasmashell --no-respawn
    # The watcher says a host is there before the tray is: the tray's own
    # host takes a name of its own on the bus once it takes items; an item
    # registered before that may never be shown.
    wait_until 90 "the panel's tray" tray_host_on_bus
}

tray_host_on_bus() {
    $AS dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.ListNames | grep -q '"org.kde.StatusNotifierHost-'
}

# The panel's strip is drawn (no longer the bare root's black) and has not
# changed for half a second: a panel that is still laying itself out would
# pass for a change made by a program's icon.
panel_drawn() {
    local strip now
    strip=$(import -window root -crop "${SCREEN_WIDTH}x${TRAY_HEIGHT}+0+0" +repage -depth 8 rgb:- 2>/dev/null |
        md5sum) || return 1
    now=$(date +%s%N)
    if [[ "$strip" != "${LAST_STRIP:-}" ]]; then
        LAST_STRIP=$strip STRIP_SINCE=$now
        return 1
    fi
    [[ "$strip" != "$(head -c $((SCREEN_WIDTH * TRAY_HEIGHT * 3)) /dev/zero | md5sum)" ]] &&
        ((now - STRIP_SINCE >= 500000000))
}

# GNOME Shell with the AppIndicator extension (its StatusNotifierItem host
# and watcher), nested: a Wayland compositor inside a window on Xvfb, which
# passes the X server's pointer and keys on to its clients. GNOME Shell is its
# own notification server (through gjs). Where /run/systemd/seats exists but
# logind does not answer (containers), gnome-shell gives up at start: it runs
# in a mount namespace of its own, with empty /run/systemd and /run/dbus and
# a private system bus there.
start_gnome_shell() {
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome GSETTINGS_BACKEND=dconf
    gsettings set org.gnome.shell disable-user-extensions false
    gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']"
    gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
    gsettings set org.gnome.desktop.interface enable-animations false
    local own_run="mount -t tmpfs none /run/systemd && mount -t tmpfs none /run/dbus &&
        dbus-daemon --system --fork --nopidfile --print-pid=1 >'$D/system-bus.pid'"
    MUTTER_DEBUG_DUMMY_MODE_SPECS="${SCREEN_WIDTH}x${SCREEN_HEIGHT}" \
        started tray unshare -m --propagation private sh -c \
        "$own_run && exec gnome-shell --nested --wayland --wayland-display=wayland-vx --sm-disable"
    wait_until 10 "the private system bus" test -s "$D/system-bus.pid"
    record system-bus "$(cat "$D/system-bus.pid")"
    export WAYLAND_DISPLAY=wayland-vx
    wait_until 90 "GNOME's notices" bus_has org.freedesktop.Notifications
    wait_until 60 "the AppIndicator extension" watcher_has_host
}

# WORKAREA: the window manager's work area (the first desktop's), once it
# has taken the panel's strip out of it.
WORKAREA=""
wm_workarea() {
    local x y w h
    IFS=', ' read -r x y w h _ <<<"$(xprop -root -notype _NET_WORKAREA | sed 's/.*= //')"
    [[ "$y" =~ ^[0-9]+$ ]] && ((y >= TRAY_HEIGHT && h > 0)) || return 1
    WORKAREA="$x $y $w $h"
}

# start_wm TRAY_OWNED_HELPER NAME COMMAND...: a window manager, up once it
# holds the screen's manager selection.
start_wm() {
    local tray_owned=$1 name=$2; shift 2
    started "$name" "$@"
    wait_until 60 "the window manager $name" "$tray_owned" WM_S0
}

# sway, headless, as the session's user, with waybar's tray along the top.
start_sway_and_waybar() {
    cat >"$D/sway.conf" <<CONF
output HEADLESS-1 resolution ${SCREEN_WIDTH}x${SCREEN_HEIGHT} position 0 0 bg #4a5563 solid_color
xwayland disable
default_border pixel 1
focus_follows_mouse no
CONF
    cat >"$D/waybar.json" <<JSON
{ "layer": "top", "position": "top", "height": $TRAY_HEIGHT,
  "modules-left": [], "modules-center": [], "modules-right": ["tray"],
  "tray": { "icon-size": 22, "spacing": 6 } }
JSON
    cat >"$D/waybar.css" <<'CSS'
* { font-family: "DejaVu Sans"; font-size: 13px; }
window#waybar { background: #ececec; color: #000000; }
CSS
    # No GPU and no input devices: the software renderer, clicks from a virtual pointer.
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
        started sway sway -c "$D/sway.conf"
    local socket
    wayland_socket() { socket=$(cd "$XDG_RUNTIME_DIR" && compgen -G 'wayland-*[0-9]' | head -n1); }
    wait_until 15 "sway's display" wayland_socket
    wayland_socket
    export WAYLAND_DISPLAY="$socket"
    SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n1) || true
    export SWAYSOCK
    started tray waybar -c "$D/waybar.json" -s "$D/waybar.css"
    wait_until 20 "waybar's tray" watcher_has_host
}

start_dunst() {
    sed "s|@SESSION@|$D|g" "$HERE/dunstrc.in" >"$D/dunstrc"
    cat >"$D/log-notification.sh" <<'LOG'
#!/bin/sh
# dunst runs this with: appname summary body icon urgency (DUNST_ID in the environment)
printf '%s\tid=%s\tapp=%s\tsummary=%s\tbody=%s\n' "$(date +%s.%N)" "${DUNST_ID:-?}" "$1" "$2" "$3" \
    >>"$(dirname "$0")/notifications.log"
LOG
    chmod +x "$D/log-notification.sh"
    : >"$D/notifications.log"
    [[ -z "$AS" ]] || chown "$SESSION_USER" "$D/notifications.log"
    started dunst dunst -config "$D/dunstrc" -print
}

start() {
    local tray_owned="${3:?path of the tray-selection-owned helper}"
    local tray="${4:-trayer}" notices="${5:-dunst}"
    [[ -e "$D/pids" ]] && { say "$D/pids exists: stop that session first"; exit 1; }
    [[ "$tray" =~ ^(trayer|xfce4-panel|lxqt-panel|plasmashell|gnome-shell|waybar)$ ]] ||
        { say "unknown tray $tray"; exit 2; }
    [[ "$notices" =~ ^(dunst|xfce4-notifyd|plasmashell|gnome-shell)$ ]] ||
        { say "unknown notices $notices"; exit 2; }
    [[ ! "$notices" =~ ^(plasmashell|gnome-shell)$ || "$tray" == "$notices" ]] ||
        { say "$notices's notices come with its panel"; exit 2; }
    mkdir -p "$D"/{home,config,cache,data,runtime}
    chmod 700 "$D/runtime"
    D="$(cd "$D" && pwd)"
    : >"$D/pids"
    trap 'say "start failed"; stop; exit 1' ERR

    # Exported before the bus starts, so that services it starts inherit them.
    export HOME="$D/home" XDG_CONFIG_HOME="$D/config" XDG_CACHE_HOME="$D/cache" \
        XDG_DATA_HOME="$D/data" XDG_RUNTIME_DIR="$D/runtime" NO_AT_BRIDGE=1
    unset SESSION_MANAGER DESKTOP_AUTOSTART_ID DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY SWAYSOCK
    # Sounds go to ALSA's null device: there is no sound card here.
    printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"

    local kind=x11 workarea="0 $TRAY_HEIGHT $SCREEN_WIDTH $((SCREEN_HEIGHT - TRAY_HEIGHT))"
    if [[ "$tray" == waybar ]]; then
        kind=wayland workarea=""
        unset DISPLAY
        if (($(id -u) == 0)); then
            SESSION_USER=nobody
            AS="setpriv --reuid=$(id -u nobody) --regid=$(id -g nobody) --clear-groups --"
            chown -R "$SESSION_USER" "$D"
            # The user must reach the session folder through its parents.
            chmod o+x "$(dirname "$D")"
        fi
    else
        start_xvfb
    fi
    # GNOME's programs are Wayland clients of the shell nested on Xvfb.
    [[ "$tray" == gnome-shell ]] && kind=wayland workarea=""
    start_bus

    # The window manager, then the tray: Qt chooses how to reach a tray once,
    # when it starts.
    local wm=none
    case "$tray" in
    trayer) start_trayer "$tray_owned" ;;
    xfce4-panel)
        wm=xfwm4
        start_xfce4_panel "$tray_owned"
        ;;
    lxqt-panel) start_lxqt_panel ;;
    gnome-shell) start_gnome_shell ;;
    plasmashell)
        wm=kwin_x11
        start_plasma "$tray_owned"
        ;;
    waybar) start_sway_and_waybar ;;
    esac
    if [[ "$tray" =~ ^(lxqt-panel|plasmashell)$ ]]; then
        wait_until 90 "the panel drawn" panel_drawn
    fi
    if [[ "$wm" != none ]]; then
        wait_until 60 "the work area from $wm" wm_workarea
        wm_workarea
        workarea=$WORKAREA
    elif [[ "$kind" == x11 ]]; then
        publish_workarea "$workarea"
    fi

    case "$notices" in
    dunst) start_dunst ;;
    xfce4-notifyd) started notices "$(xfce_helper notifyd/xfce4-notifyd)" ;;
    esac
    wait_until 20 "$notices" bus_has org.freedesktop.Notifications

    if [[ "$kind" == x11 ]]; then
        echo "export DISPLAY='$DISPLAY'" >"$D/env"
    else
        echo "export WAYLAND_DISPLAY='$WAYLAND_DISPLAY' SWAYSOCK='${SWAYSOCK:-}'" >"$D/env"
    fi
    # The nested shell's window, for screenshots and input.
    [[ "$tray" != gnome-shell ]] ||
        echo "export DISPLAY='$DISPLAY' XDG_CURRENT_DESKTOP=GNOME" >>"$D/env"
    cat >>"$D/env" <<ENV
export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'
export HOME='$HOME' XDG_CONFIG_HOME='$XDG_CONFIG_HOME' XDG_CACHE_HOME='$XDG_CACHE_HOME'
export XDG_DATA_HOME='$XDG_DATA_HOME' XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' NO_AT_BRIDGE=1
export VX_WORKAREA='$workarea' VX_SESSION='$kind' VX_TRAY='$tray' VX_NOTICES='$notices' VX_WM='$wm'
export VX_AS='$AS'
ENV
    [[ "$tray" != plasmashell ]] ||
        echo "export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_SESSION_TYPE=x11" >>"$D/env"
    trap - ERR
    say "up: $tray and $notices on $kind; . $D/env"
}

stop_pid() {
    alive "$2" || return 0
    kill "$2" 2>/dev/null || return 0
    for _ in $(seq 40); do alive "$2" || return 0; sleep 0.05; done
    say "$1 ($2) ignored SIGTERM"
    kill -9 "$2" 2>/dev/null || true
}

# The PIDs of the bus's clients: services the bus started on demand are not
# in DIR/pids.
bus_clients() {
    local name
    for name in $(dbus-send --session --print-reply --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.ListNames 2>/dev/null |
        grep -oE '"[^"]+"' | tr -d '"' | grep '^:'); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
            awk '/uint32/ { print $2 }'
    done
}

stop() {
    [[ -f "$D/pids" ]] || return 0
    # Daemons first, newest first; then what the bus started; then the bus,
    # then the X server.
    tac "$D/pids" | while read -r name pid; do
        [[ "$name" == dbus-daemon || "$name" == Xvfb ]] || stop_pid "$name" "$pid"
    done
    local pid
    if [[ -S "$D/runtime/bus" ]]; then
        for pid in $(DBUS_SESSION_BUS_ADDRESS="unix:path=$D/runtime/bus" bus_clients); do
            [[ "$pid" == "$$" ]] || stop_pid "bus client" "$pid"
        done
    fi
    tac "$D/pids" | while read -r name pid; do
        [[ "$name" == dbus-daemon || "$name" == Xvfb ]] && stop_pid "$name" "$pid"
    done
    rm -f "$D/pids" "$D/runtime/bus"
}

case "$cmd" in
start) start "$@" ;;
stop) stop ;;
*) say "usage: headless-session.sh start|stop DIR [TRAY_OWNED_HELPER [TRAY [NOTICES]]]"; exit 2 ;;
esac
