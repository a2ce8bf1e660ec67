// Contour table: building, reading, stepping, orientation and nesting.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "glyphlib/buffer/contour_table.h"
#include "tests/support/point_list.h"

namespace {

// Point list that can also build its own contour table, so each test states only points and
// expected words.
struct Outline : PointList {
    // Builds into a table of exactly capacity words, so that a write past it is caught.
    std::vector<int16_t> build(int capacity, int &status) const
    {
        // The non-zero fill keeps words the builder did not write from passing for the zeros that
        // many tables expect.
        std::vector<int16_t> table(static_cast<size_t>(capacity), 0x7777);
        status = -1;
        // The return value stays 0 even when the table does not fit; that failure is reported
        // through status alone, which the caller checks.
        EXPECT_EQ(0, contour_table_build(codes.data(), x.data(), y.data(), count(), table.data(), capacity, status));
        return table;
    }
    // For outlines expected to fit: 30000 words hold 4999 contours, and any status but 0 fails the
    // test.
    std::vector<int16_t> build() const
    {
        int status = -1;
        std::vector<int16_t> table = build(30000, status);
        EXPECT_EQ(0, status);
        return table;
    }
};

// Cuts off the unused fill so that the written words can be compared. n must not exceed the table
// size.
std::vector<int16_t> head(const std::vector<int16_t> &table, size_t n)
{
    return std::vector<int16_t>(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n));
}

// A table starts with its used length as a word pair, the pair itself included, so one without
// contours is {0, 2}. Each contour adds six words: start position pair, direction, nesting order
// and point count pair. A lone start point therefore gives length 8, position 3, direction 0,
// order 0 and count 1. Points without any start code make no contour.
TEST(ContourTable, FixedTables)
{
    Outline none;
    EXPECT_EQ((std::vector<int16_t>{0, 2}), head(none.build(), 2));
    Outline one;
    one.add(12, 5, 5);
    EXPECT_EQ((std::vector<int16_t>{0, 8, 0, 3, 0, 0, 0, 1}), head(one.build(), 8));
    Outline no_start;
    no_start.add(13, 0, 0);
    no_start.add(13, 10, 0);
    EXPECT_EQ((std::vector<int16_t>{0, 2}), head(no_start.build(), 2));
}

// Direction is 1 for counter-clockwise and -1 for clockwise. The count is 5 because the closing
// repeat of the first corner is a point of its own.
TEST(ContourTable, SquareBothWays)
{
    Outline ccw;
    ccw.polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    EXPECT_EQ((std::vector<int16_t>{0, 8, 0, 3, 1, 0, 0, 5}), head(ccw.build(), 8));

    Outline cw;
    cw.polygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    EXPECT_EQ((std::vector<int16_t>{0, 8, 0, 3, -1, 0, 0, 5}), head(cw.build(), 8));
}

