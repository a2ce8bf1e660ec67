// Pieces of curve runs, biarc sampling and conic fitting.
#include "glyphlib/conversion/conic_fit.h"

#include <algorithm>
#include <cmath>

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/conversion/curve_smoothing.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/numeric.h"

namespace {

// Turns the curve runs of digitized contours into conics and copies the remaining points as they
// are, scaled. tv_to_conics orients each listed contour, moves its start and passes it on;
// fit_contour_conics separates corners from runs, and fit_run cuts a run into pieces that turn one
// way. Each piece is sampled along its biarcs, and the samples are covered by conics within the
// tolerance. All steps append to one shared output, and a status other than 0 ends the work.
// Points are counted from 1.
constexpr int samples_per_segment = 5;
// A sample tangent within this cosine of an axis is snapped onto it at a contour's extreme.
constexpr float snap_cosine = 0.999f;
// Tangents this close to parallel, or to the chord, give no conic.
constexpr float parallel_tolerance = 0.001f;
// Above this value of T0.T1 + 1 (a turn of about 8 degrees) the arc weight is replaced by a line.
constexpr float nearly_straight = 1.99f;
// The closed form for the shape factor becomes 0 / 0 at T0.T1 + 1 = 2. The line gives 0.06266 * 2
// + 0.37468 = 0.5 there, the value of a parabola.
constexpr float weight_slope = 0.06266f;
constexpr float weight_offset = 0.37468f;
// Deviation reported when no conic fits the samples: the caller then shortens the segment.
constexpr double no_fit = 1000.0;
// Within this band of the parabola (w = 1) the shape factor is taken from its series about it,
// f = 1/2 - delta/16, which the closed form cannot give there without cancelling.
constexpr double parabola_band = 0.01;
constexpr double parabola_slope = 0.0625;
// Contour table layout: two length words, then six words per contour with Direction third.

bool append(ConicOutput &out, int16_t code, float x, float y, int &status)
{
    // On a full output nothing is written, but entries appended before stay, so a conic of three
    // entries can end up incomplete. Callers must stop on false.
    if (out.count + 1 > out.capacity) {
        status = contour_status_storage_full;
        return false;
    }
    const auto k = static_cast<size_t>(out.count);
    out.codes[k] = code;
    out.x[k] = x;
    out.y[k] = y;
    ++out.count;
    return true;
}

// Expects a tangent of unit length. The cosine 0.999 is about 2.6 degrees: (0.9995, 0.03) becomes
// (1, 0), while (0.99, 0.14) stays as it is.
void snap_tangent(float &sx, float &sy)
{
    if (std::fabs(sx) > snap_cosine) {
        sx = sx > 0.0f ? 1.0f : -1.0f;
        sy = 0.0f;
    } else if (std::fabs(sy) > snap_cosine) {
        sy = sy > 0.0f ? 1.0f : -1.0f;
        sx = 0.0f;
    }
}

// One curve run s..e of the contour first..last, cut into pieces that turn one way.
void fit_run(int s, int e, int first, int last, const float &scale, const CurveArrays &a, ConicOutput &out,
             const float &tolerance, int &status)
{
    // Has to come first, since the turn test and the sampling below work from the tangents in a.
    run_tangents(s, e, first, last, a);
    // A run that takes in the entire contour has both its ends treated like an extreme, so their
    // tangents may be snapped.
    const bool whole = s == first && e == last;
    bool snap_start = whole;
    bool snap_end = false;
    int from = s;
    float r = 0.0f;
    int flag_p = 0;
    (void)segment_biarc_turn(from, a, r, flag_p);
    // b is the end of the piece being grown; segment b leads from point b to b + 1 and is tested
    // before it is taken in.
    int b = from + 1;
    while (true) {
        int flag_end = 0;
        while (b < e) {
            int flag = 0;
            (void)segment_biarc_turn(b, a, r, flag);
            // The product is 1 only for two turns the same way. A straight segment gives 0, so it
            // ends the piece before it and forms a piece of its own.
            if (flag * flag_p < 1) {
                flag_end = flag;
                break;
            }
            // A chord component that changes sign at b makes b an extreme in x or y. The piece is
            // cut there so that the curve can meet it with an axis-parallel tangent.
            if (a.cx[b - 1] * a.cx[b] < 0.0f || a.cy[b - 1] * a.cy[b] < 0.0f) {
                snap_end = true;
                flag_end = flag;
                break;
            }
            ++b;
        }
        if (b == e && whole)
            snap_end = true;
        const int m = b - from + 1;
        // A single straight segment needs only its end point, because its start is already in the
        // output.
        if (m == 2 && flag_p == 0) {
            if (!append(out, RWB_SOFT_ANCHOR, a.x[b] * scale, a.y[b] * scale, status))
                return;
        } else {
            // The m - 1 segments give five samples each, plus one for the end: 4 points give 16.
            // Tested beforehand because sample_biarcs drops samples beyond the limit without
            // reporting it.
            if (samples_per_segment * m - 4 > max_conic_samples) {
                status = contour_status_storage_full;
                return;
            }
            ConicSamples samples;
            (void)sample_biarcs(a, from, b, samples);
            const auto lastk = static_cast<size_t>(samples.count - 1);
            if (snap_start)
                snap_tangent(samples.sx[0], samples.sy[0]);
            if (snap_end)
                snap_tangent(samples.sx[lastk], samples.sy[lastk]);
            // Equal tangents at both ends, after snapping, leave no turn for a conic, so the piece
            // becomes a line.
            if (samples.sx[0] == samples.sx[lastk] && samples.sy[0] == samples.sy[lastk]) {
                if (!append(out, RWB_SOFT_ANCHOR, a.x[b] * scale, a.y[b] * scale, status))
                    return;
            } else {
                (void)fit_conic_pieces(samples, scale, out, tolerance, status);
                if (status != 0)
                    return;
            }
        }
        if (b >= e)
            return;
        // The next piece begins at the same point with the same snapping, so both sides of an
        // extreme get the same tangent. flag_end is already the turn of its first segment.
        from = b;
        snap_start = snap_end;
        snap_end = false;
        flag_p = flag_end;
        b = from + 1;
    }
}

} // namespace

