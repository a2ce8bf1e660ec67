// Torvek outlines: the drawing buffer holds the cubic Bezier conversion of the digitization, clones
// convert anew, and every digitized point is drawn as a symbol in the colour of its code, the same
// in a strip of the display as in the whole picture.
#include "tests/fontfile/outline_fixture.h"

#include "framework/qkvtffcharcolors.h"
#include "fontfile/qkvtfftorvekoutline.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A digitized circle of radius 200 around (300, 300), closed by repeating its start.
PointList circle()
{
    PointList p;
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        p.codes.push_back(i == 0 ? 12 : 13);
        p.x.push_back(static_cast<float>(300 + 200 * std::cos(a)));
        p.y.push_back(static_cast<float>(300 + 200 * std::sin(a)));
    }
    return p;
}

std::unique_ptr<QKVTffTorvekOutline> torvekOutline(const PointList &p)
{
    auto outline = std::make_unique<QKVTffTorvekOutline>(static_cast<int>(p.codes.size()), p.x.data(), p.y.data(),
                                                         p.codes.data(), 600.0, 100.0, 1000);
    outline->buffer->number = 79;
    return outline;
}

// Whether some pixel in the box has the colour.
bool hasColour(const QImage &image, const QRect &box, const QColor &colour)
{
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

QImage whiteImage()
{
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(TorvekOutline, DrawsFromItsOwnBezierConversion)
{
    auto outline = torvekOutline(circle());
    EXPECT_EQ(outline->outlineKind(), QKVTffOutline::TorvekOutline);
    EXPECT_EQ(outline->drawingBuffer, nullptr);
    EXPECT_EQ(messagesOf([&] { outline->updateBezierData(); }), "");
    ASSERT_NE(outline->drawingBuffer, nullptr);
    EXPECT_NE(outline->drawingBuffer, outline->buffer);
    EXPECT_EQ(rwb_outline_kind(outline->drawingBuffer), 2);
    EXPECT_EQ(rwb_outline_kind(outline->buffer), 1);
    EXPECT_EQ(rwb_num_points(outline->buffer), 25);

    const QPainterPath path = outline->path(flippedView(), nullptr, nullptr);
    EXPECT_NEAR(path.boundingRect().left(), 100.0, 3.0);
    EXPECT_NEAR(path.boundingRect().width(), 400.0, 6.0);

    // An edit redraws from a fresh conversion.
    outline->translate(100.0f, 0.0f);
    EXPECT_NEAR(outline->path(flippedView(), nullptr, nullptr).boundingRect().left(), 200.0, 3.0);

    std::unique_ptr<QKVTffOutline> copy(outline->clone());
    EXPECT_EQ(copy->outlineKind(), QKVTffOutline::TorvekOutline);
    ASSERT_NE(copy->drawingBuffer, nullptr);
    EXPECT_NE(copy->drawingBuffer, copy->buffer);
    EXPECT_EQ(rwb_num_points(copy->drawingBuffer), rwb_num_points(outline->drawingBuffer));
}

TEST(TorvekOutline, AFailedConversionIsReported)
{
    PointList far = circle();
    for (float &x : far.x)
        x *= 1e30f;
    auto outline = torvekOutline(far);
    EXPECT_EQ(messagesOf([&] { outline->updateBezierData(); }), "[ERROR] update bezier data failed.\n");
}

TEST(TorvekOutline, QuadraticDataConvertsIntoItsOwnBufferAndLeavesTheEditedOneAlone)
{
    auto outline = bezierOutline("S0,0 C0,100 A100,100 C100,0 A0,0");
    rwb_set_outline_kind(outline->buffer, 4);
    outline->updateQuadraticBezierData();
    ASSERT_NE(outline->drawingBuffer, outline->buffer);
    EXPECT_EQ(rwb_outline_kind(outline->buffer), 4);
    EXPECT_EQ(rwb_point_types(outline->buffer)[2], 13);
    EXPECT_EQ(rwb_outline_kind(outline->drawingBuffer), 2);
}

TEST(TorvekOutline, SymbolsFollowTheCodeInItsColour)
{
    QKVTffCharColors colors;
    QKVTffViewTransform view = flippedView(200.0);

    // The normal points down the device's y axis here; symbol size 1 makes s one pixel.
    const struct {
        int code;
        QRect onSymbol;
        QRect empty;
        std::size_t colour;
    } cases[] = {
        {13, QRect(100, 107, 1, 3), QRect(99, 100, 3, 5), 4},   // tick from 6s to 11s along the normal
        {14, QRect(100, 101, 1, 2), QRect(99, 105, 3, 6), 6},   // short tick from s to 3s
        {15, QRect(101, 103, 2, 3), QRect(99, 108, 5, 4), 5},   // fork
        {12, QRect(103, 106, 3, 1), QRect(109, 100, 4, 10), 3}, // arrow shaft along the outgoing direction
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QImage image = whiteImage();
        QPainter painter(&image);
        QKVTffTangentSymbolContext context;
        context.painter = &painter;
        context.view = &view;
        context.colors = &colors;
        context.symbolSize = 1.0f;
        // A point at (100, 100) on a contour heading along +x, turning counter-clockwise.
        EXPECT_EQ(QKVTffTorvekOutline::drawTangentSymbol(&context, 0, 0, c.code, 100.0f, 100.0f, 1.0f, 0.0f, 1.0f,
                                                         0.0f, 1.0f),
                  0);
        painter.end();
        EXPECT_TRUE(hasColour(image, c.onSymbol, colors.color[c.colour]));
        EXPECT_FALSE(hasColour(image, c.empty, colors.color[c.colour]));
        EXPECT_FALSE(hasColour(image, QRect(90, 90, 20, 8), colors.color[c.colour])) << "only on the normal's side";
    }

    QImage image = whiteImage();
    QPainter painter(&image);
    const QPen pen(Qt::green);
    painter.setPen(pen);
    QKVTffTangentSymbolContext context;
    context.painter = &painter;
    context.view = &view;
    context.colors = &colors;
    QKVTffTorvekOutline::drawTangentSymbol(&context, 0, 0, 13, 100.0f, 100.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    context.symbolSize = 1.0f;
    QKVTffTorvekOutline::drawTangentSymbol(&context, 0, 0, 99, 100.0f, 100.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(painter.pen(), pen) << "an unknown code leaves the pen alone";
    painter.end();
    EXPECT_EQ(image, whiteImage()) << "no symbol size or an unknown code draws nothing";
}

TEST(TorvekOutline, DrawShowsASymbolAtEveryPoint)
{
    auto outline = torvekOutline(circle());
    outline->updateBezierData();
    QKVTffViewTransform view = flippedView();
    view.sx = view.unitsX = 1000.0;
    view.oy = 600.0;
    QImage image(600, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view.symbolSize = 2.0;
    outline->draw(&painter, view, QKVTffCharColors());
    painter.end();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(coloured, 24 * 8);
    EXPECT_EQ(image.pixelColor(300, 300), QColor(Qt::white));
}

namespace {

// The symbol of one point at glyph (100, 100) drawn into an image of the ratio that holds the device
// pixels from (left, top) on, as a strip of a display painted after scrolling does: the painter
// moves by whole device pixels, which at a fractional ratio are no whole painter units.
QImage symbolPart(int code, float tangentX, float tangentY, float orientation, qreal ratio, const QRect &devicePixels)
{
    QKVTffViewTransform view = flippedView(200.0);
    const QKVTffCharColors colors;
    QImage image(devicePixels.size(), QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-QPointF(devicePixels.topLeft()) / ratio);
    painter.setPen(QPen(QBrush(Qt::black), 0));
    QKVTffTangentSymbolContext context{&painter, &view, &colors, 2.0f};
    // The outgoing direction turns a little from the tangent, as on a curve.
    (void)QKVTffTorvekOutline::drawTangentSymbol(&context, 0, 0, code, 100.0f, 100.0f, tangentX, tangentY,
                                                 tangentX * 0.96f - tangentY * 0.28f,
                                                 tangentX * 0.28f + tangentY * 0.96f, orientation);
    return image;
}

} // namespace

TEST(TorvekOutline, SymbolsCutByAStripsEdgeLightTheWholePaintsPixels)
{
    // Slanted, flat and steep tangents, both orientations, every code, at whole and fractional ratios;
    // strips of a few device pixels across and down cut each symbol at each of its pixels.
    const float h = static_cast<float>(std::sqrt(0.5));
    const struct {
        float x, y;
    } tangents[] = {{1.0f, 0.0f}, {0.0f, -1.0f}, {h, h}, {0.6f, -0.8f}, {-0.28f, 0.96f}};
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0}) {
        const QRect whole(0, 0, static_cast<int>(200 * ratio), static_cast<int>(200 * ratio));
        for (const int code : {12, 13, 14, 15}) {
            for (const auto &t : tangents) {
                for (const float orientation : {1.0f, -1.0f}) {
                    SCOPED_TRACE(QStringLiteral("code %1, tangent (%2, %3), orientation %4, ratio %5")
                                     .arg(code)
                                     .arg(t.x)
                                     .arg(t.y)
                                     .arg(orientation)
                                     .arg(ratio)
                                     .toStdString());
                    const QImage all = symbolPart(code, t.x, t.y, orientation, ratio, whole);
                    ASSERT_NE(all, symbolPart(99, t.x, t.y, orientation, ratio, whole)) << "the symbol is drawn";
                    // Strips around the symbol, cut on all four sides.
                    const int near = static_cast<int>(70 * ratio);
                    const int far = static_cast<int>(130 * ratio);
                    std::vector<QRect> strips;
                    for (int d = near; d < far; ++d) {
                        strips.emplace_back(d, near, 3 + d % 4, far - near);
                        strips.emplace_back(near, d, far - near, 3 + d % 4);
                    }
                    int differing = 0;
                    for (const QRect &strip : strips) {
                        const QImage part = symbolPart(code, t.x, t.y, orientation, ratio, strip);
                        for (int y = 0; y < strip.height(); ++y) {
                            const auto *got = reinterpret_cast<const QRgb *>(part.constScanLine(y));
                            const auto *want = reinterpret_cast<const QRgb *>(all.constScanLine(strip.y() + y));
                            for (int x = 0; x < strip.width(); ++x)
                                differing += got[x] != want[strip.x() + x] ? 1 : 0;
                        }
                    }
                    EXPECT_EQ(differing, 0);
                }
            }
        }
    }
}
