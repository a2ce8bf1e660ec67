// Outline model: construction and clones, contour ranges, hit tests, single point moves with the
// Bezier handle rules, painter paths with their warnings, and the matrix and polygon helpers.
#include "tests/fontfile/outline_fixture.h"

#include "ff/qkvtff.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QPainterPath>
#include <QPolygon>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A square, then a contour of two curves: start, two controls, soft anchor, two controls, anchor
// back at the start. Points 0-4 and 5-11.
const char *const square_and_curves = "S0,0 A0,100 A100,100 A100,0 A0,0 "
                                      "S200,0 C200,50 C250,100 T300,100 C350,100 C400,50 A200,0";

} // namespace

// For a Bezier outline the points that are edited and the points that are drawn live in one and
// the same buffer, which the equality of drawingBuffer and buffer pins down; clones and
// destruction have to respect that.
TEST(Outline, CopiesThePointsAndMetricsAndNamesItsKind)
{
    auto outline = bezierOutline(square_and_curves, 450.0, 12.0);
    EXPECT_EQ(outline->outlineKind(), QKVTffOutline::BezierOutline);
    EXPECT_STREQ(QKVTffOutline::kindName(outline->outlineKind()), "BezierOutline");
    EXPECT_STREQ(QKVTffOutline::kindName(1), "QuadraticSplineOutline");
    EXPECT_STREQ(QKVTffOutline::kindName(3), "TorvekOutline");
    EXPECT_EQ(outline->drawingBuffer, outline->buffer);
    EXPECT_EQ(rwb_num_points(outline->buffer), 12);
    EXPECT_EQ(rwb_num_contours(outline->buffer), 2);
    EXPECT_EQ(rwb_width(outline->buffer), 450.0);
    EXPECT_EQ(rwb_lsb(outline->buffer), 12.0);
    EXPECT_EQ(rwb_outline_kind(outline->buffer), 2);
    EXPECT_EQ(rwb_body_size(outline->buffer, 0), 1000);
    EXPECT_EQ(outline->selection.scope, 1);
    EXPECT_TRUE(outline->contourFlags.empty());
    // There is one record per point, so 5 points of the square plus 7 of the curves give 12;
    // without any computed directions the orientation stays at zero.
    EXPECT_EQ(outline->pointRecords().size(), 12u);
    EXPECT_EQ(outline->pointRecords()[3].orientation, 0.0f);
}

TEST(Outline, ConstructionBeyondTheCapacityIsReported)
{
    // One point more than a buffer can hold is the smallest input that must be refused.
    const int tooMany = RWB_POINT_CAPACITY + 1;
    std::vector<float> x(tooMany, 0.0f);
    std::vector<int16_t> codes(tooMany, 13);
    // Declared outside the lambda so that the object outlives the message capture and its state
    // after the failure can be inspected.
    std::unique_ptr<QKVTffBezierOutline> outline;
    EXPECT_EQ(messagesOf([&] {
                  outline = std::make_unique<QKVTffBezierOutline>(tooMany, x.data(), x.data(), codes.data(), 1.0,
                                                                  0.0, 1000);
              }),
              "[ERROR] QKVTffOutline constructor failed.\n");
    // A failed construction neither throws nor leaves a null buffer: the object stays usable as an
    // outline of zero points, so a hit test on it simply finds nothing.
    ASSERT_NE(outline->buffer, nullptr);
    EXPECT_EQ(rwb_num_points(outline->buffer), 0);
    EXPECT_EQ(outline->pointAt(0, 0, flippedView(), 5.0), -1);
}

TEST(Outline, CloneSharesOneBufferAndKeepsTheSelection)
{
    auto outline = bezierOutline(square_and_curves);
    // Clearing the body size makes the clone fill in its default, which would stay unnoticed if
    // the source carried the fixture's 1000.
    outline->buffer->body_size = 0;
    QKVTOutlineSelection wanted;
    wanted.addRange(2, 6);
    wanted.scope = 2;
    outline->setSelection(wanted);
    // clone() returns a raw pointer that the caller owns, hence the immediate unique_ptr.
    std::unique_ptr<QKVTffOutline> copy(outline->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->outlineKind(), QKVTffOutline::BezierOutline);
    // The clone's two pointers must both name its own new buffer. If drawingBuffer still pointed
    // into the source, the clone would draw the source's points and dangle once the source is
    // deleted.
    EXPECT_EQ(copy->drawingBuffer, copy->buffer);
    EXPECT_NE(copy->buffer, outline->buffer);
    EXPECT_EQ(rwb_num_points(copy->buffer), 12);
    EXPECT_EQ(rwb_body_size(copy->buffer, 0), 15000) << "a buffer without body size clones with 15000";
    EXPECT_EQ(rangesOf(copy->selection), (std::vector<std::pair<quint32, quint32>>{{2, 6}}));
    EXPECT_EQ(copy->selection.scope, 2);
    // Deleting the clone frees its one buffer once (the sanitizer watches).
}

