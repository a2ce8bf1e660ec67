// Glyphs of the installed Type 1 fonts for the display tests and benchmarks: read once through
// fontTools (type1_points_dump.py) and served through the glyph-access interface as cubic outlines
// with their own advance widths and bounds. The target defines ZEN_PYTHON and ZEN_TYPE1_DUMP.
#pragma once

#include "ff/qkvtfffile.h"
#include "fontfile/qkvtfffont.h"

#include <cstdint>
#include <string>
#include <vector>

class Type1GlyphFont : public QKVTffFile, public QKVTffFont
{
    Q_OBJECT
    Q_INTERFACES(QKVTffFont)

public:
    struct Glyph {
        std::string name;
        double width = 0.0;
        std::vector<int16_t> codes;
        std::vector<float> x;
        std::vector<float> y;
        float xMin = 0.0f, yMin = 0.0f, xMax = 0.0f, yMax = 0.0f;
    };

    // The named glyphs of the font file that it holds, under glyph codes firstCode, firstCode + 1, ...
    // in the order read; a name the font lacks is left out.
    Type1GlyphFont(const std::string &path, const std::vector<std::string> &names, int firstCode);

    int fileFormat() override { return 4; }
    int glyphIndex(int code, int fid) override;
    int outlineKinds(int) override { return kinds; }
    int fontMetrics(int fid, double *em, double *emXMin, double *emYMin, double *emXMax, double *emYMax,
                    double *ascender, double *descender, double *typoAscender, double *typoDescender,
                    double *winAscent, double *winDescent, int *outKinds) override;
    bool glyphMetrics(int fid, int cid, double *lsb, double *rsb, double *tsb, double *bsb, double *xMin,
                      double *yMin, double *xMax, double *yMax) override;
    QKVTffOutline *createOutline(int fid, int cid, int pixelWidth, int pixelHeight, double scaleX, double scaleY,
                                 int kindRequest) override;
    // With patternImages, an 8-bit image of coverages that vary from pixel to pixel, over the glyph's bounds
    // at the cell's pixel size; else none, and the display fills the outline in its place.
    QImage *glyphImage(int fid, int cid, int pixelWidth, int pixelHeight, double scaleX, double scaleY, int flags,
                       double *xOffset, double *yOffset) override;

    std::vector<Glyph> glyphs;
    int firstCode = 0;
    int kinds = QKVTffFont::BezierFontKinds;
    bool patternImages = false;

private:
    const Glyph *glyphAt(int cid) const;
};
