// Glyph view transform: the glyph-to-painter mapping and the device sizes read from the painter.
#include "fontfile/qkvtffviewtransform.h"

#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <cmath>
#include <limits>

namespace {

// Inches to millimetres, and typographic points per inch.
constexpr double mm_per_inch = 25.4;
constexpr double points_per_inch = 72.0;

// Point symbols grow with the em height in typographic points: half a point up to a small em, two
// points from a large one, linear in between.
constexpr double small_em_points = 80.0;
constexpr double large_em_points = 800.0;
constexpr double small_symbol_points = 0.5;
constexpr double large_symbol_points = 2.0;

QTransform without_translation(const QTransform &t)
{
    return QTransform(t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), 0.0, 0.0, t.m33());
}

} // namespace

QRectF normalizedRect(const QRectF &rect)
{
    QRectF r = rect.normalized();
    if (!(r.width() > 0.0 && r.height() > 0.0)) {
        const double tiny = std::numeric_limits<double>::min();
        if (r.width() == 0.0)
            r.setWidth(tiny);
        if (r.height() == 0.0)
            r.setHeight(tiny);
    }
    return r;
}

QKVTffViewTransform::QKVTffViewTransform()
{
    updateSigns();
    updateDeviceMetrics();
}

void QKVTffViewTransform::updateSigns()
{
    signX = unitsX * sx < 0.0 ? -1.0 : 1.0;
    signY = unitsY * sy > 0.0 ? -1.0 : 1.0;
}

QTransform QKVTffViewTransform::toGlyphMatrix(const QTransform &deviceMatrix, bool *ok) const
{
    if (!isValid()) {
        if (ok != nullptr)
            *ok = false;
        return QTransform();
    }
    const double ax = sx / unitsX;
    const double ay = sy / unitsY;
    const QTransform m(ax, 0.0, 0.0, ay, ax * shiftX + ox, ay * shiftY + oy);
    if (ok != nullptr)
        *ok = true;
    return m * deviceMatrix * m.inverted();
}

void QKVTffViewTransform::updateDeviceMetrics()
{
    if (painter == nullptr || painter->device() == nullptr) {
        pixelX = pixelY = mmX = mmY = pointX = pointY = symbolSize = 0.0;
        inverseWorld = QTransform();
        return;
    }
    // The world transformation alone: resetting the painter would also reset window and viewport.
    const QTransform world = painter->worldTransform();
    const QTransform worldInverse = world.inverted();
    inverseWorld = without_translation(worldInverse);

    const QPaintDevice *device = painter->device();
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();

    pixelX = worldInverse.map(QLineF(0.0, 0.0, 1.0, 0.0)).length();
    pixelY = worldInverse.map(QLineF(0.0, 0.0, 0.0, 1.0)).length();
    // A device without a resolution keeps the sizes of the last one that had one.
    if (dpiX > 0)
        mmX = dpiX * pixelX / mm_per_inch;
    if (dpiY > 0)
        mmY = dpiY * pixelY / mm_per_inch;
    pointX = mmX * mm_per_inch / points_per_inch;
    pointY = mmY * mm_per_inch / points_per_inch;

    // Without a point size every branch below gives 0; a zero em height would make it 0 / 0.
    if (pointY == 0.0) {
        symbolSize = 0.0;
        return;
    }
    const double emPoints = std::fabs(sy) / pointY;
    if (emPoints <= small_em_points)
        symbolSize = small_symbol_points * pointY;
    else if (emPoints >= large_em_points)
        symbolSize = large_symbol_points * pointY;
    else
        symbolSize = (small_symbol_points * pointY * large_em_points - large_symbol_points * pointY * small_em_points
                      + emPoints * (large_symbol_points - small_symbol_points) * pointY)
                     / (large_em_points - small_em_points);
}

void QKVTffViewTransform::drawText(const QPointF &p, const QString &text) const
{
    if (painter == nullptr)
        return;
    if (inverseWorld.isIdentity()) {
        painter->drawText(p, text);
        return;
    }
    painter->save();
    painter->translate(p);
    painter->setWorldTransform(inverseWorld, true);
    painter->drawText(QPointF(0.0, 0.0), text);
    painter->restore();
}

void QKVTffViewTransform::drawText(const QRectF &rect, int flags, const QString &text) const
{
    if (painter == nullptr)
        return;
    if (inverseWorld.isIdentity()) {
        painter->drawText(rect, flags, text);
        return;
    }
    painter->save();
    painter->setWorldTransform(inverseWorld, true);
    painter->drawText(inverseWorld.inverted().mapRect(rect).normalized(), flags, text);
    painter->restore();
}
