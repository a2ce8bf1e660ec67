// The Torvek-to-Bezier pipeline, the tangent report and soft anchor detection on character buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/conversion/conic_fit.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/digitization.h"
#include "glyphlib/conversion/quadratic_conversion.h"
#include "glyphlib/conversion/soft_anchors.h"
#include "glyphlib/conversion/tangent_report.h"
#include "glyphlib/conversion/torvek_to_bezier.h"

namespace {

BufferPtr tv_buffer(const std::vector<TestPoint> &points, double width, double lsb)
{
    BufferPtr b = make_buffer(points, width, lsb);
    rwb_set_outline_kind(b.get(), RWB_KIND_TV);
    return b;
}

std::vector<TestPoint> circle_digitization(int n, float r, float cx, float cy)
{
    std::vector<TestPoint> pts;
    for (int k = 0; k <= n; ++k) {
        const double a = 2 * 3.14159265358979 * (k % n) / n;
        pts.push_back({static_cast<int16_t>(k == 0 ? 12 : 14), cx + r * static_cast<float>(std::cos(a)),
                       cy + r * static_cast<float>(std::sin(a))});
    }
    return pts;
}

// Smallest distance from (px, py) to the cubic outline of the buffer (sampled densely).
float distance_to_outline(const std::vector<TestPoint> &out, float px, float py)
{
    float best = 1e30f;
    auto consider = [&](float x, float y) { best = std::min(best, std::hypot(x - px, y - py)); };
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i + 1].code == 12)
            continue;
        if (out[i + 1].code == 14 && i + 3 < out.size()) {
            const std::vector<float> x = {out[i].x, out[i + 1].x, out[i + 2].x, out[i + 3].x};
            const std::vector<float> y = {out[i].y, out[i + 1].y, out[i + 2].y, out[i + 3].y};
            for (int k = 0; k <= 400; ++k) {
                float bx = 0, by = 0;
                bezier_point(x.data(), y.data(), 1, static_cast<float>(k) / 400, bx, by);
                consider(bx, by);
            }
            i += 2;
        } else {
            for (int k = 0; k <= 400; ++k) {
                const float t = static_cast<float>(k) / 400;
                consider(out[i].x + t * (out[i + 1].x - out[i].x), out[i].y + t * (out[i + 1].y - out[i].y));
            }
        }
    }
    return best;
}

void expect_cubic_codes(const std::vector<TestPoint> &out)
{
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(12, out.front().code);
    size_t run = 0;
    for (size_t i = 1; i < out.size(); ++i) {
        EXPECT_TRUE(out[i].code == 12 || out[i].code == 13 || out[i].code == 14) << i;
        if (out[i].code == 14) {
            ++run;
        } else {
            EXPECT_TRUE(run == 0 || run == 2) << "controls in pairs, before " << i;
            run = 0;
        }
    }
}

TEST(TorvekToBezier, PolygonComesBackReversed)
{
    // Counter-clockwise outer contour: an outer contour runs clockwise in the result.
    BufferPtr b = tv_buffer(polygon({{100, 0}, {500, 0}, {500, 400}, {100, 400}}), 600, 100);
    ASSERT_EQ(0, rwb_tv_to_be(b.get(), 1000));
    EXPECT_EQ(static_cast<int>(RWB_KIND_BE), rwb_outline_kind(b.get()));
    const std::vector<TestPoint> want = {
        {12, 100, 0}, {13, 100, 400}, {13, 500, 400}, {13, 500, 0}, {13, 100, 0}};
    const std::vector<TestPoint> got = points_of(b.get());
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].code, got[i].code) << i;
        EXPECT_NEAR(want[i].x, got[i].x, 1e-3f) << i;
        EXPECT_NEAR(want[i].y, got[i].y, 1e-3f) << i;
    }
    EXPECT_EQ(5.0f, b->header[RWB_H_NUMDIGS]);
    EXPECT_NEAR(600.0f, b->header[RWB_H_TWIDTH], 1e-3f);
    // Header and table brought up to date by the caller describe the new points.
    ASSERT_EQ(0, rwb_update_header(b.get(), 0, 1));
    EXPECT_EQ(1, rwb_num_contours(b.get()));
}

