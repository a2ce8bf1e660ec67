// Glyph placement in a cell and a rectangle, point and metric-line hits, point moves and the glyph's
// device rectangles. The square glyph 65 (100..400 by 0..500, side bearings 10 and 20) is placed with
// an em of 200 pixels: device x = 0.2 X + 32, device y = 300 - 0.2 Y.
#include "tests/fontfile/glyph_fixture.h"

#include "fontfile/qkvtffcharacter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The flags are set before setPlacement because the placement reads them. Glyph 65 has an advance
// of 10 + 300 + 20 = 330 units, which is 66 pixels at this scale.
struct PlacedGlyph : ::testing::Test {
    PlacedGlyph()
    {
        font.addGlyph(65, "S100,0 A100,500 A400,500 A400,0 A100,0");
        glyph.setFontInfo(&font, 0);
        glyph.setGlyph(65);
        glyph.colors.showFlags = QKVTffCharColors::ShowPoints | QKVTffCharColors::ShowCharBox;
        glyph.setPlacement(50.0, 300.0, 200.0, 200.0);
        glyph.ensureOutline();
    }
    // Declared before glyph, which keeps a pointer to it, so that the glyph is destroyed first.
    StubFont font;
    QKVTffCharacter glyph;
};

// Compares edges with a small tolerance, because a scale such as 0.2 has no exact binary form.
void expect_rect(const QRectF &rect, double left, double top, double right, double bottom)
{
    EXPECT_NEAR(rect.left(), left, 1e-9);
    EXPECT_NEAR(rect.top(), top, 1e-9);
    EXPECT_NEAR(rect.right(), right, 1e-9);
    EXPECT_NEAR(rect.bottom(), bottom, 1e-9);
}

} // namespace

TEST_F(PlacedGlyph, AdvanceBoxStartsAtTheCellPosition)
{
    EXPECT_DOUBLE_EQ(glyph.view.sx, 200.0);
    EXPECT_DOUBLE_EQ(glyph.view.sy, -200.0);
    // The advance is centred in the em: (1000 - 330) / 2 = 335 units are free on each side, and
    // 335 + 10 - 100 = 245 puts the outline's left edge behind its bearing. The view's origin
    // moves back by the same 335 units, 50 - 67 = -17, so the advance starts at x = 50.
    EXPECT_DOUBLE_EQ(glyph.view.shiftX, 245.0);
    EXPECT_DOUBLE_EQ(glyph.view.ox, -17.0);
    EXPECT_DOUBLE_EQ(glyph.view.oy, 300.0);
    EXPECT_EQ(glyph.view.unitsX, 1000.0);
    EXPECT_EQ(glyph.view.signY, 1.0);
    expect_rect(glyph.glyphBoundsRect(), 52.0, 200.0, 112.0, 300.0);

    glyph.colors.showFlags = QKVTffCharColors::ShowGlyphBoundsBox;
    // The flags alone do not move the glyph; placing it again applies them.
    glyph.setPlacement(50.0, 300.0, 200.0, 200.0);
    EXPECT_DOUBLE_EQ(glyph.glyphBoundsRect().top(), 300.0) << "the glyph box top lands on y";
}

TEST_F(PlacedGlyph, PlacementInvalidatesTheOutlineOnlyWhenItFollowsThePixelSize)
{
    struct Case {
        int kinds;
        int flags;
        int pixelWidth;
        bool outlineInvalid;
    };
    // The outline goes stale only if the font has pixel-sized kinds, the matching flag is set and
    // pixelWidth is 0. A width of 30 fixes the size, so a new placement leaves the outline valid.
    const Case cases[] = {{QKVTffFont::PixelSizedOutlineKinds, QKVTffCharColors::PixelSizedOutline, 0, true},
                          {QKVTffFont::PixelSizedOutlineKinds, QKVTffCharColors::PixelSizedOutline, 30, false},
                          {QKVTffFont::PixelSizedOutlineKinds, QKVTffCharColors::AntialiasImageFill, 0, false},
                          {0, QKVTffCharColors::PixelSizedOutline, 0, false}};
    for (const Case &c : cases) {
        glyph.outlineKinds = c.kinds;
        glyph.colors.showFlags = c.flags;
        glyph.pixelWidth = c.pixelWidth;
        glyph.pixelHeight = 30;
        // Cleared by hand so that a flag found set below was set by setPlacement.
        glyph.outlineInvalid = glyph.imageInvalid = glyph.pathInvalid = false;
        glyph.setPlacement(0.0, 0.0, 100.0, 100.0);
        EXPECT_EQ(glyph.outlineInvalid, c.outlineInvalid) << c.kinds << " " << c.flags << " " << c.pixelWidth;
        EXPECT_TRUE(glyph.imageInvalid && glyph.pathInvalid);
    }
}

