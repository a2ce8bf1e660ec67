// Curve-run tangents, segment geometry, smoothing and conic fitting of digitizations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "glyphlib/conversion/conic_fit.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/curve_run_geometry.h"
#include "glyphlib/conversion/curve_smoothing.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "tests/support/point_list.h"

namespace {

// A digitization with room for capacity points and its six tangent arrays.
struct Work {
    std::vector<int16_t> codes;
    std::vector<float> x, y, tx, ty, v, cx, cy, cl;
    int n = 0;
    int capacity = 0;

    // n is taken from the point list before the vectors grow, so it counts the real points while
    // the arrays are padded with zeros up to room. A room below the point count would cut points
    // off and leave n too large.
    Work(const PointList &p, int room) : n(p.count()), capacity(room)
    {
        codes = p.codes;
        x = p.x;
        y = p.y;
        for (std::vector<float> *a : {&x, &y, &tx, &ty, &v, &cx, &cy, &cl})
            a->resize(static_cast<size_t>(room), 0.0f);
        codes.resize(static_cast<size_t>(room), 0);
    }
    // The views point into this object's own vectors, so results written through them show up in
    // x, y, tx and ty, and resizing a vector afterwards would leave them dangling. The float
    // arrays share one type, so swapping two of them here would still compile.
    CurveArrays arrays()
    {
        using glyphlib::OneBased;
        return {OneBased<int16_t>(codes.data(), capacity), OneBased<float>(x.data(), capacity),
                OneBased<float>(y.data(), capacity),       OneBased<float>(tx.data(), capacity),
                OneBased<float>(ty.data(), capacity),      OneBased<float>(v.data(), capacity),
                OneBased<float>(cx.data(), capacity),      OneBased<float>(cy.data(), capacity),
                OneBased<float>(cl.data(), capacity)};
    }
    // i is a one-based point number, like the ones passed to the geometry routines. Zero would
    // wrap to a huge index.
    float tangent_x(int i) const { return tx[static_cast<size_t>(i - 1)]; }
    float tangent_y(int i) const { return ty[static_cast<size_t>(i - 1)]; }
};

TEST(RunTangents, CornerCurveCorner)
{
    PointList p;
    p.add(12, 0, 0);
    p.add(14, 100, 100);
    p.add(13, 200, 0);
    Work w(p, 10);
    run_tangents(1, 3, 1, 3, w.arrays());
    // The two chords are equally long and run at +45 and -45 degrees, so symmetry makes the
    // tangent at the middle point level.
    EXPECT_NEAR(1.0f, w.tangent_x(2), 1e-5f);
    EXPECT_NEAR(0.0f, w.tangent_y(2), 1e-5f);
    // This is (2, 3) / sqrt(13), about 56.3 degrees: steeper than the 45 degree chord, but short
    // of the 90 degrees that mirroring the level middle tangent about the chord would give.
    EXPECT_NEAR(0.5547f, w.tangent_x(1), 1e-4f);
    EXPECT_NEAR(0.8321f, w.tangent_y(1), 1e-4f);
    EXPECT_NEAR(0.5547f, w.tangent_x(3), 1e-4f);
    EXPECT_NEAR(-0.8321f, w.tangent_y(3), 1e-4f);
    // The kept end tangent of a run that ends at a corner.
    float kx = 0, ky = 0;
    kept_end_tangent(3, w.arrays(), kx, ky);
    EXPECT_NEAR(0.5547f, kx, 1e-4f);
    EXPECT_NEAR(-0.8321f, ky, 1e-4f);
}

TEST(RunTangents, QuarterCircleBetweenTangentPoints)
{
    PointList p;
    p.add(12, 0, 0);
    p.add(15, 100, 0);
    p.add(14, 170.71f, 29.29f);
    p.add(15, 200, 100);
    p.add(13, 200, 200);
    Work w(p, 10);
    // The run covers points 2 to 4 inside a contour of points 1 to 5, so the straight neighbours 1
    // and 5 lie outside the run but are within reach. They fix the end tangents: (1, 0) along the
    // first line and (0, 1) along the last.
    run_tangents(2, 4, 1, 5, w.arrays());
    EXPECT_FLOAT_EQ(1.0f, w.tangent_x(2));
    EXPECT_FLOAT_EQ(0.0f, w.tangent_y(2));
    // Point 3 lies halfway round the arc of radius 100 about (100, 100), where the direction has
    // turned by 45 degrees.
    EXPECT_NEAR(0.7071f, w.tangent_x(3), 1e-3f);
    EXPECT_NEAR(0.7071f, w.tangent_y(3), 1e-3f);
    EXPECT_NEAR(0.0f, w.tangent_x(4), 1e-6f);
    EXPECT_NEAR(1.0f, w.tangent_y(4), 1e-6f);
}

// Yields points + 1 entries. The modulo brings the last angle back to exactly 0, so the closing
// point equals the start bit for bit instead of differing by rounding. No entry is a corner.
PointList circle(int points, float radius, float cx, float cy)
{
    PointList p;
    for (int k = 0; k <= points; ++k) {
        const double a = 2 * 3.14159265358979 * (k % points) / points;
        p.add(k == 0 ? 12 : 14, cx + radius * static_cast<float>(std::cos(a)),
              cy + radius * static_cast<float>(std::sin(a)));
    }
    return p;
}

TEST(RunTangents, ClosedCurveContourUsesTheCyclicSolve)
{
    Work w(circle(8, 300, 500, 500), 20);
    contour_tangents(1, 9, w.arrays());
    for (int i = 1; i <= 9; ++i) {
        // Perpendicular to the radius, counter-clockwise.
        const float rx = w.x[static_cast<size_t>(i - 1)] - 500, ry = w.y[static_cast<size_t>(i - 1)] - 500;
        // Turning the radius (rx, ry) by 90 degrees gives (-ry, rx). At point 1, (800, 500), the
        // radius is (300, 0) and the tangent is (0, 1).
        EXPECT_NEAR(-ry / 300, w.tangent_x(i), 1e-3f) << i;
        EXPECT_NEAR(rx / 300, w.tangent_y(i), 1e-3f) << i;
    }
    // Exact comparison is intended: start and closing point are the same place and must carry one
    // tangent.
    EXPECT_EQ(w.tangent_x(1), w.tangent_x(9));
    EXPECT_EQ(w.tangent_y(1), w.tangent_y(9));
}

TEST(SegmentGeometry, ClassifySegment)
{
    struct Case {
        std::string name;
        float t0x, t0y, t1x, t1y;
        int flag;
    };
    // Scales (1, 0.001) to unit length. The sine against the chord is then about 0.001, not zero,
    // yet the segment must still count as running along the chord.
    const float n = 1.0f / std::sqrt(1.0f + 1e-6f);
    const std::vector<Case> cases = {
        {"clockwise arc", 0.6f, 0.8f, 0.6f, -0.8f, -1},
        {"counter-clockwise arc", 0.6f, -0.8f, 0.6f, 0.8f, 1},
        {"S-shaped", 0.6f, 0.8f, 0.6f, 0.8f, 0},
        {"tangent along the chord", n, 0.001f * n, 0.6f, -0.8f, 0},
        {"tangents across the chord", 0.0f, 1.0f, 0.0f, -1.0f, 0},
    };
    for (const Case &c : cases) {
        float s0 = 0, s1 = 0, d0 = 0, d1 = 0;
        // 9 is none of the expected results -1, 0 and 1, so a call that fails to set the flag is
        // noticed.
        int flag = 9;
        classify_segment(1.0f, 0.0f, c.t0x, c.t0y, c.t1x, c.t1y, s0, s1, d0, d1, flag);
        EXPECT_EQ(c.flag, flag) << c.name;
        // The chord is (1, 0), so a tangent's y is its sine and its x its cosine. s1 is expected
        // as +0.8 although the end tangent's y is -0.8: both sines are positive when the arc bends
        // one way.
        if (c.name == "clockwise arc") {
            EXPECT_FLOAT_EQ(0.8f, s0);
            EXPECT_FLOAT_EQ(0.8f, s1);
            EXPECT_FLOAT_EQ(0.6f, d0);
            EXPECT_FLOAT_EQ(0.6f, d1);
        }
    }
}

TEST(SegmentGeometry, Biarc)
{
    const float h = 0.70710678f;
    float jx = 0, jy = 0, r1 = 0, c1x = 0, c1y = 0, r2 = 0, c2x = 0, c2y = 0;
    int failure = 1;
    // The tangents rise and fall at 45 degrees over a chord of 100, so both arcs lie on one circle
    // of radius 50 / sin 45 = 70.71 about (50, -50). They join at its top, at y = -50 + 70.71 =
    // 20.71. The radii are negative because the arc runs clockwise.
    biarc(0, 0, h, h, 100, 0, h, -h, jx, jy, r1, c1x, c1y, r2, c2x, c2y, failure);
    ASSERT_EQ(0, failure);
    EXPECT_NEAR(-70.71f, r1, 0.01f);
    EXPECT_NEAR(-70.71f, r2, 0.01f);
    EXPECT_NEAR(50.0f, c1x, 0.01f);
    EXPECT_NEAR(-50.0f, c1y, 0.01f);
    EXPECT_NEAR(50.0f, c2x, 0.01f);
    EXPECT_NEAR(-50.0f, c2y, 0.01f);
    EXPECT_NEAR(50.0f, jx, 0.01f);
    EXPECT_NEAR(20.71f, jy, 0.01f);

    struct Refused {
        std::string name;
        float p1x, t0x, t0y, t1x, t1y;
    };
    // The half circle has both tangents square to the chord; the other case has a chord only 0.05
    // long.
    const std::vector<Refused> refused = {
        {"half circle", 100, 0, 1, 0, -1},
        {"zero chord", 0.05f, h, h, h, -h},
    };
    for (const Refused &c : refused) {
        biarc(0, 0, c.t0x, c.t0y, c.p1x, 0, c.t1x, c.t1y, jx, jy, r1, c1x, c1y, r2, c2x, c2y, failure);
        EXPECT_EQ(1, failure) << c.name;
    }
}

TEST(SegmentGeometry, RotateTangentDeadZone)
{
    float tx = 1, ty = 0;
    // Starts at 1 so that the 0 expected below has to come from the call.
    int rotated = 1;
    // z = 0.7 * 0.7 * (u + v) * g stays within 0.01: no rotation.
    rotate_tangent(1, 0.51f, 0.5f, 0.51f, 0.5f, tx, ty, rotated);
    EXPECT_EQ(0, rotated);
    EXPECT_EQ(1.0f, tx);
    rotate_tangent(1, 0.9f, 0.1f, 0.9f, 0.1f, tx, ty, rotated);
    EXPECT_EQ(1, rotated);
    // A rotation must leave the tangent at unit length.
    EXPECT_NEAR(1.0f, tx * tx + ty * ty, 1e-5f);
}

TEST(Smoothing, AnglesAndInsertion)
{
    float d = 0;
    // 3 - (-3) = 6 is more than half a turn, so a full turn comes off: 6 - 6.28318 = -0.28318.
    smoothing_angle_difference(3.0f, -3.0f, d);
    EXPECT_NEAR(-0.28318f, d, 1e-5f);
    smoothing_angle_difference(0.5f, 0.2f, d);
    EXPECT_FLOAT_EQ(0.3f, d);
    float a = 0;
    normalize_angle(4.0f, a);
    // The constant has five decimals on purpose: with the full value of 2 pi the result would
    // differ by about 5e-6, more than this comparison allows.
    EXPECT_FLOAT_EQ(4.0f - 6.28318f, a);

    std::vector<float> x = {1, 2, 3, 0}, y = {1, 2, 3, 0};
    std::vector<int16_t> codes = {12, 13, 13, 0};
    int n = 3, refused = 0;
    const float nx = 9, ny = 8;
    const int16_t nc = 14;
    // The arguments ask for one point after point 1, with three points present and a capacity of
    // 4. A refused call must leave n and the arrays alone, because the next call continues from
    // them.
    insert_points(1, 1, n, 4, &nx, &ny, &nc, x.data(), y.data(), codes.data(), refused);
    EXPECT_EQ(1, refused); // n + m = c
    insert_points(1, 1, n, 5, &nx, &ny, &nc, x.data(), y.data(), codes.data(), refused);
    x.resize(5);
    EXPECT_EQ(0, refused);
    EXPECT_EQ(4, n);
    EXPECT_EQ((std::vector<float>{1, 9, 2, 3}), std::vector<float>(x.begin(), x.begin() + 4));
    EXPECT_EQ((std::vector<int16_t>{12, 14, 13, 13}), codes);

    float px = 0, py = 0;
    int status = 0;
    // The lines are y = x / 2 and y = 180 - 2x, which meet at x = 72, y = 36. That lies beyond the
    // end (60, 60) of the second pair, so the lines are treated as unbounded.
    line_intersection(0, 0, 100, 50, 40, 100, 60, 60, px, py, status);
    EXPECT_EQ(0, status);
    EXPECT_NEAR(72.0f, px, 1e-3f);
    EXPECT_NEAR(36.0f, py, 1e-3f);
    // The first line's two points coincide and give it no direction: -1. The parallel lines below
    // give -3.
    line_intersection(0, 0, 0, 0, 40, 100, 60, 60, px, py, status);
    EXPECT_EQ(-1, status);
    line_intersection(0, 0, 100, 0, 0, 10, 100, 10, px, py, status);
    EXPECT_EQ(-3, status);
}

TEST(Smoothing, HalfCircleGetsItsTopInserted)
{
    PointList p;
    p.add(12, 0, 0);
    p.add(14, 29.29f, 70.71f);
    p.add(14, 170.71f, 70.71f);
    p.add(13, 200, 0);
    Work w(p, 20);
    std::vector<int16_t> table(50, 0);
    contour_table_from_types(w.codes.data(), w.n, table.data(), 50);
    const CurveArrays a = w.arrays();
    int e = 4, first = 1, last = 4;
    // The tangents are computed before the insertion, which receives them in the same arrays. The
    // two curve points sit at equal height on a circle of radius 100 about (100, 0), so the top
    // falls midway between them at x = 100.
    run_tangents(1, e, first, last, a);
    run_insert_extremes(1, e, first, last, a, 1, table.data(), 50, w.n, w.capacity, 30.0f, 2);
    ASSERT_EQ(5, w.n);
    // The new point becomes number 3, inside the run, so the run end and the contour end both move
    // up by one with the point count.
    EXPECT_EQ(5, e);
    EXPECT_EQ(5, last);
    EXPECT_EQ(14, w.codes[2]);
    EXPECT_NEAR(100.0f, w.x[2], 0.01f);
    EXPECT_GT(w.y[2], 70.71f);
}

TEST(Smoothing, SharpSegmentIsSplit)
{
    // End tangents 90 degrees apart (a quarter circle's ends) exceed 0.71 rad.
    PointList p;
    p.add(12, 0, 0);
    p.add(15, 100, 0);
    p.add(14, 170.71f, 29.29f);
    p.add(15, 200, 100);
    p.add(13, 200, 200);
    Work w(p, 20);
    const CurveArrays a = w.arrays();
    int e = 4, last = 5;
    run_tangents(2, e, 1, last, a);
    // Each of the two segments turns by 45 degrees, 0.785 rad, and needs one new point. That takes
    // the count from 5 to 7 and the run end from 4 to 6.
    run_subdivide(2, e, 1, last, a, w.n, w.capacity);
    EXPECT_EQ(7, w.n);
    EXPECT_EQ(6, e);
    // Every part now turns by at most 0.71 rad, and the new points lie on the circle.
    for (int i = 2; i < e; ++i) {
        // Rounding can push the dot product of two unit vectors just above 1, where acos returns
        // NaN; fmin prevents that.
        const float turn = std::acos(std::fmin(1.0f, w.tangent_x(i) * w.tangent_x(i + 1) +
                                                          w.tangent_y(i) * w.tangent_y(i + 1)));
        EXPECT_LE(turn, 0.72f) << i;
        const float dx = w.x[static_cast<size_t>(i - 1)] - 100, dy = w.y[static_cast<size_t>(i - 1)] - 100;
        EXPECT_NEAR(100.0f, std::sqrt(dx * dx + dy * dy), 0.5f) << i;
    }
}

TEST(ConicFit, ConicFromTangents)
{
    float ax = 0, ay = 0, f = 0;
    int kind = 0;
    // The end tangents lie on the lines y = 0 and x = 200, which cross at (200, 0). The quarter
    // circle passes 0.41421, or sqrt(2) - 1, of the way from the chord's midpoint (150, 50) to
    // that crossing.
    conic_from_tangents(100, 0, 200, 100, 1, 0, 0, 1, ax, ay, f, kind);
    EXPECT_EQ(15, kind);
    EXPECT_FLOAT_EQ(200.0f, ax);
    EXPECT_FLOAT_EQ(0.0f, ay);
    EXPECT_NEAR(0.41421f, f, 1e-5f);
    struct Case {
        std::string name;
        float p1x, p1y, t0x, t0y, t1x, t1y;
    };
    // The first two cases have parallel tangents, which never cross; the third starts and ends at
    // the same point.
    const std::vector<Case> straight = {
        {"both (1, 0)", 200, 100, 1, 0, 1, 0},
        {"same side of the chord", 200, 0, 0.6f, 0.8f, 0.6f, 0.8f},
        {"no chord", 100, 0, 1, 0, 0, 1},
    };
    for (const Case &c : straight) {
        conic_from_tangents(100, 0, c.p1x, c.p1y, c.t0x, c.t0y, c.t1x, c.t1y, ax, ay, f, kind);
        EXPECT_EQ(0, kind) << c.name;
    }
}

TEST(ConicFit, SamplesOfAQuarterCircle)
{
    std::vector<float> x, y;
    for (int k = 0; k <= 10; ++k) {
        // Steps of 9 degrees from (100, 0) to (200, 100), so the end tangents passed to the fit,
        // (1, 0) and (0, 1), are exact.
        const double a = 3.14159265358979 / 2 * k / 10;
        x.push_back(100 + 100 * static_cast<float>(std::sin(a)));
        y.push_back(100 - 100 * static_cast<float>(std::cos(a)));
    }
    float ax = 0, ay = 0, f = 0, deviation = 0;
    fit_conic_to_samples(11, x.data(), y.data(), 1, 0, 0, 1, ax, ay, f, deviation);
    EXPECT_NEAR(200.0f, ax, 1e-3f);
    EXPECT_NEAR(0.0f, ay, 1e-3f);
    EXPECT_NEAR(0.41421f, f, 1e-4f);
    EXPECT_LT(deviation, 0.01f);
    // Parallel end tangents: no conic.
    fit_conic_to_samples(11, x.data(), y.data(), 1, 0, 1, 0, ax, ay, f, deviation);
    EXPECT_EQ(1000.0f, deviation);
}

TEST(ConicFit, StraightContourIsOrientedAndKept)
{
    // A counter-clockwise outer square: reversed to clockwise, its Direction word becomes -1.
    PointList p;
    p.polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    Work w(p, 20);
    std::vector<int16_t> table(50, 0);
    int status = 0;
    contour_table_build(w.codes.data(), w.x.data(), w.y.data(), w.n, table.data(), 50, status);
    ASSERT_EQ(1, table[4]);
    std::vector<float> header(100, 0.0f);
    header[7] = static_cast<float>(w.n);
    std::vector<int16_t> oc(20);
    std::vector<float> ox(20), oy(20);
    int m = 0;
    // The scale of 2 doubles the coordinates. Reversal keeps the start in place, so the second
    // corner out is (0, 100) doubled, not (100, 0) doubled.
    tv_to_conics(header.data(), table.data(), 50, 2.0f, w.arrays(), oc.data(), ox.data(), oy.data(), 20, m, 15.0f, 0,
                 status);
    ASSERT_EQ(0, status);
    ASSERT_EQ(5, m);
    EXPECT_EQ(-1, table[4]);
    EXPECT_EQ((std::vector<int16_t>{12, 15, 15, 15, 15}), std::vector<int16_t>(oc.begin(), oc.begin() + 5));
    const std::vector<float> want_x = {0, 0, 200, 200, 0}, want_y = {0, 200, 200, 0, 0};
    EXPECT_EQ(want_x, std::vector<float>(ox.begin(), ox.begin() + 5));
    EXPECT_EQ(want_y, std::vector<float>(oy.begin(), oy.begin() + 5));

    // Without room: 17, nothing past the capacity.
    tv_to_conics(header.data(), table.data(), 50, 1.0f, w.arrays(), oc.data(), ox.data(), oy.data(), 3, m, 15.0f, 2,
                 status);
    EXPECT_EQ(contour_status_storage_full, status);
    EXPECT_EQ(3, m);
}

} // namespace
