// Least-squares cubic fit with re-parametrisation, and the sampling of two curves around an anchor.
#include "glyphlib/conversion/cubic_fit.h"
#include "glyphlib/buffer/char_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "glyphlib/conversion/digitization.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"

using glyphlib::Vec2;

namespace {

// Each pass solves for both legs and then moves the sample parameters; when the passes run out,
// the fit counts as failed.
constexpr int passes = 25;
// A sample's parameter gets at most this many steps + 1 per pass.
constexpr int max_steps = 8;
constexpr float singular = 1e-8f;
constexpr float settled_step = 0.001f;
// Same units as the points, because fit_point_run fits with scale 1.
constexpr float run_tolerance = 15.0f;
constexpr int run_samples = 21;
constexpr int samples_per_curve = 10;
constexpr size_t text_length = 32;

// Shared by all calls and not locked; a successful fit leaves the old text in place.
std::array<char, text_length> failure_text = [] {
    std::array<char, text_length> t{};
    t.fill(' ');
    return t;
}();

void set_failure_text(const char *text)
{
    failure_text.fill(' ');
    for (size_t i = 0; i < text_length && text[i] != '\0'; ++i)
        failure_text[i] = text[i];
}

} // namespace

std::string bezier_failure_text()
{
    return std::string(failure_text.begin(), failure_text.end());
}

