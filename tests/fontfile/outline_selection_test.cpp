// Outline selections: picking in device coordinates, the scope's widening into points and contours,
// the library's flag forms, selection bounds and drawing, and the undo byte form with its checks.
#include "tests/fontfile/outline_fixture.h"

#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Ranges = std::vector<std::pair<quint32, quint32>>;

// An outer square (0-4) with a counter inside it (5-9) and a separate triangle (10-13).
const char *const ring_and_triangle = "S0,0 A0,300 A300,300 A300,0 A0,0 "
                                      "S100,100 A200,100 A200,200 A100,200 A100,100 "
                                      "S500,0 A500,100 A600,100 A500,0";

// Checks which points and contours a selection covers, and how an outline and its selection
// survive as bytes. The undo tests write a block from one outline and read it into another; the
// size argument carries the room available in and the bytes used out, with 0 for failure. The
// picking tests go from device coordinates through a view to ranges. The remaining tests set
// ranges and a scope on the outline, then read them back as contours, points, flags, bounds or
// pixels. Ranges include both ends, so {5, 9} is the five points of the counter.
QKVTOutlineSelection selectionOf(const Ranges &ranges, qint32 scope)
{
    QKVTOutlineSelection s;
    for (const auto &r : ranges)
        s.addRange(r.first, r.second);
    s.scope = scope;
    return s;
}

// Calls serialize twice: without a block it only reports the size needed, then it fills a block of
// that size. The last resize follows the reported size, so a failed write would give an empty
// block.
std::vector<unsigned char> serialized(const QKVTffOutline &outline)
{
    quint32 size = 0;
    outline.serialize(nullptr, &size);
    std::vector<unsigned char> block(size);
    outline.serialize(block.data(), &size);
    block.resize(size);
    return block;
}

// Copies the bytes instead of casting, because offsets such as 50 are not aligned for a 32-bit
// word.
quint32 wordAt(const std::vector<unsigned char> &block, std::size_t offset)
{
    quint32 w = 0;
    std::memcpy(&w, block.data() + offset, sizeof w);
    return w;
}

} // namespace

TEST(OutlineUndo, ThreePointsWithTwoSelectedTake66Bytes)
{
    auto outline = bezierOutline("S0,0 A10,20 A0,0", 300.0, 7.5);
    outline->setSelection(selectionOf({{0, 1}}, 1));
    quint32 size = 0;
    outline->serialize(nullptr, &size);
    EXPECT_EQ(size, 66u);

    // The filler makes any written byte visible when the call with too little room is checked.
    std::vector<unsigned char> block(66, 0xee);
    // On input the size is the room in the block, here one byte less than the 66 needed.
    size = 65;
    outline->serialize(block.data(), &size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block, std::vector<unsigned char>(66, 0xee)) << "a block one byte short is not written";

    size = 66;
    outline->serialize(block.data(), &size);
    EXPECT_EQ(size, 66u);
    // The first word is the length of the outline part, which fills bytes 4 to 49. The selection's
    // own length of 12 follows at 50, then the range's first and last point and the scope, ending
    // at 54 + 12 = 66.
    EXPECT_EQ(wordAt(block, 0), 46u);
    double width = 0.0;
    std::memcpy(&width, block.data() + 4, sizeof width);
    EXPECT_EQ(width, 300.0);
    EXPECT_EQ(wordAt(block, 50), 12u);
    EXPECT_EQ(wordAt(block, 54), 0u);
    EXPECT_EQ(wordAt(block, 58), 1u);
    EXPECT_EQ(wordAt(block, 62), 1u) << "scope";
}

TEST(OutlineUndo, RoundTripRestoresPointsMetricsAndSelection)
{
    auto source = bezierOutline(ring_and_triangle, 640.0, 3.0);
    // The ranges are smaller than what scope 3 covers. They have to come back as {2, 3} and {11,
    // 11}, so the block stores the selection as it was set, not widened.
    source->setSelection(selectionOf({{2, 3}, {11, 11}}, 3));
    const std::vector<unsigned char> block = serialized(*source);

    // The second size is far larger than the block, so the call has to take its end from the
    // stored lengths and report the bytes really used.
    for (const quint32 given : {static_cast<quint32>(block.size()), 0xffffffffu}) {
        // Point count, width, side bearing and selection all differ from the source, so each value
        // checked below must have been replaced.
        auto target = bezierOutline("S5,5 A6,6 A5,5", 1.0, 1.0);
        quint32 size = given;
        target->deserialize(block.data(), &size);
        EXPECT_EQ(size, block.size());
        EXPECT_EQ(rwb_num_points(target->buffer), 14);
        EXPECT_EQ(rwb_num_contours(target->buffer), 3) << "contour table rebuilt from the codes";
        EXPECT_EQ(rwb_width(target->buffer), 640.0);
        EXPECT_EQ(rwb_lsb(target->buffer), 3.0);
        EXPECT_EQ(pointX(*target, 12), 600.0f);
        EXPECT_EQ(rangesOf(target->selection), (Ranges{{2, 3}, {11, 11}}));
        EXPECT_EQ(target->selection.scope, 3);
        EXPECT_EQ(serialized(*target), block);
    }
}