TEST(TorvekToBezier, CircleOfCurvePoints)
{
    const std::vector<TestPoint> in = circle_digitization(8, 300, 400, 350);
    BufferPtr b = tv_buffer(in, 800, 100);
    ASSERT_EQ(0, rwb_tv_to_be(b.get(), 1000));
    const std::vector<TestPoint> out = points_of(b.get());
    expect_cubic_codes(out);
    EXPECT_GE(std::count_if(out.begin(), out.end(), [](const TestPoint &p) { return p.code == 14; }), 8);
    EXPECT_EQ(out.front().x, out.back().x);
    EXPECT_EQ(out.front().y, out.back().y);
    for (const TestPoint &p : in)
        EXPECT_LT(distance_to_outline(out, p.x, p.y), 2.0f) << p;
    // Metrics are whole numbers in the working frame (15000 / 1000 = 15 times the font's units).
    for (int i : {RWB_H_TWIDTH, RWB_H_LSB, RWB_H_CWIDTH, RWB_H_RSB}) {
        const float v = b->header[static_cast<size_t>(i)] * 15.0f;
        EXPECT_NEAR(std::round(v), v, 0.01f) << i;
    }
    const float lsb = b->header[RWB_H_LSB], cw = b->header[RWB_H_CWIDTH], rsb = b->header[RWB_H_RSB];
    EXPECT_NEAR(b->header[RWB_H_TWIDTH], lsb + cw + rsb, 1e-3f);
}

TEST(TorvekToBezier, CubicToDigitizationAndBack)
{
    // A D shape with a quarter circle of radius 1000: digitized, then fitted again.
    constexpr float k = 552.285f;
    const std::vector<TestPoint> d = {{12, 0, 0},       {13, 1000, 0},    {14, 1000 + k, 0}, {14, 2000, 1000 - k},
                                      {13, 2000, 1000}, {13, 0, 1000},    {13, 0, 0}};
    BufferPtr be = make_buffer(d, 2200, 0);
    std::vector<int16_t> oc(100);
    std::vector<float> ox(100), oy(100);
    int n = 0, status = 0;
    cubic_to_digitization(be->contours.data(), 1.0f, rwb_point_types(be.get()), rwb_x(be.get()), rwb_y(be.get()),
                          oc.data(), ox.data(), oy.data(), 100, n, status);
    ASSERT_EQ(0, status);
    std::vector<TestPoint> digits;
    for (int i = 0; i < n; ++i)
        digits.push_back({oc[static_cast<size_t>(i)], ox[static_cast<size_t>(i)], oy[static_cast<size_t>(i)]});
    BufferPtr tv = tv_buffer(digits, 2200, 0);
    ASSERT_EQ(0, rwb_tv_to_be(tv.get(), 2048));
    const std::vector<TestPoint> out = points_of(tv.get());
    expect_cubic_codes(out);
    // Points along the original quarter circle lie on the new outline.
    for (int s = 0; s <= 20; ++s) {
        const double a = 3.14159265358979 / 2 * s / 20;
        const float px = 1000 + 1000 * static_cast<float>(std::sin(a));
        const float py = 1000 - 1000 * static_cast<float>(std::cos(a));
        EXPECT_LT(distance_to_outline(out, px, py), 3.0f) << s;
    }
}