// Alternates two steps: with the parameters u fixed, a 2x2 linear system gives the legs of P1 = P0
// + leg1 t0 and P2 = P3 - leg2 t1; with the curve fixed, each inner sample's parameter moves
// towards its nearest curve point. Both tangents must point along the direction of travel.
int bezier(const int &n, const float *x, const float *y, const float *l, const float &t0x, const float &t0y,
           const float &t1x, const float &t1y, const float &scale, const float &tolerance, float &deviation,
           float out_x[4], float out_y[4], int16_t codes[4])
{
    // Set before the first check, so each early return reports failure without further work.
    deviation = fit_failed;
    if (n < 3 || x == nullptr || y == nullptr || l == nullptr)
        return 0;
    // Repeated samples have no chord to step along.
    for (int i = 0; i < n - 1; ++i)
        if (!(l[i] > 0.0f))
            return 0;
    const float p0x = x[0], p0y = y[0], p3x = x[n - 1], p3y = y[n - 1];
    const Vec2 t0{t0x, t0y}, t1{t1x, t1y}, p0{p0x, p0y}, p3{p3x, p3y};
    const float c = dot(t0, t1);
    const float w = cross(t0, t1);
    // Chord-length parameters from 0 to 1; the check above keeps total positive. Chords 1, 1, 2
    // give 0, 0.25, 0.5, 1.
    std::vector<float> u(static_cast<size_t>(n), 0.0f);
    for (int i = 1; i < n; ++i)
        u[static_cast<size_t>(i)] = u[static_cast<size_t>(i - 1)] + l[i - 1];
    const float total = u[static_cast<size_t>(n - 1)];
    for (int i = 1; i < n; ++i)
        u[static_cast<size_t>(i)] /= total;

    for (int pass = 0; pass < passes; ++pass) {
        // Normal equations of the squared distance, divided by 9: a11..a22 belong to the legs, r1
        // and r2 to the samples, and q1..q4 to the share of the fixed ends P0 and P3.
        float a11 = 0, a12 = 0, a21 = 0, a22 = 0, r1 = 0, r2 = 0, q1 = 0, q2 = 0, q3 = 0, q4 = 0;
        for (int i = 1; i < n - 1; ++i) {
            const float t = u[static_cast<size_t>(i)];
            const float s = 1.0f - t;
            const float b = s * t;
            a11 += s * s * b * b;
            a12 -= b * b * b * c;
            a21 += b * b * b * c;
            a22 -= t * t * b * b;
            r1 += dot(t0, Vec2{x[i], y[i]}) * b * s;
            r2 += dot(t1, Vec2{x[i], y[i]}) * b * t;
            q1 += (s / 3 + t) * b * s * s * s;
            q3 += (s / 3 + t) * b * b * s;
            q2 += (t / 3 + s) * b * b * t;
            q4 += (t / 3 + s) * b * t * t * t;
        }
        const float det = a11 * a22 - a12 * a21;
        // One inner sample with parallel tangents ends here: at t = 0.5, a11 * a22 and a12 * a21
        // are both -0.000244, so det is 0.
        if (std::fabs(det) < singular) {
            set_failure_text(" dETERMINAT(a) -> 0  IN bezier");
            return 0;
        }
        const float s1 = r1 / 3 - dot(t0, p0) * q1 - dot(t0, p3) * q2;
        const float s2 = r2 / 3 - dot(t1, p0) * q3 - dot(t1, p3) * q4;
        const float leg1 = (a22 * s1 - a12 * s2) / det;
        const float leg2 = (a11 * s2 - a21 * s1) / det;
        // A negative leg would put a control point behind its end, against the tangent. A leg of
        // zero passes.
        if (leg1 < 0.0f || leg2 < 0.0f) {
            set_failure_text(" nEGATIVE LEG IN bezier");
            return 0;
        }
        if (w != 0.0f) {
            const float dx = p3x - p0x, dy = p3y - p0y;
            // l1 and l2 are the legs at which the two tangent lines meet. The fit is refused when
            // both legs reach that point. With P0 (0, 0), P3 (2, 1), t0 (1, 0), t1 (0, 1) they are
            // 2 and 1: legs 2.5 and 1.2 fail, 2.5 and 0.8 pass.
            const float l1 = (t1y * dx - t1x * dy) / w;
            const float l2 = (t0x * dy - t0y * dx) / w;
            if (0.0f <= l1 && l1 <= leg1 && 0.0f <= l2 && l2 <= leg2) {
                set_failure_text(" cROSSING LEGS IN bezier");
                return 0;
            }
        }
        const float p1x = p0x + leg1 * t0x, p1y = p0y + leg1 * t0y;
        const float p2x = p3x - leg2 * t1x, p2y = p3y - leg2 * t1y;
        float worst = 0.0f;
        bool settled = true;
        // New parameters are collected apart, so the steps below use the neighbours' values from
        // the start of the pass.
        std::vector<float> next = u;
        for (int i = 1; i < n - 1; ++i) {
            float t = u[static_cast<size_t>(i)];
            float previous = 0.0f;
            for (int k = 0;; ++k) {
                float normal = 0.0f, tangential = 0.0f;
                cubic_residual(p0x, p1x, p2x, p3x, p0y, p1y, p2y, p3y, x[i], y[i], t, normal, tangential);
                // Turns the distance along the curve into a parameter step, using the spacing to
                // the neighbour on that side: a distance of 2 on a chord of 10 spanning 0.05 gives
                // 0.01.
                float step = 0.0f;
                if (tangential < 0.0f)
                    step = (u[static_cast<size_t>(i)] - u[static_cast<size_t>(i - 1)]) * tangential / l[i - 1];
                else if (tangential > 0.0f)
                    step = (u[static_cast<size_t>(i + 1)] - u[static_cast<size_t>(i)]) * tangential / l[i];
                // A step against the reference sign means overshoot: it is halved, and the next
                // step sets a new reference.
                if (previous == 0.0f) {
                    previous = step;
                } else if ((step > 0.0f) != (previous > 0.0f)) {
                    step /= 2;
                    previous = 0.0f;
                }
                if (k > max_steps) {
                    set_failure_text(" nO CONVERGENCE IN bezier");
                    return 0;
                }
                t += step;
                // Written as a negated range test so that a NaN parameter fails as well.
                if (!(t > 0.0f && t < 1.0f)) {
                    set_failure_text(" t OUTSIDE UNIT RANGE IN bezier");
                    return 0;
                }
                worst = std::max(worst, std::fabs(normal));
                // A tiny step is enough to stop, even if the normal distance is above tolerance,
                // so a successful fit can report a deviation larger than tolerance.
                if (std::fabs(step) <= settled_step || std::fabs(normal) <= tolerance)
                    break;
                settled = false;
            }
            next[static_cast<size_t>(i)] = t;
        }
        u = next;
        // Settled means that every inner sample stopped at its first step, so worst was measured
        // on the very curve written out below.
        if (settled) {
            deviation = worst;
            out_x[1] = scale * p1x;
            out_y[1] = scale * p1y;
            out_x[2] = scale * p2x;
            out_y[2] = scale * p2y;
            out_x[3] = scale * p3x;
            out_y[3] = scale * p3y;
            codes[1] = RWB_CONTROL;
            codes[2] = RWB_CONTROL;
            codes[3] = RWB_SOFT_ANCHOR;
            return 0;
        }
    }
    // Reached when no pass settled: deviation is still fit_failed and the failure text is not
    // updated.
    return 0;
}