// Puts the apex where the two end tangents cross and takes the weight from the angle between them,
// as for a circular arc. kind stays 0 when a line should be drawn instead; apex and f are then not
// set.
int conic_from_tangents(const float &p0x, const float &p0y, const float &p1x, const float &p1y, const float &t0x,
                        const float &t0y, const float &t1x, const float &t1y, float &apex_x, float &apex_y, float &f,
                        int &kind)
{
    kind = 0;
    const float dx = p1x - p0x;
    const float dy = p1y - p0y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Two samples at one place have no chord: nothing to bend.
    if (!(len > 0.0f))
        return 0;
    const float ux = dx / len;
    const float uy = dy / len;
    // Sines of the angles between chord and tangents. They must have opposite signs: the curve
    // leaves the chord on one side and comes back from it. Equal signs would mean an S shape,
    // which one conic cannot follow.
    const float s0 = ux * t0y - uy * t0x;
    const float s1 = ux * t1y - uy * t1x;
    if (std::fabs(s0) + std::fabs(s1) < parallel_tolerance || s0 * s1 >= 0.0f)
        return 0;
    const float d = t0x * t1y - t0y * t1x;
    if (std::fabs(d) < parallel_tolerance)
        return 0;
    kind = RWB_SOFT_ANCHOR;
    // Distance from P0 along its tangent to the crossing. From (0, 0) heading (1, 0) to (1, 1)
    // heading (0, 1), d is 1 and lambda is 1, so the apex is (1, 0).
    const float lambda = (t1y * dx - t1x * dy) / d;
    apex_x = p0x + lambda * t0x;
    apex_y = p0y + lambda * t0y;
    // One plus the cosine of the turn. A quarter turn gives c = 1 and f = 1.414 - 1 = 0.414, the
    // shape factor of a quarter circle.
    const float c = t0x * t1x + t0y * t1y + 1.0f;
    f = c > nearly_straight ? weight_slope * c + weight_offset : (std::sqrt(2.0f * c) - c) / (2.0f - c);
    return 0;
}

