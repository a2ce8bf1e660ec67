#!/usr/bin/env python3
"""Builds the fuzzers' seed corpus: small subsets of real Debian fonts and the purpose-built fonts of
tests/data, as raw PFB and PFA bytes and as plain fonts (private part in clear, see fuzz_harness.h),
each behind the target's flag bytes. Needs t1utils (t1disasm, t1asm). Run it from anywhere; it
rewrites fuzz/corpus/<target>/seed-*."""
import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Each font brings something the decoder must handle: plain outlines, flex, div widths.
SOURCES = [
    ("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", "nimbussans"),
    ("/usr/share/texmf/fonts/type1/public/tex-gyre/qplr.pfb", "pagella"),
    ("/usr/share/texmf/fonts/type1/public/lm/lmr10.pfb", "lmr10"),
]
KEEP = {".notdef", "A", "a", "O", "o", "period", "comma", "S", "g", "Aacute", "parenleft"}
SEPARATOR = b"\n%%ZenFuzzNextFont\n"

# Flag bits, as fuzz_harness.h reads them.
FONT_PLAIN, FONT_HEX, FONT_PFB = 1, 2, 4
READER_FLEX, READER_COUNTER_HINTS = 8, 16
RUN_SVG, RUN_MARKS, RUN_NAMES = 4, 8, 16


def called_numbers(charstring_text):
    """Every number on a line that calls a Subr: an over-approximation of the Subrs it may reach
    (hint replacement passes the Subr number as an operand of another call)."""
    found = set()
    for line in charstring_text.splitlines():
        if "callsubr" in line:
            found.update(int(n) for n in re.findall(r"-?\d+", line))
    return found


def renumber_calls(text, numbers):
    """Renumbers, on every line that calls a Subr, the numbers that name a kept Subr."""
    def line(m):
        if "callsubr" not in m.group(0):
            return m.group(0)
        return re.sub(r"-?\d+", lambda n: str(numbers.get(int(n.group(0)), n.group(0))), m.group(0))
    return re.sub(r"(?m)^.*$", line, text)


def prune_subrs(head, glyph_text):
    """Keeps the Subrs that the kept glyphs can reach, renumbered from 0 in their old order (0-4
    stay, flex and hint replacement need them), and cuts the table's count to match."""
    entries = list(re.finditer(r"(?ms)^dup (\d+) \{\n(.*?)\}\s*(NP|\|)\n?", head))
    bodies = {int(m.group(1)): m.group(2) for m in entries}
    reach = set(range(5)) | called_numbers(glyph_text)
    todo = list(reach)
    while todo:
        n = todo.pop()
        for m in called_numbers(bodies.get(n, "")):
            if m not in reach:
                reach.add(m)
                todo.append(m)
    kept = [n for n in sorted(bodies) if n in reach]
    numbers = {old: new for new, old in enumerate(kept)}
    out = [head[:entries[0].start()]] if entries else [head]
    for m in entries:
        n = int(m.group(1))
        if n in numbers:
            out.append(f"dup {numbers[n]} {{\n{renumber_calls(m.group(2), numbers)}}}{m.group(3)}\n")
    if entries:
        out.append(head[entries[-1].end():])
    text = "".join(out)
    text = re.sub(r"/Subrs \d+", f"/Subrs {len(kept)}", text, count=1)
    return text, numbers


def subset(text):
    """Keeps the glyphs in KEEP and fixes the CharStrings count."""
    head, sep, rest = text.partition("/CharStrings ")
    if not sep:
        raise SystemExit("no CharStrings")
    count_match = re.match(r"(\d+)", rest)
    body = rest[count_match.end():]
    glyphs = re.split(r"(?m)^(?=/[^\s{]+ \{)", body)
    prefix, glyphs = glyphs[0], glyphs[1:]
    kept = []
    tail = ""
    for g in glyphs:
        name = g.split()[0][1:]
        # The last glyph carries the dictionary's closing text behind its "}ND".
        end_match = re.search(r"\}\s*(ND|\|-)", g)
        end = end_match.end() if end_match else len(g)
        close = g[end:]
        if close.strip():
            tail = close
            g = g[:end] + "\n"
        if name in KEEP:
            kept.append(g)
    head, numbers = prune_subrs(head, "".join(kept))
    glyph_text = renumber_calls("".join(kept), numbers)
    return head + sep + str(len(kept)) + prefix + glyph_text + tail


def assemble(text, binary):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "font.txt")
        out = os.path.join(tmp, "font.out")
        with open(src, "w", errors="surrogateescape") as f:
            f.write(text)
        subprocess.run(["t1asm", "-b" if binary else "-a", src, out], check=True)
        with open(out, "rb") as f:
            return f.read()


