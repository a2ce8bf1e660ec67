// Curve-run tangents (chord-length spline, cyclic solve, balancing) and segment geometry.
#include "glyphlib/conversion/curve_run_geometry.h"
#include "glyphlib/buffer/char_buffer.h"

#include <cmath>
#include <vector>

#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"

using glyphlib::Vec2;

namespace {

// Chords shorter than this get weight 1 instead of their inverse length.
constexpr float short_chord = 0.1f;
// A free end of the spline: the natural end condition normalised (T(s) + 0.5 T(s+1) = 1.5 C(s)).
constexpr float free_end_coefficient = 0.5f;
constexpr float free_end_rhs = 1.5f;
// classify_segment: a tangent within this sine of the chord lies along it; a cosine below this
// means the tangent is more than about 84 degrees off the chord.
constexpr float min_sine = 0.0015f;
constexpr float min_cosine = 0.1f;
// rotate_tangent's damping and dead zone.
constexpr float rotate_damping = 0.7f;
constexpr float rotate_dead_zone = 0.01f;

// A zero vector comes back unchanged instead of being divided by zero.
Vec2 unit(Vec2 v)
{
    const float len = v.length();
    return len > 0.0f ? v / len : v;
}

Vec2 point(const CurveArrays &a, int i)
{
    return {a.x[i], a.y[i]};
}

Vec2 tangent(const CurveArrays &a, int i)
{
    return {a.tx[i], a.ty[i]};
}

void set_tangent(const CurveArrays &a, int i, Vec2 t)
{
    a.tx[i] = t.x;
    a.ty[i] = t.y;
}

Vec2 chord_dir(const CurveArrays &a, int i)
{
    return {a.cx[i], a.cy[i]};
}

// Inverse chord length, so short chords pull harder on the tangents. The cut-off bounds this and
// avoids division by zero: a chord of 0.2 weighs 5, one of 0.05 weighs 1 and not 20.
float weight(const CurveArrays &a, int i)
{
    return a.cl[i] > short_chord ? 1.0f / a.cl[i] : 1.0f;
}

bool is_contour_last(const CurveArrays &a, int e, int last)
{
    // The test e == last comes first so that codes is not read past the contour range.
    return e == last || a.codes[e + 1] < RWB_ANCHOR;
}

Vec2 direction_between(Vec2 p, Vec2 q)
{
    float len = 0.0f, ux = 1.0f, uy = 0.0f;
    unit_direction(p.x, p.y, q.x, q.y, len, ux, uy);
    return {ux, uy};
}

// Thomas algorithm on one tridiagonal system; sub[0] and super[n-1] are not used.
std::vector<float> solve_tridiagonal(const std::vector<float> &sub, const std::vector<float> &diag,
                                     const std::vector<float> &super, std::vector<float> rhs)
{
    // There is no pivoting, so the pivots b must stay away from zero. The systems built in
    // closed_run_tangents ensure this: each diagonal is twice the sum of its two neighbour
    // weights.
    const size_t n = diag.size();
    std::vector<float> c(n, 0.0f);
    float b = diag[0];
    c[0] = super[0] / b;
    rhs[0] /= b;
    for (size_t i = 1; i < n; ++i) {
        b = diag[i] - sub[i] * c[i - 1];
        c[i] = super[i] / b;
        rhs[i] = (rhs[i] - sub[i] * rhs[i - 1]) / b;
    }
    for (size_t i = n - 1; i-- > 0;)
        rhs[i] -= c[i] * rhs[i + 1];
    return rhs;
}

// The cyclic system (sub[0] couples to the last unknown, super[n-1] to the first), by
// Sherman-Morrison around the plain tridiagonal solve.
std::vector<float> solve_cyclic(const std::vector<float> &sub, const std::vector<float> &diag,
                                const std::vector<float> &super, const std::vector<float> &rhs)
{
    const size_t n = diag.size();
    // With one unknown, both neighbours are the unknown itself, so all three coefficients add up.
    // With two, the previous and the next neighbour are the same one, so sub and super add up.
    if (n == 1)
        return {rhs[0] / (diag[0] + sub[0] + super[0])};
    if (n == 2) {
        const float a00 = diag[0], a01 = sub[0] + super[0];
        const float a10 = sub[1] + super[1], a11 = diag[1];
        const float det = a00 * a11 - a01 * a10;
        return {(rhs[0] * a11 - a01 * rhs[1]) / det, (a00 * rhs[1] - a10 * rhs[0]) / det};
    }
    // The matrix is split into a tridiagonal part plus the product of u = (gamma, 0, ..., alpha)
    // and v = (1, 0, ..., beta / gamma), which restores the two corner entries. With gamma =
    // -diag[0] the first pivot doubles instead of cancelling.
    const float gamma = -diag[0];
    const float alpha = super[n - 1];
    const float beta = sub[0];
    std::vector<float> d = diag;
    d[0] -= gamma;
    d[n - 1] -= alpha * beta / gamma;
    std::vector<float> x = solve_tridiagonal(sub, d, super, rhs);
    std::vector<float> u(n, 0.0f);
    u[0] = gamma;
    u[n - 1] = alpha;
    const std::vector<float> z = solve_tridiagonal(sub, d, super, u);
    const float fact = (x[0] + beta * x[n - 1] / gamma) / (1.0f + z[0] + beta * z[n - 1] / gamma);
    for (size_t i = 0; i < n; ++i)
        x[i] -= fact * z[i];
    return x;
}

// One balancing sweep over points p with tangents t; the kept end tangent, when given, stands in for
// the last tangent as the next segment's end. Returns the corrected tangents.
std::vector<Vec2> balance_sweep(const std::vector<Vec2> &p, const std::vector<Vec2> &t, const Vec2 *kept)
{
    // Walks the segments in order, holding the previous segment's sines (a0, a1) and turn (flag_p)
    // against those of the current one (b0, b1, flag). Each corrected tangent feeds the next step,
    // so the result depends on the direction of the walk; balance_run_tangents evens this out with
    // a second sweep. Needs at least two points.
    const size_t n = p.size();
    std::vector<Vec2> f = t;
    Vec2 tc = t[1];
    float a0 = 0, a1 = 0, d0 = 0, d1 = 0;
    int flag_p = 0;
    Vec2 c = direction_between(p[0], p[1]);
    classify_segment(c.x, c.y, t[0].x, t[0].y, tc.x, tc.y, a0, a1, d0, d1, flag_p);
    for (size_t i = 1; i + 1 < n; ++i) {
        Vec2 tn = (i + 1 == n - 1 && kept != nullptr) ? *kept : t[i + 1];
        c = direction_between(p[i], p[i + 1]);
        float b0 = 0, b1 = 0;
        int flag = 0;
        classify_segment(c.x, c.y, tc.x, tc.y, tn.x, tn.y, b0, b1, d0, d1, flag);
        if (flag_p != 0) {
            // A turning segment followed by one without a clear turn: the latter becomes straight,
            // with both its tangents on the chord. For opposite turns nothing is changed.
            if (flag == 0) {
                tc = c;
                tn = c;
                f[i] = c;
                f[i + 1] = c;
            } else if (flag == flag_p) {
                int rotated = 0;
                rotate_tangent(flag_p, a0, a1, b0, b1, tc.x, tc.y, rotated);
                // The rotation changed this segment's start tangent, so its sines and turn are
                // measured again before they serve as the previous segment's values.
                if (rotated != 0)
                    classify_segment(c.x, c.y, tc.x, tc.y, tn.x, tn.y, b0, b1, d0, d1, flag);
                f[i] = tc;
            }
        }
        flag_p = flag;
        a0 = b0;
        a1 = b1;
        tc = tn;
    }
    f[n - 1] = tc;
    return f;
}

} // namespace

