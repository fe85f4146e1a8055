# Sourced by the benchmark scripts that drive pages in the engine, from the
# repository's root: makes a work folder ($work) that goes at exit, and
# start_site BUILD ROOT starts that build's qingchuanye-site on a free port
# of 127.0.0.1 serving ROOT, sets $site_base (http://127.0.0.1:PORT/) and
# $site_port, and stops it at exit.
work=$(mktemp -d)
site_pid=""
bench_cleanup() {
    if [ -n "$site_pid" ]; then kill "$site_pid" 2>/dev/null || true; wait "$site_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap bench_cleanup EXIT

start_site() {
    "$1/site/qingchuanye-site" --port 0 --bind 127.0.0.1 --root "$2" >"$work/site.out" 2>"$work/site.log" &
    site_pid=$!
    # Up to 30 s: a cold, busy machine takes a while to load the word data.
    for _ in $(seq 300); do
        grep -q '^listening on' "$work/site.out" 2>/dev/null && break
        kill -0 "$site_pid" 2>/dev/null || break
        sleep 0.1
    done
    site_base=$(sed -n 's#^listening on ##p' "$work/site.out")
    site_port=$(sed -nE 's#^listening on http://[^:]+:([0-9]+)/$#\1#p' "$work/site.out")
    [ -n "$site_base" ] || { echo "qingchuanye-site did not start"; cat "$work/site.log"; exit 1; }
}
