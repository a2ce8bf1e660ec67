// Quadratic outline edits through the cubic form, segment records and their matching.
#include "glyphlib/edits/quadratic_edits.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/edits/edit_scratch.h"
#include "glyphlib/edits/point_insertion.h"
#include "glyphlib/conversion/quadratic_conversion.h"

namespace {

constexpr int32_t run_line = 1;
constexpr int32_t run_curve = 2;
constexpr int32_t flag_first_segment = 1;
constexpr int32_t flag_last_segment = 2;
// A segment's start index and its two flags share one word: the flags in the low bits.
constexpr int flag_bits = 2;
constexpr int32_t flag_mask = 3;
// Segments within this distance in every coordinate are the same segment.
constexpr float same_segment = 1.0f;
constexpr float along_chord = 0.001f;
constexpr float apex_factor = 0.48f;
// Room beyond the points an edit starts from: an insertion adds three points, a toggle two.
constexpr int list_margin = 8;
// Points a cubic segment spans from its start to its end, and a quadratic one.
constexpr int cubic_span = 3;
constexpr int quadratic_span = 2;

bool near_equal(float a, float b)
{
    return std::fabs(a - b) < same_segment;
}

bool same_point(float ax, float ay, float bx, float by)
{
    return near_equal(ax, bx) && near_equal(ay, by);
}

// One point list of an edit, a slice of the edit's scratch.
struct point_list {
    int16_t *codes = nullptr;
    float *x = nullptr;
    float *y = nullptr;
    int count = 0;
    int room = 0;
};

// The segments of every contour in walk order: start index i, end index j, whether it is a line,
// and its flags. Returns the number visited (at most room).
template <typename Visit>
int walk_segments(int room, int n, const int16_t *codes, int span, Visit visit)
{
    int filled = 0;
    int position = 0, end = -1;
    while (contour_range(n, codes, position, end) == 1) {
        int i = position;
        bool first_segment = true;
        while (i < end && filled < room) {
            const bool line = codes[i + 1] == RWB_ANCHOR;
            const int j = line ? i + 1 : i + span;
            if (j > end)
                break;
            ++filled;
            visit(i, j, line, (first_segment ? flag_first_segment : 0) | (j == end ? flag_last_segment : 0));
            first_segment = false;
            i = j;
        }
        position = end + 1;
    }
    return filled;
}

cubic_segment cubic_record(const float *x, const float *y, int i, int j, bool line, int32_t flags)
{
    cubic_segment r{};
    r.type = line ? run_line : run_curve;
    r.flags = flags;
    r.xa = x[i];
    r.ya = y[i];
    r.xe = x[j];
    r.ye = y[j];
    if (!line) {
        r.xc1 = x[i + 1];
        r.yc1 = y[i + 1];
        r.xc2 = x[i + 2];
        r.yc2 = y[i + 2];
    }
    return r;
}

quadratic_segment quadratic_record(const float *x, const float *y, int i, int j, bool line, int32_t flags)
{
    quadratic_segment r{};
    r.type = line ? run_line : run_curve;
    r.flags = flags;
    r.xa = x[i];
    r.ya = y[i];
    r.xe = x[j];
    r.ye = y[j];
    if (!line) {
        r.xc = x[i + 1];
        r.yc = y[i + 1];
    }
    return r;
}

// The cubic form of a quadratic segment, as conic2bezier_contour writes it.
cubic_segment cubic_form(const quadratic_segment &q)
{
    cubic_segment r{};
    r.type = q.type;
    r.flags = q.flags;
    r.xa = q.xa;
    r.ya = q.ya;
    r.xe = q.xe;
    r.ye = q.ye;
    if (q.type == run_curve)
        conic_to_cubic(q.xa, q.ya, q.xc, q.yc, q.xe, q.ye, r.xc1, r.yc1, r.xc2, r.yc2);
    return r;
}

bool same_segment_exactly(const cubic_segment &a, const cubic_segment &b)
{
    return a.type == b.type && a.flags == b.flags && a.xa == b.xa && a.ya == b.ya && a.xe == b.xe && a.ye == b.ye &&
           a.xc1 == b.xc1 && a.yc1 == b.yc1 && a.xc2 == b.xc2 && a.yc2 == b.yc2;
}

// The quadratic segment a cubic one of A came from: both lists walk the same contours in the same
// order, and the ends must agree.
bool comes_from(const cubic_segment &a, const quadratic_segment &q)
{
    return a.type == q.type && a.xa == q.xa && a.ya == q.ya && a.xe == q.xe && a.ye == q.ye;
}

// An edit changes one place of the outline: the segments before it (head) and after it (tail) are
// A's own segments, in order. They are matched by their place from either end, never by nearness,
// so a new segment that lies within a unit of an old one keeps its own ends.
template <typename SegmentA, typename SegmentB>
void matched_ends(int na, int nb, SegmentA a, SegmentB b, int &head, int &tail)
{
    head = 0;
    while (head < nb && head < na && same_segment_exactly(b(head), a(head)))
        ++head;
    tail = 0;
    while (tail < nb - head && tail < na - head && same_segment_exactly(b(nb - 1 - tail), a(na - 1 - tail)))
        ++tail;
}

// Quadratic segment i of the edited outline, b its cubic form: a matched one is the outline's own,
// any other gets a control point where its end tangents meet. origin(j, q) gives the quadratic
// segment of A's segment j, false when A's segment does not come from it.
template <typename Origin>
quadratic_segment matched_record(int i, int na, int nb, int head, int tail, Origin origin, const cubic_segment &b)
{
    const int j = i < head ? i : i >= nb - tail ? na - nb + i : -1;
    quadratic_segment r{};
    if (j >= 0 && origin(j, r)) {
        r.flags = b.flags;
        return r;
    }
    r = quadratic_segment{};
    r.type = b.type;
    r.flags = b.flags;
    r.xa = b.xa;
    r.ya = b.ya;
    r.xe = b.xe;
    r.ye = b.ye;
    if (r.type == run_curve) {
        float l1 = 0, u1x = 1, u1y = 0, l2 = 0, u2x = 1, u2y = 0;
        unit_direction(b.xa, b.ya, b.xc1, b.yc1, l1, u1x, u1y);
        unit_direction(b.xc2, b.yc2, b.xe, b.ye, l2, u2x, u2y);
        const float ends_x[2] = {b.xa, b.xe};
        const float ends_y[2] = {b.ya, b.ye};
        int found = 0;
        if (conic_apex(1, ends_x, ends_y, u1x, u1y, u2x, u2y, r.xc, r.yc, found) == 0) {
            r.xc = (b.xa + b.xe) / 2;
            r.yc = (b.ya + b.ye) / 2;
        }
    }
    return r;
}

// The implied anchors made explicit, as qq_insert_implied_anchors makes them (a test holds the two
// together): one between two controls in a row, and one after a start followed by a control in a
// contour that ends on a control. The edit puts the points straight into its scratch instead of
// through that routine's copy of twice the outline.
template <typename Put>
void explicit_anchor_walk(int count, const int16_t *codes, const float *x, const float *y, Put put)
{
    int contour_last = -1;
    for (int i = 0; i < count; ++i) {
        if (codes[i] == RWB_START) {
            contour_last = i + 1;
            while (contour_last < count && codes[contour_last] != RWB_START)
                ++contour_last;
            --contour_last;
        }
        put(codes[i], x[i], y[i]);
        if (i + 1 == count)
            break;
        const bool both_controls = codes[i] == RWB_CONTROL && codes[i + 1] == RWB_CONTROL;
        const bool control_start = codes[i] == RWB_START && codes[i + 1] == RWB_CONTROL && contour_last >= i &&
                                   codes[contour_last] == RWB_CONTROL;
        if (both_controls || control_start)
            put(RWB_ANCHOR, (x[i] + x[i + 1]) / 2, (y[i] + y[i + 1]) / 2);
    }
}

int explicit_count(int count, const int16_t *codes, const float *x, const float *y)
{
    int n = 0;
    explicit_anchor_walk(count, codes, x, y, [&n](int16_t, float, float) { ++n; });
    return n;
}

// The scratch of one edit: the outline with its implied anchors explicit (Q), its cubic form, which
// the edit changes (B), and the rebuilt outline (C), their coordinates and codes in one block, and
// the segment starts of Q and B. One block rather than an array for each: the allocator hands a
// freed heap top back to the system when no single block was large enough to move its threshold,
// and every edit of a long contour then faulted its scratch in afresh (a 3,201-point contour: 87
// page faults an edit in a dozen arrays, several times the edit's own work; in a block of
// coordinates and one of codes still up to 22 an edit from 4,001 to 5,601 points).
class edit_scratch {
public:
    // Throws when the memory cannot be had.
    edit_scratch(int q_room, int b_room, int c_room)
    {
        const size_t slots = static_cast<size_t>(q_room) + static_cast<size_t>(b_room) + static_cast<size_t>(c_room);
        glyphlib::scratch_layout layout;
        const auto coords_slot = layout.add<float>(2 * slots);
        const auto codes_slot = layout.add<int16_t>(slots);
        if (!block_.allocate(layout))
            throw std::bad_alloc();
        float *coords = block_.array(coords_slot);
        int16_t *codes = block_.array(codes_slot);
        q = slice(coords, codes, 0, q_room);
        b = slice(coords, codes, q_room, b_room);
        c = slice(coords, codes, q_room + b_room, c_room);
    }
    edit_scratch(const edit_scratch &) = delete;
    edit_scratch &operator=(const edit_scratch &) = delete;