// The end points and end tangents fix the apex, so only the shape is left to fit. It is found from
// sums over the inner samples, then the largest distance between curve and samples is measured.
int fit_conic_to_samples(const int &m, const float *x, const float *y, const float &t0x, const float &t0y,
                         const float &t1x, const float &t1y, float &apex_x, float &apex_y, float &f,
                         float &deviation)
{
    // Set first, so that each early return below reports a misfit and the caller tries fewer
    // samples.
    deviation = static_cast<float>(no_fit);
    if (m < 2 || x == nullptr || y == nullptr)
        return 0;
    const double p0x = x[0], p0y = y[0];
    const double p1x = x[m - 1], p1y = y[m - 1];
    const double d = static_cast<double>(t0x) * t1y - static_cast<double>(t0y) * t1x;
    if (std::fabs(d) < parallel_tolerance)
        return 0;
    const double lambda = (t1y * (p1x - p0x) - t1x * (p1y - p0y)) / d;
    const double ax = p0x + lambda * t0x;
    const double ay = p0y + lambda * t0y;
    apex_x = static_cast<float>(ax);
    apex_y = static_cast<float>(ay);
    // The frame has its origin at P0 + P1 - apex, with axes ending at P1 and P0. P1 is (1, 0), P0
    // is (0, 1) and the apex is (1, 1), so one equation with the single unknown w describes the
    // conics that are possible.
    const double qx = p0x + p1x - ax, qy = p0y + p1y - ay;
    const double ux = ax - p0x, uy = ay - p0y;
    const double vx = ax - p1x, vy = ay - p1y;
    const double det = ux * vy - vx * uy;
    if (det == 0.0)
        return 0;
    auto frame = [&](int k, double &alpha, double &beta) {
        const double dx = x[k] - qx, dy = y[k] - qy;
        alpha = (dx * vy - dy * vx) / det;
        beta = (ux * dy - uy * dx) / det;
    };
    double s1 = 0.0, s2 = 0.0;
    // The end samples are left out because they satisfy the equation for any w.
    for (int k = 1; k < m - 1; ++k) {
        double alpha = 0, beta = 0;
        frame(k, alpha, beta);
        s1 += 1.0 - alpha * alpha - beta * beta;
        s2 += alpha + beta - alpha * beta - 1.0;
    }
    // Reached with two samples as well: there are no inner ones, and both sums stay 0.
    if (s2 == 0.0)
        return 0;
    // Each sample on the conic satisfies 1 - alpha^2 - beta^2 = 2w (alpha + beta - alpha beta -
    // 1); w is the ratio of the two sides summed over the samples.
    const double w = s1 / (2.0 * s2);
    // At -0.5 the constant term 2w + 1 of the quadratic below vanishes, so such shapes are refused
    // and the deviation stays at no_fit.
    if (w <= -0.5)
        return 0;
    const double delta = 1.0 - w;
    // w = 0 gives 1.414 - 1 = 0.414 and w = 1 gives 0.5.
    f = static_cast<float>(std::fabs(delta) >= parabola_band ? (std::sqrt(2.0 * (w + 1.0)) - (w + 1.0)) / delta
                                                              : 0.5 - parabola_slope * delta);
    double worst = 0.0;
    // With three samples the single inner one determines w exactly, so the conic passes through it
    // and the deviation is 0.
    if (m != 3) {
        for (int k = 1; k < m - 1; ++k) {
            double alpha = 0, beta = 0;
            frame(k, alpha, beta);
            // Measures along the ray from the frame's origin through the sample: scaled to length
            // 1, its direction turns the conic's equation into a quadratic for the distance t. The
            // result is never less than the shortest distance to the curve.
            const double rho = std::sqrt(alpha * alpha + beta * beta);
            if (rho == 0.0)
                continue;
            alpha /= rho;
            beta /= rho;
            const double qa = 1.0 - 2.0 * w * alpha * beta;
            if (qa == 0.0)
                continue;
            const double qb = 2.0 * w * (alpha + beta);
            const double qc = -(2.0 * w + 1.0);
            const double disc = qb * qb - 4.0 * qa * qc;
            if (disc < 0.0)
                continue;
            // Near a parabola qa is tiny and -qb + root cancels: each root is taken in the form in
            // which root and qb add with the same sign.
            const double root = std::sqrt(disc);
            const double half = -0.5 * (qb + std::copysign(root, qb));
            if (half == 0.0)
                continue;
            const double ta = qc / half;
            const double tb = half / qa;
            // The line through the origin can meet the conic twice; the crossing nearer to the
            // sample is the one to compare with.
            const double t = std::fabs(ta - rho) <= std::fabs(tb - rho) ? ta : tb;
            const double cx = qx + t * (alpha * ux + beta * vx);
            const double cy = qy + t * (alpha * uy + beta * vy);
            worst = std::fmax(worst, std::hypot(cx - x[k], cy - y[k]));
        }
    }
    deviation = static_cast<float>(worst);
    return 0;
}

