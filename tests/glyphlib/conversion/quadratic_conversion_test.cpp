// Quadratic outlines to cubic ones, implied on-curve points, and cubic outlines to digitizations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/digitization.h"
#include "glyphlib/conversion/quadratic_conversion.h"
#include "glyphlib/font_formats.h"
#include "tests/support/point_list.h"

namespace {

void expect_near_points(const std::vector<TestPoint> &want, const std::vector<TestPoint> &got, float tol,
                        const std::string &what)
{
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].code, got[i].code) << what << " point " << i;
        EXPECT_NEAR(want[i].x, got[i].x, tol) << what << " point " << i;
        EXPECT_NEAR(want[i].y, got[i].y, tol) << what << " point " << i;
    }
}

TEST(QuadraticToCubic, BufferConversions)
{
    struct Case {
        std::string name;
        std::vector<TestPoint> in;
        std::vector<TestPoint> out;
    };
    const std::vector<Case> cases = {
        {"one control",
         {{12, 0, 0}, {14, 100, 200}, {13, 200, 0}, {13, 0, 0}},
         {{12, 0, 0}, {14, 66.6667f, 133.3333f}, {14, 133.3333f, 133.3333f}, {15, 200, 0}, {13, 0, 0}}},
        {"two controls with an implied point",
         {{12, 0, 0}, {14, 0, 100}, {14, 100, 100}, {13, 100, 0}},
         {{12, 0, 0}, {14, 0, 66.6667f}, {14, 16.6667f, 100}, {15, 50, 100}, {14, 83.3333f, 100},
          {14, 100, 66.6667f}, {15, 100, 0}}},
        {"control on the chord",
         {{12, 0, 0}, {14, 50, 0}, {13, 100, 0}, {13, 100, 50}, {13, 0, 0}},
         {{12, 0, 0}, {14, 50, 0}, {14, 50, 0}, {15, 100, 0}, {13, 100, 50}, {13, 0, 0}}},
        // The last point is a control, so the start is one too: the contour starts at the implied
        // point between the start and the next control and closes there.
        {"controls only",
         {{12, 100, 0}, {14, 100, 100}, {14, 0, 100}, {14, 0, 0}, {14, 100, 0}},
         {{12, 100, 50}, {14, 100, 83.3333f}, {14, 83.3333f, 100}, {15, 50, 100}, {14, 16.6667f, 100},
          {14, 0, 83.3333f}, {15, 0, 50}, {14, 0, 16.6667f}, {14, 16.6667f, 0}, {15, 50, 0},
          {14, 83.3333f, 0}, {14, 100, 16.6667f}, {15, 100, 50}}},
    };
    for (const Case &c : cases) {
        BufferPtr b = make_buffer(c.in);
        rwb_set_outline_kind(b.get(), RWB_KIND_QQ);
        EXPECT_EQ(0, rwb_qq_to_be(b.get(), 1000)) << c.name;
        expect_near_points(c.out, points_of(b.get()), 1e-3f, c.name);
        EXPECT_EQ(static_cast<int>(RWB_KIND_BE), rwb_outline_kind(b.get())) << c.name;
        EXPECT_EQ(101.0f, b->header[RWB_H_KVTNUMBER]) << c.name;
        EXPECT_EQ(1000.0f, b->header[RWB_H_TWIDTH]) << c.name;
        EXPECT_EQ(rwb_num_points(b.get()), static_cast<int>(b->header[RWB_H_NUMDIGS])) << c.name;
    }
}

TEST(QuadraticToCubic, UnitsAsSixteenBits)
{
    struct Case {
        int units;
        float width;
        float scale;
    };
    // 0 means 2048; a negative value takes 15000 target units over 2048 source units.
    const std::vector<Case> cases = {{0, 2048.0f, 1.0f}, {65536 + 500, 500.0f, 1.0f},
                                     {-100, -100.0f * 15000.0f / 2048.0f, 15000.0f / 2048.0f}};
    for (const Case &c : cases) {
        BufferPtr b = make_buffer({{12, 0, 0}, {13, 100, 0}, {13, 0, 0}});
        EXPECT_EQ(0, rwb_qq_to_be(b.get(), c.units));
        EXPECT_FLOAT_EQ(c.width, b->header[RWB_H_TWIDTH]) << c.units;
        EXPECT_FLOAT_EQ(100.0f * c.scale, rwb_x(b.get())[1]) << c.units;
    }
}

