// Outline edits of the character buffer: list edits, insertion, labels, moves, removal, directions,
// quadratic edits through the cubic form, and the least-squares cubic fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/conversion/cubic_fit.h"
#include "glyphlib/conversion/quadratic_conversion.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/edits/outline_edits.h"
#include "glyphlib/edits/quadratic_edits.h"

namespace {

// The kind is set after the points are in, so one point list can be tried under RWB_KIND_BE,
// RWB_KIND_QQ and RWB_KIND_TV. The returned BufferPtr owns the buffer; the tests pass on raw
// pointers from get(), which are good only while it lives.
BufferPtr kind_buffer(const std::vector<TestPoint> &points, int kind, double width = 0, double lsb = 0)
{
    BufferPtr b = make_buffer(points, width, lsb);
    rwb_set_outline_kind(b.get(), kind);
    return b;
}

// The indices are point numbers in the default mode and contour numbers with RWB_SELECT_CONTOURS.
// Each call passes a whole new flag array, so indices from an earlier call are not carried over.
void select_points(rwb_buffer *b, const std::vector<int> &points, int mode = RWB_SELECT_POINTS)
{
    // The flags cover the buffer's capacity, not just its points. An index at or above the
    // capacity would write past the vector, so the callers must keep theirs below it.
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b)), 0);
    for (int p : points)
        flags[static_cast<size_t>(p)] = 1;
    // An ASSERT in a helper returns from the helper alone. If the selection is refused, the
    // failure is recorded but the calling test carries on with whatever selection the buffer has.
    ASSERT_EQ(0, rwb_set_selection(b, flags.data(), mode));
}

// Codes must match exactly and only the coordinates get the tolerance, so a point that lies in the
// right place with the wrong type still fails.
void expect_points_near(const std::vector<TestPoint> &want, rwb_buffer *b, float tol, const std::string &what)
{
    const std::vector<TestPoint> got = points_of(b);
    // The loop below reads got at every index of want, so a difference in length has to end the
    // helper here.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].code, got[i].code) << what << " point " << i;
        EXPECT_NEAR(want[i].x, got[i].x, tol) << what << " point " << i;
        EXPECT_NEAR(want[i].y, got[i].y, tol) << what << " point " << i;
    }
}

// The contour table describes the points: contours follow each other and cover every point.
void expect_table_matches(rwb_buffer *b)
{
    // Running sum of the contour lengths, which is also where the next contour must begin. A
    // square of five points followed by a ring of five gives firsts 0 and 5 and a final sum of 10,
    // the point count; a gap, an overlap or a left-out tail breaks one of the two comparisons.
    int covered = 0;
    for (int c = 0; c < rwb_num_contours(b); ++c) {
        int first = 0, n = 0;
        ASSERT_NE(nullptr, rwb_contour_entry(b, c, &first, &n));
        EXPECT_EQ(covered, first);
        EXPECT_EQ(RWB_START, rwb_point_types(b)[first]);
        covered += n;
    }
    EXPECT_EQ(rwb_num_points(b), covered);
}

// Bernstein form of a cubic for one coordinate, called once for x and once for y. With p = {0, 0,
// 100, 200} and t = 0.5 it gives 0.375 * 100 + 0.125 * 200 = 62.5.
float cubic_at(const float p[4], float t)
{
    const float s = 1 - t;
    return s * s * s * p[0] + 3 * s * s * t * p[1] + 3 * s * t * t * p[2] + t * t * t * p[3];
}

// The first four points are a curve from (0,0) to (200,200); the two anchors after them are lines,
// the last one back to the start's coordinates, which closes the contour.
const std::vector<TestPoint> kCurveAndLines = {{RWB_START, 0, 0},      {RWB_CONTROL, 0, 100}, {RWB_CONTROL, 100, 200},
                                               {RWB_ANCHOR, 200, 200}, {RWB_ANCHOR, 200, 0},  {RWB_ANCHOR, 0, 0}};

// The point (62.5, 137.5) is the curve at t = 0.5, so the insertion lands on the outline itself. A
// curve split adds three points, one anchor and two controls, which takes the contour from six to
// nine.
TEST(InsertPoint, SplitsACurveExactly)
{
    BufferPtr b = kind_buffer(kCurveAndLines, RWB_KIND_BE);
    const float cx[4] = {0, 0, 100, 200}, cy[4] = {0, 100, 200, 200};
    float t = 0, normal = 0, tangential = 0;
    // The parameter is computed from the original control points before the insertion, so that the
    // halves can be compared with the curve that was split. The other two outputs are not used
    // here.
    nearest_parameter(62.5f, 137.5f, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], t, normal, tangential);
    ASSERT_EQ(0, rwb_insert_point(b.get(), 62.5f, 137.5f));
    ASSERT_EQ(9, rwb_num_points(b.get()));
    const int16_t *codes = rwb_point_types(b.get());
    // The new anchor has to be soft, because the two halves of one smooth curve share a tangent
    // there. The anchors of the lines keep their plain code.
    EXPECT_EQ((std::vector<int16_t>{RWB_START, RWB_CONTROL, RWB_CONTROL, RWB_SOFT_ANCHOR, RWB_CONTROL, RWB_CONTROL,
                                    RWB_ANCHOR, RWB_ANCHOR, RWB_ANCHOR}),
              std::vector<int16_t>(codes, codes + 9));
    const float *x = rwb_x(b.get());
    const float *y = rwb_y(b.get());
    // The halves share point 3, the inserted anchor: points 0 to 3 are the first curve and points
    // 3 to 6 the second.
    const float h1x[4] = {x[0], x[1], x[2], x[3]}, h1y[4] = {y[0], y[1], y[2], y[3]};
    const float h2x[4] = {x[3], x[4], x[5], x[6]}, h2y[4] = {y[3], y[4], y[5], y[6]};
    // Each half runs over its own range s from 0 to 1, so s must be mapped back to the original
    // parameter: t * s for the first half, t + (1 - t) * s for the second. With t = 0.5 and s =
    // 0.5 these are 0.25 and 0.75. Eleven samples show that the shape is kept, not just the end
    // points.
    for (int k = 0; k <= 10; ++k) {
        const float s = 0.1f * static_cast<float>(k);
        EXPECT_NEAR(cubic_at(cx, t * s), cubic_at(h1x, s), 1e-3f) << k;
        EXPECT_NEAR(cubic_at(cy, t * s), cubic_at(h1y, s), 1e-3f) << k;
        EXPECT_NEAR(cubic_at(cx, t + (1 - t) * s), cubic_at(h2x, s), 1e-3f) << k;
        EXPECT_NEAR(cubic_at(cy, t + (1 - t) * s), cubic_at(h2y, s), 1e-3f) << k;
    }
    expect_table_matches(b.get());
}

// Covers the results that are easy to mix up: a split line gains one plain anchor, a point that
// reaches no segment returns 0 and changes nothing, and a null buffer or one of kind RWB_KIND_TV
// returns 1.
TEST(InsertPoint, LinesAndLimits)
{
    BufferPtr b = kind_buffer(kCurveAndLines, RWB_KIND_BE);
    ASSERT_EQ(0, rwb_insert_point(b.get(), 210, 100)); // next to the line (200,200)-(200,0)
    ASSERT_EQ(7, rwb_num_points(b.get()));
    // The point given was 10 units to the right of the vertical line; the inserted anchor is its
    // foot on the line, (200, 100), not the point itself. It takes index 4, between the line's two
    // ends.
    EXPECT_EQ((TestPoint{RWB_ANCHOR, 200, 100}), points_of(b.get())[4]);
    ASSERT_EQ(0, rwb_insert_point(b.get(), 300, -50)); // beyond every segment: nothing
    EXPECT_EQ(7, rwb_num_points(b.get()));
    EXPECT_EQ(1, rwb_insert_point(nullptr, 0, 0));
    BufferPtr tv = kind_buffer(kCurveAndLines, RWB_KIND_TV);
    EXPECT_EQ(1, rwb_insert_point(tv.get(), 62.5f, 137.5f));

    // A buffer whose arrays are full grows before the split.
    BufferPtr full = kind_buffer(kCurveAndLines, RWB_KIND_BE);
    // Capacity is cut to the six points the contour has, so the three points of a curve split have
    // no room until the arrays grow.
    ASSERT_EQ(0, rwb_resize(full.get(), 2, 6));
    ASSERT_EQ(0, rwb_insert_point(full.get(), 62.5f, 137.5f));
    EXPECT_EQ(9, rwb_num_points(full.get()));
    EXPECT_GE(rwb_capacity(full.get()), 9);
}

// The two curves meet at (100,100) with handles that are not in line: (-50, 0) on one side and
// (50, 20) on the other. Making that anchor soft must therefore move the controls, which the label
// test depends on.
const std::vector<TestPoint> kTwoCurves = {{RWB_START, 0, 0},      {RWB_CONTROL, 0, 50},    {RWB_CONTROL, 50, 100},
                                           {RWB_ANCHOR, 100, 100}, {RWB_CONTROL, 150, 120}, {RWB_CONTROL, 200, 50},
                                           {RWB_ANCHOR, 200, 0},   {RWB_ANCHOR, 0, 0}};