// Reads the tangent at b + 1, so that point must exist. A flag of 0 tells the caller to treat the
// segment as straight, either because it has no turn or because its arcs have no usable radius. r
// is set only if the radii are worked out.
int segment_biarc_turn(const int &b, const CurveArrays &a, float &r, int &flag)
{
    float t1x = 0.0f, t1y = 0.0f;
    t1x = a.tx[b + 1];
    t1y = a.ty[b + 1];
    // Where the next point is no curve point the run ends, and the end tangent may differ from the
    // stored one. The second condition makes sure that two points lie before it in the arrays,
    // which count from 1.
    if (a.codes[b + 1] != RWB_CONTROL && b + 1 - 2 >= 1)
        kept_end_tangent(b + 1, a, t1x, t1y);
    float s0 = 0, s1 = 0, d0 = 0, d1 = 0;
    classify_segment(a.cx[b], a.cy[b], a.tx[b], a.ty[b], t1x, t1y, s0, s1, d0, d1, flag);
    if (flag == 0)
        return 0;
    // A start tangent exactly along the chord would make the ratio below divide by zero.
    if (1.0f - d0 == 0.0f) {
        flag = 0;
        return 0;
    }
    // Ratio of the first arc's radius to the second's; sample_biarcs uses the same relation.
    const float q = (1.0f - d1) / (1.0f - d0);
    const float r2 = a.cl[b] / (q * s0 + s1);
    r = (1.0f - d1) * r2;
    // A zero or infinite radius cannot be drawn as an arc, so the segment is reported as straight.
    if (!(r2 != 0.0f && q * r2 != 0.0f) || !std::isfinite(r2))
        flag = 0;
    return 0;
}

// Each segment gives its start point and four points between, each with its tangent; point b
// closes the list. first_point to b therefore gives 5 * (b - first_point) + 1 samples.
int sample_biarcs(const CurveArrays &a, const int &first_point, const int &b, ConicSamples &samples)
{
    samples.count = 0;
    auto add = [&samples](float x, float y, float sx, float sy) {
        // Samples beyond the limit are dropped in silence; fit_run checks the number before it
        // calls.
        if (samples.count >= max_conic_samples)
            return;
        const auto k = static_cast<size_t>(samples.count++);
        samples.x[k] = x;
        samples.y[k] = y;
        samples.sx[k] = sx;
        samples.sy[k] = sy;
    };
    bool last_straight = false;
    for (int i = first_point; i < b; ++i) {
        add(a.x[i], a.y[i], a.tx[i], a.ty[i]);
        float s0 = 0, s1 = 0, d0 = 0, d1 = 0;
        int flag = 0;
        classify_segment(a.cx[i], a.cy[i], a.tx[i], a.ty[i], a.tx[i + 1], a.ty[i + 1], s0, s1, d0, d1, flag);
        float r1 = 0.0f, r2 = 0.0f;
        if (flag != 0 && 1.0f - d0 != 0.0f) {
            const float q = (1.0f - d1) / (1.0f - d0);
            r2 = a.cl[i] / (q * s0 + s1);
            r1 = q * r2;
        }
        // Tests the radii before they are used, so a segment without usable arcs is sampled along
        // its chord, with the chord's direction as tangent.
        last_straight = flag == 0 || r1 == 0.0f || r2 == 0.0f || !std::isfinite(r1) || !std::isfinite(r2);
        if (last_straight) {
            for (int k = 1; k < samples_per_segment; ++k) {
                const float t = static_cast<float>(k) / samples_per_segment;
                add(a.x[i] + t * (a.x[i + 1] - a.x[i]), a.y[i] + t * (a.y[i + 1] - a.y[i]), a.cx[i], a.cy[i]);
            }
            continue;
        }
        const float turn1 = std::atan2(s0, d0);
        const float turn2 = std::atan2(s1, d1);
        // Arc lengths, radius times turn, which let the samples be spread evenly over both arcs
        // together.
        const float l1 = r1 * turn1;
        const float l2 = r2 * turn2;
        const float total = l1 + l2;
        const float sign = static_cast<float>(flag);
        const float sr1 = sign * r1;
        const float sr2 = sign * r2;
        // Each centre lies at right angles to the tangent, on the left for a positive flag and on
        // the right for a negative one. The first is set out from the segment's start, the second
        // from its end.
        const float c1x = a.x[i] + sr1 * -a.ty[i];
        const float c1y = a.y[i] + sr1 * a.tx[i];
        const float c2x = a.x[i + 1] + sr2 * -a.ty[i + 1];
        const float c2y = a.y[i + 1] + sr2 * a.tx[i + 1];
        for (int k = 1; k < samples_per_segment; ++k) {
            // With a total length of 10 the samples lie at 2, 4, 6 and 8; if the first arc is 5
            // long, the first two fall on it.
            const float d = static_cast<float>(k) / samples_per_segment * total;
            float theta = 0.0f;
            float cx = c1x, cy = c1y, rr = sr1;
            if (d <= l1 || l2 == 0.0f) {
                theta = sign * (d / l1) * turn1 + std::atan2(a.ty[i], a.tx[i]);
            } else {
                // The second arc starts with the chord's direction, because the two arcs meet
                // where their common tangent is parallel to the chord.
                theta = sign * ((d - l1) / l2) * turn2 + std::atan2(a.cy[i], a.cx[i]);
                cx = c2x;
                cy = c2y;
                rr = sr2;
            }
            float normal = 0.0f;
            normalize_angle(theta, normal);
            // A signed radius serves both turns: at angle 0 and a positive radius the point lies
            // right below the centre and the tangent is (1, 0).
            add(cx + rr * std::sin(normal), cy - rr * std::cos(normal), std::cos(normal), std::sin(normal));
        }
    }
    add(a.x[b], a.y[b], a.tx[b], a.ty[b]);
    // After a straight last segment the end takes the chord's direction from the sample before it,
    // so the fit does not bend the line towards the stored tangent.
    if (last_straight && samples.count >= 2) {
        const auto k = static_cast<size_t>(samples.count - 1);
        samples.sx[k] = samples.sx[k - 1];
        samples.sy[k] = samples.sy[k - 1];
    }
    return 0;
}

