// The glyph line: layout numbers, centring, zoom rounding, labels, the sample line, the shared glyph
// objects, and picking and dragging points over overlapping glyphs. The square glyphs 65 and 66
// (100..400 by 0..500, side bearings 10 and 20, em 1000) in a 200-pixel cell at (50, 300) have their
// point (100, 500) at line pixel (52, 200).
#include "tests/fontfile/glyph_fixture.h"
#include "tests/fontfile/scroll_strips.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfftext.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>


namespace {

constexpr const char *square = "S100,0 A100,500 A400,500 A400,0 A100,0";
// Image, outline, point symbols and the advance-kind character box.
constexpr int picking_flags = 0x200027;

// Counts the repaint and resize requests the line makes through its virtual operations.
struct CountingLine : QKVTffText {
    void updateView() override { ++views; }
    void updateSize() override
    {
        ++sizes;
        QKVTffText::updateSize();
    }
    int views = 0;
    int sizes = 0;
};

void expect_rect(const QRectF &rect, double x, double y, double width, double height)
{
    EXPECT_DOUBLE_EQ(rect.x(), x);
    EXPECT_DOUBLE_EQ(rect.y(), y);
    EXPECT_DOUBLE_EQ(rect.width(), width);
    EXPECT_DOUBLE_EQ(rect.height(), height);
}

void append_square(QKVTffText &line, int code)
{
    line.appendGlyph(code, 200, 200, 50, 300, 0, 0, 0, 0, 192, picking_flags, 0, 0, 0, 0, true, QString(),
                     Qt::black);
}

// The line painted into an image of the given device-pixel ratio; rect and size in widget pixels.
QImage painted(QKVTffText &line, const QRectF &rect, QSize size, qreal ratio = 1.0)
{
    QImage image(size * ratio, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::blue);
    QPainter painter(&image);
    line.paint(&painter, QPalette(), rect);
    painter.end();
    return image;
}

// Every glyph comes with a 10 by 10 image of full coverage whose top-left corner is the glyph origin.
struct ImageFont : StubFont {
    QImage *glyphImage(int, int, int, int, double, double, int, double *xOffset, double *yOffset) override
    {
        auto *image = new QImage(10, 10, QImage::Format_Grayscale8);
        image->fill(255);
        *xOffset = 0.0;
        *yOffset = 0.0;
        return image;
    }
};

// Whether any pixel within one pixel of (x, y) differs from the colour; aliased edges may move by one.
bool drawn_near(const QImage &image, int x, int y, const QColor &background)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(x + dx, y + dy) != background)
                return true;
    return false;
}

// The device pixels a paint of a widget rectangle touches: at a fractional ratio those along its
// edges are shared with the neighbouring strips, and the paint must leave them as the whole paint has them.
QRect touched_device_pixels(const QRect &strip, qreal ratio)
{
    return QRectF(QPointF(strip.topLeft()) * ratio, QSizeF(strip.size()) * ratio).toAlignedRect();
}

// The smallest rectangle around the pixels of a colour inside an area.
QRect colour_bounds(const QImage &image, QRgb colour, const QRect &area)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

struct LineOverFont : ::testing::Test {
    LineOverFont()
    {
        font.addGlyph(65, square);
        font.addGlyph(66, square);
        line.setFontInfo(&font, 0);
    }
    // Loads the outlines that painting would load, so that points can be picked.
    void loadOutlines()
    {
        for (auto &entry : line.characters)
            entry.second->ensureOutline();
    }
    // A line pixel in widget pixels.
    QPoint widgetPixel(double x, double y) const
    {
        return QPoint(qRound(x - line.contentRect.x()), qRound(y - line.contentRect.y()));
    }
    QImage paintedWhole()
    {
        return painted(line, QRectF(QPointF(0, 0), line.contentRect.size()), line.contentRect.size().toSize());
    }
    // Line pixel (52, 200) in widget pixels.
    QPointF topLeftPoint() const { return QPointF(52.0 - line.contentRect.x(), 200.0 - line.contentRect.y()); }
    StubFont font;
    CountingLine line;
};

} // namespace

