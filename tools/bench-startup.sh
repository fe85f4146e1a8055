#!/usr/bin/env bash
# Start-up cost of qingchuanye beside reference windows, in one run: the
# time from exec to the X server mapping the window (its own MapNotify
# event, seen by qcy_bench_map; the programs take turns, round after round),
# and the memory (PSS, with any child processes) one second after start,
# before any page.
#   bash tools/bench-startup.sh [build-dir] [rounds]
# Starts its own Xvfb, without a window manager: with one, the window that
# the root sees mapped is the manager's frame, not the program's.
set -euo pipefail
build=${1:-build}
rounds=${2:-30}
cmake --build "$build" --target qingchuanye qcy_bench_bare qcy_bench_webview qcy_bench_map >/dev/null

runtime=$(mktemp -d)
exec 5>"$runtime/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
trap 'kill $xvfb; rm -rf "$runtime"' EXIT
for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$runtime/display")"
# The program's data folder is this run's, never the user's.
export XDG_DATA_HOME="$runtime/data" XDG_RUNTIME_DIR="$runtime"
# Chromium will not start its sandbox as root (containers, CI).
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

pss_tree() { # pid: PSS in kB of the process and all its descendants
    local total=0 p todo=("$1")
    while [ ${#todo[@]} -gt 0 ]; do
        p=${todo[0]}; todo=("${todo[@]:1}")
        [ -r "/proc/$p/smaps_rollup" ] && total=$((total + $(awk '/^Pss:/{print $2}' "/proc/$p/smaps_rollup")))
        todo+=($(ps -o pid= --ppid "$p" || true))
    done
    echo "$total"
}

memory() { # label program
    local pid
    "$2" >/dev/null 2>&1 & pid=$!
    sleep 1
    printf '%-28s %8d kB PSS one second after start\n' "$1" "$(pss_tree "$pid")"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

echo "exec to MapNotify, $rounds interleaved rounds:"
"$build/tools/qcy_bench_map" "$rounds" "$build/tools/qcy_bench_bare" "$build/qingchuanye" \
    "$build/tools/qcy_bench_webview" 2>/dev/null
memory "bare Qt window" "$build/tools/qcy_bench_bare"
memory "qingchuanye" "$build/qingchuanye"
memory "window with web view" "$build/tools/qcy_bench_webview"