TEST(OutlineUndo, ShortOrMalformedBlocksChangeNothingAndReportZero)
{
    auto source = bezierOutline("S0,0 A10,20 A0,0");
    source->setSelection(selectionOf({{0, 1}}, 2));
    std::vector<unsigned char> block = serialized(*source);
    ASSERT_EQ(block.size(), 66u);

    // The targets start with two points, the second at x 9, and no selection. The source has three
    // points, so a partial read would show.
    const auto untouched = [](QKVTffOutline &o) {
        return rwb_num_points(o.buffer) == 2 && pointX(o, 1) == 9.0f && o.selection.ranges.empty();
    };
    // 65 is one byte short of the whole, 3 does not reach past the first length word, 0 is no
    // block, and 48 ends inside the outline part, which runs to 50.
    const quint32 sizes[] = {65, 3, 0, 48};
    for (const quint32 given : sizes) {
        auto target = bezierOutline("S0,0 A9,9");
        quint32 size = given;
        target->deserialize(block.data(), &size);
        EXPECT_EQ(size, 0u) << given;
        EXPECT_TRUE(untouched(*target)) << given;
    }
    auto target = bezierOutline("S0,0 A9,9");
    quint32 size = 66;
    target->deserialize(nullptr, &size);
    EXPECT_EQ(size, 0u);

    // Stored lengths near 4 GB must not wrap around the size checks.
    std::vector<unsigned char> huge = block;
    // Adding the four bytes of the length word gives exactly 2^32, which is 0 in 32 bits. A check
    // that adds first would accept the block.
    const quint32 bigLength = 0xfffffffcu;
    std::memcpy(huge.data(), &bigLength, sizeof bigLength);
    size = 66;
    target->deserialize(huge.data(), &size);
    EXPECT_EQ(size, 0u);
    // Starts again from the intact block, so that now only the selection's length at offset 50 is
    // wrong.
    huge = block;
    std::memcpy(huge.data() + 50, &bigLength, sizeof bigLength);
    size = 66;
    target->deserialize(huge.data(), &size);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(untouched(*target));
}

