// Subdivision of sharply turning segments, extreme points and start rotation of curve runs.
#include "glyphlib/conversion/curve_smoothing.h"

#include <cmath>

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/numeric.h"

namespace {

// A segment whose end tangents differ by more than this (radians) is split at its biarc junction.
constexpr float max_segment_turn = 0.71f;
// A tangent within this cosine of an axis counts as horizontal or vertical (about 2.56 degrees).
constexpr float axis_cosine = 0.999f;
// Upper limit on passes over one run; the loop stops sooner once no turning point is left with an
// oblique tangent.
constexpr int extreme_rounds = 10;
// Distance of the far point that makes the perpendicular through an extreme.
constexpr float perpendicular_reach = 5000.0f;
// Percent of a chord within which a corner or tangent point already stands for the extreme.
constexpr float corner_zone = 5.0f;
// Positions along a chord are percentages, 0 at its first point and 100 at its second, so a
// percentage above this is folded back to the nearer end.
constexpr float half_chord = 50.0f;
constexpr float whole_chord = 100.0f;
// The smoothing's turn constants (float), distinct from the edits' angle routine.
constexpr float half_turn = 3.14159f;
// Twice half_turn exactly as written, so an angle shifted by it stays on the same rounded scale.
constexpr float two_pi = 6.28318f;
constexpr float pi_test = 3.1415926f;
constexpr int mode_find_only = 1;

// Exact comparison, with no tolerance: points that differ by a fraction of a unit are distinct.
bool same_point(const CurveArrays &a, int i, int j)
{
    return a.x[i] == a.x[j] && a.y[i] == a.y[j];
}

// An inserted point moves the index of each later point, so the table is rebuilt from the codes
// before the contour's new first and last are read back from it.
void refresh_contour(const CurveArrays &a, int n, int16_t *table, int table_capacity, int contour, int &first,
                     int &last)
{
    (void)contour_table_from_types(&a.codes[1], n, table, table_capacity);
    int direction = 0, order = 0, status = 0;
    (void)contour_get(table, contour, direction, order, first, last, status);
}

// Used to compare coordinates on whole units, where 99.8 and 100.3 count as the same position.
double rounded(float v)
{
    return glyphlib::round_half_away(static_cast<double>(v));
}

} // namespace

void normalize_angle(const float &a, float &result)
{
    // One shift by a turn is enough because the callers pass atan2 results, which lie within pi of
    // zero. The constants are a little short of pi, so atan2's own pi (3.1415927) exceeds
    // half_turn and comes out as about -3.14159.
    if (a + half_turn < 0.0f)
        result = a + two_pi;
    else if (a - half_turn > 0.0f)
        result = a - two_pi;
    else
        result = a;
}

void smoothing_angle_difference(const float &a, const float &b, float &d)
{
    // Working copies, because one of the angles may be lifted by a turn before subtracting.
    float a1 = a;
    float b1 = b;
    // Angles on either side of the cut at pi look far apart although the directions are close, so
    // the negative one is lifted by a turn. With a = 3.0 and b = -3.0, b becomes 3.28318 and d is
    // -0.28318 instead of 6.
    if (std::fabs(a1 - b1) > pi_test) {
        if (a1 < 0.0f)
            a1 += two_pi;
        else if (b1 < 0.0f)
            b1 += two_pi;
    }
    d = a1 - b1;
    // Catches differences the lift did not bring in, such as two non-negative angles more than pi
    // apart: a = 0.5 and b = 5.0 give -4.5, which becomes 1.78318.
    if (d < -pi_test)
        d += two_pi;
    else if (d > pi_test)
        d -= two_pi;
}

