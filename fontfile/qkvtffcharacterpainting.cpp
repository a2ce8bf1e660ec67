// Painting of a glyph object: the frame, element pens and the layers.
#include "fontfile/qkvtffcharacter.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Works out the device rectangle a painted glyph needs, and hands out the glyph object's pen,
// brush and text font by reference. paintBounds unites the glyph, char box, extent and auxiliary
// point rectangles, then adds a margin chosen by the show flags in colors. The point rectangle is
// measured in glyph units and mapped by toDevice, so the view must be placed before the bounds are
// asked for.
constexpr qint32 show_aux_points = 0x10000;
constexpr qint32 wide_margin_flags = 0x1C00C;
constexpr qint32 narrow_margin_flags = 0x3F72;

} // namespace

void QKVTffCharacter::paint(QPainter *, const QPalette &, QPixmap *) {}
const QPen &QKVTffCharacter::elementPen(int) { return pen; }
const QBrush &QKVTffCharacter::elementBrush(int) { return brush; }
const QFont &QKVTffCharacter::elementFont(int) { return textFont; }
void QKVTffCharacter::DrawCharBox(QPainter *) {}
void QKVTffCharacter::drawFilledGlyph(QPainter *) {}
void QKVTffCharacter::drawSelectionLayer(QPainter *) {}
void QKVTffCharacter::drawOutline(QPainter *) {}
void QKVTffCharacter::drawPoints(QPainter *) {}
void QKVTffCharacter::drawPointSymbols(QPainter *) {}
void QKVTffCharacter::drawPointsWithHandles(QPainter *) {}
void QKVTffCharacter::drawSymbol(QPainter *, double, double, int) {}
void QKVTffCharacter::drawStartSymbol(QPainter *, double, double, float, float, float, float, int) {}
void QKVTffCharacter::drawLine(QPainter *, double, double, double, double) {}
void QKVTffCharacter::drawPointNumbers(QPainter *) {}
void QKVTffCharacter::drawNumber(double, double, int) {}
void QKVTffCharacter::drawAuxPointSymbols(QPainter *) {}
void QKVTffCharacter::drawAuxPointNumbers(QPainter *) {}
void QKVTffCharacter::drawStateText(QPainter *, const QString &) {}
void QKVTffCharacter::drawInfoText(QPainter *) {}
void QKVTffCharacter::drawImageLayer(QPainter *, QPixmap *) {}
void QKVTffCharacter::drawGlyphImage(QPainter *, QColor, int, const QPointF &, const QImage *, QPixmap *) {}

QRectF QKVTffCharacter::auxPointsRect() const
{
    if ((colors.showFlags & show_aux_points) == 0 || auxPoints.empty())
        return QRectF(0, 0, 0, 0);
    // Seeded from the first point, not from 0, so points at x 120 and 300 span 120 to 300 and the
    // glyph origin is not drawn in.
    int minX = auxPoints.front().x, maxX = minX;
    int minY = auxPoints.front().y, maxY = minY;
    for (const AuxPoint &p : auxPoints) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const QPointF topLeft = toDevice(minX, maxY);
    const QPointF bottomRight = toDevice(maxX, minY);
    return normalizedRect(QRectF(topLeft.x(), topLeft.y(), bottomRight.x() - topLeft.x(),
                                 bottomRight.y() - topLeft.y()));
}

QRectF QKVTffCharacter::paintBounds()
{
    // QRectF::united ignores a null rectangle, so the zero rectangle of hidden or absent auxiliary
    // points does not stretch the result to the device origin.
    QRectF u = glyphBoundsRect().united(charBoxRect()).united(extentRect()).united(auxPointsRect());
    double f = 0.0;
    // The wide mask is tested first and wins when flags of both masks are set. With view.sx = 100
    // it adds 20 device units on either side, the narrow one 2.
    if ((colors.showFlags & wide_margin_flags) != 0)
        f = 0.2;
    else if ((colors.showFlags & narrow_margin_flags) != 0)
        f = 0.02;
    if (f != 0.0) {
        const double mx = std::abs(f * view.sx);
        const double my = std::abs(f * view.sy);
        u.adjust(-mx, -my, mx, my);
    }
    return u;
}