TEST(QuadraticToCubic, ResultTooBigForTheBufferLeavesItsPoints)
{
    const std::vector<TestPoint> in = {{12, 0, 0}, {14, 0, 100}, {14, 100, 100}, {14, 100, 0}, {13, 0, 0}};
    BufferPtr b = make_buffer(in);
    ASSERT_EQ(0, rwb_resize(b.get(), 2, 6));
    EXPECT_EQ(contour_status_storage_full, rwb_qq_to_be(b.get(), 1000));
    EXPECT_EQ(contour_status_storage_full, rwb_last_error(b.get()));
    // Only the relabelling of 13 to 15 stays.
    std::vector<TestPoint> want = in;
    want.back().code = 15;
    EXPECT_EQ(want, points_of(b.get()));
}

namespace {

// Two quadratic arches over a base line.
PointList two_arches()
{
    PointList p;
    p.add(12, 0, 0);
    p.add(14, 0, 200);
    p.add(13, 200, 200);
    p.add(14, 400, 200);
    p.add(13, 400, 0);
    p.add(13, 0, 0);
    return p;
}

} // namespace

TEST(QuadraticToCubic, DigitizationTarget)
{
    // Two quadratic arches over a base line, converted to a digitization at half the source units.
    PointList p = two_arches();
    const int capacity = 100;
    p.codes.resize(capacity);
    p.x.resize(capacity);
    p.y.resize(capacity);
    std::vector<float> header(100, 0.0f);
    std::vector<int16_t> table(600, 0);
    int count = 6, table_status = 0;
    ASSERT_EQ(0, outline_convert(p.codes.data(), p.x.data(), p.y.data(), count, capacity, 7, 500.0f, header.data(),
                                 table.data(), 600, "tv", 1000, 2000, table_status));
    ASSERT_GT(count, 6);
    EXPECT_EQ(12, p.codes[0]);
    for (int i = 1; i < count; ++i)
        EXPECT_TRUE(p.codes[static_cast<size_t>(i)] >= 13 && p.codes[static_cast<size_t>(i)] <= 15) << i;
    EXPECT_EQ(p.x[0], p.x[static_cast<size_t>(count - 1)]);
    EXPECT_EQ(p.y[0], p.y[static_cast<size_t>(count - 1)]);
    EXPECT_EQ(static_cast<float>(count), header[RWB_H_NUMDIGS]);
    EXPECT_EQ(7.0f, header[RWB_H_KVTNUMBER]);
    EXPECT_EQ(250.0f, header[RWB_H_TWIDTH]);
    EXPECT_NEAR(200.0f, header[RWB_H_CWIDTH], 1e-3f);
    EXPECT_NEAR(100.0f, header[RWB_H_YMAX], 1.0f);

    // Not enough room in the caller's arrays: 17 and the points as they were.
    PointList q = two_arches();
    const PointList before = q;
    int n = q.count();
    EXPECT_EQ(contour_status_storage_full, outline_convert(q.codes.data(), q.x.data(), q.y.data(), n, q.count(), 7, 500.0f,
                                                  header.data(), table.data(), 600, "tv", 1000, 2000, table_status));
    EXPECT_EQ(before.codes, q.codes);
    EXPECT_EQ(before.x, q.x);
}

// The two arches converted towards a target code: the points, count and header it leaves.
struct converted {
    int status = 0;
    int count = 0;
    std::vector<int16_t> codes;
    std::vector<float> x, y, header;

    bool operator==(const converted &o) const
    {
        return status == o.status && count == o.count && codes == o.codes && x == o.x && y == o.y &&
               header == o.header;
    }
};

converted convert_arches(const char *target_code)
{
    PointList p = two_arches();
    const int capacity = 100;
    p.codes.resize(capacity);
    p.x.resize(capacity);
    p.y.resize(capacity);
    converted c;
    c.header.assign(100, 0.0f);
    std::vector<int16_t> table(600, 0);
    int count = 6, table_status = 0;
    c.status = outline_convert(p.codes.data(), p.x.data(), p.y.data(), count, capacity, 7, 500.0f, c.header.data(),
                               table.data(), 600, target_code, 1000, 2000, table_status);
    c.count = count;
    c.codes.assign(p.codes.begin(), p.codes.begin() + count);
    c.x.assign(p.x.begin(), p.x.begin() + count);
    c.y.assign(p.y.begin(), p.y.begin() + count);
    return c;
}

