# Drives the real monitor on a headless session (headless-session.sh): finds
# its tray icon, opens and reads its menu, chooses items by keyboard, takes
# screenshots. Sourced by scripts/screenshots and scripts/demo-monitor, after
# the session's env; OUT is the folder for screenshots and app.log.

# wait_for SECONDS COMMAND... (polls, never longer than SECONDS), shared
# with the shell tests.
# shellcheck source=monitor/tests/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/test-lib.sh"

# logged REGEX: the monitor's log has a matching line.
logged() { grep -qE "$1" "$OUT/app.log"; }

# On trayer the icon and the menu are the monitor's own X windows; on
# xfce4-panel and Plasma's panel the panel draws them (xfce's tray windows
# are of class Wrapper-2.0). VX_TRAY comes from the session's env.
menu_class() {
    case "${VX_TRAY:-trayer}" in
    xfce4-panel) echo Wrapper-2.0 ;;
    plasmashell) echo plasmashell ;;
    *) echo VXMonitor ;;
    esac
}

# panel_baseline: keeps the panel's strip as it is before the monitor
# starts, for a panel that shows more than the monitor's icon.
panel_baseline() { screen && cp "$OUT/.screen.png" "$OUT/.panel-before.png"; }

# Sets ICON to "X Y WIDTH HEIGHT": on trayer the X window of the monitor's
# class inside the tray; on a panel that draws it, the one thing on the
# panel's plain strip, or what changed there since panel_baseline.
ICON=""
find_icon() {
    local w box
    if [[ "${VX_TRAY:-trayer}" != trayer ]]; then
        screen || return 1
        if [[ -e "$OUT/.panel-before.png" ]]; then
            box=$(/usr/bin/convert "$OUT/.panel-before.png" "$OUT/.screen.png" -crop 1280x32+0+0 \
                +repage -compose difference -composite -fuzz 15% -trim \
                -format '%w %h %X %Y' info: 2>/dev/null) || return 1
        else
            box=$(/usr/bin/convert "$OUT/.screen.png" -crop 1280x32+0+0 +repage -fuzz 15% -trim \
                -format '%w %h %X %Y' info: 2>/dev/null) || return 1
        fi
        read -r WIDTH HEIGHT X Y <<<"$box"
        ((WIDTH >= 8 && WIDTH <= 40)) && { ICON="${X#+} ${Y#+} $WIDTH $HEIGHT"; return 0; }
        return 1
    fi
    for w in $(xdotool search --classname VXMonitor 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((WIDTH > 1 && HEIGHT > 1 && HEIGHT < 60)) && { ICON="$X $Y $WIDTH $HEIGHT"; return 0; }
    done
    return 1
}

# The open menu (the largest visible window of the menu's class that is not
# the assistant, nor a tooltip, nor as wide as the screen like a panel or a
# desktop): sets MENU to "WxH+X+Y".
MENU=""
find_menu() {
    local w best=0
    MENU=""
    for w in $(xdotool search --onlyvisible --classname "$(menu_class)" 2>/dev/null); do
        [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == "Full Disk Access"* ]] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        ((WIDTH > 60 && WIDTH < 1280 && HEIGHT > 100 && WIDTH * HEIGHT > best)) || continue
        best=$((WIDTH * HEIGHT))
        MENU="${WIDTH}x${HEIGHT}+${X}+${Y}"
    done
    [[ -n "$MENU" ]]
}
menu_closed() { ! find_menu; }

screen() { import -window root "$OUT/.screen.png" 2>/dev/null; }
# crop_of GEOMETRY: the number of colours in that part of the last screen.
colours_in() { /usr/bin/convert "$OUT/.screen.png" -crop "$1" +repage -format %k info:; }
menu_is_painted() { screen && (($(colours_in "$MENU") > 8)); }

# open_menu: a right click on the icon; waits until the menu is painted.
open_menu() {
    local ix iy iw ih
    read -r ix iy iw ih <<<"$ICON"
    xdotool mousemove $((ix + iw / 2)) $((iy + ih / 2)) click 3
    wait_for 5 find_menu && find_menu && wait_for 5 menu_is_painted
}
close_menu() {
    xdotool key Escape
    wait_for 5 menu_closed
}

# choose_item DOWNS: opens the menu, moves DOWNS enabled items down from the
# top and presses Return.
choose_item() {
    open_menu || return 1
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Down; done
    xdotool key Return
    wait_for 5 menu_closed
}