TEST(GlyphLine, NewLineHasTheUnitSquareAndItsMargin)
{
    QKVTffText line;
    expect_rect(line.bounds, 0, 0, 1, 1);
    expect_rect(line.contentRect, -3, -3, 7, 7);
    EXPECT_TRUE(line.characters.empty());
    EXPECT_EQ(line.emSize, 1000.0);
    EXPECT_EQ(line.emBoxYMin, -250.0);
    EXPECT_EQ(line.winDescent, 200.0);
    EXPECT_EQ(line.selectedElement, -1);
    EXPECT_EQ(line.zoom, 100);
    EXPECT_EQ(line.backgroundColor, QColor(Qt::white));
    EXPECT_FALSE(line.lastElement.color.isValid());
}

TEST(GlyphLine, ContentRectangleCentresInTheViewport)
{
    struct Case {
        const char *name;
        int centering;
        double viewportWidth;
        double viewportHeight;
        QRectF expected;
    };
    const Case cases[] = {
        {"horizontally", 1, 200, 50, QRectF(-40, 10, 200, 100)},
        {"viewport narrower than the content", 1, 50, 50, QRectF(10, 10, 100, 100)},
        {"viewport still unknown", 3, -1, 300, QRectF(10, 10, 100, 100)},
        {"vertically", 2, 200, 300, QRectF(10, -90, 100, 300)},
        {"both", 3, 120, 104, QRectF(0, 8, 120, 104)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKVTffText line;
        line.bounds = QRectF(13, 13, 94, 94);
        line.centering = c.centering;
        line.viewportWidth = c.viewportWidth;
        line.viewportHeight = c.viewportHeight;
        line.updateSize();
        expect_rect(line.contentRect, c.expected.x(), c.expected.y(), c.expected.width(), c.expected.height());
    }

    QKVTffText flat;
    flat.bounds = QRectF(5, 5, 0, 10);
    flat.updateSize();
    expect_rect(flat.contentRect, 0, 0, 6, 6);
}

TEST(GlyphLine, ZoomRoundsHalvesAwayFromZero)
{
    CountingLine line;
    QKVTffText::Element e;
    e.x = 3;
    e.y = -3;
    e.scaleX = 81;
    e.shiftY = -0.5;

    line.setZoomFactor(200);
    EXPECT_EQ(line.zoomedElement(e).scaleX, 162.0);
    line.setZoomFactor(150);
    const QKVTffText::Element z = line.zoomedElement(e);
    EXPECT_EQ(z.x, 5.0);
    EXPECT_EQ(z.y, -5.0) << "-4.5 rounds away from zero";
    EXPECT_EQ(z.shiftY, -1.0);
    EXPECT_EQ(line.zoomedPoint(QPointF(3, -3)), QPoint(5, -5));
    EXPECT_DOUBLE_EQ(line.unzoom(150), 100.0);

    QKVTffText::Label label{QStringLiteral("x"), QRectF(1, 3, 5, -3)};
    expect_rect(line.zoomedLabel(label).rect, 2, 5, 8, -5);

    const int views = line.views;
    line.setZoomFactor(150);
    EXPECT_EQ(line.views, views) << "the current zoom requests no repaint";
}

TEST(GlyphLine, ZoomStaysInItsRange)
{
    struct Case {
        int percent;
        int zoom;
    };
    for (const Case c : {Case{0, 1}, Case{-50, 1}, Case{6400, 6400}, Case{100000, 6400}}) {
        QKVTffText line;
        line.setZoomFactor(c.percent);
        EXPECT_EQ(line.zoom, c.zoom) << c.percent;
    }
    QKVTffText line;
    line.zoom = 0;
    EXPECT_EQ(line.unzoom(10), 0.0);
}

TEST(GlyphLine, ZoomScalesTheLayoutEvenWhileBlocked)
{
    QKVTffText line;
    line.appendLabel(QStringLiteral("a"), QRectF(10, 20, 30, 40));
    expect_rect(line.bounds, 0, 0, 40, 60);
    line.blockLayout();
    line.setZoomFactor(50);
    expect_rect(line.bounds, 0, 0, 20, 30);
    expect_rect(line.contentRect, -3, -3, 26, 36);
}

TEST(GlyphLine, AddLabelPlacesTheRectangleInPenUnits)
{
    QKVTffText line;
    line.addLabel(QStringLiteral("abc"), 1, 2, 3, 0.5);
    ASSERT_EQ(line.labels.size(), 1);
    expect_rect(line.labels[0].rect, 64, 128, 192, 32);
    EXPECT_DOUBLE_EQ(line.penX, 4.0);
    EXPECT_DOUBLE_EQ(line.penY, 2.5);
    expect_rect(line.bounds, 0, 0, 256, 160);

    // Unmeasured sides take the application font's size and lift the label above y.
    const QFontMetrics metrics{QFont()};
    const double height = (metrics.height() + 4) / 64.0;
    line.addLabel(QString(), 0, 0, 0, 0);
    expect_rect(line.labels[1].rect, 0, -(metrics.height() + 4), 4, metrics.height() + 4);
    EXPECT_DOUBLE_EQ(line.penX, 4.0 / 64);
    EXPECT_DOUBLE_EQ(line.penY, height);
}

TEST(GlyphLine, LayoutWaitsForUnblock)
{
    CountingLine line;
    const int sizes = line.sizes;
    line.blockLayout();
    line.appendLabel(QStringLiteral("a"), QRectF(0, 0, 100, 50));
    line.appendLabel(QStringLiteral("b"), QRectF(0, 0, 10, 80));
    expect_rect(line.bounds, 0, 0, 1, 1);
    EXPECT_EQ(line.sizes, sizes);
    line.unblockLayout();
    expect_rect(line.bounds, 0, 0, 100, 80);
    EXPECT_EQ(line.sizes, sizes + 1);
}

TEST(GlyphLine, SampleLineHasThreeGlyphsPerCodeInColoursModulo255)
{
    QKVTffText line;
    line.makeSampleText();
    ASSERT_EQ(line.elements.size(), 78);
    EXPECT_EQ(line.backgroundColor, QColor(QStringLiteral("#ccaa00")));
    EXPECT_EQ(line.elements.front().code, 34);
    EXPECT_EQ(line.elements.back().code, 59);
    EXPECT_EQ(line.characters.size(), 26u) << "one glyph object per code";

    struct Case {
        int index;
        int code;
        double x, y, scaleX, scaleY;
        QColor color;
    };
    const Case cases[] = {
        {0, 34, 0, 200, 50, 100, QColor(255, 0, 0)},
        {1, 34, 80, 200, 50, 100, QColor(75, 99, 53)},
        {2, 34, 0, 280, 50, 100, QColor(150, 198, 106)},
        {3, 35, 80, 280, 65, 110, QColor(225, 42, 159)},
        // 225 + 75 = 300 wraps to 45, not 44.
        {4, 35, 160, 200, 65, 110, QColor(45, 141, 212)},
        {77, 59, 0, 2280, 425, 350, QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        const QKVTffText::Element &e = line.elements[c.index];
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, c.y);
        EXPECT_EQ(e.scaleX, c.scaleX);
        EXPECT_EQ(e.scaleY, c.scaleY);
        EXPECT_EQ(e.showFlags, 0x200027);
        EXPECT_EQ(e.imageAlpha, 128);
        if (c.color.isValid()) {
            EXPECT_EQ(e.color, c.color);
        }
    }

    QKVTffText large;
    large.makeLargeSampleText();
    EXPECT_EQ(large.backgroundColor, QColor(Qt::white));
    EXPECT_EQ(large.elements[4].x, 640.0);
    EXPECT_EQ(large.elements[4].scaleY, 440.0);
    EXPECT_GT(large.bounds.width(), 3 * line.bounds.width());
}

TEST(GlyphLine, PaintFillsTheBackgroundAndGreyLabelsAtTheExposedOffset)
{
    QKVTffText line;
    line.addLabel(QString(), 1, 1, 1, 1);
    expect_rect(line.contentRect, -3, -3, 134, 134);
    line.setBackgroundColor(Qt::white);

    // The label (64, 64, 64, 64) lies at widget pixels 67 to 130.
    const QImage whole = painted(line, QRectF(0, 0, 134, 134), QSize(140, 140));
    EXPECT_EQ(whole.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(whole.pixelColor(67, 67), QColor(192, 192, 192));
    EXPECT_EQ(whole.pixelColor(130, 130), QColor(192, 192, 192));
    EXPECT_EQ(whole.pixelColor(131, 131), QColor(Qt::white));
    EXPECT_EQ(whole.pixelColor(135, 135), QColor(Qt::blue)) << "nothing outside the rectangle";

    const QImage part = painted(line, QRectF(60, 60, 20, 20), QSize(140, 140));
    EXPECT_EQ(part.pixelColor(59, 59), QColor(Qt::blue));
    EXPECT_EQ(part.pixelColor(62, 62), QColor(Qt::white));
    EXPECT_EQ(part.pixelColor(70, 70), QColor(192, 192, 192));
    EXPECT_EQ(part.pixelColor(80, 80), QColor(Qt::blue));

    line.setZoomFactor(50);
    const QImage half = painted(line, QRectF(0, 0, 70, 70), QSize(70, 70));
    EXPECT_EQ(half.pixelColor(35, 35), QColor(192, 192, 192));
    EXPECT_EQ(half.pixelColor(34, 34), QColor(Qt::white));
}

TEST(GlyphLine, EmptyRectangleOrNoPainterPaintsNothing)
{
    QKVTffText line;
    line.addLabel(QStringLiteral("a"), 0, 0, 1, 1);
    for (const QRectF &rect : {QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 0.5), QRectF(0, 0, -5, 10)}) {
        const QImage image = painted(line, rect, QSize(10, 10));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue));
    }
    line.paint(nullptr, QPalette(), QRectF(0, 0, 10, 10));
}