// Reads the end tangent that run_tangents and balance_run_tangents store in the last two v slots
// of a run. It is needed because tx, ty at a corner are overwritten when the next run starts
// there. The run must have at least three points, or e - 2 lies before its start.
void kept_end_tangent(const int &e, const CurveArrays &a, float &tx, float &ty)
{
    tx = a.v[e - 2];
    ty = a.v[e - 1];
}

// Chord i goes from point i to i + 1 and is stored at i. A tangent point at either end adds the
// neighbouring chord outside the run, since run_tangents takes the end tangent from it.
void run_chords(const int &s, const int &e, const int &first, const int &last, const CurveArrays &a)
{
    int i = s;
    if (a.codes[s] == RWB_SOFT_ANCHOR && s > first)
        i = s - 1;
    int end = e;
    bool extended = false;
    while (true) {
        int j = i + 1;
        if (i == end) {
            if (a.codes[e] != RWB_SOFT_ANCHOR || extended)
                break;
            // The chord after a tangent point: the straight segment its tangent follows.
            j = is_contour_last(a, e, last) ? first + 1 : e + 1;
            end = j;
            extended = true;
        }
        const Vec2 d = point(a, j) - point(a, i);
        const float len = d.length();
        a.cl[i] = len;
        // A chord of zero length gets the direction (1, 0), so that the division is avoided.
        a.cx[i] = len > 0.0f ? d.x / len : 1.0f;
        a.cy[i] = len > 0.0f ? d.y / len : 0.0f;
        if (extended)
            break;
        i = j;
    }
}