TEST(TorvekToBezier, IntegerMetricTies)
{
    struct Case {
        float left, right, width;
        float lsb, cwidth, rsb;
    };
    // In a frame of 15000 units nothing is scaled: the working metrics are the buffer's own.
    const std::vector<Case> cases = {
        {100.375f, 900.625f, 1000.0f, 101, 800, 99},   // sum 999: the tie goes to LSB before RSB
        {100.625f, 901.25f, 1001.0f, 100, 801, 100},   // sum 1002: LSB gives way first
        {100.125f, 900.25f, 999.375f, 100, 800, 99},   // sum already 999
    };
    for (const Case &c : cases) {
        BufferPtr b = tv_buffer(polygon({{c.left, 0}, {c.right, 0}, {c.right, 500}, {c.left, 500}}), c.width, c.left);
        ASSERT_EQ(0, rwb_tv_to_be(b.get(), 15000));
        EXPECT_EQ(c.lsb, b->header[RWB_H_LSB]) << c.left;
        EXPECT_EQ(c.cwidth, b->header[RWB_H_CWIDTH]) << c.left;
        EXPECT_EQ(c.rsb, b->header[RWB_H_RSB]) << c.left;
        EXPECT_EQ(c.lsb + c.cwidth + c.rsb, b->header[RWB_H_TWIDTH]) << c.left;
    }
}

TEST(TorvekToBezier, RefusalsAndEdges)
{
    EXPECT_EQ(RWB_NO_BUFFER, rwb_tv_to_be(nullptr, 1000));

    const std::vector<TestPoint> square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    for (int units : {0, -5}) {
        BufferPtr b = tv_buffer(square, 200, 0);
        EXPECT_EQ(RWB_NOT_AVAILABLE, rwb_tv_to_be(b.get(), units)) << units;
        EXPECT_EQ(square, points_of(b.get())) << units;
    }
    BufferPtr huge = tv_buffer(square, 200, 0);
    rwb_x(huge.get())[1] = 1e30f;
    EXPECT_EQ(RWB_NOT_AVAILABLE, rwb_tv_to_be(huge.get(), 1000));
    EXPECT_EQ(1e30f, rwb_x(huge.get())[1]);

    BufferPtr none = tv_buffer({}, 200, 0);
    ASSERT_EQ(0, rwb_resize(none.get(), 2, 0));
    EXPECT_EQ(0, rwb_tv_to_be(none.get(), 1000));
    EXPECT_EQ(0, rwb_num_points(none.get()));

    BufferPtr one = tv_buffer({{12, 5, 5}}, 200, 0);
    EXPECT_EQ(0, rwb_tv_to_be(one.get(), 1000));
    EXPECT_EQ(0, rwb_num_points(one.get()));
    EXPECT_EQ(0, contour_count(one->contours.data()));

    // At more than half the capacity the working arrays are twice the count: the buffer grows first.
    BufferPtr full = tv_buffer(circle_digitization(8, 300, 400, 350), 800, 100);
    ASSERT_EQ(0, rwb_resize(full.get(), 2, 12));
    EXPECT_EQ(0, rwb_tv_to_be(full.get(), 1000));
    EXPECT_EQ(18, rwb_capacity(full.get()));
    EXPECT_EQ(2 * 18, full->run_words.size());
    expect_cubic_codes(points_of(full.get()));

    // A run of more than 103 points that turns one way is one piece, too long to sample: 17, and the
    // buffer keeps its digitization in the working frame (10 times the font's units here).
    std::vector<TestPoint> arc = {{12, 0, 0}, {13, 1000, 0}};
    for (int k = 1; k <= 110; ++k) {
        const double a = 3.14159265358979 / 2 * k / 111;
        arc.push_back({14, 1000 * static_cast<float>(std::cos(a)), 1000 * static_cast<float>(std::sin(a))});
    }
    arc.push_back({13, 0, 1000});
    arc.push_back({13, 0, 0});
    BufferPtr long_run = tv_buffer(arc, 1200, 0);
    EXPECT_EQ(contour_status_storage_full, rwb_tv_to_be(long_run.get(), 1500));
    EXPECT_EQ(contour_status_storage_full, rwb_last_error(long_run.get()));
    EXPECT_GT(rwb_xmax(long_run.get()), 9000.0f);
    EXPECT_EQ(static_cast<int>(RWB_KIND_TV), rwb_outline_kind(long_run.get()));
}

