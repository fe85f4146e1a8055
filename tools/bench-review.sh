#!/usr/bin/env bash
# The review page with 20 000 words in the book, in Qt WebEngine (offscreen):
# ms from navigation until the page is ready, and the time to find today's
# due cards and to open the book from storage.
#   bash tools/bench-review.sh [build-dir] [entries] [loads] [settled]
# (settled: each load starts from the page before at rest, see the tool)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
entries=${2:-20000}
loads=${3:-7}
mode=${4:-}
cmake --build "$build" --target qcy_bench_review qingchuanye-site --parallel 2 >/dev/null

. tools/bench-site-start.sh
start_site "$build" site/www
base=$site_base

flags="--disable-gpu"
[ "$(id -u)" -ne 0 ] || flags="$flags --no-sandbox"
QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS="$flags" \
    "$build/tools/qcy_bench_review" "$base" "$entries" "$loads" $mode 2> >(grep -v -e '^$' -e '^ ' -e 'GL\|Surface\|QSG\|Using\|Init\|qt.webengine\|XDG_RUNTIME\|graphics backend' >&2)