TEST_F(PlacedGlyph, FitInRectCentresTheEmBoxAndSurvivesAFlatOne)
{
    glyph.fitInRect(QRectF(0.0, 0.0, 300.0, 100.0), 0);
    // The em box is 1000 by 1000 units, so the height of 100 sets the scale and (300 - 100) / 2 =
    // 100 centres it across.
    EXPECT_DOUBLE_EQ(glyph.view.sx, 100.0) << "height-limited";
    EXPECT_DOUBLE_EQ(glyph.view.ox, 100.0);
    glyph.fitInRect(QRectF(0.0, 0.0, 300.0, 100.0), 100);
    EXPECT_EQ(glyph.view.sx, 0.0);
    // With no height, a scale taken from the height would divide by zero; the width alone decides.
    glyph.emBoxYMax = glyph.emBoxYMin;
    glyph.fitInRect(QRectF(0.0, 0.0, 300.0, 100.0), 0);
    EXPECT_DOUBLE_EQ(glyph.view.sx, 300.0) << "a flat em box fits the width";
    EXPECT_TRUE(std::isfinite(glyph.view.oy));
}

TEST_F(PlacedGlyph, CentreInEmBoxPutsTheDescenderAtTheBottom)
{
    glyph.centreInEmBox();
    EXPECT_DOUBLE_EQ(glyph.view.shiftX, 245.0);
    // 200 units is the default descent of an em of 1000, so Y = -200 lands on the box's lower
    // edge.
    EXPECT_DOUBLE_EQ(glyph.view.shiftY, 200.0);
}