// The outcome is in status, not in the return value, which is 0 on each path. px and py are
// written only when status stays 0, so a caller must test status before using them.
int line_intersection(const float &x1, const float &y1, const float &x2, const float &y2, const float &x3,
                      const float &y3, const float &x4, const float &y4, float &px, float &py, int &status)
{
    status = 0;
    const float dx1 = x2 - x1, dy1 = y2 - y1;
    const float dx2 = x4 - x3, dy2 = y4 - y3;
    // A line needs two distinct points; the first line is tested first, so -1 is reported when
    // both are degenerate.
    if (dx1 == 0.0f && dy1 == 0.0f) {
        status = -1;
        return 0;
    }
    if (dx2 == 0.0f && dy2 == 0.0f) {
        status = -2;
        return 0;
    }
    // Each line as y = f(x) (slope m) when it runs more across than up, else as x = g(y) (slope k).
    const bool y_of_x1 = std::fabs(dx1) >= std::fabs(dy1);
    const bool y_of_x2 = std::fabs(dx2) >= std::fabs(dy2);
    // Choosing the form by the larger extent keeps each slope within -1 to 1 and never divides by
    // a zero extent, so vertical and horizontal lines need no case of their own.
    if (y_of_x1 && y_of_x2) {
        const float m1 = dy1 / dx1, m2 = dy2 / dx2;
        if (m1 == m2) {
            status = -3;
            return 0;
        }
        // Solves y1 + m1 (x - x1) = y3 + m2 (x - x3) for x, then reads y off the first line.
        px = (y3 - y1 + m1 * x1 - m2 * x3) / (m1 - m2);
        py = y1 + m1 * (px - x1);
    } else if (!y_of_x1 && !y_of_x2) {
        // The same solution with x and y exchanged, for two steep lines.
        const float k1 = dx1 / dy1, k2 = dx2 / dy2;
        if (k1 == k2) {
            status = -3;
            return 0;
        }
        py = (x3 - x1 + k1 * y1 - k2 * y3) / (k1 - k2);
        px = x1 + k1 * (py - y1);
    } else if (y_of_x1) {
        // The first line's y is put into the second line's x = x3 + k2 (y - y3). For (0,0)-(10,0)
        // and (4,0)-(4,5), m1 and k2 are 0, den is 1 and the result is (4,0).
        const float m1 = dy1 / dx1, k2 = dx2 / dy2;
        const float den = 1.0f - k2 * m1;
        if (den == 0.0f) {
            status = -3;
            return 0;
        }
        px = (x3 + k2 * (y1 - m1 * x1 - y3)) / den;
        py = y1 + m1 * (px - x1);
    } else {
        // Mirror of the case above: the first line is steep, so y is found first and x follows
        // from the first line.
        const float k1 = dx1 / dy1, m2 = dy2 / dx2;
        const float den = 1.0f - m2 * k1;
        if (den == 0.0f) {
            status = -3;
            return 0;
        }
        py = (y3 + m2 * (x1 - k1 * y1 - x3)) / den;
        px = x1 + k1 * (py - y1);
    }
    return 0;
}

// Opens a gap in the coordinates and codes only. The tangent, chord and coefficient arrays are not
// shifted, so a caller that goes on using them must recompute the run's tangents.
int insert_points(const int &after_index, const int &m, int &n, const int &capacity, const float *new_x,
                  const float *new_y, const int16_t *new_codes, float *x, float *y, int16_t *codes, int &refused)
{
    refused = 0;
    if (m <= 0)
        return 0;
    // Filling the arrays completely is refused too: with capacity 100 the count can reach 99. An
    // after_index of 0 inserts before the first point and n appends.
    if (n + m >= capacity || after_index < 0 || after_index > n) {
        refused = 1;
        return 0;
    }
    const glyphlib::OneBased<float> xs(x, capacity);
    const glyphlib::OneBased<float> ys(y, capacity);
    const glyphlib::OneBased<int16_t> cs(codes, capacity);
    // Runs from the last point down so that no entry is overwritten before it has been moved: with
    // n = 5, after_index 2 and m = 1, the moves are 5 to 6, 4 to 5, 3 to 4.
    for (int i = n; i >= after_index + 1; --i) {
        xs[i + m] = xs[i];
        ys[i + m] = ys[i];
        cs[i + m] = cs[i];
    }
    // The new points come in plain arrays counted from 0, unlike the point arrays.
    for (int k = 0; k < m; ++k) {
        xs[after_index + 1 + k] = new_x[k];
        ys[after_index + 1 + k] = new_y[k];
        cs[after_index + 1 + k] = new_codes[k];
    }
    n += m;
    return 0;
}

