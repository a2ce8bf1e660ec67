#!/usr/bin/python3
# Reads glyphs of a Type 1 font (PFB or PFA) with fontTools and prints their points with the character
# buffer's codes: 12 start, 13 on-curve point, 14 control point, and per closed contour a closing 13 at
# the start point; accented glyphs (seac) come composed. Output lines:
#   glyph <name> <advance width>
#   p <code> <x> <y>
# Glyphs the font lacks are left out.
import sys
from fontTools.t1Lib import T1Font
from fontTools.pens.recordingPen import RecordingPen

START, ANCHOR, CONTROL = 12, 13, 14


def points(glyph):
    pen = RecordingPen()
    glyph.draw(pen)
    out = []
    start = None
    for op, args in pen.value:
        if op == 'moveTo':
            start = args[0]
            out.append((START, start[0], start[1]))
        elif op == 'lineTo':
            out.append((ANCHOR, args[0][0], args[0][1]))
        elif op == 'curveTo':
            out += [(CONTROL, args[0][0], args[0][1]), (CONTROL, args[1][0], args[1][1]),
                    (ANCHOR, args[2][0], args[2][1])]
        elif op in ('closePath', 'endPath'):
            if start is not None and (out[-1][1], out[-1][2]) != start:
                out.append((ANCHOR, start[0], start[1]))
            start = None
        else:
            raise SystemExit('unexpected pen operation ' + op)
    return out


def main():
    glyphs = T1Font(sys.argv[1]).getGlyphSet()
    lines = []
    for name in sys.argv[2:]:
        if name not in glyphs:
            continue
        glyph = glyphs[name]
        drawn = points(glyph)
        lines.append('glyph %s %r' % (name, float(glyph.width)))
        for code, x, y in drawn:
            lines.append('p %d %r %r' % (code, float(x), float(y)))
    sys.stdout.write('\n'.join(lines) + '\n')


main()
