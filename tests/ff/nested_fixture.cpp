// Accessors, builder and reader of the nested test layout.
#include "tests/ff/nested_fixture.h"

#include <cstring>
#include <stdexcept>

namespace nested {

namespace {

// The accessors of all levels share this one countdown, so glyph, contour, hint and point stores
// are counted together in the order they happen. A negative value means no limit.
int stores_left = -1;

// Counts one store against the limit. From 3, the first two stores pass (3 to 2 to 1) and the
// third is refused; the value then stays 0, so every later store is refused too until the limit is
// set again.
bool store_allowed()
{
    if (stores_left < 0)
        return true;
    if (stores_left <= 1) {
        stores_left = 0;
        return false;
    }
    --stores_left;
    return true;
}

// The codes are unsigned 32-bit values, so they are compared and not subtracted: 1 - 2 would wrap
// to 4294967295.
int compare_glyphs(const void *a, const void *b)
{
    const quint32 left = static_cast<const Glyph *>(a)->code;
    const quint32 right = static_cast<const Glyph *>(b)->code;
    return left < right ? -1 : (left > right ? 1 : 0);
}

void init_glyph(void *element)
{
    static_cast<Glyph *>(element)->code = 700;
}

// Mode 0 describes the element's array in desc; any other mode stores the count and pointer from
// desc back into the element. Null means that there is no array at this index or that the store
// was refused. The other accessors here keep the same contract.
arr_desc *contour_children(void *element, int index, arr_desc *desc, int mode)
{
    auto *contour = static_cast<Contour *>(element);
    if (index != 0)
        return nullptr;
    if (mode == 0)
        return arr_set(contour->pointCount, contour->points, sizeof(Point), nullptr, nullptr, nullptr, desc);
    if (!store_allowed())
        return nullptr;
    contour->pointCount = desc->count;
    contour->points = static_cast<Point *>(desc->data);
    return desc;
}

arr_desc *glyph_children(void *element, int index, arr_desc *desc, int mode)
{
    auto *glyph = static_cast<Glyph *>(element);
    if (index == 0) {
        if (mode == 0)
            return arr_set(glyph->contourCount, glyph->contours, sizeof(Contour), contour_children, nullptr,
                           nullptr, desc);
        // The refusal comes before either field is written, so the glyph keeps a matching old
        // count and pointer.
        if (!store_allowed())
            return nullptr;
        glyph->contourCount = desc->count;
        glyph->contours = static_cast<Contour *>(desc->data);
        return desc;
    }
    if (index == 1) {
        if (mode == 0)
            return arr_set(glyph->hintCount, glyph->hints, sizeof(Point), nullptr, nullptr, nullptr, desc);
        if (!store_allowed())
            return nullptr;
        glyph->hintCount = desc->count;
        glyph->hints = static_cast<Point *>(desc->data);
        return desc;
    }
    return nullptr;
}

// Returns a new array holding a bytewise copy of the values. Pointers inside the elements are
// copied as they are, so the copy takes over the nested arrays, and the caller must place the
// returned data in an owner that will free it.
template <class T>
arr_desc filled(const std::vector<T> &values, arr_accessor child)
{
    arr_desc desc{};
    arr_init_empty(sizeof(T), child, nullptr, nullptr, &desc);
    if (arr_splice(&desc, 0, static_cast<qint64>(values.size())) != arr_ok)
        throw std::runtime_error("fixture allocation failed");
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(desc.data, values.data(), values.size() * sizeof(T));
    return desc;
}

} // namespace

bool operator==(const Point &a, const Point &b)
{
    return a.x == b.x && a.y == b.y;
}

bool operator==(const ContourText &a, const ContourText &b)
{
    return a.tag == b.tag && a.points == b.points;
}

bool operator==(const GlyphText &a, const GlyphText &b)
{
    return a.code == b.code && a.contours == b.contours && a.hints == b.hints;
}

arr_desc *font_arrays(void *owner, int index, arr_desc *desc, int mode)
{
    auto *font = static_cast<Font *>(owner);
    if (index != 0)
        return nullptr;
    if (mode == 0)
        return arr_set(font->glyphCount, font->glyphs, sizeof(Glyph), glyph_children, compare_glyphs, init_glyph,
                       desc);
    if (!store_allowed())
        return nullptr;
    font->glyphCount = desc->count;
    font->glyphs = static_cast<Glyph *>(desc->data);
    return desc;
}

// Gives code outside this file a way to the file-local accessor, so a single glyph can serve as
// the owner of its arrays.
arr_desc *glyph_arrays(void *glyph, int index, arr_desc *desc, int mode)
{
    return glyph_children(glyph, index, desc, mode);
}

// The n-th store from now on is the first to be refused; 0 acts like 1, and a negative n lifts the
// limit.
void refuse_stores_from(int n)
{
    stores_left = n;
}

// Builds from the inside out, since a contour needs the final count and pointer of its points, and
// a glyph those of its contours and hints. The temporary vectors free only themselves; the nested
// arrays live on in the copies.
FontData::FontData(const std::vector<GlyphText> &glyphs)
{
    std::vector<Glyph> elements(glyphs.size(), Glyph{});
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphText &glyph = glyphs[i];
        std::vector<Contour> contours(glyph.contours.size(), Contour{});
        for (size_t c = 0; c < contours.size(); ++c) {
            const arr_desc points = filled(glyph.contours[c].points, nullptr);
            contours[c] = Contour{glyph.contours[c].tag, points.count, static_cast<Point *>(points.data)};
        }
        const arr_desc contourArray = filled(contours, contour_children);
        const arr_desc hints = filled(glyph.hints, nullptr);
        elements[i] = Glyph{glyph.code, contourArray.count, static_cast<Contour *>(contourArray.data),
                            hints.count, static_cast<Point *>(hints.data)};
    }
    const arr_desc glyphArray = filled(elements, glyph_children);
    font = Font{glyphArray.count, static_cast<Glyph *>(glyphArray.data)};
}