TEST_F(LineOverFont, FontMetricsComeFromTheFontAndAZeroEmBecomes2048)
{
    EXPECT_EQ(line.emSize, 1000.0);
    EXPECT_EQ(line.ascender, 500.0);
    font.em = 0.0;
    line.setFontInfo(&font, 0);
    EXPECT_EQ(line.emSize, 2048.0);

    font.em = 500.0;
    font.format = 3;
    line.setFontInfo(&font, 0);
    EXPECT_EQ(line.emSize, 1000.0) << "not a font file: default metrics";
    EXPECT_EQ(line.file, &font);
}

TEST_F(LineOverFont, AnEmThatIsNoFiniteNumberBecomes2048ForTheLineAndItsGlyphs)
{
    for (const double em : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(em);
        font.em = em;
        line.setFontInfo(&font, 0);
        EXPECT_EQ(line.emSize, 2048.0);
        append_square(line, 65);
        const QKVTffCharacter *glyph = line.character(65, true);
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->emSize, 2048.0);
        line.clear();
    }
}

TEST_F(LineOverFont, ElementsOfOneCodeShareOneGlyphObjectRecreatedWithTheFont)
{
    append_square(line, 65);
    append_square(line, 65);
    ASSERT_EQ(line.characters.size(), 1u);
    EXPECT_EQ(line.character(65, false)->file, &font);

    StubFont other;
    other.addGlyph(65, square);
    line.setFontInfo(&other, 1);
    ASSERT_EQ(line.characters.size(), 1u);
    QKVTffCharacter *g = line.character(65, false);
    EXPECT_EQ(g->file, &other);
    EXPECT_EQ(g->fontIndex, 1);
    EXPECT_EQ(g->code, 65);

    EXPECT_EQ(line.character(70, false), nullptr);
    line.clearAuxPoints(70);
    EXPECT_EQ(line.characters.size(), 1u) << "clearing aux points creates no glyph object";
    line.addAuxPoint(70, 1, 2, 3, 4);
    ASSERT_NE(line.character(70, false), nullptr);
    EXPECT_EQ(line.character(70, false)->auxPoints.size(), 1u);
}

