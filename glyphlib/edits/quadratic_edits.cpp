// Quadratic outline edits through the cubic form, segment records and their matching.
#include "glyphlib/edits/quadratic_edits.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/edits/point_insertion.h"
#include "glyphlib/conversion/quadratic_conversion.h"

namespace {

constexpr int32_t run_line = 1;
constexpr int32_t run_curve = 2;
constexpr int32_t flag_first_segment = 1;
constexpr int32_t flag_last_segment = 2;
// Segments within this distance in every coordinate are the same segment.
constexpr float same_segment = 1.0f;
constexpr float along_chord = 0.001f;
constexpr float apex_factor = 0.48f;
// Room beyond twice the point count: an insertion adds three points, a toggle two.
constexpr int list_margin = 8;

struct Points {
    std::vector<int16_t> codes;
    std::vector<float> x, y;
    int count = 0;
    explicit Points(int room) : codes(static_cast<size_t>(room), 0), x(static_cast<size_t>(room), 0.0f),
                                y(static_cast<size_t>(room), 0.0f) {}
    int room() const { return static_cast<int>(codes.size()); }
};

bool near_equal(float a, float b)
{
    return std::fabs(a - b) < same_segment;
}

bool same_point(float ax, float ay, float bx, float by)
{
    return near_equal(ax, bx) && near_equal(ay, by);
}

struct contour_extent {
    int first = 0;
    int last = 0;
    bool has_segment = false;
};

// The contours of a quadratic outline, and whether the segment walk finds a segment in each.
std::vector<contour_extent> quadratic_contours(int n, const int16_t *codes)
{
    std::vector<contour_extent> out;
    int first = 0, last = -1;
    next_contour_range(n, codes, 0, first, last);
    while (first >= 0) {
        const bool segment = first < last && (codes[first + 1] == RWB_ANCHOR || first + 2 <= last);
        out.push_back({first, last, segment});
        next_contour_range(n, codes, last + 1, first, last);
    }
    return out;
}

int segment_room(int n, const int16_t *codes)
{
    int room = 1;
    for (int i = 0; i < n; ++i)
        room += codes[i] != RWB_CONTROL ? 1 : 0;
    return room;
}

// Rebuilds the quadratic outline C from the edited cubic list B, the quadratic outline and its cubic
// form A. false when C does not fit its room.
bool rebuild_quadratic(const Points &b, const int16_t *codes, const float *x, const float *y, int n, const Points &a,
                       Points &c)
{
    // Every segment ends at an on-curve point: records for those alone, so that the scratch of a
    // long contour stays a small multiple of its points.
    const int room_a = segment_room(a.count, a.codes.data());
    const int room_b = segment_room(b.count, b.codes.data());
    std::vector<quadratic_segment> quadratic(static_cast<size_t>(std::max(segment_room(n, codes), room_a)));
    std::vector<cubic_segment> sa(static_cast<size_t>(room_a));
    std::vector<cubic_segment> sb(static_cast<size_t>(room_b));
    std::vector<quadratic_segment> result(static_cast<size_t>(room_b));
    const int nb = cubic_segments(sb.data(), static_cast<int>(sb.size()), b.count, b.codes.data(), b.x.data(),
                                  b.y.data());
    const int na = cubic_segments(sa.data(), static_cast<int>(sa.size()), a.count, a.codes.data(), a.x.data(),
                                  a.y.data());
    const int nq = quadratic_segments(quadratic.data(), static_cast<int>(quadratic.size()), n, codes, x, y);
    int count = 0;
    // Segment j of A is the cubic form of quadratic segment j; records past the quadratic ones stay
    // zeroed and match nothing.
    (void)nq;
    match_segments(quadratic.data(), na, sa.data(), nb, sb.data(), count, result.data());
    c.count = 0;
    auto put = [&c](int16_t code, float px, float py) {
        if (c.count >= c.room())
            return false;
        const auto k = static_cast<size_t>(c.count++);
        c.codes[k] = code;
        c.x[k] = px;
        c.y[k] = py;
        return true;
    };
    // Contours that give no segment (a lone point) are copied as they are, in their place among
    // the others: the i-th contour of B with segments is the i-th such contour of the outline.
    const std::vector<contour_extent> contours = quadratic_contours(n, codes);
    size_t next_contour = 0;
    bool new_contour = true;
    auto copy_segmentless = [&](bool up_to_one_with_segments) {
        for (; next_contour < contours.size(); ++next_contour) {
            const contour_extent &e = contours[next_contour];
            if (e.has_segment) {
                if (up_to_one_with_segments)
                    ++next_contour;
                return true;
            }
            for (int k = e.first; k <= e.last; ++k)
                if (!put(codes[k], x[k], y[k]))
                    return false;
            new_contour = true;
        }
        return true;
    };
    float sx = 0, sy = 0;
    for (int i = 0; i < count; ++i) {
        const quadratic_segment &r = result[static_cast<size_t>(i)];
        const int32_t flags = sb[static_cast<size_t>(i)].flags;
        if ((flags & flag_first_segment) != 0) {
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
        if ((flags & flag_last_segment) != 0) {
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

// C replaces the outline when it fits the caller's arrays.
int install(const Points &c, int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
            int table_capacity)
{
    if (c.count > capacity)
        return 1;
    std::copy_n(c.codes.begin(), c.count, codes);
    std::copy_n(c.x.begin(), c.count, x);
    std::copy_n(c.y.begin(), c.count, y);
    count = c.count;
    int status = 0;
    (void)contour_table_build(codes, x, y, count, table, table_capacity, status);
    return 0;
}

// Makes the edit on copies: the outline with its implied anchors made explicit, its cubic form A,
// the edited copy B and the rebuilt outline C. Only a C that fits the caller's arrays replaces the
// outline; a refused edit leaves every array and the contour table as they were.
// The outline with its implied anchors made explicit: two controls in a row would read as one cubic
// curve. false when that cannot be done.
bool with_explicit_anchors(int count, const int16_t *codes, const float *x, const float *y, Points &q)
{
    if (count < 0)
        return false;
    // Implied anchors at most double the outline.
    q = Points(2 * count + list_margin);
    std::copy_n(codes, count, q.codes.begin());
    std::copy_n(x, count, q.x.begin());
    std::copy_n(y, count, q.y.begin());
    q.count = count;
    return qq_insert_implied_anchors(q.count, q.codes.data(), q.x.data(), q.y.data(), q.room()) == 0;
}

template <typename Edit>
int edit_through_cubic(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                       int table_capacity, Edit edit)
{
    Points q(0);
    if (!with_explicit_anchors(count, codes, x, y, q))
        return 1;
    // The cubic form holds at most twice the points of the quadratic one.
    const int room = 2 * q.count + list_margin;
    Points a(room), b(room), c(room);
    (void)conic2bezier_contours(q.codes.data(), q.x.data(), q.y.data(), q.count, a.codes.data(), a.x.data(),
                                a.y.data(), a.count, room);
    int copied = 0;
    copy_points(a.count, a.codes.data(), a.x.data(), a.y.data(), copied, b.codes.data(), b.x.data(), b.y.data());
    b.count = copied;
    edit(b);
    if (!rebuild_quadratic(b, q.codes.data(), q.x.data(), q.y.data(), q.count, a, c))
        return 1;
    return install(c, count, codes, x, y, capacity, table, table_capacity);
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

namespace {

template <typename Record, typename Fill>
int walk_segments(Record *records, int room, int n, const int16_t *codes, int span, Fill fill)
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
            Record &r = records[filled++];
            r = Record{};
            r.type = line ? run_line : run_curve;
            r.flags = (first_segment ? flag_first_segment : 0) | (j == end ? flag_last_segment : 0);
            fill(r, i, j, line);
            first_segment = false;
            i = j;
        }
        position = end + 1;
    }
    return filled;
}

} // namespace

int cubic_segments(cubic_segment *records, int room, int n, const int16_t *codes, const float *x, const float *y)
{
    return walk_segments(records, room, n, codes, 3, [&](cubic_segment &r, int i, int j, bool line) {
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
    });
}

int quadratic_segments(quadratic_segment *records, int room, int n, const int16_t *codes, const float *x,
                       const float *y)
{
    return walk_segments(records, room, n, codes, 2, [&](quadratic_segment &r, int i, int j, bool line) {
        r.xa = x[i];
        r.ya = y[i];
        r.xe = x[j];
        r.ye = y[j];
        if (!line) {
            r.xc = x[i + 1];
            r.yc = y[i + 1];
        }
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

namespace {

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

} // namespace

void match_segments(const quadratic_segment *quadratic, int na, const cubic_segment *a, int nb,
                    const cubic_segment *b, int &count, quadratic_segment *out)
{
    // An edit changes one place of the outline: the segments before it and after it are A's own
    // segments, in order. They are matched by their place from either end, never by nearness, so
    // a new segment that lies within a unit of an old one keeps its own ends.
    int head = 0;
    while (head < nb && head < na && same_segment_exactly(b[head], a[head]))
        ++head;
    int tail = 0;
    while (tail < nb - head && tail < na - head && same_segment_exactly(b[nb - 1 - tail], a[na - 1 - tail]))
        ++tail;
    for (int i = 0; i < nb; ++i) {
        quadratic_segment &r = out[i];
        const int j = i < head ? i : i >= nb - tail ? na - nb + i : -1;
        if (j >= 0 && comes_from(a[j], quadratic[j])) {
            r = quadratic[j];
            r.flags = b[i].flags;
            continue;
        }
        r = quadratic_segment{};
        r.type = b[i].type;
        r.flags = b[i].flags;
        r.xa = b[i].xa;
        r.ya = b[i].ya;
        r.xe = b[i].xe;
        r.ye = b[i].ye;
        if (r.type == run_curve) {
            float l1 = 0, u1x = 1, u1y = 0, l2 = 0, u2x = 1, u2y = 0;
            unit_direction(b[i].xa, b[i].ya, b[i].xc1, b[i].yc1, l1, u1x, u1y);
            unit_direction(b[i].xc2, b[i].yc2, b[i].xe, b[i].ye, l2, u2x, u2y);
            const float ends_x[2] = {b[i].xa, b[i].xe};
            const float ends_y[2] = {b[i].ya, b[i].ye};
            int found = 0;
            if (conic_apex(1, ends_x, ends_y, u1x, u1y, u2x, u2y, r.xc, r.yc, found) == 0) {
                r.xc = (b[i].xa + b[i].xe) / 2;
                r.yc = (b[i].ya + b[i].ye) / 2;
            }
        }
    }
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
    return edit_through_cubic(count, codes, x, y, capacity, table, table_capacity, [&](Points &b) {
        (void)toggle_segment(b.count, b.codes.data(), b.x.data(), b.y.data(), b.room(), px, py);
    });
}

int quadratic_insert_point(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                           int table_capacity, float px, float py)
{
    return edit_through_cubic(count, codes, x, y, capacity, table, table_capacity, [&](Points &b) {
        if (b.count + 3 <= b.room())
            (void)insert_on_segment(b.count, b.codes.data(), b.x.data(), b.y.data(), px, py);
    });
}

int quadratic_edit_room(int count, const int16_t *codes, const float *x, const float *y, int growth)
{
    Points q(0);
    if (!with_explicit_anchors(count, codes, x, y, q))
        return -1;
    return q.count + growth;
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