# The region of the screen from the tray icon down to the bottom of the
# menu, with a margin: "WxH+X+Y".
icon_and_menu() {
    local ix iy iw ih mw mh mx my
    read -r ix iy iw ih <<<"$ICON"
    IFS='x+' read -r mw mh mx my <<<"$MENU"
    local left=$((mx < ix ? mx : ix)) right=$((mx + mw > ix + iw ? mx + mw : ix + iw))
    left=$((left > 12 ? left - 12 : 0))
    echo "$((right - left))x$((my + mh + 12))+${left}+0"
}

# save_crop GEOMETRY FILE: that part of the last screen.
save_crop() {
    /usr/bin/convert "$OUT/.screen.png" -crop "$1" +repage -strip "$2"
}
# save_menu_crop GEOMETRY FILE: the same, with the bare X root (black) around
# the panel and the menu turned a desktop grey.
save_menu_crop() {
    local h
    IFS='x+' read -r _ h _ _ <<<"$1"
    /usr/bin/convert "$OUT/.screen.png" -crop "$1" +repage \
        -fill '#4a5563' -draw "color 0,$((h - 1)) floodfill" -strip "$2"
}

# painted GEOMETRY: that part of a fresh screen is drawn (its top-left corner
# is no longer the bare root's black).
painted() {
    local w h x y
    IFS='x+' read -r w h x y <<<"$1"
    screen && [[ "$(/usr/bin/convert "$OUT/.screen.png" -format '%[hex:p{'$((x + 2))','$((y + 2))'}]' info:)" != 000000* ]]
}

# window_geometry NAME: "WxH+X+Y" of the visible window with that title.
window_geometry() {
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [[ -n "$w" ]] || return 1
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

# The notification daemon's window: "WxH+X+Y".
notification_geometry() {
    local w
    w=$(xdotool search --onlyvisible --classname Dunst 2>/dev/null | head -n1)
    [[ -n "$w" ]] || return 1
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "${WIDTH}x${HEIGHT}+${X}+${Y}"
}

# A schedule lister for the pane: four runs, the next one first.
install_schedule_lister() {
    local tools="$1/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources"
    mkdir -p "$tools"
    cat >"$tools/cronlist" <<'LISTER'
#!/bin/sh
# Stands in for the pane's schedule lister: the next scheduled runs.
tomorrow=$(date -d tomorrow +%F)
echo "$tomorrow 02:00 daily"
echo "$(date -d 'next sunday' +%F) 03:30 weekly"
echo "$(date -d '2 days' +%F) 02:00 daily"
echo "$(date -d '3 days' +%F) 02:00 daily"
LISTER
    chmod +x "$tools/cronlist"
}

# choose_item_from_bottom UPS: opens the menu, moves UPS enabled items up from
# the bottom (1 is the last item) and presses Return. What the item opens (an
# alert, say) may look like a menu here: the caller waits for its effect.
choose_item_from_bottom() {
    open_menu || return 1
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Up; done
    xdotool key Return
}

# answer_alert BUTTON: the monitor's open stop alert (titled by its question;
# the session runs in English) gets the keyboard; Tab moves from its first
# button BUTTON times, space presses the button there.
answer_alert() {
    local w i
    w=$(xdotool search --onlyvisible --name '^Stop the backup\?$' 2>/dev/null | head -n1)
    [[ -n "$w" ]] || return 1
    xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
    for ((i = 0; i < $1; i++)); do xdotool key Tab; done
    xdotool key space
}

# A stand-in for the pane's abort tool: it notes how it was started and stops
# the engine's running backups (the engine ends a run as stopped by the user
# when it gets SIGTERM).
install_abort_tool() {
    local tools="$1/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources"
    mkdir -p "$tools"
    cat >"$tools/abort_backup" <<'TOOL'
#!/bin/sh
# Stands in for the pane's abort tool: stops the engine's running backups.
tools=$(dirname "$0")
echo "$*" >"$tools/abort-requested"
for pid_file in "$tools"/../../../../../var/run/com.corvanta.vorlix.*.pid; do
    [ -f "$pid_file" ] || continue
    pid=$(cat "$pid_file")
    case $pid in '' | *[!0-9]*) continue ;; esac
    kill -TERM "$pid" 2>/dev/null
done
exit 0
TOOL
    chmod +x "$tools/abort_backup"
}

# copying_item ROOT NAME TENS: the engine under ROOT copies the item NAME and
# the monitor's percentage, written since the item began, is at least TENS
# tens (a single digit).
copying_item() {
    local work=$1/tmp/com.corvanta.vorlix
    grep -q "^$2" "$work/item" && [[ "$work/percent" -nt "$work/item" ]] &&
        grep -qE "^([$3-9][0-9]|100)" "$work/percent"
}