TEST(ContourTable, LetterONesting)
{
    Outline o;
    // Outer contour: 10 points (9 corners and the closing repeat), counter-clockwise.
    o.polygon({{0, 0}, {250, -20}, {500, 0}, {600, 300}, {500, 600}, {250, 620}, {0, 600}, {-100, 300}, {-50, 100}});
    // Inner contour: 8 points, clockwise.
    o.polygon({{100, 100}, {100, 300}, {100, 500}, {250, 520}, {400, 500}, {400, 300}, {400, 100}});
    ASSERT_EQ(18, o.count());
    const std::vector<int16_t> t = o.build();
    // Length 14 is 2 + 2 * 6. The inner contour begins at zero-based point 10, so its position is
    // 2 * 10 + 3 = 23. Its order is 1 because it lies inside one other contour.
    EXPECT_EQ((std::vector<int16_t>{0, 14, 0, 3, 1, 0, 0, 10, 0, 23, -1, 1, 0, 8}), head(t, 14));

    int dir = 0, order = 0, first = 0, last = 0, status = -1;
    // Contours and points are numbered from 1 here: position 23 turns back into point 11, and 8
    // points from there end at 18.
    contour_get(t.data(), 2, dir, order, first, last, status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(-1, dir);
    EXPECT_EQ(1, order);
    EXPECT_EQ(11, first);
    EXPECT_EQ(18, last);
}

TEST(ContourTable, OpenContourAndLeadingStrayPoints)
{
    // The last point does not return to the first, so the contour is open and its direction is 0.
    // The count of 3 leaves out the stray point.
    Outline o;
    o.add(13, 7, 7); // before the first start point: belongs to no contour
    o.add(12, 0, 0);
    o.add(13, 100, 0);
    o.add(13, 100, 100);
    const std::vector<int16_t> t = o.build();
    // Position 2 * 1 + 3 = 5: the table records where the contour really starts.
    EXPECT_EQ((std::vector<int16_t>{0, 8, 0, 5, 0, 0, 0, 3}), head(t, 8));
}

TEST(ContourTable, LengthWordsAroundTheBlockSize)
{
    struct Case {
        int contours;
        int16_t hi, lo;
    };
    // 341 contours take 2 + 341 * 6 = 2048 words, the largest length whose high word is still 0.
    // One more contour gives 2054, stored as 1 and 6.
    for (const Case &c : {Case{341, 0, 2048}, Case{342, 1, 6}}) {
        Outline o;
        for (int k = 0; k < c.contours; ++k)
            o.polygon({{0.0f + 10 * k, 0}, {5.0f + 10 * k, 0}, {5.0f + 10 * k, 5}});
        const std::vector<int16_t> t = o.build();
        EXPECT_EQ(c.hi, t[0]) << c.contours;
        EXPECT_EQ(c.lo, t[1]) << c.contours;
        EXPECT_EQ(c.contours, contour_count(t.data()));
        int dir = 0, order = 0, first = 0, last = 0, status = -1;
        contour_get(t.data(), c.contours, dir, order, first, last, status);
        EXPECT_EQ(0, status);
        // Each triangle has 4 points with its closing repeat, so contour n covers points 4n - 3 to
        // 4n. For 342 that is 1365 to 1368, whose start position also needs the high word.
        EXPECT_EQ(4 * c.contours - 3, first);
        EXPECT_EQ(4 * c.contours, last);
    }
}

TEST(ContourTable, FullTableGives17AndNeverWritesPastCapacity)
{
    Outline o;
    // 5000 contours would need 2 + 5000 * 6 = 30002 words, two more than the table has.
    for (int k = 0; k < 5000; ++k)
        o.polygon({{0.0f + 10 * k, 0}, {5.0f + 10 * k, 0}, {5.0f + 10 * k, 5}});
    int status = -1;
    std::vector<int16_t> t = o.build(30000, status);
    EXPECT_EQ(17, status);
    // Read regardless of the status, the table describes no contours at all.
    EXPECT_EQ(0, contour_count(t.data()));

    struct Small {
        int points;
        int capacity;
    };
    // Each capacity is one word short: an empty table needs 2 words and a table with one contour
    // needs 8.
    for (const Small &s : {Small{0, 1}, Small{1, 7}, Small{5, 7}}) {
        Outline p;
        if (s.points == 1)
            p.add(12, 0, 0);
        if (s.points == 5)
            p.polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        status = -1;
        std::vector<int16_t> small = p.build(s.capacity, status);
        EXPECT_EQ(17, status) << s.points << " points in " << s.capacity << " words";
    }
    int status0 = -1;
    // A null table gives status 17 whatever capacity is claimed for it.
    contour_table_build(nullptr, nullptr, nullptr, 0, nullptr, 30000, status0);
    EXPECT_EQ(17, status0);
}

TEST(ContourTable, BigCoordinatesAreScaledIntoTheBoxWords)
{
    Outline o;
    // 90000 does not fit in an int16_t, whose largest value is 32767. The inner square must still
    // be found inside the outer one and keep its clockwise direction.
    o.polygon({{0, 0}, {90000, 0}, {90000, 90000}, {0, 90000}});
    o.polygon({{30000, 30000}, {30000, 60000}, {60000, 60000}, {60000, 30000}});
    const std::vector<int16_t> t = o.build();
    int dir = 0, order = 0, first = 0, last = 0, status = -1;
    contour_get(t.data(), 2, dir, order, first, last, status);
    EXPECT_EQ(1, order);
    EXPECT_EQ(-1, dir);
}

TEST(ContourTable, NanCoordinatesAreHarmless)
{
    Outline o;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    o.polygon({{0, 0}, {nan, 0}, {100, 100}});
    const std::vector<int16_t> t = o.build();
    // Only the contour count is checked, since a NaN corner leaves no meaningful direction to
    // expect.
    EXPECT_EQ(1, contour_count(t.data()));
}

TEST(ContourGet, OutOfRangeLeavesOutputsAlone)
{
    Outline o;
    o.polygon({{0, 0}, {100, 0}, {100, 100}});
    const std::vector<int16_t> t = o.build();
    // The table has one contour, so 1 is the only valid number; 0, 2 and -1 must give status 1 and
    // leave the preset 9s in place.
    for (int c : {0, 2, -1}) {
        int dir = 9, order = 9, first = 9, last = 9, status = -1;
        contour_get(t.data(), c, dir, order, first, last, status);
        EXPECT_EQ(1, status);
        EXPECT_EQ(9, dir + 0 * order);
        EXPECT_EQ(9, order);
        EXPECT_EQ(9, first);
        EXPECT_EQ(9, last);
    }
}

TEST(ContourStep, WalksAClosedContour)
{
    struct Case {
        int first, last, direction, current, next;
    };
    // Points 1 and 5 are the same place on a closed contour, so a step must not stop there twice:
    // forward from 5 goes to 2, backward from 1 goes to 4. Stepping back from 2 arrives at 5, not
    // 1. An index outside the range or a direction of 0 gives the last point, and a contour of one
    // point steps to itself.
    const std::vector<Case> cases = {
        {1, 5, 1, 5, 2},  {1, 5, 1, 1, 2},  {1, 5, 1, 3, 4},  {1, 5, -1, 1, 4}, {1, 5, -1, 5, 4},
        {1, 5, -1, 2, 5}, {1, 5, -1, 4, 3}, {1, 5, 1, 0, 5},  {1, 5, 1, 6, 5},  {3, 3, 1, 3, 3},
        {1, 5, 0, 3, 5},
    };
    for (const Case &c : cases) {
        int next = -99;
        EXPECT_EQ(0, contour_step(c.first, c.last, c.direction, c.current, next));
        EXPECT_EQ(c.next, next) << c.first << ".." << c.last << " dir " << c.direction << " from " << c.current;
    }
}

TEST(ContourOrientation, StatusesAndRemovedPoints)
{
    Outline o;
    o.polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    float dir = 0;
    int status = -1;
    // The range is numbered from 1 and includes both ends. A single point gives status 2. Points 1
    // to 4 give status 1 because (0, 100) does not meet (0, 0); only 1 to 5 is closed.
    contour_orientation(o.codes.data(), o.x.data(), o.y.data(), 3, 3, dir, status);
    EXPECT_EQ(2, status);
    contour_orientation(o.codes.data(), o.x.data(), o.y.data(), 1, 4, dir, status);
    EXPECT_EQ(1, status);
    contour_orientation(o.codes.data(), o.x.data(), o.y.data(), 1, 5, dir, status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(1.0f, dir);

    // Closing point within the tolerance of 0.01, and a removed corner stepped over.
    o.x[4] = 0.005f;
    // Code -1 marks the corner (100, 100) as removed. The remaining triangle still runs
    // counter-clockwise, so the direction stays 1.
    o.codes[2] = -1;
    contour_orientation(o.codes.data(), o.x.data(), o.y.data(), 1, 5, dir, status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(1.0f, dir);
}

// The value is hi * 2048 + lo with lo running from 1 to 2048, not from 0. An exact multiple
// therefore keeps lo at 2048 and a high word one lower: 4096 is 1 * 2048 + 2048. Plain division
// and remainder would give 2 and 0.
TEST(ContourPair, SplitsAt2048)
{
    struct Case {
        int value;
        int16_t hi, lo;
    };
    for (const Case &c : {Case{2, 0, 2}, Case{2048, 0, 2048}, Case{2049, 1, 1}, Case{2054, 1, 6}, Case{4096, 1, 2048}}) {
        int16_t w[2] = {0, 0};
        contour_put_pair(w, c.value);
        EXPECT_EQ(c.hi, w[0]);
        EXPECT_EQ(c.lo, w[1]);
        EXPECT_EQ(c.value, contour_read_pair(w));
    }
}

} // namespace
