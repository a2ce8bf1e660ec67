// OpenType/CFF glyph access: glyph selection and identity, outlines into character buffers, stem
// lists and the font-wide values the Type 1 comparison compares.
#include "opentype/otf_font.h"
#include "glyphlib/buffer/outline_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

namespace {

// "CID" and up to five digits of a 16-bit CID, and the terminating zero.
constexpr std::size_t cid_name_size = 16;
// The format allows at most 14 BlueValues and 12 values in each snap array.
constexpr int max_blue_values = 14;
constexpr int max_stem_snaps = 12;

// One buffer shared by all handles: the next name made for a CID glyph overwrites the previous
// one, so callers must copy a name they want to keep.
char cid_name[cid_name_size];
char null_name[] = "null";

glyph_info &default_info(const OTFHandle *handle)
{
    static glyph_info info;
    static char void_name[] = "void";
    absfont_init_glyph_info(info);
    if (OTFIsCID(handle)) {
        info.flags |= glyph_flag_cid;
    } else {
        info.flags &= ~glyph_flag_cid;
        info.name = void_name;
    }
    return info;
}

// Plays one glyph through whatever table is installed in the handle, so callers set handle->glyphs
// first. The handle must not be null, and the index is cut to 16 bits.
[[nodiscard]] int run_glyph(OTFHandle *handle, int index)
{
    return cffread_get_glyph_by_index(*handle->reader, static_cast<uint16_t>(index), &handle->glyphs);
}

// Outline handlers: the direct context is the character buffer.
rwb_buffer *buffer_of(glyph_callbacks *cb) { return static_cast<rwb_buffer *>(cb->direct_ctx); }

int outline_beg(glyph_callbacks *cb, glyph_info *info)
{
    cb->info = info;
    return glyph_continue;
}

// Passes the number and side bearing back unchanged, as only the advance is known at this point;
// outline_end fills in the bearing.
void outline_width(glyph_callbacks *cb, float advance)
{
    rwb_buffer *b = buffer_of(cb);
    (void)rwb_set_metrics(b, b->number, advance, b->lsb);
}

void outline_move(glyph_callbacks *cb, float x, float y) { rwb_move_to(buffer_of(cb), x, y); }

void outline_line(glyph_callbacks *cb, float x, float y) { rwb_line_to(buffer_of(cb), x, y); }

void outline_curve(glyph_callbacks *cb, float x1, float y1, float x2, float y2, float x3, float y3)
{
    rwb_curve_to(buffer_of(cb), x1, y1, x2, y2, x3, y3);
}

// The buffer has no flex operation, so the depth is dropped and the twelve coordinates become two
// consecutive curves, the second starting where the first ends.
void outline_flex(glyph_callbacks *cb, float, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                  float y4, float x5, float y5, float x6, float y6)
{
    rwb_curve_to(buffer_of(cb), x1, y1, x2, y2, x3, y3);
    rwb_curve_to(buffer_of(cb), x4, y4, x5, y5, x6, y6);
}

// Sets the left side bearing to the outline's smallest x, which is why the header is updated
// before it is read: an xmin of 50 gives a bearing of 50. Without a header the bearing is 0.
void outline_end(glyph_callbacks *cb)
{
    cb->info = nullptr;
    rwb_buffer *b = buffer_of(cb);
    (void)rwb_update_header(b, 0, 0);
    const float xmin = b->header.empty() ? 0.0f : b->header[RWB_H_XMIN];
    (void)rwb_set_metrics(b, b->number, b->width, xmin);
}

// Stem handlers: the direct context is the stem lists.
StemLists *lists_of(glyph_callbacks *cb) { return static_cast<StemLists *>(cb->direct_ctx); }

// Leaves out stem calls flagged as part of a hint or counter mask. Both passes of OTFGetStems use
// this same test, otherwise the counts would not match the values collected.
bool counted(int flags) { return (flags & (glyph_stem_hintmask | glyph_stem_cntrmask)) == 0; }

// First pass: counts values, not stems, so three horizontal stems give h_count 6.
void stem_count(glyph_callbacks *cb, int flags, float, float)
{
    if (!counted(flags))
        return;
    StemLists *l = lists_of(cb);
    if ((flags & glyph_stem_vertical) != 0)
        l->v_count += 2;
    else
        l->h_count += 2;
}

// Second pass: the count, set back to 0 beforehand, serves as the write index. With room for 6
// values and a count of 4, the edges go to places 4 and 5 and the count becomes 6.
void stem_collect(glyph_callbacks *cb, int flags, float edge0, float edge1)
{
    if (!counted(flags))
        return;
    StemLists *l = lists_of(cb);
    const bool vertical = (flags & glyph_stem_vertical) != 0;
    std::vector<float> &values = vertical ? l->v : l->h;
    uint32_t &count = vertical ? l->v_count : l->h_count;
    // The second run gives the same stems as the first; the arrays were sized from it.
    if (static_cast<std::size_t>(count) + 2 > values.size())
        return;
    values[count] = edge0;
    values[count + 1] = edge1;
    count += 2;
}

int stems_beg(glyph_callbacks *cb, glyph_info *info)
{
    cb->info = info;
    return glyph_continue;
}

void stems_end(glyph_callbacks *cb) { cb->info = nullptr; }

// Picks an array of the first font dictionary only, even in a font with several. The pointer goes
// into the font's own data; null means there is no font or no font dictionary.
const std::vector<double> *private_array(const cff_top_dict *font, std::vector<double> cff_private::*member)
{
    if (font == nullptr || font->fd_array.empty())
        return nullptr;
    return &(font->fd_array[0].priv.*member);
}

}  // namespace