// Samples both cubics at ten steps each and fits one cubic to the 21 points, keeping the outer
// ends and their tangent directions. Neighbouring samples that coincide make bezier refuse the
// run.
int fit_point_run(const float x[7], const float y[7], float cx[3], float cy[3], int &failed)
{
    failed = 1;
    auto unit = [](float dx, float dy, float &ux, float &uy) {
        const float len = std::sqrt(dx * dx + dy * dy);
        if (!(len > 0.0f))
            return false;
        ux = dx / len;
        uy = dy / len;
        return true;
    };
    float t0x = 0, t0y = 0, t1x = 0, t1y = 0;
    // A control point lying on its end anchor gives no direction, so the next control point is
    // used instead.
    const bool p1_on_p0 = x[1] == x[0] && y[1] == y[0];
    const bool p6_on_p5 = x[6] == x[5] && y[6] == y[5];
    // A vanishing end tangent gives no direction to fit along.
    if (!unit(p1_on_p0 ? x[2] - x[0] : x[1] - x[0], p1_on_p0 ? y[2] - y[0] : y[1] - y[0], t0x, t0y) ||
        !unit(p6_on_p5 ? x[6] - x[4] : x[6] - x[5], p6_on_p5 ? y[6] - y[4] : y[6] - y[5], t1x, t1y))
        return 0;
    std::array<float, run_samples> dx{}, dy{};
    dx[0] = x[0];
    dy[0] = y[0];
    // The anchors are copied exactly; the shared one, at index 10, is taken once, so no chord of
    // zero length arises there.
    dx[samples_per_curve] = x[3];
    dy[samples_per_curve] = y[3];
    dx[2 * samples_per_curve] = x[6];
    dy[2 * samples_per_curve] = y[6];
    for (int k = 1; k < samples_per_curve; ++k) {
        const float t = 0.1f * static_cast<float>(k);
        bezier_point(x, y, 1, t, dx[static_cast<size_t>(k)], dy[static_cast<size_t>(k)]);
        bezier_point(x, y, 4, t, dx[static_cast<size_t>(samples_per_curve + k)],
                     dy[static_cast<size_t>(samples_per_curve + k)]);
    }
    std::array<float, run_samples - 1> l{};
    for (size_t i = 0; i + 1 < run_samples; ++i)
        l[i] = std::hypot(dx[i + 1] - dx[i], dy[i + 1] - dy[i]);
    float deviation = 0.0f;
    float ox[4] = {}, oy[4] = {};
    int16_t codes[4] = {};
    (void)bezier(run_samples, dx.data(), dy.data(), l.data(), t0x, t0y, t1x, t1y, 1.0f, run_tolerance, deviation,
                 ox, oy, codes);
    failed = deviation > fit_failed - 1.0f ? 1 : 0;
    if (failed == 0) {
        for (int k = 0; k < 3; ++k) {
            cx[k] = ox[k + 1];
            cy[k] = oy[k + 1];
        }
    }
    return 0;
}