TEST_F(LineOverFont, LayoutUnitesTheGlyphsPaintBounds)
{
    append_square(line, 65);
    QKVTffCharacter *g = line.character(65, false);
    EXPECT_EQ(g->pixelWidth, 200);
    EXPECT_EQ(line.bounds, QRectF(0, 0, 1, 1) | g->paintBounds());
    EXPECT_LT(line.bounds.left(), 52.0);
    EXPECT_GT(line.bounds.bottom(), 300.0);
    EXPECT_EQ(line.contentRect, line.bounds.adjusted(-3, -3, 3, 3));
}

TEST_F(LineOverFont, PenAdvancesByTheGlyphBox)
{
    line.penX = 1.0;
    line.appendGlyphAtPen(65, 0, 0, 0, 0);
    ASSERT_EQ(line.elements.size(), 1);
    const QKVTffText::Element &e = line.elements[0];
    EXPECT_EQ(e.x, 64.0);
    EXPECT_EQ(e.scaleX, 64.0);
    EXPECT_EQ(e.showFlags, 0x200001);
    EXPECT_EQ(e.imageAlpha, 192);
    EXPECT_TRUE(e.hexNumbers);
    // The advance box spans 90 to 420 font units of an em of 1000.
    EXPECT_NEAR(line.penX, 1.33, 1e-9);
    EXPECT_EQ(line.lastElement.x, 64.0);

    line.appendGlyphAt(66, 1.5, -0.5 / 64, 0, 0, 0, 0);
    EXPECT_EQ(line.elements[1].x, 96.0);
    EXPECT_EQ(line.elements[1].y, -1.0) << "-0.5 line pixels round away from zero";
}