TEST(TorvekToBezier, ThinningDropsAOnePointContourWithItsEntry)
{
    // A one-point contour next to an inner square's start: the outer square keeps its own orientation.
    const std::vector<TestPoint> pts = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}) +
                                       std::vector<TestPoint>{{12, 300.02f, 300}} +
                                       polygon({{300, 300}, {300, 700}, {700, 700}, {700, 300}});
    BufferPtr b = tv_buffer(pts, 1200, 0);
    ASSERT_EQ(0, rwb_tv_to_be(b.get(), 15000));
    ASSERT_EQ(0, rwb_update_header(b.get(), 0, 1));
    ASSERT_EQ(2, rwb_num_contours(b.get()));
    int16_t outer = 0, inner = 0;
    rwb_contour_info(b.get(), 0, 0, &outer, nullptr, nullptr, nullptr, nullptr);
    rwb_contour_info(b.get(), 1, 0, &inner, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(-1, outer);
    EXPECT_EQ(1, inner);
    EXPECT_EQ(10, rwb_num_points(b.get()));
}

// Small closed squares in a grid, as many as asked for.
std::vector<TestPoint> grid_of_squares(int n)
{
    std::vector<TestPoint> pts;
    for (int k = 0; k < n; ++k) {
        const float x = static_cast<float>(k % 40) * 30, y = static_cast<float>(k / 40) * 30;
        pts = pts + polygon({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}});
    }
    return pts;
}

TEST(TorvekToBezier, EveryContourOrAStatus)
{
    // The buffer's table lists 999 contours: all of them are converted; one more is refused with 17,
    // where every contour past the 999th used to be dropped without a word.
    for (const int n : {999, 1100}) {
        BufferPtr b = tv_buffer(grid_of_squares(n), 1200, 0);
        const int status = rwb_tv_to_be(b.get(), 1000);
        if (n == 999) {
            ASSERT_EQ(0, status);
            const std::vector<TestPoint> got = points_of(b.get());
            EXPECT_EQ(n, std::count_if(got.begin(), got.end(), [](const TestPoint &p) { return p.code == 12; }));
            EXPECT_EQ(5 * n, static_cast<int>(got.size()));
        } else {
            EXPECT_EQ(contour_status_storage_full, status);
            EXPECT_EQ(contour_status_storage_full, rwb_last_error(b.get()));
        }
    }
}

TEST(ConicFit, ExactParabolaSamplesDeviateByNothing)
{
    // Samples of the parabola from P0 over the apex A to P1. With an odd count the middle sample lies
    // where the deviation's quadratic loses its square term.
    for (const float size : {100.0f, 3000.0f}) {
        for (const int m : {5, 9, 21}) {
            std::vector<float> x, y;
            for (int k = 0; k < m; ++k) {
                const float t = static_cast<float>(k) / static_cast<float>(m - 1), s = 1 - t;
                x.push_back(size * (2 * s * t + t * t));
                y.push_back(size * (s * s + 2 * s * t));
            }
            float ax = 0, ay = 0, f = 0, deviation = 0;
            ASSERT_EQ(0, fit_conic_to_samples(m, x.data(), y.data(), 1, 0, 0, -1, ax, ay, f, deviation));
            EXPECT_NEAR(size, ax, 1e-3f * size);
            EXPECT_NEAR(size, ay, 1e-3f * size);
            EXPECT_NEAR(0.5f, f, 1e-4f) << size << " " << m;
            EXPECT_LT(deviation, 1e-3f * size) << size << " " << m;
        }
    }
}

