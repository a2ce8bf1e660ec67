// Contour walking, point-list and cubic-segment geometry for the outline edits and conversions.
#include "glyphlib/buffer/edit_geometry.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/one_based.h"

using glyphlib::OneBased;

namespace {

// Points closer than this have no usable direction between them.
constexpr float min_length = 0.1f;
// The turn constants of the angle wrap, as the edits were tuned with them.
constexpr float half_turn_test = 3.1415925f;
constexpr float full_turn_add = 6.283185f;
constexpr float half_turn_wrap = 3.1415901f;
constexpr float full_turn_wrap = 6.2831802f;
// Bisection steps of nearest_parameter; float precision is exhausted well before.
constexpr int bisection_steps = 49;

} // namespace

// The last point of a closed contour repeats the first, so both ends stand for one point: forwards
// either leads to first + 1, backwards either leads to last - 1. For 4..8 the forward walk runs 4,
// 5, 6, 7, 8, 5 and the backward walk 8, 7, 6, 5, 8, so after the starting index the shared point
// is reported as last, not first.
int nextind(int first, int last, int direction, int index)
{
    if (index < first || index > last) {
        std::printf("nextind bad index %d %d %d\n", index, first, last);
        return last;
    }
    // A single-point contour has no neighbour; first + 1 or last - 1 would leave the range.
    if (first == last)
        return last;
    if (direction == 1)
        return (index == first || index == last) ? first + 1 : index + 1;
    if (direction == -1) {
        if (index == first || index == last)
            return last - 1;
        return index == first + 1 ? last : index - 1;
    }
    std::printf("nextind bad function switch %d\n", direction);
    return last;
}

// Needs last above first, since there is no range check: an index outside the contour is treated
// like one of its ends. The result is computed before next is written, so next may be the same
// variable as index.
void next_index(const int &first, const int &last, const int &direction, const int &index, int &next)
{
    const bool inner = first < index && index < last;
    if (direction == 1)
        next = inner ? index + 1 : first + 1;
    else if (direction == -1)
        next = inner ? (index == first + 1 ? last : index - 1) : last - 1;
}

// The entries are walked by summing their point counts, with f and l counted from 1 and the
// results from 0. With counts 5 and 4, point 6 is in the second entry (f = 6, l = 9), giving first
// 5, last 8, contour 1. An entry with no points matches nothing, and the outputs stay untouched
// when 1 is returned.
int contour_of_point(int point, const int16_t *table, int &first, int &last, int &contour)
{
    // One pass over the entries: contour_get would sum the counts again for every contour.
    const int n = contour_count(table);
    int f = 1;
    for (int c = 1; c <= n; ++c) {
        const int points = static_cast<uint16_t>(table[contour_table_length_words + contour_entry_words * (c - 1) +
                                                       contour_entry_points]);
        const int l = f + points - 1;
        if (f - 1 <= point && point <= l - 1) {
            first = f - 1;
            last = l - 1;
            contour = c - 1;
            return 0;
        }
        f = l + 1;
    }
    return 1;
}

// Points ahead of the next start code are skipped, and the contour runs up to the point before the
// following start, or to n - 1. With starts at 0 and 5 and n = 9, position 1 becomes 5 and end 8.
// To visit the contours in turn, continue from end + 1; the same position finds the same contour
// again. Both outputs keep their values when 0 is returned.
int contour_range(int n, const int16_t *codes, int &position, int &end)
{
    if (codes == nullptr)
        return 0;
    int p = position < 0 ? 0 : position;
    while (p < n && codes[p] != RWB_START)
        ++p;
    if (p >= n)
        return 0;
    position = p;
    int e = p + 1;
    while (e < n && codes[e] != RWB_START)
        ++e;
    end = e - 1;
    return 1;
}

void next_contour_range(int n, const int16_t *codes, int from, int &first, int &last)
{
    int position = from;
    int end = -1;
    if (contour_range(n, codes, position, end) == 1) {
        first = position;
        last = end;
    } else {
        first = -1;
        last = -1;
    }
}

void copy_points(int n, const int16_t *codes, const float *x, const float *y, int &count, int16_t *target_codes,
                 float *target_x, float *target_y)
{
    for (int i = 0; i < n; ++i) {
        target_codes[i] = codes[i];
        target_x[i] = x[i];
        target_y[i] = y[i];
    }
    count = n < 0 ? 0 : n;
}