// Tries one conic from sample i to the end and shortens the stretch until it fits, then goes on
// from where it stopped. Fewer than two samples give no output.
int fit_conic_pieces(const ConicSamples &samples, const float &scale, ConicOutput &out, const float &tolerance,
                     int &status)
{
    const int n = samples.count;
    if (n < 2)
        return 0;
    auto at = [](const std::array<float, max_conic_samples> &v, int k) { return v[static_cast<size_t>(k - 1)]; };
    int i = 1;
    int j = n;
    int tries = 1;
    while (true) {
        const int m = j - i + 1;
        // deviation stays 0 for two samples, so that case is accepted whatever the tolerance and
        // the search ends. kind can become 0 only there as well.
        float apex_x = 0, apex_y = 0, f = 0, deviation = 0;
        int kind = RWB_SOFT_ANCHOR;
        if (m == 2) {
            (void)conic_from_tangents(at(samples.x, i), at(samples.y, i), at(samples.x, j), at(samples.y, j),
                                      at(samples.sx, i), at(samples.sy, i), at(samples.sx, j), at(samples.sy, j),
                                      apex_x, apex_y, f, kind);
        } else {
            (void)fit_conic_to_samples(m, &samples.x[static_cast<size_t>(i - 1)],
                                       &samples.y[static_cast<size_t>(i - 1)], at(samples.sx, i), at(samples.sy, i),
                                       at(samples.sx, j), at(samples.sy, j), apex_x, apex_y, f, deviation);
        }
        const float ex = at(samples.x, j) * scale;
        const float ey = at(samples.y, j) * scale;
        if (kind == 0) {
            if (!append(out, RWB_SOFT_ANCHOR, ex, ey, status))
                return 0;
        } else if (deviation <= tolerance) {
            // A conic is written as apex, shape factor and end point; its start is already in the
            // output. The factor takes the x place and is not scaled, since it is a ratio.
            if (!append(out, RWB_ANCHOR, apex_x * scale, apex_y * scale, status) ||
                !append(out, RWB_CONTROL, f, 0.0f, status) || !append(out, RWB_SOFT_ANCHOR, ex, ey, status))
                return 0;
        } else {
            // Each try divides the rest by one more: from i = 1 with n = 21 the end goes from 21
            // to 11, then 8, then 6.
            ++tries;
            const int previous = j;
            j = i + glyphlib::round_to_int(static_cast<float>(n - i) / static_cast<float>(tries));
            // With this many tries the division may no longer shorten the stretch, so the end is
            // moved back by one to keep the loop going down.
            if (tries >= previous)
                j = previous - 1;
            if (j <= i)
                j = i + 1; // two samples always give a segment
            continue;
        }
        if (j == n)
            return 0;
        // The new piece starts at the sample just reached and tries all of the rest again.
        i = j;
        j = n;
        tries = 1;
    }
}

