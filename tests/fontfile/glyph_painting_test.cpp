// Glyph painting: element pens, brushes and fonts, the paint frame, the character box with metric
// lines and ticks, outline and point layers, texts, image compositing, rendered offscreen at 96 dpi.
#include "tests/fontfile/glyph_fixture.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfftorvekoutline.h"
#include "fontfile/qkvtffundostore.h"
#include "glyphlib/buffer/char_buffer.h"
#include "tests/support/qt_test_main.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// Dots per metre of a 96-dpi device.
constexpr int dots_per_metre_96 = 3780;
// Large enough for the em box that place() lays out, x 10 to 110 and y 15 to 115, with a margin in
// which stray drawing would show up.
constexpr int canvas_size = 130;

// The last point repeats the first, so the contour is closed explicitly. With place() its corners
// fall on x 20 and 50 and on y 40 and 90, and its centre on (35, 65), where the fill tests look.
const std::string square = "S100,0 A100,500 A400,500 A400,0 A100,0";

// Every colour of the scheme told apart by its red channel.
QColor schemeColour(int i)
{
    // Index 20, the highest one the tests expect, gives (205, 60, 140). No index up to there
    // yields white or pure black, so scheme colours cannot be mistaken for the canvas or for
    // blackened pens.
    return QColor(10 * i + 5, 240 - 9 * i, (37 * i) % 200);
}

// The resolution has to be set on the image, because pen widths, font sizes and symbol sizes
// follow from the device's dots per inch: 3780 * 0.0254 is 96.01. Without it the expected pixels
// would depend on the platform's default.
QImage canvas()
{
    QImage image(canvas_size, canvas_size, QImage::Format_ARGB32);
    image.setDotsPerMeterX(dots_per_metre_96);
    image.setDotsPerMeterY(dots_per_metre_96);
    image.fill(Qt::white);
    return image;
}

// Glyph x = font x / 10 + 10, y = 90 - font y / 10: an em of 100 pixels, the baseline at y 90.
void place(QKVTffCharacter &glyph)
{
    // A scale of 100 pixels over 1000 units makes 0.1 pixel per unit. The negative sy turns the
    // font's upward y axis into the image's downward one: 500 units land at 90 - 50 = 40.
    glyph.view.sx = 100.0;
    glyph.view.sy = -100.0;
    glyph.view.unitsX = glyph.view.unitsY = 1000.0;
    glyph.view.ox = 10.0;
    glyph.view.oy = 90.0;
    glyph.view.shiftX = glyph.view.shiftY = 0.0;
    glyph.view.updateSigns();
    // The view's fields are written directly here, so the path and image made for an earlier
    // placement have to be marked stale by hand.
    glyph.pathInvalid = glyph.imageInvalid = true;
}

// Each call starts from a fresh white canvas, so the pixels counted afterwards come from this one
// paint.
QImage render(QKVTffCharacter &glyph, QPixmap *background = nullptr)
{
    QImage image = canvas();
    QPainter painter(&image);
    glyph.paint(&painter, QPalette(), background);
    return image;
}

bool same(const QColor &a, const QColor &b)
{
    // rgb() leaves the alpha out, so a translucent scheme colour equals its opaque counterpart.
    return a.rgb() == b.rgb();
}

// Aliased drawing may land one pixel off an edge.
bool colourNear(const QImage &image, int x, int y, const QColor &c, int radius = 1)
{
    // The default radius searches 3 by 3 pixels. Positions outside the image are skipped, so
    // points on the border may be asked for as well.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (image.rect().contains(x + dx, y + dy) && same(image.pixelColor(x + dx, y + dy), c))
                return true;
    return false;
}

int countColour(const QImage &image, const QColor &c, QRect area = QRect())
{
    // The default argument is a null rectangle and stands for the whole image.
    if (area.isNull())
        area = image.rect();
    int n = 0;
    // QRect's bottom() and right() are inclusive, hence the <=. QRect(12, 89, 97, 3) covers x 12
    // to 108 and y 89 to 91, 291 pixels.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (same(image.pixelColor(x, y), c))
                ++n;
    return n;
}

int countNotWhite(const QImage &image)
{
    return image.width() * image.height() - countColour(image, Qt::white);
}

// Binds glyph 65 to a stub font, gives each scheme entry its own colour and starts with no layer
// shown. A test then switches on the flags it is about, renders, and tells the drawn elements
// apart by colour. Tests that need other outline kinds rebind first and replace the outline after
// that, since binding sets the glyph anew.
struct Painting : ::testing::Test {
    Painting()
    {
        font.addGlyph(65, square);
        for (std::size_t i = 0; i < QKVTffCharColors::colorCount; ++i)
            glyph.colors.color[i] = schemeColour(static_cast<int>(i));
        glyph.colors.showFlags = 0;
        glyph.setFontInfo(&font, 0);
        glyph.setGlyph(65);
        place(glyph);
    }
    QColor colour(int i) const { return schemeColour(i); }
    // Binds the glyph again to the stub font, now reporting these outline kinds.
    void rebindWithKinds(int kinds)
    {
        // The glyph keeps its own outlineKinds, so changing the font alone is not enough and the
        // glyph is bound again. The placement is not repeated, so the canvas coordinates stay
        // those of place().
        font.kinds = kinds;
        glyph.setFontInfo(&font, 0);
        glyph.setGlyph(65);
    }
    // Replaces the glyph's outline by the given points, as an edit does.
    void useOutline(const std::string &points)
    {
        glyph.ensureOutline();
        // release() hands the new outline over to the glyph, which holds it in its outline member
        // from here on.
        glyph.attachOutline(bezierOutline(points).release());
    }
    // Keeps the image in last, so that messages and pixels of the same paint can be checked. A
    // second render would not do, because a warning comes once per outline.
    std::string paintMessages()
    {
        return messagesOf([&] { last = render(glyph); });
    }
    // Declared before the glyph and therefore destroyed after it, since the glyph holds a pointer
    // to this font.
    StubFont font;
    QKVTffCharacter glyph;
    QImage last;
};

// Device sizes of a paint on a 96-dpi screen and on a 300-dpi printer, both without world scaling.
void screenSizes(QKVTffViewTransform &view)
{
    view.pixelX = view.pixelY = 1.0;
    // Pixels per point: 96 / 72 = 1.33, so a pen of 2 points is 2.67 pixels wide.
    view.pointX = view.pointY = 96.0 / 72.0;
}

void printerSizes(QKVTffViewTransform &view)
{
    view.pixelX = view.pixelY = 1.0;
    // 300 / 72 = 4.17 pixels per point, which makes 0.3 point a line of 1.25 pixels.
    view.pointX = view.pointY = 300.0 / 72.0;
}

} // namespace