// Needs current tangents and chords for k and k + 1. px and py are written only when kind comes
// back non-zero.
int find_extreme_point(const CurveArrays &a, const int &k, float &px, float &py, int &kind)
{
    const int j = k + 1;
    kind = 0;
    // A sign change of a tangent component means the curve passes through a vertical (tx) or
    // horizontal (ty) tangent inside the segment. A component that is exactly 0 at one end gives
    // product 0 and does not count: the extreme is already at that point.
    if (a.tx[k] * a.tx[j] < 0.0f)
        kind = 1;
    if (a.ty[k] * a.ty[j] < 0.0f)
        kind += 2;
    if (kind == 0)
        return 0;
    float jx = 0, jy = 0, r1 = 0, c1x = 0, c1y = 0, r2 = 0, c2x = 0, c2y = 0;
    int failure = 0;
    // The segment is modelled by two arcs, so the extreme lies level with an arc's centre, or
    // straight above or below it, one radius away.
    biarc(a.x[k], a.y[k], a.tx[k], a.ty[k], a.x[j], a.y[j], a.tx[j], a.ty[j], jx, jy, r1, c1x, c1y, r2, c2x, c2y,
          failure);
    if (failure != 0) {
        kind = 0;
        return 0;
    }
    if (kind == 1) {
        // At the junction the tangent is parallel to the chord. If tx at k opposes the chord's x
        // direction, or the chord has none, the sign change falls on the first arc; otherwise on
        // the second.
        if (a.tx[k] * a.cx[k] <= 0.0f) {
            // The radius is signed and a counter-clockwise arc has its centre to the left of
            // travel, so an upward tangent puts the extreme at centre plus radius. Tangent (0.6,
            // 0.8), centre (0, 0) and r1 = 10 with the chord leaning left give (10, 0).
            const float sigma = a.ty[k] < 0.0f ? -1.0f : 1.0f;
            px = c1x + sigma * r1;
            py = c1y;
        } else {
            // On the second arc the chord's direction stands in for the travel direction.
            const float sigma = a.cy[k] < 0.0f ? -1.0f : 1.0f;
            px = c2x + sigma * r2;
            py = c2y;
        }
    } else if (a.ty[k] * a.cy[k] <= 0.0f) {
        // For an extreme in y, travel to the right on a counter-clockwise arc has the centre
        // above, hence centre minus radius. Kind 3 also takes these branches.
        const float sigma = a.tx[k] < 0.0f ? -1.0f : 1.0f;
        px = c1x;
        py = c1y - sigma * r1;
    } else {
        const float sigma = a.cx[k] < 0.0f ? -1.0f : 1.0f;
        px = c2x;
        py = c2y - sigma * r2;
    }
    return 0;
}

