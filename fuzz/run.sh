#!/usr/bin/env bash
# fuzz/run.sh [SECONDS [TARGET...]]: builds the libFuzzer targets and runs
# each (ansi, names, keys, paint, sauce, pack, deflate, formats, probe, pixels, images; all by default) for SECONDS (default 20), side
# by side; fails on any finding, keeping its input in the build folder's
# findings/. KYX_FUZZ_BUILD picks the build folder (default build/fuzz).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(ansi names keys paint sauce pack deflate formats probe pixels images)
build=${KYX_FUZZ_BUILD:-$here/build/fuzz}

# clang's libFuzzer runtime comes in libclang-rt-14-dev; the project's
# configure step wants libpng, libtinfo and the image libraries even for the fuzzers.
"$here/make.sh" need cmake ninja-build clang libclang-rt-14-dev libarchive-dev zlib1g-dev libpng-dev libncurses-dev \
    libjpeg-dev libgif-dev libchafa-dev libglib2.0-dev pkg-config

CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKYX_TESTS=OFF -DKYX_FUZZ=ON >/dev/null
ninja -C "$build" $(printf 'fuzz-%s ' "${targets[@]}") >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for t in "${targets[@]}"; do
    exe=$build/fuzz/fuzz-$t
    mkdir -p "$work/$t" "$build/findings"
    cp "$here/fuzz/seeds/$t/"* "$work/$t/" 2>/dev/null || true
    dict=()
    case $t in ansi | keys | probe) dict=(-dict="$here/fuzz/ansi.dict") ;; esac
    echo "fuzz-$t: ${secs}s"
    # A finding is any non-zero exit; its input is kept in the build's findings/.
    "$exe" "$work/$t" "${dict[@]}" -max_total_time="$secs" -max_len=4096 -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" >"$work/$t.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "fuzz-$t: $(grep -E 'stat::number_of_executed_units' "$work/$t.log" | awk '{print $2}') runs, $(grep -E 'stat::peak_rss_mb' "$work/$t.log" | awk '{print $2}') MB peak, no finding"
    else
        tail -50 "$work/$t.log"
        echo "fuzz-$t: FOUND A PROBLEM" >&2
        failed=1
    fi
done
exit $failed
