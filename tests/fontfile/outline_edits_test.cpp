// Outline edits through the glyph data library: the selection goes out as flags and comes back from
// the library, the advance width stays and the side bearing follows XMin, failures are reported, and
// scopes or outlines that do not allow an edit leave everything alone.
#include "tests/fontfile/outline_fixture.h"

#include "fontfile/qkvtfftorvekoutline.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/edits/outline_edits.h"

#include <QTransform>

#include <gtest/gtest.h>

namespace {

using Ranges = std::vector<std::pair<quint32, quint32>>;

// Applies each kind of edit to small outlines and reads the result back from the buffer, the
// selection and the count of finished edits. Transforming, removing and appending work on the
// selection and its scope, so a test sets these first; inserting and relabelling take a position
// instead. Scope 1 stands for the selected points, 2 for their whole contours and 3 for contours
// with their counters. In this outline points 0 to 4 are the outer square, 5 to 9 its counter and
// 10 to 13 the triangle. Outlines start with width 700 and side bearing 20, which the expected
// metrics build on.
const char *const ring_and_triangle = "S0,0 A0,300 A300,300 A300,0 A0,0 "
                                      "S100,100 A200,100 A200,200 A100,200 A100,100 "
                                      "S500,0 A500,100 A600,100 A500,0";

// Counts the redraw hook every edit ends with, and can refuse edits.
class WatchedOutline : public QKVTffBezierOutline
{
public:
    // The point count is taken from the codes, so the three arrays of the list must have the same
    // length.
    explicit WatchedOutline(const PointList &p, bool editable = true)
        : QKVTffBezierOutline(static_cast<int>(p.codes.size()), p.x.data(), p.y.data(), p.codes.data(), 700.0,
                              20.0, 1000),
          editable(editable)
    {
        // The translation test reads this number back to show that an edit keeps it.
        buffer->number = 65;
    }
    bool isEditable() const override { return editable; }
    // Replaces the hook instead of extending it, so updates is exactly the number of times an edit
    // reached its end.
    void updateAfterEdit() override { ++updates; }

    bool editable;
    int updates = 0;
};

// Both ends of a range belong to it: {1, 1} is one point and {0, 4} is the whole outer square.
QKVTOutlineSelection selectionOf(const Ranges &ranges, qint32 scope)
{
    QKVTOutlineSelection s;
    for (const auto &r : ranges)
        s.addRange(r.first, r.second);
    s.scope = scope;
    return s;
}

} // namespace

TEST(OutlineEdits, IdentityOrEmptySelectionOrLockedOutlineTransformsNothing)
{
    const PointList points = parsePoints(ring_and_triangle);
    WatchedOutline outline(points);
    outline.setSelection(selectionOf({{0, 4}}, 1));
    // Points are selected and the outline is editable, so only the identity matrix can stop this
    // edit.
    outline.transformSelectedPoints(QTransform(), 0);
    EXPECT_EQ(outline.updates, 0);
    // Scope 4 covers every contour when contours are asked for, yet without a range the transform
    // still does nothing.
    outline.setSelection(selectionOf({}, 4));
    outline.transformSelectedPoints(QTransform::fromTranslate(5, 5), 0);
    EXPECT_EQ(outline.updates, 0);

    WatchedOutline locked(points, false);
    locked.setSelection(selectionOf({{0, 4}}, 1));
    locked.transformSelectedPoints(QTransform::fromTranslate(5, 5), 0);
    EXPECT_EQ(locked.updates, 0);
    EXPECT_EQ(pointX(locked, 1), 0.0f);
}

TEST(OutlineEdits, TranslationKeepsTheWidthAndMovesTheSideBearingWithXMin)
{
    WatchedOutline outline(parsePoints(ring_and_triangle));
    // Scope 3 widens point 1 to the outer contour and the counter inside it, so points 0 to 9 move
    // and 10 to 13 stay.
    outline.setSelection(selectionOf({{1, 1}}, 3));
    outline.transformSelectedPoints(QTransform::fromTranslate(30, 7), 0);
    EXPECT_EQ(outline.updates, 1);
    EXPECT_EQ(pointX(outline, 0), 30.0f);
    EXPECT_EQ(pointY(outline, 7), 207.0f) << "the counter moves with its outer contour";
    EXPECT_EQ(pointX(outline, 11), 500.0f) << "the triangle stays";
    EXPECT_EQ(rwb_width(outline.buffer), 700.0);
    EXPECT_EQ(rwb_xmin(outline.buffer), 30.0f);
    // XMin goes from 0 to 30, so the side bearing becomes 20 + 30 = 50.
    EXPECT_EQ(rwb_lsb(outline.buffer), 50.0);
    EXPECT_EQ(rwb_char_number(outline.buffer), 65);
}