// Every format of the table, in either case, is converted into what its characters are: a
// digitization for the Torvek family, the cubic outline otherwise; so is a code of no format.
TEST(QuadraticToCubic, TargetCodesFollowTheFormatTable)
{
    const converted cubic = convert_arches(glyphlib::format::block_bezier);
    const converted digitization = convert_arches(glyphlib::format::block_torvek);
    ASSERT_EQ(0, cubic.status);
    ASSERT_EQ(0, digitization.status);
    ASSERT_FALSE(cubic == digitization);
    for (const glyphlib::format::format_row &row : glyphlib::format::formats) {
        const bool to_digitization = row.kind == glyphlib::format::characters::digitization;
        const std::string lower(row.code);
        const std::string upper = {glyphlib::format::upper(lower[0]), glyphlib::format::upper(lower[1])};
        for (const std::string &code : {lower, upper})
            EXPECT_TRUE(convert_arches(code.c_str()) == (to_digitization ? digitization : cubic)) << code;
    }
    for (const char *code : {"tx", "t", "", "xy"})
        EXPECT_TRUE(convert_arches(code) == cubic) << code;
    EXPECT_TRUE(convert_arches(nullptr) == cubic);
}

TEST(ImpliedAnchors, InsertAndDrop)
{
    PointList p;
    p.add(12, 0, 0);
    p.add(14, 0, 100);
    p.add(14, 100, 100);
    p.add(13, 100, 0);
    int n = p.count();
    p.codes.resize(10);
    p.x.resize(10);
    p.y.resize(10);
    EXPECT_EQ(2, qq_insert_implied_anchors(n, p.codes.data(), p.x.data(), p.y.data(), 4));
    EXPECT_EQ(4, n);
    EXPECT_EQ(0, qq_insert_implied_anchors(n, p.codes.data(), p.x.data(), p.y.data(), 10));
    ASSERT_EQ(5, n);
    EXPECT_EQ((std::vector<int16_t>{12, 14, 13, 14, 13}), std::vector<int16_t>(p.codes.begin(), p.codes.begin() + 5));
    EXPECT_FLOAT_EQ(50.0f, p.x[2]);
    EXPECT_FLOAT_EQ(100.0f, p.y[2]);

    // 0.5 from the controls' midpoint: dropped; 1.0 away: kept.
    PointList q;
    q.add(12, 0, 0);
    q.add(14, 0, 100);
    q.add(13, 50.5f, 100);
    q.add(14, 100, 100);
    q.add(14, 200, 100);
    q.add(13, 250, 101);
    q.add(14, 300, 100);
    q.add(13, 300, 0);
    q.add(13, 0, 0);
    int m = q.count();
    EXPECT_EQ(0, qq_drop_implied_anchors(m, q.codes.data(), q.x.data(), q.y.data()));
    EXPECT_EQ(8, m);
    EXPECT_EQ((std::vector<int16_t>{12, 14, 14, 14, 13, 14, 13, 13}),
              std::vector<int16_t>(q.codes.begin(), q.codes.begin() + 8));
}

TEST(ImpliedAnchors, StartBeforeAControlWhenTheContourEndsWithOne)
{
    BufferPtr b = make_buffer({{12, 0, 0}, {14, 0, 100}, {13, 100, 100}, {14, 0, 0}});
    rwb_set_outline_kind(b.get(), RWB_KIND_QQ);
    EXPECT_EQ(0, rwb_qq_insert_implied(b.get()));
    const std::vector<TestPoint> want = {{12, 0, 0}, {13, 0, 50}, {14, 0, 100}, {13, 100, 100}, {14, 0, 0}};
    EXPECT_EQ(want, points_of(b.get()));
    // Another outline kind is left alone.
    rwb_set_outline_kind(b.get(), RWB_KIND_BE);
    EXPECT_EQ(0, rwb_qq_drop_implied(b.get()));
    EXPECT_EQ(5, rwb_num_points(b.get()));
    EXPECT_EQ(RWB_NO_BUFFER, rwb_qq_insert_implied(nullptr));
}