// Solves the spline tangents in place: v holds the elimination coefficients, and tx, ty first the
// right-hand sides, then the unit tangents. Runs of fewer than three points are left untouched.
void run_tangents(const int &s, const int &e, const int &first, const int &last, const CurveArrays &a)
{
    if (e - s < 2)
        return;
    // The coordinates must match exactly; a start point and a curve point at the same place make
    // the run one smooth loop.
    const bool whole_closed =
        a.codes[e] == RWB_CONTROL && a.codes[s] == RWB_START && a.x[e] == a.x[s] && a.y[e] == a.y[s];
    if (whole_closed) {
        closed_run_tangents(s, e, a);
    } else {
        run_chords(s, e, first, last, a);
        int start = s + 1;
        const int16_t start_code = a.codes[s];
        // A tangent point fixes the start to the direction of the incoming chord. A zero in v
        // marks the tangent as known, and start = s + 1 keeps the back substitution from changing
        // it.
        if (start_code == RWB_SOFT_ANCHOR && s > first) {
            set_tangent(a, s, chord_dir(a, s - 1));
            a.v[s] = 0.0f;
        } else if (start_code == RWB_CONTROL) {
            // The tangent already stored at s is used as given.
            a.v[s] = 0.0f;
        } else {
            a.v[s] = free_end_coefficient;
            set_tangent(a, s, {free_end_rhs * a.cx[s], free_end_rhs * a.cy[s]});
            start = s;
        }
        for (int i = s + 1; i <= e - 1; ++i) {
            // Row i reads w0 T(i-1) + 2 (w0 + w1) T(i) + w1 T(i+1) = 3 (w0 C(i-1) + w1 C(i)), with
            // the previous row eliminated. With equal weights of 1 after a free start, m = 1 / (4
            // - 0.5) = 0.286.
            const float w0 = weight(a, i - 1);
            const float w1 = weight(a, i);
            const float m = 1.0f / (2.0f * (w0 + w1) - a.v[i - 1] * w0);
            a.v[i] = m * w1;
            a.tx[i] = (3.0f * w0 * a.cx[i - 1] + 3.0f * w1 * a.cx[i] - w0 * a.tx[i - 1]) * m;
            a.ty[i] = (3.0f * w0 * a.cy[i - 1] + 3.0f * w1 * a.cy[i] - w0 * a.ty[i - 1]) * m;
        }
        int from = e - 1;
        const int16_t end_code = a.codes[e];
        const bool continues = end_code == RWB_CONTROL && !is_contour_last(a, e, last) && a.codes[e + 1] > RWB_START;
        // The end tangent is known, either from the outgoing chord or as already stored at e, so
        // its share moves to the right-hand side of row e - 1.
        if (end_code == RWB_SOFT_ANCHOR || continues) {
            if (end_code == RWB_SOFT_ANCHOR)
                set_tangent(a, e, chord_dir(a, e));
            a.tx[e - 1] -= a.v[e - 1] * a.tx[e];
            a.ty[e - 1] -= a.v[e - 1] * a.ty[e];
        } else {
            // The free end condition 0.5 T(e-1) + T(e) = 1.5 C(e-1), doubled and with T(e-1)
            // eliminated.
            const float d = 2.0f - a.v[e - 1];
            a.tx[e] = (3.0f * a.cx[e - 1] - a.tx[e - 1]) / d;
            a.ty[e] = (3.0f * a.cy[e - 1] - a.ty[e - 1]) / d;
            from = e;
        }
        for (int j = from; j >= start; --j) {
            // The substitution needs the tangent at its solved length, so u is read before the
            // unit vector replaces it.
            const Vec2 u = tangent(a, j);
            set_tangent(a, j, unit(u));
            if (j != start) {
                a.tx[j - 1] -= a.v[j - 1] * u.x;
                a.ty[j - 1] -= a.v[j - 1] * u.y;
            }
        }
        // Kept for the balancing below, which reads it through kept_end_tangent.
        if (end_code == RWB_ANCHOR) {
            a.v[e - 2] = a.tx[e];
            a.v[e - 1] = a.ty[e];
        }
    }
    balance_run_tangents(s, e, a);
    // The closed branch has not filled the chords yet, so this call is needed there.
    run_chords(s, e, first, last, a);
    // On a contour closing at a corner, the last point takes the start tangent; the run's own end
    // tangent stays available in v.
    if (a.codes[e] == RWB_ANCHOR && is_contour_last(a, e, last) && a.x[e] == a.x[s] && a.y[e] == a.y[s])
        set_tangent(a, e, tangent(a, first));
}