TEST(OutlineEdits, ModeBitZeroChoosesBetweenPointAndAnchorShifts)
{
    // The library's own shifts applied to the same points are what each mode must give.
    const PointList curves = parsePoints("S0,0 C0,50 C50,100 T100,100 C150,100 C200,50 A200,0 A0,0");
    for (const int mode : {0, 1}) {
        WatchedOutline outline(curves);
        WatchedOutline expected(curves);
        outline.setSelection(selectionOf({{3, 3}, {5, 5}}, 1));
        outline.transformSelectedPoints(QTransform::fromTranslate(0, 10), mode);
        // The same two points as in the selection above: 3 is the soft anchor and 5 a control
        // point. Mixing both kinds is what lets the two shifts give different results.
        const int32_t flags[8] = {0, 0, 0, 1, 0, 1, 0, 0};
        ASSERT_EQ(rwb_set_selection(expected.buffer, flags, 16), 0);
        ASSERT_EQ(mode == 1 ? rwb_shift_selected_anchors(expected.buffer, 0.0f, 10.0f)
                            : rwb_shift_selected_points(expected.buffer, 0.0f, 10.0f),
                  0);
        // Only y is compared because the shift has no x part.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(pointY(outline, i), pointY(expected, i)) << "mode " << mode << ", point " << i;
    }
    WatchedOutline points(curves);
    WatchedOutline anchors(curves);
    points.setSelection(selectionOf({{3, 3}, {5, 5}}, 1));
    anchors.setSelection(selectionOf({{3, 3}, {5, 5}}, 1));
    points.transformSelectedPoints(QTransform::fromTranslate(0, 10), 0);
    anchors.transformSelectedPoints(QTransform::fromTranslate(0, 10), 1);
    // The comparison above would also pass if both library shifts gave the same points, so at
    // least one y has to differ between the modes.
    bool differ = false;
    for (int i = 0; i < 8; ++i)
        differ = differ || pointY(points, i) != pointY(anchors, i);
    EXPECT_TRUE(differ) << "the two shifts treat the handles differently";
}

TEST(OutlineEdits, OtherMatricesMapTheSelectedPointsInPlace)
{
    WatchedOutline outline(parsePoints(ring_and_triangle));
    outline.setSelection(selectionOf({{10, 13}}, 1));
    // Scaling is about the origin: point 12 goes from (600, 100) to (1200, 300). Point 3 is not
    // selected and stays at 300, and the square keeps XMin at 0.
    outline.transformSelectedPoints(QTransform::fromScale(2, 3), 0);
    EXPECT_EQ(outline.updates, 1);
    EXPECT_EQ(pointX(outline, 12), 1200.0f);
    EXPECT_EQ(pointY(outline, 12), 300.0f);
    EXPECT_EQ(pointX(outline, 3), 300.0f);
    EXPECT_EQ(rwb_lsb(outline.buffer), 20.0) << "XMin did not change";
}

TEST(OutlineEdits, RemovingPointsOrContoursByScope)
{
    const PointList points = parsePoints(ring_and_triangle);
    // None of these scopes names something to remove, so all 14 points stay and the hook is not
    // called.
    for (const qint32 scope : {0, 5, -1}) {
        WatchedOutline outline(points);
        outline.setSelection(selectionOf({{11, 11}}, scope));
        outline.removeSelected();
        EXPECT_EQ(rwb_num_points(outline.buffer), 14) << scope;
        EXPECT_EQ(outline.updates, 0) << scope;
    }

    WatchedOutline contours(points);
    // Scope 2 widens point 11 to the triangle. Its four points go, which leaves 10 points in two
    // contours.
    contours.setSelection(selectionOf({{11, 11}}, 2));
    EXPECT_EQ(messagesOf([&] { contours.removeSelected(); }), "");
    EXPECT_EQ(rwb_num_points(contours.buffer), 10);
    EXPECT_EQ(rwb_num_contours(contours.buffer), 2);
    EXPECT_TRUE(contours.selection.ranges.empty());
    EXPECT_EQ(rwb_selection(contours.buffer, 0), nullptr) << "the library's selection is freed";
    EXPECT_EQ(contours.updates, 1);

    WatchedOutline outer(points);
    // Point 2 is on the outer square, so scope 3 removes points 0 to 9 and leaves the triangle's
    // four.
    outer.setSelection(selectionOf({{2, 2}}, 3));
    outer.removeSelected();
    EXPECT_EQ(rwb_num_points(outer.buffer), 4) << "the outer contour goes with its counter";

    WatchedOutline single(points);
    // With scope 1 only the point itself goes, 14 - 1 = 13, and its contour stays.
    single.setSelection(selectionOf({{2, 2}}, 1));
    single.removeSelected();
    EXPECT_EQ(rwb_num_points(single.buffer), 13);
    EXPECT_TRUE(single.selection.ranges.empty());
    EXPECT_EQ(single.updates, 1);

    WatchedOutline locked(points, false);
    locked.setSelection(selectionOf({{2, 2}}, 1));
    locked.removeSelected();
    EXPECT_EQ(rwb_num_points(locked.buffer), 14);
    EXPECT_EQ(locked.updates, 0);
}

