// Contour walking, ranges, point lists and the geometry routines of the outline edits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/edit_geometry.h"

namespace {

TEST(ContourWalk, Nextind)
{
    struct Case {
        int first, last, direction, index, next;
    };
    // Points 10 and 20 coincide on a closed contour, so a step off either end skips the twin:
    // forward from 20 gives 11, backward from 10 gives 19. Backward from 11 lands on 20 rather
    // than 10.
    const std::vector<Case> cases = {
        {10, 20, 1, 19, 20}, {10, 20, 1, 20, 11}, {10, 20, 1, 10, 11}, {10, 20, -1, 11, 20},
        {10, 20, -1, 10, 19}, {10, 20, -1, 20, 19}, {10, 20, -1, 15, 14}, {7, 7, 1, 7, 7},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.next, nextind(c.first, c.last, c.direction, c.index)) << c.direction << " from " << c.index;

    // Bad arguments are reported on standard output and answered with the last index, 20. The
    // capture has to start before the calls, and the text is compared exactly, line breaks
    // included.
    testing::internal::CaptureStdout();
    EXPECT_EQ(20, nextind(10, 20, 1, 25));
    EXPECT_EQ(20, nextind(10, 20, 3, 12));
    EXPECT_EQ("nextind bad index 25 10 20\nnextind bad function switch 3\n", testing::internal::GetCapturedStdout());
}

TEST(ContourWalk, NextIndex)
{
    struct Case {
        int first, last, direction, index, next;
    };
    // The same wrapping as nextind, but an index beyond the end being left is accepted: 25 going
    // forward wraps to 11, and 5 going backward wraps to 19. Direction 0 writes nothing, so the
    // preset -7 survives.
    const std::vector<Case> cases = {
        {10, 20, 1, 19, 20}, {10, 20, 1, 20, 11}, {10, 20, 1, 25, 11}, {10, 20, -1, 11, 20},
        {10, 20, -1, 10, 19}, {10, 20, -1, 5, 19}, {10, 20, -1, 15, 14}, {10, 20, 0, 15, -7},
    };
    for (const Case &c : cases) {
        int next = -7;
        next_index(c.first, c.last, c.direction, c.index, next);
        EXPECT_EQ(c.next, next) << c.direction << " from " << c.index;
    }
}

TEST(ContourRanges, OfPointAndByCodes)
{
    // Contours of 4 and 3 points after one stray point.
    const std::vector<int16_t> codes = {RWB_ANCHOR, RWB_START, RWB_ANCHOR, RWB_ANCHOR,
                                        RWB_ANCHOR, RWB_START, RWB_ANCHOR, RWB_ANCHOR};
    const std::vector<float> x = {9, 0, 10, 10, 0, 50, 60, 50};
    const std::vector<float> y = {9, 0, 0, 10, 0, 0, 0, 0};
    std::vector<int16_t> table(100);
    int status = -1;
    contour_table_build(codes.data(), x.data(), y.data(), 8, table.data(), 100, status);
    ASSERT_EQ(0, status);

    // contour_get counts from point 1, so the table's contours are read as 0..3 and 4..6.
    int first = -1, last = -1, contour = -1;
    // Returns 0 when the point is found and 1 when it is not. The contour number counts from 0, so
    // the second contour is 1. Point 7 lies past the last range, 4..6.
    EXPECT_EQ(0, contour_of_point(5, table.data(), first, last, contour));
    EXPECT_EQ(4, first);
    EXPECT_EQ(6, last);
    EXPECT_EQ(1, contour);
    EXPECT_EQ(1, contour_of_point(7, table.data(), first, last, contour));

    // Here 1 means found, the opposite of contour_of_point. The position is both input and output:
    // the search runs forward from it to the next start code, so 0 skips the stray point and 2
    // skips the rest of the first contour. The end is the point before the next start, or the last
    // point.
    int position = 0, end = -1;
    EXPECT_EQ(1, contour_range(8, codes.data(), position, end));
    EXPECT_EQ(1, position);
    EXPECT_EQ(4, end);
    position = 2;
    EXPECT_EQ(1, contour_range(8, codes.data(), position, end));
    EXPECT_EQ(5, position);
    EXPECT_EQ(7, end);
    // No start code follows point 6, so the call returns 0 and the position stays as it was.
    position = 6;
    EXPECT_EQ(0, contour_range(8, codes.data(), position, end));
    EXPECT_EQ(6, position);

    // A start code at the given index itself counts. When none is left, first becomes -1.
    next_contour_range(8, codes.data(), 5, first, last);
    EXPECT_EQ(5, first);
    EXPECT_EQ(7, last);
    next_contour_range(8, codes.data(), 6, first, last);
    EXPECT_EQ(-1, first);
}

TEST(PointLists, CopyCompactAndReverse)
{
    // Code 0 marks points to be dropped. Copying keeps them, so all 6 arrive; only compacting
    // removes them.
    std::vector<int16_t> codes = {RWB_START, 0, RWB_CONTROL, RWB_CONTROL, 0, RWB_ANCHOR};
    std::vector<float> x = {0, 1, 2, 3, 4, 5};
    std::vector<float> y = {0, -1, -2, -3, -4, -5};
    std::vector<int16_t> tc(6);
    std::vector<float> tx(6), ty(6);
    int count = 0;
    copy_points(6, codes.data(), x.data(), y.data(), count, tc.data(), tx.data(), ty.data());
    EXPECT_EQ(6, count);
    EXPECT_EQ(codes, tc);
    EXPECT_EQ(y, ty);

    // The count is updated in place from 6 to 4 and the kept points move to the front in their old
    // order. The vectors keep their size, so only the first 4 entries are compared.
    compact_points(count, codes.data(), x.data(), y.data());
    EXPECT_EQ(4, count);
    EXPECT_EQ((std::vector<int16_t>{RWB_START, RWB_CONTROL, RWB_CONTROL, RWB_ANCHOR}),
              std::vector<int16_t>(codes.begin(), codes.begin() + 4));
    EXPECT_EQ((std::vector<float>{0, 2, 3, 5}), std::vector<float>(x.begin(), x.begin() + 4));

    std::vector<int16_t> rc = {RWB_START, RWB_CONTROL, RWB_CONTROL, RWB_ANCHOR, RWB_ANCHOR};
    std::vector<float> rx = {0, 0, 50, 100, 0};
    std::vector<float> ry = {0, 50, 100, 100, 0};
    // The range is numbered from 1. The first and last points stay where they are, which works
    // because they coincide, and the points between them change places together with their codes.
    // The curve from (0, 0) to (100, 100) is thus drawn from (100, 100) back to (0, 0), with its
    // two control points in swapped order.
    contour_reverse(1, 5, rc.data(), rx.data(), ry.data());
    EXPECT_EQ((std::vector<int16_t>{RWB_START, RWB_ANCHOR, RWB_CONTROL, RWB_CONTROL, RWB_ANCHOR}), rc);
    EXPECT_EQ((std::vector<float>{0, 100, 50, 0, 0}), rx);
    EXPECT_EQ((std::vector<float>{0, 100, 100, 50, 0}), ry);
    // A range of one point has nothing to swap and leaves the lists unchanged.
    contour_reverse(3, 3, rc.data(), rx.data(), ry.data());
    EXPECT_EQ((std::vector<int16_t>{RWB_START, RWB_ANCHOR, RWB_CONTROL, RWB_CONTROL, RWB_ANCHOR}), rc);
    // An even number of points: the two middle ones change places too.
    std::vector<int16_t> ec = {RWB_START, RWB_ANCHOR, RWB_CONTROL, RWB_ANCHOR};
    std::vector<float> ex = {0, 1, 2, 0}, ey = {0, 0, 0, 0};
    contour_reverse(1, 4, ec.data(), ex.data(), ey.data());
    EXPECT_EQ((std::vector<float>{0, 2, 1, 0}), ex);
    EXPECT_EQ((std::vector<int16_t>{RWB_START, RWB_CONTROL, RWB_ANCHOR, RWB_ANCHOR}), ec);
}

TEST(Geometry, UnitDirection)
{
    float length = -1, ux = 0, uy = 0;
    // Points only 0.05 apart count as coincident: the length becomes 0 and the direction falls
    // back to (1, 0), so callers still get a usable unit vector.
    unit_direction(0, 0, 0.05f, 0, length, ux, uy);
    EXPECT_EQ(0.0f, length);
    EXPECT_EQ(1.0f, ux);
    EXPECT_EQ(0.0f, uy);
    // The step from (1, 1) to (4, 5) is (3, 4), which has length 5 and direction (0.6, 0.8).
    unit_direction(1, 1, 4, 5, length, ux, uy);
    EXPECT_FLOAT_EQ(5.0f, length);
    EXPECT_FLOAT_EQ(0.6f, ux);
    EXPECT_FLOAT_EQ(0.8f, uy);
    // A NaN coordinate is treated like coincident points and must not spread into the length.
    unit_direction(0, 0, std::nanf(""), 0, length, ux, uy);
    EXPECT_EQ(0.0f, length);
}

TEST(Geometry, ProjectionAndLineDistance)
{
    struct Case {
        float px, py;
        float distance, footx, footy;
        int region;
    };
    // The line runs from A (0, 0) to B (10, 0). Distance is signed, positive to the left of the
    // direction from A to B, so (12, -4) gives -4. It is measured to the endless line, and the
    // foot may lie beyond the ends: (-3, 2) has its foot at (-3, 0). Region is 0 between the ends,
    // 1 before A and 2 past B.
    const std::vector<Case> cases = {
        {5, 5, 5, 5, 0, 0}, {-3, 2, 2, -3, 0, 1}, {12, -4, -4, 12, 0, 2}, {0.05f, 3, 3, 0.05f, 0, 0},
    };
    for (const Case &c : cases) {
        float distance = 0, ux = 0, uy = 0, fx = 0, fy = 0;
        int region = -1;
        project_on_line(c.px, c.py, 0, 0, 10, 0, distance, ux, uy, fx, fy, region);
        EXPECT_FLOAT_EQ(c.distance, distance) << c.px << "," << c.py;
        EXPECT_NEAR(c.footx, fx, 1e-5) << c.px << "," << c.py;
        EXPECT_NEAR(c.footy, fy, 1e-5) << c.px << "," << c.py;
        EXPECT_EQ(c.region, region) << c.px << "," << c.py;
        EXPECT_EQ(1.0f, ux);
        int outside = -1;
        line_distance(c.px, c.py, 0, 0, 10, 0, distance, ux, uy, outside);
        // line_distance does not tell the two ends apart: regions 1 and 2 both become outside 1.
        EXPECT_EQ(c.region == 0 ? 0 : 1, outside);
        EXPECT_FLOAT_EQ(c.distance, distance);
    }
    // A point within 0.1 of A has its foot at A.
    float distance = 0, ux = 0, uy = 0, fx = 9, fy = 9;
    int region = -1;
    // The point is about 0.07 from A, so the foot is A itself and not (0.05, 0). In the table
    // above, (0.05, 3) is too far away for this and keeps its own foot.
    project_on_line(0.05f, 0.05f, 0, 0, 10, 0, distance, ux, uy, fx, fy, region);
    EXPECT_EQ(0.0f, fx);
    EXPECT_EQ(0.0f, fy);
}

TEST(Geometry, AngleDifference)
{
    // The result is the first angle minus the second, brought back by a full turn when it passes
    // half a turn: 3 - (-3) = 6 becomes 6 - 6.2831853 = -0.2831853.
    EXPECT_NEAR(-0.2831853, angle_difference(3.0f, -3.0f), 1e-5);
    EXPECT_NEAR(0.2831853, angle_difference(-3.0f, 3.0f), 1e-5);
    EXPECT_NEAR(0.5, angle_difference(1.0f, 0.5f), 1e-6);
    EXPECT_NEAR(-1.0, angle_difference(-0.5f, 0.5f), 1e-6);
}

TEST(Geometry, MinMax)
{
    float lo = 9, hi = 9;
    // With a count of 0 the null array is not read, and the preset 9s are replaced by zeros.
    min_max(nullptr, 0, lo, hi);
    EXPECT_EQ(0.0f, lo + hi);
    const std::vector<float> v = {3, -2, 8, 1};
    min_max(v.data(), 4, lo, hi);
    EXPECT_EQ(-2.0f, lo);
    EXPECT_EQ(8.0f, hi);
}

TEST(Cubic, SplitStraightSegment)
{
    const float x[4] = {0, 1, 2, 3};
    const float y[4] = {0, 0, 0, 0};
    float ox[5], oy[5];
    // Only the five inner points are returned, because the end anchors do not change. Halving 0,
    // 1, 2, 3 gives 0.5, 1.5, 2.5, then 1 and 2, then the split point 1.5. The halves are 0, 0.5,
    // 1, 1.5 and 1.5, 2, 2.5, 3, sharing the middle output.
    split_cubic(x, y, 0.5f, ox, oy);
    EXPECT_EQ((std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f, 2.5f}), std::vector<float>(ox, ox + 5));
    EXPECT_EQ((std::vector<float>(5, 0.0f)), std::vector<float>(oy, oy + 5));
}

