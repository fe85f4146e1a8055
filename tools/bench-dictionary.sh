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

. tools/bench-site-start.sh
start_site "$build" "$PWD/site/www"
base=$site_base

export QT_QPA_PLATFORM=offscreen
flags="--disable-gpu"
# Chromium will not start its sandbox as root (containers, CI).
[ "$(id -u)" -ne 0 ] || flags="$flags --no-sandbox"
export QTWEBENGINE_CHROMIUM_FLAGS="$flags"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/tools/qcy_bench_dictionary" "${base}search.php" "$rounds" 2>"$work/bench.err" \
    || { cat "$work/bench.err"; exit 1; }
