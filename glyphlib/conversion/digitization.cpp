// Cubic-to-digitization conversion and the per-segment routines it stands on.
#include "glyphlib/conversion/digitization.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/numeric.h"
#include "glyphlib/one_based.h"
#include "glyphlib/conversion/quadratic_conversion.h"

using glyphlib::OneBased;
using glyphlib::Vec2;

namespace {

// One degree as the float the conversion was tuned with.
constexpr float one_degree = 0.0174532905f;
// 10 degrees, compared with the angle between the directions on either side of an anchor.
constexpr float smooth_join = one_degree * 10;   // an anchor at most this sharp is a smooth join
constexpr float curve_step = one_degree * 30;    // tangent turning between two curve points
// Parameters kept clear of a corner at either end of a segment.
constexpr float end_param = 0.12f;
// Mirror of end_param: 1 - 0.12.
constexpr float far_end_param = 0.88f;
// Radians, about 0.29 degrees; the bisection stops once the tangent is this close to its target.
constexpr float angle_tolerance = 0.005f;
constexpr int bisection_midpoints = 1000;
constexpr int turning_steps = 100;
// The turning sum adds 100 steps of at most pi each: never more curve points per segment.
constexpr int max_steps_per_segment = 600;

// The vector from point a to point b.
Vec2 diff(const OneBased<const float> &x, const OneBased<const float> &y, int a, int b)
{
    return {x[b] - x[a], y[b] - y[a]};
}

Vec2 start_direction(const OneBased<const float> &x, const OneBased<const float> &y, int i)
{
    // A first control lying on the anchor gives no direction, so the second control is used
    // instead. If that coincides too, the result is zero, which bezier_turning tests for.
    const Vec2 d = diff(x, y, i, i + 1);
    return d.zero() ? diff(x, y, i, i + 2) : d;
}

Vec2 end_direction(const OneBased<const float> &x, const OneBased<const float> &y, int i)
{
    // The same fallback at the far end: the first control replaces a second control that lies on
    // the end anchor.
    const Vec2 d = diff(x, y, i + 2, i + 3);
    return d.zero() ? diff(x, y, i + 1, i + 3) : d;
}

// The walk over one contour of the input, emitting into the output.
class ContourWalk {
public:
    // count and status are held by reference, so they carry on from one contour to the next.
    ContourWalk(const int16_t *codes, const float *x, const float *y, const float &factor, int16_t *out_codes,
                float *out_x, float *out_y, const int &capacity, int &count, int &status)
        : codes_(codes), x_(x), y_(y), raw_codes_(codes), raw_x_(x), raw_y_(y), factor_(factor), out_codes_(out_codes), out_x_(out_x),
          out_y_(out_y), capacity_(capacity), count_(count), status_(status)
    {
    }

    // false once the output is full.
    bool run(int f, int l)
    {
        f_ = f;
        l_ = l;
        // The join angle at the end of the latest segment, set by emit_segment and used when a
        // line follows the curve.
        float a1 = 0.0f;
        int i = f;
        // The last point is left to emit_last, because its code depends on how the contour closes.
        while (i <= l - 1) {
            if (!segment_at(i)) {
                if (!emit(i == f ? RWB_START : RWB_ANCHOR, i))
                    return false;
                ++i;
                continue;
            }
            bool ended = false;
            // Follows a chain of cubic segments. Each one emits its own start anchor and inner
            // points, so the shared anchor appears once, as the start of the next segment.
            while (true) {
                if (!emit_segment(i, a1))
                    return false;
                i += 3;
                if (i >= l) {
                    ended = true;
                    break;
                }
                if (!segment_at(i))
                    break;
            }
            if (ended)
                break;
            // The chain ended before the contour did, so a line leaves this anchor: it is a
            // tangent point for a turn of up to 10 degrees, otherwise a corner.
            if (!emit(a1 <= smooth_join ? RWB_SOFT_ANCHOR : RWB_ANCHOR, i))
                return false;
            ++i;
        }
        return emit_last();
    }

private:
    // The range test comes first, so a neighbour beyond the contour is neither read nor taken for
    // a control.
    bool control(int i) const { return i >= f_ && i <= l_ && codes_[i] == RWB_CONTROL; }