// Ranges are inclusive at both ends: contour 1 runs from point 5 to point 11, which is 7 points.
TEST(Outline, ContourRangesAndTheContourOfAPoint)
{
    auto outline = bezierOutline(square_and_curves);
    int first = 0;
    int last = 0;
    EXPECT_TRUE(outline->contourRange(1, first, last));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 11);
    // Index 2 equals the number of contours and is the first invalid one. Failure overwrites both
    // outputs with -1, so a caller that ignores the result does not go on with the 5 and 11 of the
    // previous call.
    EXPECT_FALSE(outline->contourRange(2, first, last));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    EXPECT_FALSE(outline->contourRange(-1, first, last));
    EXPECT_TRUE(outline->drawingContourRange(0, first, last));
    EXPECT_EQ(last, 4);
    EXPECT_EQ(outline->pointContour(7), 1);
    EXPECT_TRUE(outline->pointContourRange(3, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    // Point 40 lies beyond the 12 points, so it belongs to no contour and the outputs are reset as
    // for a bad contour index.
    EXPECT_FALSE(outline->pointContourRange(40, first, last));
    EXPECT_EQ(first, -1);
}

// The contour table is checked against the real number of points before it is used: a contour of
// 400 points cannot fit in a buffer of 12, so it yields no range, an empty path and no move
// instead of reads past the data.
TEST(Outline, AContourTableClaimingMorePointsThanThereAreGivesNoRanges)
{
    auto outline = bezierOutline(square_and_curves);
    // The last contour's NumberOfPoints word claims far more points than there are.
    outline->buffer->contours[2 + 6 + 5] = 400;
    int first = 0;
    int last = 0;
    EXPECT_FALSE(outline->contourRange(1, first, last));
    EXPECT_FALSE(outline->pointContourRange(11, first, last));
    EXPECT_TRUE(outline->contourPath(1, flippedView()).isEmpty());
    // In this view (500, 500) would become x 500 in font units, so the unchanged 200 shows that
    // the move was refused.
    outline->movePoint(11, 500, 500, flippedView());
    EXPECT_EQ(pointX(*outline, 11), 200.0f) << "a point in no contour is not moved";
}

TEST(Outline, SelectionIsCutToThePoints)
{
    auto outline = bezierOutline(square_and_curves);
    QKVTOutlineSelection all;
    // The largest unsigned index serves as "to the end"; with 12 points it is cut to 11, while the
    // scope passes through untouched.
    all.addRange(0, 0xffffffff);
    all.scope = 3;
    outline->setSelection(all);
    EXPECT_EQ(rangesOf(outline->selection), (std::vector<std::pair<quint32, quint32>>{{0, 11}}));
    EXPECT_EQ(outline->selection.scope, 3);

    // Three fates in one selection: 3 to 4 lies inside and is kept, 9 to 30 is shortened to 9 to
    // 11, and 40 to 50 starts past the last point and disappears.
    QKVTOutlineSelection some;
    some.addRange(3, 4);
    some.addRange(9, 30);
    some.addRange(40, 50);
    outline->setSelection(some);
    EXPECT_EQ(rangesOf(outline->selection), (std::vector<std::pair<quint32, quint32>>{{3, 4}, {9, 11}}));

    // With no points there is no last index to cut to, and computing 0 - 1 in the unsigned type of
    // the ranges would wrap to a huge value; the result must be no range at all.
    auto empty = bezierOutline("");
    empty->setSelection(all);
    EXPECT_TRUE(empty->selection.ranges.empty());
}

TEST(Outline, PointAtFindsTheNearestAndTheLaterOfEqualOnes)
{
    auto outline = bezierOutline(square_and_curves);
    // This view keeps x and turns y over, widget y = 1000 - font y, so font point (0, 100) is
    // found at widget position (0, 900). The positions given to movePoint in the tests below use
    // the same mapping.
    const QKVTffViewTransform view = flippedView();
    const struct {
        double x, y, tolerance;
        int found;
    } cases[] = {
        {0, 1000, 5.0, 4},     // the start point: its closing repeat wins
        {0, 900, 5.0, 1},      // (0, 100)
        {3, 903, 5.0, 1},      // within the radius
        {5, 1000 - 100, 5.0, 1},
        {0, 895, 5.0, 1},      // exactly at the radius
        {0, 894, 5.0, -1},     // beyond it
        {50, 950, 5.0, -1},
        {100, 950, 50.0, 3},   // (100, 100) and (100, 0) equally near: the later
    };
    for (const auto &c : cases)
        EXPECT_EQ(outline->pointAt(c.x, c.y, view, c.tolerance), c.found) << c.x << ", " << c.y;

    // A zero scale or zero units per axis gives no usable mapping, so the hit test finds nothing
    // even at (0, 900), where the intact view finds point 1.
    QKVTffViewTransform flat = view;
    flat.sx = 0.0;
    EXPECT_EQ(outline->pointAt(0, 900, flat, 5.0), -1);
    flat = view;
    flat.unitsY = 0.0;
    EXPECT_EQ(outline->pointAt(0, 900, flat, 5.0), -1);
    EXPECT_EQ(bezierOutline("")->pointAt(0, 0, view, 5.0), -1);
}

TEST(Outline, MovingTheClosingPointMovesTheStartButNotTheReverse)
{
    const QKVTffViewTransform view = flippedView();
    auto outline = bezierOutline(square_and_curves);
    // Widget (-10, 1010) is font (-10, -10). Point 4 closes the square on top of point 0, so the
    // start has to follow or the contour would come open.
    outline->movePoint(4, -10, 1010, view);
    EXPECT_EQ(pointX(*outline, 4), -10.0f);
    EXPECT_EQ(pointY(*outline, 4), -10.0f);
    EXPECT_EQ(pointX(*outline, 0), -10.0f);
    EXPECT_EQ(pointY(*outline, 0), -10.0f);
    EXPECT_EQ(rwb_xmin(outline->buffer), -10.0f) << "the header follows the move";

    // The link works one way only: the start goes to (-20, 0) while the closing point stays at
    // (-10, -10). The ends no longer meet, which is reported but does not stop the move.
    std::string warnings = messagesOf([&] { outline->movePoint(0, -20, 1000, view); });
    EXPECT_EQ(warnings, "[WARNING] possibly open contour in character 65.\n");
    EXPECT_EQ(pointX(*outline, 0), -20.0f);
    EXPECT_EQ(pointX(*outline, 4), -10.0f);

    outline->movePoint(2, 120, 880, view);
    EXPECT_EQ(pointX(*outline, 2), 120.0f);
    EXPECT_EQ(pointY(*outline, 2), 120.0f);
    EXPECT_EQ(pointX(*outline, 1), 0.0f) << "an anchor moves alone";
}

TEST(Outline, MovingAControlPointTurnsItsPartnerAcrossTheAnchor)
{
    const QKVTffViewTransform view = flippedView();
    // Control 7 (250,100) sits before soft anchor 8 (300,100), whose other handle is 9 (350,100),
    // 50 units away. Moving 7 to (300,150) puts 9 straight below the anchor at the same distance.
    auto outline = bezierOutline(square_and_curves);
    EXPECT_EQ(messagesOf([&] { outline->movePoint(7, 300, 850, view); }), "");
    EXPECT_EQ(pointX(*outline, 7), 300.0f);
    EXPECT_EQ(pointY(*outline, 7), 150.0f);
    // The partner's place is computed from a direction and a length, so it is compared with float
    // tolerance, unlike the moved point itself.
    EXPECT_FLOAT_EQ(pointX(*outline, 9), 300.0f);
    EXPECT_FLOAT_EQ(pointY(*outline, 9), 50.0f);

    // Control 6 follows the start: its partner across the start would be the closing anchor's
    // neighbour 10 (a control), at the anchor itself it collapses onto the anchor.
    outline = bezierOutline("S0,0 C0,50 C50,100 A100,100 C150,100 C200,50 A200,0 A0,0");
    // Point 4 follows anchor 3 at (100, 100), so its partner is point 2. Placed exactly on the
    // anchor, the control leaves no direction to continue on the other side, hence the collapse.
    // Anchor 3 is a plain A, so the partner rule is not limited to soft anchors.
    outline->movePoint(4, 100, 900, view);
    EXPECT_EQ(pointX(*outline, 2), 100.0f) << "moved onto its anchor: the partner collapses there";
    EXPECT_EQ(pointY(*outline, 2), 100.0f);

    // A partner that is an anchor stays where it is.
    outline = bezierOutline("S0,0 C0,50 A50,100 A100,100 A0,0");
    outline->movePoint(1, 10, 950, view);
    EXPECT_EQ(pointX(*outline, 2), 50.0f);
    EXPECT_EQ(pointX(*outline, 1), 10.0f);
}

TEST(Outline, MovingASoftAnchorTakesBothHandlesAlong)
{
    auto outline = bezierOutline(square_and_curves);
    // Unlike a moved control, which turns its partner, a moved soft anchor shifts its handles by
    // its own offset: from (300, 100) to (310, 120) is (+10, +20), so 7 goes from (250, 100) to
    // (260, 120) and 9 from (350, 100) to (360, 120).
    EXPECT_EQ(messagesOf([&] { outline->movePoint(8, 310, 880, flippedView()); }), "");
    EXPECT_EQ(pointX(*outline, 8), 310.0f);
    EXPECT_EQ(pointY(*outline, 8), 120.0f);
    EXPECT_EQ(pointX(*outline, 7), 260.0f);
    EXPECT_EQ(pointY(*outline, 7), 120.0f);
    EXPECT_EQ(pointX(*outline, 9), 360.0f);
    EXPECT_EQ(pointY(*outline, 9), 120.0f);
    EXPECT_EQ(pointX(*outline, 6), 200.0f) << "only the handles next to the anchor";
}

// When the neighbours do not form a valid Bezier sequence, the handle rules are given up but the
// requested move is still carried out, with exactly one warning.
TEST(Outline, MalformedBezierNeighboursWarnAndMoveOnlyThePoint)
{
    const QKVTffViewTransform view = flippedView();
    const struct {
        const char *points;
        int index;
    } cases[] = {
        {"S0,0 C0,50 T50,100 C150,100 C200,50 A200,0 A0,0", 2},   // soft anchor two points after the start
        {"S0,0 C0,50 C50,100 T100,100 C150,100 A0,0", 3},         // soft anchor two points before the end
        {"S0,0 C0,50 C0,60 C0,70 A0,0", 2},                        // control between controls
        {"S0,0 A5,5 A9,9 C0,0", 3},                                // control as the closing point
        {"S0,0 C5,5", 1},                                          // two points
        {"S0,0 T5,5", 1},                                          // soft anchor in a two-point contour
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        auto outline = bezierOutline(c.points);
        const PointList before = parsePoints(c.points);
        const int last = static_cast<int>(before.x.size()) - 1;
        EXPECT_EQ(messagesOf([&] { outline->movePoint(c.index, 500, 500, view); }),
                  "[WARNING] invalid bezier point order in character 65.\n");
        EXPECT_EQ(pointX(*outline, c.index), 500.0f);
        EXPECT_EQ(pointY(*outline, c.index), 500.0f);
        for (int i = 0; i <= last; ++i) {
            // The last three cases move the closing point, and the start goes along with it by the
            // closing rule even in a malformed contour, so point 0 is left out of the comparison
            // there.
            if (i == c.index || (c.index == last && i == 0))
                continue;
            EXPECT_EQ(pointX(*outline, i), before.x[static_cast<std::size_t>(i)]) << "point " << i;
            EXPECT_EQ(pointY(*outline, i), before.y[static_cast<std::size_t>(i)]) << "point " << i;
        }
    }
}

TEST(Outline, PathsFollowThePointCodes)
{
    const QKVTffViewTransform view = flippedView();
    auto outline = bezierOutline(square_and_curves);
    QPainterPath square;
    QPainterPath curves;
    EXPECT_EQ(messagesOf([&] {
                  square = outline->contourPath(0, view);
                  curves = outline->contourPath(1, view);
              }),
              "");
    EXPECT_EQ(square.elementCount(), 5) << "move and four lines, back at the start";
    EXPECT_EQ(square.boundingRect(), QRectF(0, 900, 100, 100));
    // QPainterPath stores a cubic as three elements, one CurveTo and two data elements, so a move
    // and two curves make 1 + 2 * 3 = 7, with the curves starting at elements 1 and 4.
    ASSERT_EQ(curves.elementCount(), 7) << "move and two curves, back at the start";
    EXPECT_TRUE(curves.elementAt(1).isCurveTo());
    EXPECT_TRUE(curves.elementAt(4).isCurveTo());

    const QPainterPath both = outline->path(view, nullptr, nullptr);
    // The control point rectangle reaches x 400 because of control point 10 at (400, 50); the
    // curve itself does not get that far.
    EXPECT_EQ(both.controlPointRect(), QRectF(0, 900, 400, 100));
    // One flag per contour, nonzero to include it; a null pointer takes all contours. With the
    // square left out the path begins at x 200.
    const int onlySecond[] = {0, 1};
    EXPECT_EQ(outline->path(view, onlySecond, nullptr).boundingRect().left(), 200.0);
    // The clip cuts the path's area rather than choosing whole contours: of the square only its 50
    // by 50 quarter inside the clip remains.
    const QRectF clip(0, 900, 50, 50);
    EXPECT_EQ(outline->path(view, nullptr, &clip).boundingRect(), QRectF(0, 900, 50, 50));

    QKVTffViewTransform flat = view;
    flat.unitsX = 0.0;
    EXPECT_TRUE(outline->contourPath(0, flat).isEmpty());
    EXPECT_TRUE(outline->contourPath(2, view).isEmpty());
}

TEST(Outline, PathSkipsPointsOutOfSequenceWithOneWarningEach)
{
    const QKVTffViewTransform view = flippedView();
    const struct {
        const char *points;
        const char *warnings;
        int curves;
    } cases[] = {
        {"S0,0 C50,50 A100,0", "[WARNING] Invalid sequence of bezier points in glyph 65.\n", 0},
        {"S0,0 C0,50 C50,50 C60,50 A100,0 A0,0", "[WARNING] Invalid sequence of bezier points in glyph 65.\n", 1},
        {"S0,0 ?5,5 A100,0 A0,0", "[WARNING] Invalid point type 99 in glyph 65.\n", 0},
        {"S0,0 A100,0 A100,100", "", 0},
    };
    // In the second case the surplus third control is skipped and the curve is still drawn; in the
    // first a lone control cannot make a cubic, so no curve appears. The last case is open, yet it
    // is closed without a warning.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.points);
        auto outline = bezierOutline(c.points);
        QPainterPath path;
        EXPECT_EQ(messagesOf([&] { path = outline->contourPath(0, view); }), c.warnings);
        int curves = 0;
        // isCurveTo() is true only for the first of a cubic's three elements, so each curve counts
        // once.
        for (int i = 0; i < path.elementCount(); ++i)
            curves += path.elementAt(i).isCurveTo() ? 1 : 0;
        EXPECT_EQ(curves, c.curves);
        // Every contour ends back at its start.
        const QPainterPath::Element lastElement = path.elementAt(path.elementCount() - 1);
        EXPECT_EQ(QPointF(lastElement.x, lastElement.y), QPointF(0, 1000));
    }
}

