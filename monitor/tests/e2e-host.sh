#!/usr/bin/env bash
# One row of the table of desktop hosts (desktop-hosts.txt): the real monitor
# on a private headless desktop with that tray host and notification server,
# through the stories a person lives with it, in this order:
#
#   icon       the icon is in the panel; a click on it opens the status menu
#   notice     a failed run gives one notice; a click on it reaches the
#              monitor, which removes it and shows Vorlix (its own window)
#   stop       during a run, Stop Backup… brings up the alert; its Stop button
#              starts the pane's abort tool; the stopped run gives one notice
#   menu       the menu shows the next run, the later ones in its submenu
#   vorlix     Open Vorlix…, with no pane to show here, brings up the
#              monitor's own Vorlix window; the keyboard reaches its
#              Show History…, Escape puts it away
#   dnd        a Do Not Disturb duration pauses backups; the next-run item
#              counts down
#   assistant  the engine's access request brings up the assistant, Done
#              closes it, and the menu brings it back
#
# On an XEmbed tray (trayer) the menu is the monitor's own window, driven by
# mouse and keyboard. On a StatusNotifierItem host the panel draws the menu
# from what the monitor exports over D-Bus: the panel's own menu is opened by
# a click on its icon, and sni-host.py reads the exported menu as a panel
# does and chooses items in it.
#
#   e2e-host.sh VXMONITOR VXSIM_ENGINE TRAY_OWNED_HELPER VIRTUAL_POINTER OUT_DIR TRAY NOTICES STORY...
set -uo pipefail

APP="$1" ENGINE="$2" TRAY_OWNED="$3" VPOINTER="$4" OUT="$5" TRAY="$6" NOTICES="$7"
shift 7
STORIES=" $* "
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
DESKTOP="$HERE/../desktop"
SNI_HOST="$DESKTOP/sni-host.py"
LEAKS="$HERE/qt-leaks.supp"

rm -rf "$OUT"
if [[ "$TRAY" == waybar ]] && (($(id -u) == 0)) &&
    ! setpriv --reuid="$(id -u nobody)" -- test -x "$(dirname "$OUT")"; then
    # The Wayland session belongs to nobody, who must reach the folder; it
    # is kept only when something failed.
    OUT=$(mktemp -d /tmp/vx-e2e-waybar.XXXXXX)
    TEMPORARY_OUT=$OUT
fi
S="$OUT/session"
mkdir -p "$OUT/root" "$OUT/bin"
"$DESKTOP/headless-session.sh" start "$S" "$TRAY_OWNED" "$TRAY" "$NOTICES" || exit 1
PIDS=()
cleanup() {
    local pid
    { exec 7>&- 8>&-; } 2>/dev/null
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    "$DESKTOP/headless-session.sh" stop "$S"
    [[ -n "${TEMPORARY_OUT:-}" ]] && ((failures == 0)) && rm -rf "$TEMPORARY_OUT"
}
trap cleanup EXIT
# shellcheck disable=SC1091
. "$S/env"
[[ "$VX_TRAY" == trayer ]] && SNI=0 || SNI=1
# lxqt-panel and Plasma's panel say when their menu closed; xfce4-panel and
# waybar never do.
[[ "$VX_TRAY" =~ ^(lxqt-panel|plasmashell)$ ]] && SAYS_CLOSED=1 || SAYS_CLOSED=0

# shellcheck disable=SC1091
. "$HERE/test-lib.sh"
wants() { [[ "$STORIES" == *" $1 "* ]]; }
logged() { grep -qE "$1" "$OUT/app.log"; }
count() { grep -cE "$1" "$OUT/app.log"; }
more_than() { (($(count "$1") > $2)); }

# Screens: the whole screen as PNG.
shot() {
    if [[ "$VX_SESSION" == wayland ]]; then
        $VX_AS grim "$OUT/$1.png" 2>/dev/null
    else
        import -window root "$OUT/$1.png" 2>/dev/null
    fi
}
colours_in() { /usr/bin/convert "$OUT/$1.png" -crop "$2" +repage -format %k info:; }

# The desktop's opener, as the monitor's workspace calls it: it only notes what it was given.
cat >"$OUT/bin/xdg-open" <<OPEN
#!/bin/sh
echo "\$@" >>'$OUT/opened.log'
OPEN
chmod +x "$OUT/bin/xdg-open"
: >"$OUT/opened.log"

ROOT="$OUT/root"
engine() { $VX_AS "$ENGINE" --root "$ROOT" "$@"; }
WORK="$ROOT/tmp/com.corvanta.vorlix"
TOOLS="$ROOT/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources"
mkdir -p "$TOOLS"
# The pane's schedule lister: three scheduled runs; its abort tool only notes that it ran.
cat >"$TOOLS/cronlist" <<'LIST'
#!/bin/sh
printf '2026-03-06 02:00 daily\n2026-03-07 02:00 daily\n2026-03-08 03:00 weekly\n'
LIST
cat >"$TOOLS/abort_backup" <<'TOOL'
#!/bin/sh
echo "$*" >"$(dirname "$0")/abort-requested"
TOOL
chmod +x "$TOOLS/cronlist" "$TOOLS/abort_backup"