TEST_F(Painting, ElementPensTakeTheirColourAndStyle)
{
    struct Case {
        int element;
        int colour;
        Qt::PenStyle style;
    };
    // Elements 1 to 20 each have a row. The last row holds numbers outside the range, which fall
    // back to colour 0 and a solid line. Element 21 is missing because its colour depends on the
    // glyph's state; StateTextsAndFillTakeTheStateColour covers it.
    const Case cases[] = {
        {1, 18, Qt::SolidLine},  {2, 15, Qt::SolidLine},  {3, 11, Qt::DashLine},  {4, 11, Qt::DashLine},
        {5, 12, Qt::DashLine},   {6, 13, Qt::DashLine},   {7, 14, Qt::DashLine},   {8, 10, Qt::SolidLine},
        {9, 10, Qt::SolidLine},  {10, 1, Qt::SolidLine},  {11, 2, Qt::SolidLine},  {12, 17, Qt::SolidLine},
        {13, 3, Qt::SolidLine},  {14, 4, Qt::SolidLine},  {15, 5, Qt::SolidLine},  {16, 6, Qt::SolidLine},
        {17, 16, Qt::SolidLine}, {18, 7, Qt::SolidLine},  {19, 8, Qt::SolidLine},  {20, 9, Qt::SolidLine},
        {0, 0, Qt::SolidLine},   {22, 0, Qt::SolidLine},  {-3, 0, Qt::SolidLine},
    };
    screenSizes(glyph.view);
    for (const Case &c : cases) {
        const QPen &pen = glyph.elementPen(c.element);
        EXPECT_TRUE(same(pen.color(), colour(c.colour))) << c.element;
        EXPECT_EQ(pen.style(), c.style) << c.element;
        EXPECT_EQ(pen.capStyle(), Qt::SquareCap) << c.element;
        EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin) << c.element;
        // The result refers to the glyph's one pen member, so the next elementPen() call
        // overwrites it. A caller that needs two pens at once has to copy the first.
        EXPECT_EQ(&pen, &glyph.pen);
        EXPECT_EQ(glyph.elementBrush(c.element).style(), c.element == 10 ? Qt::SolidPattern : Qt::NoBrush)
            << c.element;
    }
}

TEST_F(Painting, PensAreCosmeticOnScreensAndFixedOnFineDevices)
{
    screenSizes(glyph.view);
    // In Qt a pen of width 0 is cosmetic: it stays one pixel wide whatever the painter's scale.
    EXPECT_EQ(glyph.elementPen(2).widthF(), 0.0);
    EXPECT_TRUE(glyph.elementPen(2).isCosmetic());
    EXPECT_DOUBLE_EQ(glyph.elementPen(12).widthF(), 2.0 * 96.0 / 72.0);
    printerSizes(glyph.view);
    EXPECT_DOUBLE_EQ(glyph.elementPen(2).widthF(), 0.3 * 300.0 / 72.0);
    EXPECT_DOUBLE_EQ(glyph.elementPen(12).widthF(), 2.0 * 300.0 / 72.0);
    // Outside a paint every size is 0.
    glyph.view.pixelY = glyph.view.pointY = 0.0;
    // With no pixels per point the product 2 * 0 gives a hairline, not a leftover width from the
    // last device.
    EXPECT_EQ(glyph.elementPen(12).widthF(), 0.0);
}

TEST_F(Painting, BlackFlagBlackensPensButNotTheImageColour)
{
    glyph.colors.showFlags = QKVTffCharColors::AllPensBlack;
    // Runs up to 21, so the state text's pen is included, and starts at 0, which has no element of
    // its own.
    for (int element = 0; element <= 21; ++element)
        EXPECT_TRUE(same(glyph.elementPen(element).color(), Qt::black)) << element;
    // The glyph's state is 0 here, and the brush then carries the image colour, which the flag
    // spares. In states 3 and 4 the same brush does turn black, as the next test shows.
    EXPECT_TRUE(same(glyph.elementBrush(10).color(), colour(1)));
}

TEST_F(Painting, StateTextsAndFillTakeTheStateColour)
{
    struct Case {
        int state;
        int flags;
        QColor pen21;
        QColor brush10;
    };
    // State 1 is a glyph without a font, 3 a glyph the font lacks, 4 one whose metrics fail. For
    // these the brush follows the state text's pen, while in state 0 it stays with the image
    // colour.
    const Case cases[] = {
        {0, 0, colour(19), colour(1)},        {1, 0, colour(19), colour(19)},
        {3, 0, colour(19), colour(19)},       {4, 0, colour(20), colour(20)},
        {3, QKVTffCharColors::AllPensBlack, Qt::black, Qt::black},
        {4, QKVTffCharColors::AllPensBlack, Qt::black, Qt::black},
    };
    for (const Case &c : cases) {
        // The state is set directly, without a font that would produce it, since pen and brush
        // depend on the field alone.
        glyph.state = c.state;
        glyph.colors.showFlags = c.flags;
        EXPECT_TRUE(same(glyph.elementPen(21).color(), c.pen21)) << c.state << " " << c.flags;
        EXPECT_TRUE(same(glyph.elementBrush(10).color(), c.brush10)) << c.state << " " << c.flags;
    }
}

TEST_F(Painting, TextSizesFollowTheEmHeightInPoints)
{
    struct Case {
        double sy;
        double numbers;
        double texts;
    };
    // pointY 1: the em height in points is |sy|.
    const Case cases[] = {{-50.0, 6.0, 7.0}, {-80.0, 6.0, 7.0}, {-440.0, 7.5, 9.5}, {-800.0, 9.0, 12.0},
                          {-5000.0, 9.0, 12.0}};
    // The sizes are constant up to 80 points and from 800 points on, with a straight line between.
    // At 440, halfway, numbers get 6 + 3 / 2 = 7.5 and texts 7 + 5 / 2 = 9.5.
    glyph.view.pointY = 1.0;
    for (const Case &c : cases) {
        glyph.view.sy = c.sy;
        EXPECT_DOUBLE_EQ(glyph.elementFont(18).pointSizeF(), c.numbers) << c.sy;
        EXPECT_DOUBLE_EQ(glyph.elementFont(20).pointSizeF(), c.numbers) << c.sy;
        EXPECT_DOUBLE_EQ(glyph.elementFont(1).pointSizeF(), c.texts) << c.sy;
        EXPECT_DOUBLE_EQ(glyph.elementFont(21).pointSizeF(), c.texts) << c.sy;
        // Element 2 is a line and has no text, so it gets the default font.
        EXPECT_EQ(glyph.elementFont(2), QFont());
    }
}

TEST_F(Painting, PaintWithoutActivePainterDoesNothing)
{
    glyph.paint(nullptr, QPalette(), nullptr);
    // A painter on an empty rectangle's pixmap never becomes active.
    QPixmap empty;
    // Never given a device, so isActive() is false, although the pointer itself is valid. This is
    // a separate case from the null pointer above.
    QPainter inactive;
    // A layer is switched on, so that a paint which went ahead would have something to draw or to
    // complain about.
    glyph.colors.showFlags = QKVTffCharColors::ShowCharBox;
    const std::string messages = messagesOf([&] { glyph.paint(&inactive, QPalette(), &empty); });
    EXPECT_EQ(messages, "");
    EXPECT_EQ(glyph.view.painter, nullptr);
}

TEST_F(Painting, PaintLeavesNoDeviceSizesAndRestoresThePainter)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowImage | QKVTffCharColors::ShowOutline | QKVTffCharColors::ShowPoints
                             | QKVTffCharColors::ShowPointNumbers | QKVTffCharColors::ShowCharBox
                             | QKVTffCharColors::ShowAdvanceBox;
    QImage image = canvas();
    QPainter painter(&image);
    // One hint is on and the other off, so a paint that left either of them at a fixed value of
    // its own would be noticed.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    const QPen before(Qt::green, 3.0);
    painter.setPen(before);
    glyph.paint(&painter, QPalette(Qt::yellow), nullptr);
    EXPECT_EQ(glyph.view.painter, nullptr);
    // Zero sizes are what the pens see outside a paint, see
    // PensAreCosmeticOnScreensAndFixedOnFineDevices.
    EXPECT_EQ(glyph.view.pixelY, 0.0);
    EXPECT_EQ(glyph.view.symbolSize, 0.0);
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    EXPECT_FALSE(painter.testRenderHint(QPainter::TextAntialiasing));
    EXPECT_EQ(painter.pen(), before);
    // QPalette(Qt::yellow) derives its colours from the button colour, so this role shows that the
    // passed palette was taken over.
    EXPECT_EQ(glyph.palette.color(QPalette::Button), QPalette(Qt::yellow).color(QPalette::Button));
}

