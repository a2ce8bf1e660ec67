// Turning angle, coordinate range, point-in-contour test and the zeroing allocator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "glyphlib/buffer/geometry.h"
#include "tests/support/point_list.h"

namespace {

constexpr float kPi = 3.14159265f;

using Points = PointList;

float angle_at(const Points &pts, int p, int q)
{
    float angle = -1.0f;
    EXPECT_EQ(0, tangent_angle(pts.codes.data(), pts.x.data(), pts.y.data(), p, q, angle));
    return angle;
}

TEST(TangentAngle, StraightRightAngleAndReversal)
{
    Points pts;
    pts.add(12, 0, 0);
    pts.add(13, 100, 0);
    pts.add(13, 200, 0);   // straight through point 2
    pts.add(13, 200, 100); // right angle at point 3
    pts.add(13, 200, 0);   // turns straight back at point 4
    pts.add(13, 200, 200);
    EXPECT_FLOAT_EQ(0.0f, angle_at(pts, 2, 2));
    EXPECT_NEAR(kPi / 2, angle_at(pts, 3, 3), 1e-6);
    EXPECT_NEAR(kPi, angle_at(pts, 4, 4), 1e-6);
}

TEST(TangentAngle, DifferentIncomingAndOutgoingPoints)
{
    // The closing point's incoming direction against the start point's outgoing one.
    Points pts;
    pts.add(12, 0, 0);
    pts.add(13, 100, 0);
    pts.add(13, 100, 100);
    pts.add(13, 0, 0);
    EXPECT_NEAR(3 * kPi / 4, angle_at(pts, 4, 1), 1e-6);
}

TEST(TangentAngle, CoincidentControlPointsUseTheEarlierOnes)
{
    Points pts;
    pts.add(12, 0, 0);
    pts.add(14, 50, 50);  // earlier control point gives the incoming direction (50, -50) -> up-right
    pts.add(14, 100, 0);  // lies on the anchor
    pts.add(13, 100, 0);  // anchor
    pts.add(14, 100, 0);  // lies on the anchor
    pts.add(14, 200, 0);  // gives the outgoing direction (100, 0)
    pts.add(13, 300, 0);
    EXPECT_NEAR(kPi / 4, angle_at(pts, 4, 4), 1e-6);

    // Without control points the zero directions stay and the angle is pi as the float 3.1415925.
    Points plain = pts;
    plain.codes = {12, 13, 13, 13, 13, 13, 13};
    EXPECT_FLOAT_EQ(3.1415925f, angle_at(plain, 4, 4));
}

TEST(TangentAngle, PointWithoutPredecessorGivesPi)
{
    Points pts;
    pts.add(12, 0, 0);
    pts.add(13, 100, 0);
    EXPECT_FLOAT_EQ(3.1415925f, angle_at(pts, 1, 1));
}

TEST(CoordMinMax, RangesAndRemovedPoints)
{
    struct Case {
        const char *name;
        std::vector<int16_t> codes;
        std::vector<float> v;
        float min, max;
    };
    const std::vector<Case> cases = {
        {"no points", {}, {}, 0, 0},
        {"all equal", {12, 13, 13}, {500, 500, 500}, 500, 500},
        {"mixed", {12, 14, 13}, {-20, 300, 40}, -20, 300},
        {"removed points left out", {12, -1, 13}, {100, 900, 200}, 100, 200},
        {"removed first point lets 0 take part", {-1, 13, 13}, {-50, 100, 200}, 0, 200},
    };
    for (const Case &c : cases) {
        float min = -7, max = -7;
        const int n = static_cast<int>(c.v.size());
        EXPECT_EQ(0, coord_min_max(c.codes.data(), c.v.data(), n, min, max));
        EXPECT_EQ(c.min, min) << c.name;
        EXPECT_EQ(c.max, max) << c.name;
    }
}

TEST(PointInContour, Square)
{
    const std::vector<float> x = {0, 100, 100, 0, 0};
    const std::vector<float> y = {0, 0, 100, 100, 0};
    struct Case {
        float px, py;
        int closed_result;
    };
    const std::vector<Case> cases = {
        {50, 50, -1}, {150, 50, 1}, {50, 150, 1}, {-10, 50, 1}, {50, -1, 1},
        // On the ray through the start vertex and through a corner: still inside only when inside.
        {50, 0.5f, -1}, {150, 0, 1}, {150, 100, 1},
    };
    for (const Case &c : cases) {
        int result = 0;
        EXPECT_EQ(0, point_in_contour(x.data(), y.data(), 1, 5, c.px, c.py, result));
        EXPECT_EQ(c.closed_result, result) << c.px << "," << c.py;
        // Without the closing point the contour is open and contains nothing.
        result = 0;
        point_in_contour(x.data(), y.data(), 1, 4, c.px, c.py, result);
        EXPECT_EQ(1, result) << c.px << "," << c.py;
    }
}

TEST(PointInContour, StartVertexOnTheRay)
{
    // A diamond starting at its right vertex (200, 100): the ray from (300, 100) toward -x passes
    // through the start vertex and the left vertex; the point lies outside.
    const std::vector<float> x = {200, 100, 0, 100, 200};
    const std::vector<float> y = {100, 200, 100, 0, 100};
    int result = 0;
    point_in_contour(x.data(), y.data(), 1, 5, 300.0f, 100.0f, result);
    EXPECT_EQ(1, result);
    point_in_contour(x.data(), y.data(), 1, 5, 150.0f, 100.0f, result);
    EXPECT_EQ(-1, result);
}

TEST(PointInContour, DegenerateRangesContainNothing)
{
    const std::vector<float> x = {0, 100, 0};
    const std::vector<float> y = {0, 0, 0};
    int result = 0;
    point_in_contour(x.data(), y.data(), 2, 2, 0.0f, 0.0f, result);
    EXPECT_EQ(1, result);
    point_in_contour(x.data(), y.data(), 0, 3, 0.0f, 0.0f, result);
    EXPECT_EQ(1, result);
}

TEST(Kvtmalloc, ZeroSizeGivesOneZeroedByte)
{
    auto *block = static_cast<unsigned char *>(kvtmalloc(0));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0, block[0]);
    free_and_null(&block);
    EXPECT_EQ(nullptr, block);
}

TEST(Kvtmalloc, BlockIsZeroed)
{
    auto *block = static_cast<int32_t *>(kvtmalloc(4096 * sizeof(int32_t)));
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(0, block[i]) << i;
    free_and_null(&block);
    free_and_null(&block); // a null pointer is left alone
    EXPECT_EQ(nullptr, block);
    free_and_null<int>(nullptr);
}

TEST(Kvtmalloc, FailureIsReportedOnStderr)
{
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    testing::internal::CaptureStderr();
    void *block = kvtmalloc(huge);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nullptr, block);
    // The sanitizer may add a warning of its own in front.
    const std::string line = "<kvtmalloc> malloc failed for " + std::to_string(huge) + " bytes\n";
    ASSERT_GE(err.size(), line.size()) << err;
    EXPECT_EQ(line, err.substr(err.size() - line.size()));
}

} // namespace