TEST(OutlineUndo, InnerLengthsThatDoNotAddUpReplaceWhatCanBeReadAndReportZero)
{
    auto source = bezierOutline("S0,0 A10,20 A0,0");
    source->setSelection(selectionOf({{0, 1}}, 1));
    std::vector<unsigned char> block = serialized(*source);
    // A selection block of three bytes is not read.
    const quint32 tinySelection = 3;
    std::memcpy(block.data() + 50, &tinySelection, sizeof tinySelection);
    auto target = bezierOutline("S0,0 A9,9");
    quint32 size = 66;
    target->deserialize(block.data(), &size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(rwb_num_points(target->buffer), 3) << "the points were read";
    EXPECT_TRUE(target->selection.ranges.empty());
}

TEST(OutlineUndo, SelectionBeyondThePointsIsCutWhenItIsUsed)
{
    auto outline = bezierOutline("S0,0 A10,20 A0,0");
    QKVTOutlineSelection stale = selectionOf({{1, 400}}, 1);
    quint32 bytes = 0;
    stale.serialize(nullptr, &bytes);
    std::vector<unsigned char> block(bytes);
    stale.serialize(block.data(), &bytes);
    // Reading straight into the selection keeps the range up to 400 although the outline has three
    // points. The selection alone does not know the point count.
    outline->selection.deserialize(block.data(), &bytes);
    ASSERT_EQ(rangesOf(outline->selection), (Ranges{{1, 400}}));

    const int32_t *flags = outline->selectedPointFlags();
    // The array has one flag per point, so the part of the range beyond point 2 must be cut before
    // flags are written.
    ASSERT_EQ(outline->pointFlags.size(), 3u);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[2], 1);
    QImage image(50, 50, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Nothing is compared afterwards: drawing with the stale range only has to complete.
    outline->drawSelection(&painter, flippedView());
}

TEST(OutlinePicking, PointsInARectangleWidenedByTheTolerance)
{
    auto outline = bezierOutline(ring_and_triangle);
    const QKVTffViewTransform view = flippedView();
    QKVTOutlineSelection picked;
    // Scope and range are set beforehand to show that picking replaces the ranges and leaves the
    // scope alone.
    picked.scope = 3;
    picked.addRange(7, 7);
    // Point 6 at (200, 100) appears at device (200, 900). From the empty rectangle at (205, 905)
    // it is 5 away in both directions, so tolerance 5 reaches it exactly and 4 does not.
    const struct {
        QRectF rect;
        double tolerance;
        Ranges ranges;
    } cases[] = {
        {QRectF(50, 650, 200, 300), 0.0, {{5, 9}}},            // the counter
        {QRectF(250, 950, -200, -300), 0.0, {{5, 9}}},         // the same, corners swapped
        {QRectF(205, 905, 0, 0), 5.0, {{6, 6}}},               // one point within the tolerance
        {QRectF(205, 905, 0, 0), 4.0, {}},
        {QRectF(100, 0, 0, 1000), 0.0, {}},                    // zero width: contains nothing
        {QRectF(-1, -1, 2000, 2000), 0.0, {{0, 13}}},
    };
    for (const auto &c : cases) {
        outline->selectPointsInRect(c.rect, view, picked, c.tolerance);
        EXPECT_EQ(rangesOf(picked), c.ranges) << c.rect.x() << ", " << c.rect.width();
        EXPECT_EQ(picked.scope, 3);
    }
    // The last case left {0, 13} in the selection, so an outline without points has to clear it.
    bezierOutline("")->selectPointsInRect(QRectF(0, 0, 1000, 1000), view, picked, 5.0);
    EXPECT_TRUE(picked.ranges.empty());
}

TEST(OutlinePicking, APointOrItsWholeContour)
{
    auto outline = bezierOutline(ring_and_triangle);
    const QKVTffViewTransform view = flippedView();
    QKVTOutlineSelection picked;
    // Device y is 1000 minus font y, so (101, 899) is font (101, 101), close to the counter's
    // start (100, 100). That point is stored twice, as 5 and 9, and both are picked so that the
    // contour stays closed when they move.
    const struct {
        QPointF at;
        Ranges point;
        Ranges contour;
    } cases[] = {
        {QPointF(0, 1000), {{0, 0}, {4, 4}}, {{0, 4}}},        // a start point travels with its repeat
        {QPointF(101, 899), {{5, 5}, {9, 9}}, {{5, 9}}},
        {QPointF(300, 700), {{2, 2}}, {{0, 4}}},
        {QPointF(600, 900), {{12, 12}}, {{10, 13}}},
        {QPointF(400, 400), {}, {}},
    };
    for (const auto &c : cases) {
        // A leftover range that neither pick may keep, even where nothing is hit.
        picked.addRange(20, 30);
        outline->selectPointAt(c.at, view, picked, 5.0);
        EXPECT_EQ(rangesOf(picked), c.point) << c.at.x();
        outline->selectContourAt(c.at, view, picked, 5.0);
        EXPECT_EQ(rangesOf(picked), c.contour) << c.at.x();
    }
}

TEST(OutlineSelection, ScopeWidensPointsIntoContours)
{
    auto outline = bezierOutline(ring_and_triangle);
    // Neighbouring results join into one range: contours 1 and 2 become {1, 2}, and their points 5
    // to 9 and 10 to 13 become {5, 13}. With scope 1 the contour of a point is still reported,
    // while the point list stays as selected.
    const struct {
        Ranges points;
        qint32 scope;
        Ranges contours;
        Ranges selectedPoints;
    } cases[] = {
        {{{1, 1}}, 1, {{0, 0}}, {{1, 1}}},
        {{{1, 1}}, 2, {{0, 0}}, {{0, 4}}},
        {{{1, 1}}, 3, {{0, 1}}, {{0, 9}}},                       // the counter comes with the outer contour
        {{{6, 6}}, 3, {{1, 1}}, {{5, 9}}},                       // but not the reverse
        {{{6, 6}, {12, 12}}, 2, {{1, 2}}, {{5, 13}}},
        {{}, 4, {{0, 2}}, {{0, 13}}},                            // every contour, even without a point
        {{{11, 11}}, 9, {{2, 2}}, {{10, 13}}},                   // other scopes act as 2
        {{}, 2, {}, {}},
    };
    for (const auto &c : cases) {
        outline->setSelection(selectionOf(c.points, c.scope));
        EXPECT_EQ(rangesOf(outline->selectedContours()), c.contours) << "scope " << c.scope;
        EXPECT_EQ(rangesOf(outline->selectedPoints()), c.selectedPoints) << "scope " << c.scope;
    }
    EXPECT_TRUE(bezierOutline("")->selectedContours().ranges.empty());
}

TEST(OutlineSelection, FlagFormsBothWays)
{
    auto outline = bezierOutline(ring_and_triangle);
    outline->setSelection(selectionOf({{1, 2}, {12, 12}}, 1));
    const int32_t *points = outline->selectedPointFlags();
    // The raw pointer carries no length, so the count is checked before 14 values are read through
    // it.
    ASSERT_EQ(outline->pointFlags.size(), 14u);
    EXPECT_EQ(std::vector<int32_t>(points, points + 14),
              (std::vector<int32_t>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    // Points 1 and 2 lie in contour 0 and point 12 in contour 2, so contour 1, the counter, stays
    // 0 even with scope 1.
    const int32_t *contours = outline->selectedContourFlags();
    ASSERT_EQ(outline->contourFlags.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(contours, contours + 3), (std::vector<int32_t>{1, 0, 1}));

    const int32_t pointFlags[14] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    // With 16 the array holds one flag per point, with 32 one per contour. The contour flags {0,
    // 1, 1} therefore come back as points 5 to 13.
    outline->selectFromFlags(pointFlags, 16);
    EXPECT_EQ(rangesOf(outline->selection), (Ranges{{3, 3}, {8, 9}}));
    const int32_t contourFlags[3] = {0, 1, 1};
    outline->selectFromFlags(contourFlags, 32);
    EXPECT_EQ(rangesOf(outline->selection), (Ranges{{5, 13}}));
    // Null flags count as nothing selected. The ranges are emptied and the scope keeps its value.
    outline->selectFromFlags(nullptr, 16);
    EXPECT_TRUE(outline->selection.ranges.empty());
    EXPECT_EQ(outline->selection.scope, 1);
}

TEST(OutlineSelection, BoundsOfTheSelectedPoints)
{
    auto outline = bezierOutline(ring_and_triangle);
    // The points are (200, 100), (200, 200) and (600, 100), which gives x from 200 to 600 and y
    // from 100 to 200.
    outline->setSelection(selectionOf({{6, 7}, {12, 12}}, 1));
    double xMin = -1, xMax = -1, yMin = -1, yMax = -1;
    outline->selectionBounds(&xMin, &xMax, &yMin, &yMax);
    EXPECT_EQ(xMin, 200.0);
    EXPECT_EQ(xMax, 600.0);
    EXPECT_EQ(yMin, 100.0);
    EXPECT_EQ(yMax, 200.0);

    outline->setSelection(selectionOf({}, 1));
    // Bounds that are not wanted may be null. The others held 200 from the call above, so the
    // zeros show that an empty selection still writes them.
    outline->selectionBounds(&xMin, nullptr, nullptr, &yMax);
    EXPECT_EQ(xMin, 0.0);
    EXPECT_EQ(yMax, 0.0);
}

TEST(OutlineSelection, DrawingShowsSquaresOrContoursAndNothingWhenEmpty)
{
    auto outline = bezierOutline(ring_and_triangle);
    QKVTffViewTransform view = flippedView();
    view.sx = view.unitsX = 1000.0;
    view.sy = -1000.0;
    // Font y 0 is now at device y 700, so the triangle covers x 500 to 600 and y 600 to 700 and
    // fits into the image.
    view.oy = 700.0;
    view.symbolSize = 2.0;
    const auto drawn = [&](const QKVTOutlineSelection &s) {
        QImage image(700, 710, QImage::Format_ARGB32);
        image.fill(Qt::white);
        outline->setSelection(s);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        outline->drawSelection(&painter, view);
        return image;
    };
    QImage blank(700, 710, QImage::Format_ARGB32);
    blank.fill(Qt::white);

    // Scope 4 yields every contour from selectedContours even without a point, but drawing needs
    // at least one range.
    EXPECT_EQ(drawn(selectionOf({}, 4)), blank) << "scope 4 with nothing selected";
    const QImage squares = drawn(selectionOf({{12, 12}}, 1));
    EXPECT_EQ(squares.pixelColor(596, 598), QColor(Qt::black)) << "left side of the square around (600, 100)";
    // This pixel is font (550, 50), on the slanted edge of the triangle. It stays white because
    // scope 1 draws squares at points and no contour lines.
    EXPECT_EQ(squares.pixelColor(550, 650), QColor(Qt::white));
    const QImage contour = drawn(selectionOf({{12, 12}}, 2));
    // The left edge runs from device y 700 to 600 at x 500, so 650 is its middle.
    EXPECT_EQ(contour.pixelColor(500, 650), QColor(Qt::black)) << "the triangle's left edge";
    EXPECT_EQ(contour.pixelColor(596, 598), QColor(Qt::white));
    // Font (560, 80) lies inside the triangle, above the slanted edge at y 60, so a filled contour
    // would colour it.
    EXPECT_EQ(contour.pixelColor(560, 620), QColor(Qt::white)) << "drawn, not filled";
}