// Making an anchor soft turns its two handles into one line; making it plain again changes the
// code alone. The controls thus stay where the first call put them and do not return to their
// places in kTwoCurves.
TEST(ChangeLabel, ToggleAndBack)
{
    BufferPtr b = kind_buffer(kTwoCurves, RWB_KIND_BE);
    // The position (101, 99) is about 1.4 units from the anchor at index 3, so the call has to
    // find the nearest anchor instead of an exact match.
    ASSERT_EQ(0, rwb_change_point_label(b.get(), 101, 99));
    const std::vector<TestPoint> soft = points_of(b.get());
    EXPECT_EQ(RWB_SOFT_ANCHOR, soft[3].code);
    // Collinear with the anchor, each at its former distance.
    const float ax = soft[2].x - soft[3].x, ay = soft[2].y - soft[3].y;
    const float bx = soft[4].x - soft[3].x, by = soft[4].y - soft[3].y;
    // The cross product of the two handles is near zero when they lie on one line. The negative
    // dot product then tells that they point away from each other; without it, two handles folded
    // onto the same side would pass.
    EXPECT_NEAR(0.0f, ax * by - ay * bx, 1e-2f);
    EXPECT_LT(ax * bx + ay * by, 0.0f);
    // Only the directions may change. The handle lengths stay 50 and hypot(50, 20), about 53.85.
    EXPECT_NEAR(50.0f, std::hypot(ax, ay), 1e-3f);
    EXPECT_NEAR(std::hypot(50.0f, 20.0f), std::hypot(bx, by), 1e-3f);

    ASSERT_EQ(0, rwb_change_point_label(b.get(), 101, 99));
    const std::vector<TestPoint> plain = points_of(b.get());
    EXPECT_EQ(RWB_ANCHOR, plain[3].code);
    for (size_t i = 0; i < plain.size(); ++i) {
        // Comparing the bytes is stricter than comparing the values: 0 and -0 are equal as floats
        // but differ here, so even a recomputation that gives an equal number can be noticed.
        EXPECT_EQ(0, std::memcmp(&soft[i].x, &plain[i].x, sizeof(float))) << i;
        EXPECT_EQ(0, std::memcmp(&soft[i].y, &plain[i].y, sizeof(float))) << i;
    }
}

// Label changes that leave the outline as it is or act on another point than the one named. The
// calls that find nothing to soften still return 0, while an empty buffer and kind RWB_KIND_TV
// return 1.
TEST(ChangeLabel, StartPointLinesAndShortLegs)
{
    // The start point of a contour whose closing point is soft: the closing point becomes plain.
    std::vector<TestPoint> pts = kTwoCurves;
    // The start must keep RWB_START, since that code marks where a contour begins. The soft or
    // plain label of the shared corner is therefore held by the closing point, index 7.
    pts.back().code = RWB_SOFT_ANCHOR;
    BufferPtr b = kind_buffer(pts, RWB_KIND_BE);
    ASSERT_EQ(0, rwb_change_point_label(b.get(), 0, 0));
    EXPECT_EQ(RWB_START, rwb_point_types(b.get())[0]);
    EXPECT_EQ(RWB_ANCHOR, rwb_point_types(b.get())[7]);

    // An anchor between two lines stays as it is.
    BufferPtr lines = kind_buffer(polygon({{0, 0}, {100, 0}, {100, 100}}), RWB_KIND_BE);
    // The corner (100, 0) has lines on both sides and so no handles to bring into line.
    ASSERT_EQ(0, rwb_change_point_label(lines.get(), 100, 0));
    EXPECT_EQ(polygon({{0, 0}, {100, 0}, {100, 100}}), points_of(lines.get()));

    // A control point 0.5 from its anchor: the anchor stays plain.
    std::vector<TestPoint> close = kTwoCurves;
    // The handle from (100, 100) to this control is half a unit long, too short to give a
    // direction for the opposite handle.
    close[4] = {RWB_CONTROL, 100.5f, 100};
    BufferPtr c = kind_buffer(close, RWB_KIND_BE);
    ASSERT_EQ(0, rwb_change_point_label(c.get(), 100, 100));
    EXPECT_EQ(RWB_ANCHOR, rwb_point_types(c.get())[3]);

    BufferPtr empty = kind_buffer({}, RWB_KIND_BE);
    EXPECT_EQ(1, rwb_change_point_label(empty.get(), 0, 0));

    // Only cubic and quadratic outlines have labels to change.
    BufferPtr tv = kind_buffer(kTwoCurves, RWB_KIND_TV);
    EXPECT_EQ(1, rwb_change_point_label(tv.get(), 101, 99));
    EXPECT_EQ(kTwoCurves, points_of(tv.get()));
}

// Controls of a cubic come in pairs, so removing one point often takes others along. Each case
// lists the whole outline expected, with the contour table checked after each removal.
TEST(RemovePoints, CubicMergesAndLines)
{
    struct Case {
        std::string name;
        std::vector<TestPoint> in;
        std::vector<int> selected;
        std::vector<TestPoint> out;
    };
    // Removing anchor 3 of kTwoCurves also drops controls 2 and 4 beside it; the outer controls 1
    // and 5 form the single remaining curve, and eight points become five. Removing control 1
    // takes control 2 too and leaves a line. Where a line meets a curve only the anchor goes: the
    // curve keeps both controls and now begins at the line's far end. With all four points of the
    // second triangle selected the contour itself disappears.
    const std::vector<Case> cases = {
        {"anchor between two curves",
         kTwoCurves,
         {3},
         {{RWB_START, 0, 0}, {RWB_CONTROL, 0, 50}, {RWB_CONTROL, 200, 50}, {RWB_ANCHOR, 200, 0}, {RWB_ANCHOR, 0, 0}}},
        {"one control takes the other along",
         kTwoCurves,
         {1},
         {{RWB_START, 0, 0},
          {RWB_ANCHOR, 100, 100},
          {RWB_CONTROL, 150, 120},
          {RWB_CONTROL, 200, 50},
          {RWB_ANCHOR, 200, 0},
          {RWB_ANCHOR, 0, 0}}},
        {"anchor between line and curve",
         {{RWB_START, 0, 0},
          {RWB_ANCHOR, 100, 0},
          {RWB_CONTROL, 150, 0},
          {RWB_CONTROL, 200, 50},
          {RWB_ANCHOR, 200, 100},
          {RWB_ANCHOR, 0, 0}},
         {1},
         {{RWB_START, 0, 0},
          {RWB_CONTROL, 150, 0},
          {RWB_CONTROL, 200, 50},
          {RWB_ANCHOR, 200, 100},
          {RWB_ANCHOR, 0, 0}}},
        {"every point of a contour",
         polygon({{0, 0}, {100, 0}, {100, 100}}) + polygon({{300, 0}, {400, 0}, {400, 100}}),
         {4, 5, 6, 7},
         polygon({{0, 0}, {100, 0}, {100, 100}})},
    };
    for (const Case &c : cases) {
        BufferPtr b = kind_buffer(c.in, RWB_KIND_BE);
        select_points(b.get(), c.selected);
        EXPECT_EQ(0, rwb_remove_selected_points(b.get())) << c.name;
        EXPECT_EQ(c.out, points_of(b.get())) << c.name;
        expect_table_matches(b.get());
        // The first flag is read only if the selection has entries. After the removal it must be
        // clear, so that the next edit does not act on a point that has moved into an old index.
        EXPECT_EQ(0, rwb_selection_count(b.get()) > 0 ? rwb_selection(b.get(), 0)[0] : 0) << c.name;
    }
}

// The start and its closing point are one corner of the square: removing the start removes the
// corner, as removing the closing point does.
TEST(RemovePoints, StartPointOfAClosedContour)
{
    // The list has five points, because the closing point repeats the start. Both go with the
    // corner, and three corners plus a new closing point make the four expected below.
    BufferPtr b = kind_buffer(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}), RWB_KIND_BE);
    select_points(b.get(), {0});
    ASSERT_EQ(0, rwb_remove_selected_points(b.get()));
    const std::vector<TestPoint> got = points_of(b.get());
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ(RWB_START, got.front().code);
    // The test leaves open which corner becomes the new start. It asks only that the contour is
    // closed again, first and last point being equal, and that no point remains at (0, 0).
    EXPECT_EQ(got.front().x, got.back().x);
    EXPECT_EQ(got.front().y, got.back().y);
    for (const TestPoint &p : got)
        EXPECT_FALSE(p.x == 0 && p.y == 0) << p;
    expect_table_matches(b.get());
}

// A quadratic curve has one control, so two curves that lose their common anchor cannot keep an
// outer pair as cubics do. Their two controls are averaged instead.
TEST(RemovePoints, Quadratic)
{
    struct Case {
        std::string name;
        std::vector<TestPoint> in;
        int selected;
        std::vector<TestPoint> out;
    };
    // In the first case the controls (0,100) and (200,80) become (100,90), their midpoint. In the
    // second the square loses its start and closing point; (0,100), the last anchor left, is
    // written as the new start and stays as the closing point, so five points become four.
    const std::vector<Case> cases = {
        {"anchor between two curves",
         {{RWB_START, 0, 0},
          {RWB_CONTROL, 0, 100},
          {RWB_ANCHOR, 100, 100},
          {RWB_CONTROL, 200, 80},
          {RWB_ANCHOR, 200, 0},
          {RWB_ANCHOR, 0, 0}},
         2,
         {{RWB_START, 0, 0}, {RWB_CONTROL, 100, 90}, {RWB_ANCHOR, 200, 0}, {RWB_ANCHOR, 0, 0}}},
        {"start point: the contour starts and ends at the last kept anchor",
         {{RWB_START, 0, 0}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 100, 100}, {RWB_ANCHOR, 0, 100}, {RWB_ANCHOR, 0, 0}},
         0,
         {{RWB_START, 0, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 100, 100}, {RWB_ANCHOR, 0, 100}}},
    };
    for (const Case &c : cases) {
        BufferPtr b = kind_buffer(c.in, RWB_KIND_QQ);
        select_points(b.get(), {c.selected});
        EXPECT_EQ(0, rwb_remove_selected_points(b.get())) << c.name;
        EXPECT_EQ(c.out, points_of(b.get())) << c.name;
        expect_table_matches(b.get());
    }
    // Kind RWB_KIND_TV is refused with 1 and the points stay exactly as they were, although a
    // valid selection has been set.
    BufferPtr tv = kind_buffer(kTwoCurves, RWB_KIND_TV);
    select_points(tv.get(), {3});
    EXPECT_EQ(1, rwb_remove_selected_points(tv.get()));
    EXPECT_EQ(kTwoCurves, points_of(tv.get()));
}