TEST(ConicFit, ShapeFactorNextToTheParabola)
{
    // One interior sample fixes the conic's frame weight w; within 0.01 of the parabola the shape
    // factor comes from its series 1/2 - (1 - w)/16, just below 1/2 for w below 1.
    for (const double w : {0.995, 0.9999, 1.004}) {
        const double s = (-4 * w + std::sqrt(16 * w * w + 4 * (2 - 2 * w) * (1 + 2 * w))) / (2 * (2 - 2 * w));
        const float x[3] = {0, static_cast<float>(100 * s), 100};
        const float y[3] = {100, static_cast<float>(100 * s), 0};
        float ax = 0, ay = 0, f = 0, deviation = 0;
        ASSERT_EQ(0, fit_conic_to_samples(3, x, y, 1, 0, 0, -1, ax, ay, f, deviation));
        const double exact = (std::sqrt(2 * (w + 1)) - (w + 1)) / (1 - w);
        EXPECT_NEAR(exact, f, 2e-5) << w;
        EXPECT_NEAR(0.5 - 0.0625 * (1 - w), f, 2e-5) << w;
    }
}

struct Report {
    int contour, point, code;
    float x, y, tdx, tdy, odx, ody, sign;
};

int collect(void *context, int contour, int point, int code, float x, float y, float tdx, float tdy, float odx,
            float ody, float sign)
{
    static_cast<std::vector<Report> *>(context)->push_back({contour, point, code, x, y, tdx, tdy, odx, ody, sign});
    return 1;
}

TEST(TangentReport, Square)
{
    BufferPtr b = make_buffer(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    b->status = RWB_NOT_FOUND; // the report leaves the recorded status alone
    std::vector<Report> reports;
    ASSERT_EQ(0, rwb_tangents(b.get(), &reports, collect));
    EXPECT_EQ(RWB_NOT_FOUND, rwb_last_error(b.get()));
    ASSERT_EQ(5u, reports.size());
    const float h = 0.70710678f;
    EXPECT_NEAR(h, reports[1].tdx, 1e-6f);
    EXPECT_NEAR(h, reports[1].tdy, 1e-6f);
    EXPECT_EQ(0.0f, reports[1].odx);
    EXPECT_EQ(1.0f, reports[1].ody);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(0, reports[i].contour);
        EXPECT_EQ(static_cast<int>(i), reports[i].point);
        EXPECT_EQ(i == 4 ? -1.0f : 1.0f, reports[i].sign) << i;
    }
    // The start and the closing point both see the corner between the last and the first edge.
    EXPECT_NEAR(h, reports[0].tdx, 1e-6f);
    EXPECT_NEAR(-h, reports[0].tdy, 1e-6f);
    EXPECT_NEAR(reports[0].tdx, reports[4].tdx, 1e-6f);
}

TEST(TangentReport, NestingOpenContoursAndOnePoint)
{
    const std::vector<TestPoint> pts = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}) +
                                       polygon({{300, 300}, {600, 300}, {600, 600}, {300, 600}}) +
                                       std::vector<TestPoint>{{12, 2000, 0}, {13, 2100, 0}, {13, 2100, 100}} +
                                       std::vector<TestPoint>{{12, 3000, 0}};
    BufferPtr b = make_buffer(pts);
    std::vector<Report> reports;
    ASSERT_EQ(0, rwb_tangents(b.get(), &reports, collect));
    ASSERT_EQ(pts.size(), reports.size());
    // Inner square (Order 1): signs -1, and 1 for its closing point.
    EXPECT_EQ(-1.0f, reports[5].sign);
    EXPECT_EQ(1.0f, reports[9].sign);
    // Open contour: first point's tangent is its outgoing direction, last point's the incoming one.
    EXPECT_EQ(1.0f, reports[10].tdx);
    EXPECT_EQ(0.0f, reports[10].tdy);
    EXPECT_EQ(0.0f, reports[12].tdx);
    EXPECT_EQ(1.0f, reports[12].tdy);
    EXPECT_EQ(0.0f, reports[12].odx);
    EXPECT_EQ(0.0f, reports[12].ody);
    // One point: tangent and outgoing (1, 0), the sign negated.
    EXPECT_EQ(1.0f, reports[13].tdx);
    EXPECT_EQ(1.0f, reports[13].odx);
    EXPECT_EQ(-1.0f, reports[13].sign);

    EXPECT_EQ(RWB_NO_MEMORY, rwb_tangents(nullptr, &reports, collect));
    BufferPtr empty = make_buffer();
    reports.clear();
    EXPECT_EQ(0, rwb_tangents(empty.get(), &reports, collect));
    EXPECT_TRUE(reports.empty());
}