// Works in place: kept never passes i, so no point is overwritten before it has been read.
// Negative codes are kept, and entries beyond the new count hold leftovers.
void compact_points(int &count, int16_t *codes, float *x, float *y)
{
    if (count <= 0 || codes == nullptr || x == nullptr || y == nullptr)
        return;
    const OneBased<int16_t> c(codes, count);
    const OneBased<float> xs(x, count);
    const OneBased<float> ys(y, count);
    int kept = 0;
    for (int i = 1; i <= count; ++i) {
        if (c[i] == 0)
            continue;
        ++kept;
        c[kept] = c[i];
        xs[kept] = xs[i];
        ys[kept] = ys[i];
    }
    count = kept;
}

void contour_reverse(const int &first, const int &last, int16_t *codes, float *x, float *y)
{
    if (first < 1 || last <= first || codes == nullptr || x == nullptr || y == nullptr)
        return;
    const OneBased<int16_t> c(codes, last);
    const OneBased<float> xs(x, last);
    const OneBased<float> ys(y, last);
    // Stops short of the middle: for 3..7 it swaps 3 with 7 and 4 with 6 and leaves 5; for 3..6 it
    // swaps both pairs.
    for (int i = first; i <= (first + last - 1) / 2; ++i) {
        const int j = first + last - i;
        std::swap(c[i], c[j]);
        std::swap(xs[i], xs[j]);
        std::swap(ys[i], ys[j]);
    }
    // The loop carried the start code to the end along with its point; this puts the two end codes
    // back while the coordinates stay reversed.
    std::swap(c[first], c[last]);
}

void unit_direction(const float &ax, const float &ay, const float &bx, const float &by, float &length, float &ux,
                    float &uy)
{
    const float dx = bx - ax;
    const float dy = by - ay;
    const float len = std::sqrt(dx * dx + dy * dy);
    // NaN fails the comparison and is treated like a vanished length.
    if (!(len >= min_length)) {
        length = 0.0f;
        ux = 1.0f;
        uy = 0.0f;
        return;
    }
    length = len;
    ux = dx / len;
    uy = dy / len;
}

namespace {

// Here t is the signed distance from A to the foot of P along the line, in the same units as
// length, so the two compare directly.
struct LineSide {
    float t;
    float length;
};

// The dot product gives the position along the line, the cross product the distance from it. A (0,
// 0), B (10, 0), P (3, 4) give t = 3 and distance 4. When A and B nearly coincide, the fallback
// direction (1, 0) makes these px - ax and py - ay, with length 0.
LineSide line_side(const float &px, const float &py, const float &ax, const float &ay, const float &bx,
                   const float &by, float &distance, float &ux, float &uy)
{
    float length = 0.0f;
    unit_direction(ax, ay, bx, by, length, ux, uy);
    const float t = ux * (px - ax) + uy * (py - ay);
    distance = ux * (py - ay) - uy * (px - ax);
    return {t, length};
}

} // namespace

void project_on_line(const float &px, const float &py, const float &ax, const float &ay, const float &bx,
                     const float &by, float &distance, float &ux, float &uy, float &footx, float &footy, int &region)
{
    const LineSide side = line_side(px, py, ax, ay, bx, by, distance, ux, uy);
    region = side.t < 0.0f ? 1 : (side.t > side.length ? 2 : 0);
    float ap = 0.0f, vx = 1.0f, vy = 0.0f;
    unit_direction(ax, ay, px, py, ap, vx, vy);
    // The foot lies at A plus the length of AP times the cosine between AP and AB: 5 * 0.6 = 3 for
    // the points (0, 0), (10, 0), (3, 4). It is not clamped to the segment, and a P closer than
    // min_length to A gets A itself as its foot.
    const float cosine = ux * vx + uy * vy;
    footx = ax + ap * cosine * ux;
    footy = ay + ap * cosine * uy;
}

void line_distance(const float &px, const float &py, const float &ax, const float &ay, const float &bx,
                   const float &by, float &distance, float &ux, float &uy, int &outside)
{
    const LineSide side = line_side(px, py, ax, ay, bx, by, distance, ux, uy);
    outside = (side.t >= 0.0f && side.t <= side.length) ? 0 : 1;
}

float angle_difference(const float &a, const float &b)
{
    float a1 = a;
    float b1 = b;
    // Lifting negative angles by a turn first handles pairs on either side of the half turn: 3.0
    // and -3.0 become 3.0 and 3.283185, a difference of about -0.283.
    if (std::fabs(a1 - b1) > half_turn_test) {
        if (a1 < 0.0f)
            a1 += full_turn_add;
        if (b1 < 0.0f)
            b1 += full_turn_add;
    }
    const float d = a1 - b1;
    // Catches large differences between angles that are not negative, such as 6 - 1 = 5, which
    // becomes about -1.283. Only one turn is taken off or added, so the inputs must already lie
    // within about a turn of each other.
    if (d + half_turn_wrap < 0.0f)
        return d + full_turn_wrap;
    if (d - half_turn_wrap > 0.0f)
        return d - full_turn_wrap;
    return d;
}

