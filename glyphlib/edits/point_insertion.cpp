// Soft-anchor toggle, nearest point and segment, and point insertion on cubic outlines.
#include "glyphlib/edits/point_insertion.h"
#include "glyphlib/buffer/char_buffer.h"

#include <cmath>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/one_based.h"

using glyphlib::OneBased;

namespace {

// Squared distances beyond these count as no point and no segment at all.
constexpr float no_point = 1e9f;
// This is also the starting value of best in nearest_segment, so the first segment that qualifies
// must lie closer than 1e10 units.
constexpr float no_segment = 1e20f;
// Legs shorter than this have no direction to align.
constexpr float min_leg = 1.0f;
// Two unit directions that nearly oppose each other sum to almost nothing; below this length the
// sum gives no tangent.
constexpr float min_tangent = 0.001f;
// A curve's nearest point is where the tangential residual nearly vanishes.
constexpr float tangential_tolerance = 0.01f;
// A split replaces a curve's two controls by five points, so the outline grows by three.
constexpr int curve_growth = 3;

bool on_curve(int16_t code)
{
    return code == RWB_START || code == RWB_ANCHOR || code == RWB_SOFT_ANCHOR;
}

} // namespace

// The codes are ignored, so a control point can be the nearest one. The label change then passes
// its index on, and make_soft_anchor refuses it, leaving the outline as it was.
int nearest_point(int n, const int16_t * /*codes*/, const float *x, const float *y, float px, float py,
                  float &distance)
{
    float best = no_point;
    int found = -1;
    for (int i = 0; i < n; ++i) {
        const float dx = x[i] - px, dy = y[i] - py;
        const float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            found = i;
        }
    }
    // With no point found this is the root of 1e9, about 31623, not zero: test the returned index,
    // not the distance.
    distance = std::sqrt(best);
    return found;
}

bool find_soft_anchor_frame(const int16_t *codes, const float *x, const float *y, const int &k, const int &first,
                            const int &last, soft_anchor_frame &frame)
{
    frame = soft_anchor_frame{};
    // With only two points the closing point would get itself as its next neighbour.
    if (first < 1 || last - first < 2 || k < first || k > last)
        return false;
    const OneBased<const int16_t> c(codes, last);
    const OneBased<const float> xs(x, last);
    const OneBased<const float> ys(y, last);
    // The start carries RWB_START, so its anchor label sits on the closing point. In a contour
    // 1..7, k = 1 gives s = 7, prev = 6 and next = 2, while k = 4 gives 4, 3 and 5.
    frame.s = k == first ? last : k;
    frame.prev = frame.s - 1;
    frame.next = frame.s == last ? first + 1 : frame.s + 1;
    frame.control_before = c[frame.prev] == RWB_CONTROL;
    frame.control_after = c[frame.next] == RWB_CONTROL;
    if (!frame.control_before && !frame.control_after)
        return false;
    const int s = frame.s, prev = frame.prev, next = frame.next;
    frame.b = std::hypot(xs[s] - xs[prev], ys[s] - ys[prev]);
    frame.e = std::hypot(xs[next] - xs[s], ys[next] - ys[s]);
    // The anchor is still reported as found, but without a tangent; callers must test usable
    // before they place controls.
    if (frame.b < min_leg || frame.e < min_leg)
        return true;
    frame.usable = true;
    frame.a1 = std::atan2(ys[s] - ys[prev], xs[s] - xs[prev]);
    frame.a2 = std::atan2(ys[next] - ys[s], xs[next] - xs[s]);
    // Between two curves the tangent halves the turn: arriving along (1, 0) and leaving along (0,
    // 1) sums to (1, 1), which gives (0.707, 0.707).
    if (frame.control_before && frame.control_after) {
        const float sx = std::cos(frame.a1) + std::cos(frame.a2), sy = std::sin(frame.a1) + std::sin(frame.a2);
        const float len = std::sqrt(sx * sx + sy * sy);
        // For a reversal the frame keeps its default tangent (0, 1), which avoids dividing by a
        // length near zero.
        if (len >= min_tangent) {
            frame.ux = sx / len;
            frame.uy = sy / len;
        }
    } else if (frame.control_before) {
        // The side after the anchor is a line, whose far end must not move, so the line's
        // direction is the tangent and only the control before turns.
        frame.ux = std::cos(frame.a2);
        frame.uy = std::sin(frame.a2);
    } else {
        frame.ux = std::cos(frame.a1);
        frame.uy = std::sin(frame.a1);
    }
    return true;
}