// Decides whether the extreme between k and k + 1 becomes a new point, replaces a neighbouring one
// or is dropped. px and py are copies, so the nudging below does not reach the caller.
int insert_extreme_point(const CurveArrays &a, float px, float py, const int &k, const int &capacity, int &n,
                         int16_t *table, const int &table_capacity, const int & /*s*/, int &e, const int &contour,
                         int &first, int &last, float percentage, const int &mode)
{
    const int j = k + 1;
    float length = 0.0f, ux = 1.0f, uy = 0.0f;
    unit_direction(a.x[k], a.y[k], a.x[j], a.y[j], length, ux, uy);
    // A chord too short for a direction gives no position along it.
    if (length == 0.0f)
        return 0;
    // The second point of the perpendicular: the chord direction (ux, uy) turned to (uy, -ux). Its
    // intersection with the chord is the foot of the extreme.
    const float qx = px + perpendicular_reach * uy;
    const float qy = py - perpendicular_reach * ux;
    float fx = 0.0f, fy = 0.0f;
    int status = 0;
    (void)line_intersection(a.x[k], a.y[k], a.x[j], a.y[j], px, py, qx, qy, fx, fy, status);
    if (status != 0)
        return 0;
    float along = 0.0f, vx = 1.0f, vy = 0.0f;
    unit_direction(a.x[k], a.y[k], fx, fy, along, vx, vy);
    // Where the foot lies along the chord, in percent: 30 units along a chord of 120 is 25.
    const float pos = whole_chord * along / length;
    float p = percentage;
    // Folds the percentage into a zone width at either end, so 80 and 20 both mean the outer 20
    // percent.
    if (p > half_chord)
        p = whole_chord - p;
    const bool on_end = rounded(px) == rounded(a.x[k]) || rounded(px) == rounded(a.x[j]) ||
                        rounded(py) == rounded(a.y[k]) || rounded(py) == rounded(a.y[j]);
    // Well inside the chord, an extreme that shares a whole-unit coordinate with an end adds
    // nothing and is dropped.
    if (p <= pos && pos <= whole_chord - p && on_end)
        return 0;
    // Keeps the extreme a unit away from an end's coordinate, on the side it already lies: for an
    // end at 100, 100.3 becomes 101, while 99.8 or exactly 100 becomes 99.
    auto nudge = [](float &v, float end) {
        if (rounded(end) == rounded(v))
            v = end < v ? end + 1.0f : end - 1.0f;
    };
    nudge(px, a.x[k]);
    nudge(px, a.x[j]);
    nudge(py, a.y[k]);
    nudge(py, a.y[j]);
    // Must stay ahead of the writes below: this mode changes no point.
    if (mode == mode_find_only)
        return 0;

    // Close to k, a curve point is moved onto the extreme, which avoids two points crowded
    // together.
    if (pos < p) {
        if (a.codes[k] == RWB_CONTROL) {
            a.x[k] = px;
            a.y[k] = py;
            return 0;
        }
        // A contour start is moved together with the closing point, otherwise the contour would no
        // longer close.
        if (a.codes[k] == RWB_START && a.codes[last] == RWB_CONTROL) {
            a.x[k] = px;
            a.y[k] = py;
            a.x[last] = px;
            a.y[last] = py;
            return 0;
        }
        // A corner or tangent point is not moved. Within 5 percent it stands for the extreme;
        // farther out, up to p, a point is inserted after all.
        if (a.codes[k] != RWB_START && pos < corner_zone)
            return 0;
    } else if (pos > whole_chord - p) {
        if (a.codes[j] == RWB_CONTROL) {
            a.x[j] = px;
            a.y[j] = py;
            // The contour's last point doubles its first, so both receive the new position.
            if (j == last) {
                a.x[first] = px;
                a.y[first] = py;
            }
            return 0;
        }
        if (pos > whole_chord - corner_zone)
            return 0;
    }
    const int16_t code = RWB_CONTROL;
    int refused = 0;
    (void)insert_points(k, 1, n, capacity, &px, &py, &code, &a.x[1], &a.y[1], &a.codes[1], refused);
    if (refused != 0)
        return 0;
    // The run end moves by one here; first and last come from the rebuilt table.
    ++e;
    refresh_contour(a, n, table, table_capacity, contour, first, last);
    return 0;
}