TEST(Cubic, NearestParameter)
{
    float t = -1, normal = 0, tangential = 9;
    // The curve is passed as x, y pairs after the point. At the nearest parameter the offset is
    // perpendicular to the curve, so the tangential part is 0 and the normal part is the full
    // distance.
    nearest_parameter(1.5f, 1, 0, 0, 1, 0, 2, 0, 3, 0, t, normal, tangential);
    EXPECT_NEAR(0.5, t, 1e-5);
    EXPECT_NEAR(1.0, normal, 1e-5);
    EXPECT_NEAR(0.0, tangential, 1e-4);

    // On an arch the point above its top is nearest the middle, left of the direction of travel.
    nearest_parameter(50, 200, 0, 0, 0, 100, 100, 100, 100, 0, t, normal, tangential);
    EXPECT_NEAR(0.5, t, 1e-4);
    EXPECT_NEAR(125.0, normal, 1e-2);
}

TEST(Cubic, ResidualWhereTheTangentVanishes)
{
    // The first control point sits on the start anchor: at t = 0 the chord stands in for the tangent.
    float normal = 0, tangential = 0;
    // Here the four x values come first, then the four y values, the point and the parameter. The
    // chord runs from (0, 0) to (3, 0), so the point (0, 1) lies 1 to its left and has no offset
    // along it.
    cubic_residual(0, 0, 2, 3, 0, 0, 0, 0, 0, 1, 0, normal, tangential);
    EXPECT_FLOAT_EQ(1.0f, normal);
    EXPECT_FLOAT_EQ(0.0f, tangential);
    // All four curve points coincide, so the chord has no length either. The offset (1, 0) comes
    // out as tangential 1, which matches the fallback direction (1, 0) of unit_direction, and
    // nothing is divided by zero.
    cubic_residual(5, 5, 5, 5, 5, 5, 5, 5, 6, 5, 0.5f, normal, tangential);
    EXPECT_TRUE(std::isfinite(normal));
    EXPECT_FLOAT_EQ(1.0f, tangential);
}

} // namespace