    point_list q, b, c;
    std::vector<int32_t> q_segments, b_segments;

private:
    point_list slice(float *coords, int16_t *codes, int offset, int room) const
    {
        point_list l;
        l.codes = codes + offset;
        l.x = coords + 2 * static_cast<size_t>(offset);
        l.y = l.x + room;
        l.room = room;
        return l;
    }
    glyphlib::scratch_block block_;
};

// Q from the outline, and B as Q's cubic form.
void fill_scratch(int count, const int16_t *codes, const float *x, const float *y, edit_scratch &s)
{
    point_list &q = s.q;
    explicit_anchor_walk(count, codes, x, y, [&q](int16_t code, float px, float py) {
        q.codes[q.count] = code;
        q.x[q.count] = px;
        q.y[q.count] = py;
        ++q.count;
    });
    (void)conic2bezier_contours(q.codes, q.x, q.y, q.count, s.b.codes, s.b.x, s.b.y, s.b.count, s.b.room);
}

// Segment starts with their flags, one word each.
bool list_segments(const point_list &l, int span, std::vector<int32_t> &out)
{
    int on_curve = 1;
    for (int i = 0; i < l.count; ++i)
        on_curve += l.codes[i] != RWB_CONTROL ? 1 : 0;
    try {
        out.clear();
        out.reserve(static_cast<size_t>(on_curve));
        (void)walk_segments(on_curve, l.count, l.codes, span, [&out](int i, int, bool, int32_t flags) {
            out.push_back(static_cast<int32_t>(i) << flag_bits | flags);
        });
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Q's segments carry the flags of their cubic forms (A's): the cubic form drops a contour's
// trailing control, so a contour's last segment ends it there even when it does not end Q's.
void flag_cubic_form_ends(std::vector<int32_t> &q_segments)
{
    for (size_t k = 0; k < q_segments.size(); ++k)
        if (k + 1 == q_segments.size() || (q_segments[k + 1] & flag_first_segment) != 0)
            q_segments[k] |= flag_last_segment;
}

quadratic_segment quadratic_at(const point_list &l, int32_t word)
{
    const int i = word >> flag_bits;
    const bool line = l.codes[i + 1] == RWB_ANCHOR;
    return quadratic_record(l.x, l.y, i, line ? i + 1 : i + quadratic_span, line, word & flag_mask);
}

cubic_segment cubic_at(const point_list &l, int32_t word)
{
    const int i = word >> flag_bits;
    const bool line = l.codes[i + 1] == RWB_ANCHOR;
    return cubic_record(l.x, l.y, i, line ? i + 1 : i + cubic_span, line, word & flag_mask);
}

// Walks the contours of a quadratic outline, telling those that give the segment walk a segment.
struct contour_cursor {
    int n;
    const int16_t *codes;
    int first = -1, last = -1;
    contour_cursor(int points, const int16_t *c) : n(points), codes(c) { next_contour_range(n, codes, 0, first, last); }
    bool done() const { return first < 0; }
    void advance() { next_contour_range(n, codes, last + 1, first, last); }
    bool has_segment() const { return first < last && (codes[first + 1] == RWB_ANCHOR || first + 2 <= last); }
};

// Builds the quadratic outline from the edited cubic list B, matched against Q's segments (A's
// segments are the cubic forms of Q's, one for one), handing each point to put; false when put
// refuses one.
template <typename Put>
bool rebuild_quadratic(const point_list &q, const point_list &b, const std::vector<int32_t> &q_segments,
                       const std::vector<int32_t> &b_segments, Put put)
{
    const int na = static_cast<int>(q_segments.size());
    const int nb = static_cast<int>(b_segments.size());
    auto quadratic = [&](int j) { return quadratic_at(q, q_segments[static_cast<size_t>(j)]); };
    auto a = [&](int j) { return cubic_form(quadratic(j)); };
    auto edited = [&](int i) { return cubic_at(b, b_segments[static_cast<size_t>(i)]); };
    // A's segment j is the cubic form of Q's: its type and ends, all that tell where it came from,
    // are Q's own.
    auto origin = [&](int j, quadratic_segment &r) {
        r = quadratic(j);
        cubic_segment ends{};
        ends.type = r.type;
        ends.xa = r.xa;
        ends.ya = r.ya;
        ends.xe = r.xe;
        ends.ye = r.ye;
        return comes_from(ends, r);
    };
    int head = 0, tail = 0;
    matched_ends(na, nb, a, edited, head, tail);
    // Contours that give no segment (a lone point) are copied as they are, in their place among
    // the others: the i-th contour of B with segments is the i-th such contour of the outline.
    contour_cursor contours(q.count, q.codes);
    bool new_contour = true;
    auto copy_segmentless = [&](bool up_to_one_with_segments) {
        for (; !contours.done(); contours.advance()) {
            if (contours.has_segment()) {
                if (up_to_one_with_segments)
                    contours.advance();
                return true;
            }
            for (int k = contours.first; k <= contours.last; ++k)
                if (!put(q.codes[k], q.x[k], q.y[k]))
                    return false;
            new_contour = true;
        }
        return true;
    };
    float sx = 0, sy = 0;
    for (int i = 0; i < nb; ++i) {
        const cubic_segment bs = edited(i);
        const quadratic_segment r = matched_record(i, na, nb, head, tail, origin, bs);
        if ((bs.flags & flag_first_segment) != 0) {
            if (!copy_segmentless(true))
                return false;
            new_contour = true;
        }
        if (new_contour) {
            if (!put(RWB_START, r.xa, r.ya))
                return false;
            sx = r.xa;
            sy = r.ya;
            new_contour = false;
        }
        if (r.type == run_curve && !put(RWB_CONTROL, r.xc, r.yc))
            return false;
        // Only the contour's last segment closes it: an anchor that merely lies on the start (a
        // contour through its own start, or a point inserted on it) keeps the contour going.
        float ex = r.xe, ey = r.ye;
        if ((bs.flags & flag_last_segment) != 0) {
            if (same_point(ex, ey, sx, sy)) {
                ex = sx;
                ey = sy;
            }
            new_contour = true;
        }
        if (!put(RWB_ANCHOR, ex, ey))
            return false;
    }
    return copy_segmentless(false);
}

// Makes the edit on the scratch: the outline with its implied anchors made explicit (Q), its cubic
// form edited (B), and the rebuilt outline (C), which replaces the outline only when it fits the
// caller's arrays; a refused edit leaves every array and the contour table as they were.
template <typename Edit>
int edit_through_cubic(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                       int table_capacity, Edit edit)
{
    if (count < 0)
        return 1;
    const int q_count = explicit_count(count, codes, x, y);
    int off_anchor = 0;
    for (int i = 0; i < count; ++i)
        off_anchor += codes[i] != RWB_ANCHOR ? 1 : 0;
    std::optional<edit_scratch> scratch;
    try {
        // Each point of Q that is no anchor (a control, or whatever the cubic form reads as one)
        // becomes two in the cubic form; the anchors Q adds to the outline stay one. C has no more
        // points than Q beyond those the edit adds (two at most): every segment of Q gives C its
        // points, and Q's contours hold theirs.
        scratch.emplace(q_count, q_count + off_anchor + list_margin, q_count + list_margin);
    } catch (const std::exception &) {
        return 1;
    }
    edit_scratch &s = *scratch;
    fill_scratch(count, codes, x, y, s);
    edit(s.b);
    if (!list_segments(s.q, quadratic_span, s.q_segments) || !list_segments(s.b, cubic_span, s.b_segments))
        return 1;
    flag_cubic_form_ends(s.q_segments);
    point_list &c = s.c;
    const bool fits = rebuild_quadratic(s.q, s.b, s.q_segments, s.b_segments, [&c](int16_t code, float px, float py) {
        if (c.count >= c.room)
            return false;
        c.codes[c.count] = code;
        c.x[c.count] = px;
        c.y[c.count] = py;
        ++c.count;
        return true;
    });
    if (!fits || c.count > capacity)
        return 1;
    std::copy_n(c.codes, c.count, codes);
    std::copy_n(c.x, c.count, x);
    std::copy_n(c.y, c.count, y);
    count = c.count;
    int status = 0;
    (void)contour_table_build(codes, x, y, count, table, table_capacity, status);
    return 0;
}

} // namespace

void conic_to_cubic(float x0, float y0, float xc, float yc, float x1, float y1, float &c1x, float &c1y, float &c2x,
                    float &c2y)
{
    quad_segment_to_cubic(x0, y0, xc, yc, x1, y1, c1x, c1y, c2x, c2y);
}

int conic2bezier_contour(const int16_t *codes, const float *x, const float *y, int koanf, int koend,
                         int16_t *out_codes, float *out_x, float *out_y, int &count, int capacity)
{
    auto put = [&](int16_t code, float px, float py) {
        if (count >= capacity)
            return false;
        out_codes[count] = code;
        out_x[count] = px;
        out_y[count] = py;
        ++count;
        return true;
    };
    if (!put(codes[koanf], x[koanf], y[koanf]))
        return 0;
    for (int k = koanf + 1; k <= koend; ++k) {
        if (codes[k] == RWB_ANCHOR) {
            if (!put(RWB_ANCHOR, x[k], y[k]))
                return 0;
            continue;
        }
        // A control point needs the point after it; a trailing one ends the contour.
        if (k + 1 > koend)
            break;
        const float x0 = out_x[count - 1], y0 = out_y[count - 1];
        float c1x = 0, c1y = 0, c2x = 0, c2y = 0;
        conic_to_cubic(x0, y0, x[k], y[k], x[k + 1], y[k + 1], c1x, c1y, c2x, c2y);
        if (!put(RWB_CONTROL, c1x, c1y) || !put(RWB_CONTROL, c2x, c2y) || !put(RWB_ANCHOR, x[k + 1], y[k + 1]))
            return 0;
        ++k;
    }
    return 0;
}

int conic2bezier_contours(const int16_t *codes, const float *x, const float *y, int n, int16_t *out_codes,
                          float *out_x, float *out_y, int &out_count, int capacity)
{
    out_count = 0;
    int first = 0, last = -1;
    next_contour_range(n, codes, 0, first, last);
    while (first >= 0) {
        std::printf("calling conic2bezier_contour tvtotqq %d koanf %d koend %d\n", n, first, last);
        (void)conic2bezier_contour(codes, x, y, first, last, out_codes, out_x, out_y, out_count, capacity);
        next_contour_range(n, codes, last + 1, first, last);
    }
    return 0;
}

int cubic_segments(cubic_segment *records, int room, int n, const int16_t *codes, const float *x, const float *y)
{
    int filled = 0;
    return walk_segments(room, n, codes, cubic_span, [&](int i, int j, bool line, int32_t flags) {
        records[filled++] = cubic_record(x, y, i, j, line, flags);
    });
}

int quadratic_segments(quadratic_segment *records, int room, int n, const int16_t *codes, const float *x,
                       const float *y)
{
    int filled = 0;
    return walk_segments(room, n, codes, quadratic_span, [&](int i, int j, bool line, int32_t flags) {
        records[filled++] = quadratic_record(x, y, i, j, line, flags);
    });
}

int segments_equal(const cubic_segment &a, const cubic_segment &b)
{
    if (same_point(a.xa, a.ya, b.xa, b.ya) && same_point(a.xe, a.ye, b.xe, b.ye) &&
        same_point(a.xc1, a.yc1, b.xc1, b.yc1) && same_point(a.xc2, a.yc2, b.xc2, b.yc2))
        return 1;
    if (same_point(a.xa, a.ya, b.xe, b.ye) && same_point(a.xe, a.ye, b.xa, b.ya) &&
        same_point(a.xc1, a.yc1, b.xc2, b.yc2) && same_point(a.xc2, a.yc2, b.xc1, b.yc1))
        return -1;
    return 0;
}

int tangent_intersection(int i, const float *x, const float *y, float u1x, float u1y, float u2x, float u2y, float &px,
                         float &py, float &factor)
{
    const float dx = x[i] - x[0], dy = y[i] - y[0];
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0.0f))
        return 0;
    const float ex = dx / len, ey = dy / len;
    if (std::fabs(u1y * ex - u1x * ey) <= along_chord || std::fabs(u2y * ex - u2x * ey) <= along_chord)
        return 0;
    const float den = u1x * u2y - u1y * u2x;
    if (den == 0.0f)
        return 0;
    const float m = u2y * dx - u2x * dy;
    const float o = u1y * dx - u1x * dy;
    if (!((m > 0.0f && o < 0.0f) || (m < 0.0f && o > 0.0f)))
        return 0;
    px = x[0] + (m / den) * u1x;
    py = y[0] + (m / den) * u1y;
    factor = apex_factor;
    return 1;
}

