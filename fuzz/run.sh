#!/usr/bin/env bash
# fuzz/run.sh [SECONDS]: builds the libFuzzer targets and runs each for
# SECONDS (default 20); fails on any finding.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-20}
build=$here/build/fuzz
CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKYX_TESTS=OFF -DKYX_FUZZ=ON >/dev/null
ninja -C "$build" fuzz-ansi fuzz-names $(ninja -C "$build" -t targets all | grep -o '^fuzz-keys' | head -1) >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in ansi names keys; do
    exe=$build/fuzz/fuzz-$t
    [ -x "$exe" ] || continue
    mkdir -p "$work/$t"
    cp "$here/fuzz/seeds/$t/"* "$work/$t/" 2>/dev/null || true
    dict=()
    [ "$t" != names ] && dict=(-dict="$here/fuzz/ansi.dict")
    echo "fuzz-$t: ${secs}s"
    (cd "$work" && "$exe" "$work/$t" "${dict[@]}" -max_total_time="$secs" -max_len=4096 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 2>"$work/$t.log") || {
        tail -50 "$work/$t.log"
        echo "fuzz-$t: FOUND A PROBLEM" >&2
        exit 1
    }
    grep -E 'stat::number_of_executed_units|Done' "$work/$t.log" | tr '\n' ' '
    echo
done
