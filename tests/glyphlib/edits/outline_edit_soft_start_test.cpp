// Moves beside soft anchors, the start of a closed contour among them: whichever points an anchor
// move or a point move takes, every soft anchor joins its two sides on one tangent afterwards, the
// closing point standing for the start it repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/edits/outline_edits.h"

namespace {

constexpr float kPi = 3.14159265f;
// Soft anchors put back on their tangent sit on it to float rounding.
constexpr float kSmooth = 0.01f;

BufferPtr kind_buffer(const std::vector<TestPoint> &points, int kind)
{
    BufferPtr b = make_buffer(points);
    rwb_set_outline_kind(b.get(), kind);
    return b;
}

void select_points(rwb_buffer *b, const std::vector<size_t> &points)
{
    std::vector<int32_t> flags(static_cast<size_t>(rwb_capacity(b)), 0);
    for (size_t p : points)
        flags[p] = 1;
    ASSERT_EQ(0, rwb_set_selection(b, flags.data(), RWB_SELECT_POINTS));
}

// The sharpest turn, in degrees, at a soft anchor that has a control on at least one side: the
// closing point of a contour turns between the direction arriving at it and the one leaving the
// start. where names the point.
float worst_bend(const std::vector<TestPoint> &pts, std::string &where)
{
    float worst = 0;
    size_t begin = 0;
    for (size_t k = 0; k < pts.size(); ++k) {
        if (pts[k].code == RWB_START)
            begin = k;
        if (pts[k].code != RWB_SOFT_ANCHOR || k == begin)
            continue;
        const bool closing = k + 1 == pts.size() || pts[k + 1].code == RWB_START;
        const TestPoint &a = pts[k - 1], &p = pts[k], &c = pts[closing ? begin + 1 : k + 1];
        if (a.code != RWB_CONTROL && c.code != RWB_CONTROL)
            continue;
        const float ux = p.x - a.x, uy = p.y - a.y, vx = c.x - p.x, vy = c.y - p.y;
        if (std::hypot(ux, uy) < 1 || std::hypot(vx, vy) < 1)
            continue;
        const float degrees = std::fabs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy)) * 180 / kPi;
        if (degrees > worst) {
            worst = degrees;
            where = "point " + std::to_string(k);
        }
    }
    return worst;
}

// The contour of the report: a circle whose start sits between two curves, its closing point soft.
const std::vector<TestPoint> kSoftStartCircle = {
    {RWB_START, 100, 0},         {RWB_CONTROL, 155, 0},   {RWB_CONTROL, 200, 45},   {RWB_ANCHOR, 200, 100},
    {RWB_CONTROL, 200, 155},     {RWB_CONTROL, 155, 200}, {RWB_ANCHOR, 100, 200},   {RWB_CONTROL, 45, 200},
    {RWB_CONTROL, 0, 155},       {RWB_ANCHOR, 0, 100},    {RWB_CONTROL, 0, 45},     {RWB_CONTROL, 45, 0},
    {RWB_SOFT_ANCHOR, 100, 0}};

TEST(SoftStart, SinglePointAnchorMoveKeepsTheStartSmooth)
{
    for (const bool anchors : {true, false}) {
        const char *what = anchors ? "anchor move" : "point move";
        BufferPtr b = kind_buffer(kSoftStartCircle, RWB_KIND_BE);
        select_points(b.get(), {1});
        ASSERT_EQ(0, anchors ? rwb_shift_selected_anchors(b.get(), 7, -5) : rwb_shift_selected_points(b.get(), 7, -5))
            << what;
        const std::vector<TestPoint> got = points_of(b.get());
        std::string where;
        EXPECT_LT(worst_bend(got, where), kSmooth) << what << " bends " << where;
        // The control before the closing point turned onto the tangent the moved one gave.
        EXPECT_NE(45.0f, got[11].y) << what;
        EXPECT_EQ(got[0].x, got[12].x) << what;
        EXPECT_EQ(got[0].y, got[12].y) << what;
    }
}

// Contours whose start is soft, with curves or a line on either side of it, one whose soft anchor
// ends a line shorter than the move, and soft anchors between a line and a control closer to them
// than the move is long, the line on either side and the anchor inside or at the start.
struct Contour {
    std::string name;
    std::vector<TestPoint> points;
};

