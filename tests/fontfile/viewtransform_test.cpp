// Glyph view transform: device sizes read from a painter at known resolutions, the symbol size curve,
// the glyph-space form of a device transformation, flat rectangles and texts at the device's size.
#include "fontfile/qkvtffviewtransform.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double inches_per_meter = 1.0 / 0.0254;

QImage imageAtDpi(int dpi)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the text tests compare whole images, so both need the
    // same known background.
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi * inches_per_meter)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi * inches_per_meter)));
    return image;
}

// A device that reports no resolution at all.
class NoResolutionImage : public QImage
{
public:
    NoResolutionImage() : QImage(16, 16, QImage::Format_ARGB32) {}

protected:
    // Zeroes the two logical resolutions and leaves the other metrics, such as width and height,
    // to QImage, so that a painter can still open on the image.
    int metric(PaintDeviceMetric metric) const override
    {
        if (metric == PdmDpiX || metric == PdmDpiY)
            return 0;
        return QImage::metric(metric);
    }
};

struct SymbolCase {
    int dpi;
    double sy;
    double symbolSize;
};

} // namespace

TEST(ViewTransform, NewRecordHasUnitScalesAndNoDeviceSizes)
{
    const QKVTffViewTransform view;
    EXPECT_EQ(view.sx, 1.0);
    EXPECT_EQ(view.sy, 1.0);
    EXPECT_EQ(view.unitsX, 1.0);
    EXPECT_EQ(view.signX, 1.0);
    // The y sign is the reverse of the x sign for the same positive scale: a negative sy gives +1.
    EXPECT_EQ(view.signY, -1.0) << "unitsY * sy > 0";
    EXPECT_EQ(view.pixelX, 0.0);
    EXPECT_EQ(view.symbolSize, 0.0);
    EXPECT_TRUE(view.inverseWorld.isIdentity());
    EXPECT_EQ(view.painter, nullptr);
}

TEST(ViewTransform, SignsFollowTheScaleAndUnitSigns)
{
    QKVTffViewTransform view;
    view.sy = -100.0;
    view.sx = -50.0;
    // The signs are stored fields, so new scales show in them after this call.
    view.updateSigns();
    EXPECT_EQ(view.signX, -1.0);
    EXPECT_EQ(view.signY, 1.0);
}

TEST(ViewTransform, DeviceSizesAndSymbolSizeOnKnownResolutions)
{
    // The em in points is |sy| * 72 / dpi, and the symbol size is pointY times a factor that
    // depends on it. For sy -440 at 96 dpi, 330 points give (240 + 330 * 1.5) / 720 = 49/48, and
    // times 96/72 that is 49/36. The smallest and largest cases have the factors 0.5 and 2. At 300
    // dpi, sy -1000 is 240 points, with the factor 600/720.
    const SymbolCase cases[] = {
        {96, -100.0, 2.0 / 3.0},     // 75 points per em: the smallest symbols
        {96, -440.0, 49.0 / 36.0},   // 330 points per em: on the ramp
        {96, -1200.0, 8.0 / 3.0},    // 900 points per em: the largest symbols
        {300, -1000.0, 300.0 / 72.0 * (400.0 - 160.0 + 240.0 * 1.5) / 720.0},
    };
    for (const SymbolCase &c : cases) {
        QImage image = imageAtDpi(c.dpi);
        // Declared after the image, so that the painter ends before its device is destroyed.
        QPainter painter(&image);
        QKVTffViewTransform view;
        view.sy = c.sy;
        view.painter = &painter;
        view.updateDeviceMetrics();
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, sy " << c.sy);
        EXPECT_DOUBLE_EQ(view.pixelX, 1.0);
        EXPECT_DOUBLE_EQ(view.pixelY, 1.0);
        EXPECT_DOUBLE_EQ(view.mmX, c.dpi / 25.4);
        EXPECT_DOUBLE_EQ(view.mmY, c.dpi / 25.4);
        EXPECT_DOUBLE_EQ(view.pointX, c.dpi / 72.0);
        EXPECT_DOUBLE_EQ(view.pointY, c.dpi / 72.0);
        EXPECT_NEAR(view.symbolSize, c.symbolSize, 1e-12);
        EXPECT_TRUE(view.inverseWorld.isIdentity());
    }
}

TEST(ViewTransform, WorldScaleShrinksPixelsAndTranslationIsIgnored)
{
    QImage image = imageAtDpi(96);
    QPainter painter(&image);
    // A 32-unit window on the 64-pixel viewport doubles the drawing by itself. The sizes expected
    // below leave it out: together with the world scale of 2 it would make a pixel 0.25 units, not
    // 0.5.
    painter.setWindow(0, 0, 32, 32);
    painter.translate(7.0, 9.0);
    QKVTffViewTransform view;
    view.painter = &painter;
    view.updateDeviceMetrics();
    EXPECT_TRUE(view.inverseWorld.isIdentity()) << "a translation alone";

    painter.scale(2.0, 2.0);
    const QTransform before = painter.worldTransform();
    view.updateDeviceMetrics();
    EXPECT_DOUBLE_EQ(view.pixelX, 0.5);
    EXPECT_DOUBLE_EQ(view.pixelY, 0.5);
    // The full inverse of the world transformation would also carry the offsets -3.5 and -4.5; the
    // translation by (7, 9) is dropped.
    EXPECT_EQ(view.inverseWorld, QTransform::fromScale(0.5, 0.5));
    EXPECT_EQ(painter.worldTransform(), before);
    EXPECT_EQ(painter.window(), QRect(0, 0, 32, 32)) << "window and viewport stay as they were";
}