int conic_apex(int i, const float x[2], const float y[2], float u1x, float u1y, float u2x, float u2y, float &px,
               float &py, int &found)
{
    float factor = 0.0f;
    const int r = tangent_intersection(i, x, y, u1x, u1y, u2x, u2y, px, py, factor);
    if (r == 1)
        found = 1;
    return r;
}

void match_segments(const quadratic_segment *quadratic, int na, const cubic_segment *a, int nb,
                    const cubic_segment *b, int &count, quadratic_segment *out)
{
    auto a_of = [a](int j) { return a[j]; };
    auto b_of = [b](int i) { return b[i]; };
    auto origin = [quadratic, a](int j, quadratic_segment &q) {
        q = quadratic[j];
        return comes_from(a[j], q);
    };
    int head = 0, tail = 0;
    matched_ends(na, nb, a_of, b_of, head, tail);
    for (int i = 0; i < nb; ++i)
        out[i] = matched_record(i, na, nb, head, tail, origin, b[i]);
    count = nb;
}

int toggle_segment(int &count, int16_t *codes, float *x, float *y, int capacity, float px, float py)
{
    float t = 0;
    int s = -1, none = 1;
    nearest_segment(count, codes, x, y, px, py, t, s, none);
    if (none != 0 || s < 0)
        return 0;
    if (codes[s + 1] == RWB_CONTROL) {
        if (s + 3 >= count)
            return 0;
        if (codes[s + 3] == RWB_SOFT_ANCHOR)
            codes[s + 3] = RWB_ANCHOR;
        if (codes[s] == RWB_SOFT_ANCHOR)
            codes[s] = RWB_ANCHOR;
        if (codes[s] == RWB_START) {
            int closing = s + 1;
            while (closing < count && codes[closing] != RWB_START)
                ++closing;
            --closing;
            if (codes[closing] == RWB_SOFT_ANCHOR)
                codes[closing] = RWB_ANCHOR;
        }
        codes[s + 1] = 0;
        codes[s + 2] = 0;
        compact_points(count, codes, x, y);
        return 0;
    }
    // The line becomes a straight curve: two points more.
    if (count + 2 > capacity)
        return 0;
    for (int i = count - 1; i >= s + 1; --i) {
        codes[i + 2] = codes[i];
        x[i + 2] = x[i];
        y[i + 2] = y[i];
    }
    const float dx = x[s + 3] - x[s], dy = y[s + 3] - y[s];
    x[s + 1] = x[s] + dx / 3;
    y[s + 1] = y[s] + dy / 3;
    x[s + 2] = x[s] + 2 * dx / 3;
    y[s + 2] = y[s] + 2 * dy / 3;
    codes[s + 1] = RWB_CONTROL;
    codes[s + 2] = RWB_CONTROL;
    count += 2;
    return 0;
}

