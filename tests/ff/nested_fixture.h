// A small nested layout for the array tests: a font holds glyphs, a glyph holds contours and hints, a
// contour holds points, each child array a count and a pointer inside its parent's element, and an
// accessor that can be told to refuse a store.
#pragma once

#include "ff/nestedarray.h"

#include <QtGlobal>

#include <vector>

namespace nested {

struct Point
{
    qint32 x;
    qint32 y;
};

struct Contour
{
    quint32 tag;
    quint32 pointCount;
    Point *points;
};

struct Glyph
{
    quint32 code;
    quint32 contourCount;
    Contour *contours;
    quint32 hintCount;
    Point *hints;
};

struct Font
{
    quint32 glyphCount;
    Glyph *glyphs;
};

struct ContourText
{
    quint32 tag;
    std::vector<Point> points;
};

struct GlyphText
{
    quint32 code;
    std::vector<ContourText> contours;
    std::vector<Point> hints;
};

bool operator==(const Point &a, const Point &b);
bool operator==(const ContourText &a, const ContourText &b);
bool operator==(const GlyphText &a, const GlyphText &b);

// Accessor for the font's glyph array (index 0); glyphs sort by code, new ones get code 700.
arr_desc *font_arrays(void *owner, int index, arr_desc *desc, int mode);

// Accessor for a glyph's own arrays: its contours (index 0) and hints (index 1).
arr_desc *glyph_arrays(void *glyph, int index, arr_desc *desc, int mode);

// Stores through the accessors fail from the n-th one on (1 = the next one); negative never.
void refuse_stores_from(int n);

// Owns a font built from a description and frees it, children included, when it goes.
class FontData
{
public:
    explicit FontData(const std::vector<GlyphText> &glyphs = {});
    ~FontData();
    FontData(const FontData &) = delete;
    FontData &operator=(const FontData &) = delete;

    std::vector<GlyphText> text() const;
    arr_desc desc();

    Font font{};
};

// A glyph with `contours` contours of `points` points each and one hint, all numbered from `code`.
GlyphText sample_glyph(quint32 code, int contours = 2, int points = 3);

} // namespace nested