TEST(OutlineEdits, AppendedContoursBecomeTheSelection)
{
    WatchedOutline source(parsePoints(ring_and_triangle));
    WatchedOutline target(parsePoints("S1000,0 A1000,50 A1050,50 A1000,0"));
    // Point 12 is selected, so only scope 0 keeps the contour from being appended.
    source.setSelection(selectionOf({{12, 12}}, 0));
    target.appendSelectedContours(source);
    EXPECT_EQ(rwb_num_points(target.buffer), 4) << "scope 0 appends nothing";
    EXPECT_EQ(target.updates, 0);

    // The triangle, points 10 to 13 of the source, lands behind the target's four points as 4 to
    // 7. Source point 12 is therefore target point 6, with x 600.
    source.setSelection(selectionOf({{12, 12}}, 2));
    EXPECT_EQ(messagesOf([&] { target.appendSelectedContours(source); }), "");
    EXPECT_EQ(rwb_num_points(target.buffer), 8);
    EXPECT_EQ(rwb_num_contours(target.buffer), 2);
    EXPECT_EQ(pointX(target, 6), 600.0f);
    EXPECT_EQ(rangesOf(target.selection), (Ranges{{4, 7}}));
    EXPECT_EQ(rwb_width(target.buffer), 700.0);
    EXPECT_EQ(rwb_lsb(target.buffer), 20.0 - 500.0) << "XMin moved from 1000 to 500";
    EXPECT_EQ(target.updates, 1);
}

TEST(OutlineEdits, InsertAndRelabelReportLibraryFailures)
{
    WatchedOutline square(parsePoints("S0,0 A0,100 A100,100 A100,0 A0,0"));
    // The position lies on the left edge, halfway between (0, 0) and (0, 100), so the contour
    // grows from five points to six.
    EXPECT_TRUE(square.insertPoint(0.0f, 50.0f));
    EXPECT_EQ(rwb_num_points(square.buffer), 6);
    EXPECT_EQ(square.updates, 1);
    EXPECT_EQ(rwb_width(square.buffer), 700.0);

    const PointList dots = parsePoints("S0,0 A0,100 A100,100 A100,0 A0,0");
    // The same square held by the other outline kind, where the library refuses the insertion and
    // the message and result can be checked.
    QKVTffTorvekOutline torvek(static_cast<int>(dots.codes.size()), dots.x.data(), dots.y.data(),
                               dots.codes.data(), 700.0, 20.0, 1000);
    torvek.buffer->number = 66;
    // Starts as true so that the false expected below has to come from the call.
    bool inserted = true;
    EXPECT_EQ(messagesOf([&] { inserted = torvek.insertPoint(0.0f, 50.0f); }),
              "[ERROR] Insert point failed with error code 1.\n");
    EXPECT_FALSE(inserted);
    EXPECT_EQ(rwb_num_points(torvek.buffer), 5);

    WatchedOutline locked(dots, false);
    // A locked outline returns true although nothing changes: the result reports library failures,
    // not whether a point was added.
    EXPECT_TRUE(locked.insertPoint(0.0f, 50.0f));
    EXPECT_TRUE(locked.changePointLabel(0.0f, 100.0f));
    EXPECT_EQ(locked.updates, 0);
    EXPECT_EQ(rwb_num_points(locked.buffer), 5);
}

TEST(OutlineEdits, RelabellingChangesOnePointCode)
{
    WatchedOutline outline(parsePoints("S0,0 C0,50 C50,100 A100,100 C150,100 C200,50 A200,0 A0,0"));
    // The codes are copied before the edit because the accessor gives a pointer, and the
    // comparison needs the old values.
    const std::vector<int16_t> before(rwb_point_types(outline.buffer), rwb_point_types(outline.buffer) + 8);
    // The position is that of point 3, an anchor with control points 2 and 4 on either side.
    const bool ok = outline.changePointLabel(100.0f, 100.0f);
    const std::vector<int16_t> after(rwb_point_types(outline.buffer), rwb_point_types(outline.buffer) + 8);
    EXPECT_TRUE(ok);
    EXPECT_NE(before, after);
    EXPECT_EQ(after[3], 15) << "an anchor between two curves becomes a soft anchor";
    EXPECT_EQ(outline.updates, 1);
}