    // A cubic segment starts at i: two controls and an end anchor inside the contour. Anything
    // shorter is taken as a line.
    bool segment_at(int i) const { return i + 3 <= l_ && control(i + 1) && control(i + 2); }

    // Called with (l, f) for the join where the contour closes and with the same index twice for
    // an inner anchor.
    float anchor_angle(int p, int q) const
    {
        float a = 0.0f;
        (void)tangent_angle(raw_codes_, raw_x_, raw_y_, p, q, a);
        return a;
    }

    float turning(int i) const
    {
        float t = 0.0f;
        bezier_turning(raw_x_, raw_y_, i, t);
        return t;
    }

    bool emit(int16_t code, int i)
    {
        emit_point(capacity_, factor_, code, x_[i], y_[i], count_, out_codes_, out_x_, out_y_, status_);
        return status_ == 0;
    }

    bool emit_segment(int i, float &a1)
    {
        // The contour's first anchor is joined to its last point, hence the closing angle.
        const float a0 = i == f_ ? anchor_angle(l_, f_) : anchor_angle(i, i);
        int16_t code = RWB_START;
        // A sharp join becomes a corner. A smooth one becomes a plain curve point if the input
        // already marks it as a soft anchor, otherwise a tangent point.
        if (i != f_) {
            if (a0 > smooth_join)
                code = RWB_ANCHOR;
            else
                code = codes_[i] == RWB_SOFT_ANCHOR ? RWB_CONTROL : RWB_SOFT_ANCHOR;
        }
        if (!emit(code, i))
            return false;
        const int j = i + 3;
        // Handed back to run, which picks the code of this anchor from it when a line follows.
        a1 = j < l_ ? anchor_angle(j, j) : anchor_angle(l_, f_);
        float s0 = 0.0f;
        bezier_tangent_angle(raw_x_, raw_y_, i, 0.0f, s0);
        const float total = turning(i);
        // A negative product means the next segment turns the other way, so the curve inflects at
        // the join. At the contour's end the next segment is the one at its first point.
        const bool end_reversal = (j < l_ && segment_at(j) && total * turning(j) < 0) ||
                                  (j >= l_ && segment_at(f_) && total * turning(f_) < 0);

        // One step per 30 degrees of turning, at least 2, so even a flat segment gets an inner
        // point. A turn of 90 degrees gives m = 3 and points where the tangent has turned 30 and
        // 60 degrees.
        const int m = std::clamp(glyphlib::round_to_int(std::fabs(total) / curve_step), 2, max_steps_per_segment);
        std::vector<float> t; // t[1..n]; t[0] unused
        t.reserve(static_cast<size_t>(m) + 2);
        t.push_back(0.0f);
        for (int k = 1; k <= m - 1; ++k) {
            float tk = 0.0f;
            // The target is the start angle plus k/m of the signed turning, which spaces the
            // points evenly by direction and not by parameter.
            bezier_param_for_angle(raw_x_, raw_y_, i, tk, 0.0f, 1.0f, total,
                                   s0 + static_cast<float>(k) * total / static_cast<float>(m));
            t.push_back(tk);
        }
        // Considered when the shared anchor was emitted as a plain curve point and the previous
        // segment turns the other way.
        const bool start_reversal = i > f_ && control(i - 1) && code == RWB_CONTROL && i - 3 >= f_ && segment_at(i - 3) &&
                                    total * turning(i - 3) < 0;
        // Adds a point close to the start when the first one is too far off to hold the shape
        // there: t[1] = 0.5 gives 0.12, t[1] = 0.2 gives 0.1.
        if ((code == RWB_START || code == RWB_ANCHOR || start_reversal) && t[1] > end_param) {
            t.insert(t.begin() + 1, std::min(t[1] / 2, end_param));
        }
        // Taken after the possible insertion above, so t[n] is the last inner parameter.
        const size_t n = t.size() - 1;
        if ((a1 > smooth_join || end_reversal) && t[n] < far_end_param)
            t.push_back(std::max((t[n] + 1) / 2, far_end_param));
        // Begins at 1 to skip the placeholder. The end anchor is not emitted here; that falls to
        // the next segment, run or emit_last.
        for (size_t k = 1; k < t.size(); ++k) {
            float px = 0.0f, py = 0.0f;
            bezier_point(raw_x_, raw_y_, i, t[k], px, py);
            emit_point(capacity_, factor_, RWB_CONTROL, px, py, count_, out_codes_, out_x_, out_y_, status_);
            if (status_ != 0)
                return false;
        }
        return true;
    }