// Runs the glyph through the metrics callbacks, unless it is the one already held. Any code that
// installs another table in the handle has to reset the selection, or the shortcut would return
// with the wrong callbacks and information in place.
int OTFSelectGlyph(OTFHandle *handle, int index)
{
    if (handle == nullptr)
        return -1;
    // Cut to 16 bits before the comparison, so the held index equals the one run_glyph uses: 65537
    // selects glyph 1.
    index = static_cast<uint16_t>(index);
    if (index == handle->selected)
        return 0;
    handle->glyphs = absfont_metrics_callbacks();
    handle->glyphs.direct_ctx = &handle->metrics;
    handle->metrics.flags = 0;
    const int result = run_glyph(handle, index);
    // A failed run leaves nothing selected, so the query functions fall back to their defaults and
    // the next call tries again.
    handle->selected = result == cff_ok ? index : -1;
    return result;
}

// Never returns null. The result is either the information stored in the callback table by the
// last selection or the shared default, so it is good only until the next selection or default
// request.
const glyph_info *OTFGlyphInfo(OTFHandle *handle)
{
    if (handle != nullptr && handle->selected >= 0 && handle->glyphs.info != nullptr)
        return handle->glyphs.info;
    return &default_info(handle);
}

// Uses the stored CID when the glyph is flagged as having one, otherwise reads it from a name of
// the form made by OTFGlyphName: "CID123" gives 123. Other names, a missing name and a null handle
// give -1.
int OTFGlyphCID(OTFHandle *handle)
{
    if (handle == nullptr)
        return -1;
    const glyph_info *info = OTFGlyphInfo(handle);
    if ((info->flags & glyph_flag_cid) != 0)
        return info->cid;
    int cid = -1;
    if (info->name == nullptr || std::sscanf(info->name, "CID%d", &cid) != 1)
        return -1;
    return cid;
}

// Builds "CID" and the number in the shared buffer for CID glyphs; other names are returned as
// they stand in the glyph information, without a copy. A null handle or missing name gives the
// text "null", not a null pointer.
const char *OTFGlyphName(OTFHandle *handle)
{
    if (handle == nullptr)
        return null_name;
    const glyph_info *info = OTFGlyphInfo(handle);
    if ((info->flags & glyph_flag_cid) != 0) {
        std::snprintf(cid_name, sizeof cid_name, "CID%d", static_cast<int>(info->cid));
        return cid_name;
    }
    return info->name != nullptr ? info->name : null_name;
}

// Font dictionary index of the selected glyph; 0 for glyphs without a CID, and 0 when no handle is
// given.
int OTFGlyphFD(OTFHandle *handle)
{
    if (handle == nullptr)
        return 0;
    const glyph_info *info = OTFGlyphInfo(handle);
    return (info->flags & glyph_flag_cid) != 0 ? info->fd : 0;
}

// With nothing selected the result is a shared all-zero record. Otherwise it points at the
// handle's live metrics, which the next selection overwrites.
const glyph_metrics *OTFGlyphBounds(OTFHandle *handle)
{
    static glyph_metrics zero;
    if (handle == nullptr || handle->selected < 0) {
        zero = glyph_metrics{};
        return &zero;
    }
    return &handle->metrics;
}