TEST(Outline, TranslateMovesEveryPointAndTheHeader)
{
    auto outline = bezierOutline(square_and_curves);
    // The offset is in font units and y is not turned over: the last point goes from y 0 to -5.
    // The stored bounds must be renewed too, so xmin becomes 10.
    outline->translate(10.0f, -5.0f);
    EXPECT_EQ(pointX(*outline, 0), 10.0f);
    EXPECT_EQ(pointY(*outline, 11), -5.0f);
    EXPECT_EQ(rwb_xmin(outline->buffer), 10.0f);
}

TEST(Outline, StorePointRecordFillsOnlyIndicesItHolds)
{
    std::vector<QKVTffOutline::PointRecord> records(2);
    EXPECT_EQ(QKVTffOutline::storePointRecord(&records, 0, 1, 13, 0, 0, 0.6f, 0.8f, 1.0f, 0.0f, -1.0f), 0);
    // Indices 2 and -1 lie just outside the two records and are dropped. The return value is 0 as
    // for a stored record, so it does not tell a caller whether anything was written.
    EXPECT_EQ(QKVTffOutline::storePointRecord(&records, 0, 2, 13, 0, 0, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(QKVTffOutline::storePointRecord(&records, 0, -1, 13, 0, 0, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(records[1].tangentY, 0.8f);
    EXPECT_EQ(records[1].orientation, -1.0f);
    // Record 0 still has its initial zero, so the index -1 was not clamped to the first record
    // either.
    EXPECT_EQ(records[0].tangentX, 0.0f);
}

TEST(MatrixParts, ScaleTranslationAndPureTranslation)
{
    double sx = 0, sy = 0, dx = 0, dy = 0;
    EXPECT_TRUE(QKVTff::scaleTranslateParts(QTransform(2, 0, 0, 3, 4, 5), &sx, &sy, &dx, &dy));
    EXPECT_EQ(sx, 2.0);
    EXPECT_EQ(sy, 3.0);
    EXPECT_EQ(dx, 4.0);
    EXPECT_EQ(dy, 5.0);
    // A shear term of 0.5 cannot be expressed as scale and translation. On failure the outputs
    // become the identity, scale 1 and offset 0, not the values of the call before.
    EXPECT_FALSE(QKVTff::scaleTranslateParts(QTransform(2, 0.5, 0, 3, 4, 5), &sx, &sy, &dx, &dy));
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(dy, 0.0);

    EXPECT_TRUE(QKVTff::translationParts(QTransform::fromTranslate(7, -8), &dx, &dy));
    EXPECT_EQ(dx, 7.0);
    EXPECT_EQ(dy, -8.0);
    // Any scale disqualifies the matrix, and its offsets 7 and 8 are not handed out: both outputs
    // are zeroed.
    EXPECT_FALSE(QKVTff::translationParts(QTransform(2, 0, 0, 1, 7, 8), &dx, &dy));
    EXPECT_EQ(dx, 0.0);
    EXPECT_EQ(dy, 0.0);
}

TEST(MatrixParts, RotationAboutAPoint)
{
    // Starting from 1 makes sure that the zeros expected below are really written.
    double angle = 1, cx = 1, cy = 1;
    // A pure translation counts as a rotation by zero with the centre at the origin, so a true
    // result does not carry the offset (30, 40); translationParts gives that.
    EXPECT_TRUE(QKVTff::rotationAboutPoint(QTransform::fromTranslate(30, 40), &angle, &cx, &cy));
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(cx, 0.0);
    EXPECT_EQ(cy, 0.0);

    QTransform quarter;
    // QTransform applies the last call first: shift by (-5, -5), rotate, shift back. Together this
    // maps (x, y) to (10 - y, x), whose only fixed point is (5, 5), the expected centre.
    quarter.translate(5, 5).rotate(90).translate(-5, -5);
    EXPECT_TRUE(QKVTff::rotationAboutPoint(quarter, &angle, &cx, &cy));
    EXPECT_NEAR(angle, M_PI / 2, 1e-12);
    EXPECT_NEAR(cx, 5.0, 1e-9);
    EXPECT_NEAR(cy, 5.0, 1e-9);

    EXPECT_FALSE(QKVTff::rotationAboutPoint(QTransform::fromScale(2, 2), &angle, &cx, &cy));
    EXPECT_EQ(angle, 0.0);
}

TEST(MatrixParts, OrientationOfPolygonsIncludingLargeCoordinates)
{
    const QPolygon square({QPoint(0, 0), QPoint(0, 10), QPoint(10, 10), QPoint(10, 0)});
    QPolygon reversed(square.rbegin(), square.rend());
    // The sum of x1 * y2 - x2 * y1 over the edges is 0 - 100 - 100 + 0 = -200 here, hence
    // negative; the reversed order gives +200. An empty polygon sums to 0 and counts as not
    // negative.
    EXPECT_EQ(QKVTff::isNegativeOrientation(square), 1);
    EXPECT_EQ(QKVTff::isNegativeOrientation(reversed), 0);
    EXPECT_EQ(QKVTff::isNegativeOrientation(QPolygon()), 0);
    // Products of 60000-unit coordinates overflow 32-bit sums.
    const QPolygon big({QPoint(0, 0), QPoint(0, 60000), QPoint(60000, 60000), QPoint(60000, 0)});
    QPolygon bigReversed(big.rbegin(), big.rend());
    // Here the sum is -7,200,000,000; wrapped to 32 bits it would turn into +1,389,934,592 and
    // report the opposite orientation.
    EXPECT_EQ(QKVTff::isNegativeOrientation(big), 1);
    EXPECT_EQ(QKVTff::isNegativeOrientation(bigReversed), 0);
}
