#!/usr/bin/env bash
# How fast the dictionary answers a key press in the program's engine (Qt
# WebEngine, offscreen) over the whole word list: starts qingchuanye-site on
# a free port and types a fixed list of queries into search.php, key by key
# (qcy_bench_dictionary, tools/bench-dictionary.cpp). Stops what it started.
#   bash tools/bench-dictionary.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
cmake --build "$build" --target qingchuanye-site qcy_bench_dictionary >/dev/null

work=$(mktemp -d)
site=""
cleanup() {
    if [ -n "$site" ]; then kill "$site" 2>/dev/null || true; wait "$site" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

"$build/site/qingchuanye-site" --port 0 --root "$PWD/site/www" >"$work/site.out" 2>"$work/site.log" &
site=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$work/site.out" 2>/dev/null && break
    sleep 0.1
done
base=$(sed -n 's#^listening on ##p' "$work/site.out")
[ -n "$base" ] || { echo "qingchuanye-site did not start"; cat "$work/site.log"; exit 1; }

export QT_QPA_PLATFORM=offscreen
flags="--disable-gpu"
# Chromium will not start its sandbox as root (containers, CI).
[ "$(id -u)" -ne 0 ] || flags="$flags --no-sandbox"
export QTWEBENGINE_CHROMIUM_FLAGS="$flags"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/tools/qcy_bench_dictionary" "${base}search.php" "$rounds" 2>"$work/bench.err" \
    || { cat "$work/bench.err"; exit 1; }