    bool emit_last()
    {
        // The closing point is a corner unless a curve touches it and the join is smooth. With
        // curves on both sides it is then a curve point, with one a tangent point.
        int16_t code = RWB_ANCHOR;
        if ((control(f_ + 1) || control(l_ - 1)) && anchor_angle(l_, f_) <= smooth_join)
            code = (control(f_ + 1) && control(l_ - 1)) ? RWB_CONTROL : RWB_SOFT_ANCHOR;
        return emit(code, l_);
    }

    OneBased<const int16_t> codes_;
    OneBased<const float> x_;
    OneBased<const float> y_;
    // The same arrays as plain pointers, for the free functions that build their own view counted
    // from 1.
    const int16_t *raw_codes_;
    const float *raw_x_;
    const float *raw_y_;
    float factor_;
    int16_t *out_codes_;
    float *out_x_;
    float *out_y_;
    int capacity_;
    int &count_;
    int &status_;
    // Bounds of the contour being walked, set at the start of run and used by the control and
    // segment tests.
    int f_ = 0;
    int l_ = 0;
};

} // namespace

void bezier_point(const float *x, const float *y, const int &i, const float &t, float &px, float &py)
{
    const OneBased<const float> xs(x);
    const OneBased<const float> ys(y);
    // The four weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const float s = 1.0f - t;
    const float b0 = s * s * s;
    const float b1 = 3.0f * t * s * s;
    const float b2 = 3.0f * t * t * s;
    const float b3 = t * t * t;
    px = b0 * xs[i] + b1 * xs[i + 1] + b2 * xs[i + 2] + b3 * xs[i + 3];
    py = b0 * ys[i] + b1 * ys[i + 1] + b2 * ys[i + 2] + b3 * ys[i + 3];
}

void bezier_tangent_angle(const float *x, const float *y, const int &i, const float &t, float &angle)
{
    const OneBased<const float> xs(x);
    const OneBased<const float> ys(y);
    Vec2 d;
    // At the exact ends the derivative vanishes if a control lies on its anchor, so the direction
    // comes from the control points with their fallback.
    if (t == 0.0f) {
        d = start_direction(xs, ys, i);
    } else if (t == 1.0f) {
        d = end_direction(xs, ys, i);
    } else {
        const float s = 1.0f - t;
        // Weights of the curve's derivative. They sum to 0, so the position of the outline does
        // not matter; at t = 0.5 they are -0.75, -0.75, 0.75 and 0.75.
        const float k0 = -3.0f * s * s;
        const float k1 = 3.0f * (1.0f - 4.0f * t + 3.0f * t * t);
        const float k2 = 3.0f * (2.0f * t - 3.0f * t * t);
        const float k3 = 3.0f * t * t;
        d.x = k0 * xs[i] + k1 * xs[i + 1] + k2 * xs[i + 2] + k3 * xs[i + 3];
        d.y = k0 * ys[i] + k1 * ys[i + 1] + k2 * ys[i + 2] + k3 * ys[i + 3];
    }
    angle = std::atan2(d.y, d.x);
}