TEST_F(Painting, EmBoxWithBaselineAndOriginLine)
{
    rebindWithKinds(QKVTffFont::VerticalMetricsKinds);
    glyph.colors.showFlags = QKVTffCharColors::ShowCharBox;
    const QImage image = render(glyph);
    // The em box: x 10 to 110, y 15 (750 units) to 115 (-250 units).
    for (int y : {30, 60, 100}) {
        EXPECT_TRUE(colourNear(image, 10, y, colour(15))) << y;
        EXPECT_TRUE(colourNear(image, 110, y, colour(15))) << y;
    }
    for (int x : {30, 70, 100}) {
        EXPECT_TRUE(colourNear(image, x, 15, colour(15))) << x;
        EXPECT_TRUE(colourNear(image, x, 115, colour(15))) << x;
    }
    // A dashed baseline at y 90 and the vertical origin line at x 19 (90 units).
    EXPECT_GT(countColour(image, colour(11), QRect(12, 89, 97, 3)), 20);
    // The area is 97 pixels wide, so a solid one-pixel line would reach 97; fewer means gaps
    // between dashes. It starts at x 12 and ends at x 108 to stay clear of the box's sides.
    EXPECT_LT(countColour(image, colour(11), QRect(12, 89, 97, 3)), 97);
    // Rows 17 to 86 lie between the box's top edge and the baseline, so the dashed baseline, which
    // has the same colour, is not counted.
    EXPECT_GT(countColour(image, colour(11), QRect(18, 17, 3, 70)), 15);
    EXPECT_TRUE(same(image.pixelColor(60, 60), Qt::white));
}

TEST_F(Painting, OriginLineNeedsTheFontsVerticalMetrics)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowCharBox;
    const QImage image = render(glyph);
    EXPECT_GT(countColour(image, colour(11), QRect(12, 89, 97, 3)), 20);
    // The same area as in the test above, now empty, while the baseline is still there: the two
    // lines share a colour but not their condition.
    EXPECT_EQ(countColour(image, colour(11), QRect(18, 17, 3, 70)), 0);
}

TEST_F(Painting, GlyphBoundsBoxHasNoBaseline)
{
    rebindWithKinds(QKVTffFont::VerticalMetricsKinds);
    glyph.colors.showFlags = QKVTffCharColors::ShowCharBox | QKVTffCharColors::ShowGlyphBoundsBox;
    const QImage image = render(glyph);
    // From 90 to 420 units across, 500 to 0 units high: x 19 to 52, y 40 to 90.
    EXPECT_TRUE(colourNear(image, 19, 65, colour(15)));
    EXPECT_TRUE(colourNear(image, 52, 65, colour(15)));
    EXPECT_TRUE(colourNear(image, 35, 40, colour(15)));
    EXPECT_TRUE(colourNear(image, 35, 90, colour(15)));
    // Baseline and origin line share colour 11, so one count covers both. The font does report
    // vertical metrics here, so the origin line is missing because of the box kind, not because of
    // the font.
    EXPECT_EQ(countColour(image, colour(11)), 0);
}

TEST_F(Painting, MetricLinesSpanTheBoxAtTheirHeights)
{
    struct Case {
        int flag;
        int y;
        int colour;
    };
    // Ascenders 500 units, descenders -200, the Windows descent 200 below the baseline.
    const Case cases[] = {{QKVTffCharColors::ShowAscender, 40, 12},      {QKVTffCharColors::ShowDescender, 110, 12},
                          {QKVTffCharColors::ShowTypoAscender, 40, 13},  {QKVTffCharColors::ShowTypoDescender, 110, 13},
                          {QKVTffCharColors::ShowWinAscent, 40, 14},     {QKVTffCharColors::ShowWinDescent, 110, 14}};
    for (const Case &c : cases) {
        // One flag at a time, because the three pairs lie at the same heights, 90 - 50 = 40 and 90
        // + 20 = 110, and would cover each other.
        glyph.colors.showFlags = c.flag;
        const QImage image = render(glyph);
        const int onLine = countColour(image, colour(c.colour), QRect(10, c.y - 1, 101, 3));
        EXPECT_GT(onLine, 20) << c.flag;
        // Dashed, and nowhere else.
        EXPECT_LT(onLine, 101) << c.flag;
        // The whole image holds no more pixels of this colour than the strip does, so the line
        // neither leaves the box nor appears at a second height.
        EXPECT_EQ(countColour(image, colour(c.colour)), onLine) << c.flag;
    }
}

TEST_F(Painting, SideBearingTicksStandOnTheBaseline)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowSideBearingTicks;
    const QImage image = render(glyph);
    // Origin x 19, advance x 52; ticks 10 symbols (20/3 pixels) each side of the baseline, with a
    // flag of 10/3 pixels at the lower end pointing away from the glyph.
    for (int x : {19, 52}) {
        // The tick runs from 90 - 6.7 = 83.3 to 96.7. With a radius of one pixel, 85 and 94 lie
        // inside it, and 80 and 100 lie clear of both ends.
        EXPECT_TRUE(colourNear(image, x, 85, colour(10))) << x;
        EXPECT_TRUE(colourNear(image, x, 94, colour(10))) << x;
        EXPECT_FALSE(colourNear(image, x, 80, colour(10))) << x;
        EXPECT_FALSE(colourNear(image, x, 100, colour(10))) << x;
    }
    // The flags end 3.3 pixels outside the ticks: 19 - 3.3 = 15.7 on the left and 52 + 3.3 = 55.3
    // on the right.
    EXPECT_TRUE(colourNear(image, 16, 97, colour(10)));
    EXPECT_TRUE(colourNear(image, 55, 97, colour(10)));
    // There is no flag at the upper end, and the next check finds none on the side towards the
    // glyph.
    EXPECT_FALSE(colourNear(image, 16, 83, colour(10)));
    EXPECT_FALSE(colourNear(image, 22, 97, colour(10)));
}

TEST_F(Painting, TopAndBottomTicksNeedVerticalMetrics)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowTopBottomTicks;
    // The stub font's default kinds lack vertical metrics, so the flag alone leaves the canvas
    // white.
    EXPECT_EQ(countNotWhite(render(glyph)), 0);
    rebindWithKinds(QKVTffFont::VerticalMetricsKinds);
    const QImage image = render(glyph);
    // From x 12 (20/3 left of the origin) to 26, at the top bearing (y 40) and the bottom (y 90).
    for (int y : {40, 90}) {
        EXPECT_TRUE(colourNear(image, 20, y, colour(10))) << y;
        EXPECT_FALSE(colourNear(image, 30, y, colour(10))) << y;
    }
    // The flags point away from the glyph, up from the top tick and down from the bottom one. The
    // search reaches rows 37 to 39 and 91 to 93, so the ticks at 40 and 90 cannot satisfy it.
    EXPECT_TRUE(colourNear(image, 12, 38, colour(10)));
    EXPECT_TRUE(colourNear(image, 12, 92, colour(10)));
}

