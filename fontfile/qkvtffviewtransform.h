// Mapping of glyph coordinates (font units, y up) to painter coordinates, with the device sizes of one
// pixel, millimetre and typographic point while a paint runs, and texts drawn at the device's own size.
#pragma once

#include <QRectF>
#include <QTransform>

class QPainter;
class QPointF;
class QString;

// A flat rectangle keeps a tiny positive extent, so it is not null and still counts in a union.
QRectF normalizedRect(const QRectF &rect);

class QKVTffViewTransform
{
public:
    QKVTffViewTransform();

    void updateSigns();
    // Drawable: both scales and both units are non-zero, so the mapping can be inverted.
    bool isValid() const { return sx != 0.0 && sy != 0.0 && unitsX != 0.0 && unitsY != 0.0; }
    // The glyph-coordinate transformation that does what deviceMatrix does to painter coordinates.
    QTransform toGlyphMatrix(const QTransform &deviceMatrix, bool *ok) const;
    // Reads the painter's world transformation and device; zeroes the device sizes without a painter.
    void updateDeviceMetrics();
    void drawText(const QPointF &p, const QString &text) const;
    void drawText(const QRectF &rect, int flags, const QString &text) const;

    double sx = 1.0;
    double sy = 1.0;
    double ox = 0.0;
    double oy = 0.0;
    double unitsX = 1.0;
    double unitsY = 1.0;
    double shiftX = 0.0;
    double shiftY = 0.0;
    double signX = 1.0;
    double signY = 1.0;
    double pixelX = 0.0;
    double pixelY = 0.0;
    double mmX = 0.0;
    double mmY = 0.0;
    double pointX = 0.0;
    double pointY = 0.0;
    double symbolSize = 0.0;
    QTransform inverseWorld;
    QPainter *painter = nullptr;
};