TEST_F(LineOverFont, ReplaceElementKeepsTheLastElement)
{
    append_square(line, 65);
    append_square(line, 66);
    QKVTffText::Element e = line.elements[0];
    e.x = 500;
    line.replaceElement(0, e);
    EXPECT_EQ(line.elements[0].x, 500.0);
    EXPECT_EQ(line.lastElement.code, 66);
    EXPECT_GT(line.bounds.right(), 500.0);
    for (int index : {-1, 2}) {
        line.replaceElement(index, e);
        EXPECT_EQ(line.elements.size(), 2);
        EXPECT_EQ(line.elements[1].x, 50.0);
    }
}

TEST_F(LineOverFont, PickingSelectsTheGlyphDrawnLast)
{
    struct Case {
        const char *name;
        int secondCode;
        double secondX;
        int element;
    };
    const Case cases[] = {
        {"one shared glyph object", 65, 50, 1},
        {"two glyph objects", 66, 50, 1},
        {"the later glyph elsewhere", 66, 600, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        line.clear();
        append_square(line, 65);
        append_square(line, c.secondCode);
        QKVTffText::Element second = line.elements[1];
        second.x = c.secondX;
        line.replaceElement(1, second);
        loadOutlines();
        line.clearPointAndMetricsSelection();
        const int views = line.views;
        line.selectPointOrMetrics(topLeftPoint().x(), topLeftPoint().y());
        EXPECT_EQ(line.selectedElement, c.element);
        EXPECT_EQ(line.selectedPoint, 1);
        EXPECT_EQ(line.selectedMetric, 0);
        EXPECT_EQ(line.views, views + 1);
    }

    // Nothing under the position: clearing the old selection and the change each ask for a repaint;
    // a second miss changes nothing and asks for none.
    const int views = line.views;
    line.selectPointOrMetrics(-100, -100);
    EXPECT_EQ(line.selectedElement, -1);
    EXPECT_EQ(line.selectedPoint, -1);
    EXPECT_EQ(line.views, views + 2);
    line.selectPointOrMetrics(-100, -100);
    EXPECT_EQ(line.views, views + 2);
}

TEST_F(LineOverFont, DragMovesThePointAndStoreWritesItBack)
{
    append_square(line, 65);
    loadOutlines();
    const QPointF p = topLeftPoint();
    line.selectPointOrMetrics(p.x(), p.y());
    ASSERT_EQ(line.selectedPoint, 1);
    const int views = line.views;
    // 20 device pixels are 100 font units in the 200-pixel cell.
    line.movePointOrMetrics(p.x() - 20, p.y());
    EXPECT_EQ(line.views, views + 1);
    line.storeOutline(0);
    ASSERT_EQ(font.setOutlineCalls, 1);
    ASSERT_GE(font.storedX.size(), 2u);
    EXPECT_NEAR(font.storedX[1], 0.0, 1e-3);

    for (int index : {-1, 1})
        line.storeOutline(index);
    EXPECT_EQ(font.setOutlineCalls, 1);
}

TEST_F(LineOverFont, SelectionSurvivesClearButMovesNothing)
{
    append_square(line, 65);
    loadOutlines();
    line.selectPointOrMetrics(topLeftPoint().x(), topLeftPoint().y());
    ASSERT_EQ(line.selectedElement, 0);
    line.clear();
    EXPECT_EQ(line.selectedElement, 0);
    EXPECT_EQ(line.selectedPoint, 1);
    EXPECT_TRUE(line.characters.empty());
    const int views = line.views;
    line.movePointOrMetrics(10, 10);
    EXPECT_EQ(line.views, views);
    EXPECT_TRUE(line.characters.empty());

    line.clearPointAndMetricsSelection();
    EXPECT_EQ(line.views, views + 1);
    line.movePointOrMetrics(10, 10);
    line.clearPointAndMetricsSelection();
    EXPECT_EQ(line.views, views + 1) << "no selection: no repaint";
}

TEST_F(LineOverFont, GlyphsAreDrawnInTheirCellsAtTheZoom)
{
    struct Case {
        const char *name;
        int flags;
        int zoom;
        bool centreFilled;
    };
    const Case cases[] = {
        {"outline", QKVTffCharColors::ShowOutline, 100, false},
        {"outline at 200 %", QKVTffCharColors::ShowOutline, 200, false},
        // Without a font image the filled glyph stands in for it.
        {"image layer without image", 0x200027, 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        line.clear();
        line.setZoomFactor(c.zoom);
        line.appendGlyph(65, 200, 200, 50, 300, 0, 0, 0, 0, 192, c.flags, 0, 0, 0, 0, true, QString(), Qt::black);
        const QImage image = paintedWhole();
        const double z = c.zoom / 100.0;
        // The square spans line pixels 52 to 112 across and 200 to 300 down.
        const QPoint leftEdge = widgetPixel(52 * z, 250 * z);
        const QPoint centre = widgetPixel(82 * z, 250 * z);
        EXPECT_TRUE(drawn_near(image, leftEdge.x(), leftEdge.y(), Qt::white));
        EXPECT_EQ(image.pixelColor(centre) != QColor(Qt::white), c.centreFilled);
        const QPoint outside = widgetPixel(30 * z, 120 * z);
        EXPECT_EQ(image.pixelColor(outside), QColor(Qt::white));
    }
}

TEST(GlyphLine, ImagesTakeTheElementColourAndAlpha)
{
    struct Case {
        QColor colour;
        int alpha;
        // The colour of an opaque image drawn first at the same place; invalid for none.
        QColor under;
        QColor expected;
    };
    const Case cases[] = {
        {Qt::black, 192, QColor(), QColor(63, 63, 63)},
        {Qt::red, 192, QColor(), QColor(255, 63, 63)},
        {Qt::black, 255, QColor(), QColor(0, 0, 0)},
        {Qt::black, 0, QColor(), QColor(Qt::white)},
        {Qt::red, 192, Qt::black, QColor(192, 0, 0)},
    };
    ImageFont font;
    font.addGlyph(65, square);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.name().toStdString());
        QKVTffText line;
        line.setFontInfo(&font, 0);
        if (c.under.isValid())
            line.appendGlyph(65, 200, 200, 50, 300, 0, 0, 0, 0, 255, QKVTffCharColors::ShowImage, 0, 0, 0, 0, true,
                             QString(), c.under);
        line.appendGlyph(65, 200, 200, 50, 300, 0, 0, 0, 0, c.alpha, QKVTffCharColors::ShowImage, 0, 0, 0, 0, true,
                         QString(), c.colour);
        // The glyph origin lies at line pixel (32, 300); the image hangs below it. On a scaled
        // device it is blended over what lies under it, not over another part of the pixmap.
        const QPoint inside(qRound(36 - line.contentRect.x()), qRound(304 - line.contentRect.y()));
        for (const int ratio : {1, 2}) {
            const QImage image = painted(line, QRectF(QPointF(0, 0), line.contentRect.size()),
                                         line.contentRect.size().toSize(), ratio);
            EXPECT_EQ(image.pixelColor(inside * ratio), c.expected) << "ratio " << ratio;
        }
    }
}

