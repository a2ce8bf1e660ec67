// The glyph display on a screen scaled by 2, offscreen: the widget paints at the screen's
// resolution, point symbols stay on whole pixels, and strips exposed by scrolling continue the
// dashes of the full picture.
#include "tests/fontfile/glyph_fixture.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfftextwidget.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

namespace {

constexpr int ratio = 2;
// Image, outline, point symbols, em box with baseline, all six metric lines.
constexpr int shown_flags = 0x3F17;

// A square glyph (100..400 by 0..500, em 1000) in a 200-pixel cell at (50, 300) with a label beside
// it; its anchor at (100, 500) lies at line pixel (52, 200).
struct ScaledDisplay : ::testing::Test {
    ScaledDisplay()
    {
        font.kinds = 0x1;
        font.addGlyph(65, "S100,0 A100,500 A400,500 A400,0 A100,0");
        widget.setFontInfo(&font);
        widget.appendGlyph(65, 200, 200, 50, 300, 0, 0, 0, 0, 192, shown_flags, 0, 0, 0, 0, true, QString(),
                           Qt::black);
        widget.appendLabel(QStringLiteral("Agx"), QRectF(260, 150, 80, 40));
    }
    // The widget rendered through a paint event of the rectangle, in its place in a scaled image.
    QImage rendered(const QRect &rect)
    {
        QImage image(widget.size() * ratio, QImage::Format_ARGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::blue);
        widget.render(&image, rect.topLeft(), QRegion(rect), QWidget::DrawChildren);
        return image;
    }
    QImage renderedWhole() { return rendered(widget.rect()); }
    // A line pixel in device pixels of the rendered image.
    QPoint devicePixel(double x, double y) const
    {
        return QPoint(qRound(x - widget.contentRect.x()), qRound(y - widget.contentRect.y())) * ratio;
    }
    StubFont font;
    QKVTffTextWidget widget;
};

QRect colour_bounds(const QImage &image, QRgb colour, const QRect &area)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

} // namespace

TEST_F(ScaledDisplay, WidgetPaintsAtTheScreensResolution)
{
    ASSERT_EQ(widget.devicePixelRatioF(), ratio);
    const QImage image = renderedWhole();
    // Lines, symbols and text are drawn in device pixels: some 2 by 2 block of every logical pixel
    // is not of one colour, which a picture scaled up from logical pixels never has.
    int detailed = 0;
    for (int y = 0; y + 1 < image.height(); y += ratio)
        for (int x = 0; x + 1 < image.width(); x += ratio) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p)
                ++detailed;
        }
    EXPECT_GT(detailed, 100);
}

TEST_F(ScaledDisplay, PointSymbolsStayOnWholePixels)
{
    const QImage image = renderedWhole();
    const QRgb anchor = widget.character(65, false)->colors.color[QKVTffCharColors::AnchorPointColor].rgb();
    const QPoint q = devicePixel(52, 200);
    const QRect box = colour_bounds(image, anchor, QRect(q - QPoint(12, 12), QSize(25, 25)));
    ASSERT_FALSE(box.isEmpty());
    // A square centred on the point with its edges on whole logical pixels, an outline one device
    // pixel thin.
    EXPECT_EQ(box.center(), q);
    EXPECT_EQ(box.width(), box.height());
    EXPECT_EQ(box.left() % ratio, 0);
    EXPECT_EQ(box.right() % ratio, 0);
    EXPECT_EQ(colour_bounds(image, anchor, box.adjusted(1, 1, -1, -1)), QRect());
}

TEST_F(ScaledDisplay, ScrolledInStripsMatchTheWholePicture)
{
    // Image, outline, the character box and the dashed metric lines; without the point symbols.
    QKVTffText::Element e = widget.elements.front();
    e.showFlags = 0x3F13;
    widget.replaceElement(0, e);
    const QImage whole = renderedWhole();
    for (int step = 1; step < 8; ++step) {
        const QRect across(5 + 27 * step, 0, 9 + step, widget.height());
        const QRect down(0, 3 + 31 * step, widget.width(), 7 + step);
        for (const QRect &strip : {across, down}) {
            SCOPED_TRACE(QStringLiteral("strip at (%1, %2)").arg(strip.x()).arg(strip.y()).toStdString());
            const QImage part = rendered(strip);
            const QRect device(strip.topLeft() * ratio, strip.size() * ratio);
            int differing = 0;
            for (int y = device.top(); y <= device.bottom(); ++y)
                for (int x = device.left(); x <= device.right(); ++x)
                    differing += part.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0);
        }
    }
}
