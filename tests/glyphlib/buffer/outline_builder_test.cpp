// Building an outline into a buffer: points, closing, growth, build states and failures.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "glyphlib/buffer/buffer_contours.h"
#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/outline_builder.h"

namespace {

// The four drawn corners end at (0, 100), away from the start, so rwb_end has to append a fifth
// point: an anchor (code 13) repeating (0, 0).
TEST(OutlineBuilder, SquareGetsItsClosingPointAndTable)
{
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    rwb_move_to(b.get(), 0, 0);
    rwb_line_to(b.get(), 100, 0);
    rwb_line_to(b.get(), 100, 100);
    rwb_line_to(b.get(), 0, 100);
    rwb_end(b.get());
    EXPECT_EQ(0, rwb_last_error(b.get()));
    const std::vector<TestPoint> expect = {{12, 0, 0}, {13, 100, 0}, {13, 100, 100}, {13, 0, 100}, {13, 0, 0}};
    EXPECT_EQ(expect, points_of(b.get()));
    EXPECT_EQ((std::vector<int16_t>{0, 8, 0, 3, 1, 0, 0, 5}), std::vector<int16_t>(b->contours.begin(), b->contours.begin() + 8));
    EXPECT_EQ(0u, rwb_flags(b.get()) & RWB_BUILD_MASK);
    EXPECT_EQ(0, b->open_start);
    // The header keeps the point count as a float at index 7, and it must include the appended
    // closing point.
    EXPECT_EQ(5.0f, b->header[7]);
    EXPECT_EQ(100.0f, rwb_xmax(b.get()));
}

// Here the last drawn point already repeats (0, 0), so the count stays at 3; a second closing
// point would make it 4.
TEST(OutlineBuilder, NoExtraPointWhenTheLastLiesOnTheStart)
{
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    rwb_move_to(b.get(), 0, 0);
    rwb_line_to(b.get(), 100, 0);
    rwb_line_to(b.get(), 0, 0);
    rwb_end(b.get());
    EXPECT_EQ(3, rwb_num_points(b.get()));
}

// The second rwb_move_to closes the open contour implicitly. rwb_curve_to stores two control
// points (14) and an anchor (13), and the explicit close adds the final (0, 0) because the contour
// stopped at (20, -10). That gives 1 + 7 = 8 points in two contours.
TEST(OutlineBuilder, CurvesAndConsecutiveMoves)
{
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    rwb_move_to(b.get(), 5, 5); // a lone start point: closed without an extra point
    rwb_move_to(b.get(), 0, 0);
    rwb_curve_to(b.get(), 10, 20, 30, 20, 40, 0);
    rwb_control_to(b.get(), 30, -10);
    rwb_add_point(b.get(), 20, -10, 15);
    rwb_close_contour(b.get());
    // Closing a contour leaves the buffer in the building state, so another rwb_move_to could
    // follow; it is rwb_end that leaves that state.
    EXPECT_EQ(RWB_BUILDING, rwb_flags(b.get()) & RWB_BUILD_MASK);
    rwb_end(b.get());
    const std::vector<TestPoint> expect = {{12, 5, 5},  {12, 0, 0},   {14, 10, 20}, {14, 30, 20},
                                           {13, 40, 0}, {14, 30, -10}, {15, 20, -10}, {13, 0, 0}};
    EXPECT_EQ(expect, points_of(b.get()));
    EXPECT_EQ(2, rwb_num_contours(b.get()));
    EXPECT_EQ(0, rwb_last_error(b.get()));
}

// NaN compares unequal to every value, so the last point must not count as lying on the start: two
// drawn points plus the closing one make 3.
TEST(OutlineBuilder, NanLastPointStillGetsAClosingPoint)
{
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    rwb_move_to(b.get(), 0, 0);
    rwb_line_to(b.get(), std::numeric_limits<float>::quiet_NaN(), 0);
    rwb_end(b.get());
    EXPECT_EQ(3, rwb_num_points(b.get()));
}

// An error status is sticky. After a 106, even a call that would be valid in that state is ignored
// and adds no point, until rwb_begin resets the status to 0.
TEST(OutlineBuilder, WrongStateIsRefusedUntilBegin)
{
    BufferPtr b = make_buffer();
    rwb_line_to(b.get(), 1, 1);
    EXPECT_EQ(106, rwb_last_error(b.get()));
    EXPECT_EQ(0, rwb_num_points(b.get()));
    rwb_begin(b.get());
    EXPECT_EQ(0, rwb_last_error(b.get()));
    rwb_line_to(b.get(), 1, 1); // no contour open yet
    EXPECT_EQ(106, rwb_last_error(b.get()));
    rwb_move_to(b.get(), 0, 0); // refused while the status stands
    EXPECT_EQ(0, rwb_num_points(b.get()));
    rwb_begin(b.get());
    rwb_move_to(b.get(), 0, 0);
    rwb_line_to(b.get(), 1, 1);
    EXPECT_EQ(2, rwb_num_points(b.get()));
    // Null buffers must be tolerated by the void calls, while rwb_reserve reports them with its
    // return value 102.
    rwb_move_to(nullptr, 0, 0);
    rwb_end(nullptr);
    rwb_begin(nullptr);
    EXPECT_EQ(102, rwb_reserve(nullptr, 1, 256));
}

// rwb_end must not overwrite an earlier 106, yet it still has to finish its work: update the
// header and leave the building state. The refused point (5, 5) is not stored, so the count is
// three drawn points plus one closing point.
TEST(OutlineBuilder, EndKeepsAFailedStepsStatus)
{
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    rwb_move_to(b.get(), 0, 0);
    rwb_line_to(b.get(), 10, 0);
    rwb_line_to(b.get(), 10, 10);
    rwb_close_contour(b.get());
    rwb_line_to(b.get(), 5, 5); // no contour open: 106
    rwb_end(b.get());
    EXPECT_EQ(106, rwb_last_error(b.get()));
    // The header still describes the points that were appended.
    EXPECT_EQ(4, rwb_num_points(b.get()));
    EXPECT_EQ(4.0f, b->header[7]);
    EXPECT_EQ(1, rwb_num_contours(b.get()));
    EXPECT_EQ(0u, rwb_flags(b.get()) & RWB_BUILD_MASK);
}

TEST(OutlineBuilder, EndReportsItsOwnFailure)
{
    // More contours than the contour table holds: the update's 17 is the result.
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    // Each move starts a new contour and closes the previous one-point contour without an extra
    // point. No step fails on the way, so the status after rwb_end comes from rwb_end itself.
    for (int k = 0; k < 1000; ++k)
        rwb_move_to(b.get(), static_cast<float>(k), 0);
    rwb_end(b.get());
    EXPECT_EQ(17, rwb_last_error(b.get()));
}

// One move and 29998 lines fill 29999 of 30000 slots. The curve needs three slots where one is
// left, so the capacity rises by a whole step to 60000 and the count to 30002; the closing point
// makes it 30003.
TEST(OutlineBuilder, GrowsInStepsOf30000)
{
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    rwb_move_to(b.get(), 0, 0);
    for (int i = 1; i < 29999; ++i)
        rwb_line_to(b.get(), static_cast<float>(i), 1);
    EXPECT_EQ(29999, rwb_num_points(b.get()));
    EXPECT_EQ(30000, b->capacity);
    rwb_curve_to(b.get(), 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(60000, b->capacity);
    EXPECT_EQ(30002, rwb_num_points(b.get()));
    rwb_end(b.get());
    EXPECT_EQ(0, rwb_last_error(b.get()));
    EXPECT_EQ(30003, rwb_num_points(b.get()));
    const std::vector<TestPoint> pts = points_of(b.get());
    // Growing must carry the existing points over unchanged, so each point stored before the
    // growth is compared.
    for (int i = 1; i < 29999; ++i)
        ASSERT_EQ((TestPoint{13, static_cast<float>(i), 1}), pts[static_cast<size_t>(i)]) << i;
    EXPECT_EQ((TestPoint{13, 0, 0}), pts.back());
}

// With one point stored, asking for RWB_MAX_POINTS returns 105 and leaves the capacity as it was.
// The failure also becomes the buffer's status, which blocks later drawing calls.
TEST(OutlineBuilder, ReserveIsCapped)
{
    BufferPtr b = make_buffer();
    rwb_begin(b.get());
    rwb_move_to(b.get(), 0, 0);
    EXPECT_EQ(105, rwb_reserve(b.get(), RWB_MAX_POINTS, 768));
    EXPECT_EQ(30000, b->capacity);
    rwb_line_to(b.get(), 1, 1); // refused: the status stands
    EXPECT_EQ(1, rwb_num_points(b.get()));
}

} // namespace