// The fit takes seven points, two cubics that share the middle one, and returns the two controls
// and the end of one cubic. The start is not returned, since it is the first point passed in.
TEST(CubicFit, SplitCurveAndRightAngle)
{
    const float px[4] = {0, 0, 100, 200}, py[4] = {0, 100, 200, 200};
    float sx[5] = {}, sy[5] = {};
    // Halving this curve gives x values 0, 25, 62.5, 100 and 150 between the ends 0 and 200.
    // Joining the pieces again should give back about the curve they came from.
    split_cubic(px, py, 0.5f, sx, sy);
    const float x[7] = {0, sx[0], sx[1], sx[2], sx[3], sx[4], 200};
    const float y[7] = {0, sy[0], sy[1], sy[2], sy[3], sy[4], 200};
    float cx[3] = {}, cy[3] = {};
    // Set to 1 beforehand, so a fit that does not write its status cannot pass for a success.
    int failed = 1;
    fit_point_run(x, y, cx, cy, failed);
    ASSERT_EQ(0, failed);
    // The controls come from a least-squares fit and are allowed 3 units either way; the end point
    // is copied, not fitted, and must be exactly (200, 200).
    EXPECT_NEAR(0.0f, cx[0], 3.0f);
    EXPECT_NEAR(100.0f, cy[0], 3.0f);
    EXPECT_NEAR(100.0f, cx[1], 3.0f);
    EXPECT_NEAR(200.0f, cy[1], 3.0f);
    EXPECT_EQ(200.0f, cx[2]);
    EXPECT_EQ(200.0f, cy[2]);

    // Two nearly straight curves meeting at a right angle: the legs would cross.
    const float rx[7] = {0, 0.5f, 0.5f, 0, 33, 66, 100};
    const float ry[7] = {0, 33, 66, 100, 99.5f, 99.5f, 100};
    fit_point_run(rx, ry, cx, cy, failed);
    EXPECT_EQ(1, failed);
    // The failure text has a fixed width of 32 characters. An all-blank text has that width too,
    // so the second check makes sure that something was written into it.
    EXPECT_EQ(32u, bezier_failure_text().size());
    EXPECT_NE(std::string(32, ' '), bezier_failure_text());

    // Repeated samples: refused instead of dividing by a zero chord.
    const float flat[7] = {0, 0, 0, 0, 0, 0, 0};
    fit_point_run(flat, flat, cx, cy, failed);
    EXPECT_EQ(1, failed);
}

// A soft anchor that joins a line to a curve ties the curve's control to the line's direction.
// Moving the anchor turns the line, so the control must turn as well and not just be shifted
// along.
TEST(MovePoints, SoftAnchorBetweenLineAndCurve)
{
    const std::vector<TestPoint> pts = {
        {RWB_START, 0, 0},       {RWB_SOFT_ANCHOR, 100, 50}, {RWB_CONTROL, 144.72f, 72.36f},
        {RWB_CONTROL, 200, 150}, {RWB_ANCHOR, 200, 200},     {RWB_ANCHOR, 0, 200},
        {RWB_ANCHOR, 0, 0}};
    BufferPtr b = kind_buffer(pts, RWB_KIND_BE);
    select_points(b.get(), {1});
    ASSERT_EQ(0, rwb_shift_selected_points(b.get(), 10, 0));
    const std::vector<TestPoint> got = points_of(b.get());
    EXPECT_EQ(110.0f, got[1].x);
    // The control point lies on the new direction of the line, at its former distance (50).
    const float len = std::hypot(110.0f, 50.0f);
    // The handle is about 50 long. The line now runs along (110, 50), length about 120.83, which
    // puts the control near (155.52, 70.69). Plain shifting would give (154.72, 72.36) and leave a
    // kink at the anchor.
    const float d = std::hypot(144.72f - 100.0f, 72.36f - 50.0f);
    EXPECT_NEAR(110 + d * 110 / len, got[2].x, 1e-3f);
    EXPECT_NEAR(50 + d * 50 / len, got[2].y, 1e-3f);
    // The curve's second control belongs to the far anchor and must not move.
    EXPECT_EQ(pts[3], got[3]);
}

// The soft anchor at (100,0) is reached by a line along the x axis, which leaves the control free
// to move along that axis only.
TEST(MovePoints, ControlNextToASoftAnchorFollowingALine)
{
    // Moving the control after a soft anchor that a line reaches: it ends on the line's extension.
    const std::vector<TestPoint> pts = {{RWB_START, 0, 0},      {RWB_SOFT_ANCHOR, 100, 0}, {RWB_CONTROL, 150, 0},
                                        {RWB_CONTROL, 200, 50}, {RWB_ANCHOR, 200, 200},    {RWB_ANCHOR, 0, 200},
                                        {RWB_ANCHOR, 0, 0}};
    BufferPtr b = kind_buffer(pts, RWB_KIND_BE);
    select_points(b.get(), {2});
    ASSERT_EQ(0, rwb_shift_selected_points(b.get(), 10, 7));
    // The shifted control would be (160, 7); its foot on the axis is (160, 0). Keeping the new
    // distance from the anchor, hypot(60, 7), would give about 160.4, so the exact value tells a
    // projection from a rotation.
    EXPECT_EQ((TestPoint{RWB_CONTROL, 160, 0}), points_of(b.get())[2]);
    // The buffer made here is a temporary. It lives to the end of the full expression, which is
    // long enough for the call that uses its raw pointer.
    EXPECT_EQ(1, rwb_shift_selected_points(kind_buffer(pts, RWB_KIND_TV).get(), 1, 1));
}

// A moved anchor scales the controls between itself and the next anchor on either side, each axis
// on its own, while the anchors at the far ends and everything beyond them stay put.
TEST(MoveAnchors, StretchesOnlyTheRunsBesideTheAnchor)
{
    const std::vector<TestPoint> pts = {{RWB_START, 0, 0},       {RWB_ANCHOR, 100, 0},   {RWB_CONTROL, 150, 0},
                                        {RWB_CONTROL, 200, 50},  {RWB_ANCHOR, 200, 100}, {RWB_CONTROL, 200, 150},
                                        {RWB_CONTROL, 150, 200}, {RWB_ANCHOR, 100, 200}, {RWB_ANCHOR, 0, 200},
                                        {RWB_ANCHOR, 0, 0}};
    BufferPtr b = kind_buffer(pts, RWB_KIND_BE);
    select_points(b.get(), {4});
    ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), 20, 0));
    // Between (100,0) and (200,100) the x extent grows from 100 to 120, a factor of 1.2: control x
    // 150 becomes 100 + 50 * 1.2 = 160, and 200 becomes 220. The run up to (100,200) does the same
    // from its other end. The offset has no y part, so every y stays.
    const std::vector<TestPoint> want = {{RWB_START, 0, 0},       {RWB_ANCHOR, 100, 0},   {RWB_CONTROL, 160, 0},
                                         {RWB_CONTROL, 220, 50},  {RWB_ANCHOR, 220, 100}, {RWB_CONTROL, 220, 150},
                                         {RWB_CONTROL, 160, 200}, {RWB_ANCHOR, 100, 200}, {RWB_ANCHOR, 0, 200},
                                         {RWB_ANCHOR, 0, 0}};
    expect_points_near(want, b.get(), 1e-3f, "stretch");

    // Moving the start point moves the closing point with it.
    BufferPtr sq = kind_buffer(polygon({{0, 0}, {100, 0}, {100, 100}}), RWB_KIND_BE);
    // The closing point, index 3, is not selected. It must follow the start all the same, or the
    // contour would open.
    select_points(sq.get(), {0, 1});
    ASSERT_EQ(0, rwb_shift_selected_anchors(sq.get(), 5, 5));
    EXPECT_EQ((TestPoint{RWB_START, 5, 5}), points_of(sq.get())[0]);
    EXPECT_EQ((TestPoint{RWB_ANCHOR, 5, 5}), points_of(sq.get())[3]);
    EXPECT_EQ((TestPoint{RWB_ANCHOR, 105, 5}), points_of(sq.get())[1]);
}

// On a quadratic outline a single selected anchor and a selection of several points are both
// accepted by the anchor move. The second call builds on the result of the first.
TEST(MoveAnchors, SinglePointMoveOnAQuadraticOutline)
{
    const std::vector<TestPoint> pts = {
        {RWB_START, 0, 0}, {RWB_CONTROL, 50, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 0, 0}};
    BufferPtr b = kind_buffer(pts, RWB_KIND_QQ);
    select_points(b.get(), {2});
    ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), 10, 0));
    EXPECT_EQ(110.0f, points_of(b.get())[2].x);
    // Two selected points of a quadratic outline are translated as they are.
    select_points(b.get(), {1, 2});
    ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), 0, 10));
    // The control had y = 100 and the first shift ran along x only, so 110 is the plain offset of
    // 10. The anchor goes from 0 to 10 in the same way.
    EXPECT_EQ(110.0f, points_of(b.get())[1].y);
    EXPECT_EQ(10.0f, points_of(b.get())[2].y);
}

TEST(MovePoints, QuadraticStartOrClosingPointMovesBoth)
{
    // Either point of a contour's start/closing pair moved alone: the contour stays closed.
    const std::vector<TestPoint> pts = {
        {RWB_START, 0, 0}, {RWB_CONTROL, 50, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 0, 0}};
    // Both indices give the same outline. The control and the anchor between them must keep their
    // places, so a point move of the start or closing point does not drag its neighbours.
    for (const int point : {0, 3}) {
        BufferPtr b = kind_buffer(pts, RWB_KIND_QQ);
        select_points(b.get(), {point});
        ASSERT_EQ(0, rwb_shift_selected_points(b.get(), 7, -5));
        EXPECT_EQ((std::vector<TestPoint>{
                      {RWB_START, 7, -5}, {RWB_CONTROL, 50, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 7, -5}}),
                  points_of(b.get()))
            << "point " << point;
    }
}