// Expects the run's tangents to be computed already and keeps them current after each insertion.
// It does not touch the contour table, which the caller has to rebuild.
int run_subdivide(const int &s, int &e, const int &first, int &last, const CurveArrays &a, int &n,
                  const int &capacity)
{
    // The bound e grows with insertions. After a split, the next k is the inserted point, so the
    // second half is tested in turn while the first half is not tested again.
    for (int k = s; k < e; ++k) {
        const int j = k + 1;
        float tjx = a.tx[j], tjy = a.ty[j];
        // At a non-curve end the run's own tangent is kept in V(j-2) and V(j-1), so it is taken
        // from there. The distance of 2 keeps those entries inside the run: s = 4 and j = 6 read
        // V(4) and V(5).
        if (a.codes[j] != RWB_CONTROL && j - s >= 2)
            kept_end_tangent(j, a, tjx, tjy);
        float jx = 0, jy = 0, r1 = 0, c1x = 0, c1y = 0, r2 = 0, c2x = 0, c2y = 0;
        int failure = 0;
        biarc(a.x[k], a.y[k], a.tx[k], a.ty[k], a.x[j], a.y[j], tjx, tjy, jx, jy, r1, c1x, c1y, r2, c2x, c2y,
              failure);
        if (failure != 0)
            continue;
        float a1 = 0.0f, a2 = 0.0f, d = 0.0f;
        normalize_angle(std::atan2(a.ty[k], a.tx[k]), a1);
        normalize_angle(std::atan2(tjy, tjx), a2);
        smoothing_angle_difference(a2, a1, d);
        // The limit is about 40.7 degrees: a segment turning 30 degrees (0.52) stays whole, one
        // turning 90 (1.57) is split.
        if (std::fabs(d) <= max_segment_turn)
            continue;
        const int16_t code = RWB_CONTROL;
        int refused = 0;
        (void)insert_points(k, 1, n, capacity, &jx, &jy, &code, &a.x[1], &a.y[1], &a.codes[1], refused);
        if (refused != 0)
            continue;
        // Both ends follow the insertion before the tangents are recomputed, since the points have
        // shifted and the tangent arrays have not.
        ++e;
        ++last;
        run_tangents(s, e, first, last, a);
    }
    return 0;
}

int run_insert_extremes(const int &s, int &e, int &first, int &last, const CurveArrays &a, const int &contour,
                        int16_t *table, const int &table_capacity, int &n, const int &capacity,
                        const float &percentage, const int &mode)
{
    // Two segments that go out and come back to the same point are left alone.
    if (e - s == 2 && same_point(a, e, s))
        return 0;
    // When the run is the whole contour, its first and last segments meet at the start. If both
    // hold an extreme, these are handled before the rounds, with a percentage of 0.
    if (s == first && e == last) {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int kind1 = 0, kind2 = 0;
        (void)find_extreme_point(a, s, x1, y1, kind1);
        if (kind1 != 0) {
            // The last segment is treated first, so an insertion there leaves index s valid for
            // the first one.
            const int before_end = e - 1;
            (void)find_extreme_point(a, before_end, x2, y2, kind2);
            if (kind2 != 0) {
                (void)insert_extreme_point(a, x2, y2, before_end, capacity, n, table, table_capacity, s, e, contour,
                                           first, last, 0.0f, mode);
                (void)insert_extreme_point(a, x1, y1, s, capacity, n, table, table_capacity, s, e, contour, first,
                                           last, 0.0f, mode);
            }
        }
    }
    // About 0.0447, the sine that belongs to axis_cosine.
    const float axis_sine = std::sqrt(1.0f - axis_cosine * axis_cosine);
    for (int round = 0; round < extreme_rounds; ++round) {
        // An insertion raises e, and the tangents are recomputed before the next segment is
        // examined.
        for (int k = s; k < e; ++k) {
            float px = 0, py = 0;
            int kind = 0;
            (void)find_extreme_point(a, k, px, py, kind);
            if (kind == 0)
                continue;
            (void)insert_extreme_point(a, px, py, k, capacity, n, table, table_capacity, s, e, contour, first, last,
                                       percentage, mode);
            run_tangents(s, e, first, last, a);
        }
        bool again = false;
        // Another round is needed when a point where x or y reverses has a tangent that is neither
        // near vertical (|tx| up to 0.0447) nor near horizontal (|tx| from 0.999).
        for (int k = s + 1; k < e && !again; ++k) {
            const bool turns = (a.x[k] - a.x[k - 1]) * (a.x[k + 1] - a.x[k]) < 0.0f ||
                               (a.y[k] - a.y[k - 1]) * (a.y[k + 1] - a.y[k]) < 0.0f;
            const float t = std::fabs(a.tx[k]);
            again = turns && axis_sine < t && t < axis_cosine;
        }
        if (!again || mode == mode_find_only)
            break;
    }
    return 0;
}

