// The stub font of the glyph object tests.
#include "tests/fontfile/glyph_fixture.h"

#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <iterator>

// Serves glyphs from an ordered map of parsed point lists, in which a glyph index is the position
// of its code. Metrics and outline requests both resolve that index through one bounds-checked
// lookup. The outline calls also leave counts, arguments or coordinates in public fields, where a
// test reads them back.
StubFont::StubFont()
    : QKVTffFile(QString(), 0)
{
}

void StubFont::addGlyph(int code, const std::string &points)
{
    // Adding a code again replaces its points. A new lower code shifts later indices: with 65 and
    // 66 stored, adding 60 moves 65 from index 0 to 1.
    glyphs_[code] = parsePoints(points);
}

const PointList *StubFont::glyphAt(int cid) const
{
    if (cid < 0 || cid >= static_cast<int>(glyphs_.size()))
        return nullptr;
    // The range check must come first, because stepping a map iterator past the end is undefined.
    return &std::next(glyphs_.begin(), cid)->second;
}

int StubFont::glyphIndex(int code, int fid)
{
    lastGlyphIndexFid = fid;
    const auto found = glyphs_.find(code);
    // The -1 for an unknown code is an index that glyphAt() turns into null.
    return found == glyphs_.end() ? -1 : static_cast<int>(std::distance(glyphs_.begin(), found));
}

int StubFont::fontMetrics(int fid, double *emOut, double *emXMin, double *emYMin, double *emXMax, double *emYMax,
                          double *ascender, double *descender, double *typoAscender, double *typoDescender,
                          double *winAscent, double *winDescent, int *outKinds)
{
    *emOut = em;
    const int result = QKVTffFont::fontMetrics(fid, emOut, emXMin, emYMin, emXMax, emYMax, ascender, descender,
                                               typoAscender, typoDescender, winAscent, winDescent, outKinds);
    // A font may report an em size of 0, which the interface's own default never gives.
    *emOut = em;
    return result;
}

bool StubFont::glyphMetrics(int, int cid, double *lsb, double *rsb, double *tsb, double *bsb, double *xMin,
                            double *yMin, double *xMax, double *yMax)
{
    const PointList *points = glyphAt(cid);
    // An empty list has no minimum to dereference below.
    if (metricsFail || points == nullptr || points->x.empty())
        return false;
    *lsb = glyphLsb;
    *rsb = glyphRsb;
    *tsb = *bsb = 0.0;
    *xMin = *std::min_element(points->x.begin(), points->x.end());
    *xMax = *std::max_element(points->x.begin(), points->x.end());
    *yMin = *std::min_element(points->y.begin(), points->y.end());
    *yMax = *std::max_element(points->y.begin(), points->y.end());
    return true;
}

QKVTffOutline *StubFont::createOutline(int, int cid, int pixelWidth, int pixelHeight, double scaleX,
                                       double scaleY, int kindRequest)
{
    // Counted before the failure check, so refused requests count too.
    ++createCalls;
    lastCreateCid = cid;
    lastPixelWidth = pixelWidth;
    lastPixelHeight = pixelHeight;
    lastScaleX = scaleX;
    lastScaleY = scaleY;
    lastKindRequest = kindRequest;
    const PointList *p = glyphAt(cid);
    if (outlineFails || p == nullptr)
        return nullptr;
    const float left = *std::min_element(p->x.begin(), p->x.end());
    const float right = *std::max_element(p->x.begin(), p->x.end());
    // For x from 100 to 400 and bearings 10 and 20, the width passed is 10 + 300 + 20 = 330.
    return new QKVTffBezierOutline(static_cast<int>(p->codes.size()), p->x.data(), p->y.data(), p->codes.data(),
                                   glyphLsb + (right - left) + glyphRsb, glyphLsb, static_cast<int>(em));
}

bool StubFont::setOutline(int, int, QKVTffOutline *outline)
{
    ++setOutlineCalls;
    const float *x = rwb_x(outline->buffer);
    // Copies the x coordinates alone, replacing those of the previous call; glyphs_ stays
    // unchanged, so later outlines still start from the added points.
    storedX.assign(x, x + rwb_num_points(outline->buffer));
    return true;
}

int StubFont::revertGlyph(int, int)
{
    ++revertCalls;
    return 1;
}
