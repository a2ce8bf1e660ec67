#!/usr/bin/env python3
"""Builds the fuzzers' seed corpus: small subsets of real Debian fonts in PFB and hexadecimal PFA
form. Needs t1utils (t1disasm, t1asm). Run it from anywhere; it rewrites fuzz/corpus/font_reader_fuzzer.
The comparison fuzzer's seeds pair these fonts (see compare_run_fuzzer.cpp for the input layout)."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Each font brings something the decoder must handle: plain outlines, flex, div widths.
SOURCES = [
    ("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", "nimbussans"),
    ("/usr/share/texmf/fonts/type1/public/tex-gyre/qplr.pfb", "pagella"),
    ("/usr/share/texmf/fonts/type1/public/lm/lmr10.pfb", "lmr10"),
]
KEEP = {".notdef", "A", "a", "O", "o", "period", "comma", "S", "g", "Aacute", "parenleft"}


def called_numbers(charstring_text):
    """Every number on a line that calls a Subr: an over-approximation of the Subrs it may reach
    (hint replacement passes the Subr number as an operand of another call)."""
    found = set()
    for line in charstring_text.splitlines():
        if "callsubr" in line:
            found.update(int(n) for n in re.findall(r"-?\d+", line))
    return found


def prune_subrs(head, glyph_text):
    """Empties every Subr that the kept glyphs cannot reach, keeping the table's numbering."""
    entries = list(re.finditer(r"(?ms)^dup (\d+) \{\n(.*?)\}\s*(NP|\|)", head))
    bodies = {int(m.group(1)): m.group(2) for m in entries}
    reach = set(range(5)) | called_numbers(glyph_text)
    todo = list(reach)
    while todo:
        n = todo.pop()
        for m in called_numbers(bodies.get(n, "")):
            if m not in reach:
                reach.add(m)
                todo.append(m)
    out = []
    last = 0
    for m in entries:
        out.append(head[last:m.start(2)])
        out.append(m.group(2) if int(m.group(1)) in reach else "\treturn\n")
        last = m.end(2)
    out.append(head[last:])
    return "".join(out)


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
    return prune_subrs(head, "".join(kept)) + sep + str(len(kept)) + prefix + "".join(kept) + tail


def assemble(text, out, binary):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as tmp:
        tmp.write(text)
    try:
        subprocess.run(["t1asm", "-b" if binary else "-a", tmp.name, out], check=True)
    finally:
        os.unlink(tmp.name)


def main():
    out_dir = os.path.join(HERE, "corpus", "font_reader_fuzzer")
    os.makedirs(out_dir, exist_ok=True)
    for path, stem in SOURCES:
        if not os.path.exists(path):
            sys.exit(f"missing {path}: install the Debian font packages first")
        text = subprocess.run(["t1disasm", path], check=True, capture_output=True,
                              text=True, errors="surrogateescape").stdout
        small = subset(text)
        assemble(small, os.path.join(out_dir, stem + ".pfb"), True)
        assemble(small, os.path.join(out_dir, stem + ".pfa"), False)


if __name__ == "__main__":
    main()