if [[ -n "$VX_AS" ]]; then
    # Everything the session's user writes: the engine's files, the logs here.
    chown nobody "$OUT" && chown -R nobody "$OUT/root" "$OUT/bin" "$OUT/opened.log"
    # The programs must be within the user's reach; where their folder is not, a copy is.
    for file in APP ENGINE VPOINTER SNI_HOST LEAKS; do
        if ! $VX_AS test -r "${!file}"; then
            cp "${!file}" "$OUT/bin/" && printf -v "$file" '%s' "$OUT/bin/${!file##*/}"
        fi
    done
fi
engine prepare

# Every notice the monitor sends, as the bus carries it to the server.
$VX_AS dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$OUT/notify-calls.log" 2>&1 &
PIDS+=($!)
notices_sent() { grep -c 'member=Notify' "$OUT/notify-calls.log"; }

# The panel's strip without the monitor's icon: the icon is what changes.
((SNI)) && shot panel-before
platform=xcb
[[ "$VX_SESSION" == wayland ]] && platform=wayland
# vx.menu logs every change of a menu item; English texts. In an ASan build
# the monitor looks for leaks as it quits, past what Qt itself keeps.
LSAN_OPTIONS="suppressions=$LEAKS${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    PATH="$OUT/bin:$PATH" VXMONITOR_ROOT="$ROOT" QT_QPA_PLATFORM=$platform \
    QT_LOGGING_RULES="vx.menu.debug=true" LANG=C.UTF-8 LANGUAGE= LC_ALL= \
    $VX_AS "$APP" >"$OUT/app.log" 2>&1 &
APP_PID=$!
PIDS+=($APP_PID)

if ((SNI)); then
    # The panel's view of the exported menu, one item a line (see sni-host.py).
    mkfifo "$OUT/sni-host.in"
    $VX_AS /usr/bin/python3 "$SNI_HOST" com.corvanta.VXMonitor "$OUT/menu.txt" \
        <"$OUT/sni-host.in" 2>"$OUT/sni-host.log" &
    PIDS+=($!)
    exec 7>"$OUT/sni-host.in"
    # sni COMMAND: returns once the host has done it (the monitor answered).
    sni() {
        local before
        before=$(grep -cE '^\[sni-host\] (done|failed):' "$OUT/sni-host.log")
        echo "$*" >&7
        wait_for 10 eval '(($(grep -cE "^\[sni-host\] (done|failed):" "$OUT/sni-host.log") > before))'
    }
    # menu_shows REGEX: a line of the panel's menu matches.
    menu_shows() { grep -qE "$1" "$OUT/menu.txt"; }
fi
if [[ "$VX_SESSION" == wayland ]]; then
    mkfifo "$OUT/pointer.in"
    $VX_AS "$VPOINTER" 1280 800 <"$OUT/pointer.in" >"$OUT/pointer.log" 2>&1 &
    PIDS+=($!)
    exec 8>"$OUT/pointer.in"
fi