int tv_smooth_curve_runs(const CurveArrays &a, float *header, int16_t *table, const int &table_capacity,
                         const int &capacity, const int &mode, int &n, const float &percentage)
{
    // Runs of contours the table does not list would stay unsmoothed and unreported.
    if (contour_table_from_types(&a.codes[1], n, table, table_capacity) != 0)
        return contour_status_storage_full;
    // Remains valid after the smoothing, which inserts curve points and no start points.
    const int contours = contour_count(table);
    // The old x extent is kept because the side bearings are later corrected by how far each edge
    // moved.
    const float x0 = header[RWB_H_XMIN];
    const float x1 = header[RWB_H_XMAX];
    glyphlib::contour_walk(table, n, [&](const glyphlib::contour_span &span) {
        const int k = span.number;
        // Subdividing a run moves the end of its contour.
        int first = span.first, last = span.last;
        int i = first;
        while (i < last) {
            // A run begins at the point before a curve point; straight stretches are stepped over.
            if (a.codes[i + 1] != RWB_CONTROL) {
                ++i;
                continue;
            }
            // The run ends at the next non-curve point or at the contour's last point. Codes 12 14
            // 14 13 give s = first and e = first + 3.
            const int s = i;
            int e = i + 1;
            while (e < last && a.codes[e] == RWB_CONTROL)
                ++e;
            run_tangents(s, e, first, last, a);
            (void)run_subdivide(s, e, first, last, a, n, capacity);
            (void)contour_table_from_types(&a.codes[1], n, table, table_capacity);
            (void)run_insert_extremes(s, e, first, last, a, k, table, table_capacity, n, capacity, percentage, mode);
            // The end of this run may also begin the next one, so the walk resumes on it and not
            // after it.
            i = e;
        }
        return true;
    });
    // Starts are moved after all runs are done, as changing the point order earlier would upset
    // the indices of the walk.
    for (int k = 1; k <= contours; ++k) {
        int direction = 0, order = 0, first = 0, last = 0, status = 0;
        (void)contour_get(table, k, direction, order, first, last, status);
        if (status == 0 && last <= n)
            (void)contour_rotate_start(first, last, &a.codes[1], &a.x[1], &a.y[1]);
    }
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    (void)coord_min_max(&a.codes[1], &a.x[1], n, xmin, xmax);
    (void)coord_min_max(&a.codes[1], &a.y[1], n, ymin, ymax);
    float *h = header;
    h[RWB_H_XMIN] = xmin;
    h[RWB_H_XMAX] = xmax;
    h[RWB_H_YMIN] = ymin;
    h[RWB_H_YMAX] = ymax;
    // Each bearing gives up what the outline gained on its side. With XMin going from 10 to 8 and
    // XMax from 500 to 503, bearings 10 and 20 become 8 and 17, and the total width stays 520.
    h[RWB_H_LSB] = h[RWB_H_LSB] + xmin - x0;
    h[RWB_H_RSB] = h[RWB_H_RSB] + x1 - xmax;
    h[RWB_H_CWIDTH] = xmax - xmin;
    h[RWB_H_TWIDTH] = h[RWB_H_LSB] + h[RWB_H_CWIDTH] + h[RWB_H_RSB];
    // Comes after the bearings, which need the unshifted xmin. The content width is a difference
    // and is unaffected by the shift.
    if (xmin != 0.0f) {
        for (int i = 1; i <= n; ++i)
            a.x[i] -= xmin;
        h[RWB_H_XMAX] -= xmin;
        h[RWB_H_XMIN] = 0.0f;
    }
    h[RWB_H_NUMDIGS] = static_cast<float>(n);
    return 0;
}
