// Thinning, contour positions, start rotation and range rotation of digitizations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/digitization_cleanup.h"
#include "tests/support/point_list.h"

namespace {

// In the cases below, 12 starts a contour, 13 is a corner, 14 a curve point and 15 a tangent
// point.
struct Pt {
    int16_t code;
    float x;
    float y;
};

PointList make(const std::vector<Pt> &pts)
{
    PointList p;
    for (const Pt &q : pts)
        p.add(q.code, q.x, q.y);
    return p;
}

// n is passed separately because thinning lowers the count without shrinking the vectors, so p may
// hold leftover entries behind the result. The size check comes first and leaves this helper on a
// mismatch, which keeps the loop within the valid points.
void expect_points(const std::vector<Pt> &want, const PointList &p, int n, const std::string &what)
{
    ASSERT_EQ(static_cast<int>(want.size()), n) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].code, p.codes[i]) << what << " point " << i;
        EXPECT_FLOAT_EQ(want[i].x, p.x[i]) << what << " point " << i;
        EXPECT_FLOAT_EQ(want[i].y, p.y[i]) << what << " point " << i;
    }
}

TEST(ThinPoints, MergeTable)
{
    struct Case {
        std::string name;
        std::vector<Pt> in;
        std::vector<Pt> out;
    };
    // A merged pair lands on its midpoint: 50 and 50.8 become 50.4. When the start of a closed
    // contour moves, as from 0 to 0.25 in the first case, its closing point has to move with it or
    // the contour would open.
    const std::vector<Case> cases = {
        {"start and curve point; the last point follows the start",
         {{12, 0, 0}, {14, 0.5f, 0}, {13, 100, 0}, {13, 0, 0}},
         {{12, 0.25f, 0}, {13, 100, 0}, {13, 0.25f, 0}}},
        {"curve and tangent point give a tangent point",
         {{12, 0, 0}, {14, 50, 0}, {15, 50.8f, 0}, {13, 100, 0}},
         {{12, 0, 0}, {15, 50.4f, 0}, {13, 100, 0}}},
        {"two tangent points give a curve point",
         {{12, 0, 0}, {15, 50, 0}, {15, 50.8f, 0}, {13, 100, 0}},
         {{12, 0, 0}, {14, 50.4f, 0}, {13, 100, 0}}},
        {"a corner wins over a curve point",
         {{12, 0, 0}, {14, 50, 0}, {13, 50.5f, 0}, {13, 100, 0}},
         {{12, 0, 0}, {13, 50.25f, 0}, {13, 100, 0}}},
        {"start and corner are never merged",
         {{12, 0, 0}, {13, 0.5f, 0}, {13, 100, 0}},
         {{12, 0, 0}, {13, 0.5f, 0}, {13, 100, 0}}},
        {"the last point of a contour and the next start are never merged",
         {{12, 0, 0}, {13, 100, 0}, {13, 0, 0}, {12, 0.2f, 0}, {13, 50, 50}, {13, 0.2f, 0}},
         {{12, 0, 0}, {13, 100, 0}, {13, 0, 0}, {12, 0.2f, 0}, {13, 50, 50}, {13, 0.2f, 0}}},
        {"points exactly one tolerance apart merge unless they are equal kinds",
         {{12, 0, 0}, {14, 50, 0}, {15, 51, 0}, {14, 60, 0}, {14, 61, 0}, {13, 100, 0}},
         {{12, 0, 0}, {15, 50.5f, 0}, {14, 60.5f, 0}, {13, 100, 0}}},
    };
    for (const Case &c : cases) {
        PointList p = make(c.in);
        // thin_points lowers n in place, so the comparison uses n and not the list's own count.
        int n = p.count();
        thin_points(n, p.codes.data(), p.x.data(), p.y.data(), 1.0f);
        expect_points(c.out, p, n, c.name);
    }
}

TEST(ThinPoints, VanishedOnePointContourTakesItsTableEntryAlong)
{
    // A one-point contour 0.5 from the next contour's start, then a triangle and a square.
    PointList p = make({{12, 0, 0},
                        {12, 0.5f, 0}, {13, 100, 0}, {13, 50, 80}, {13, 0.5f, 0},
                        {12, 200, 0}, {13, 200, 100}, {13, 300, 100}, {13, 300, 0}, {13, 200, 0}});
    std::vector<int16_t> table(100, 0);
    int status = 0;
    contour_table_build(p.codes.data(), p.x.data(), p.y.data(), p.count(), table.data(), 100, status);
    ASSERT_EQ(3, contour_count(table.data()));
    // The table has two leading words, then six per contour, with the direction at offset 2 of
    // each entry. This reads the second contour's direction, the next line the third's.
    const int16_t triangle_direction = table[2 + 6 + 2];
    const int16_t square_direction = table[2 + 12 + 2];
    // If both directions were equal, the checks below could not tell whether the right entry was
    // removed.
    ASSERT_NE(triangle_direction, square_direction);

    int n = p.count();
    thin_points(n, p.codes.data(), p.x.data(), p.y.data(), 1.0f, table.data());
    ASSERT_EQ(9, n);
    EXPECT_EQ(12, p.codes[0]);
    // The start stays at 0.5 instead of moving to the midpoint 0.25: the lone point is dropped,
    // not merged into the next contour.
    EXPECT_FLOAT_EQ(0.5f, p.x[0]);
    // Rebuilding refreshes positions and counts but keeps the direction already in each slot.
    // Thinning must therefore have removed the first entry, or the triangle would inherit the
    // vanished contour's direction.
    EXPECT_EQ(0, contour_table_from_types(p.codes.data(), n, table.data(), 100));
    ASSERT_EQ(2, contour_count(table.data()));
    EXPECT_EQ(triangle_direction, table[2 + 2]);
    EXPECT_EQ(square_direction, table[2 + 6 + 2]);
    int dir = 0, order = 0, first = 0, last = 0;
    contour_get(table.data(), 2, dir, order, first, last, status);
    // The triangle with its closing point now takes 1 to 4, and the square with its closing point
    // 5 to 9.
    EXPECT_EQ(5, first);
    EXPECT_EQ(9, last);
}