// Copies corners straight through and hands each stretch of curve points, with the points around
// it, to fit_run. A contour that reaches beyond the n points is passed over.
int fit_contour_conics(const int &n, const int &first, const int &last, const float &scale, const CurveArrays &a,
                       ConicOutput &out, const float &tolerance, int &status)
{
    if (last > n)
        return 0;
    int k = first;
    while (k <= last && status == 0) {
        // The first point is written as a plain point even if it is a curve point, because a run
        // needs a point before it to start from.
        if (a.codes[k] != RWB_CONTROL || k == first) {
            (void)append(out, a.codes[k] == RWB_START ? RWB_START : RWB_SOFT_ANCHOR, a.x[k] * scale, a.y[k] * scale, status);
            ++k;
            continue;
        }
        // The point before the run is already in the output and serves as the start of the first
        // piece.
        const int s = k - 1;
        // Curve points 4 to 6 followed by a corner at 7 give s = 3 and e = 7; at the contour's end
        // the last point closes the run even if it is a curve point.
        while (k < last && a.codes[k] == RWB_CONTROL)
            ++k;
        const int e = k;
        if (e == s + 1) {
            // A curve point that ends its contour has no run: it becomes a corner.
            a.codes[e] = RWB_ANCHOR;
            continue;
        }
        fit_run(s, e, first, last, scale, a, out, tolerance, status);
        // fit_run has written point e already, so copying goes on behind it.
        k = e + 1;
    }
    return 0;
}

// Changes its input as well: contours may be reversed and their starts moved in a, and the table
// is brought into line. m counts the entries written, including those from before a failure.
int tv_to_conics(float *header, int16_t *table, const int &table_capacity, const float &scale, const CurveArrays &a,
                 int16_t *out_codes, float *out_x, float *out_y, const int &capacity, int &m, const float &tolerance,
                 const int &mode, int &status)
{
    m = 0;
    status = 0;
    // The header's number is cut to what the arrays hold, so it cannot lead past their end.
    const int n = std::min(glyphlib::round_to_int(header[RWB_H_NUMDIGS]), a.codes.count());
    if (n < 2) {
        // With fewer than two points the table is cut down to its length words and lists no
        // contours.
        contour_put_pair(table, contour_table_length_words);
        return 0;
    }
    // A contour the table does not list would be left out of the output without a word.
    int starts = 0;
    for (int i = 1; i <= n; ++i)
        starts += a.codes[i] == RWB_START ? 1 : 0;
    if (starts > contour_count(table)) {
        status = contour_status_storage_full;
        return 0;
    }
    ConicOutput out{out_codes, out_x, out_y, capacity, m};
    glyphlib::contour_walk(table, n, [&](const glyphlib::contour_span &span) {
        const int k = span.number, direction = span.direction, order = span.order;
        const int first = span.first, last = span.last;
        if (direction != 0 && mode <= 0) {
            // Contours of even order are to have direction -1, those of odd order 1. An order of 1
            // with direction -1 is reversed, and its table entry becomes 1.
            const int wanted = order % 2 == 0 ? -1 : 1;
            if (direction != wanted) {
                contour_reverse(first, last, &a.codes[1], &a.x[1], &a.y[1]);
                // The direction word is negated together with the points; otherwise the table
                // would contradict the contour.
                int16_t &word = table[contour_table_length_words + contour_entry_words * (k - 1) + contour_entry_direction];
                word = static_cast<int16_t>(-word);
            }
        }
        // Contours with direction 0 are left out of the output unless mode is 2 or more; returning
        // true goes on to the next contour.
        if (direction == 0 && mode <= 1)
            return true;
        (void)contour_rotate_start(first, last, &a.codes[1], &a.x[1], &a.y[1]);
        (void)fit_contour_conics(n, first, last, scale, a, out, tolerance, status);
        // Rebuilt because moving the start and turning curve points into corners can change the
        // codes. An earlier error is kept and not overwritten.
        if (contour_table_from_types(&a.codes[1], n, table, table_capacity) != 0 && status == 0)
            status = contour_status_storage_full;
        // False ends the walk at the first contour that fails.
        return status == 0;
    });
    return 0;
}