# click X Y [BUTTON]: a mouse click at that point of the screen.
click() {
    if [[ "$VX_SESSION" == wayland ]]; then
        local before
        before=$(grep -c '^done' "$OUT/pointer.log")
        echo "click $1 $2 ${3:-1}" >&8
        wait_for 10 eval '(($(grep -c "^done" "$OUT/pointer.log") > before))'
    else
        xdotool mousemove "$1" "$2" click "${3:-1}"
    fi
}
# sway_windows KEY VALUE: "X Y WIDTH HEIGHT" of each shown window whose KEY
# (name: its title; app_id: its program) is VALUE, one a line.
sway_windows() {
    $VX_AS swaymsg -t get_tree -r | /usr/bin/python3 -c '
import json, sys
def walk(node):
    if node.get(sys.argv[1]) == sys.argv[2] and node.get("visible"):
        frame, inside = node["rect"], node["window_rect"]
        print(frame["x"] + inside["x"], frame["y"] + inside["y"], inside["width"], inside["height"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1" "$2"
}
# window_geometry TITLE: "X Y WIDTH HEIGHT" of the shown window with that title.
window_geometry() {
    if [[ "$VX_SESSION" == wayland ]]; then
        local found
        found=$(sway_windows name "$1" | head -n1)
        [[ -n "$found" ]] && echo "$found"
    else
        # xwininfo, not xdotool: under a window manager's frame xdotool
        # counts the frame's offset twice.
        local w name
        name=$(sed 's/[][\.*^$?+(){}|]/\\&/g' <<<"$1")  # the title, not a pattern
        w=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n1)
        [[ -n "$w" ]] || return 1
        xwininfo -id "$w" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
            /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
    fi
}

# frame_extents TITLE: "LEFT RIGHT TOP BOTTOM" of the window manager's frame
# around the shown window with that title ("0 0 0 0" without a frame).
frame_extents() {
    local w extents
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    extents=$(xprop -id "$w" -notype _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ,)
    echo "${extents:-0 0 0 0}"
}

# 1. The icon.
ICON=""  # "X Y WIDTH HEIGHT"
# trayer: an X window of the monitor's class, embedded in the tray.
tray_window() {
    local w
    for w in $(xdotool search --classname VXMonitor 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((WIDTH > 1 && HEIGHT > 1 && HEIGHT < 60)) && { ICON="$X $Y $WIDTH $HEIGHT"; return 0; }
    done
    return 1
}
# A panel draws the icon itself: what the icon added to the panel's strip.
panel_icon() {
    local box
    shot panel || return 1
    box=$(/usr/bin/convert "$OUT/panel-before.png" "$OUT/panel.png" -crop 1280x32+0+0 +repage \
        -compose difference -composite -fuzz 15% -trim \
        -format '%w %h %X %Y' info: 2>/dev/null) || return 1
    read -r w h x y <<<"$box"
    ((w >= 8 && w <= 40 && h >= 8 && h <= 32)) && ICON="${x#+} ${y#+} $w $h"
}
icon_shown() {
    logged '^vx.monitor: status image vx.svg' || return 1
    if ((SNI)); then menu_shows . && panel_icon; else tray_window; fi
}
if wait_for 15 icon_shown; then
    pass "the icon is in the $VX_TRAY panel at $ICON"
else
    fail "no icon in the $VX_TRAY panel"
fi
read -r ICON_X ICON_Y ICON_W ICON_H <<<"${ICON:-0 0 0 0}"
click_icon() { click $((ICON_X + ICON_W / 2)) $((ICON_Y + ICON_H / 2)) "${1:-1}"; }

# Windows of the monitor larger than its icon: its open menus (trayer).
big_windows() {
    local w
    for w in $(xdotool search --onlyvisible --classname VXMonitor 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((WIDTH > 60 && HEIGHT > 60)) && echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
    done
}
menus_open() { [[ "$(big_windows | wc -l)" -ge "$1" ]]; }
no_menu_open() { [[ -z "$(big_windows)" ]]; }
# painted AREA: that part of a fresh screen shows more than a few colours.
painted() { shot screen && (($(colours_in screen "$1") > 8)); }

# open_menu: the status menu opens, as after a click on the icon.
open_menu() {
    local opens
    opens=$(count '^vx.menu: status menu opens')
    if ((SNI)); then
        sni open
    else
        click_icon
        xdotool mousemove 20 780  # out of the way: the keyboard alone moves through the menu
        wait_for 10 menus_open 1 || return 1
    fi
    wait_for 10 more_than '^vx.menu: status menu opens' "$opens"
}
# A panel's menu closes with a word to the monitor where the panel says so
# (lxqt-panel, Plasma), without one elsewhere.
close_menu() {
    if ((SAYS_CLOSED)); then
        sni close
    elif ((!SNI)); then
        xdotool key Escape && wait_for 10 no_menu_open
    fi
}

if wants icon; then
    if ((SNI)); then
        # Plasma colours an icon given by name in its own colour: it gets the
        # symbolic drawing's file. The others draw the pixels they are sent.
        sni icon
        icon_name=$(sed -n 's/^\[sni-host\] icon-name: *//p' "$OUT/sni-host.log" | tail -1)
        if [[ "$VX_TRAY" == plasmashell ]]; then
            [[ "$icon_name" == */vx-symbolic.svg && -f "$icon_name" ]] &&
                pass "the icon goes by its symbolic drawing: $icon_name" ||
                fail "the icon goes by no symbolic drawing: \"$icon_name\""
        else
            [[ -z "$icon_name" ]] && pass "the icon goes by its pixels" ||
                fail "the icon goes by a name the panel does not colour: $icon_name"
        fi
    fi
    # On Wayland the monitor cannot place a menu of its own: a left click opens none.
    [[ "$VX_SESSION" == wayland ]] && click_icon 1
    # The panel's own menu: a right click on a StatusNotifierItem, a left click on trayer.
    opens=$(count '^vx.menu: status menu opens')
    if ((SNI)); then click_icon 3; else click_icon 1; fi
    if wait_for 10 more_than '^vx.menu: status menu opens' "$opens"; then
        ((SNI)) || wait_for 10 painted "$(big_windows | head -1)"
        shot icon-menu
        pass "a click on the icon opened the menu: $OUT/icon-menu.png"
    else
        fail "a click on the icon opened no menu"
    fi
    if ((SAYS_CLOSED)); then
        # These panels draw the menu as a window of their own; it stays open
        # while the monitor fills it in (the next run, from the schedule
        # lister), and for a while after.
        panel_menu_open() {
            local w
            for w in $(xdotool search --onlyvisible --classname "$VX_TRAY" 2>/dev/null); do
                eval "$(xdotool getwindowgeometry --shell "$w")"
                ((WIDTH > 60 && WIDTH < 1280 && HEIGHT > 100)) && return 0
            done
            return 1
        }
        if wait_for 10 panel_menu_open && wait_for 10 logged '^vx.menu: item 2026-03-06 02:00' &&
            ! wait_for 2 eval '! panel_menu_open'; then
            shot icon-menu
            pass "the panel's menu stays open as the monitor fills it in"
        else
            fail "the panel's menu closed by itself"
        fi
    fi
    if [[ "$VX_SESSION" == wayland ]]; then
        # The panel passed both clicks on in turn: the left one is done with.
        [[ -z "$(sway_windows app_id com.corvanta.VXMonitor)" ]] && pass "a left click opened no window" ||
            fail "a left click opened a window: $(sway_windows app_id com.corvanta.VXMonitor)"
    fi
    # Away from the menu: it closes.
    if [[ "$VX_SESSION" == wayland ]]; then click 640 500; else xdotool key Escape; fi
    if ((SAYS_CLOSED)); then
        if wait_for 10 logged '^vx.menu: the panel says when its menu closes'; then
            pass "the panel said that its menu closed"
        else
            fail "the panel's menu did not close, or the monitor missed it"
        fi
    elif ((SNI)); then
        # These panels never say that their menu closed: the monitor finds it out.
        if wait_for 10 logged '^vx.menu: a menu drawn by the panel is taken as closed'; then
            pass "the monitor took the panel's menu as closed, unsaid"
        else
            fail "the monitor holds the panel's menu as open"
        fi
    else
        wait_for 10 no_menu_open || fail "the menu did not close"
    fi
fi

# The monitor's own Vorlix window.
vorlix_window_shown_after() { more_than '^vx.monitor: vorlix window shown' "$1"; }
# close_vorlix_window: Escape, or the compositor's close, puts it away.
close_vorlix_window() {
    # Logged as shown is not yet mapped (a slow build lags): a close sent
    # before the window is there would find nothing to close.
    wait_for 10 window_geometry Vorlix || return 1
    if [[ "$VX_SESSION" == wayland ]]; then
        $VX_AS swaymsg -q '[title="^Vorlix$"] kill'
        wait_for 10 eval '! window_geometry Vorlix'
        return
    fi
    # A window manager under load may not give the focus in time: the
    # focus and the key are tried again while the window stays.
    local w attempt
    for attempt in 1 2 3; do
        w=$(xdotool search --onlyvisible --name '^Vorlix$' 2>/dev/null | head -n1)
        [[ -n "$w" ]] && timeout 5 xdotool windowfocus --sync "$w" && xdotool key Escape
        wait_for 5 eval '! window_geometry Vorlix' && return 0
    done
    return 1
}
# Open Vorlix… from the menu: no desktop here shows the pane, so the monitor's
# own window comes up with the runs so far; the keyboard reaches Show
# History…, and Escape puts the window away.
story_vorlix() {
    local shown
    shown=$(count '^vx.monitor: vorlix window shown')
    if ((SNI)); then
        sni open
        wait_for 10 menu_shows $'^Open Vorlix…\t' && sni click "Open Vorlix"
    else
        # From the bottom: Quit, then Open Vorlix… ("Stop Backup…" is disabled).
        open_menu && xdotool key Up Up Return
    fi
    if wait_for 10 vorlix_window_shown_after "$shown" && wait_for 10 window_geometry Vorlix; then
        read -r X Y WIDTH HEIGHT <<<"$(window_geometry Vorlix)"
        wait_for 10 painted "${WIDTH}x${HEIGHT}+${X}+${Y}"
        shot vorlix-window
        pass "Open Vorlix… brought up the Vorlix window: $OUT/vorlix-window.png"
    else
        fail "Open Vorlix… brought up no Vorlix window"
        return
    fi
    ! grep -q 'Vorlix.prefPane' "$OUT/opened.log" || fail "the pane's folder was opened"
    local listed
    listed=$(sed -nE 's/^vx.monitor: vorlix window shown: ([0-9]+) last runs.*/\1/p' "$OUT/app.log" |
        tail -1)
    ((listed == runs)) && pass "it lists the $runs run(s) so far" ||
        fail "it lists $listed run(s), not $runs"
    if [[ "$VX_SESSION" == x11 ]] && ((runs > 0)); then
        # From the list of runs (it has the focus) past the next runs and Show Details….
        local w
        w=$(xdotool search --onlyvisible --name '^Vorlix$' 2>/dev/null | head -n1)
        timeout 5 xdotool windowfocus --sync "$w" && xdotool key Tab Tab Tab space
        history_opened() { grep -q "$ROOT/var/log/vorlix_history.log" "$OUT/opened.log"; }
        wait_for 10 history_opened && pass "Show History… was reached with the keyboard" ||
            fail "the keyboard did not reach Show History…"
    fi
    close_vorlix_window && pass "the Vorlix window went away" ||
        fail "the Vorlix window did not go away"
}

# 2. A failed run: exactly one notice, and a click on it.
runs=0
if wants notice; then
    engine start daily
    engine item "Macintosh HD" 1 1
    wait_for 10 logged '^vx.monitor: status image running.svg' ||
        fail "the icon did not switch for the run"
    engine finish daily failure
    runs=$((runs + 1))
    if wait_for 10 logged '^vx.monitor: notification delivered id=[0-9]+ subtitle=Backup failed$'; then
        pass "a notice for the failed run"
    else
        fail "no notice for the failed run"
    fi
    NID="$(sed -nE 's/^vx.monitor: notification delivered id=([0-9]+) .*/\1/p' "$OUT/app.log" | tail -1)"
    # The server shows it; a click on it.
    if [[ "$NOTICES" == dunst ]]; then
        in_dunst() { grep -qP "\tid=$NID\tapp=Vorlix\tsummary=Backup failed\t" "$S/notifications.log"; }
        wait_for 10 in_dunst && pass "dunst shows notice $NID" || fail "dunst did not show it"
        shot notice
        $VX_AS dunstctl action 0
    elif [[ "$NOTICES" == plasmashell ]]; then
        # Plasma draws the notice as a window of its own kind; a click on
        # its body is the default action (Plasma shows no button for it).
        plasma_notice() {
            local w
            for w in $(xdotool search --onlyvisible --classname plasmashell 2>/dev/null); do
                xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_NOTIFICATION || continue
                eval "$(xdotool getwindowgeometry --shell "$w")"
                return 0
            done
            return 1
        }
        if wait_for 10 plasma_notice; then
            wait_for 10 painted "${WIDTH}x${HEIGHT}+${X}+${Y}"
            shot notice
            pass "Plasma shows notice $NID (${WIDTH}x${HEIGHT}+${X}+${Y})"
            # Below the heading with its close button, on the text.
            xdotool mousemove $((X + WIDTH / 3)) $((Y + HEIGHT - 20)) click 1
        else
            fail "Plasma did not show it"
        fi
    else
        notice_window() {
            local w
            w=$(xdotool search --onlyvisible --classname xfce4-notifyd 2>/dev/null | head -n1)
            [[ -n "$w" ]] || return 1
            eval "$(xdotool getwindowgeometry --shell "$w")"
        }
        if wait_for 10 notice_window; then
            wait_for 10 painted "${WIDTH}x${HEIGHT}+${X}+${Y}"
            shot notice
            pass "xfce4-notifyd shows notice $NID (${WIDTH}x${HEIGHT}+${X}+${Y})"
            # Its action button, bottom right: the body only dismisses the notice there.
            xdotool mousemove $((X + WIDTH - 30)) $((Y + HEIGHT - 30)) click 1
        else
            fail "xfce4-notifyd did not show it"
        fi
    fi
    if wait_for 10 logged "^vx.monitor: notification clicked id=$NID\$" &&
        wait_for 10 logged "^vx.monitor: notification removed id=$NID\$"; then
        pass "the click reached the monitor, which removed notice $NID"
    else
        fail "the click on notice $NID did not come through"
    fi
    # No desktop here shows the pane: the monitor's own window stands in for it.
    if wait_for 10 logged '^vx.monitor: vorlix window shown'; then
        pass "the click brought up the Vorlix window"
        close_vorlix_window || fail "the Vorlix window did not go away"
    else
        fail "the click brought up no Vorlix window"
    fi
fi

# 3. Stop Backup… during a run, and the alert's Stop button. The volume's
#    name holds "_" and "&": the panel shows it as it is.
VOLUME="Data_Disk_2 & Co"
if wants stop; then
    engine start daily
    engine item "$VOLUME" 1 2
    engine file "Users/demo/file.txt" 5 10
    wait_for 10 logged '^vx.monitor: status image running.svg' ||
        fail "the icon did not switch for the run"
    alerts=$(count '^vx.monitor: alert')
    if ((SNI)); then
        sni open
        if wait_for 10 menu_shows "^$VOLUME "; then
            pass "the panel shows the volume's name as it is: $(head -1 "$OUT/menu.txt" | cut -f1)"
        else
            fail "the panel shows the volume's name otherwise: $(head -1 "$OUT/menu.txt" | cut -f1)"
        fi
        wait_for 10 menu_shows $'^Stop Backup…\t$' && sni click "Stop Backup"
    else
        # From the bottom: Quit, then Stop Backup….
        open_menu && xdotool key Up Up Return
    fi
    if wait_for 10 more_than '^vx.monitor: alert' "$alerts" &&
        wait_for 10 window_geometry "Stop the backup?"; then
        pass "Stop Backup… brought up the alert"
        shot stop-alert
        if [[ "$VX_SESSION" == x11 ]]; then
            # The alert has the keyboard: from its first button (Continue) to Stop.
            # A search can fail while another window (a notice, the panel's
            # menu) goes away, so the focus is taken again until it holds.
            focus_alert() {
                local w
                w=$(xdotool search --onlyvisible --name '^Stop the backup\?$' 2>/dev/null | head -n1)
                [[ -n "$w" ]] && timeout 5 xdotool windowfocus --sync "$w"
            }
            wait_for 10 focus_alert || fail "the alert did not take the focus"
            xdotool key Tab space
        else
            # Keys typed into a fresh window are not always taken there: Stop,
            # at the bottom right, gets a click.
            read -r X Y WIDTH HEIGHT <<<"$(window_geometry "Stop the backup?")"
            click $((X + WIDTH - 51)) $((Y + HEIGHT - 23))
        fi
    else
        fail "no alert for Stop Backup…"
    fi
    aborted() { [[ -e "$TOOLS/abort-requested" ]]; }
    if wait_for 10 aborted; then
        pass "Stop started the pane's abort tool"
    else
        fail "the abort tool was not started"
    fi
    engine finish daily stopped
    runs=$((runs + 1))
    wait_for 10 eval '(($(notices_sent) >= runs))' || true
fi
if ((runs > 0)); then
    sent=$(notices_sent)
    ((sent == runs)) && pass "one notice per run ($runs)" || fail "$sent notices for $runs runs"
fi

# 4. The menu: the next run, the later ones in its submenu.
if wants menu; then
    if ((SNI)); then
        sni open
        # The next run, and in its submenu (the lines one level deeper) the later ones.
        later_runs() {
            awk '/^2026-03-06 02:00\t.*submenu/ { inside = 1; next }
                 /^[^ ]/ { inside = 0 }
                 inside && /^  2026-03-0[78] / { n++ }
                 END { exit n != 2 }' "$OUT/menu.txt"
        }
        if wait_for 10 later_runs; then
            pass "the panel's menu shows the next run and the later ones"
        else
            fail "the panel's menu lacks the later runs: $(tr '\t\n' ' ;' <"$OUT/menu.txt")"
        fi
        close_menu
    else
        open_menu || fail "no menu after a click on the icon"
        wait_for 10 logged '^vx.menu: item 2026-03-06 02:00 off enabled' &&
            pass "the next run is listed" || fail "the next run is not in the menu"
        xdotool key Down Right
        if wait_for 10 menus_open 2; then
            wait_for 10 painted "$(big_windows | tail -1)"
            shot later-runs
            pass "the next run's submenu opened: $OUT/later-runs.png"
        else
            fail "the next run has no submenu"
        fi
        xdotool key Escape Escape
        wait_for 10 no_menu_open || fail "the menu did not close"
    fi
fi

wants vorlix && story_vorlix

# 5. Do Not Disturb for one hour, and its countdown.
if wants dnd; then
    if ((SNI)); then
        sni open
        sni show "Do Not Disturb For"
        wait_for 10 menu_shows $'^  1 hour\t' && sni click "1 hour"
    else
        # Below the next run: Do Not Disturb, then Do Not Disturb For and its first item.
        open_menu && xdotool key Down Down Down Right
        wait_for 10 menus_open 2 || fail "the Do Not Disturb submenu did not open"
        xdotool key Return
    fi
    paused() { [[ -e "$WORK/paused" ]]; }
    wait_for 10 paused && pass "Do Not Disturb put the paused marker" ||
        fail "choosing a duration did not pause backups"
    # The next-run item counts down from just below the hour.
    resting() {
        if ((SNI)); then
            grep -oE '^Resting: 00:5[0-9]:[0-5][0-9]' "$OUT/menu.txt"
        else
            grep -oE '^vx.menu: item Resting: 00:5[0-9]:[0-5][0-9]' "$OUT/app.log" | tail -1
        fi
    }
    open_menu
    if wait_for 10 resting; then
        first=$(resting | sed 's/.*Resting: //')
        if wait_for 10 eval '[[ "$(resting | sed "s/.*Resting: //")" != "$first" ]]'; then
            pass "the next-run item counts down: $first, then $(resting | sed 's/.*Resting: //')"
        else
            fail "the countdown stays at $first"
        fi
    else
        fail "no countdown below one hour"
    fi
    ((SNI)) || shot dnd-menu
    close_menu
fi

# 6. The engine asks for full disk access: the assistant comes up (at the top
#    right of the work area where a program may place its windows), Done
#    closes it, and the menu brings it back.
if wants assistant; then
    beeps=$(count '^vx.monitor: beep$')
    engine need-access
    if wait_for 10 logged '^vx.monitor: assistant shown at' &&
        wait_for 10 window_geometry "Full Disk Access"; then
        read -r X Y WIDTH HEIGHT <<<"$(window_geometry "Full Disk Access")"
        pass "the assistant came up at ${WIDTH}x${HEIGHT}+${X}+${Y}"
    else
        fail "the assistant did not come up"
    fi
    if [[ "$VX_SESSION" == x11 ]]; then
        # Where a window manager frames the window, the frame is what is placed.
        read -r AREA_X AREA_Y AREA_W _ <<<"$VX_WORKAREA"
        read -r _ RIGHT TOP _ <<<"$(frame_extents "Full Disk Access")"
        ((X + WIDTH + RIGHT == AREA_X + AREA_W && Y - TOP == AREA_Y)) &&
            pass "at the top right of the work area" ||
            fail "not at the top right of the work area ($VX_WORKAREA)"
    fi
    (($(count '^vx.monitor: beep$') > beeps)) && pass "with a beep" || fail "no beep for the assistant"
    wait_for 10 painted "${WIDTH}x${HEIGHT}+${X}+${Y}"
    shot assistant
    # "Done" (bottom right) removes the request and closes the window.
    click $((X + WIDTH - 61)) $((Y + HEIGHT - 28))
    request_gone() { [[ ! -e "$WORK/need_access" ]]; }
    if wait_for 10 logged '^vx.monitor: assistant closed$' && wait_for 10 request_gone; then
        pass "Done closed the assistant and removed the request"
    else
        fail "Done did not finish the assistant"
    fi
    # The menu brings it back: its item stands in for "Open Vorlix…" with Alt held.
    shown=$(count '^vx.monitor: assistant shown at')
    if [[ "$VX_SESSION" == x11 ]]; then
        xdotool keydown Alt_L
        open_menu
        xdotool keyup Alt_L
    else
        open_menu
    fi
    if ((SNI)); then
        wait_for 10 menu_shows $'^Full Disk Access Assistant…\t$' &&
            sni click "Full Disk Access Assistant"
    else
        # From the bottom: Quit, then the stand-in ("Stop Backup…" is disabled).
        xdotool key Up Up Return
    fi
    if wait_for 10 more_than '^vx.monitor: assistant shown at' "$shown"; then
        pass "the menu's assistant item brought it back"
    else
        fail "the menu's assistant item did not bring it back"
    fi
fi

# What the monitor says beyond a run's result.
#   stopped    a run stopped by the user is announced as "Backup stopped"
#   reason     a failed run's notice carries the first line of its error file,
#              escaped for a server that reads markup
#   attention  after a failed run the icon carries the attention mark (red
#              on the panel); opening the menu takes it away
#   cli        --help and --version answer without a display and leave the
#              running monitor alone; a later start beside the panel's open
#              menu leaves no menu of the monitor's own on screen
# notice_delivered SUBTITLE: the monitor logged a notice with that title since NOTICES_BEFORE.
notice_delivered() {
    (($(grep -cE "^vx.monitor: notification delivered id=[0-9]+ subtitle=$1\$" "$OUT/app.log") > NOTICES_BEFORE))
}
story_stopped() {
    NOTICES_BEFORE=$(count '^vx.monitor: notification delivered id=[0-9]+ subtitle=Backup stopped$')
    local seen
    seen=$(count '^vx.monitor: status image running.svg')
    engine start daily
    wait_for 10 more_than '^vx.monitor: status image running.svg' "$seen"
    engine finish daily stopped
    if wait_for 10 notice_delivered 'Backup stopped'; then
        pass "the stopped run was announced as stopped"
    else
        fail "no \"Backup stopped\" notice: $(grep 'notification delivered' "$OUT/app.log" | tail -1)"
    fi
}
# A failed run whose error file begins with a blank line and a reason with
# markup characters in it; the engine's own tool writes no such text, so the
# run is ended by hand as the engine ends one.
REASON='rsync: send_files failed to open "/Users/demo/<a&b>.txt": Permission denied (13)'
failed_run_with_reason() {
    local seen
    seen=$(count '^vx.monitor: status image running.svg')
    engine start daily
    wait_for 10 more_than '^vx.monitor: status image running.svg' "$seen"
    printf '\n%s\nrsync error: some files could not be transferred (code 23)\n' "$REASON" \
        >"$ROOT/var/log/.vorlix_daily.err"
    rm -f "$ROOT/var/run/com.corvanta.vorlix.daily.pid"
}
story_reason() {
    NOTICES_BEFORE=$(count '^vx.monitor: notification delivered id=[0-9]+ subtitle=Backup failed$')
    local calls
    calls=$(wc -l <"$OUT/notify-calls.log")
    failed_run_with_reason
    wait_for 10 notice_delivered 'Backup failed' || { fail "no notice for the failed run"; return; }
    # The body as the bus carried it: escaped where the server reads markup.
    local escaped='rsync: send_files failed to open &quot;/Users/demo/&lt;a&amp;b&gt;.txt&quot;: Permission denied (13)'
    body_sent() { tail -n +"$((calls + 1))" "$OUT/notify-calls.log" | grep -qF "$1"; }
    if logged '^vx.monitor: notification server can:.*body-markup'; then
        wait_for 10 body_sent "$escaped" && pass "the notice carries the reason, escaped for markup" ||
            fail "the notice's body lacks the escaped reason: $(grep -A8 member=Notify "$OUT/notify-calls.log" | tail -8 | tr '\n' ' ')"
    else
        wait_for 10 body_sent "$REASON" && pass "the notice carries the reason" ||
            fail "the notice's body lacks the reason"
    fi
    if [[ "$NOTICES" == dunst ]]; then
        # dunst shows it: the markup did not cost the body.
        in_dunst() { grep -qF 'Permission denied (13)' "$S/notifications.log"; }
        wait_for 10 in_dunst && pass "dunst shows the reason" || fail "dunst does not show the reason"
    fi
    shot failure-reason
}
# mark_shown: the icon on a fresh screen has the mark's red in its lower right.
mark_shown() {
    local x=$((ICON_X + ICON_W / 2)) y=$((ICON_Y + ICON_H / 2)) red
    shot attention || return 1
    red=$(/usr/bin/convert "$OUT/attention.png" -crop "$((ICON_W / 2))x$((ICON_H / 2))+$x+$y" +repage \
        txt:- 2>/dev/null | awk -F'[(),]' 'NR > 1 && $3 + 0 > 150 && $4 + 0 < 90 && $5 + 0 < 90 { n++ } END { print n + 0 }')
    ((red >= 4))
}
story_attention() {
    if ! logged '^vx.monitor: attention mark on$'; then
        NOTICES_BEFORE=$(count '^vx.monitor: notification delivered id=[0-9]+ subtitle=Backup failed$')
        failed_run_with_reason
        wait_for 10 notice_delivered 'Backup failed' || fail "no notice for the failed run"
    fi
    if wait_for 10 logged '^vx.monitor: attention mark on$' && wait_for 10 mark_shown; then
        cp "$OUT/attention.png" "$OUT/attention-mark.png"
        pass "the icon carries the attention mark: $OUT/attention-mark.png"
    else
        fail "no attention mark on the icon"
    fi
    open_menu
    if wait_for 10 logged '^vx.monitor: attention mark off$'; then
        pass "opening the menu took the mark away"
    else
        fail "the mark stayed after the menu opened"
    fi
    close_menu
    wait_for 10 eval '! mark_shown' && pass "the icon shows no mark" || fail "the icon still shows the mark"
}
story_cli() {
    local out="$OUT/cli" shows
    mkdir -p "$out"
    shows=$(count 'asked to show itself')
    for arg in --help --version; do
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$OUT/bin:$PATH" \
            $VX_AS "$APP" "$arg" >"$out/$arg.out" 2>"$out/$arg.err"
        local status=$?
        if ((status == 0)) && [[ -s "$out/$arg.out" && ! -s "$out/$arg.err" ]]; then
            pass "$arg without a display: status 0, $(head -1 "$out/$arg.out")"
        else
            fail "$arg without a display: status $status, $(head -c 300 "$out/$arg.err")"
        fi
    done
    ((shows == $(count 'asked to show itself'))) && pass "the running monitor was left alone" ||
        fail "the running monitor was asked to show itself"
    # A later start while the panel's own menu is open: the running monitor
    # cannot take the pointer for a menu of its own then, and leaves none
    # behind to stand over the panel's later menus.
    if ((SAYS_CLOSED)) && [[ "$VX_SESSION" == x11 ]] && wants icon; then
        local windows
        windows=$(big_windows)  # the monitor's windows still up (the assistant)
        click_icon 3
        if wait_for 10 panel_menu_open; then
            PATH="$OUT/bin:$PATH" VXMONITOR_ROOT="$ROOT" QT_QPA_PLATFORM=xcb $VX_AS "$APP" \
                >"$out/second.out" 2>"$out/second.err"
            xdotool key Escape
            wait_for 10 eval '! panel_menu_open'
            if wait_for 5 eval '[[ "$(big_windows)" == "$windows" ]]'; then
                pass "a later start beside the panel's open menu leaves no menu behind: $(cat "$out/second.err")"
            else
                fail "a later start left a menu of its own on screen: $(big_windows | tr '\n' ' ')(before: $(tr '\n' ' ' <<<"$windows"))"
                xdotool key Escape
            fi
        else
            fail "the panel's menu did not open for a later start"
        fi
    fi
}
wants stopped && story_stopped
wants reason && story_reason
wants attention && story_attention
wants cli && story_cli

# Last, Quit from the menu: the monitor ends, cleanly (under ASan: without a leak).
alive() { local st; st="$(ps -o stat= -p "$1" 2>/dev/null)" && [[ -n "$st" && "$st" != Z* ]]; }
if alive "$APP_PID"; then
    if ((SNI)); then
        sni open
        sni click "Quit Vorlix Monitor"
    else
        open_menu && xdotool key Up Return
    fi
    if wait_for 20 eval '! alive "$APP_PID"'; then
        wait "$APP_PID"
        status=$?
        ((status == 0)) && pass "Quit ended the monitor" || fail "the monitor ended with status $status"
    else
        fail "Quit did not end the monitor"
    fi
else
    fail "the monitor is gone: $(tail -n 3 "$OUT/app.log" | tr '\n' ' ')"
fi
echo "e2e-host $VX_TRAY + $NOTICES on $VX_SESSION: $failures failure(s); screenshots and logs in $OUT"
exit $((failures > 0))