void min_max(const float *values, const int &n, float &min, float &max)
{
    min = 0.0f;
    max = 0.0f;
    if (n <= 0 || values == nullptr)
        return;
    // Starting from a value rather than 0 keeps 0 out of the range: 5 and 7 give 5 to 7.
    min = values[0];
    max = values[0];
    for (int i = 1; i < n; ++i) {
        if (values[i] < min)
            min = values[i];
        if (values[i] > max)
            max = values[i];
    }
}

// The halves are p0, out[0], out[1], out[2] and out[2], out[3], out[4], p3; the outer ends are
// left to the caller. Coordinates 0, 0, 8, 8 at t = 0.5 give 0, 2, 4, 6, 8.
void split_cubic(const float x[4], const float y[4], float t, float out_x[5], float out_y[5])
{
    auto lerp = [t](float p, float q) { return (1.0f - t) * p + t * q; };
    for (int axis = 0; axis < 2; ++axis) {
        const float *p = axis == 0 ? x : y;
        float *out = axis == 0 ? out_x : out_y;
        const float a = lerp(p[0], p[1]);
        const float b = lerp(p[1], p[2]);
        const float c = lerp(p[2], p[3]);
        const float d = lerp(a, b);
        const float e = lerp(b, c);
        const float f = lerp(d, e);
        out[0] = a;
        out[1] = d;
        out[2] = f;
        out[3] = e;
        out[4] = c;
    }
}

void cubic_residual(const float &x0, const float &x1, const float &x2, const float &x3, const float &y0,
                    const float &y1, const float &y2, const float &y3, const float &px, const float &py,
                    const float &t, float &normal, float &tangential)
{
    const float s = 1.0f - t;
    // This is the derivative without its factor 3, which drops out when the vector is divided by
    // its length.
    float tx = -s * s * x0 + s * (s - 2.0f * t) * x1 + t * (2.0f * s - t) * x2 + t * t * x3;
    float ty = -s * s * y0 + s * (s - 2.0f * t) * y1 + t * (2.0f * s - t) * y2 + t * t * y3;
    float len = std::sqrt(tx * tx + ty * ty);
    if (!(len > 0.0f)) {
        // The tangent vanishes where a control point sits on its anchor: the chord stands in.
        tx = x3 - x0;
        ty = y3 - y0;
        len = std::sqrt(tx * tx + ty * ty);
        if (!(len > 0.0f)) {
            tx = 1.0f;
            ty = 0.0f;
            len = 1.0f;
        }
    }
    const float ux = tx / len;
    const float uy = ty / len;
    const float cx = s * s * s * x0 + 3.0f * s * s * t * x1 + 3.0f * s * t * t * x2 + t * t * t * x3;
    const float cy = s * s * s * y0 + 3.0f * s * s * t * y1 + 3.0f * s * t * t * y2 + t * t * t * y3;
    const float rx = px - cx;
    const float ry = py - cy;
    // Positive normal puts P to the left of the direction of travel; positive tangential puts it
    // ahead of C(t), which nearest_parameter uses to choose its half.
    normal = ux * ry - uy * rx;
    tangential = ux * rx + uy * ry;
}

// Relies on the tangential component changing sign once along the segment. The inputs are
// references read again at each step, so normal and tangential must not share variables with them.
void nearest_parameter(const float &px, const float &py, const float &x0, const float &y0, const float &x1,
                       const float &y1, const float &x2, const float &y2, const float &x3, const float &y3, float &t,
                       float &normal, float &tangential)
{
    float lo = 0.0f;
    float hi = 1.0f;
    float current = 0.5f;
    // Lies outside 0..1, so the first step cannot look converged.
    float previous = 100.0f;
    for (int step = 0; step < bisection_steps; ++step) {
        cubic_residual(x0, x1, x2, x3, y0, y1, y2, y3, px, py, current, normal, tangential);
        // An unchanged midpoint means the interval can shrink no further, and the residuals just
        // computed then belong to the t returned. Towards t = 0 floats keep getting finer, so the
        // step limit ends the search at about 1e-15 rather than exactly 0.
        const bool last = current == previous;
        previous = current;
        if (tangential <= 0.0f)
            hi = current;
        else
            lo = current;
        current = (lo + hi) / 2.0f;
        if (last)
            break;
    }
    t = current;
}
