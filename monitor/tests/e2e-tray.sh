#!/usr/bin/env bash
# End to end on a private headless desktop (Xvfb, session bus, trayer, dunst):
# the monitor's icon appears in the tray, a simulated run switches it, the run
# ends with exactly one notification with the right subtitle, and a click on
# that notification reaches the controller, which removes it and opens the pane.
# Then the status menu: a click on the icon opens it (screenshot), a Do Not
# Disturb duration chosen with the keyboard pauses backups with a countdown,
# the engine's access request brings up the privacy assistant at the top
# right of the work area, and with Alt held the menu offers the assistant.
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
WORK="$ROOT/tmp/com.corvanta.vorlix"

# The pane's schedule lister: three scheduled runs.
LISTER="$ROOT/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources/cronlist"
mkdir -p "$(dirname "$LISTER")"
cat >"$LISTER" <<'LIST'
#!/bin/sh
printf '2026-03-06 02:00 daily\n2026-03-07 02:00 daily\n2026-03-08 03:00 weekly\n'
LIST
chmod +x "$LISTER"

# vx.menu logs every change of a menu item; English texts.
PATH="$OUT/bin:$PATH" VXMONITOR_ROOT="$ROOT" QT_LOGGING_RULES="vx.menu.debug=true" \
    LANG=C.UTF-8 LANGUAGE= LC_ALL= "$APP" >"$OUT/app.log" 2>&1 &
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

# Windows of the monitor larger than its icon: its open menus, its assistant.
big_windows() {
    local w
    for w in $(xdotool search --onlyvisible --classname VXMonitor 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((WIDTH > 60 && HEIGHT > 60)) && echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
    done
}
menus_open() { [[ "$(big_windows | wc -l)" -ge "$1" ]]; }
no_menu_open() { [[ -z "$(big_windows)" ]]; }
# painted CROP: the area shows more than a few colours.
painted() {
    import -window root "$OUT/.screen.png" 2>/dev/null &&
        (($(/usr/bin/convert "$OUT/.screen.png" -crop "$1" +repage -format %k info:) > 8))
}
# menu_shot NAME: saves the open status menu (and a submenu) as NAME.png.
menu_shot() {
    local area
    area="$(big_windows | head -1)"
    wait_for 5 painted "$area"
    import -window root "$OUT/$1-screen.png"
    /usr/bin/convert "$OUT/$1-screen.png" -crop "$area" +repage "$OUT/$1.png"
}
read -r ICON_W ICON_H ICON_X ICON_Y <<<"$(icon_window | tr 'x+' '  ')"
click_icon() {
    xdotool mousemove $((ICON_X + ICON_W / 2)) $((ICON_Y + ICON_H / 2)) click 1
    # Out of the way, so that the keyboard alone moves through the menu.
    xdotool mousemove 20 780
}
count() { grep -cE "$1" "$OUT/app.log"; }

# 5. A click on the icon opens the status menu with the next scheduled run.
click_icon
if wait_for 5 menus_open 1 && wait_for 5 logged '^vx.menu: status menu opens'; then
    menu_shot menu
    pass "the status menu opened on a click on the icon: $OUT/menu.png"
else
    fail "no status menu after a click on the icon"
fi
wait_for 5 logged '^vx.menu: item 2026-03-06 02:00 off enabled' &&
    pass "the next run is listed" || fail "the next run is not in the menu"

# 6. Do Not Disturb for one hour, chosen with the keyboard: the next run, the
#    Do Not Disturb item, "Do Not Disturb For", its submenu, its first item.
xdotool key Down Down Down Right
wait_for 5 menus_open 2 || fail "the Do Not Disturb submenu did not open"
menu_shot duration-menu
xdotool key Return
paused() { [[ -e "$WORK/paused" ]]; }
if wait_for 5 paused && wait_for 5 logged '^vx.menu: item Do Not Disturb on'; then
    pass "Do Not Disturb is on and the paused marker is there"
else
    fail "choosing a duration did not pause backups"
fi
# The countdown starts just below the hour.
if wait_for 5 logged '^vx.menu: item Resting: 00:5[0-9]:[0-5][0-9] off disabled'; then
    pass "the next-run item counts down: $(grep -oE 'Resting: [0-9:]+' "$OUT/app.log" | tail -1)"
else
    fail "no countdown below one hour"
fi
wait_for 5 no_menu_open
click_icon
wait_for 5 menus_open 1 && menu_shot menu-paused
xdotool key Escape
wait_for 5 no_menu_open || fail "the menu did not close"

# 7. The engine asks for full disk access: the assistant comes up at the top
#    right of the work area, with a beep.
beeps=$(count '^vx.monitor: beep$')
engine need-access
read -r AREA_X AREA_Y AREA_W _ <<<"$VX_WORKAREA"
assistant_at_top_right() {
    local w
    w="$(xdotool search --onlyvisible --name '^Full Disk Access$' 2>/dev/null | head -1)"
    [[ -n "$w" ]] || return 1
    eval "$(xdotool getwindowgeometry --shell "$w")"
    ((X + WIDTH == AREA_X + AREA_W && Y == AREA_Y))
}
if wait_for 5 assistant_at_top_right; then
    pass "the assistant is at the top right of the work area (${WIDTH}x${HEIGHT}+${X}+${Y})"
else
    fail "the assistant is not at the top right: $(grep 'assistant shown' "$OUT/app.log")"
fi
(($(count '^vx.monitor: beep$') > beeps)) && pass "with a beep" || fail "no beep for the assistant"
wait_for 5 painted "${WIDTH}x${HEIGHT}+${X}+${Y}"
import -window root "$OUT/assistant.png"

# 8. Its second step button reveals cron and shows the next picture; "Done"
#    removes the request, closes the window and opens the pane.
xdotool mousemove $((X + WIDTH * 3 / 4)) $((Y + HEIGHT - 96)) click 1
if wait_for 5 logged '^vx.monitor: assistant picture full_disk_access_4$' &&
    wait_for 5 logged '^vx.monitor: reveal /usr/sbin/cron$'; then
    pass "the cron step shows its picture and reveals cron"
else
    fail "the cron step did nothing"
fi
panes=$(grep -c 'Vorlix.prefPane' "$OUT/opened.log")
xdotool mousemove $((X + WIDTH - 61)) $((Y + HEIGHT - 28)) click 1
request_gone() { [[ ! -e "$WORK/need_access" ]]; }
pane_again() { (($(grep -c 'Vorlix.prefPane' "$OUT/opened.log") > panes)); }
if wait_for 5 logged '^vx.monitor: assistant closed$' && wait_for 5 request_gone &&
    wait_for 5 pane_again; then
    pass "Done closed the assistant, removed the request and opened the pane"
else
    fail "Done did not finish the assistant"
fi

# 9. With Alt held as the menu opens, the assistant's item stands in for
#    "Open Vorlix"; choosing it asks for the assistant again.
shown=$(count '^vx.monitor: assistant shown at')
xdotool keydown Alt_L
click_icon
wait_for 5 logged '^vx.menu: status menu opens with Alt held'
xdotool keyup Alt_L
if wait_for 5 menus_open 1; then
    menu_shot menu-alt
    # From the bottom: Quit, then the stand-in ("Stop Backup" is disabled).
    xdotool key Up Up Return
fi
more_shown() { (($(count '^vx.monitor: assistant shown at') > shown)); }
wait_for 5 more_shown && pass "the Alt item brought the assistant back" ||
    fail "the Alt item did not ask for the assistant"

echo "e2e-tray: $failures failure(s); screenshots and logs in $OUT"
exit $((failures > 0))
