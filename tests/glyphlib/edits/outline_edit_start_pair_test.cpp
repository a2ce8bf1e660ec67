// The start of a closed contour and its closing point are one point in every edit that takes a
// selection: whichever of the two is selected, or both, the point move, the anchor move and the
// removal give the same outline, every contour stays closed and the two keep one selection flag.
// Swept over every pair and a sample of triples of points on contours whose start is plain or soft,
// with a line or a curve on either side of it, cubic and quadratic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/glyphlib/buffer_fixture.h"
#include "tests/glyphlib/edits/start_pair_fixture.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/edits/outline_edits.h"

namespace {

BufferPtr kind_buffer(const std::vector<TestPoint> &points, int kind)
{
    BufferPtr b = make_buffer(points);
    rwb_set_outline_kind(b.get(), kind);
    return b;
}

void select_points(rwb_buffer *b, const std::set<size_t> &points)
{
    std::vector<int32_t> flags(static_cast<size_t>(rwb_num_points(b)), 0);
    for (size_t p : points)
        flags[p] = 1;
    ASSERT_EQ(0, rwb_set_selection(b, flags.data(), RWB_SELECT_POINTS));
}

// A contour around (100, 100) starting at (100, 0) on a horizontal tangent: a line or a curve
// arrives at the start, a line or a curve leaves it, and the closing point is plain or soft. With
// soft_inner, the inner anchors through which the outline runs smoothly are soft too.
std::vector<TestPoint> cubic_contour(bool curve_before, bool curve_after, int16_t closing, bool soft_inner)
{
    const int16_t inner = soft_inner ? RWB_SOFT_ANCHOR : RWB_ANCHOR;
    std::vector<TestPoint> pts = {{RWB_START, 100, 0}};
    if (curve_after)
        pts.insert(pts.end(), {{RWB_CONTROL, 155, 0}, {RWB_CONTROL, 200, 45}, {inner, 200, 100}});
    else
        pts.insert(pts.end(), {{RWB_ANCHOR, 200, 0}, {inner, 200, 100}});
    pts.insert(pts.end(), {{RWB_CONTROL, 200, 155}, {RWB_CONTROL, 155, 200}, {inner, 100, 200},
                           {RWB_ANCHOR, 0, 200}, {curve_before ? inner : RWB_ANCHOR, 0, 100}});
    if (curve_before)
        pts.insert(pts.end(), {{RWB_CONTROL, 0, 45}, {RWB_CONTROL, 45, 0}, {closing, 100, 0}});
    else
        pts.insert(pts.end(), {{RWB_ANCHOR, 0, 0}, {closing, 100, 0}});
    return pts;
}

// The quadratic counterpart: one control a curve.
std::vector<TestPoint> quadratic_contour(bool curve_before, bool curve_after)
{
    std::vector<TestPoint> pts = {{RWB_START, 100, 0}};
    if (curve_after)
        pts.insert(pts.end(), {{RWB_CONTROL, 200, 0}, {RWB_ANCHOR, 200, 100}});
    else
        pts.insert(pts.end(), {{RWB_ANCHOR, 200, 0}, {RWB_ANCHOR, 200, 100}});
    pts.insert(pts.end(), {{RWB_CONTROL, 200, 200}, {RWB_ANCHOR, 100, 200}, {RWB_ANCHOR, 0, 200},
                           {RWB_ANCHOR, 0, 100}});
    if (curve_before)
        pts.insert(pts.end(), {{RWB_CONTROL, 0, 0}, {RWB_ANCHOR, 100, 0}});
    else
        pts.insert(pts.end(), {{RWB_ANCHOR, 0, 0}, {RWB_ANCHOR, 100, 0}});
    return pts;
}

struct Shape {
    std::string name;
    std::vector<TestPoint> points;
    int kind;
};

std::vector<Shape> shapes()
{
    std::vector<Shape> out;
    for (const bool before : {false, true}) {
        for (const bool after : {false, true}) {
            const std::string sides = std::string(before ? "curve" : "line") + " in, " + (after ? "curve" : "line") +
                                      " out";
            for (const int16_t closing : {RWB_ANCHOR, RWB_SOFT_ANCHOR}) {
                for (const bool soft_inner : {false, true}) {
                    out.push_back({"cubic, " + sides + (closing == RWB_SOFT_ANCHOR ? ", soft start" : ", corner start") +
                                       (soft_inner ? ", soft inner anchors" : ""),
                                   cubic_contour(before, after, closing, soft_inner), RWB_KIND_BE});
                }
            }
            out.push_back({"quadratic, " + sides, quadratic_contour(before, after), RWB_KIND_QQ});
        }
    }
    return out;
}

// Contours before and after the one under test, so that its start is not the buffer's first point
// and its closing point not the last.
const std::vector<TestPoint> kSquare = polygon({{300, 300}, {400, 300}, {400, 400}, {300, 400}});
const std::vector<TestPoint> kTriangle = polygon({{-300, 0}, {-200, 0}, {-250, 80}});

// Every single point, every pair and a fixed sample of triples of the contour's places (its start
// standing for its closing point), the start about a third of the triples.
template <typename Each>
void sweep_selections(const std::vector<size_t> &places, Each each)
{
    const size_t n = places.size();
    for (size_t i = 0; i < n; ++i)
        each(std::vector<size_t>{places[i]});
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            each(std::vector<size_t>{places[i], places[j]});
    std::mt19937 pick(52);
    for (int k = 0; k < 60; ++k) {
        std::set<size_t> t;
        while (t.size() < 3)
            t.insert(places[pick() % n]);
        each(std::vector<size_t>(t.begin(), t.end()));
    }
}

TEST(StartPair, EveryPairAndTriplesKeepTheContourClosed)
{
    using namespace start_pair;
    Sweep sweep;
    BufferPtr b = make_buffer();
    for (const Shape &s : shapes()) {
        ASSERT_EQ("", closure_fault(s.points)) << s.name;
        for (const bool between : {false, true}) {
            const Outline o = between ? outline(s.name + ", between other contours", kSquare + s.points + kTriangle,
                                                s.kind)
                                      : outline(s.name, s.points, s.kind);
            // The contour under test alone is selected.
            std::vector<size_t> places;
            const size_t begin = between ? kSquare.size() : 0;
            for (size_t p : places_of(o))
                if (p >= begin && p < begin + s.points.size())
                    places.push_back(p);
            sweep_selections(places, [&](const std::vector<size_t> &selection) {
                for (const Edit e : {Edit::points, Edit::anchors, Edit::removal})
                    (void)check(b.get(), o, selection, e, sweep);
            });
            ASSERT_LT(sweep.failures, 30) << "too many failures";
        }
    }
    std::printf("%ld edits, %ld of them with a start selected, %ld failures\n", sweep.edits, sweep.twinned,
                sweep.failures);
}

// The report's contour: a control after the soft start and the anchor before its closing point.
// The control's soft neighbour on the far side is the start, whose other neighbour moves too, so the
// start moves with them; it is reached first in the walk, and now its closing point takes it along.
TEST(StartPair, PointMoveTakesASoftStartBetweenTwoMovedPoints)
{
    const std::vector<TestPoint> in = {{RWB_START, 100, 0},     {RWB_CONTROL, 150, 0}, {RWB_CONTROL, 200, 50},
                                       {RWB_ANCHOR, 200, 100},   {RWB_ANCHOR, 0, 100},  {RWB_ANCHOR, 0, 0},
                                       {RWB_SOFT_ANCHOR, 100, 0}};
    BufferPtr b = kind_buffer(in, RWB_KIND_BE);
    select_points(b.get(), {1, 5});
    ASSERT_EQ(0, rwb_shift_selected_points(b.get(), 10, 20));
    const std::vector<TestPoint> want = {{RWB_START, 110, 20},   {RWB_CONTROL, 160, 20}, {RWB_CONTROL, 200, 50},
                                         {RWB_ANCHOR, 200, 100}, {RWB_ANCHOR, 0, 100},   {RWB_ANCHOR, 10, 20},
                                         {RWB_SOFT_ANCHOR, 110, 20}};
    EXPECT_EQ(want, points_of(b.get()));
    EXPECT_EQ((std::vector<int32_t>{1, 1, 0, 0, 0, 1, 1}), start_pair::flags_of(b.get()));
}

// A circle whose soft start lies between two curves: its two controls move, and the start between
// them goes along, closing point and all.
TEST(StartPair, PointMoveOfBothControlsBesideASoftStart)
{
    const std::vector<TestPoint> in = {
        {RWB_START, 100, 0},     {RWB_CONTROL, 155, 0},   {RWB_CONTROL, 200, 45}, {RWB_ANCHOR, 200, 100},
        {RWB_CONTROL, 200, 155}, {RWB_CONTROL, 155, 200}, {RWB_ANCHOR, 100, 200}, {RWB_CONTROL, 45, 200},
        {RWB_CONTROL, 0, 155},   {RWB_ANCHOR, 0, 100},    {RWB_CONTROL, 0, 45},   {RWB_CONTROL, 45, 0},
        {RWB_SOFT_ANCHOR, 100, 0}};
    BufferPtr b = kind_buffer(in, RWB_KIND_BE);
    select_points(b.get(), {1, 11});
    ASSERT_EQ(0, rwb_shift_selected_points(b.get(), 10, 20));
    std::vector<TestPoint> want = in;
    for (const size_t moved : {0, 1, 11, 12}) {
        want[moved].x += 10;
        want[moved].y += 20;
    }
    EXPECT_EQ(want, points_of(b.get()));
}

} // namespace