std::vector<TestPoint> every_quadrant_soft()
{
    std::vector<TestPoint> pts = kSoftStartCircle;
    for (TestPoint &p : pts)
        if (p.code == RWB_ANCHOR)
            p.code = RWB_SOFT_ANCHOR;
    return pts;
}

const std::vector<Contour> kSoftStarts = {
    {"curves on both sides", kSoftStartCircle},
    {"every anchor soft", every_quadrant_soft()},
    // A line arrives at the start from the left, a curve leaves it to the right.
    {"line arrives",
     {{RWB_START, 0, 0},
      {RWB_CONTROL, 50, 0},
      {RWB_CONTROL, 100, 50},
      {RWB_ANCHOR, 100, 100},
      {RWB_ANCHOR, -100, 100},
      {RWB_ANCHOR, -100, 0},
      {RWB_SOFT_ANCHOR, 0, 0}}},
    // A curve arrives heading right, a line leaves to the right.
    {"line leaves",
     {{RWB_START, 0, 0},
      {RWB_ANCHOR, 100, 0},
      {RWB_ANCHOR, 100, 100},
      {RWB_CONTROL, -100, 100},
      {RWB_CONTROL, -50, 0},
      {RWB_SOFT_ANCHOR, 0, 0}}},
    // A stadium: straight sides between soft anchors, the start one of them, so that the line
    // leaving the start ends at another soft anchor.
    {"stadium",
     {{RWB_START, 0, 0},
      {RWB_SOFT_ANCHOR, 100, 0},
      {RWB_CONTROL, 155, 0},
      {RWB_CONTROL, 200, 45},
      {RWB_ANCHOR, 200, 100},
      {RWB_CONTROL, 200, 155},
      {RWB_CONTROL, 155, 200},
      {RWB_SOFT_ANCHOR, 100, 200},
      {RWB_SOFT_ANCHOR, 0, 200},
      {RWB_CONTROL, -55, 200},
      {RWB_CONTROL, -100, 155},
      {RWB_ANCHOR, -100, 100},
      {RWB_CONTROL, -100, 45},
      {RWB_CONTROL, -55, 0},
      {RWB_SOFT_ANCHOR, 0, 0}}},
    // A soft anchor at the end of a line shorter than the move, which swings the line round.
    {"short line",
     {{RWB_START, 0, 0},
      {RWB_ANCHOR, 100, 0},
      {RWB_ANCHOR, 100, 50},
      {RWB_SOFT_ANCHOR, 96, 50},
      {RWB_CONTROL, 40, 50},
      {RWB_CONTROL, 0, 40},
      {RWB_ANCHOR, 0, 0}}},
    // The move takes the control past its soft anchor towards the line beyond it.
    {"short leg, line after",
     {{RWB_START, 0, 0},
      {RWB_CONTROL, 0, 30},
      {RWB_CONTROL, 93, 50},
      {RWB_SOFT_ANCHOR, 96, 50},
      {RWB_ANCHOR, 200, 50},
      {RWB_ANCHOR, 200, 0},
      {RWB_ANCHOR, 0, 0}}},
    {"short leg, line before",
     {{RWB_START, 0, 0},
      {RWB_ANCHOR, 200, 0},
      {RWB_ANCHOR, 200, 50},
      {RWB_SOFT_ANCHOR, 96, 50},
      {RWB_CONTROL, 93, 50},
      {RWB_CONTROL, 0, 30},
      {RWB_ANCHOR, 0, 0}}},
    {"short leg, soft start after the curve",
     {{RWB_START, 96, 50},
      {RWB_ANCHOR, 200, 50},
      {RWB_ANCHOR, 200, 0},
      {RWB_ANCHOR, 0, 0},
      {RWB_CONTROL, 0, 30},
      {RWB_CONTROL, 93, 50},
      {RWB_SOFT_ANCHOR, 96, 50}}},
    {"short leg, soft start before the curve",
     {{RWB_START, 96, 50},
      {RWB_CONTROL, 93, 50},
      {RWB_CONTROL, 0, 30},
      {RWB_ANCHOR, 0, 0},
      {RWB_ANCHOR, 200, 0},
      {RWB_ANCHOR, 200, 50},
      {RWB_SOFT_ANCHOR, 96, 50}}},
};