void place_soft_anchor_controls(int16_t *codes, float *x, float *y, const int &last, const soft_anchor_frame &frame,
                                float before, float after)
{
    const OneBased<int16_t> c(codes, last);
    const OneBased<float> xs(x, last);
    const OneBased<float> ys(y, last);
    // For a contour's start this labels the closing point, so RWB_START stays in place.
    c[frame.s] = RWB_SOFT_ANCHOR;
    // The tangent points along the contour, hence minus before the anchor and plus after it. With
    // the anchor at (10, 10), tangent (1, 0) and distances 4 and 6, the controls land at (6, 10)
    // and (16, 10).
    if (frame.control_before) {
        xs[frame.prev] = xs[frame.s] - before * frame.ux;
        ys[frame.prev] = ys[frame.s] - before * frame.uy;
    }
    if (frame.control_after) {
        xs[frame.next] = xs[frame.s] + after * frame.ux;
        ys[frame.next] = ys[frame.s] + after * frame.uy;
    }
}

void make_soft_anchor(int16_t *codes, float *x, float *y, const int &k, const int &first, const int &last,
                      const int &convert, int &refused)
{
    refused = 0;
    soft_anchor_frame f;
    const bool found = find_soft_anchor_frame(codes, x, y, k, first, last, f);
    const int s = k == first ? last : k;
    // Testing found first keeps an index outside the contour from reaching codes. With convert 0
    // only an anchor that is already soft is aligned again.
    const bool anchor_ok = found && (codes[s - 1] == RWB_SOFT_ANCHOR || (codes[s - 1] == RWB_ANCHOR && convert != 0));
    if (!found || !anchor_ok) {
        refused = 1;
        return;
    }
    // With a leg too short the call is not refused, yet neither the label nor the controls change.
    if (f.usable)
        place_soft_anchor_controls(codes, x, y, last, f, f.b, f.e);
}

int toggle_soft_anchor(int16_t *codes, float *x, float *y, const int16_t *table, int point, int convert)
{
    int first = 0, last = 0, contour = 0;
    // A point in no contour (before the first start point) has nothing to toggle.
    if (contour_of_point(point, table, first, last, contour) != 0)
        return 0;
    // Going back to plain changes the label alone; the controls stay where they are.
    if (codes[point] == RWB_SOFT_ANCHOR && convert == 1) {
        codes[point] = RWB_ANCHOR;
        return 0;
    }
    // The start's own code never says soft, so its closing point is asked instead.
    if (point == first && codes[last] == RWB_SOFT_ANCHOR && convert == 1) {
        codes[last] = RWB_ANCHOR;
        return 0;
    }
    int refused = 0;
    // The helpers count from 1, the table lookup from 0. A refusal is dropped here, so the caller
    // gets 0 either way.
    make_soft_anchor(codes, x, y, point + 1, first + 1, last + 1, convert, refused);
    return 0;
}

// Walks each contour segment by segment, keeping the smallest squared distance in best; on a tie
// the earlier segment stays. t has meaning only when start begins a curve, since a line that wins
// leaves it unchanged.
void nearest_segment(const int &n, const int16_t *codes, const float *x, const float *y, const float &px,
                     const float &py, float &t, int &start, int &none)
{
    none = 1;
    start = -1;
    t = 0.0f;
    for (int i = 0; i < n && none == 1; ++i) {
        const float dx = x[i] - px, dy = y[i] - py;
        if (on_curve(codes[i]) && dx * dx + dy * dy < no_segment)
            none = 0;
    }
    float best = no_segment;
    int first = 0, last = -1;
    next_contour_range(n, codes, 0, first, last);
    while (first >= 0) {
        int i = first;
        while (i < last) {
            // The code after a segment's start tells its kind: a control opens a curve, anything
            // else ends a line.
            if (codes[i + 1] != RWB_CONTROL) {
                float distance = 0, ux = 0, uy = 0;
                int outside = 1;
                line_distance(px, py, x[i], y[i], x[i + 1], y[i + 1], distance, ux, uy, outside);
                if (distance * distance < best && outside == 0) {
                    best = distance * distance;
                    start = i;
                }
                ++i;
                continue;
            }
            // A curve needs its two controls and its end inside the contour.
            if (i + 3 > last)
                break;
            const float cx[4] = {x[i], x[i + 1], x[i + 2], x[i + 3]};
            const float cy[4] = {y[i], y[i + 1], y[i + 2], y[i + 3]};
            float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
            const int four = 4;
            min_max(cx, four, xmin, xmax);
            min_max(cy, four, ymin, ymax);
            const bool inside = xmin <= px && px <= xmax && ymin <= py && py <= ymax;
            // A cheap test before the costly search: a curve stays inside the box of its four
            // points, so it can be skipped when every box edge is farther than the best distance.
            // With best 25, a box from 0 to 100 on both axes and the point (50, 107), the closest
            // edge gives 49 and the curve is skipped.
            const bool near = (px - xmin) * (px - xmin) <= best || (px - xmax) * (px - xmax) <= best ||
                              (py - ymin) * (py - ymin) <= best || (py - ymax) * (py - ymax) <= best;
            if (inside || near) {
                float tc = 0, normal = 0, tangential = 0;
                nearest_parameter(px, py, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], tc, normal,
                                  tangential);
                // Only where the tangential part vanishes is the normal part the whole distance to
                // the curve, comparable with the line distances.
                if (std::fabs(tangential) < tangential_tolerance && normal * normal < best) {
                    best = normal * normal;
                    start = i;
                    t = tc;
                }
            }
            // The curve's end is the start of the next segment, so the step is three points, not
            // four.
            i += 3;
        }
        next_contour_range(n, codes, last + 1, first, last);
    }
    // On-curve points may exist although no segment qualified, so the early answer is taken back.
    if (start < 0)
        none = 1;
}

