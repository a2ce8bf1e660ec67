// Contours, point neighbours and tangents, selections and the outline export of a buffer.
#include <gtest/gtest.h>

#include <vector>

#include "glyphlib/buffer/buffer_contours.h"
#include "tests/glyphlib/buffer_fixture.h"
#include "glyphlib/buffer/contour_table.h"

namespace {

// The outer contour runs counter-clockwise, the one inside it clockwise, and the triangle stands
// apart to the right. Each polygon repeats its first point at the end, so four corners make five
// points.
std::vector<TestPoint> letter_o()
{
    return polygon({{0, 0}, {500, 0}, {500, 700}, {0, 700}}) +                        // points 0-4
           polygon({{100, 100}, {100, 600}, {400, 600}, {400, 100}}) +                // points 5-9
           polygon({{1000, 0}, {1100, 0}, {1100, 100}});                              // points 10-13
}

TEST(BufferContours, EntriesInfoAndContourOfPoint)
{
    BufferPtr b = make_buffer(letter_o());
    EXPECT_EQ(3, rwb_num_contours(b.get()));
    int first = -1, n = -1;
    ASSERT_NE(nullptr, rwb_contour_entry(b.get(), 1, &first, &n));
    EXPECT_EQ(5, first);
    EXPECT_EQ(5, n);
    // Asking for a contour past the last one returns null and also resets the outputs, so first
    // does not keep the 5 from the call before.
    EXPECT_EQ(nullptr, rwb_contour_entry(b.get(), 3, &first, &n));
    EXPECT_EQ(0, first);

    int16_t dir = 0;
    uint16_t order = 0, color = 9, points = 0, fp = 0;
    EXPECT_NE(nullptr, rwb_contour_info(b.get(), 1, 0, &dir, &order, &color, &points, &fp));
    EXPECT_EQ(-1, dir);
    EXPECT_EQ(1, order);
    EXPECT_EQ(0, color);
    EXPECT_EQ(5, points);
    EXPECT_EQ(5, fp);
    EXPECT_EQ(nullptr, rwb_contour_info(b.get(), 7, 0, &dir, &order, &color, &points, &fp));
    EXPECT_EQ(0, dir + order + color + points + fp);

    int16_t new_dir = 1;
    uint16_t new_order = 4, new_color = 2, ignored = 99;
    // With 1 as the third argument the call writes. Order and color are taken over, but the 99
    // passed for the point count is not: the triangle still reads back 4.
    EXPECT_NE(nullptr, rwb_contour_info(b.get(), 2, 1, &new_dir, &new_order, &new_color, &ignored, &ignored));
    rwb_contour_info(b.get(), 2, 0, &dir, &order, &color, &points, &fp);
    EXPECT_EQ(4, order);
    EXPECT_EQ(2, color);
    EXPECT_EQ(4, points);

    EXPECT_EQ(0, rwb_contour_of_point(b.get(), 4));
    EXPECT_EQ(1, rwb_contour_of_point(b.get(), 5));
    EXPECT_EQ(2, rwb_contour_of_point(b.get(), 13));
    EXPECT_EQ(-1, rwb_contour_of_point(b.get(), 14));
    EXPECT_EQ(-1, rwb_contour_of_point(nullptr, 0));

    // The answer -1 means the first contour lies inside the second. The answer 1 covers both the
    // reverse case (0 around 1) and contours that lie apart (2 and 0), so it must not be read as
    // "contains". A missing contour gives 0.
    EXPECT_EQ(-1, rwb_contour_inside(b.get(), 1, 0));
    EXPECT_EQ(1, rwb_contour_inside(b.get(), 0, 1));
    EXPECT_EQ(1, rwb_contour_inside(b.get(), 2, 0));
    EXPECT_EQ(0, rwb_contour_inside(b.get(), 0, 5));

    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    rwb_contour_bbox(b.get(), 2, &x0, &x1, &y0, &y1);
    EXPECT_EQ(1000.0f, x0);
    EXPECT_EQ(1100.0f, x1);
    EXPECT_EQ(100.0f, y1);
    rwb_contour_bbox(b.get(), 3, &x0, &x1, &y0, &y1);
    EXPECT_EQ(0.0f, x0 + x1 + y0 + y1);
}

TEST(BufferContours, TableLengthAbove2048)
{
    std::vector<TestPoint> pts;
    for (int k = 0; k < 400; ++k)
        pts.push_back({12, static_cast<float>(k), 0});
    BufferPtr b = make_buffer(pts);
    ASSERT_EQ(0, rwb_last_error(b.get()));
    // 400 entries of 6 words plus the length pair make 2402, stored as 1 * 2048 + 354.
    EXPECT_EQ(1, b->contours[0]);
    EXPECT_EQ(354, b->contours[1]);
    EXPECT_EQ(400, rwb_num_contours(b.get()));
}

TEST(BufferContours, UnusableTablesHaveNoContours)
{
    BufferPtr empty = make_buffer();
    EXPECT_EQ(0, rwb_num_contours(empty.get()));
    rwb_capacity(empty.get());
    EXPECT_EQ(0, rwb_num_contours(empty.get()));

    BufferPtr b = make_buffer(polygon({{0, 0}, {10, 0}, {10, 10}}));
    ASSERT_EQ(1, rwb_num_contours(b.get()));
    // A length beyond the table's capacity.
    contour_put_pair(b->contours.data(), 6 * 1000 + 2);
    EXPECT_EQ(0, rwb_num_contours(b.get()));
    // Point counts that add up to more points than the buffer holds.
    contour_put_pair(b->contours.data(), 8);
    // Word 7 is the point count of contour 0 (2 + 5). The buffer holds four points, so a count of
    // 4 is usable, while 5 makes the whole table count as having no contours.
    b->contours[7] = 4;
    EXPECT_EQ(1, rwb_num_contours(b.get()));
    b->contours[7] = 5;
    EXPECT_EQ(0, rwb_num_contours(b.get()));
    // A count set by hand beyond the arrays is not read past them.
    b->count = 40000;
    // Mode 16 flags points, mode 32 contours. In point mode the number of flags is limited by the
    // capacity, so the count of 40000 yields 30000 here and in the two calls below.
    rwb_set_selection_mode(b.get(), 16);
    EXPECT_EQ(30000, rwb_selection_count(b.get()));
    EXPECT_EQ(0, rwb_set_selection(b.get(), std::vector<int32_t>(30000, 1).data(), 16));
    EXPECT_EQ(30000, rwb_invert_selection(b.get()));
}

TEST(PointNeighbours, ClosedTriangleAndOpenContour)
{
    BufferPtr b = make_buffer({{12, 0, 0}, {13, 100, 0}, {13, 50, 80}, {13, 0, 0},  // closed
                               {12, 500, 0}, {13, 600, 0}, {13, 600, 100}});          // open
    struct Case {
        int p, prev, next;
    };
    // In the closed triangle point 3 repeats point 0, so both have neighbours 2 and 1; returning 3
    // as the point before 0 would give a neighbour at zero distance. The open contour has no such
    // double, so its ends simply wrap round: 6 comes before 4, and 4 after 6.
    const std::vector<Case> cases = {{0, 2, 1}, {3, 2, 1}, {1, 0, 2}, {2, 1, 3}, {4, 6, 5}, {6, 5, 4}};
    for (const Case &c : cases) {
        int prev = -9, next = -9;
        EXPECT_EQ(0, rwb_point_neighbours(b.get(), c.p, &prev, &next));
        EXPECT_EQ(c.prev, prev) << c.p;
        EXPECT_EQ(c.next, next) << c.p;
    }
    int prev = 0, next = 0;
    EXPECT_EQ(1, rwb_point_neighbours(b.get(), 7, &prev, &next));
    EXPECT_EQ(-1, prev);
    EXPECT_EQ(-1, next);
    EXPECT_EQ(1, rwb_point_neighbours(b.get(), -1, &prev, &next));
    EXPECT_EQ(102, rwb_point_neighbours(nullptr, 0, &prev, &next));
}

TEST(PointTangents, TurningSenseAndDirections)
{
    // Directions are unit vectors: into point 1 the side of length 500 becomes (1, 0), out of it
    // the side of 700 becomes (0, 1). The returned sense takes nesting into account. Points 6 here
    // and 2 in cw are both right turns, yet the inner contour gives 1, since clockwise is its
    // regular direction, and the lone outer contour gives -1.
    BufferPtr b = make_buffer(letter_o());
    float ix = 0, iy = 0, ox = 0, oy = 0;
    // Outer contour: counter-clockwise, Order 0.
    EXPECT_EQ(1, rwb_point_tangents(b.get(), 1, &ix, &iy, &ox, &oy));
    EXPECT_EQ(1.0f, ix);
    EXPECT_EQ(0.0f, iy);
    EXPECT_EQ(0.0f, ox);
    EXPECT_EQ(1.0f, oy);
    // Inner contour: clockwise inside one other contour.
    EXPECT_EQ(1, rwb_point_tangents(b.get(), 6, &ix, &iy, &ox, &oy));
    // Point without contour: defaults.
    EXPECT_EQ(0, rwb_point_tangents(b.get(), 20, &ix, &iy, &ox, &oy));
    EXPECT_EQ(1.0f, ix);
    EXPECT_EQ(0.0f, iy);
    EXPECT_EQ(1.0f, ox);
    EXPECT_EQ(0.0f, oy);

    BufferPtr cw = make_buffer(polygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}}));
    EXPECT_EQ(-1, rwb_point_tangents(cw.get(), 2, nullptr, nullptr, nullptr, nullptr));
}

