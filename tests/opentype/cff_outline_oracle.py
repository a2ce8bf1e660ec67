#!/usr/bin/python3
# Independent reader for the CFF tests: dumps every glyph's width and points (with the point codes
# the character buffer uses) and the font-wide values of an OpenType/CFF or bare CFF font, read
# with fontTools. Output lines:
#   glyph <gid> <name> <width>
#   p <code> <x> <y>
#   s <h|v> <edge0> <edge1>      (the stems the charstring declares, in order)
#   b <xmin> <ymin> <xmax> <ymax>  (exact bounds of the outline; left out for an empty glyph)
#   value <key> <numbers...>
#   topn <key> <numbers...>       (a Top DICT number or array, the default when the font leaves it out)
#   tops <key> <text>             (a Top DICT text, left out when the font has none)
#   topstated <key>               (a Top DICT field the font states at its default)
import sys
from fontTools.cffLib import CFFFontSet
from fontTools.misc.psCharStrings import T2OutlineExtractor
from fontTools.pens.basePen import NullPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.recordingPen import DecomposingRecordingPen

START, ANCHOR, CONTROL = 12, 13, 14


def load(path):
    data = open(path, 'rb').read()
    if data[:4] == b'OTTO':
        from fontTools.ttLib import TTFont
        return TTFont(path)['CFF '].cff
    import io
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(data), None)
    return cff


class StemExtractor(T2OutlineExtractor):
    # Each stem operator's pairs count from 0; hintmask and cntrmask take leftover pairs as vstems.
    def countHints(self):
        args = self.popallWidth()
        self.hintCount = self.hintCount + len(args) // 2
        edge = 0
        for i in range(0, len(args) - 1, 2):
            e0 = edge + args[i]
            e1 = e0 + args[i + 1]
            edge = e1
            self.stems.append((self.direction, e0, e1))

    def op_hstem(self, index):
        self.direction = 'h'
        return T2OutlineExtractor.op_hstem(self, index)

    def op_hstemhm(self, index):
        self.direction = 'h'
        return T2OutlineExtractor.op_hstemhm(self, index)

    def op_vstem(self, index):
        self.direction = 'v'
        return T2OutlineExtractor.op_vstem(self, index)

    def op_vstemhm(self, index):
        self.direction = 'v'
        return T2OutlineExtractor.op_vstemhm(self, index)

    def op_hintmask(self, index):
        self.direction = 'v'
        return T2OutlineExtractor.op_hintmask(self, index)

    op_cntrmask = op_hintmask


def stems(cs):
    private = cs.private
    extractor = StemExtractor(NullPen(), getattr(private, 'Subrs', []), cs.globalSubrs,
                              private.nominalWidthX, private.defaultWidthX, private)
    extractor.stems = []
    extractor.direction = 'h'
    extractor.execute(cs)
    return extractor.stems


def points(recording):
    out = []
    start = None
    def close():
        if start is not None and out and (out[-1][1], out[-1][2]) != start:
            out.append((ANCHOR, start[0], start[1]))
    for op, args in recording:
        if op == 'moveTo':
            close()
            start = args[0]
            out.append((START, args[0][0], args[0][1]))
        elif op == 'lineTo':
            out.append((ANCHOR, args[0][0], args[0][1]))
        elif op == 'curveTo':
            (x1, y1), (x2, y2), (x3, y3) = args
            out += [(CONTROL, x1, y1), (CONTROL, x2, y2), (ANCHOR, x3, y3)]
        elif op in ('closePath', 'endPath'):
            close()
            start = None
        else:
            raise SystemExit('unexpected pen operation ' + op)
    return out


TOP_TEXTS = ('version', 'Notice', 'Copyright', 'FullName', 'FamilyName', 'Weight', 'PostScript', 'BaseFontName')
TOP_NUMBERS = ('isFixedPitch', 'ItalicAngle', 'UnderlinePosition', 'UnderlineThickness', 'PaintType',
               'StrokeWidth', 'UniqueID', 'FontBBox', 'FontMatrix')
CID_NUMBERS = ('CIDFontVersion', 'CIDFontRevision', 'CIDCount', 'UIDBase')


def top_values(top, lines):
    # fontTools gives a field the font leaves out its default, and None when it has none.
    def number(key):
        v = getattr(top, key, None)
        if v is not None:
            values = v if isinstance(v, (list, tuple)) else [v]
            lines.append(' '.join(['topn', key] + [repr(float(x)) for x in values]))
    ros = getattr(top, 'ROS', None)
    for key in TOP_TEXTS:
        v = getattr(top, key, None)
        if v is not None:
            lines.append('tops %s %s' % (key, v))
    for key in TOP_NUMBERS:
        number(key)
    if ros is not None:
        lines.append('tops Registry %s' % ros[0])
        lines.append('tops Ordering %s' % ros[1])
        lines.append('topn Supplement %r' % float(ros[2]))
        for key in CID_NUMBERS:
            number(key)
    for key, v in top.rawDict.items():
        if key in top.defaults and v == top.defaults[key]:
            lines.append('topstated %s' % key)


def main():
    cff = load(sys.argv[1])
    top = cff.topDictIndex[0]
    charstrings = top.CharStrings
    private = top.FDArray[0].Private if hasattr(top, 'FDArray') and hasattr(top, 'ROS') else top.Private
    lines = []
    for gid, name in enumerate(top.charset):
        cs = charstrings[name]
        pen = DecomposingRecordingPen(charstrings)
        cs.draw(pen)
        lines.append('glyph %d %s %r' % (gid, name, float(cs.width)))
        for code, x, y in points(pen.value):
            lines.append('p %d %r %r' % (code, float(x), float(y)))
        bounds = BoundsPen(None)
        pen.replay(bounds)
        if bounds.bounds is not None:
            lines.append('b %r %r %r %r' % tuple(float(v) for v in bounds.bounds))
        for kind, e0, e1 in stems(cs):
            lines.append('s %s %r %r' % (kind, float(e0), float(e1)))
    def value(key, values):
        lines.append(' '.join(['value', key] + [repr(float(v)) for v in values]))
    value('FontBBox', top.FontBBox)
    for key in ('BlueValues', 'StemSnapH', 'StemSnapV'):
        value(key, getattr(private, key, None) or [])
    for key in ('StdHW', 'StdVW'):
        v = getattr(private, key, None)
        value(key, [] if v is None else [v])
    top_values(top, lines)
    # CFF texts are bytes, which fontTools decodes as Latin-1: the same bytes go out.
    sys.stdout.buffer.write(('\n'.join(lines) + '\n').encode('latin-1'))


main()