void closed_run_tangents(const int &s, const int &e, const CurveArrays &a)
{
    // Point e repeats s, so there are n unknowns and the indices wrap: with n = 4, row 0 uses
    // chord 3 as its previous chord. Point e gets a copy of the solution at s.
    const int n = e - s;
    if (n < 1)
        return;
    std::vector<float> len(static_cast<size_t>(n)), ux(static_cast<size_t>(n)), uy(static_cast<size_t>(n)),
        w(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<size_t>(k);
        unit_direction(a.x[s + k], a.y[s + k], a.x[s + k + 1], a.y[s + k + 1], len[i], ux[i], uy[i]);
        w[i] = len[i] > short_chord ? 1.0f / len[i] : 1.0f;
    }
    std::vector<float> sub(static_cast<size_t>(n)), diag(static_cast<size_t>(n)), super(static_cast<size_t>(n)),
        rx(static_cast<size_t>(n)), ry(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<size_t>(k);
        const auto p = static_cast<size_t>((k + n - 1) % n);
        sub[i] = w[p];
        diag[i] = 2.0f * (w[p] + w[i]);
        super[i] = w[i];
        rx[i] = 3.0f * (w[p] * ux[p] + w[i] * ux[i]);
        ry[i] = 3.0f * (w[p] * uy[p] + w[i] * uy[i]);
    }
    const std::vector<float> tx = solve_cyclic(sub, diag, super, rx);
    const std::vector<float> ty = solve_cyclic(sub, diag, super, ry);
    for (int k = 0; k < n; ++k)
        set_tangent(a, s + k, {tx[static_cast<size_t>(k)], ty[static_cast<size_t>(k)]});
    set_tangent(a, e, tangent(a, s));
    for (int k = s; k <= e; ++k)
        set_tangent(a, k, unit(tangent(a, k)));
}

void balance_run_tangents(const int &s, const int &e, const CurveArrays &a)
{
    // Sweeps the run once forwards and once backwards and averages the two, so that neither
    // direction is favoured. For the backward sweep the points are reversed and the tangents
    // negated.
    const int n = e - s + 1;
    if (n < 2)
        return;
    std::vector<Vec2> p(static_cast<size_t>(n)), t(static_cast<size_t>(n)), rp(static_cast<size_t>(n)),
        rt(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<size_t>(k);
        p[i] = point(a, s + k);
        t[i] = tangent(a, s + k);
        rp[i] = point(a, e - k);
        rt[i] = {-a.tx[e - k], -a.ty[e - k]};
    }
    Vec2 kept{};
    const bool use_kept = a.codes[e] == RWB_ANCHOR;
    if (use_kept)
        kept_end_tangent(e, a, kept.x, kept.y);
    const std::vector<Vec2> forward = balance_sweep(p, t, use_kept ? &kept : nullptr);
    const std::vector<Vec2> backward = balance_sweep(rp, rt, nullptr);
    for (int k = 0; k < n; ++k) {
        const Vec2 f = forward[static_cast<size_t>(k)];
        const Vec2 b = backward[static_cast<size_t>(n - 1 - k)];
        // The backward tangents point the other way, so subtracting them adds the two directions.
        // If they cancel out, (0, 1) is used.
        const Vec2 sum = f - b;
        const float len = sum.length();
        set_tangent(a, s + k, len > 0.0f ? sum / len : Vec2{0.0f, 1.0f});
    }
    // Replaces the stored end tangent with the balanced one.
    if (a.codes[e] != RWB_CONTROL && e - s >= 2) {
        a.v[e - 2] = a.tx[e];
        a.v[e - 1] = a.ty[e];
    }
}

void contour_tangents(const int &first, const int &last, const CurveArrays &a)
{
    if (first >= last)
        return;
    // Runs are cut at every point that is not a curve point, and neighbouring runs share that
    // point. A run of one segment is straight and gets no tangents here.
    int s = first;
    while (true) {
        int b = s + 1;
        while (b < last && a.codes[b] == RWB_CONTROL)
            ++b;
        if (b - s > 1)
            run_tangents(s, b, first, last, a);
        s = b;
        if (b >= last)
            break;
    }
    // The final pass also covers the straight segments, which no run has filled.
    run_chords(first, last, first, last, a);
}