TEST(Selection, Operations)
{
    BufferPtr b = make_buffer(letter_o());
    EXPECT_EQ(nullptr, rwb_selection(b.get(), RWB_SEL_GET));
    EXPECT_EQ(0, rwb_selection_count(b.get()));
    int32_t *sel = rwb_selection(b.get(), RWB_SEL_CREATE);
    ASSERT_NE(nullptr, sel);
    // One flag exists per point of capacity, not per point in use, so the 14 points here still get
    // 30000 entries.
    EXPECT_EQ(30000u, b->selection.size());

    rwb_set_selection_mode(b.get(), 16);
    EXPECT_EQ(14, rwb_selection_count(b.get()));
    EXPECT_EQ(nullptr, rwb_selection(b.get(), RWB_SEL_FREE_IF_EMPTY));
    // The empty selection was released by the line above, so the earlier pointer is stale and sel
    // must be taken anew. CLEAR hands out a zeroed array, and the single flag set next is what
    // keeps it alive through FREE_IF_EMPTY.
    sel = rwb_selection(b.get(), RWB_SEL_CLEAR);
    sel[3] = 1;
    EXPECT_EQ(sel, rwb_selection(b.get(), RWB_SEL_FREE_IF_EMPTY));
    EXPECT_EQ(nullptr, rwb_selection(b.get(), RWB_SEL_FREE));
    EXPECT_EQ(nullptr, rwb_selection(nullptr, RWB_SEL_CREATE));
}

