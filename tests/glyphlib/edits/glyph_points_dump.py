#!/usr/bin/python3
# Reads named glyphs of a Type 1 (.pfb, .pfa, .t1) or OpenType/CFF font (cubic) or a TrueType font
# (quadratic) with fontTools and prints
# their points with the character buffer's codes: 12 start, 13 on-curve point, 14 control point, and
# per closed contour a closing 13 at the start point. TrueType contours keep their implied on-curve
# points implied (controls in a row) and start at their first on-curve point. Output lines:
#   glyph <name>
#   p <code> <x> <y>
# In place of names, --all reads every glyph of the font.
import sys
from fontTools.t1Lib import T1Font
from fontTools.ttLib import TTFont
from fontTools.pens.recordingPen import DecomposingRecordingPen

START, ANCHOR, CONTROL = 12, 13, 14


def cubic_points(glyphs, name):
    pen = DecomposingRecordingPen(glyphs)
    glyphs[name].draw(pen)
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


def quadratic_points(glyf, name):
    coords, ends, flags = glyf[name].getCoordinates(glyf)
    out = []
    begin = 0
    for end in ends:
        contour = [(coords[i][0], coords[i][1], flags[i] & 1) for i in range(begin, end + 1)]
        begin = end + 1
        on = [i for i, p in enumerate(contour) if p[2]]
        if not on:
            continue
        contour = contour[on[0]:] + contour[:on[0]]
        for i, (x, y, on_curve) in enumerate(contour):
            out.append((START if i == 0 else ANCHOR if on_curve else CONTROL, x, y))
        out.append((ANCHOR, contour[0][0], contour[0][1]))
    return out


def main():
    path = sys.argv[1]
    if path.lower().endswith(('.pfb', '.pfa', '.t1')):
        font = T1Font(path)
        source, read = font.getGlyphSet(), cubic_points
        order = sorted(source.keys())
    else:
        font = TTFont(path)
        source, read = (font['glyf'], quadratic_points) if 'glyf' in font else (font.getGlyphSet(), cubic_points)
        order = font.getGlyphOrder()
    lines = []
    names = order if sys.argv[2:] == ['--all'] else sys.argv[2:]
    for name in names:
        lines.append('glyph ' + name)
        for code, x, y in read(source, name):
            lines.append('p %d %r %r' % (code, float(x), float(y)))
    sys.stdout.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