FontData::~FontData()
{
    // The limit is shared by the whole file and would outlive this object. Lifting it first also
    // keeps any store made while freeing from being refused.
    refuse_stores_from(-1);
    arr_desc glyphs = desc();
    arr_free(&glyphs, arr_free_all);
    font = Font{};
}

// The descriptor refers to the font's own glyphs and is no copy of them.
arr_desc FontData::desc()
{
    arr_desc result{};
    font_arrays(&font, 0, &result, 0);
    return result;
}

// Reads the structs directly and not through the accessors, so it shows what was really stored,
// including the old values where a store was refused.
std::vector<GlyphText> FontData::text() const
{
    std::vector<GlyphText> result;
    for (quint32 i = 0; i < font.glyphCount; ++i) {
        const Glyph &glyph = font.glyphs[i];
        GlyphText text{glyph.code, {}, {}};
        for (quint32 c = 0; c < glyph.contourCount; ++c) {
            const Contour &contour = glyph.contours[c];
            text.contours.push_back({contour.tag, std::vector<Point>(contour.points,
                                                                     contour.points + contour.pointCount)});
        }
        text.hints.assign(glyph.hints, glyph.hints + glyph.hintCount);
        result.push_back(text);
    }
    return result;
}

// The values tell where they belong: sample_glyph(7, 2, 3) has the hint {7, -1}, contours tagged
// 70 and 71, and in the second one the points {710, 0}, {711, 1}, {712, 2}. With more than ten
// points per contour the x values of neighbouring contours overlap.
GlyphText sample_glyph(quint32 code, int contours, int points)
{
    GlyphText glyph{code, {}, {{static_cast<qint32>(code), -1}}};
    for (int c = 0; c < contours; ++c) {
        ContourText contour{code * 10 + static_cast<quint32>(c), {}};
        for (int p = 0; p < points; ++p)
            contour.points.push_back({static_cast<qint32>(code * 100 + c * 10 + p), p});
        glyph.contours.push_back(contour);
    }
    return glyph;
}

} // namespace nested