void classify_segment(const float &cx, const float &cy, const float &t0x, const float &t0y, const float &t1x,
                      const float &t1y, float &s0, float &s1, float &d0, float &d1, int &flag)
{
    // Example: chord (1, 0), tangents (0.8, -0.6) and (0.8, 0.6) give sines -0.6 and 0.6, hence
    // flag 1, s0 = s1 = 0.6 and d0 = d1 = 0.8. Tangents on the same side of the chord mean an S
    // shape: flag is 0 and the sines keep their signs.
    const Vec2 c{cx, cy}, t0{t0x, t0y}, t1{t1x, t1y};
    s0 = cross(c, t0);
    s1 = cross(c, t1);
    d0 = 0.0f;
    d1 = 0.0f;
    if (s0 * s1 > 0.0f) {
        flag = 0;
        return;
    }
    flag = s0 > 0.0f ? -1 : 1;
    s0 = std::fabs(s0);
    s1 = std::fabs(s1);
    if (s0 < min_sine || s1 < min_sine) {
        flag = 0;
        return;
    }
    d0 = dot(c, t0);
    d1 = dot(c, t1);
    if (d0 < min_cosine || d1 < min_cosine)
        flag = 0;
}

void rotate_tangent(const int &flag, const float &a0, const float &a1, const float &b0, const float &b1, float &tx,
                    float &ty, int &rotated)
{
    rotated = 0;
    // u and v measure how uneven the segments before and after the point are. Multiplying by g
    // again in z cancels the sign of flag, so the same tests serve both turns.
    const float g = rotate_damping * static_cast<float>(flag);
    const float u = (a0 - a1) * g;
    const float v = (b0 - b1) * g;
    const float w = rotate_damping * (u + v);
    const float z = w * g;
    float r = 0.0f;
    if (z >= 0.0f) {
        if (z < rotate_dead_zone)
            return;
        // Limits the mean w by one side's own value. With flag 1 and both differences 0.2, u = v =
        // 0.14 and w = 0.196; z = 0.137 exceeds v * g = 0.098, so r = 0.14, a turn of about 8
        // degrees.
        r = z <= v * g ? w : v;
    } else {
        if (z > -rotate_dead_zone)
            return;
        r = u * g <= z ? w : u;
    }
    const float k = std::sqrt(std::fmax(0.0f, 1.0f - r * r));
    // ty needs the old tx, which the next line overwrites.
    const float x0 = tx;
    tx = x0 * k - ty * r;
    ty = ty * k + x0 * r;
    rotated = 1;
}

void biarc(const float &p0x, const float &p0y, const float &t0x, const float &t0y, const float &p1x,
           const float &p1y, const float &t1x, const float &t1y, float &jx, float &jy, float &r1, float &c1x,
           float &c1y, float &r2, float &c2x, float &c2y, int &failure)
{
    // Stays 1 on every early return, and the other outputs are then not written, so callers must
    // test it first.
    failure = 1;
    float length = 0.0f, cx = 1.0f, cy = 0.0f;
    unit_direction(p0x, p0y, p1x, p1y, length, cx, cy);
    float s0 = 0, s1 = 0, d0 = 0, d1 = 0;
    int flag = 0;
    classify_segment(cx, cy, t0x, t0y, t1x, t1y, s0, s1, d0, d1, flag);
    if (flag == 0)
        return;
    // q1 and q2 share out the chord length between the two arcs, whose common tangent at the join
    // is parallel to the chord. A zero share would give a radius of zero and is refused.
    const float d = s0 * (1.0f - d1) + s1 * (1.0f - d0);
    if (d == 0.0f)
        return;
    const float q2 = (1.0f - d0) * length * s1 / d;
    if (q2 == 0.0f)
        return;
    const float q1 = length - q2;
    if (q1 == 0.0f)
        return;
    // Radii carry the sign of the turn. For P0 (0, 0), P1 (2, 0) and tangents (0.8, -0.6), (0.8,
    // 0.6), q1 = q2 = 1, both radii are 1.667, both centres (1, 1.333), and the join is (1,
    // -0.333).
    r1 = static_cast<float>(flag) * q1 / s0;
    r2 = static_cast<float>(flag) * q2 / s1;
    c1x = p0x - r1 * t0y;
    c1y = p0y + r1 * t0x;
    c2x = p1x - r2 * t1y;
    c2y = p1y + r2 * t1x;
    jx = c1x + r1 * cy;
    jy = c1y - r1 * cx;
    failure = 0;
}
