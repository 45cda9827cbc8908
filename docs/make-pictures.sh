#!/usr/bin/env bash
# docs/make-pictures.sh [BUILD_DIR]
# The README's pictures, made by the project itself: the main screen as the
# program shows it in a tmux pane, read back cell by cell and drawn by
# kyx-render, and a file of the demo pack through kyx-render. BUILD_DIR
# (default build/release) holds kyx-pakv and kyx-render.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
out=$here/docs
work=$(mktemp -d)
sock=kyx-pictures-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# A demo file, whole.
"$build/kyx-render" --png "$out/sunset.png" "$here/demo/SUNSET.KYX"

# The main screen: in RGB, so that each colour reads back as one VGA colour.
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$here/demo' && env COLORTERM=truecolor TERM=xterm-256color '$build/kyx-pakv'; sleep 60"
tmux -L "$sock" set-option -g status off
wait_for() {
    for _ in $(seq 200); do
        tmux -L "$sock" capture-pane -p -t 0 | grep -qF "$1" && return 0
        sleep 0.1
    done
    echo "make-pictures: the screen never showed $1" >&2
    exit 1
}
wait_for "[PAUSE]"
tmux -L "$sock" send-keys -t 0 Space
wait_for "ESC=QUIT"
sleep 1
tmux -L "$sock" capture-pane -p -e -N -t 0 > "$work/screen.txt"
tmux -L "$sock" send-keys -t 0 Escape

# The capture back to code page 437 and ANSI.SYS colours, a row at a time.
python3 - "$work/screen.txt" "$work/MAIN.ANS" <<'PY'
import re, sys
VGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
LOW = ("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
       "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
byte = {bytes([b]).decode("cp437"): b for b in range(0x20, 0x100)}
byte.update({LOW[b]: b for b in range(1, 32)})
byte["\u2302"] = 0x7F
byte[" "] = 0x20
text = open(sys.argv[1], encoding="utf-8").read()
out = bytearray()
fg, bg = 7, 0
for y, line in enumerate(text.split("\n")[:25], 1):
    cells = []
    for m in re.finditer(r"\x1b\[([0-9;:]*)m|(.)", line):
        if m.group(2) is None:
            p = [int(v or 0) for v in m.group(1).split(";")]
            i = 0
            while i < len(p):
                if p[i] == 0:
                    fg, bg = 7, 0
                elif p[i] in (38, 48) and i + 4 < len(p) and p[i + 1] == 2:
                    c = VGA.index(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4])
                    if p[i] == 38:
                        fg = c
                    else:
                        bg = c & 7
                    i += 4
                elif p[i] == 39:
                    fg = 7
                elif p[i] == 49:
                    bg = 0
                i += 1
        else:
            cells.append((byte.get(m.group(2), 0x3F), fg, bg))
    while cells and cells[-1][0] == 0x20 and cells[-1][2] == 0:
        cells.pop()
    out += b"\x1b[%d;1H" % y
    for ch, f, b in cells[:79 if y == 25 else 80]:
        out += b"\x1b[0;%s3%d;4%dm" % (b"1;" if f >= 8 else b"", ANSI[f & 7], ANSI[b]) + bytes([ch])
open(sys.argv[2], "wb").write(bytes(out))
PY
"$build/kyx-render" --no-pause --png "$out/main-screen.png" "$work/MAIN.ANS"
echo "wrote $out/main-screen.png and $out/sunset.png"