TEST(Selection, SetInvertAndCount)
{
    BufferPtr b = make_buffer(letter_o());
    const std::vector<int32_t> flags = {0, 5, 0};
    EXPECT_EQ(0, rwb_set_selection(b.get(), flags.data(), 32));
    EXPECT_EQ(32, rwb_selection_mode(b.get()));
    EXPECT_EQ(3, rwb_selection_count(b.get()));
    EXPECT_EQ(3, rwb_invert_selection(b.get()));
    // Any nonzero flag counts as selected, so 5 turns into 0. The fourth entry stays 0 because
    // three contours mean three flags to invert.
    EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 0}), std::vector<int32_t>(b->selection.begin(), b->selection.begin() + 4));
    EXPECT_EQ(0, rwb_set_selection(b.get(), nullptr, 16));
    EXPECT_EQ(nullptr, rwb_selection(b.get(), RWB_SEL_GET));
    EXPECT_EQ(0, rwb_invert_selection(b.get()));
    EXPECT_EQ(102, rwb_set_selection(nullptr, flags.data(), 16));
}

TEST(Selection, BoundingBox)
{
    BufferPtr b = make_buffer(letter_o());
    float x0 = 9, x1 = 9, y0 = 9, y1 = 9;
    rwb_selection_bbox(b.get(), &x0, &x1, &y0, &y1);
    EXPECT_EQ(0.0f, x0 + x1 + y0 + y1);

    // Contours 0 and 2 out of 3.
    rwb_set_selection(b.get(), std::vector<int32_t>{1, 0, 1}.data(), 32);
    rwb_selection_bbox(b.get(), &x0, &x1, &y0, &y1);
    EXPECT_EQ(0.0f, x0);
    EXPECT_EQ(1100.0f, x1);
    EXPECT_EQ(0.0f, y0);
    EXPECT_EQ(700.0f, y1);
    rwb_set_selection(b.get(), std::vector<int32_t>{0, 1, 0}.data(), 32);
    rwb_selection_bbox(b.get(), &x0, &x1, &y0, &y1);
    EXPECT_EQ(100.0f, x0);
    EXPECT_EQ(400.0f, x1);

    // Points 6 and 11.
    std::vector<int32_t> points(14, 0);
    points[6] = 1;
    points[11] = 1;
    rwb_set_selection(b.get(), points.data(), 16);
    // Point 6 is (100, 600) and point 11 is (1100, 0). They lie in different contours, and in
    // point mode the rest of those contours adds nothing to the box.
    rwb_selection_bbox(b.get(), &x0, &x1, &y0, &y1);
    EXPECT_EQ(100.0f, x0);
    EXPECT_EQ(1100.0f, x1);
    EXPECT_EQ(0.0f, y0);
    EXPECT_EQ(600.0f, y1);

    // Nothing flagged, or no mode: zeros.
    rwb_set_selection(b.get(), std::vector<int32_t>(14, 0).data(), 16);
    rwb_selection_bbox(b.get(), &x0, &x1, &y0, &y1);
    EXPECT_EQ(0.0f, x0 + x1 + y0 + y1);
    // Mode 0 says neither points nor contours, so the flags are ignored although all are set.
    // Outputs that are not wanted may be null.
    rwb_set_selection(b.get(), std::vector<int32_t>(14, 1).data(), 0);
    rwb_selection_bbox(b.get(), &x0, nullptr, nullptr, &y1);
    EXPECT_EQ(0.0f, x0 + y1);
}