// A positive count inserts and a negative one deletes. Positions and counts that reach past the
// list are cut to what is there and do not count as errors.
TEST(ListEdits, InsertAndDeletePoints)
{
    std::vector<TestPoint> pts;
    // Each point's x is its original index, so the checks below can tell which point ended up
    // where.
    for (int i = 0; i < 10; ++i)
        pts.push_back({i == 0 ? RWB_START : RWB_ANCHOR, static_cast<float>(i), 0});
    BufferPtr b = make_buffer(pts);
    // Position -5 is taken as the front. The two new points are all zero, code included, so the
    // old first point moves to index 2; the caller has to fill the new ones in.
    ASSERT_EQ(0, rwb_insert_points(b.get(), -5, 2));
    ASSERT_EQ(12, rwb_num_points(b.get()));
    EXPECT_EQ((TestPoint{0, 0, 0}), points_of(b.get())[1]);
    EXPECT_EQ(pts[0], points_of(b.get())[2]);
    // Five points are to be deleted from index 10, but only 10 and 11 exist. Ten points stay, and
    // index 9 still holds the original point 7, moved up by the two inserted before.
    ASSERT_EQ(0, rwb_insert_points(b.get(), 10, -5));
    EXPECT_EQ(10, rwb_num_points(b.get()));
    EXPECT_EQ(pts[7], points_of(b.get())[9]);
    // Past the end there is nothing to delete, and the call still reports success.
    ASSERT_EQ(0, rwb_insert_points(b.get(), 50, -5));
    EXPECT_EQ(10, rwb_num_points(b.get()));
    EXPECT_EQ(RWB_NO_BUFFER, rwb_insert_points(nullptr, 0, 1));

    // At full capacity the arrays grow by the buffer's step, not point by point.
    ASSERT_EQ(0, rwb_resize(b.get(), 2, 10));
    ASSERT_EQ(0, rwb_insert_points(b.get(), 10, 1));
    EXPECT_EQ(10 + RWB_POINT_CAPACITY, rwb_capacity(b.get()));
}

// Three closed contours of three corners each, 200 units apart. With the closing point each takes
// four entries, so the starts are points 0, 4 and 8.
std::vector<TestPoint> three_squares()
{
    return polygon({{0, 0}, {100, 0}, {100, 100}}) + polygon({{200, 0}, {300, 0}, {300, 100}}) +
           polygon({{400, 0}, {500, 0}, {500, 100}});
}

// Removing contours has to keep the flags in step with what is left: contour flags in contour
// mode, point flags in point mode.
TEST(ListEdits, RemoveSelectedContours)
{
    BufferPtr b = make_buffer(three_squares(), 600, 0);
    select_points(b.get(), {0, 2}, RWB_SELECT_CONTOURS);
    ASSERT_EQ(0, rwb_remove_selected_contours(b.get()));
    EXPECT_EQ(polygon({{200, 0}, {300, 0}, {300, 100}}), points_of(b.get()));
    EXPECT_EQ(1, rwb_num_contours(b.get()));
    // The remaining contour was number 1 and unselected, and it is number 0 now. Had the flags not
    // moved along, it would have inherited the set flag of the removed contour 0.
    EXPECT_EQ(0, rwb_selection(b.get(), 0)[0]);
    EXPECT_EQ(600.0, rwb_width(b.get()));
    // The side bearing follows the outline: the leftmost x left is 200. The width stays at the 600
    // given when the buffer was made.
    EXPECT_EQ(200.0, rwb_lsb(b.get()));
    // A null buffer counts as nothing to remove here and returns 0, unlike rwb_insert_points,
    // which returns RWB_NO_BUFFER.
    EXPECT_EQ(0, rwb_remove_selected_contours(nullptr));

    // In point mode the removed contour's point flags go with it.
    BufferPtr p = make_buffer(three_squares());
    select_points(p.get(), {5});
    // Contour 0 holds points 0 to 3, so the selected point 5 becomes point 1 and its flag has to
    // move down by four.
    ASSERT_EQ(0, rwb_remove_contour(p.get(), 0));
    EXPECT_EQ(1, rwb_selection(p.get(), 0)[1]);
    EXPECT_EQ(0, rwb_selection(p.get(), 0)[5]);
}

// The source contour lies around (900, 900), away from the target's own contours, so its start
// shows at which index it was put in.
TEST(ListEdits, AppendContours)
{
    BufferPtr src = make_buffer(polygon({{900, 900}, {950, 900}, {950, 950}}));
    BufferPtr dst = make_buffer(three_squares());
    ASSERT_EQ(0, rwb_remove_contour(dst.get(), 2));
    // Two contours with eight points are left, and position 99 is past them: the copy goes to the
    // end, its start at index 8. Position 0 further down puts a second copy before everything
    // else.
    ASSERT_EQ(0, rwb_append_contour(dst.get(), src.get(), 99, 0));
    EXPECT_EQ(3, rwb_num_contours(dst.get()));
    EXPECT_EQ((TestPoint{RWB_START, 900, 900}), points_of(dst.get())[8]);
    ASSERT_EQ(0, rwb_append_contour(dst.get(), src.get(), 0, 0));
    EXPECT_EQ((TestPoint{RWB_START, 900, 900}), points_of(dst.get())[0]);
    EXPECT_EQ(4, rwb_num_contours(dst.get()));
    // A buffer cannot be its own source and gets RWB_NOT_AVAILABLE, with the count checked just
    // before at four contours.
    EXPECT_EQ(RWB_NOT_AVAILABLE, rwb_append_contour(dst.get(), dst.get(), 0, 0));

    // Selected contours: a source in point mode changes nothing; in contour mode exactly the new
    // contours end up selected.
    BufferPtr many = make_buffer(three_squares());
    select_points(many.get(), {1}, RWB_SELECT_POINTS);
    // The target starts with one contour of its own, so the flags at the end can show that
    // existing contours are left unselected.
    BufferPtr target = make_buffer(polygon({{0, 0}, {10, 0}, {10, 10}}));
    rwb_append_selected_contours(target.get(), many.get());
    EXPECT_EQ(1, rwb_num_contours(target.get()));
    select_points(many.get(), {1, 2}, RWB_SELECT_CONTOURS);
    EXPECT_EQ(0, rwb_append_selected_contours(target.get(), many.get()));
    EXPECT_EQ(3, rwb_num_contours(target.get()));
    // The target had no contour selection before. Appending switches it to contour mode, without
    // which the flags below would be read as points 1 and 2.
    EXPECT_EQ(static_cast<int>(RWB_SELECT_CONTOURS), rwb_selection_mode(target.get()));
    const int32_t *flags = rwb_selection(target.get(), 0);
    ASSERT_NE(nullptr, flags);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1}), std::vector<int32_t>(flags, flags + 3));
}

// Two nested squares, listed in the same turning sense, are run through several direction rules.
// Each expected pair gives the sign for the outer and then the inner contour.
TEST(ContourDirections, Rules)
{
    const std::vector<TestPoint> o = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}) +
                                     polygon({{300, 300}, {700, 300}, {700, 700}, {300, 700}});
    struct Case {
        int rule;
        int outer, inner;
    };
    // Under rule 0 both contours read -1, as they turn alike. Rule 3 turns only the inner one,
    // which gives -1 and 1; rules 4 and 5 give the opposite pair, 1 and -1.
    for (const Case &c : std::vector<Case>{{3, -1, 1}, {0, -1, -1}, {4, 1, -1}, {5, 1, -1}}) {
        BufferPtr b = kind_buffer(o, RWB_KIND_BE);
        select_points(b.get(), {0, 1}, RWB_SELECT_CONTOURS);
        ASSERT_EQ(0, rwb_set_contour_directions(b.get(), c.rule));
        // Zero is the value for an open contour and is not expected in any of these cases, so an
        // output left unwritten fails the comparison.
        int16_t outer = 0, inner = 0;
        rwb_contour_info(b.get(), 0, 0, &outer, nullptr, nullptr, nullptr, nullptr);
        rwb_contour_info(b.get(), 1, 0, &inner, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.outer, outer) << c.rule;
        EXPECT_EQ(c.inner, inner) << c.rule;
    }
    BufferPtr b = kind_buffer(o, RWB_KIND_BE);
    select_points(b.get(), {0, 1}, RWB_SELECT_CONTOURS);
    // Rule 9 is not accepted: the call returns 1, and the comparison after it makes sure that no
    // contour was reversed before the refusal.
    EXPECT_EQ(1, rwb_set_contour_directions(b.get(), 9));
    EXPECT_EQ(o, points_of(b.get()));

    // An open contour has Direction 0: a rule that wants a direction reverses it, rule 0 keeps it.
    const std::vector<TestPoint> open = {{RWB_START, 0, 0}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 100, 100}};
    BufferPtr p = kind_buffer(open, RWB_KIND_BE);
    select_points(p.get(), {0}, RWB_SELECT_CONTOURS);
    ASSERT_EQ(0, rwb_set_contour_directions(p.get(), 0));
    EXPECT_EQ(open, points_of(p.get()));
    ASSERT_EQ(0, rwb_set_contour_directions(p.get(), 1));
    // Reversal turns the order of the coordinates around, but RWB_START stays on the first entry:
    // (100, 100) becomes the start and the old start an anchor.
    EXPECT_EQ((std::vector<TestPoint>{{RWB_START, 100, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 0, 0}}),
              points_of(p.get()));
}

