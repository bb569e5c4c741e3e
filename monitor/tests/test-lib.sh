# Shared by the shell tests: PASS/FAIL lines, a count of failures, and waits
# with deadlines. Sourced, not run.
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
# without_display OUT ENGINE: a fresh OUT with a private runtime folder, home
# and engine root (prepared by the stand-in engine), no display and no session
# bus of the caller's; the processes in PIDS are stopped on exit.
without_display() {
    rm -rf "$1"
    mkdir -p "$1"/{root,runtime,home}
    chmod 700 "$1/runtime"
    export XDG_RUNTIME_DIR="$1/runtime" HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" \
        VXMONITOR_ROOT="$1/root" LANG=C.UTF-8 LANGUAGE= LC_ALL=
    unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    "$2" --root "$1/root" prepare
    PIDS=()
    trap stop_pids EXIT
}
stop_pids() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
}