TEST(Export, FillsBothRecords)
{
    BufferPtr b = make_buffer(letter_o(), 1200, 0);
    outline_export_small *small = nullptr;
    outline_export *outline = nullptr;
    ASSERT_EQ(0, rwb_export_outline(b.get(), &small, &outline));
    ASSERT_NE(nullptr, small);
    ASSERT_NE(nullptr, outline);
    ASSERT_NE(nullptr, small->block);
    EXPECT_EQ(0, small->block[7]);
    EXPECT_EQ(65, outline->number);
    EXPECT_EQ(14, outline->num_digs);
    EXPECT_EQ(1200.0f, outline->width);
    EXPECT_EQ(1100.0f, outline->xmax);
    EXPECT_EQ(3, outline->num_contours);
    EXPECT_EQ((std::vector<int32_t>{4, 9, 13}), std::vector<int32_t>(outline->contour_ends, outline->contour_ends + 3));
    // The record points at the buffer's own x array and holds no copy, so it is usable only while
    // the buffer lives and its arrays stay where they are. contour_ends above holds the index of
    // each contour's last point, inclusive.
    EXPECT_EQ(rwb_x(b.get()), outline->x);
    EXPECT_EQ(14, outline->point_count);
    rwb_free_export(&small, &outline);
    EXPECT_EQ(nullptr, small);
    EXPECT_EQ(nullptr, outline);

    // Only one record asked for.
    ASSERT_EQ(0, rwb_export_outline(b.get(), nullptr, &outline));
    EXPECT_EQ(3, outline->num_contours);
    rwb_free_export(nullptr, &outline);
}

TEST(Export, EmptyContourLeavesNoRecords)
{
    BufferPtr b = make_buffer(letter_o());
    // Word 5 of a contour's six is its point count; the 2 skips the length pair. An export with an
    // empty contour fails as a whole and hands out no partly filled record.
    b->contours[2 + 6 * 1 + 5] = 0; // contour 1 has no points
    outline_export_small *small = nullptr;
    outline_export *outline = nullptr;
    EXPECT_EQ(109, rwb_export_outline(b.get(), &small, &outline));
    EXPECT_EQ(nullptr, small);
    EXPECT_EQ(nullptr, outline);

    outline_export_small s{};
    outline_export o{};
    EXPECT_EQ(109, rwb_fill_export(b.get(), &s, &o));
    EXPECT_EQ(nullptr, s.block);
    EXPECT_EQ(nullptr, o.contour_ends);
    EXPECT_EQ(0, o.num_contours);
}

// The export's failure is the buffer's last error too, and a later success clears it.
TEST(Export, StatusIsRecordedInTheBuffer)
{
    BufferPtr b = make_buffer(letter_o());
    b->contours[2 + 6 * 1 + 5] = 0; // contour 1 has no points
    outline_export_small s{};
    outline_export o{};
    ASSERT_EQ(109, rwb_fill_export(b.get(), &s, &o));
    EXPECT_EQ(109, rwb_last_error(b.get()));

    // Rebuilding the table from the point codes restores the count that was overwritten, which
    // lets the next export succeed and reset the last error.
    ASSERT_EQ(0, rwb_build_contour_table(b.get()));
    ASSERT_EQ(0, rwb_fill_export(b.get(), &s, &o));
    EXPECT_EQ(0, rwb_last_error(b.get()));
    // Here the records are the caller's own, so their contents are released but not the records
    // themselves, unlike rwb_free_export, which takes pointers to pointers and sets them to null.
    rwb_clear_export(&s, &o);

    b->contours[2 + 6 * 1 + 5] = 0;
    outline_export *outline = nullptr;
    ASSERT_EQ(109, rwb_export_outline(b.get(), nullptr, &outline));
    EXPECT_EQ(109, rwb_last_error(b.get()));
}

} // namespace