// The room of a quadratic edit counts the implied anchors the conversion makes explicit: one
// between two controls in a row, one after a start followed by a control in a contour that ends on
// a control, none before the first start.
TEST(QuadraticEdits, RoomCountsTheImpliedAnchorsOfTheConversion)
{
    // The third case has three controls in a row and ends on an anchor, so two anchors are implied
    // and five points become seven. The fifth has two points before any start, which add none, and
    // two contours ending on controls, which add two each: eight points become twelve.
    const std::vector<std::vector<TestPoint>> cases = {
        {},
        {{RWB_START, 0, 0}},
        {{RWB_START, 0, 0}, {RWB_CONTROL, 100, 0}, {RWB_CONTROL, 100, 100}, {RWB_CONTROL, 0, 100}, {RWB_ANCHOR, 0, 0}},
        {{RWB_START, 0, 0}, {RWB_CONTROL, 50, 0}, {RWB_ANCHOR, 100, 0}, {RWB_CONTROL, 100, 50}},
        {{RWB_CONTROL, 5, 5}, {RWB_CONTROL, 6, 6}, {RWB_START, 0, 0}, {RWB_CONTROL, 10, 0}, {RWB_CONTROL, 10, 10},
         {RWB_START, 20, 20}, {RWB_CONTROL, 30, 20}, {RWB_CONTROL, 30, 30}},
        {{RWB_START, 0, 0}, {RWB_CONTROL, 1, 1}, {RWB_START, 2, 2}, {RWB_CONTROL, 3, 3}, {RWB_CONTROL, 4, 4}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        std::vector<int16_t> codes;
        std::vector<float> x, y;
        for (const TestPoint &p : cases[k]) {
            codes.push_back(p.code);
            x.push_back(p.x);
            y.push_back(p.y);
        }
        const int n = static_cast<int>(codes.size());
        // No point brings more than one implied anchor, so twice the count is enough for the
        // conversion. The extra one keeps the arrays from being empty in the case without points.
        const int room = 2 * n + 1;
        codes.resize(static_cast<size_t>(room));
        x.resize(static_cast<size_t>(room));
        y.resize(static_cast<size_t>(room));
        // The room has to be computed first, because the conversion below rewrites the same arrays
        // in place. The final 3 is the number of points the edit itself may add, on top of the
        // converted count.
        const int edit_room = quadratic_edit_room(n, codes.data(), x.data(), y.data(), 3);
        int converted = n;
        ASSERT_EQ(0, qq_insert_implied_anchors(converted, codes.data(), x.data(), y.data(), room)) << "case " << k;
        EXPECT_EQ(converted + 3, edit_room) << "case " << k;
    }
}

// Follows one outline through the quadratic edits: curve to line, line back to curve, and a split
// in the middle.
TEST(QuadraticEdits, ToggleAndInsert)
{
    const float c1x = 0, c1y = 0;
    float ax = 0, ay = 0, bx = 0, by = 0;
    // Each cubic control lies two thirds of the way from its end point to the quadratic control:
    // 2/3 of (50, 100) is (33.333, 66.667), and from the other end 100 - 2/3 * 50 is 66.667.
    conic_to_cubic(c1x, c1y, 50, 100, 100, 0, ax, ay, bx, by);
    EXPECT_NEAR(33.333f, ax, 1e-3f);
    EXPECT_NEAR(66.667f, ay, 1e-3f);
    EXPECT_NEAR(66.667f, bx, 1e-3f);

    // A curve and two lines: toggling the curve makes a line, the lines keep their points.
    const std::vector<TestPoint> pts = {
        {RWB_START, 0, 0}, {RWB_CONTROL, 50, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 100, -100}, {RWB_ANCHOR, 0, 0}};
    BufferPtr b = kind_buffer(pts, RWB_KIND_QQ);
    // The curve passes through (50, 50) at its midpoint, since half of the control's height of 100
    // counts there. Its control is dropped and its ends stay, which leaves a line from (0,0) to
    // (100,0).
    ASSERT_EQ(0, rwb_change_point_label(b.get(), 50, 50));
    EXPECT_EQ(
        (std::vector<TestPoint>{{RWB_START, 0, 0}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 100, -100}, {RWB_ANCHOR, 0, 0}}),
        points_of(b.get()));
    // Toggling the line back gives a curve whose control is the line's midpoint.
    ASSERT_EQ(0, rwb_change_point_label(b.get(), 50, 1));
    EXPECT_EQ((std::vector<TestPoint>{{RWB_START, 0, 0},
                                      {RWB_CONTROL, 50, 0},
                                      {RWB_ANCHOR, 100, 0},
                                      {RWB_ANCHOR, 100, -100},
                                      {RWB_ANCHOR, 0, 0}}),
              points_of(b.get()));

    // Inserting in the middle of a quadratic curve: two curves, their controls where the tangents meet.
    BufferPtr q = kind_buffer(pts, RWB_KIND_QQ);
    // At the midpoint the new controls are the middles of the old legs: (25, 50) between (0,0) and
    // (50,100), and (75, 50) between (50,100) and (100,0). The anchor (50, 50) lies halfway
    // between them, so the shape is unchanged.
    ASSERT_EQ(0, rwb_insert_point(q.get(), 50, 50));
    const std::vector<TestPoint> want = {{RWB_START, 0, 0},     {RWB_CONTROL, 25, 50}, {RWB_ANCHOR, 50, 50},
                                         {RWB_CONTROL, 75, 50}, {RWB_ANCHOR, 100, 0},  {RWB_ANCHOR, 100, -100},
                                         {RWB_ANCHOR, 0, 0}};
    expect_points_near(want, q.get(), 1e-3f, "insert");
    expect_table_matches(q.get());
}

} // namespace

namespace {

// Runs a whole removal that is expected to succeed, table check included, and hands the buffer
// over so that the caller has only the points left to compare.
BufferPtr removed(const std::vector<TestPoint> &in, int kind, std::initializer_list<int> selected)
{
    BufferPtr b = kind_buffer(in, kind);
    select_points(b.get(), selected);
    EXPECT_EQ(0, rwb_remove_selected_points(b.get()));
    expect_table_matches(b.get());
    return b;
}

// A closed cubic contour: two curves over the top, a line down the right, a curve back under.
const std::vector<TestPoint> kCurvedLoop = {{RWB_START, 0, 0},      {RWB_CONTROL, 0, 50},    {RWB_CONTROL, 50, 100},
                                            {RWB_ANCHOR, 100, 100}, {RWB_CONTROL, 150, 100}, {RWB_CONTROL, 200, 50},
                                            {RWB_ANCHOR, 200, 0},   {RWB_CONTROL, 150, -50}, {RWB_CONTROL, 50, -50},
                                            {RWB_ANCHOR, 0, 0}};

// A cubic contour that loses its start or closing point loses both, and the next anchor in order
// becomes the new start. Quadratic contours restart at the last kept anchor instead.
TEST(RemovePoints, CubicStartAndClosingPoints)
{
    struct Case {
        std::string name;
        std::vector<TestPoint> in;
        int selected;
        std::vector<TestPoint> out;
    };
    // In kCurvedLoop the corner at (0,0) goes with the controls next to it, (0,50) and (50,-50).
    // The outer ones, (150,-50) and (50,100), form the curve from (200,0) to the new start
    // (100,100), so ten points become seven. Selecting 9 or 0 must give the same list.
    const std::vector<Case> cases = {
        {"closing point of a square: the start goes with it",
         polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}),
         4,
         {{RWB_START, 100, 0}, {RWB_ANCHOR, 100, 100}, {RWB_ANCHOR, 0, 100}, {RWB_ANCHOR, 100, 0}}},
        {"closing point between two curves: they merge, the next anchor starts",
         kCurvedLoop,
         9,
         {{RWB_START, 100, 100},
          {RWB_CONTROL, 150, 100},
          {RWB_CONTROL, 200, 50},
          {RWB_ANCHOR, 200, 0},
          {RWB_CONTROL, 150, -50},
          {RWB_CONTROL, 50, 100},
          {RWB_ANCHOR, 100, 100}}},
        {"start point between two curves: it goes with its closing point, the curves merge",
         kCurvedLoop,
         0,
         {{RWB_START, 100, 100},
          {RWB_CONTROL, 150, 100},
          {RWB_CONTROL, 200, 50},
          {RWB_ANCHOR, 200, 0},
          {RWB_CONTROL, 150, -50},
          {RWB_CONTROL, 50, 100},
          {RWB_ANCHOR, 100, 100}}},
    };
    for (const Case &c : cases) {
        BufferPtr b = removed(c.in, RWB_KIND_BE, {c.selected});
        EXPECT_EQ(c.out, points_of(b.get())) << c.name;
    }
}

TEST(RemovePoints, CubicControlsStayInPairs)
{
    // Both anchors of the line between two curves: the curves become one with the outer controls.
    const std::vector<TestPoint> in = {{RWB_START, 0, 0},      {RWB_CONTROL, 0, 50},   {RWB_CONTROL, 50, 100},
                                       {RWB_ANCHOR, 100, 100}, {RWB_ANCHOR, 200, 100}, {RWB_CONTROL, 250, 100},
                                       {RWB_CONTROL, 300, 50}, {RWB_ANCHOR, 300, 0},   {RWB_ANCHOR, 0, 0}};
    // The inner controls (50,100) and (250,100) go with the two anchors and the line between them,
    // so nine points become five. Dropping the anchors alone would leave four controls in a row,
    // which no cubic segment can hold.
    BufferPtr b = removed(in, RWB_KIND_BE, {3, 4});
    EXPECT_EQ(
        (std::vector<TestPoint>{
            {RWB_START, 0, 0}, {RWB_CONTROL, 0, 50}, {RWB_CONTROL, 300, 50}, {RWB_ANCHOR, 300, 0}, {RWB_ANCHOR, 0, 0}}),
        points_of(b.get()));
}