TEST(ContourTableFromTypes, PositionsCountsAndKeptWords)
{
    const std::vector<int16_t> codes = {12, 13, 13, 12, 14, 13};
    // Filled with 7 so that words the call leaves alone can be recognised in the result.
    std::vector<int16_t> table(20, 7);
    EXPECT_EQ(0, contour_table_from_types(codes.data(), 6, table.data(), 20));
    // The second word is the length in use, 2 + 2 * 6 = 14. Each entry ends with its point count,
    // 3, and the three 7s before it are the kept words.
    const std::vector<int16_t> want = {0, 14, 0, 3, 7, 7, 7, 3, 0, 9, 7, 7, 7, 3};
    EXPECT_EQ(want, std::vector<int16_t>(table.begin(), table.begin() + 14));

    // Room for one contour only: the table lists the one that fits.
    std::vector<int16_t> small(8, 0);
    EXPECT_EQ(contour_status_storage_full, contour_table_from_types(codes.data(), 6, small.data(), 8));
    EXPECT_EQ(1, contour_count(small.data()));

    // Without a code 12 no contour begins; that yields an empty table, not an error.
    const std::vector<int16_t> none = {13, 13};
    EXPECT_EQ(0, contour_table_from_types(none.data(), 2, table.data(), 20));
    EXPECT_EQ(0, contour_count(table.data()));
}

TEST(ContourRotateStart, StartInsideACurveMovesToTheCorner)
{
    PointList p = make({{12, 0, 0}, {14, 10, 10}, {14, 20, 10}, {13, 30, 0}, {14, 20, -10}, {14, 10, -10},
                        {14, 0, 0}});
    // The first corner is point 4, (30, 0). The old start's duplicate is given up and the new
    // start is repeated at the end, so the count stays 7. The old start becomes a plain curve
    // point, the new one takes code 12, and its closing copy keeps the 13.
    contour_rotate_start(1, 7, p.codes.data(), p.x.data(), p.y.data());
    expect_points({{12, 30, 0}, {14, 20, -10}, {14, 10, -10}, {14, 0, 0}, {14, 10, 10}, {14, 20, 10}, {13, 30, 0}},
                  p, 7, "corner");
}

TEST(ContourRotateStart, CasesThatChangeNothing)
{
    struct Case {
        std::string name;
        std::vector<Pt> pts;
    };
    // The open contour does have a corner to start from, but its last point (1, 0) is not its
    // start, so rotating it would join ends that do not meet.
    const std::vector<Case> cases = {
        {"start already a corner", {{12, 0, 0}, {14, 10, 10}, {13, 30, 0}, {13, 0, 0}}},
        {"open contour", {{12, 0, 0}, {13, 10, 10}, {14, 30, 0}, {14, 1, 0}}},
        // Curve points only, starting at the lowest point where y turns from falling to rising.
        {"curve points from the lowest point",
         {{12, 0, -10}, {14, 10, -7}, {14, 10, 7}, {14, 0, 10}, {14, -10, 7}, {14, -10, -7}, {14, 0, -10}}},
    };
    for (const Case &c : cases) {
        PointList p = make(c.pts);
        contour_rotate_start(1, p.count(), p.codes.data(), p.x.data(), p.y.data());
        expect_points(c.pts, p, p.count(), c.name);
    }
}

TEST(ContourRotateStart, CurveContourMovesToAReversal)
{
    // Curve points only, starting where x still rises: the start moves to the first reversal.
    PointList p = make({{12, 10, -7}, {14, 12, 0}, {14, 10, 7}, {14, 0, 10}, {14, -10, 0}, {14, 0, -10},
                        {14, 10, -7}});
    // x goes 10, 12, 10 over the first three points, so it turns at point 2. With no corner in the
    // contour, the closing copy of the new start stays a curve point.
    contour_rotate_start(1, 7, p.codes.data(), p.x.data(), p.y.data());
    expect_points({{12, 12, 0}, {14, 10, 7}, {14, 0, 10}, {14, -10, 0}, {14, 0, -10}, {14, 10, -7}, {14, 12, 0}}, p,
                  7, "reversal");
}

TEST(RotateRange, Table)
{
    struct Case {
        int first, last, k;
        std::vector<int16_t> want;
    };
    // The value at one-based position k moves to position first and the rest follow cyclically.
    // With k equal to first, or outside the range as 7 is, nothing moves. In the last case
    // positions 1 and 6 lie outside the range and keep their values.
    const std::vector<Case> cases = {
        {1, 6, 3, {3, 4, 5, 6, 1, 2}},
        {1, 6, 1, {1, 2, 3, 4, 5, 6}},
        {1, 6, 7, {1, 2, 3, 4, 5, 6}},
        {2, 5, 5, {1, 5, 2, 3, 4, 6}},
    };
    for (const Case &c : cases) {
        std::vector<int16_t> a = {1, 2, 3, 4, 5, 6};
        // The same rotation is needed for codes and for coordinates, so each case runs on both
        // element types.
        std::vector<float> f(a.begin(), a.end());
        rotate_range(c.first, c.last, c.k, a.data());
        rotate_range(c.first, c.last, c.k, f.data());
        EXPECT_EQ(c.want, a) << c.first << " " << c.last << " " << c.k;
        EXPECT_EQ(std::vector<float>(c.want.begin(), c.want.end()), f);
    }
}

} // namespace
