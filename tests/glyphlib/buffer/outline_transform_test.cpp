// Point transforms, scaling and the conic-to-cubic conversion.
#include <gtest/gtest.h>

#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/outline_transform.h"

namespace {

// Point (1, 2) becomes x' = -2 + 10 = 8 and y' = 1 + 20 = 21. Computing y' from the already
// overwritten x would give 8 + 20 = 28, so the old x has to be kept until both results are known.
TEST(Transform, AffineUsesTheUntransformedX)
{
    BufferPtr b = make_buffer({{12, 1, 2}, {13, 3, 5}});
    // Rotation by 90 degrees plus a shift: x' = -y + 10, y' = x + 20.
    rwb_transform_all(b.get(), 0, 0, 1, -1, 0, 10, 20);
    const std::vector<TestPoint> expect = {{12, 8, 21}, {13, 5, 23}};
    EXPECT_EQ(expect, points_of(b.get()));
}

TEST(Transform, RangeLimits)
{
    struct Case {
        int first, last;
        std::vector<float> x;
    };
    // Indices are zero-based and last is inclusive. An invalid range is dropped as a whole rather
    // than clamped: -1..1 moves nothing, not even points 0 and 1.
    const std::vector<Case> cases = {
        {1, 1, {0, 11, 2}},  // first = last moves one point
        {0, 2, {10, 11, 12}},
        {0, 3, {0, 1, 2}},   // last = count: ignored
        {-1, 1, {0, 1, 2}},
        {2, 1, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        BufferPtr b = make_buffer({{12, 0, 0}, {13, 1, 0}, {13, 2, 0}});
        rwb_translate_range(b.get(), c.first, c.last, 0, 10, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.x[static_cast<size_t>(i)], rwb_x(b.get())[i]) << c.first << ".." << c.last << " point " << i;
    }
    rwb_translate(nullptr, 1, 1, 1);
}

// With 0 as the second argument the points move but the header keeps its old range, so xmin is
// still 0 while the first x is 50. The later call with 1 takes the range from the points again,
// which also brings in the earlier shift by 50.
TEST(Transform, TranslateWithAndWithoutHeaderUpdate)
{
    BufferPtr b = make_buffer(polygon({{0, 0}, {100, 0}, {100, 100}}), 500, 0);
    rwb_translate(b.get(), 0, 50, 0);
    EXPECT_EQ(0.0f, rwb_xmin(b.get()));
    EXPECT_EQ(50.0f, rwb_x(b.get())[0]);
    rwb_translate(b.get(), 1, 0, 25);
    EXPECT_EQ(50.0f, rwb_xmin(b.get()));
    EXPECT_EQ(150.0f, rwb_xmax(b.get()));
    EXPECT_EQ(25.0f, rwb_ymin(b.get()));
}

// The header values follow the scaled outline: the left edge 10 * 2 = 20, the x extent 100 * 2 =
// 200, the width 300 * 2 = 600, and at index 11 the remainder 600 - 20 - 200 = 380.
TEST(Transform, ScaleWithHeader)
{
    BufferPtr b = make_buffer(polygon({{10, 0}, {110, 0}, {110, 100}}), 300, 10);
    rwb_scale(b.get(), 1, 2, 3);
    EXPECT_EQ(20.0f, b->header[9]);
    EXPECT_EQ(200.0f, b->header[10]);
    EXPECT_EQ(380.0f, b->header[11]);
    EXPECT_EQ(600.0f, b->header[8]);
    EXPECT_EQ(300.0f, b->header[15]);
    EXPECT_EQ(300.0, rwb_width(b.get())); // the master value stays
    EXPECT_EQ(220.0f, rwb_x(b.get())[1]);
    EXPECT_EQ(300.0f, rwb_y(b.get())[2]);

    // Scaling a buffer that has no header yet must not create one.
    BufferPtr no_header = make_buffer();
    rwb_scale(no_header.get(), 1, 2, 2);
    EXPECT_TRUE(no_header->header.empty());
}

// The input stores a conic as apex (13), shape factor in the x of a 14, and end point (15). Each
// cubic control point lies 4/3 * factor of the way from its end point to the apex: 0.5 gives 2/3,
// so 66.67 and 200 - 66.67 = 133.33. Factor 0 leaves the control points on the ends, and 0.75 puts
// both on the apex.
TEST(ConicToCubic, ParabolaAndShapeFactors)
{
    struct Case {
        float factor;
        float c1x, c1y, c2x, c2y;
    };
    const std::vector<Case> cases = {
        {0.5f, 66.666672f, 66.666672f, 133.33333f, 66.666672f},
        {0.0f, 0, 0, 200, 0},
        {0.75f, 100, 100, 100, 100},
    };
    for (const Case &c : cases) {
        BufferPtr b = make_buffer({{12, 0, 0}, {13, 100, 100}, {14, c.factor, 0}, {15, 200, 0}});
        rwb_cntobe(b.get());
        const std::vector<TestPoint> pts = points_of(b.get());
        EXPECT_EQ((std::vector<int16_t>{12, 14, 14, 13}),
                  (std::vector<int16_t>{pts[0].code, pts[1].code, pts[2].code, pts[3].code}));
        EXPECT_NEAR(c.c1x, pts[1].x, 1e-3) << c.factor;
        EXPECT_NEAR(c.c1y, pts[1].y, 1e-3) << c.factor;
        EXPECT_NEAR(c.c2x, pts[2].x, 1e-3) << c.factor;
        EXPECT_NEAR(c.c2y, pts[2].y, 1e-3) << c.factor;
        EXPECT_EQ(2, rwb_outline_kind(b.get()));
    }
}

TEST(ConicToCubic, UnexpectedCodesAreReportedAndSkipped)
{
    // Point 1 is an apex without room for its segment; point 2 has an unknown code.
    BufferPtr b = make_buffer({{12, 0, 0}, {15, 10, 0}, {7, 20, 0}, {13, 30, 0}});
    // The messages go to stdout without a newline, so the two run together in the expected text.
    testing::internal::CaptureStdout();
    rwb_cntobe(b.get());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("[ERROR] rwb_cntobe() : unexpected point type 7 at index 2."
              "[ERROR] rwb_cntobe() : unexpected point type 13 at index 3.",
              out);
    // Reported points do not stop the conversion: point 1 is still recoded from 15 to 13, and the
    // outline kind is still set.
    EXPECT_EQ(13, rwb_point_types(b.get())[1]);
    EXPECT_EQ(2, rwb_outline_kind(b.get()));
}

} // namespace
