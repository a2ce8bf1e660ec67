#!/usr/bin/python3
# Reads glyphs of a Type 1 font (PFB or PFA) with fontTools and prints their points with the character
# buffer's codes: 12 start, 13 on-curve point, 14 control point, and per closed contour a closing 13 at
# the start point; accented glyphs (seac) come composed. Output lines:
#   glyph <name> <advance width>
#   p <code> <x> <y>
# Glyphs the font lacks are left out.
import os
import sys
from fontTools.t1Lib import T1Font

# The glyph library's edit tests read glyphs the same way; their script draws them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'glyphlib', 'edits'))
from glyph_points_dump import cubic_points  # noqa: E402


def main():
    glyphs = T1Font(sys.argv[1]).getGlyphSet()
    lines = []
    for name in sys.argv[2:]:
        if name not in glyphs:
            continue
        glyph = glyphs[name]
        drawn = cubic_points(glyphs, name)
        lines.append('glyph %s %r' % (name, float(glyph.width)))
        for code, x, y in drawn:
            lines.append('p %d %r %r' % (code, float(x), float(y)))
    sys.stdout.write('\n'.join(lines) + '\n')


main()