def pfb_join(data):
    """The segments of a PFB joined."""
    out = b""
    pos = 0
    while pos + 6 <= len(data) and data[pos] == 0x80 and data[pos + 1] in (1, 2):
        n = int.from_bytes(data[pos + 2:pos + 6], "little")
        out += data[pos + 6:pos + 6 + n]
        pos += 6 + n
    return out


def decrypt(data, r):
    out = bytearray()
    for c in data:
        out.append(c ^ (r >> 8))
        r = ((c + r) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def plain_font(pfb):
    """The plain form of a PFB: clear text, "eexec", the private part in clear with every
    charstring decrypted and its length counted without lenIV; the zero trailer left out."""
    data = pfb_join(pfb)
    at = data.index(b"eexec") + len(b"eexec")
    while data[at:at + 1] in (b"\r", b"\n"):
        at += 1
    clear = data[:at]
    secret = decrypt(data[at:], 55665)[4:]
    end = secret.find(b"closefile")
    if end >= 0:
        secret = secret[:end + len(b"closefile")] + b"\n"
    out = bytearray()
    pos = 0
    for m in re.finditer(rb"(\d+) (RD|-\|) ", secret):
        if m.start() < pos:
            continue
        n = int(m.group(1))
        body = secret[m.end():m.end() + n]
        out += secret[pos:m.start()] + str(n - 4).encode() + b" " + m.group(2) + b" "
        out += decrypt(body, 4330)[4:]
        pos = m.end() + n
    out += secret[pos:]
    return clear + bytes(out)


def write(target, name, data):
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "seed-" + name), "wb") as f:
        f.write(data)


def main():
    for target in ("font_reader_fuzzer", "compare_run_fuzzer"):
        for old in glob.glob(os.path.join(HERE, "corpus", target, "seed-*")):
            os.unlink(old)

    fonts = {}
    for path, stem in SOURCES:
        if not os.path.exists(path):
            sys.exit(f"missing {path}: install the Debian font packages first")
        text = subprocess.run(["t1disasm", path], check=True, capture_output=True,
                              text=True, errors="surrogateescape").stdout
        fonts[stem] = subset(text)
    for path in sorted(glob.glob(os.path.join(ROOT, "tests", "data", "*.t1d"))):
        with open(path, errors="surrogateescape") as f:
            fonts[os.path.splitext(os.path.basename(path))[0]] = f.read()

    pfbs = {stem: assemble(text, True) for stem, text in fonts.items()}
    plains = {stem: plain_font(pfb) for stem, pfb in pfbs.items()}

    reader = "font_reader_fuzzer"
    for stem in fonts:
        write(reader, stem + ".pfb", bytes([0]) + pfbs[stem])
        write(reader, stem + ".plain", bytes([FONT_PLAIN]) + plains[stem])
    # The other layouts and decoder options once each, on the smallest real font.
    write(reader, "nimbussans.pfa", bytes([0]) + assemble(fonts["nimbussans"], False))
    write(reader, "nimbussans.plain-hex", bytes([FONT_PLAIN | FONT_HEX]) + plains["nimbussans"])
    write(reader, "nimbussans.plain-pfb", bytes([FONT_PLAIN | FONT_PFB]) + plains["nimbussans"])
    write(reader, "lmr10.plain-flex", bytes([FONT_PLAIN | READER_FLEX]) + plains["lmr10"])
    write(reader, "pagella.plain-counter",
          bytes([FONT_PLAIN | READER_COUNTER_HINTS]) + plains["pagella"])

    compare = "compare_run_fuzzer"
    both_plain = FONT_PLAIN | (FONT_PLAIN << 3)
    small = [stem for stem in fonts if stem.startswith("zen_")] + ["nimbussans"]
    for stem in small:
        # A font against itself: every section identical.
        write(compare, stem + ".self", bytes([0, both_plain]) + plains[stem])
    pairs = [("zen_mini_a", "zen_mini_b", 0), ("zen_mini_b", "zen_mini_a", 1 | RUN_SVG | RUN_MARKS),
             ("zen_mini_a", "zen_hostile_glyphs", 2 | RUN_MARKS), ("nimbussans", "zen_mini_a", 3 | RUN_NAMES)]
    for first, second, run in pairs:
        if first in plains and second in plains:
            write(compare, f"{first}-{second}", bytes([run, both_plain]) + plains[first] + SEPARATOR + plains[second])
    # Raw bytes on both sides: a PFB against a hexadecimal PFA.
    write(compare, "nimbussans.raw", bytes([2 | RUN_SVG, 0]) + pfbs["nimbussans"] + SEPARATOR +
          assemble(fonts["nimbussans"], False))


if __name__ == "__main__":
    main()