// A font without CIDs is turned away before any glyph is run, so the reading of CIDs from names in
// OTFGlyphCID is not used for it here.
int OTFGlyphCIDAt(OTFHandle *handle, int index)
{
    if (!OTFIsCID(handle) || OTFSelectGlyph(handle, index) != 0)
        return -1;
    return OTFGlyphCID(handle);
}

// The selection result can be ignored because a failure clears the selection: the name then comes
// from the default information, "void" in a font without CIDs.
const char *OTFGlyphNameAt(OTFHandle *handle, int index)
{
    (void)OTFSelectGlyph(handle, index);
    return OTFGlyphName(handle);
}

// Asks the reader's dictionary rather than the copy, so it answers as soon as the font has been
// begun.
int OTFIsCID(const OTFHandle *handle)
{
    return handle != nullptr && handle->font != nullptr && handle->font->cid ? 1 : 0;
}

int OTFNumGlyphs(const OTFHandle *handle)
{
    return handle != nullptr && handle->font != nullptr ? handle->font->num_glyphs : 0;
}

// A font without CIDs counts as having one font dictionary, whatever the copied array holds; so
// does a null handle.
int OTFNumFontDicts(const OTFHandle *handle)
{
    if (!OTFIsCID(handle) || !handle->font_copy)
        return 1;
    return static_cast<int>(handle->font_copy->fd_array.size());
}

const cff_font_dict *OTFFontDicts(const OTFHandle *handle, int index)
{
    if (handle == nullptr || !handle->font_copy || index < 0 ||
        static_cast<std::size_t>(index) >= handle->font_copy->fd_array.size())
        return nullptr;
    return handle->font_copy->fd_array.data();
}

// Replays the glyph into the buffer through the outline handlers. The metrics callbacks are
// replaced, so the selection is dropped first. The table stays installed afterwards and still
// points at the buffer, until the next selection or run replaces it. A null handle or buffer does
// nothing and returns 0.
int OTFGetOutline(OTFHandle *handle, int index, rwb_buffer *buffer)
{
    if (handle == nullptr || buffer == nullptr)
        return 0;
    OTFResetGlyph(handle);
    glyph_callbacks cb;
    cb.direct_ctx = buffer;
    cb.beg = outline_beg;
    cb.width = outline_width;
    cb.move = outline_move;
    cb.line = outline_line;
    cb.curve = outline_curve;
    cb.flex = outline_flex;
    cb.end = outline_end;
    handle->glyphs = cb;
    return run_glyph(handle, index);
}

// Runs the glyph twice: once to count, then, with arrays of exactly that size, once to store the
// edges. Two horizontal stems and one vertical give counts of 4 and 2 before the second run. On
// failure the caller's pointer is null; with a null handle it holds empty lists and the result is
// 0.
int OTFGetStems(OTFHandle *handle, int index, std::unique_ptr<StemLists> *lists)
{
    if (lists == nullptr)
        return 0;
    try {
        *lists = std::make_unique<StemLists>();
    } catch (const std::exception &) {
        lists->reset();
        return -1;
    }
    StemListsInit(lists->get());
    if (handle == nullptr)
        return 0;
    OTFResetGlyph(handle);
    glyph_callbacks cb;
    cb.direct_ctx = lists->get();
    cb.beg = stems_beg;
    cb.stem = stem_count;
    cb.end = stems_end;
    handle->glyphs = cb;
    int result = run_glyph(handle, index);
    if (result == cff_ok) {
        StemLists &l = **lists;
        try {
            l.h.assign(l.h_count, 0.0f);
            l.v.assign(l.v_count, 0.0f);
        } catch (const std::exception &) {
            result = -1;
        }
        if (result == cff_ok) {
            // The counts restart as write positions and reach their old values again as the edges
            // arrive.
            l.h_count = 0;
            l.v_count = 0;
            // Changed in the handle's table, as the local table was copied there and is no longer
            // the one being run.
            handle->glyphs.stem = stem_collect;
            result = run_glyph(handle, index);
        }
    }
    if (result != cff_ok)
        StemListsFree(lists);
    return result;
}

void StemListsInit(StemLists *lists)
{
    if (lists != nullptr)
        *lists = StemLists{};
}

void StemListsClear(StemLists *lists) { StemListsInit(lists); }

void StemListsFree(std::unique_ptr<StemLists> *lists)
{
    if (lists != nullptr)
        lists->reset();
}