TEST_F(LineOverFont, PaintedLinePicksWithoutFurtherLoading)
{
    append_square(line, 65);
    append_square(line, 66);
    paintedWhole();
    line.selectPointOrMetrics(topLeftPoint().x(), topLeftPoint().y());
    EXPECT_EQ(line.selectedElement, 1);
    EXPECT_EQ(line.selectedPoint, 1);
}

TEST_F(LineOverFont, ScrolledInStripsContinueTheDashesOfTheMetricLines)
{
    // Box with baseline, all six metric lines; with vertical metrics also the dashed origin line.
    constexpr int dashed_flags = 0x3F10;
    font.kinds = QKVTffFont::VerticalMetricsKinds;
    line.setFontInfo(&font, 0);
    // A cell of 200 pixels puts the lines on whole pixels, one of 197 between them; in cells of 151
    // and 149 the advance box lies off whole pixels too.
    for (const int cell : {200, 197, 151, 149}) {
        line.clear();
        line.appendGlyph(65, cell, cell, 50, 300, 0, 0, 0, 0, 192, dashed_flags, 0, 0, 0, 0, true, QString(),
                         Qt::black);
        const QSize size = line.contentRect.size().toSize();
        // At the fractional ratios strips start on half device pixels.
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
            SCOPED_TRACE(QStringLiteral("cell %1, ratio %2").arg(cell).arg(ratio).toStdString());
            const QImage whole = painted(line, QRectF(QPointF(0, 0), size), size, ratio);
            // Strips as scrolling exposes them, across and down, with odd offsets and widths. Scroll
            // positions one after another: the origin line runs bottom to top, so a strip down cuts it
            // where it starts, at a different pixel for each offset; strips across cut the box beside
            // its corners. Scrolled to the end, strips reach past the right and the bottom edge.
            const std::vector<QRect> strips = scroll_strips(size, {7, 23, 13, 5, 29, 11, 1, 2, 17, 1, 5, 13, 1, 20});
            for (const QRect &strip : strips) {
                SCOPED_TRACE(strip_name(strip));
                const QImage part = painted(line, QRectF(strip), size, ratio);
                EXPECT_EQ(differing_pixels(whole, part, touched_device_pixels(strip, ratio)), 0);
            }
        }
    }
}