void bezier_turning(const float *x, const float *y, const int &i, float &total)
{
    const OneBased<const float> xs(x);
    const OneBased<const float> ys(y);
    total = 0.0f;
    // Without a direction at either end the turning is reported as 0.
    if (start_direction(xs, ys, i).zero() || end_direction(xs, ys, i).zero())
        return;
    float previous = 0.0f;
    bezier_tangent_angle(x, y, i, 0.0f, previous);
    for (int k = 1; k <= turning_steps; ++k) {
        // k / 100 so that the last step is exactly 1.0 and takes the end direction.
        const float t = static_cast<float>(k) / static_cast<float>(turning_steps);
        float angle = 0.0f;
        bezier_tangent_angle(x, y, i, t, angle);
        // Adding small signed steps keeps turns beyond half a circle, which the difference of the
        // end angles alone would lose. Opposite bends cancel: 40 degrees left and then 40 right
        // sum to 0.
        total += angle_difference(angle, previous);
        previous = angle;
    }
}

void bezier_param_for_angle(const float *x, const float *y, const int &i, float &t, float lower, float upper,
                            const float &turning, const float &target)
{
    // The search relies on the tangent turning in one sense; the sign lets one test serve both
    // senses.
    const float sense = turning >= 0.0f ? 1.0f : -1.0f;
    for (int step = 0; step < bisection_midpoints; ++step) {
        t = (lower + upper) / 2;
        float angle = 0.0f;
        bezier_tangent_angle(x, y, i, t, angle);
        const float d = angle_difference(angle, target);
        if (std::fabs(d) < angle_tolerance)
            return;
        // Negative means the target has not been reached yet, so it lies at a larger t. For a
        // clockwise segment, d = 0.2 gives -0.2 and raises the lower bound.
        if (d * sense < 0.0f)
            lower = t;
        else
            upper = t;
    }
    // With the midpoints used up, the middle of the remaining interval is the answer.
    t = (lower + upper) / 2;
}

void cubic_to_digitization(const int16_t *table, const float &factor, const int16_t *codes, const float *x,
                           const float *y, int16_t *out_codes, float *out_x, float *out_y, const int &out_capacity,
                           int &out_count, int &status)
{
    // Cleared before the null test, so a call without input reports no points and status 0.
    out_count = 0;
    status = 0;
    if (table == nullptr || codes == nullptr || x == nullptr || y == nullptr)
        return;
    ContourWalk walk(codes, x, y, factor, out_codes, out_x, out_y, out_capacity, out_count, status);
    const int contours = contour_count(table);
    for (int c = 1; c <= contours; ++c) {
        int direction = 0, order = 0, f = 0, l = 0, get_status = 0;
        (void)contour_get(table, c, direction, order, f, l, get_status);
        // Contours the table cannot deliver, or with an empty range, are skipped without ending
        // the conversion.
        if (get_status != 0 || l < f)
            continue;
        if (!walk.run(f, l))
            break;
    }

    // What was emitted, cut to what the output holds.
    const int emitted = std::min(out_count, out_capacity);
    // With at most one point there is no start to move.
    if (emitted <= 1)
        return;
    const OneBased<const int16_t> oc(out_codes, emitted);
    // The output has its own numbering, so its contours are found by their start codes and not
    // through the input's table.
    int first = 1;
    while (first <= emitted && oc[first] != RWB_START)
        ++first;
    while (first <= emitted) {
        // A contour reaches up to the point before the next start code: with 15 points and starts
        // at 1 and 9, the ranges are 1..8 and 9..15.
        int last = first + 1;
        while (last <= emitted && oc[last] != RWB_START)
            ++last;
        --last;
        (void)contour_rotate_start(first, last, out_codes, out_x, out_y);
        first = last + 1;
    }
}