uint32_t StemListsHCount(const StemLists *lists) { return lists == nullptr ? 0 : lists->h_count; }
uint32_t StemListsVCount(const StemLists *lists) { return lists == nullptr ? 0 : lists->v_count; }
// Null for an empty list, so callers should test the count or the pointer before reading.
const float *StemListsH(const StemLists *lists)
{
    return lists == nullptr || lists->h.empty() ? nullptr : lists->h.data();
}
const float *StemListsV(const StemLists *lists)
{
    return lists == nullptr || lists->v.empty() ? nullptr : lists->v.data();
}

// Prints one line for each non-empty list, such as "h[2] = 10.000 30.000". The second bound in the
// loop protects against a count larger than the array.
void StemListsPrint(const StemLists *lists)
{
    if (lists == nullptr)
        return;
    auto print = [](const char *label, uint32_t count, const std::vector<float> &values) {
        if (count == 0)
            return;
        std::printf("%s[%u] =", label, count);
        for (uint32_t i = 0; i < count && i < values.size(); ++i)
            std::printf(" %.3f", values[i]);
        std::printf("\n");
    };
    print("h", lists->h_count, lists->h);
    print("v", lists->v_count, lists->v);
}

// Collects the values of one key as doubles, then converts them under two limits: the cap for that
// key and the caller's maximum. The outputs are cleared first, so an unknown or null key returns 1
// with no values. A known key missing from the font is not an error: it gives count 0 and status
// 0.
int FindOTFVals(const cff_top_dict *font, const char *key, std::vector<int32_t> &values, int maximum, int &count)
{
    values.clear();
    count = 0;
    if (key == nullptr)
        return 1;
    const std::string_view k(key);
    std::vector<double> found;
    int cap = 0;
    if (k == "BlueValues") {
        if (const auto *a = private_array(font, &cff_private::blue_values))
            found = *a;
        cap = max_blue_values;
    } else if (k == "FontBBox") {
        if (font != nullptr)
            found.assign(font->font_bbox.begin(), font->font_bbox.end());
        cap = 4;
    } else if (k == "StdHW" || k == "StdVW") {
        if (font != nullptr && !font->fd_array.empty()) {
            const cff_private &p = font->fd_array[0].priv;
            const cff_number &n = k == "StdHW" ? p.std_hw : p.std_vw;
            // Zero may be a real value, so absence is told by the flag and adds nothing.
            if (n.present)
                found.push_back(n.value);
        }
        cap = 1;
    } else if (k == "StemSnapH") {
        if (const auto *a = private_array(font, &cff_private::stem_snap_h))
            found = *a;
        cap = max_stem_snaps;
    } else if (k == "StemSnapV") {
        if (const auto *a = private_array(font, &cff_private::stem_snap_v))
            found = *a;
        cap = max_stem_snaps;
    } else {
        std::printf("FindOTFVals unknown keyword %s\n", key);
        return 1;
    }
    // A negative maximum becomes 0, which makes any value found report status 1.
    const int limit = std::max(0, std::min(cap, maximum));
    int status = 0;
    // Only the caller's maximum sets the status. With cap 14 and 12 values found, a maximum of 10
    // keeps ten and gives 1; with 16 found and a maximum of 20, the loop stops at the cap and
    // gives 0.
    for (std::size_t i = 0; i < found.size() && i < static_cast<std::size_t>(cap); ++i) {
        if (static_cast<int>(i) >= limit) {
            status = 1;
            break;
        }
        const double v = std::trunc(found[i]);
        // Clamped before the cast, because converting a double outside the int32_t range is
        // undefined. Truncation makes -20.7 into -20; a NaN ends up as 2147483647, since fmin
        // returns its other operand.
        values.push_back(static_cast<int32_t>(std::fmax(std::fmin(v, 2147483647.0), -2147483648.0)));
    }
    count = static_cast<int>(values.size());
    return status;
}

int ValueListCount(const std::vector<double> *list) { return list == nullptr ? 0 : static_cast<int>(list->size()); }
// Like the stem accessors, returns null for an empty list as well as for a null one.
const double *ValueListValues(const std::vector<double> *list)
{
    return list == nullptr || list->empty() ? nullptr : list->data();
}
double PairFirst(const std::array<double, 2> *pair) { return pair == nullptr ? 0.0 : (*pair)[0]; }
double PairSecond(const std::array<double, 2> *pair) { return pair == nullptr ? 0.0 : (*pair)[1]; }