// Removal from one quadratic contour must not rewrite the others: their controls in a row keep
// their implied anchors implied, and a ring that has only its start and closing point on the curve
// is not taken for an empty one.
TEST(RemovePoints, QuadraticLeavesUntouchedContours)
{
    const std::vector<TestPoint> square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const std::vector<TestPoint> ring = {{RWB_START, 300, 0},
                                         {RWB_CONTROL, 400, 0},
                                         {RWB_CONTROL, 400, 100},
                                         {RWB_CONTROL, 300, 100},
                                         {RWB_ANCHOR, 300, 0}};
    // A corner of the square: the ring, which has no anchor but its start, stays.
    BufferPtr b = removed(square + ring, RWB_KIND_QQ, {1});
    EXPECT_EQ(
        (std::vector<TestPoint>{{RWB_START, 0, 0}, {RWB_ANCHOR, 100, 100}, {RWB_ANCHOR, 0, 100}, {RWB_ANCHOR, 0, 0}}) +
            ring,
        points_of(b.get()));

    // Two rings of one on-curve point each: a control of the inner one goes, and with it the inner
    // ring, which has no anchor left to hold it; the outer ring stays.
    const std::vector<TestPoint> outer = {{RWB_START, 0, 0},
                                          {RWB_CONTROL, 1000, 0},
                                          {RWB_CONTROL, 1000, 1000},
                                          {RWB_CONTROL, 0, 1000},
                                          {RWB_ANCHOR, 0, 0}};
    const std::vector<TestPoint> inner = {{RWB_START, 200, 200},
                                          {RWB_CONTROL, 800, 200},
                                          {RWB_CONTROL, 800, 800},
                                          {RWB_CONTROL, 200, 800},
                                          {RWB_ANCHOR, 200, 200}};
    // The outer ring fills indices 0 to 4 and the inner start is 5, so index 6 is the inner ring's
    // first control.
    BufferPtr rings = removed(outer + inner, RWB_KIND_QQ, {6});
    EXPECT_EQ(outer, points_of(rings.get()));

    // The start of a contour whose last anchor is followed by two controls: the control beside the
    // start goes, the other one leads from that anchor, where the contour now starts, to the first.
    const std::vector<TestPoint> tail = {{RWB_START, 0, 0},      {RWB_ANCHOR, 100, 0},  {RWB_ANCHOR, 100, 100},
                                         {RWB_CONTROL, 50, 150}, {RWB_CONTROL, 0, 100}, {RWB_ANCHOR, 0, 0}};
    // Selecting only index 0 also takes the closing point and the control (0, 100) next to it.
    // With (100,100) written twice, as start and as closing point, four points are left.
    BufferPtr t = removed(tail, RWB_KIND_QQ, {0});
    EXPECT_EQ((std::vector<TestPoint>{
                  {RWB_START, 100, 100}, {RWB_CONTROL, 50, 150}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 100, 100}}),
              points_of(t.get()));
}

// The same contour is tried on either side of an untouched square, since dropping a contour shifts
// the points and table entries of whatever follows it.
TEST(RemovePoints, QuadraticContourWithoutAnAnchorGoes)
{
    // Only a kept anchor other than the start holds a contour: a start with controls alone would
    // close on itself.
    const std::vector<TestPoint> square = polygon({{500, 0}, {600, 0}, {600, 100}, {500, 100}});
    struct Case {
        std::string name;
        std::vector<TestPoint> in;
        std::vector<int> selected;
    };
    const std::vector<Case> cases = {
        {"the one anchor between two curves",
         {{RWB_START, 0, 0}, {RWB_CONTROL, 50, 100}, {RWB_ANCHOR, 100, 0}, {RWB_CONTROL, 50, -100},
          {RWB_ANCHOR, 0, 0}},
         {2}},
        {"the one anchor after a line",
         {{RWB_START, 0, 0}, {RWB_ANCHOR, 100, 0}, {RWB_CONTROL, 50, -100}, {RWB_ANCHOR, 0, 0}},
         {1}},
        {"a control of a ring of controls",
         {{RWB_START, 0, 0}, {RWB_CONTROL, 100, 0}, {RWB_CONTROL, 100, 100}, {RWB_CONTROL, 0, 100},
          {RWB_ANCHOR, 0, 0}},
         {2}},
        {"the end of an open curve", {{RWB_START, 0, 0}, {RWB_CONTROL, 50, 50}, {RWB_ANCHOR, 100, 0}}, {2}},
    };
    for (const Case &c : cases) {
        for (const bool before : {true, false}) {
            BufferPtr b = kind_buffer(before ? c.in + square : square + c.in, RWB_KIND_QQ);
            std::vector<int> selected = c.selected;
            // The indices in the cases count from the contour's own start. Behind the square they
            // are moved up by its five points; a selected 2 becomes 7.
            for (int &i : selected)
                i += before ? 0 : static_cast<int>(square.size());
            select_points(b.get(), selected);
            EXPECT_EQ(0, rwb_remove_selected_points(b.get())) << c.name;
            EXPECT_EQ(square, points_of(b.get())) << c.name << (before ? ", before" : ", after") << " a square";
            EXPECT_EQ(1, rwb_num_contours(b.get())) << c.name;
            expect_table_matches(b.get());
        }
    }
}

TEST(QuadraticEdits, LabelChangeBesideControlsInARow)
{
    // Toggling the bottom line: the curve over the top keeps its two controls and their implied anchor.
    BufferPtr b = kind_buffer(
        {{RWB_START, 0, 0}, {RWB_CONTROL, 0, 100}, {RWB_CONTROL, 100, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 0, 0}},
        RWB_KIND_QQ);
    // The position is the middle of the line from (100,0) to (0,0), which gains a control there.
    // The point (50,100), halfway between the two upper controls, is now written out as an anchor,
    // so five points become seven while the shape over the top is the same.
    ASSERT_EQ(0, rwb_change_point_label(b.get(), 50, 0));
    expect_points_near({{RWB_START, 0, 0},
                        {RWB_CONTROL, 0, 100},
                        {RWB_ANCHOR, 50, 100},
                        {RWB_CONTROL, 100, 100},
                        {RWB_ANCHOR, 100, 0},
                        {RWB_CONTROL, 50, 0},
                        {RWB_ANCHOR, 0, 0}},
                       b.get(), 1e-3f, "toggle");
    expect_table_matches(b.get());
}

// A contour of a single start point has no segment. Rebuilding the outline segment by segment
// could lose it, so both edits are made with it before and after the square.
TEST(QuadraticEdits, OnePointContourSurvives)
{
    const std::vector<TestPoint> square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const std::vector<TestPoint> lone = {{RWB_START, 500, 500}};
    for (const bool first : {true, false}) {
        const std::vector<TestPoint> in = first ? lone + square : square + lone;
        BufferPtr label = kind_buffer(in, RWB_KIND_QQ);
        ASSERT_EQ(0, rwb_change_point_label(label.get(), 50, 0));
        BufferPtr insert = kind_buffer(in, RWB_KIND_QQ);
        // The point lies 5 units above the square's bottom line, far from the lone point, so the
        // insertion belongs to the square.
        ASSERT_EQ(0, rwb_insert_point(insert.get(), 50, 5));
        for (rwb_buffer *b : {label.get(), insert.get()}) {
            const std::vector<TestPoint> got = points_of(b);
            // front() and back() on an empty vector are undefined, so an empty result has to stop
            // the test here.
            ASSERT_FALSE(got.empty());
            const TestPoint &p = first ? got.front() : got.back();
            EXPECT_EQ(lone.front(), p) << (first ? "before" : "after") << " the square";
            EXPECT_EQ(2, rwb_num_contours(b));
            expect_table_matches(b);
        }
    }
}

// Coordinates equal to the start's do not by themselves end a contour. If an edit took them for
// the closing point, one contour would be split in two.
TEST(QuadraticEdits, AnchorOnTheStartDoesNotCloseTheContour)
{
    // A contour that passes through its own start, beside a square whose bottom line is relabelled,
    // and a point inserted on a square's start: each contour stays one contour.
    const std::vector<TestPoint> square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // The fourth corner repeats the start (300, 0) in the middle of the list, with two more
    // corners to follow before the real closing point.
    const std::vector<TestPoint> bow_tie = polygon({{300, 0}, {400, 100}, {400, 0}, {300, 0}, {200, 100}, {200, 0}});
    BufferPtr label = kind_buffer(square + bow_tie, RWB_KIND_QQ);
    ASSERT_EQ(0, rwb_change_point_label(label.get(), 50, 0));
    EXPECT_EQ(2, rwb_num_contours(label.get()));
    const std::vector<TestPoint> got = points_of(label.get());
    EXPECT_EQ(bow_tie, std::vector<TestPoint>(got.end() - static_cast<long>(bow_tie.size()), got.end()));

    BufferPtr insert = kind_buffer(square, RWB_KIND_QQ);
    // The new point falls on (0, 0), where the square already has its start and closing point.
    // Only the contour count and the table are checked, not the resulting points.
    ASSERT_EQ(0, rwb_insert_point(insert.get(), 0, 0));
    EXPECT_EQ(1, rwb_num_contours(insert.get()));
    expect_table_matches(insert.get());
}

} // namespace

namespace {

// The largest distance by which any point moved, comparing the lists index by index up to the
// shorter one. It gives 0 when either list is empty.
float box_reach(const std::vector<TestPoint> &before, const std::vector<TestPoint> &after)
{
    float worst = 0;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
        worst = std::fmax(worst, std::hypot(after[i].x - before[i].x, after[i].y - before[i].y));
    return worst;
}

// Stretching a run divides by the extent of its chord on each axis. Chords that hardly extend
// along one axis would make that factor huge and throw the controls far off.
TEST(MoveAnchors, ChordsNearlyAlongAnAxisKeepTheCurveInPlace)
{
    struct Case {
        std::string name;
        int kind;
        std::vector<TestPoint> in;
        int point;
    };
    const std::vector<Case> cases = {
        // The closing chord runs 0.00002 off the horizontal, as CFF rounding leaves it.
        {"cubic",
         RWB_KIND_BE,
         {{RWB_START, 0, 0},
          {RWB_CONTROL, -7.5f, 2.1f},
          {RWB_CONTROL, -14.9f, 1.6f},
          {RWB_ANCHOR, -22.4f, -0.00002f},
          {RWB_ANCHOR, -22.4f, -60},
          {RWB_ANCHOR, 0, -60},
          {RWB_ANCHOR, 0, 0}},
         3},
        // One unit off the vertical, as a TrueType ring's arc has it.
        {"quadratic",
         RWB_KIND_QQ,
         {{RWB_START, 0, 0},
          {RWB_CONTROL, 60, 0},
          {RWB_ANCHOR, 60, 60},
          {RWB_CONTROL, 60, 120},
          {RWB_ANCHOR, 1, 120},
          {RWB_CONTROL, -60, 120},
          {RWB_ANCHOR, -60, 60},
          {RWB_CONTROL, -60, 0},
          {RWB_ANCHOR, 0, 0}},
         2},
    };
    for (const Case &c : cases) {
        BufferPtr b = kind_buffer(c.in, c.kind);
        select_points(b.get(), {c.point});
        // In the cubic case the chord's y extent is 0.00002, and a shift of -4.5 would mean a
        // factor of about 225,000: the control at y = 2.1 would land beyond 470,000. The limit of
        // four offsets, about 34 units, rules that out.
        ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), 7.25f, -4.5f)) << c.name;
        const std::vector<TestPoint> got = points_of(b.get());
        EXPECT_NEAR(c.in[static_cast<size_t>(c.point)].x + 7.25f, got[static_cast<size_t>(c.point)].x, 1e-4f);
        EXPECT_NEAR(c.in[static_cast<size_t>(c.point)].y - 4.5f, got[static_cast<size_t>(c.point)].y, 1e-4f);
        // Every point stays within a few offsets of its place; no scale by a vanishing chord.
        EXPECT_LE(box_reach(c.in, got), 4 * std::hypot(7.25f, -4.5f)) << c.name;
        expect_table_matches(b.get());
    }
}