int quadratic_change_label(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                           int table_capacity, float px, float py)
{
    return edit_through_cubic(count, codes, x, y, capacity, table, table_capacity, [&](point_list &b) {
        (void)toggle_segment(b.count, b.codes, b.x, b.y, b.room, px, py);
    });
}

int quadratic_insert_point(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                           int table_capacity, float px, float py)
{
    return edit_through_cubic(count, codes, x, y, capacity, table, table_capacity, [&](point_list &b) {
        if (b.count + 3 <= b.room)
            (void)insert_on_segment(b.count, b.codes, b.x, b.y, px, py);
    });
}

int quadratic_edit_room(int count, const int16_t *codes, const float *x, const float *y, int growth)
{
    if (count < 0)
        return -1;
    return explicit_count(count, codes, x, y) + growth;
}

int dump_cubic_segments(const char *label, const cubic_segment *records, int n)
{
    static const char *const names[] = {"unknown", "LINE", "CURVE"};
    for (int i = 0; i < n; ++i) {
        const cubic_segment &bs = records[i];
        const char *name = bs.type >= 0 && bs.type <= 2 ? names[bs.type] : names[0];
        std::printf("%s BE Segement %d of %d, type %s\n", label, i, n, name);
        std::printf("    bs->xa  /   bs->ya  %f %f\n", bs.xa, bs.ya);
        if (bs.type == run_curve) {
            std::printf("    bs->xc1 /   bs->yc1 %f %f\n", bs.xc1, bs.yc1);
            std::printf("    bs->xc2 /   bs->yc2 %f %f\n", bs.xc2, bs.yc2);
        }
        std::printf("    bs->xe  /   bs->ye  %f %f\n", bs.xe, bs.ye);
    }
    return n;
}

int dump_quadratic_segments(const char *label, const quadratic_segment *records, int n)
{
    static const char *const names[] = {"unknown", "LINE", "CURVE"};
    for (int i = 0; i < n; ++i) {
        const quadratic_segment &qs = records[i];
        const char *name = qs.type >= 0 && qs.type <= 2 ? names[qs.type] : names[0];
        std::printf("%s QQ Segement %d of %d, type %s\n", label, i, n, name);
        std::printf("    qs->xa  /   qs->ya  %f %f\n", qs.xa, qs.ya);
        if (qs.type == run_curve)
            std::printf("    qs->xc  /   qs->yc  %f %f\n", qs.xc, qs.yc);
        std::printf("    qs->xe  /   qs->ye  %f %f\n", qs.xe, qs.ye);
    }
    return n;
}
