#!/usr/bin/env bash
# How soon each page of the site has its data fetched, parsed and shown, in
# the program's engine (Qt WebEngine, offscreen), served by qingchuanye-site:
# the time from navigation until the page leaves data-state="loading", on a
# cold load (empty cache) and on loads that revalidate what it kept. Prints
# the median over the rounds for each page, beside the home page, which
# fetches no data and is ready when its document is parsed.
#   bash tools/bench-page-data.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
root=$PWD/site/www
cmake --build "$build" --target qingchuanye-site qcy_bench_page_load >/dev/null

. tools/bench-site-start.sh
start_site "$build" "$root"
port=$site_port

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Chromium refuses to sandbox itself as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%.0f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf '%-22s %8s %8s  (ms from navigation until ready, median of %d)\n' page cold warm "$rounds"
# index.html fetches no data: the engine's own share, for comparison.
for page in index.html quicktest.html slowtest.html search.html llk/index.html; do
    : >"$work/cold"; : >"$work/warm"
    for _ in $(seq "$rounds"); do
        "$build/tools/qcy_bench_page_load" "http://127.0.0.1:$port/$page" 3 >"$work/run" 2>"$work/run.log" \
            || { echo "$page: the page did not get ready"; cat "$work/run.log"; exit 1; }
        awk '$3 == "ready" && $1 == 1 { print $2 }' "$work/run" >>"$work/cold"
        awk '$3 == "ready" && $1 > 1 { print $2 }' "$work/run" >>"$work/warm"
    done
    if grep -q -- '^-' "$work/cold" "$work/warm"; then echo "$page: never left the loading state"; exit 1; fi
    printf '%-22s %8s %8s\n' "$page" "$(median <"$work/cold")" "$(median <"$work/warm")"
done