// A contour before the one under test, so that its start is no longer the buffer's first point.
const std::vector<TestPoint> kSquare = polygon({{300, 300}, {400, 300}, {400, 400}, {300, 400}});

// Every soft anchor stays smooth after an anchor move of one point or of any two points of the
// contour, and after a point move of one point, anchors and controls alike, the start and its
// closing point among them, with the contour first in the buffer or after another one.
TEST(SoftStart, EveryMoveKeepsEverySoftAnchorSmooth)
{
    for (const Contour &c : kSoftStarts) {
        std::string where;
        ASSERT_LT(worst_bend(c.points, where), kSmooth) << c.name << " is not smooth to begin with at " << where;
        for (const bool after_square : {false, true}) {
            const std::vector<TestPoint> in = after_square ? kSquare + c.points : c.points;
            const size_t begin = after_square ? kSquare.size() : 0;
            std::vector<std::vector<size_t>> selections;
            for (size_t i = 0; i < c.points.size(); ++i) {
                selections.push_back({begin + i});
                for (size_t j = i + 1; j < c.points.size(); ++j)
                    selections.push_back({begin + i, begin + j});
            }
            for (const std::vector<size_t> &selection : selections) {
                for (const bool anchors : {true, false}) {
                    if (!anchors && selection.size() > 1)
                        continue;
                    std::string what = c.name + (anchors ? ", anchor move of" : ", point move of");
                    for (size_t p : selection)
                        what += " " + std::to_string(p - begin);
                    if (after_square)
                        what += ", after a square";
                    BufferPtr b = kind_buffer(in, RWB_KIND_BE);
                    select_points(b.get(), selection);
                    ASSERT_EQ(0, anchors ? rwb_shift_selected_anchors(b.get(), 7, -5)
                                         : rwb_shift_selected_points(b.get(), 7, -5))
                        << what;
                    const std::vector<TestPoint> got = points_of(b.get());
                    EXPECT_LT(worst_bend(got, where), kSmooth) << what << " bends " << where;
                    // The contour stays closed and keeps its codes; the square stays put.
                    EXPECT_EQ(got[begin].x, got[begin + c.points.size() - 1].x) << what;
                    EXPECT_EQ(got[begin].y, got[begin + c.points.size() - 1].y) << what;
                    for (size_t i = 0; i < in.size(); ++i) {
                        EXPECT_EQ(in[i].code, got[i].code) << what << " point " << i;
                        if (i < begin) {
                            EXPECT_EQ(in[i], got[i]) << what << " point " << i;
                        }
                    }
                }
            }
        }
    }
}

// A quadratic outline has no soft anchors; moving its start or its closing point, alone or with
// another anchor, keeps the contour closed with the start at its new place.
TEST(SoftStart, QuadraticStartMovesWithItsClosingPoint)
{
    const std::vector<TestPoint> ring = {{RWB_START, 100, 0},  {RWB_CONTROL, 200, 0},  {RWB_ANCHOR, 200, 100},
                                         {RWB_CONTROL, 200, 200}, {RWB_ANCHOR, 100, 200}, {RWB_CONTROL, 0, 200},
                                         {RWB_ANCHOR, 0, 100},  {RWB_CONTROL, 0, 0},    {RWB_ANCHOR, 100, 0}};
    const std::vector<std::vector<size_t>> selections = {{0}, {8}, {0, 4}, {8, 4}, {0, 8}};
    for (const std::vector<size_t> &selection : selections) {
        BufferPtr b = kind_buffer(ring, RWB_KIND_QQ);
        select_points(b.get(), selection);
        ASSERT_EQ(0, rwb_shift_selected_anchors(b.get(), 7, -5));
        const std::vector<TestPoint> got = points_of(b.get());
        const std::string what = "selection of " + std::to_string(selection.size()) + " from " +
                                 std::to_string(selection.front());
        EXPECT_EQ((TestPoint{RWB_START, 107, -5}), got[0]) << what;
        EXPECT_EQ((TestPoint{RWB_ANCHOR, 107, -5}), got[8]) << what;
    }
}

} // namespace