// Squares of side 20 on a grid with a pitch of 30, forty to a row, so neighbours are 10 units
// apart. Number 45 has its corner at (150, 30). Each adds five points, which fixes the index
// arithmetic of the test that uses them.
std::vector<TestPoint> squares(int n)
{
    std::vector<TestPoint> all;
    for (int i = 0; i < n; ++i) {
        const float x0 = static_cast<float>(i % 40) * 30, y0 = static_cast<float>(i / 40) * 30;
        all = all + polygon({{x0, y0}, {x0 + 20, y0}, {x0 + 20, y0 + 20}, {x0, y0 + 20}});
    }
    return all;
}

// More contours than the buffer's contour table holds: each edit is made on every contour or
// refused with the outline untouched, never made on a part of it.
TEST(ManyContours, EditsReachEveryContour)
{
    const int n = 1000;
    const std::vector<TestPoint> in = squares(n);
    for (const int kind : {RWB_KIND_BE, RWB_KIND_QQ}) {
        const std::string what = kind == RWB_KIND_BE ? "cubic" : "quadratic";
        BufferPtr removal = kind_buffer(in, kind);
        // Point 1 is the second corner of the first square. A removal that went wrong further on
        // would show in the other 999 contours, since the whole list is compared.
        select_points(removal.get(), {1});
        EXPECT_EQ(0, rwb_remove_selected_points(removal.get())) << what;
        std::vector<TestPoint> want = in;
        want.erase(want.begin() + 1);
        EXPECT_EQ(want, points_of(removal.get())) << what;

        // The last contour's start, moved as a point: its closing point goes with it.
        BufferPtr shift = kind_buffer(in, kind);
        // Five points per square put the last contour's start at 4995, and its closing point is
        // the last one in the list.
        const int start = 5 * (n - 1);
        select_points(shift.get(), {start});
        EXPECT_EQ(0, rwb_shift_selected_points(shift.get(), 3, 4)) << what;
        const std::vector<TestPoint> moved = points_of(shift.get());
        EXPECT_EQ(in[static_cast<size_t>(start)].x + 3, moved[static_cast<size_t>(start)].x) << what;
        EXPECT_EQ(moved[static_cast<size_t>(start)].x, moved.back().x) << what;
        EXPECT_EQ(moved[static_cast<size_t>(start)].y, moved.back().y) << what;

        // One anchor of the last contour moved alone.
        BufferPtr anchor = kind_buffer(in, kind);
        // The third point of the last square is a plain corner with lines on both sides, neither
        // start nor closing point.
        select_points(anchor.get(), {start + 2});
        EXPECT_EQ(0, rwb_shift_selected_anchors(anchor.get(), 3, 4)) << what;
        EXPECT_EQ(in[static_cast<size_t>(start + 2)].x + 3, points_of(anchor.get())[static_cast<size_t>(start + 2)].x)
            << what;
    }
    // A cubic label change and a point inserted on the last contour.
    BufferPtr insert = kind_buffer(in, RWB_KIND_BE);
    // Fourth from the end is the second point of the last square, its lower right corner (1190,
    // 720). Going 10 to the left and 1 down gives a point just below the middle of the bottom
    // line.
    const TestPoint corner = in[in.size() - 4];
    ASSERT_EQ(0, rwb_insert_point(insert.get(), corner.x - 10, corner.y - 1));
    std::vector<TestPoint> want = in;
    // The new anchor belongs between the last square's start and this corner, and its y is the
    // line's own y, 720.
    want.insert(want.end() - 4, TestPoint{RWB_ANCHOR, corner.x - 10, corner.y});
    EXPECT_EQ(want, points_of(insert.get()));
    BufferPtr label = kind_buffer(in, RWB_KIND_BE);
    // The anchors around this position stand between two lines, so there is nothing to soften. The
    // call has to succeed and leave all the points alone.
    ASSERT_EQ(0, rwb_change_point_label(label.get(), corner.x - 10, corner.y - 1));
    EXPECT_EQ(in, points_of(label.get()));
}

TEST(RemovePoints, QuadraticStartRestartsAtTheLastAnchor)
{
    // A ring of quadratic arcs S c1 A c2 B c3 C c4 Z c5 S: removing its start takes the controls
    // beside it too, and the contour runs from Z, its last anchor, straight to A; nothing else goes.
    const std::vector<TestPoint> ring = {{RWB_START, 746, 249},   {RWB_CONTROL, 746, 400}, {RWB_ANCHOR, 600, 500},
                                         {RWB_CONTROL, 450, 500}, {RWB_ANCHOR, 350, 350},  {RWB_CONTROL, 300, 200},
                                         {RWB_ANCHOR, 400, 80},   {RWB_CONTROL, 500, 0},   {RWB_ANCHOR, 620, 30},
                                         {RWB_CONTROL, 746, 100}, {RWB_ANCHOR, 746, 249}};
    struct Case {
        std::string name;
        std::vector<int> selected;
        std::vector<TestPoint> out;
    };
    // The merged control in the third case is the midpoint of (450,500) and (300,200), which is
    // (375,350). Without control 7 the curve from (400,80) to (620,30) becomes a line. When the
    // last anchor goes as well, the contour restarts at (400,80), and the control (500,0) left
    // over leads from there to (600,500).
    const std::vector<Case> cases = {
        {"start",
         {0},
         {{RWB_START, 620, 30},
          {RWB_ANCHOR, 600, 500},
          {RWB_CONTROL, 450, 500},
          {RWB_ANCHOR, 350, 350},
          {RWB_CONTROL, 300, 200},
          {RWB_ANCHOR, 400, 80},
          {RWB_CONTROL, 500, 0},
          {RWB_ANCHOR, 620, 30}}},
        {"closing point, which stands for the start",
         {10},
         {{RWB_START, 620, 30},
          {RWB_ANCHOR, 600, 500},
          {RWB_CONTROL, 450, 500},
          {RWB_ANCHOR, 350, 350},
          {RWB_CONTROL, 300, 200},
          {RWB_ANCHOR, 400, 80},
          {RWB_CONTROL, 500, 0},
          {RWB_ANCHOR, 620, 30}}},
        {"start and an anchor between two controls, which merge",
         {0, 4},
         {{RWB_START, 620, 30},
          {RWB_ANCHOR, 600, 500},
          {RWB_CONTROL, 375, 350},
          {RWB_ANCHOR, 400, 80},
          {RWB_CONTROL, 500, 0},
          {RWB_ANCHOR, 620, 30}}},
        {"start and a control",
         {0, 7},
         {{RWB_START, 620, 30},
          {RWB_ANCHOR, 600, 500},
          {RWB_CONTROL, 450, 500},
          {RWB_ANCHOR, 350, 350},
          {RWB_CONTROL, 300, 200},
          {RWB_ANCHOR, 400, 80},
          {RWB_ANCHOR, 620, 30}}},
        {"start and the last anchor: the contour restarts at the anchor before it",
         {0, 8},
         {{RWB_START, 400, 80},
          {RWB_CONTROL, 500, 0},
          {RWB_ANCHOR, 600, 500},
          {RWB_CONTROL, 450, 500},
          {RWB_ANCHOR, 350, 350},
          {RWB_CONTROL, 300, 200},
          {RWB_ANCHOR, 400, 80}}},
    };
    for (const Case &c : cases) {
        BufferPtr b = kind_buffer(ring, RWB_KIND_QQ);
        select_points(b.get(), c.selected);
        EXPECT_EQ(0, rwb_remove_selected_points(b.get())) << c.name;
        EXPECT_EQ(c.out, points_of(b.get())) << c.name;
        expect_table_matches(b.get());
    }
    // An open contour that loses its start begins at its first kept anchor and keeps its end.
    const std::vector<TestPoint> open = {
        {RWB_START, 0, 0}, {RWB_CONTROL, 50, 50}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 200, 0}};
    // The last point differs from the start, so there is no closing point to take along. The
    // control next to the start goes with it, and no new closing point is added.
    BufferPtr o = removed(open, RWB_KIND_QQ, {0});
    EXPECT_EQ((std::vector<TestPoint>{{RWB_START, 100, 0}, {RWB_ANCHOR, 200, 0}}), points_of(o.get()));
}

