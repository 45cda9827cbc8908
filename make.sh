#!/usr/bin/env bash
# ./make.sh run    build, then start the viewer on the demo pack
# ./make.sh test   build with sanitizers, then run every test
# ./make.sh bench  build, then run the benchmark
# ./make.sh need PACKAGE...  install missing Debian packages (as root) or name them
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Debian packages the build and the tests need.
# Images in packs: libjpeg-dev (libjpeg-turbo) and libgif-dev decode them,
# libchafa-dev draws them as symbols (its headers need libglib2.0-dev,
# which Debian's libchafa-dev does not pull in; CMake finds it through pkg-config).
images="libjpeg-dev libgif-dev libchafa-dev libglib2.0-dev pkg-config"
need() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "missing Debian packages: ${missing[*]}" >&2
        echo "install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

build() {  # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S "$here" -B "$dir" -G Ninja "$@" >/dev/null
    ninja -C "$dir"
}

# The same, saying nothing unless it fails: then the whole log.
quiet_build() {
    local dir=$1 log
    log=$(mktemp)
    if ! build "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "build failed in $dir" >&2
        exit 1
    fi
    rm -f "$log"
}

case "${1:-}" in
need)
    need "${@:2}"
    ;;
run)
    need cmake ninja-build g++ libarchive-dev libzstd-dev liblz4-dev libpng-dev zlib1g-dev libncurses-dev $images
    quiet_build "$here/build/release" -DCMAKE_BUILD_TYPE=Release -DKYX_TESTS=OFF
    cd "$here/demo" && exec "$here/build/release/kyx-pakv"
    ;;
test)
    # Beside the build: tmux, man (man-db), unzip for the oldest zip methods,
    # dpkg-shlibdeps (dpkg-dev) for the package; script, setsid and setpriv
    # come with every Debian. The tests make their archives themselves;
    # ansilove draws the picture formats the tests hold ours against;
    # kitty and xterm under Xvfb (with import, xwininfo and xdotool) show pixels.
    need cmake ninja-build g++ libarchive-dev libzstd-dev liblz4-dev libgtest-dev libvterm-dev tmux clang libclang-rt-14-dev unzip libpng-dev zlib1g-dev libncurses-dev man-db dpkg-dev ansilove kitty xterm xvfb imagemagick x11-utils xdotool $images
    build "$here/build/test" -DCMAKE_BUILD_TYPE=Debug -DKYX_SANITIZE=ON
    cd "$here/build/test" && ctest --output-on-failure -j "$(nproc)"
    ;;
bench)
    # The rivals and meters it runs: ansilove, valgrind, GNU time, and zip
    # for its pack of 1,000 members.
    need cmake ninja-build g++ libarchive-dev libbenchmark-dev libvterm-dev libpng-dev zlib1g-dev libncurses-dev valgrind ansilove time zip libzstd-dev liblz4-dev $images
    build "$here/build/bench" -DCMAKE_BUILD_TYPE=Release -DKYX_TESTS=OFF -DKYX_BENCH=ON
    "$here/build/bench/bench/kyx-bench" "${@:2}"
    ;;
*)
    sed -n '2,5p' "$0" | sed 's/^# //'
    exit 2
    ;;
esac