TEST_F(LineOverFont, PointSymbolsStayOnWholePixelsAtEveryRatio)
{
    font.kinds = QKVTffFont::PointSymbolKinds;
    line.setFontInfo(&font, 0);
    line.appendGlyph(65, 200, 200, 50, 300, 0, 0, 0, 0, 192, 0x4, 0, 0, 0, 0, true, QString(), Qt::black);
    const QSize size = line.contentRect.size().toSize();
    const QRgb anchor = line.character(65, false)->colors.color[QKVTffCharColors::AnchorPointColor].rgb();
    const QRgb white = qRgb(255, 255, 255);
    // The anchor at glyph point (100, 500): its square around the whole widget pixel q.
    const QPoint q = widgetPixel(52, 200);
    QRect unscaled;
    for (const int ratio : {1, 2}) {
        SCOPED_TRACE(ratio);
        const QImage image = painted(line, QRectF(QPointF(0, 0), size), size, ratio);
        const QRect box = colour_bounds(image, anchor, QRect((q - QPoint(6, 6)) * ratio, QSize(13, 13) * ratio));
        ASSERT_FALSE(box.isEmpty());
        if (ratio == 1) {
            unscaled = box;
            EXPECT_EQ(box.center(), q);
        } else {
            // The same square in logical pixels: its edges on the device pixels of whole logical ones.
            EXPECT_EQ(box.topLeft(), unscaled.topLeft() * ratio);
            EXPECT_EQ(box.bottomRight(), unscaled.bottomRight() * ratio);
        }
        // Crisp: an outline one device pixel thin, nothing blended.
        EXPECT_EQ(colour_bounds(image, white, box.adjusted(1, 1, -1, -1)), box.adjusted(1, 1, -1, -1));
        int outline = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                outline += image.pixel(x, y) == anchor ? 1 : 0;
        EXPECT_EQ(outline, 2 * (box.width() + box.height()) - 4);
    }
}

