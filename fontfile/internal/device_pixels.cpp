// Painting on the display's own device pixels: settling free coordinates off the stroker's 64ths,
// rounding symbols to whole device pixels, and stroking shapes that cross a strip's edge whole.
#include "fontfile/internal/device_pixels.h"

#include <QBrush>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace fontfile {

namespace {

// The one-pixel stroker lights a pixel next to a shape's coordinates at most; a mask reaching this
// far around a shape holds all it lights.
constexpr double uncut_margin = 2.0;
// A shape stroked whole into a mask may cover at most this many device pixels of bounding box (4 MiB
// of mask); a larger one, seen only at very high zoom, is stroked on the device and cut where it leaves.
constexpr long long uncut_mask_pixels = 1LL << 22;

bool whole(double v)
{
    return v == std::floor(v);
}

double settled(double v)
{
    constexpr double steps = 64.0;
    return (std::floor(v * steps + steps * device_pixel_tolerance) + 0.25) / steps;
}

int nearest_whole(double v)
{
    return static_cast<int>(std::clamp(std::floor(v + 0.5 + device_pixel_tolerance),
                                       static_cast<double>(-device_coordinate_limit),
                                       static_cast<double>(device_coordinate_limit)));
}

} // namespace

QRectF painted_device_area(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (device == nullptr)
        return QRectF();
    QRectF area(0.0, 0.0, device->width(), device->height());
    if (painter.hasClipping())
        area &= painter.deviceTransform().mapRect(painter.clipBoundingRect()).adjusted(-1.0, -1.0, 1.0, 1.0);
    return area;
}

outline_snap::outline_snap(const QPainter *painter)
    : toDevice_(painter->deviceTransform())
    , active_(painter->device() != nullptr && toDevice_.type() <= QTransform::TxScale && toDevice_.isInvertible()
              && !(whole(toDevice_.m11()) && whole(toDevice_.m22()) && whole(toDevice_.dx()) && whole(toDevice_.dy())))
{
    if (active_)
        fromDevice_ = toDevice_.inverted();
}

QPointF outline_snap::operator()(const QPointF &p) const
{
    if (!active_)
        return p;
    const QPointF d = toDevice_.map(p);
    return fromDevice_.map(QPointF(settled(d.x()), settled(d.y())));
}

device_grid::device_grid(const QPainter *painter)
    : toDevice_(painter->deviceTransform())
    , device_(painter->device())
    , active_(device_ != nullptr && toDevice_.type() <= QTransform::TxScale && toDevice_.m11() > 0.0
              && toDevice_.m22() > 0.0 && painter->pen().isCosmetic() && painter->pen().style() == Qt::SolidLine
              && !painter->testRenderHint(QPainter::Antialiasing))
{
    if (active_)
        fromDevice_ = toDevice_.inverted();
    painted_ = painted_device_area(*painter);
}

QPoint device_grid::nearest(const QPointF &p) const
{
    const QPointF d = toDevice_.map(p);
    return QPoint(nearest_whole(d.x()), nearest_whole(d.y()));
}

QPoint device_grid::length(int units) const
{
    return QPoint(nearest_whole(units * toDevice_.m11()), nearest_whole(units * toDevice_.m22()));
}

void device_grid::fillPixels(QPainter *painter, const QPoint &from, const QPoint &to) const
{
    const QRectF pixels(QPointF(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                        QPointF(std::max(from.x(), to.x()) + 1.0, std::max(from.y(), to.y()) + 1.0));
    const QRectF onDevice = pixels & QRectF(0.0, 0.0, device_->width(), device_->height());
    if (!onDevice.isEmpty() && onDevice.intersects(painted_))
        painter->fillRect(fromDevice_.mapRect(onDevice), painter->pen().brush());
}

void device_grid::stroke(QPainter *painter, const QRectF &deviceBounds, const std::function<void(QPainter &)> &draw,
                         bool exact) const
{
    const QRectF deviceArea(0.0, 0.0, device_->width(), device_->height());
    // The stroker lights pixels up to one beyond the shape's coordinates.
    const QRectF reach = deviceBounds.adjusted(-uncut_margin, -uncut_margin, uncut_margin, uncut_margin);
    if (!reach.intersects(painted_))
        return;
    const QRect mask = reach.toAlignedRect();
    if ((deviceArea.contains(reach) && !exact)
        || static_cast<long long>(mask.width()) * mask.height() > uncut_mask_pixels) {
        QPainter &onDevice = *painter;
        onDevice.save();
        onDevice.setTransform(fromDevice_, true);
        draw(onDevice);
        onDevice.restore();
        return;
    }
    QImage lit(mask.size(), QImage::Format_Alpha8);
    if (lit.isNull())
        return;
    lit.fill(0);
    {
        QPainter maskPainter(&lit);
        maskPainter.setPen(QPen(QBrush(Qt::black), 0.0));
        maskPainter.setBrush(Qt::NoBrush);
        // Whole pixels only: the stroker sees the same 64ths as on the device.
        maskPainter.translate(-mask.left(), -mask.top());
        draw(maskPainter);
    }
    // Runs outside what the painter can light are left out; those inside are filled whole.
    const QRect visible = mask & deviceArea.toAlignedRect() & painted_.toAlignedRect();
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const uchar *row = lit.constScanLine(y - mask.top());
        int x = visible.left();
        while (x <= visible.right()) {
            if (row[x - mask.left()] == 0) {
                ++x;
                continue;
            }
            const int first = x;
            while (x <= visible.right() && row[x - mask.left()] != 0)
                ++x;
            fillPixels(painter, QPoint(first, y), QPoint(x - 1, y));
        }
    }
}

void device_grid::strokeLine(QPainter *painter, const QLineF &deviceLine) const
{
    stroke(painter, QRectF(deviceLine.p1(), deviceLine.p2()).normalized(),
           [&deviceLine](QPainter &onto) { onto.drawLine(deviceLine); });
}

void stroke_free_line(QPainter *painter, const outline_snap &snap, const device_grid &grid, const QLineF &line)
{
    const QPointF from = snap(line.p1());
    const QPointF to = snap(line.p2());
    if (!grid.isActive()) {
        painter->drawLine(QLineF(from, to));
        return;
    }
    grid.strokeLine(painter, QLineF(grid.map(from), grid.map(to)));
}

} // namespace fontfile