TEST(ViewTransform, DeviceWithoutResolutionKeepsTheLastSizes)
{
    QKVTffViewTransform view;
    view.sy = -100.0;
    {
        QImage image = imageAtDpi(96);
        QPainter painter(&image);
        // This pointer dangles once the block ends, so the view gets a new painter before it is
        // used again.
        view.painter = &painter;
        view.updateDeviceMetrics();
    }
    NoResolutionImage flat;
    QPainter painter(&flat);
    painter.scale(2.0, 2.0);
    view.painter = &painter;
    view.updateDeviceMetrics();
    // The pixel size still follows the world scale of the new painter, while the millimetre and
    // point sizes are exactly those read from the 96 dpi image.
    EXPECT_DOUBLE_EQ(view.pixelX, 0.5);
    EXPECT_DOUBLE_EQ(view.mmX, 96 / 25.4);
    EXPECT_DOUBLE_EQ(view.pointY, 96 / 72.0);

    // No painter at all is a different case from a device without resolution: the old sizes are
    // zeroed, not kept.
    view.painter = nullptr;
    view.updateDeviceMetrics();
    EXPECT_EQ(view.mmX, 0.0);
    EXPECT_EQ(view.pointY, 0.0);
    EXPECT_EQ(view.symbolSize, 0.0);
}

TEST(ViewTransform, GlyphMatrixConjugatesTheDeviceTransformation)
{
    QKVTffViewTransform view;
    view.sx = 200.0;
    view.sy = -200.0;
    view.unitsX = view.unitsY = 1000.0;
    // The shift and the origin move the glyph on the device but cancel out for a pure translation,
    // so the distances below depend on the scales alone.
    view.shiftX = 30.0;
    view.ox = 10.0;
    view.oy = 150.0;

    bool ok = false;
    EXPECT_TRUE(view.toGlyphMatrix(QTransform(), &ok).isIdentity());
    EXPECT_TRUE(ok);

    // A device shift of (20, 40) painter units is (100, -200) font units at 0.2 units per font unit.
    const QTransform shift = view.toGlyphMatrix(QTransform::fromTranslate(20.0, 40.0), &ok);
    EXPECT_TRUE(ok);
    // The shift adds (100, -200) to the point, so (500, 500) lands on (600, 300).
    const QPointF moved = shift.map(QPointF(500.0, 500.0));
    EXPECT_NEAR(moved.x(), 600.0, 1e-9);
    EXPECT_NEAR(moved.y(), 300.0, 1e-9);

    // With a zero scale the glyph-to-device map has no inverse. The result is then the identity
    // with ok set to false, and the flag pointer may be null.
    view.sx = 0.0;
    EXPECT_TRUE(view.toGlyphMatrix(QTransform::fromScale(3.0, 3.0), &ok).isIdentity());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(view.toGlyphMatrix(QTransform::fromScale(3.0, 3.0), nullptr).isIdentity());
}

TEST(ViewTransform, FlatRectanglesKeepATinyExtent)
{
    const double tiny = std::numeric_limits<double>::min();
    // A width of -5 from x = 10 becomes a left edge of 5 and a width of 5; the zero height becomes
    // the smallest normal double.
    EXPECT_EQ(normalizedRect(QRectF(10, 10, -5, 0)), QRectF(5, 10, 5, tiny));
    // QRectF compares with a tolerance, so the height is checked once more as a plain number.
    EXPECT_EQ(normalizedRect(QRectF(10, 10, -5, 0)).height(), tiny);
    EXPECT_FALSE(normalizedRect(QRectF(3, 3, 0, 0)).isNull());
    EXPECT_EQ(normalizedRect(QRectF(0, 0, 3, 4)), QRectF(0, 0, 3, 4));
    EXPECT_EQ(normalizedRect(QRectF(0, 0, 3, 4)).width(), 3.0);
}

TEST(ViewTransform, TextWithoutPainterDoesNothingAndOnIdentityLandsAtThePoint)
{
    QKVTffViewTransform view;
    view.drawText(QPointF(1, 1), QStringLiteral("x"));
    view.drawText(QRectF(0, 0, 5, 5), Qt::AlignLeft, QStringLiteral("x"));

    QImage plain = imageAtDpi(96);
    QImage viaView = imageAtDpi(96);
    {
        QPainter painter(&plain);
        painter.drawText(QPointF(10, 40), QStringLiteral("Ag"));
    }
    {
        QPainter painter(&viaView);
        view.painter = &painter;
        view.updateDeviceMetrics();
        view.drawText(QPointF(10, 40), QStringLiteral("Ag"));
    }
    EXPECT_EQ(plain, viaView);
}

TEST(ViewTransform, TextUnderAScaledPainterKeepsTheDeviceSize)
{
    QImage plain = imageAtDpi(96);
    QImage scaled = imageAtDpi(96);
    {
        QPainter painter(&plain);
        painter.drawText(QPointF(10, 40), QStringLiteral("Ag"));
        painter.drawText(QRectF(4, 44, 40, 16), Qt::AlignLeft, QStringLiteral("Ag"));
    }
    {
        QPainter painter(&scaled);
        painter.scale(2.0, 2.0);
        QKVTffViewTransform view;
        view.painter = &painter;
        view.updateDeviceMetrics();
        // The positions are half of those on the plain image, because the world scale doubles
        // them: (5, 20) lands on (10, 40), and the rectangle on (4, 44, 40, 16). The letters must
        // not double with them, or the images would differ.
        view.drawText(QPointF(5, 20), QStringLiteral("Ag"));
        view.drawText(QRectF(2, 22, 20, 8), Qt::AlignLeft, QStringLiteral("Ag"));
        EXPECT_EQ(painter.worldTransform(), QTransform::fromScale(2.0, 2.0)) << "state restored";
    }
    EXPECT_EQ(plain, scaled);
}