TEST_F(Painting, CharBoxOnAnInvalidViewWarnsAndDrawsNothing)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowCharBox | QKVTffCharColors::ShowSideBearingTicks;
    // Without units per em there is no scale from font units to pixels. Two flags ask for drawing,
    // yet the exact comparison below allows a single warning for the paint.
    glyph.view.unitsX = 0.0;
    EXPECT_EQ(paintMessages(), "[WARNING] no valid input for QKVTffCharacter::DrawCharBox().\n");
    EXPECT_EQ(countNotWhite(last), 0);
}

TEST_F(Painting, OutlineLayerStrokesLinesAndCubicsWithoutClosing)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowOutline;
    // An open run: a line up, a cubic across, a line down; the contour's start is not rejoined.
    useOutline("S100,0 A100,500 C200,800 C300,800 A400,500 A400,0");
    EXPECT_EQ(paintMessages(), "");
    EXPECT_TRUE(colourNear(last, 20, 65, colour(2)));
    EXPECT_TRUE(colourNear(last, 50, 65, colour(2)));
    // The cubic's top at t = 1/2: 725 units, y 17.5.
    EXPECT_TRUE(colourNear(last, 35, 17, colour(2)));
    // (35, 90) is the middle of the line that would lead from the last point back to the start.
    EXPECT_FALSE(colourNear(last, 35, 90, colour(2)));
}

TEST_F(Painting, OutlineLayerWarnsOfBadSequencesOncePerOutline)
{
    struct Case {
        std::string points;
        std::string messages;
    };
    // A cubic needs exactly two control points before its anchor. The first row has one, the
    // second three, and the third a point type the layer does not know.
    const Case cases[] = {
        {"S100,0 C100,500 A400,500", "[WARNING] Invalid sequence of bezier points in glyph 65.\n"},
        {"S100,0 C100,500 C200,500 C300,500 A400,0",
         "[WARNING] Invalid sequence of bezier points in glyph 65.\n"},
        {"S100,0 ?200,200 A400,0", "[WARNING] Invalid point type 99 in glyph 65.\n"},
    };
    glyph.colors.showFlags = QKVTffCharColors::ShowOutline;
    for (const Case &c : cases) {
        useOutline(c.points);
        EXPECT_EQ(paintMessages(), c.messages) << c.points;
        // The same outline is painted again and stays silent, so a repainting window does not fill
        // the log.
        EXPECT_EQ(paintMessages(), "") << c.points;
        // Hands the glyph the very outline it already holds. Attaching counts as a change even
        // then and makes the warnings due again.
        glyph.attachOutline(glyph.outline.get());
        EXPECT_EQ(paintMessages(), c.messages) << c.points;
    }
}