TEST(EmitAndCopy, Limits)
{
    std::vector<int16_t> codes(2);
    std::vector<float> x(2), y(2);
    int count = 0, status = 0;
    emit_point(2, 2.0f, 13, 1, 2, count, codes.data(), x.data(), y.data(), status);
    emit_point(2, 2.0f, 14, 3, 4, count, codes.data(), x.data(), y.data(), status);
    EXPECT_EQ(0, status);
    emit_point(2, 2.0f, 15, 5, 6, count, codes.data(), x.data(), y.data(), status);
    EXPECT_EQ(contour_status_storage_full, status);
    EXPECT_EQ(3, count);
    EXPECT_EQ((std::vector<float>{2, 6}), x);

    // A negative count copies from the top down, so a target one place up gets the values intact.
    std::vector<float> v = {1, 2, 3, 4, 0};
    copy_floats(v.data(), -4, v.data() + 1);
    EXPECT_EQ((std::vector<float>{1, 1, 2, 3, 4}), v);
}

// The D shape: a line, a quarter circle of radius 100 as one cubic, two more lines.
PointList quarter_circle_d()
{
    constexpr float k = 55.2285f; // 100 * 4/3 (sqrt 2 - 1)
    PointList p;
    p.add(12, 0, 0);
    p.add(13, 100, 0);
    p.add(14, 100 + k, 0);
    p.add(14, 200, 100 - k);
    p.add(13, 200, 100);
    p.add(13, 0, 100);
    p.add(13, 0, 0);
    return p;
}

TEST(CubicToDigitization, QuarterCircle)
{
    PointList p = quarter_circle_d();
    std::vector<int16_t> table(50);
    int status = 0;
    contour_table_build(p.codes.data(), p.x.data(), p.y.data(), p.count(), table.data(), 50, status);
    std::vector<int16_t> oc(20);
    std::vector<float> ox(20), oy(20);
    int n = 0;
    cubic_to_digitization(table.data(), 1.0f, p.codes.data(), p.x.data(), p.y.data(), oc.data(), ox.data(), oy.data(),
                          20, n, status);
    ASSERT_EQ(0, status);
    // The smooth join at (100, 0) makes a tangent point; the corner at (200, 100) adds a third curve
    // point near the segment's end.
    ASSERT_EQ(8, n);
    EXPECT_EQ((std::vector<int16_t>{12, 15, 14, 14, 14, 13, 13, 13}), std::vector<int16_t>(oc.begin(), oc.begin() + 8));
    // Curve points at tangent angles 30 and 60 degrees lie on the circle at those angles.
    const float pi = 3.14159265f;
    for (int k = 0; k < 2; ++k) {
        const float a = (k + 1) * pi / 6;
        EXPECT_NEAR(100 + 100 * std::sin(a), ox[static_cast<size_t>(2 + k)], 0.5f) << k;
        EXPECT_NEAR(100 - 100 * std::cos(a), oy[static_cast<size_t>(2 + k)], 0.5f) << k;
    }
    EXPECT_GE(ox[4], ox[3]);
    EXPECT_GT(oy[4], oy[3]);

    // Too little room: 17 and the points emitted until then.
    cubic_to_digitization(table.data(), 1.0f, p.codes.data(), p.x.data(), p.y.data(), oc.data(), ox.data(), oy.data(),
                          3, n, status);
    EXPECT_EQ(contour_status_storage_full, status);
}

TEST(CubicToDigitization, SegmentRoutines)
{
    PointList p = quarter_circle_d();
    float px = 0, py = 0, total = 0, angle = 0, t = 0;
    bezier_point(p.x.data(), p.y.data(), 2, 0.5f, px, py);
    EXPECT_NEAR(100 + 70.71f, px, 0.05f);
    EXPECT_NEAR(100 - 70.71f, py, 0.05f);
    bezier_turning(p.x.data(), p.y.data(), 2, total);
    EXPECT_NEAR(3.14159f / 2, total, 1e-3f);
    bezier_tangent_angle(p.x.data(), p.y.data(), 2, 1.0f, angle);
    EXPECT_FLOAT_EQ(3.14159265f / 2, angle);
    bezier_param_for_angle(p.x.data(), p.y.data(), 2, t, 0.0f, 1.0f, total, 3.14159265f / 4);
    EXPECT_NEAR(0.5f, t, 0.01f);

    // P1 on P0: the start direction comes from P2.
    const std::vector<float> x = {0, 0, 100, 100}, y = {0, 0, 0, 100};
    bezier_tangent_angle(x.data(), y.data(), 1, 0.0f, angle);
    EXPECT_FLOAT_EQ(0.0f, angle);
}

} // namespace
