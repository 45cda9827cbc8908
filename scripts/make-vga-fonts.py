#!/usr/bin/env python3
"""Writes render/vga_fonts.cpp, kyx-render's built-in fonts, from the IBM VGA
ROM's three character sets (8x16, 8x14, 8x8; 256 glyphs each in code page
437 order, one byte a pixel row, bit 7 leftmost).

    scripts/make-vga-fonts.py [FONT_DIR]    (default ../shared/fonts)

It also makes an 8x16 ISO-8859-1 set for pictures made on an Amiga: every
Latin-1 character code page 437 has is the ROM's own glyph; the accented
capitals and small letters it lacks are put together from the ROM's
letters and accents the way its own accented capitals are (accent in rows
0-2, the letter pressed into rows 3-11); the few signs left are drawn
below. Control codes (0x00-0x1F, 0x7F-0x9F) have no glyph.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = ("the IBM VGA BIOS ROM's character sets, as published in spacerace/romfont "
          "(commit 73f2ba6849e7f1d8a58d5861e462bcf6bf169780, font-bin/IBM_VGA_8x16.bin, "
          "IBM_VGA_8x14.bin, IBM_VGA_8x8.bin)")
SETS = [("rom_8x16", "IBM_VGA_8x16.bin", 16), ("rom_8x14", "IBM_VGA_8x14.bin", 14), ("rom_8x8", "IBM_VGA_8x8.bin", 8)]


def rows(pattern):
    """'.#' strings, one a pixel row, as bytes."""
    return [int(r.replace(".", "0").replace("#", "1"), 2) for r in pattern.split()]


# Latin-1 signs code page 437 has no glyph for, 16 rows each from row 0.
DRAWN = {
    0xA4: (4, "........ ##...##. .#####.. .##.##.. .##.##.. .#####.. ##...##."),
    0xA6: (2, "...##... ...##... ...##... ...##... ........ ........ ...##... ...##... ...##... ...##..."),
    0xA8: (2, ".##..##."),
    0xA9: (2, "..###... .#...#.. #.###.#. #.#...#. #.#...#. #.#...#. #.###.#. .#...#.. ..###..."),
    0xAE: (2, "..###... .#...#.. #.##..#. #.#.#.#. #.##..#. #.#.#.#. #.#.#.#. .#...#.. ..###..."),
    0xAF: (1, "#######."),
    0xB3: (1, ".###.... ##.##... ..##.... ...##... ##.##... .###...."),
    0xB9: (1, "..##.... .###.... ..##.... ..##.... ..##.... .####..."),
    0xD7: (5, "##...##. .##.##.. ..###... .##.##.. ##...##."),
    0xD8: (2, ".#####.. ##...##. ##..###. ##..###. ##.#.##. ##.#.##. ###..##. ###..##. ##...##. .#####.."),
    0xDE: (2, "####.... .##..... .#####.. .##..##. .##..##. .##..##. .#####.. .##..... .##..... ####...."),
    0xF0: (2, ".##.#... ..##.... .#.##... ....##.. .#####.. ##...##. ##...##. ##...##. ##...##. .#####.."),
    0xF8: (5, ".#####.. ##...##. ##..###. ##.#.##. ###..##. ##...##. .#####.."),
    0xFE: (2, "###..... .##..... .##..... .#####.. .##..##. .##..##. .##..##. .##..##. .##..##. .#####.. .##..... .##..... ####...."),
}


def latin1(rom):
    """The 8x16 Latin-1 set, from the 8x16 ROM set."""
    def g(ch):
        return list(rom[ch * 16:ch * 16 + 16])

    out = [[0] * 16 for _ in range(256)]
    for code in range(0x20, 0x7F):
        out[code] = g(code)
    graphic = {0xB6: 0x14, 0xA7: 0x15}  # in the control range of code page 437, drawn by the ROM
    for code in range(0xA0, 0x100):
        if code in graphic:
            out[code] = g(graphic[code])
            continue
        try:
            out[code] = g(chr(code).encode("cp437")[0])
        except UnicodeEncodeError:
            pass
    out[0xAD] = g(0x2D)  # the soft hyphen is shown as a hyphen
    for code, (top, pattern) in DRAWN.items():
        r = rows(pattern)
        out[code] = [0] * top + r + [0] * (16 - top - len(r))

    # Accents of three rows, as the ROM's capitals wear them.
    accent = {"grave": g(0x85)[1:4], "acute": g(0xA0)[1:4], "circ": g(0x83)[1:4],
              "diaer": g(0x8E)[0:3], "tilde": g(0xA5)[0:3]}
    # Capitals pressed into nine rows, as under the ROM's own accents.
    def pressed(ch):
        body = g(ch)[2:12]
        return body[:1] + body[2:]  # one of the rows that repeat goes
    body = {"A": g(0x8E)[3:12], "E": g(0x90)[3:12], "O": g(0x99)[3:12], "U": g(0x9A)[3:12],
            "I": pressed(ord("I")), "Y": pressed(ord("Y"))}
    capitals = {0xC0: ("A", "grave"), 0xC1: ("A", "acute"), 0xC2: ("A", "circ"), 0xC3: ("A", "tilde"),
                0xC8: ("E", "grave"), 0xCA: ("E", "circ"), 0xCB: ("E", "diaer"),
                0xCC: ("I", "grave"), 0xCD: ("I", "acute"), 0xCE: ("I", "circ"), 0xCF: ("I", "diaer"),
                0xD2: ("O", "grave"), 0xD3: ("O", "acute"), 0xD4: ("O", "circ"), 0xD5: ("O", "tilde"),
                0xD9: ("U", "grave"), 0xDA: ("U", "acute"), 0xDB: ("U", "circ"), 0xDD: ("Y", "acute")}
    for code, (letter, mark) in capitals.items():
        out[code] = accent[mark] + body[letter] + [0] * 4
    # Small letters: the accent rows (0-4) of one glyph over the letter of another.
    small = {0xE3: (0xA4, 0xA0), 0xF5: (0xA4, 0xA2)}  # the tilde of n over a and o
    for code, (mark, letter) in small.items():
        out[code] = g(mark)[:5] + g(letter)[5:]
    out[0xFD] = [0] + g(0xA0)[1:4] + [0] + g(0x98)[5:]  # y with the acute of a
    out[0xB4] = [0] + g(0xA0)[1:4] + [0] * 12  # the acute of a, alone
    out[0xD0] = g(ord("D"))
    out[0xD0][6] |= 0xF0  # D with a bar: eth
    # Three quarters: a small 3 over the 4 of a quarter.
    out[0xBE] = [0] + rows("###..... ..##.... .##...#. ..##.##. ###.##.. ...##...") + g(0xAC)[7:]
    out[0xB8] = [0] * 12 + g(0x87)[10:13] + [0]  # the cedilla of c, alone
    # Every character of the set must have been given a glyph.
    for code in list(range(0x21, 0x7F)) + list(range(0xA1, 0x100)):
        if code != 0xAD and not any(out[code]):
            sys.exit("no glyph for 0x%02X" % code)
    return bytes(b for glyph in out for b in glyph)


def table(name, data, height, what):
    lines = ["// %s: %s" % (name, what), "const std::array<uint8_t, %d> %s = {" % (len(data), name)]
    for ch in range(len(data) // height):
        g = data[ch * height:(ch + 1) * height]
        lines.append("    " + ", ".join("0x%02x" % b for b in g) + ",  // 0x%02X" % ch)
    lines.append("};")
    return "\n".join(lines)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "shared", "fonts")
    parts = []
    rom16 = None
    for name, file, height in SETS:
        with open(os.path.join(src, file), "rb") as f:
            data = f.read()
        if len(data) != 256 * height:
            sys.exit("%s: %d bytes, not %d" % (file, len(data), 256 * height))
        if height == 16:
            rom16 = data
        parts.append(table(name, data, height, "the ROM's 8x%d set, code page 437" % height))
    parts.append(table("latin1_8x16", latin1(rom16), 16, "ISO-8859-1, from the 8x16 set"))
    text = ("// Generated by scripts/make-vga-fonts.py: do not edit.\n"
            "// Glyphs of " + SOURCE + ";\n"
            "// the Latin-1 set is built from the 8x16 one by the script.\n"
            "#include \"vga_fonts.h\"\n\nnamespace render::vga {\n\n" + "\n\n".join(parts) + "\n\n}  // namespace render::vga\n")
    out = os.path.join(HERE, "..", "render", "vga_fonts.cpp")
    with open(out, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