// Returns 0 even when nothing was inserted; only a changed count shows an insertion. The contour
// table is not touched, so the caller must rebuild it.
int insert_on_segment(int &count, int16_t *codes, float *x, float *y, float px, float py)
{
    float t = 0;
    int s = -1, none = 1;
    nearest_segment(count, codes, x, y, px, py, t, s, none);
    if (none != 0 || s < 0)
        return 0;
    if (codes[s + 1] == RWB_CONTROL) {
        // The curve is copied first because its controls are overwritten below.
        const float cx[4] = {x[s], x[s + 1], x[s + 2], x[s + 3]};
        const float cy[4] = {y[s], y[s + 1], y[s + 2], y[s + 3]};
        // Runs from the end so that no point is overwritten before it has moved. With count 7 and
        // s = 0, points 6 to 3 go to 9 to 6, and the five new ones fill 1 to 5.
        for (int i = count - 1; i >= s + 3; --i) {
            codes[i + curve_growth] = codes[i];
            x[i + curve_growth] = x[i];
            y[i + curve_growth] = y[i];
        }
        float ox[5] = {}, oy[5] = {};
        split_cubic(cx, cy, t, ox, oy);
        // The two halves share their tangent at the split, so the new anchor is soft from the
        // start.
        const int16_t new_codes[5] = {RWB_CONTROL, RWB_CONTROL, RWB_SOFT_ANCHOR, RWB_CONTROL, RWB_CONTROL};
        for (int k = 0; k < 5; ++k) {
            codes[s + 1 + k] = new_codes[k];
            x[s + 1 + k] = ox[k];
            y[s + 1 + k] = oy[k];
        }
        count += curve_growth;
        return 0;
    }
    float distance = 0, ux = 0, uy = 0, fx = 0, fy = 0;
    int region = 1;
    project_on_line(px, py, x[s], y[s], x[s + 1], y[s + 1], distance, ux, uy, fx, fy, region);
    // The foot of the perpendicular must fall within the line; otherwise the outline stays
    // unchanged.
    if (region != 0)
        return 0;
    for (int i = count - 1; i >= s + 1; --i) {
        codes[i + 1] = codes[i];
        x[i + 1] = x[i];
        y[i + 1] = y[i];
    }
    // The new point has a line on both sides and no control to align, so it is a plain anchor.
    codes[s + 1] = RWB_ANCHOR;
    x[s + 1] = fx;
    y[s + 1] = fy;
    count += 1;
    return 0;
}

int cubic_change_label(int &count, int16_t *codes, float *x, float *y, int /*capacity*/, int16_t *table,
                       int table_capacity, float px, float py)
{
    float distance = 0;
    const int p = nearest_point(count, codes, x, y, px, py, distance);
    if (p < 0)
        return 1;
    glyphlib::edit_table listed(codes, x, y, count, table, table_capacity);
    if (!listed.usable())
        return 1;
    (void)toggle_soft_anchor(codes, x, y, listed.words(), p, 1);
    int status = 0;
    (void)contour_table_build(codes, x, y, count, listed.words(), listed.capacity(), status);
    listed.finish(codes, x, y, count);
    return 0;
}

int cubic_insert_point(int &count, int16_t *codes, float *x, float *y, int capacity, int16_t *table,
                       int table_capacity, float px, float py)
{
    // A split writes three points past the count: refused when the arrays cannot take them.
    if (count + curve_growth > capacity)
        return 1;
    (void)insert_on_segment(count, codes, x, y, px, py);
    int status = 0;
    (void)contour_table_build(codes, x, y, count, table, table_capacity, status);
    return 0;
}