TEST(MoveAnchors, AWholeContourTravels)
{
    for (const int kind : {RWB_KIND_BE, RWB_KIND_QQ}) {
        // The second contour starts at (0,0) too. It is not selected and has to stay, so the move
        // must go by contour and not by equal coordinates.
        BufferPtr b = kind_buffer(kCurvedLoop + kTwoCurves, kind);
        std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b.get())), 0);
        for (size_t i = 0; i < kCurvedLoop.size(); ++i)
            flags[i] = 1;
        ASSERT_EQ(0, rwb_set_selection(b.get(), flags.data(), RWB_SELECT_POINTS));
        ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), 7.25f, -4.5f));
        std::vector<TestPoint> want = kCurvedLoop;
        for (TestPoint &p : want) {
            p.x += 7.25f;
            p.y -= 4.5f;
        }
        // The moved contour has to arrive shifted as a whole, controls included, even where the
        // quadratic kind reads its pairs of controls as having implied anchors between them.
        expect_points_near(want + kTwoCurves, b.get(), 1e-3f, kind == RWB_KIND_BE ? "cubic" : "quadratic");
    }
    // Two neighbouring anchors of a curve run: the curve between them travels, the runs beyond them
    // stretch from the outline as it was.
    BufferPtr pair = kind_buffer(kCurvedLoop, RWB_KIND_BE);
    // Anchors 3 and 6 are the ends of one curve. Its controls 4 and 5 are not selected, yet they
    // must move by the same 10 units, once and not once for each anchor.
    select_points(pair.get(), {3, 6});
    ASSERT_EQ(0, rwb_shift_selected_anchors(pair.get(), 10, 0));
    const std::vector<TestPoint> got = points_of(pair.get());
    for (int i : {3, 4, 5, 6})
        EXPECT_NEAR(kCurvedLoop[static_cast<size_t>(i)].x + 10, got[static_cast<size_t>(i)].x, 1e-3f) << i;
}

// A ring of 15,002 points, all but three of them controls in a row, closed by a short line: its
// implied anchors fill 30,000 points, so the line cannot become a curve nor a point be inserted.
std::vector<TestPoint> ring_of_controls()
{
    std::vector<TestPoint> ring = {{RWB_START, 1000, 0}};
    // Start, 14,999 controls and two anchors make 15,002 points. The controls in a row imply
    // 14,998 more anchors, 30,000 points in all.
    const int controls = 14999;
    for (int i = 1; i <= controls; ++i) {
        // The angle stays just below 6 radians, short of a full turn. That leaves a gap before the
        // start for the line from (1000, -100) back to (1000, 0).
        const double angle = 6.0 * i / (controls + 1);
        ring.push_back(
            {RWB_CONTROL, static_cast<float>(1000 * std::cos(angle)), static_cast<float>(1000 * std::sin(angle))});
    }
    ring.push_back({RWB_ANCHOR, 1000, -100});
    ring.push_back({RWB_ANCHOR, 1000, 0});
    return ring;
}

// Calls the edits on plain arrays, where there is no buffer to enlarge them. With its implied
// anchors written out the outline fills the 30,000 entries, and one more point does not fit.
TEST(QuadraticEdits, ARefusedEditLeavesTheOutline)
{
    // Arrays of 30,000 points, which the edit may not grow: it is refused with the arrays and the
    // contour table as they were.
    const std::vector<TestPoint> ring = ring_of_controls();
    const int capacity = RWB_POINT_CAPACITY;
    for (const bool insert : {false, true}) {
        std::vector<int16_t> codes(capacity, 0);
        std::vector<float> x(capacity, 0.0f), y(capacity, 0.0f);
        for (size_t i = 0; i < ring.size(); ++i) {
            codes[i] = ring[i].code;
            x[i] = ring[i].x;
            y[i] = ring[i].y;
        }
        int count = static_cast<int>(ring.size()), status = 0;
        std::vector<int16_t> table(RWB_CONTOUR_WORDS, 0);
        (void)contour_table_build(codes.data(), x.data(), y.data(), count, table.data(), RWB_CONTOUR_WORDS, status);
        ASSERT_EQ(0, status);
        // The copies cover the full arrays, including the entries past the point count, so work
        // left behind there by a refused edit is caught too.
        const std::vector<int16_t> codes_before = codes, table_before = table;
        const std::vector<float> x_before = x, y_before = y;
        // Both edits take the same arguments, so a single call below serves for either. The
        // position (1001, -50) is one unit beside the middle of the ring's closing line.
        auto edit = insert ? outline_insert_point : outline_change_label;
        const std::string what = insert ? "insert" : "label";
        EXPECT_EQ(1, edit(RWB_KIND_QQ, count, codes.data(), x.data(), y.data(), capacity,
                          table.data(), RWB_CONTOUR_WORDS, 1001, -50))
            << what;
        EXPECT_EQ(static_cast<int>(ring.size()), count) << what;
        EXPECT_EQ(codes_before, codes) << what;
        EXPECT_EQ(x_before, x) << what;
        EXPECT_EQ(y_before, y) << what;
        EXPECT_EQ(table_before, table) << what;
    }
}

// The buffer's edits grow its arrays first, in the buffer's steps, as far as the edit may need:
// a full buffer gives the edit a roomy one gives.
TEST(QuadraticEdits, FullArraysGrowFirst)
{
    // Five points for each of 6,000 rectangles fill the 30,000 entries exactly. The first one's
    // bottom line runs from (0,0) to (200,0), so (100, 0) in the cases is its middle.
    std::vector<TestPoint> rectangles;
    for (int i = 0; i < 6000; ++i) {
        const float x0 = static_cast<float>(i % 80) * 300, y0 = static_cast<float>(i / 80) * 300;
        rectangles = rectangles + polygon({{x0, y0}, {x0 + 200, y0}, {x0 + 200, y0 + 100}, {x0, y0 + 100}});
    }
    const std::vector<TestPoint> square = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // Three controls in a row between the start and the anchor (50, -50) imply two more anchors,
    // so the edit needs more room than the one or two points it adds.
    const std::vector<TestPoint> arcs = {{RWB_START, 0, 0},     {RWB_CONTROL, 0, 100}, {RWB_CONTROL, 100, 100},
                                         {RWB_CONTROL, 100, 0}, {RWB_ANCHOR, 50, -50}, {RWB_ANCHOR, 0, 0}};
    struct Case {
        std::string name;
        std::vector<TestPoint> in;
        bool insert;
        float x, y;
        bool shrink; // capacity cut to the points first; else the buffer's own 30,000
    };
    const std::vector<Case> cases = {
        {"6,000 rectangles filling 30,000 points, a line becomes a curve", rectangles, false, 100, 0, false},
        {"a ring of controls at 30,000 points, its line becomes a curve", ring_of_controls(), false, 1001, -50, false},
        {"a ring of controls at 30,000 points, a point on its line", ring_of_controls(), true, 1001, -50, false},
        {"a full square, a line becomes a curve", square, false, 50, 0, true},
        {"a full square, a point on a line", square, true, 50, 0, true},
        {"full arcs, a line becomes a curve", arcs, false, 25, -25, true},
        {"full arcs, a point on an arc", arcs, true, 50, 100, true},
        {"full arcs, a point on a line", arcs, true, 25, -25, true},
    };
    for (const Case &c : cases) {
        BufferPtr roomy = kind_buffer(c.in, RWB_KIND_QQ);
        // The reference buffer gets 60,000 entries, enough for each case without growing, so its
        // result shows what the edit gives when room plays no part.
        ASSERT_EQ(0, rwb_resize(roomy.get(), 1, 2 * RWB_POINT_CAPACITY)) << c.name;
        BufferPtr full = kind_buffer(c.in, RWB_KIND_QQ);
        if (c.shrink) {
            ASSERT_EQ(0, rwb_resize(full.get(), 2, static_cast<int>(c.in.size()))) << c.name;
        }
        // The buffer's own table lists up to 999 contours; the rectangles are beyond it.
        const bool listed = c.in.size() < 999;
        const int capacity_before = rwb_capacity(full.get());
        for (rwb_buffer *b : {roomy.get(), full.get()}) {
            EXPECT_EQ(0, c.insert ? rwb_insert_point(b, c.x, c.y) : rwb_change_point_label(b, c.x, c.y)) << c.name;
            EXPECT_GE(rwb_capacity(b), rwb_num_points(b)) << c.name;
            EXPECT_EQ(0, rwb_last_error(b)) << c.name;
            if (listed)
                expect_table_matches(b);
        }
        // Guards the case itself: if the result still fitted the old capacity, the comparison with
        // the roomy buffer would say nothing about growing.
        EXPECT_GT(rwb_num_points(full.get()), capacity_before) << c.name << ": the arrays had to grow";
        EXPECT_EQ(points_of(roomy.get()), points_of(full.get())) << c.name;
    }
}

TEST(QuadraticEdits, NewPointsKeepTheirPlaceNextToASegmentEnd)
{
    const std::vector<TestPoint> stem = polygon({{361, 904}, {368, 904}, {368, 800}, {361, 800}});
    BufferPtr b = kind_buffer(stem, RWB_KIND_QQ);
    // The point is 0.7 units from the corner (368, 904). It has to become an anchor of its own at
    // 367.3 and not be merged into the corner.
    ASSERT_EQ(0, rwb_insert_point(b.get(), 367.3f, 904));
    EXPECT_EQ((std::vector<TestPoint>{{RWB_START, 361, 904},
                                      {RWB_ANCHOR, 367.3f, 904},
                                      {RWB_ANCHOR, 368, 904},
                                      {RWB_ANCHOR, 368, 800},
                                      {RWB_ANCHOR, 361, 800},
                                      {RWB_ANCHOR, 361, 904}}),
              points_of(b.get()));
    // Beside a curve's end: the split keeps both halves apart from the end.
    const std::vector<TestPoint> arc = {
        {RWB_START, 0, 0}, {RWB_CONTROL, 0, 100}, {RWB_ANCHOR, 100, 100}, {RWB_ANCHOR, 100, 0}, {RWB_ANCHOR, 0, 0}};
    BufferPtr c = kind_buffer(arc, RWB_KIND_QQ);
    // The line from (100,100) to (100,0) gets its middle as control. The curve before it is
    // compared exactly, so its points must come through the cubic form and back without rounding.
    ASSERT_EQ(0, rwb_change_point_label(c.get(), 100, 50));
    EXPECT_EQ((std::vector<TestPoint>{{RWB_START, 0, 0},
                                      {RWB_CONTROL, 0, 100},
                                      {RWB_ANCHOR, 100, 100},
                                      {RWB_CONTROL, 100, 50},
                                      {RWB_ANCHOR, 100, 0},
                                      {RWB_ANCHOR, 0, 0}}),
              points_of(c.get()));
}

} // namespace