namespace {

// Counts the glyph images that painting asks for, one for each paint of a glyph, and has none.
struct CountingImageFont : StubFont {
    QImage *glyphImage(int, int, int, int, double, double, int, double *xOffset, double *yOffset) override
    {
        ++requests;
        *xOffset = 0.0;
        *yOffset = 0.0;
        return nullptr;
    }
    int requests = 0;
};

} // namespace

TEST(GlyphLine, ScrollingByPartOfADevicePixelPaintsNoGlyphAgain)
{
    // At ratio 1.25 a scroll by one widget pixel moves the display by a device pixel and a quarter,
    // and Qt paints the whole viewport again. The picture moves by whole device pixels with the
    // widget, so the kept picture serves every step; only the glyphs by a column of cells scrolled in
    // are painted. Without it, every step paints every glyph of the viewport again.
    CountingImageFont font;
    font.addGlyph(65, square);
    QKVTffText line;
    line.setFontInfo(&font, 0);
    line.blockLayout();
    for (int i = 0; i < 24; ++i)
        line.appendGlyph(65, 100, 100, (i % 6) * 110, 120 + (i / 6) * 110, 0, 0, 0, 0, 192, picking_flags, 0, 0, 0,
                         0, true, QString(), Qt::black);
    line.unblockLayout();
    constexpr qreal ratio = 1.25;
    const QSize viewport(300, 200);
    QImage image(viewport * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const auto paintAt = [&](int x) {
        QPainter painter(&image);
        painter.translate(-x, -60);
        line.paint(&painter, QPalette(), QRectF(QPointF(x, 60), QSizeF(viewport)));
    };
    paintAt(100);
    const int first = font.requests;
    ASSERT_GT(first, 0);
    font.requests = 0;
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step)
        paintAt(100 + step);
    EXPECT_LE(font.requests, first) << "glyph paints in the viewport's first paint: " << first;
}