TEST_F(PlacedGlyph, MetricLinesAreHitAtTheirDrawnPlaces)
{
    struct Case {
        double x, y;
        int metric;
        const char *what;
    };
    // In device pixels the left bearing line is at x = 50, the right one at x = 116 and the
    // baseline at y = 300. The em cell runs from -17 to 183, which is why x = 190 and x = -20 miss
    // the baseline.
    const Case cases[] = {
        {50.0, 300.0, 4, "left bearing wins over the baseline it crosses"},
        {50.0, 295.0, 4, "left bearing a little above the baseline"},
        {116.0, 305.0, 5, "right bearing a little below the baseline"},
        {50.0, 270.0, 0, "left bearing far above the baseline"},
        {150.0, 201.0, 2, "ascender"},
        {150.0, 302.0, 3, "baseline"},
        {190.0, 300.0, 0, "baseline beyond the cell"},
        {-20.0, 300.0, 0, "baseline before the cell"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(glyph.hitMetrics(c.x, c.y), c.metric) << c.what;
    glyph.colors.showFlags = QKVTffCharColors::ShowPoints;
    EXPECT_EQ(glyph.hitMetrics(150.0, 302.0), 0) << "lines are not shown";
}

TEST_F(PlacedGlyph, PointHitFindsTheClosingPointOfAContourStart)
{
    // Points 0 and 4 of the square both lie at (100, 0), device (52, 300), and the later one is
    // reported. The left bearing line is only two pixels away, but a point wins over a line.
    EXPECT_EQ(glyph.selectPointOrMetrics(52.0, 300.0), 4);
    EXPECT_EQ(glyph.selectedPoint, 4);
    EXPECT_EQ(glyph.selectedMetric, 0);

    glyph.colors.showFlags = QKVTffCharColors::ShowCharBox;
    // The same 4 now names a metric line, not a point. The return value alone cannot tell them
    // apart; selectedPoint and selectedMetric do.
    EXPECT_EQ(glyph.selectPointOrMetrics(52.0, 300.0), 4);
    EXPECT_EQ(glyph.selectedPoint, -1) << "points are not shown";
    EXPECT_EQ(glyph.selectedMetric, 4);

    glyph.colors.showFlags = 0;
    EXPECT_EQ(glyph.selectPointOrMetrics(52.0, 300.0), 0);
    EXPECT_EQ(glyph.selectedPoint, -1);
    EXPECT_EQ(glyph.selectedMetric, 0);
}

TEST_F(PlacedGlyph, MovingASelectedPointRemeasuresTheGlyph)
{
    glyph.selectMetrics(3);
    glyph.movePointOrMetrics(132.0, 180.0);
    EXPECT_EQ(glyph.xMax, 400.0) << "a metric line does not move";

    // Building the path clears pathInvalid, so the check after the move proves that the move set
    // it.
    glyph.outlinePath();
    glyph.selectPoint(2);
    // Back in font units this is (132 - 32) / 0.2 = 500 and (300 - 180) / 0.2 = 600.
    glyph.movePointOrMetrics(132.0, 180.0);
    EXPECT_FLOAT_EQ(pointX(*glyph.outline, 2), 500.0f);
    EXPECT_FLOAT_EQ(pointY(*glyph.outline, 2), 600.0f);
    EXPECT_EQ(glyph.xMax, 500.0);
    EXPECT_EQ(glyph.yMax, 600.0);
    EXPECT_EQ(glyph.lsb, 10.0);
    // The box is now 400 wide, so the right bearing takes up the change and becomes -80.
    EXPECT_EQ(glyph.rsb, 330.0 - 10.0 - 400.0) << "the advance width stays";
    EXPECT_TRUE(glyph.pathInvalid);

    // Without an outline there is no point to move, and the measures stay as they were.
    glyph.dropOutline();
    glyph.movePointOrMetrics(0.0, 0.0);
    EXPECT_EQ(glyph.xMax, 500.0);
}

TEST_F(PlacedGlyph, CharacterBoxFormsAndExtent)
{
    glyph.colors.showFlags = 0;
    // With no flags the box is the whole em: 200 pixels wide from -17, and from Y = 750 down to Y
    // = -250.
    expect_rect(glyph.charBoxRect(), -17.0, 150.0, 183.0, 350.0);
    glyph.colors.showFlags = QKVTffCharColors::ShowAdvanceBox;
    expect_rect(glyph.charBoxRect(), 50.0, 150.0, 116.0, 350.0);
    glyph.colors.showFlags = QKVTffCharColors::ShowGlyphBoundsBox;
    expect_rect(glyph.charBoxRect(), 50.0, 200.0, 116.0, 300.0);
    glyph.colors.showFlags =
        QKVTffCharColors::ShowGlyphBoundsBox | QKVTffCharColors::ShowAscender | QKVTffCharColors::ShowWinDescent;
    // The descent of 200 units adds 40 pixels below the baseline; the ascender adds nothing above
    // the glyph box.
    expect_rect(glyph.extentRect(), 50.0, 200.0, 116.0, 340.0);
    // The view is not placed again, so the advance now starts at 100 - 30 = 70 units, device 0.2 *
    // 70 + 32 = 46.
    glyph.lsb = 30.0;
    glyph.colors.showFlags = QKVTffCharColors::ShowAdvanceBox | QKVTffCharColors::ShowSideBearingTicks;
    EXPECT_NEAR(glyph.extentRect().left(), 46.0, 1e-9);
}

TEST_F(PlacedGlyph, SelectionRectWidensAFlatSelectionToItsContour)
{
    expect_rect(glyph.selectionRect(), 52.0, 200.0, 112.0, 300.0);
    // release gives up ownership here. The view keeps its old shift, so x = 0.2 X + 32 still
    // holds.
    glyph.attachOutline(bezierOutline("S0,0 A0,100 A100,100 A0,0 S200,0 A200,50 A300,50 A200,0", 400.0).release());
    glyph.outline->selection.addRange(1, 3);
    expect_rect(glyph.selectionRect(), 32.0, 280.0, 52.0, 300.0);
    glyph.outline->selection.ranges.clear();
    // Points 5 and 6 both have Y = 50, so their own box has no height. The second contour's box,
    // 200..300 by 0..50, is used instead.
    glyph.outline->selection.addRange(5, 6);
    expect_rect(glyph.selectionRect(), 72.0, 290.0, 92.0, 300.0);
    EXPECT_EQ(glyph.outline->selection.scope, 1) << "the scope is given back";
}

TEST_F(PlacedGlyph, SelectionRectOfAGlyphWithoutBoxIsATinyRectAtItsOrigin)
{
    glyph.attachOutline(nullptr);
    const QRectF rect = glyph.selectionRect();
    EXPECT_DOUBLE_EQ(rect.left(), 32.0);
    EXPECT_DOUBLE_EQ(rect.top(), 300.0);
    EXPECT_GT(rect.width(), 0.0);
    EXPECT_GT(rect.height(), 0.0);
    // QRectF stores the width itself, so a size this small survives beside a left edge of 32,
    // where right() would round it away.
    EXPECT_LT(rect.width(), 1e-300);
}
