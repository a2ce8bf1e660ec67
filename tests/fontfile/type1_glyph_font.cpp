// Installed Type 1 glyphs read through fontTools and served as the glyph-access interface.
#include "tests/fontfile/type1_glyph_font.h"

#include "fontfile/qkvtffbezieroutline.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// The dump's words for the glyphs' names.
std::string dump_of(const std::string &path, const std::vector<std::string> &names)
{
    // The quotes keep a path with spaces together as one argument for the shell.
    std::string command = std::string(ZEN_PYTHON) + " " + ZEN_TYPE1_DUMP + " '" + path + "'";
    for (const std::string &n : names)
        command += " " + n;
    std::string text;
    FILE *pipe = popen(command.c_str(), "r");
    // A command that cannot be started gives empty text, from which the constructor builds a font
    // without glyphs.
    if (pipe == nullptr)
        return text;
    std::vector<char> chunk(65536);
    size_t n = 0;
    // Only the n bytes just read are appended, as the last read usually fills part of the chunk; a
    // count of 0 ends the loop.
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), n);
    pclose(pipe);
    return text;
}

} // namespace

// Reads the dump as a stream of words: "glyph" with a name and a width opens a glyph, and "p" with
// a code and two coordinates adds a point to the glyph opened last. A glyph's position in the dump
// becomes its cid.
Type1GlyphFont::Type1GlyphFont(const std::string &path, const std::vector<std::string> &names, int first)
    : QKVTffFile(QString::fromStdString(path), 0)
    , firstCode(first)
{
    std::istringstream in(dump_of(path, names));
    std::string word;
    // Words that match neither branch are skipped one at a time, including the numbers after a "p"
    // that comes before any glyph.
    while (in >> word) {
        if (word == "glyph") {
            glyphs.emplace_back();
            in >> glyphs.back().name >> glyphs.back().width;
        } else if (word == "p" && !glyphs.empty()) {
            int code = 0;
            float x = 0.0f;
            float y = 0.0f;
            in >> code >> x >> y;
            glyphs.back().codes.push_back(static_cast<int16_t>(code));
            glyphs.back().x.push_back(x);
            glyphs.back().y.push_back(y);
        }
    }
    // A glyph without points (the space) keeps empty bounds.
    for (Glyph &g : glyphs) {
        if (g.x.empty())
            continue;
        // min_element() on an empty range returns its end, which must not be dereferenced, hence
        // the check above. Points count whatever their code, so a control point can push the
        // bounds beyond the curve.
        g.xMin = *std::min_element(g.x.begin(), g.x.end());
        g.xMax = *std::max_element(g.x.begin(), g.x.end());
        g.yMin = *std::min_element(g.y.begin(), g.y.end());
        g.yMax = *std::max_element(g.y.begin(), g.y.end());
    }
}

// Returns null outside the range. The test for negative values comes before the cast, which would
// turn -1 into a huge index. The pointer is good only while the glyph vector is left unchanged.
const Type1GlyphFont::Glyph *Type1GlyphFont::glyphAt(int cid) const
{
    if (cid < 0 || cid >= static_cast<int>(glyphs.size()))
        return nullptr;
    return &glyphs[static_cast<size_t>(cid)];
}

// Codes run on from firstCode: if that is 65, code 67 gives cid 2. A code without a glyph gives
// -1.
int Type1GlyphFont::glyphIndex(int code, int)
{
    const int cid = code - firstCode;
    return glyphAt(cid) != nullptr ? cid : -1;
}

int Type1GlyphFont::fontMetrics(int fid, double *em, double *emXMin, double *emYMin, double *emXMax,
                                double *emYMax, double *ascender, double *descender, double *typoAscender,
                                double *typoDescender, double *winAscent, double *winDescent, int *outKinds)
{
    // The base class fills in everything first; the six vertical metrics are then overwritten, so
    // this call must stay ahead of them.
    const int result = QKVTffFont::fontMetrics(fid, em, emXMin, emYMin, emXMax, emYMax, ascender, descender,
                                               typoAscender, typoDescender, winAscent, winDescent, outKinds);
    // Every metric line apart, as a real font's usually are.
    float top = 0.0f;
    // Both extremes start at the baseline, so the descender is never above 0. A top of 700 and a
    // bottom of -200 give typo values of 630 and -180 and win values of 770 and 220, the win
    // descent being positive.
    float bottom = 0.0f;
    for (const Glyph &g : glyphs) {
        top = std::max(top, g.yMax);
        bottom = std::min(bottom, g.yMin);
    }
    *ascender = top;
    *descender = bottom;
    *typoAscender = 0.9 * top;
    *typoDescender = 0.9 * bottom;
    *winAscent = 1.1 * top;
    *winDescent = -1.1 * bottom;
    return result;
}

bool Type1GlyphFont::glyphMetrics(int, int cid, double *lsb, double *rsb, double *tsb, double *bsb,
                                  double *xMin, double *yMin, double *xMax, double *yMax)
{
    const Glyph *g = glyphAt(cid);
    // An unknown glyph and one without points are treated alike: false, with the outputs left
    // untouched.
    if (g == nullptr || g->x.empty())
        return false;
    *lsb = g->xMin;
    *rsb = g->width - g->xMax;
    *tsb = *bsb = 0.0;
    *xMin = g->xMin;
    *xMax = g->xMax;
    *yMin = g->yMin;
    *yMax = g->yMax;
    return true;
}

// Each call makes a new outline from the stored points and keeps no pointer to it. The size
// arguments are ignored, so the outline stays in the font's own units.
QKVTffOutline *Type1GlyphFont::createOutline(int, int cid, int, int, double, double, int)
{
    const Glyph *g = glyphAt(cid);
    if (g == nullptr || g->x.empty())
        return nullptr;
    return new QKVTffBezierOutline(static_cast<int>(g->codes.size()), g->x.data(), g->y.data(), g->codes.data(),
                                   g->width, g->xMin, 1000);
}

QImage *Type1GlyphFont::glyphImage(int, int cid, int pixelWidth, int pixelHeight, double, double, int,
                                   double *xOffset, double *yOffset)
{
    *xOffset = 0.0;
    *yOffset = 0.0;
    const Glyph *g = glyphAt(cid);
    // The offsets are already zeroed here, so they are set even when there is no image.
    if (!patternImages || g == nullptr || g->x.empty())
        return nullptr;
    // The glyph's bounds at the cell's pixel size, from its origin.
    const int width = std::max(1, static_cast<int>(std::ceil(g->xMax * pixelWidth / 1000.0)));
    // Rounded up and at least 1, so the image is never empty: a yMax of 510 at 64 pixels gives
    // 32.64, hence 33 rows. Parts below the baseline add no rows.
    const int height = std::max(1, static_cast<int>(std::ceil(g->yMax * pixelHeight / 1000.0)));
    auto *image = new QImage(width, height, QImage::Format_Grayscale8);
    // Neighbouring pixels get different greys, such as 0, 53 and 106 along the first row and 29 at
    // the start of the second, so a shifted or flipped image differs from the right one.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->scanLine(y)[x] = static_cast<uchar>((x * 53 + y * 29) % 256);
    *yOffset = height;
    return image;
}
