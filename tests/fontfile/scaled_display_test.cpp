// The glyph display on a screen scaled by 2, offscreen: the widget paints at the screen's
// resolution, point symbols stay on whole pixels, and strips exposed by scrolling match the full
// picture, on the screen and rendered into images of other, fractional, resolutions: images, boxes,
// labels, point symbols with their control lines, the direction symbol of a closed contour's start,
// the symbols of Torvek outlines, and the steps of one-pixel diagonal outlines.
#include "tests/fontfile/glyph_fixture.h"
#include "tests/fontfile/scroll_strips.h"

#include "fontfile/qkvtffcharacter.h"
#include "fontfile/qkvtfffont.h"
#include "fontfile/qkvtfftextwidget.h"
#include "fontfile/qkvtfftorvekoutline.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// Every glyph comes with an image of coverages varying from pixel to pixel, so that a strip whose
// image pixels are laid over other device pixels than in the whole picture shows it.
struct PatternImageFont : StubFont {
    QImage *glyphImage(int, int, int, int, double, double, int, double *xOffset, double *yOffset) override
    {
        auto *image = new QImage(37, 41, QImage::Format_Grayscale8);
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                image->scanLine(y)[x] = static_cast<uchar>((x * 53 + y * 29) % 256);
        *xOffset = 0.0;
        *yOffset = 0.0;
        return image;
    }
};

// Every glyph as a Torvek digitization of its points, converted for drawing as the font file does.
struct TorvekFont : StubFont {
    QKVTffOutline *createOutline(int fid, int cid, int pixelWidth, int pixelHeight, double scaleX, double scaleY,
                                 int kindRequest) override
    {
        const std::unique_ptr<QKVTffOutline> points(
            StubFont::createOutline(fid, cid, pixelWidth, pixelHeight, scaleX, scaleY, kindRequest));
        if (points == nullptr)
            return nullptr;
        rwb_buffer *b = points->buffer;
        auto *outline = new QKVTffTorvekOutline(rwb_num_points(b), rwb_x(b), rwb_y(b), rwb_point_types(b),
                                                rwb_width(b), rwb_lsb(b), rwb_body_size(b, 15000));
        outline->updateBezierData();
        return outline;
    }
};

// The device pixels inside a widget rectangle: at a fractional ratio those along its edges are
// shared with the neighbouring rectangles, and the widget's clip decides which of them it paints.
QRect covered_device_pixels(const QRect &rect, qreal ratio)
{
    const QRectF d(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio);
    return QRect(QPoint(static_cast<int>(std::ceil(d.left())), static_cast<int>(std::ceil(d.top()))),
                 QPoint(static_cast<int>(std::floor(d.right())) - 1, static_cast<int>(std::floor(d.bottom())) - 1));
}

QRect colour_bounds(const QImage &image, QRgb colour, const QRect &area)
{
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour)
                found |= QRect(x, y, 1, 1);
    return found;
}