TEST(TangentReport, CurvePointsTakeTheirSplineTangent)
{
    BufferPtr b = make_buffer(circle_digitization(4, 100, 200, 200));
    rwb_set_outline_kind(b.get(), RWB_KIND_TV);
    std::vector<Report> reports;
    ASSERT_EQ(0, rwb_tangents(b.get(), &reports, collect));
    ASSERT_EQ(5u, reports.size());
    // The point at the top: the tangent runs along the circle, (-1, 0).
    EXPECT_NEAR(-1.0f, reports[1].tdx, 1e-5f);
    EXPECT_NEAR(0.0f, reports[1].tdy, 1e-5f);

    // A tangent point after a horizontal line keeps that line's direction exactly: it is reported as
    // tangent and outgoing direction, not as the bisector of its chords.
    BufferPtr d = make_buffer({{12, 0, 0}, {15, 100, 0}, {14, 170.71f, 29.29f}, {15, 200, 100}, {13, 200, 200},
                               {13, 0, 200}, {13, 0, 0}});
    reports.clear();
    ASSERT_EQ(0, rwb_tangents(d.get(), &reports, collect));
    ASSERT_EQ(7u, reports.size());
    EXPECT_EQ(1.0f, reports[1].tdx);
    EXPECT_EQ(0.0f, reports[1].tdy);
    EXPECT_EQ(1.0f, reports[1].odx);
    EXPECT_EQ(0.0f, reports[1].ody);
    EXPECT_NEAR(0.7071f, reports[2].tdx, 1e-3f);
}

TEST(SoftAnchors, SmoothAnchorsBecomeSoft)
{
    const std::vector<TestPoint> pts = {{12, 0, 0},   {14, 0, 50},   {14, 50, 100}, {13, 100, 100},
                                        {14, 150, 100}, {14, 200, 50}, {13, 200, 0}, {13, 0, 0}};
    BufferPtr b = make_buffer(pts);
    rwb_set_outline_kind(b.get(), RWB_KIND_TV);
    EXPECT_EQ(0, rwb_be_find_soft_anchors(b.get()));
    EXPECT_EQ(pts, points_of(b.get()));

    rwb_set_outline_kind(b.get(), RWB_KIND_BE);
    EXPECT_EQ(0, rwb_be_find_soft_anchors(b.get()));
    const std::vector<int16_t> want = {12, 14, 14, 15, 14, 14, 13, 13};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(want[i], rwb_point_types(b.get())[i]) << i;
    EXPECT_EQ(RWB_NO_BUFFER, rwb_be_find_soft_anchors(nullptr));
}

TEST(SoftAnchors, ClosingPointInsideACurve)
{
    const std::vector<TestPoint> pts = {{12, 100, 0},  {14, 155, 0},   {14, 200, 45},  {13, 200, 100},
                                        {13, 0, 100},  {13, 0, 0},     {14, 45, 0},    {14, 45, 0},
                                        {13, 100, 0}};
    BufferPtr b = make_buffer(pts);
    rwb_set_outline_kind(b.get(), RWB_KIND_BE);
    EXPECT_EQ(0, rwb_be_find_soft_anchors(b.get()));
    EXPECT_EQ(12, rwb_point_types(b.get())[0]);
    EXPECT_EQ(15, rwb_point_types(b.get())[8]);
    EXPECT_EQ(13, rwb_point_types(b.get())[3]);
}

} // namespace
