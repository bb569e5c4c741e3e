#!/usr/bin/env bash
# The monitor's windows opened and closed many times on sway while they paint
# (vx_wayland_close_stress): the program must end with status 0, not abort in
# the Wayland client library.
#
#   wayland-close.sh STRESS TRAY_OWNED_HELPER OUT_DIR [CYCLES (400)]
set -uo pipefail
STRESS="$1" TRAY_OWNED="$2" OUT="$3" CYCLES="${4:-400}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=monitor/tests/test-lib.sh
. "$HERE/test-lib.sh"

rm -rf "$OUT"
mkdir -p "$OUT"
# The Wayland session belongs to nobody when root starts it; its programs
# and files are in a folder of their own that nobody reaches.
S=$(mktemp -d /tmp/vx-wayland-close.XXXXXX)
chmod 755 "$S"
cp "$STRESS" "$HERE/qt-leaks.supp" "$S/"
"$HERE/../desktop/headless-session.sh" start "$S/session" "$TRAY_OWNED" waybar dunst || exit 1
cleanup() {
    "$HERE/../desktop/headless-session.sh" stop "$S/session"
    cp "$S/stress.log" "$OUT/" 2>/dev/null
    rm -rf "$S"
}
trap cleanup EXIT
# shellcheck disable=SC1091
. "$S/session/env"

LSAN_OPTIONS="suppressions=$S/qt-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    QT_QPA_PLATFORM=wayland LANG=C.UTF-8 LANGUAGE= LC_ALL= \
    $VX_AS "$S/${STRESS##*/}" "$CYCLES" >"$S/stress.log" 2>&1
status=$?
# A window freed while the frame thread still held its lock is said before
# it crashes anything, if it ever does.
freed=$(grep -c -e 'destroying locked mutex' -e 'mutex lock failure' "$S/stress.log")
if ((status == 0 && freed == 0)); then
    pass "$(tail -n1 "$S/stress.log")"
elif ((status == 0)); then
    fail "$freed times a window was freed under Qt's frame thread"
else
    fail "status $status: $(tail -n3 "$S/stress.log" | tr '\n' ' ')"
fi
exit $((failures > 0))