// The widget rendered through a paint event of the rectangle, in its place in an image of the ratio.
QImage rendered_at(QKVTffTextWidget &widget, const QRect &rect, qreal imageRatio)
{
    QImage image((QSizeF(widget.size()) * imageRatio).toSize(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(imageRatio);
    image.fill(Qt::blue);
    widget.render(&image, rect.topLeft(), QRegion(rect), QWidget::DrawChildren);
    return image;
}

// Device pixels, over all strips of the pattern and the extra ones, in which a strip's paint differs
// from the whole picture, and the first strip that differs.
struct StripDifferences {
    int pixels = 0;
    std::string first;
};

StripDifferences strip_differences(QKVTffTextWidget &widget, qreal imageRatio, const StripPattern &pattern,
                                   const std::vector<QRect> &extra = {})
{
    const QImage whole = rendered_at(widget, widget.rect(), imageRatio);
    std::vector<QRect> strips = scroll_strips(widget.size(), pattern);
    strips.insert(strips.end(), extra.begin(), extra.end());
    StripDifferences found;
    for (const QRect &strip : strips) {
        const int n =
            differing_pixels(whole, rendered_at(widget, strip, imageRatio), covered_device_pixels(strip, imageRatio));
        if (n > 0 && found.pixels == 0)
            found.first = strip_name(strip);
        found.pixels += n;
    }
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

TEST(ScaledDisplayStrips, ScrolledInStripsMatchTheWholePicture)
{
    // Image, outline, the character box and the dashed metric lines, with and without a glyph image;
    // without the point symbols.
    constexpr int strip_flags = 0x3F13;
    StubFont outlineOnly;
    PatternImageFont withImage;
    for (StubFont *font : {&outlineOnly, static_cast<StubFont *>(&withImage)}) {
        font->kinds = 0x1;
        font->addGlyph(65, "S100,0 A100,500 A400,500 A400,0 A100,0");
        // A cell of 200 pixels puts the box on whole pixels, one of 151 off them.
        for (const int cell : {200, 151}) {
            QKVTffTextWidget widget;
            widget.setFontInfo(font);
            widget.appendGlyph(65, cell, cell, 50, 300, 0, 0, 0, 0, 192, strip_flags, 0, 0, 0, 0, true, QString(),
                               Qt::black);
            widget.appendLabel(QStringLiteral("Agx"), QRectF(260, 150, 80, 40));
            const QSize size = widget.size();
            // The screen's ratio, an unscaled image, and images of fractional ratios whose strips start
            // inside device pixels.
            for (const qreal imageRatio : {2.0, 1.0, 1.25, 1.5}) {
                SCOPED_TRACE(QStringLiteral("image %1, cell %2, ratio %3")
                                 .arg(font == &withImage)
                                 .arg(cell)
                                 .arg(imageRatio)
                                 .toStdString());
                const auto render = [&widget, imageRatio](const QRect &rect) {
                    QImage image((QSizeF(widget.size()) * imageRatio).toSize(), QImage::Format_ARGB32);
                    image.setDevicePixelRatio(imageRatio);
                    image.fill(Qt::blue);
                    widget.render(&image, rect.topLeft(), QRegion(rect), QWidget::DrawChildren);
                    return image;
                };
                const QImage whole = render(widget.rect());
                // Scroll positions one after another, and strips reaching past the far edges.
                const std::vector<QRect> strips =
                    scroll_strips(size, {5, 27, 9, 3, 31, 7, 1, 7, 11, 2, 9, 7, 3, 12});
                for (const QRect &strip : strips) {
                    SCOPED_TRACE(strip_name(strip));
                    const QImage part = render(strip);
                    EXPECT_EQ(differing_pixels(whole, part, covered_device_pixels(strip, imageRatio)), 0);
                }
            }
        }
    }
}

TEST(ScaledDisplayStrips, ScrolledInStripsKeepThePointSymbolsAndControlLines)
{
    // Point symbols and auxiliary points, with and without control lines; every symbol kind off whole
    // pixels in a cell of 151, on them in one of 200. At the fractional ratios a strip starts inside a
    // logical pixel, so symbols rounded from its corner would move by a device pixel.
    constexpr int point_flags = QKVTffCharColors::ShowPoints | QKVTffCharColors::ShowAuxPoints;
    // An open contour keeps the square start symbol; a closed one shows its direction at the start,
    // in slanted lines drawn through the tangent symbol.
    const char *const outlines[] = {"S103,7 A103,507 C187,641 C319,633 T401,507 A397,11",
                                    "S103,7 A103,507 C187,641 C319,633 T401,507 A397,11 A103,7"};
    for (const int kinds : {int(QKVTffFont::PointSymbolKinds), int(QKVTffFont::PointHandleKinds)}) {
        for (const char *outline : outlines) {
            StubFont font;
            font.kinds = kinds;
            font.addGlyph(65, outline);
            for (const int cell : {200, 151}) {
                QKVTffTextWidget widget;
                widget.setFontInfo(&font);
                widget.appendGlyph(65, cell, cell, 50, 300, 0, 0, 0, 0, 192, point_flags, 0, 0, 0, 0, true,
                                   QString(), Qt::black);
                widget.addAuxPoint(65, 251, 253, 7, 0);
                widget.addAuxPoint(65, 333, 97, 8, 0);
                for (const qreal imageRatio : {2.0, 1.0, 1.25, 1.5}) {
                    SCOPED_TRACE(QStringLiteral("kinds %1, %2, cell %3, ratio %4")
                                     .arg(kinds)
                                     .arg(outline)
                                     .arg(cell)
                                     .arg(imageRatio)
                                     .toStdString());
                    // Strips every few pixels across and down cut each symbol at each of its pixels.
                    const StripDifferences d =
                        strip_differences(widget, imageRatio, {5, 27, 9, 3, 31, 7, 1, 3, 5, 1, 3, 5, 3, 12},
                                          {QRect(129, 0, 7, widget.height())});
                    EXPECT_EQ(d.pixels, 0) << "first in " << d.first;
                }
            }
        }
    }
}

TEST(ScaledDisplayStrips, ScrolledInStripsKeepTheSymbolsOfTorvekOutlines)
{
    // Every point of a digitization shows a tick, a fork or the start's arrow along its normal, in
    // slanted lines: an outer contour and an inner one running the other way, so both orientations.
    TorvekFont font;
    font.kinds = QKVTffFont::OwnPointSymbolKinds;
    font.addGlyph(65, "S103,7 A103,507 C187,641 C319,633 T401,507 A397,11 A103,7 "
                      "S180,100 A320,100 T330,400 C250,450 A180,400 A180,100");
    for (const int cell : {200, 151}) {
        QKVTffTextWidget widget;
        widget.setFontInfo(&font);
        widget.appendGlyph(65, cell, cell, 50, 300, 0, 0, 0, 0, 192, QKVTffCharColors::ShowPoints, 0, 0, 0, 0, true,
                           QString(), Qt::black);
        for (const qreal imageRatio : {2.0, 1.0, 1.25, 1.5}) {
            SCOPED_TRACE(QStringLiteral("cell %1, ratio %2").arg(cell).arg(imageRatio).toStdString());
            const StripDifferences d =
                strip_differences(widget, imageRatio, {5, 27, 9, 3, 31, 7, 1, 3, 5, 1, 3, 5, 3, 12});
            EXPECT_EQ(d.pixels, 0) << "first in " << d.first;
        }
    }
}

TEST(ScaledDisplayStrips, ScrolledInStripsKeepTheStepsOfDiagonalOutlines)
{
    // One-pixel outlines at shallow, steep and even slopes and a cubic: where a strip's edge cuts them
    // their steps stay where the whole picture has them.
    const char *const outlines[] = {"S250,0 A500,250 A250,500 A0,250 A250,0", "S0,0 A500,130 A470,500 A0,0",
                                    "S20,10 C90,480 420,530 480,20 A20,10"};
    for (const char *outline : outlines) {
        StubFont font;
        font.kinds = QKVTffFont::PointSymbolKinds;
        font.addGlyph(65, outline);
        for (const int cell : {200, 151}) {
            QKVTffTextWidget widget;
            widget.setFontInfo(&font);
            widget.appendGlyph(65, cell, cell, 50, 300, 0, 0, 0, 0, 192, QKVTffCharColors::ShowOutline, 0, 0, 0, 0,
                               true, QString(), Qt::black);
            for (const qreal imageRatio : {2.0, 1.0, 1.25, 1.5}) {
                SCOPED_TRACE(
                    QStringLiteral("%1, cell %2, ratio %3").arg(outline).arg(cell).arg(imageRatio).toStdString());
                const StripDifferences d =
                    strip_differences(widget, imageRatio, {7, 23, 13, 5, 29, 11, 1, 2, 17, 1, 5, 13, 1, 20});
                EXPECT_EQ(d.pixels, 0) << "first in " << d.first;
            }
        }
    }
}