TEST_F(Painting, SkippedAnchorKeepsTheFirstControlPoint)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowOutline;
    // The anchor after one control point is left out; the next control and anchor complete a cubic
    // from the start with the earlier control point first.
    useOutline("S100,0 C100,800 A900,900 C400,800 A400,0");
    // Collects the warning about the sequence, which is not the subject here, and leaves the image
    // in last.
    paintMessages();
    QImage expected = canvas();
    {
        QPainter painter(&expected);
        // The same pen that elementPen() yields for the outline on a screen: colour 2, width 0,
        // square caps and bevel joins. Any difference would break the pixel comparison.
        painter.setPen(QPen(QBrush(colour(2)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        QPainterPath path;
        path.moveTo(20, 90);
        // The points in canvas coordinates: start (20, 90), the kept control (20, 10), the second
        // control (50, 10) and the end (50, 90). The skipped anchor would have been at (100, 0).
        path.cubicTo(20, 10, 50, 10, 50, 90);
        painter.strokePath(path, painter.pen());
    }
    EXPECT_EQ(last, expected);
}

TEST_F(Painting, PointSymbolsOnWholePixelsInTheirColours)
{
    rebindWithKinds(QKVTffFont::PointSymbolKinds);
    glyph.colors.showFlags = QKVTffCharColors::ShowPoints;
    useOutline("S100,0 A100,500 C200,800 T300,500 A400,0 A100,0");
    const QImage image = render(glyph);
    // symbolSize 2/3: an anchor is the outline of a 2-pixel square around (20, 40), its centre free.
    EXPECT_TRUE(colourNear(image, 20, 40, colour(4)));
    EXPECT_TRUE(same(image.pixelColor(20, 40), Qt::white));
    // A rectangle 2 wide and 2 high drawn with a one-pixel pen lights a 3 by 3 block without its
    // centre, which makes 8 pixels.
    EXPECT_EQ(countColour(image, colour(4), QRect(17, 37, 7, 7)), 8);
    // A control point is a small circle, a soft anchor a square in its own colour.
    EXPECT_GT(countColour(image, colour(6), QRect(28, 8, 5, 5)), 0);
    // The soft anchor at (300, 500) lies at (40, 40) on the canvas. The control point above it is
    // at (200, 800), hence (30, 10).
    EXPECT_GT(countColour(image, colour(5), QRect(38, 38, 5, 5)), 0);
    // No control lines without handles: nothing between the anchor and the control point.
    EXPECT_TRUE(same(image.pixelColor(25, 25), Qt::white));
    // The contour start has its direction symbol in the start colour.
    EXPECT_GT(countColour(image, colour(3)), 0);
}

TEST_F(Painting, HandlesJoinControlPointsToTheirAnchors)
{
    rebindWithKinds(QKVTffFont::PointHandleKinds);
    glyph.colors.showFlags = QKVTffCharColors::ShowPoints;
    useOutline("S100,0 A100,500 C200,800 C300,800 A400,500 A400,0 A100,0");
    const QImage image = render(glyph);
    // From the anchor (20, 40) to the first control (30, 10), and from the second (40, 10) to (50, 40).
    EXPECT_TRUE(colourNear(image, 25, 25, colour(6)));
    EXPECT_TRUE(colourNear(image, 45, 25, colour(6)));
    // None between the two control points.
    EXPECT_FALSE(colourNear(image, 35, 10, colour(6), 0));
}

TEST_F(Painting, PointLayerWarnsInLowerCaseOncePerOutline)
{
    rebindWithKinds(QKVTffFont::PointSymbolKinds);
    glyph.colors.showFlags = QKVTffCharColors::ShowPoints;
    useOutline("S100,0 A100,500 ?300,500 A400,0 A100,0");
    // The outline layer starts the same text with a capital, so the first letter tells which of
    // the two layers has warned.
    EXPECT_EQ(paintMessages(), "[WARNING] invalid point type 99 in glyph 65.\n");
    EXPECT_EQ(paintMessages(), "");
}

TEST_F(Painting, WholePixelSymbolsRoundHalvesAwayFromZeroOnTheDevice)
{
    // Outside a paint the device sizes are set by hand: 96 dpi, symbolSize 2/3, so e = 1. The painter
    // is moved by (10, 10): a symbol is centred on the device pixel nearest to its point, halves away
    // from zero on the device whatever side of the painter's origin the point lies on, so that a strip
    // whose origin lies elsewhere puts it on the same pixel.
    struct Case {
        double fontX, fontY;
        int centre;
    };
    // Font (-125, 925) lies at painter (-2.5, -2.5), device (7.5, 7.5); font (-75, 875) at device (12.5, 12.5).
    const Case cases[] = {{-125.0, 925.0, 8}, {-75.0, 875.0, 13}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.centre);
        screenSizes(glyph.view);
        glyph.view.symbolSize = 2.0 / 3.0;
        QImage image = canvas();
        QPainter painter(&image);
        painter.translate(10, 10);
        painter.setPen(QPen(QBrush(Qt::black), 0));
        glyph.drawSymbol(&painter, c.fontX, c.fontY, 13);
        // Ends the painting before the pixels are read.
        painter.end();
        // The 2 by 2 square's outline: the pixels one away from the centre, the centre free.
        EXPECT_TRUE(same(image.pixelColor(c.centre - 1, c.centre - 1), Qt::black));
        EXPECT_TRUE(same(image.pixelColor(c.centre + 1, c.centre + 1), Qt::black));
        EXPECT_TRUE(same(image.pixelColor(c.centre, c.centre), Qt::white));
        EXPECT_EQ(countColour(image, Qt::black), 8);
    }
}

TEST_F(Painting, WholePixelSymbolsKeepTheirShapes)
{
    // Laid on device pixels, every symbol kind lights the pixels of the integer shapes around the
    // nearest whole pixel: font (304, 496) lies at (40.4, 40.4), centre (40, 40); symbolSize 4/3, e = 3.
    screenSizes(glyph.view);
    glyph.view.symbolSize = 4.0 / 3.0;
    // Fits twice the symbol size rounded: 2 * 4 / 3 = 2.67 becomes 3, just as 2 * 2 / 3 = 1.33
    // becomes the 1 of the test above.
    const int e = 3;
    const QPoint q(40, 40);
    // With a one-pixel pen a width of 2 * half lights 2 * half + 1 pixels, which keeps the square
    // symmetric about q: half = 3 covers 37 to 43.
    const auto square = [&q](QPainter &p, int half) {
        p.drawRect(QRect(q.x() - half, q.y() - half, 2 * half, 2 * half));
    };
    const auto circle = [&q, e](QPainter &p) { p.drawEllipse(QRect(q.x() - e, q.y() - e, 2 * e, 2 * e)); };
    struct Case {
        int kind;
        std::function<void(QPainter &)> expected;
    };
    // Kinds 13 and 15 share one shape and differ in colour elsewhere; kind 12 is twice as large.
    // Kind 101 is a cross reaching 2 * e each way with a circle of radius e on top.
    const Case cases[] = {
        {12, [&](QPainter &p) { square(p, 2 * e); }},
        {13, [&](QPainter &p) { square(p, e); }},
        {15, [&](QPainter &p) { square(p, e); }},
        {14, circle},
        {101,
         [&](QPainter &p) {
             p.drawLine(QLine(q.x() - 2 * e, q.y(), q.x() + 2 * e, q.y()));
             p.drawLine(QLine(q.x(), q.y() - 2 * e, q.x(), q.y() + 2 * e));
             circle(p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        QImage drawn = canvas();
        QImage expected = canvas();
        {
            QPainter painter(&drawn);
            painter.setPen(QPen(QBrush(Qt::black), 0));
            glyph.drawSymbol(&painter, 304.0, 496.0, c.kind);
        }
        {
            QPainter painter(&expected);
            painter.setPen(QPen(QBrush(Qt::black), 0));
            c.expected(painter);
        }
        EXPECT_EQ(drawn, expected);
        // Two blank images would be equal too, so the comparison above counts only together with
        // this check.
        EXPECT_GT(countNotWhite(drawn), 0);
    }
}

TEST_F(Painting, SymbolsKeepFractionsOnScaledPainters)
{
    struct Case {
        int kind;
        QRectF box;
        bool ellipse;
    };
    // Symbol size 1/3 under a doubled world: d = 2/3 around (40, 60).
    const double d = 2.0 / 3.0;
    const Case cases[] = {{12, QRectF(40 - 2 * d, 60 - 2 * d, 4 * d, 4 * d), false},
                          {13, QRectF(40 - d, 60 - d, 2 * d, 2 * d), false},
                          {14, QRectF(40 - d, 60 - d, 2 * d, 2 * d), true}};
    for (const Case &c : cases) {
        // On a painter scaled by 2, one device pixel is half a painter unit. This is what makes
        // drawSymbol() keep the fractions instead of moving the symbol to whole pixels.
        glyph.view.pixelX = glyph.view.pixelY = 0.5;
        glyph.view.symbolSize = 1.0 / 3.0;
        QImage drawn = canvas();
        QImage expected = canvas();
        // Both images get the same scale and pen, so the symbol call is the one difference between
        // them. Font (300, 300) is painter (40, 60), the centre of the boxes above.
        for (QImage *image : {&drawn, &expected}) {
            QPainter painter(image);
            painter.scale(2, 2);
            painter.setPen(QPen(QBrush(Qt::black), 0));
            if (image == &drawn)
                glyph.drawSymbol(&painter, 300.0, 300.0, c.kind);
            else if (c.ellipse)
                painter.drawEllipse(c.box);
            else
                painter.drawRect(c.box);
        }
        EXPECT_EQ(drawn, expected) << c.kind;
        EXPECT_GT(countNotWhite(drawn), 0) << c.kind;
    }
}

TEST_F(Painting, StartSymbolShowsTheContourDirection)
{
    screenSizes(glyph.view);
    glyph.view.symbolSize = 2.0 / 3.0;
    const auto drawn = [&](float inX, float inY, float outX, float outY, int orientation) {
        QImage image = canvas();
        QPainter painter(&image);
        painter.setPen(QPen(QBrush(Qt::black), 0));
        // The two tangents are the direction into the start point and the direction out of it; an
        // orientation of 0 means that the contour's direction is not known.
        glyph.drawStartSymbol(&painter, 300.0, 300.0, inX, inY, outX, outY, orientation);
        return image;
    };
    const auto tangentSymbol = [&](float tx, float ty, float outX, float outY, float orientation) {
        QImage image = canvas();
        QPainter painter(&image);
        painter.setPen(QPen(QBrush(Qt::black), 0));
        // The outline's symbol function is static and takes what it needs from this context:
        // painter, view, colours and symbol size. Calling it directly gives the reference image.
        QKVTffTangentSymbolContext context{&painter, &glyph.view, &glyph.colors, 2.0f / 3.0f};
        QKVTffTorvekOutline::drawTangentSymbol(&context, 0, 0, 12, 300.0f, 300.0f, tx, ty, outX, outY,
                                               orientation);
        return image;
    };
    // Without an orientation: the 4-pixel start square around (40, 60).
    const QImage square = drawn(1.0f, 0.0f, 0.0f, 1.0f, 0);
    EXPECT_TRUE(same(square.pixelColor(38, 58), Qt::black));
    EXPECT_TRUE(same(square.pixelColor(42, 62), Qt::black));
    EXPECT_TRUE(same(square.pixelColor(40, 60), Qt::white));
    // With one: the tangent symbol along the mean of both tangents.
    const float h = static_cast<float>(std::sqrt(0.5));
    EXPECT_EQ(drawn(1.0f, 0.0f, 0.0f, 1.0f, 1), tangentSymbol(h, h, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(drawn(1.0f, 0.0f, 0.0f, 1.0f, -1), tangentSymbol(h, h, 0.0f, 1.0f, -1.0f));
    // Tangents that cancel: along the outgoing one.
    EXPECT_EQ(drawn(1.0f, 0.0f, -1.0f, 0.0f, 1), tangentSymbol(-1.0f, 0.0f, -1.0f, 0.0f, 1.0f));
    // The painter's pen is black, so pixels in colour 3 show that the tangent symbol takes the
    // start colour from the scheme.
    EXPECT_GT(countColour(drawn(1.0f, 0.0f, -1.0f, 0.0f, 1), colour(3)), 0);
}

TEST_F(Painting, TorvekFontsDrawTheOutlinesOwnSymbols)
{
    rebindWithKinds(QKVTffFont::OwnPointSymbolKinds);
    glyph.colors.showFlags = QKVTffCharColors::ShowPoints;
    useOutline(square);
    // With these kinds the glyph leaves point symbols to the outline itself, and the bezier
    // outline attached here draws none.
    EXPECT_EQ(countNotWhite(render(glyph)), 0);
    const PointList p = parsePoints(square);
    glyph.attachOutline(new QKVTffTorvekOutline(static_cast<int>(p.codes.size()), p.x.data(), p.y.data(),
                                                p.codes.data(), 330.0, 10.0, 1000));
    const QImage image = render(glyph);
    EXPECT_GT(countColour(image, colour(3)), 0);
    EXPECT_GT(countColour(image, colour(4)), 0);
}

TEST_F(Painting, FilledGlyphReplacesImageAndOutline)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowImage | QKVTffCharColors::ShowFilledGlyph;
    const QImage filled = render(glyph);
    // The square 100..400 by 0..500 units filled in the image colour, unstroked.
    EXPECT_TRUE(same(filled.pixelColor(35, 65), colour(1)));
    // The fill must not bring an outline of its own; strokes belong to ShowOutline.
    EXPECT_EQ(countColour(filled, colour(2)), 0);
    glyph.colors.showFlags =
        QKVTffCharColors::ShowImage | QKVTffCharColors::ShowOutline | QKVTffCharColors::ShowFilledGlyph;
    const QImage stroked = render(glyph);
    EXPECT_TRUE(same(stroked.pixelColor(35, 65), colour(1)));
    // The square's perimeter is 2 * (30 + 50) = 160 pixels, so 100 leaves room for joins and for
    // pixels shared with the fill.
    EXPECT_GT(countColour(stroked, colour(2)), 100);
}

TEST_F(Painting, ImageLayerFallsBackToTheFilledOutline)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowImage | QKVTffCharColors::ShowOutline;
    const QImage image = render(glyph);
    // ShowFilledGlyph is not set here, so this fill comes from the image layer.
    EXPECT_TRUE(same(image.pixelColor(35, 65), colour(1)));
    // The outline layer strokes the square over the fill.
    EXPECT_TRUE(colourNear(image, 20, 65, colour(2)));
}

namespace {

// A font that renders every glyph as the given 8-bit coverage image, offset from the origin.
class ImageFont : public StubFont
{
public:
    QImage *glyphImage(int, int, int, int, double, double, int, double *xOffset, double *yOffset) override
    {
        *xOffset = offsetX;
        *yOffset = offsetY;
        // The caller gets a heap copy of its own. A null image is reported as a null pointer,
        // unless returnEmpty asks for an image object without pixels, which the glyph has to
        // handle as a separate case.
        return image.isNull() && !returnEmpty ? nullptr : new QImage(image);
    }
    QImage image;
    bool returnEmpty = false;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

QImage coverage(int width, int height, const std::vector<uchar> &bytes)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = bytes[static_cast<std::size_t>(y * width + x)];
    return image;
}

struct ImagePainting : Painting {
    ImagePainting()
    {
        imageFont.addGlyph(65, square);
        // The base constructor has already bound the glyph to the plain stub font; this replaces
        // that binding.
        glyph.setFontInfo(&imageFont, 0);
        glyph.setGlyph(65);
        place(glyph);
        glyph.colors.showFlags = QKVTffCharColors::ShowImage;
    }
    ImageFont imageFont;
};

} // namespace

TEST_F(ImagePainting, CoverageBlendsOverTheBackground)
{
    struct Case {
        QColor colour;
        int alpha;
        bool background;
        QColor expected;
    };
    // Full coverage lets white through at 255 - alpha: 255 - 192 = 63, and 255 - 196 = 59. For the
    // last row red is 153 + 59 = 212 and green 76 + 59 = 135, with the divisions rounded down.
    const Case cases[] = {
        {Qt::black, 192, true, QColor(63, 63, 63)},
        {Qt::black, 192, false, QColor(63, 63, 63)},
        {QColor(200, 100, 0), 196, true, QColor(200 * 196 / 255 + 59, 100 * 196 / 255 + 59, 59)},
    };
    // Row by row: covered, free, covered, then free, covered, half covered. Four pixels change in
    // the end, and the half covered one must match neither white nor the full colour.
    imageFont.image = coverage(3, 2, {255, 0, 255, 0, 255, 128});
    // The image's top left at the origin moved by the offsets: (10 + 5, 90 - 30).
    imageFont.offsetX = 5.0;
    imageFont.offsetY = 30.0;
    for (const Case &c : cases) {
        QColor imageColour = c.colour;
        imageColour.setAlpha(c.alpha);
        glyph.colors.color[QKVTffCharColors::ImageColor] = imageColour;
        // The colour is part of the prepared image, so a change of colour requires a new one;
        // otherwise the second and third rows would show the first row's.
        glyph.imageInvalid = true;
        QPixmap white(canvas_size, canvas_size);
        white.fill(Qt::white);
        const QImage image = render(glyph, c.background ? &white : nullptr);
        const QString at = c.colour.name() + (c.background ? " over background" : "");
        EXPECT_TRUE(same(image.pixelColor(15, 60), c.expected)) << at.toStdString();
        EXPECT_TRUE(same(image.pixelColor(16, 60), Qt::white)) << at.toStdString();
        EXPECT_TRUE(same(image.pixelColor(17, 60), c.expected)) << at.toStdString();
        EXPECT_TRUE(same(image.pixelColor(16, 61), c.expected)) << at.toStdString();
        EXPECT_FALSE(same(image.pixelColor(17, 61), Qt::white)) << at.toStdString();
        EXPECT_FALSE(same(image.pixelColor(17, 61), c.expected)) << at.toStdString();
        EXPECT_EQ(countNotWhite(image), 4) << at.toStdString();
    }
}

TEST_F(ImagePainting, ExactChannelsWithoutBackground)
{
    imageFont.image = coverage(1, 1, {255});
    glyph.colors.color[QKVTffCharColors::ImageColor] = QColor(200, 100, 0, 196);
    glyph.imageInvalid = true;
    // Premultiplied colour at alpha 196, composed by the painter over white.
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dots_per_metre_96);
    image.setDotsPerMeterY(dots_per_metre_96);
    image.fill(Qt::transparent);
    place(glyph);
    // With the origin and both offsets at 0, the single covered pixel falls on (0, 0). This has to
    // follow place(), which sets the origin to (10, 90).
    glyph.view.ox = 0.0;
    glyph.view.oy = 0.0;
    {
        QPainter painter(&image);
        glyph.paint(&painter, QPalette(), nullptr);
    }
    const QRgb p = image.pixel(0, 0);
    EXPECT_EQ(qAlpha(p), 196);
    // Premultiplied red: 200 * 196 / 255 = 153, rounded down.
    EXPECT_EQ(qRed(image.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(0, 0)), 200 * 196 / 255);
}

TEST_F(ImagePainting, ImagesAreClippedToTheVisibleWindow)
{
    // A 20 x 20 image hanging over the top left corner: only its visible part is read and drawn.
    imageFont.image = coverage(20, 20, std::vector<uchar>(400, 255));
    imageFont.offsetX = -20.0;
    imageFont.offsetY = 100.0;
    glyph.colors.color[QKVTffCharColors::ImageColor] = QColor(Qt::black);
    const QImage image = render(glyph);
    // The left edge is at 10 - 20 = -10 and the top at 90 - 100 = -10, which leaves columns and
    // rows 0 to 9.
    EXPECT_EQ(countColour(image, Qt::black), 10 * 10);
    EXPECT_TRUE(same(image.pixelColor(0, 0), Qt::black));
    EXPECT_TRUE(same(image.pixelColor(9, 9), Qt::black));
    // Now the image spans x -190 to -171 and has no visible part at all, so nothing may be drawn.
    imageFont.offsetX = -200.0;
    glyph.imageInvalid = true;
    EXPECT_EQ(countNotWhite(render(glyph)), 0);
}

TEST_F(ImagePainting, AnEmptyImageLeavesTheFilledOutline)
{
    imageFont.image = QImage(0, 0, QImage::Format_Grayscale8);
    // Makes the font return an image object of size 0 by 0 instead of a null pointer; both lead to
    // the filled outline.
    imageFont.returnEmpty = true;
    const QImage image = render(glyph);
    EXPECT_TRUE(same(image.pixelColor(35, 65), colour(1)));
}

TEST_F(ImagePainting, OnlyEightBitImagesAreDrawn)
{
    QImage rgb(4, 4, QImage::Format_ARGB32);
    rgb.fill(Qt::black);
    imageFont.image = rgb;
    glyph.colors.color[QKVTffCharColors::ImageColor] = QColor(Qt::black);
    EXPECT_EQ(paintMessages(), "");
    // An image of another depth is dropped silently. Unlike an empty image it does not bring up
    // the filled outline either.
    EXPECT_EQ(countNotWhite(last), 0);
}

TEST_F(Painting, AuxPointsShowOnlyWithTheirFlag)
{
    glyph.addAuxPoint(300, 300, 7, 0);
    glyph.colors.showFlags = 0x0;
    // Hidden points must not enlarge any rectangle, so the result is empty even though a point
    // exists.
    EXPECT_EQ(glyph.auxPointsRect(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(countNotWhite(render(glyph)), 0);
    glyph.colors.showFlags = QKVTffCharColors::ShowAuxPoints;
    const QImage image = render(glyph);
    // A cross 2 pixels each way around (40, 60) in the auxiliary symbol colour, its number starting there.
    EXPECT_TRUE(colourNear(image, 38, 60, colour(8)));
    EXPECT_TRUE(colourNear(image, 42, 60, colour(8)));
    EXPECT_TRUE(colourNear(image, 40, 58, colour(8)));
    EXPECT_TRUE(colourNear(image, 40, 62, colour(8)));
    EXPECT_FALSE(colourNear(image, 40, 65, colour(8)));
    // Lies right of the cross, which ends at x 42, and above y 60, because text stands with its
    // baseline on the point.
    QImage number = image.copy(43, 50, 8, 9);
    EXPECT_GT(countNotWhite(number), 0);
}

TEST_F(Painting, PointNumbersSkipTheClosingPoint)
{
    rebindWithKinds(0x0);
    useOutline("S100,0 A100,500 A400,500 A400,0 A100,0 S600,0 A600,300 A800,0 A600,0");
    // The closing points of both contours get no number. secondStart tells whether the first
    // contour's closing point still uses one up: 4 if it does not, 5 if it does.
    const auto expectedNumbers = [&](int secondStart) {
        QImage image = canvas();
        QPainter painter(&image);
        QFont numbers;
        // The em is 100 pixels high, 75 points at 96 dpi, which is below 80 and so gives the
        // smallest size.
        numbers.setPointSizeF(6.0);
        painter.setFont(numbers);
        painter.setPen(QPen(QBrush(colour(7)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const QPointF first[] = {{20, 90}, {20, 40}, {50, 40}, {50, 90}};
        for (int i = 0; i < 4; ++i)
            painter.drawText(first[i], QString::number(i));
        const QPointF second[] = {{70, 90}, {70, 60}, {90, 90}};
        for (int i = 0; i < 3; ++i)
            painter.drawText(second[i], QString::number(secondStart + i));
        return image;
    };
    glyph.colors.showFlags = QKVTffCharColors::ShowPointNumbers;
    EXPECT_EQ(render(glyph), expectedNumbers(4));
    font.kinds = 0x8;
    // Written straight into the glyph, so that the replaced outline stays in place; binding the
    // font again is not needed for this switch.
    glyph.outlineKinds = QKVTffFont::NumberedClosingPointKinds;
    EXPECT_EQ(render(glyph), expectedNumbers(5));
}

TEST_F(Painting, StateTextCentredInTheWarningColour)
{
    glyph.setGlyph(999);
    EXPECT_EQ(glyph.state, QKVTffCharacter::GlyphNotInFont);
    place(glyph);
    glyph.colors.showFlags = QKVTffCharColors::ShowCharBox;
    const QImage image = render(glyph);
    QImage expected = canvas();
    {
        QPainter painter(&expected);
        QFont text;
        // The em height of 75 points gives texts their smallest size, 7.
        text.setPointSizeF(7.0);
        painter.setFont(text);
        painter.setPen(QPen(QBrush(colour(19)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawText(glyph.charBoxRect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextWordWrap,
                         QStringLiteral("glyph 999 not in font"));
    }
    // Equality over the whole canvas also shows that ShowCharBox draws no box while the glyph is
    // not in the font.
    EXPECT_EQ(image, expected);
    EXPECT_GT(countColour(image, colour(19)), 0);
}

TEST_F(Painting, StateTextSinksUnderThePlaceholderFlag)
{
    glyph.setFontInfo(nullptr, 0);
    place(glyph);
    // The em box runs from y 15 to 115, the placeholder face from 23 to 90.
    const auto inkRows = [](const QImage &image, int top, int bottom) {
        // Both row numbers are inclusive, hence the + 1.
        return countNotWhite(image.copy(0, top, canvas_size, bottom - top + 1));
    };
    glyph.colors.showFlags = 0;
    const QImage centred = render(glyph);
    // The em box is centred on row (15 + 115) / 2 = 65, so the text has to lie around it.
    EXPECT_GT(inkRows(centred, 55, 75), 0);
    EXPECT_EQ(inkRows(centred, 0, 50), 0);
    EXPECT_EQ(inkRows(centred, 80, canvas_size - 1), 0);
    EXPECT_EQ(countColour(centred, colour(19), QRect(40, 25, 50, 25)), 0);

    glyph.colors.showFlags = QKVTffCharColors::PlaceholderUnderText;
    const QImage lowered = render(glyph);
    // With the flag the text moves to the lower end of the em box, and the next check keeps it
    // from running below it.
    EXPECT_GT(inkRows(lowered, 100, 116), 0);
    EXPECT_EQ(inkRows(lowered, 117, canvas_size - 1), 0);
    // The filled ring covers far more pixels of the exact colour than thin text could, which is
    // why a count tells them apart.
    EXPECT_GT(countColour(lowered, colour(19), QRect(10, 20, 70, 75)), 300);
}

TEST_F(Painting, InfoTextStaysCentredOnTheBox)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowInfoText;
    const auto expected = [&](const QString &label) {
        QImage image = canvas();
        QPainter painter(&image);
        QFont text;
        text.setPointSizeF(7.0);
        painter.setFont(text);
        painter.setPen(QPen(QBrush(colour(18)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        QRectF r = glyph.charBoxRect();
        // Half of what the label is wider than the box. A label of 140 in a box of 100 gives 20,
        // added on both sides so that the centre stays put; a narrower label gives a negative
        // value and leaves the box as it is.
        const double e = (96.0 / 72.0 * QFontMetricsF(text).horizontalAdvance(label) - r.width()) / 2.0;
        if (e > 0.0)
            r.adjust(-e, 0.0, e, 0.0);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignRight, label);
        return image;
    };
    glyph.labelText = QStringLiteral("65");
    EXPECT_EQ(render(glyph), expected(glyph.labelText));
    glyph.labelText = QStringLiteral("65 (a label far wider than the glyph's own box)");
    EXPECT_EQ(render(glyph), expected(glyph.labelText));
    glyph.labelText.clear();
    EXPECT_EQ(countNotWhite(render(glyph)), 0);
}

TEST_F(Painting, SelectionIsDrawnInItsColour)
{
    useOutline(square);
    QKVTOutlineSelection selection;
    selection.scope = 1;
    // Range 1 to 1 selects the second point, since counting starts at 0: font (100, 500), canvas
    // (20, 40). No show flag is set, so the selection does not depend on one.
    selection.addRange(1, 1);
    glyph.outline->setSelection(selection);
    const QImage image = render(glyph);
    // A square around the point (20, 40), two points wide.
    EXPECT_GT(countColour(image, colour(17), QRect(14, 34, 13, 13)), 0);
    // The count over the whole image equals the count near the point, so no other point is marked.
    EXPECT_EQ(countColour(image, colour(17)), countColour(image, colour(17), QRect(14, 34, 13, 13)));
}

TEST_F(Painting, PaintBoundsMarginFollowsTheShownLayers)
{
    glyph.colors.showFlags = QKVTffCharColors::ShowImage;
    // The margin of the image layer alone is the base; the other layers are measured against it,
    // so the test does not depend on the box itself.
    const QRectF plain = glyph.paintBounds();
    glyph.colors.showFlags = QKVTffCharColors::ShowPoints;
    const QRectF wide = glyph.paintBounds();
    EXPECT_DOUBLE_EQ(wide.left(), plain.left() - 20.0);
    EXPECT_DOUBLE_EQ(wide.bottom(), plain.bottom() + 20.0);
    glyph.colors.showFlags = QKVTffCharColors::ShowOutline;
    const QRectF narrow = glyph.paintBounds();
    EXPECT_DOUBLE_EQ(narrow.right(), plain.right() + 2.0);
}

// The placeholder of a glyph object without a valid glyph, filled under its state text.
class Placeholder : public ::testing::Test
{
protected:
    // Builds a glyph in the wanted state, paints it and counts the pixels in colour c. Without a
    // font the state is 1, a missing glyph 999 gives 3, and glyph 65 with failing metrics gives 4.
    // The colours stay the glyph's defaults, which is why the test expects gray and red instead of
    // scheme colours.
    int filled(int state, int flags, const QColor &c)
    {
        StubFont font;
        font.addGlyph(65, square);
        QKVTffCharacter glyph;
        if (state >= 3) {
            font.metricsFail = state == 4;
            glyph.setFontInfo(&font, 0);
            glyph.setGlyph(state == 4 ? 65 : 999);
        }
        EXPECT_EQ(glyph.state, state);
        place(glyph);
        glyph.colors.showFlags = flags;
        return countColour(render(glyph), c);
    }
};

TEST_F(Placeholder, RingTakesTheStateColour)
{
    // The light gray text alone leaves hardly a pixel of the exact colour; the filled ring many.
    const QColor gray(160, 160, 164);
    EXPECT_LT(filled(1, 0, gray), 50);
    const int under = QKVTffCharColors::PlaceholderUnderText;
    const int black = QKVTffCharColors::PlaceholderUnderText | QKVTffCharColors::AllPensBlack;
    EXPECT_GT(filled(1, under, gray), 500);
    EXPECT_GT(filled(3, under, gray), 500);
    EXPECT_GT(filled(1, black, Qt::black), 500);
    // The flag blackens ring and text alike, so the gray has to disappear completely.
    EXPECT_EQ(filled(1, black, gray), 0);
    EXPECT_GT(filled(4, under, Qt::red), 500);
    EXPECT_EQ(filled(4, under, gray), 0);
}

TEST(WhiteBackground, ActiveAndInactiveWindowsTurnWhite)
{
    QWidget widget;
    QPalette dark = widget.palette();
    dark.setColor(QPalette::Window, Qt::darkBlue);
    // The dark palette makes sure that white comes from the call and is not simply the platform's
    // default.
    widget.setPalette(dark);
    setWhiteBackground(&widget);
    EXPECT_TRUE(widget.autoFillBackground());
    EXPECT_EQ(widget.palette().color(QPalette::Active, QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(widget.palette().color(QPalette::Inactive, QPalette::Window), QColor(Qt::white));
    // A null widget has to be accepted; reaching the end of the test is the check.
    setWhiteBackground(nullptr);
}

namespace {

// An outline of a kind that has no undo name.
class NamelessOutline : public QKVTffOutline
{
public:
    explicit NamelessOutline(const PointList &p)
        : QKVTffOutline(static_cast<int>(p.codes.size()), p.x.data(), p.y.data(), p.codes.data(), 500.0, 0.0,
                        1000, 2)
    {
    }
    int outlineKind() const override { return 7; }
    // Builds a new square instead of copying this object, which amounts to the same here because
    // the test creates each instance from the square.
    QKVTffOutline *clone() const override { return new NamelessOutline(parsePoints(square)); }
};

} // namespace

TEST(UndoPush, AFailedPushLeavesNoEntry)
{
    StubFont font;
    font.addGlyph(65, square);
    QKVTffCharacter glyph;
    glyph.setFontInfo(&font, 0);
    glyph.setGlyph(65);
    QKVTffUndoStore store;
    // The first push has to succeed, because the checks below rely on an entry that the failing
    // push must leave alone.
    ASSERT_TRUE(glyph.pushUndoState(store, QStringLiteral("first")));
    glyph.attachOutline(new NamelessOutline(parsePoints(square)));
    EXPECT_FALSE(glyph.pushUndoState(store, QStringLiteral("second")));
    ASSERT_EQ(store.entries.size(), 1u);
    // Entries are grouped by glyph, here 65. The list still holds the one state, and its name
    // shows that it is the first and not a replacement.
    EXPECT_EQ(store.entries[65].size(), 1u);
    EXPECT_EQ(store.entries[65].back().objectName(), QStringLiteral("first"));

    QKVTffUndoStore fresh;
    EXPECT_FALSE(glyph.pushUndoState(fresh, QStringLiteral("only")));
    // For a glyph without earlier states a failing push must not even leave an empty list behind,
    // which size checks on the other store could not show.
    EXPECT_TRUE(fresh.entries.empty());
}

int main(int argc, char **argv)
{
    // QPixmap and QWidget need a full QApplication, not just a core application.
    return run_qt_tests<QApplication>(argc, argv);
}
