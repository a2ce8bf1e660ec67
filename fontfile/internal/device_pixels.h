// Painting on the display's own device pixels: a strip painted after scrolling lies on a pixmap that
// starts on a whole device pixel of the display, and these helpers make it light the pixels the whole
// paint lights, for every glyph layer drawn in one-pixel lines.
#pragma once

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <functional>

class QPaintDevice;
class QPainter;

namespace fontfile {

// Whole-pixel coordinates are kept this far inside the int range, so that a symbol's corners and a
// line's ends far off the device still fit an int.
constexpr long long device_coordinate_limit = 1LL << 28;
// A device coordinate this close below a pixel edge counts as on it: a strip painted after scrolling
// maps the same image through another transform, which may land it a rounding error short.
constexpr double device_pixel_tolerance = 1.0 / 4096.0;
// Shapes laid on whole device pixels are stroked a quarter of a 64th past them: the stroker rounds
// to 64ths, so the whole pixel is what it sees, and a rounding error of the way back through the
// painter's transform cannot turn it into the 64th before.
constexpr double grid_settle = 0.25 / 64.0;

// The device pixels a painter can still light: its device, cut to its clip where it has one, in device
// coordinates with a pixel more around. What lies wholly outside lights nothing, and a layer may pass
// over it; whatever it draws inside is decided by the device alone, as without the clip.
QRectF painted_device_area(const QPainter &painter);

// The stroker of one-pixel lines cuts device coordinates to 64ths of a pixel, so a point a rounding
// error short of a 64th, or of a pixel's edge, lands in the pixel before it. Through a transform of
// whole numbers no rounding error arises; through a fractional one, a strip painted after scrolling
// maps the outline with other rounding errors than the whole paint. There the points are moved to a
// quarter past a 64th, where neither cutting nor rounding to 64ths turns a rounding error into
// another pixel.
class outline_snap {
public:
    explicit outline_snap(const QPainter *painter);
    QPointF operator()(const QPointF &p) const;

private:
    QTransform toDevice_;
    QTransform fromDevice_;
    bool active_;
};

// A painter that maps onto its device by scaling and moving only, with a pen one device pixel thin:
// there point symbols, control lines and outline segments are laid on the device's own pixels. The
// pixmap of a strip starts on a whole device pixel of the display, so rounding there is rounding on
// the display's grid; rounding in painter units would round from the strip's corner, which at a
// fractional device pixel ratio lies off whole painter units.
class device_grid {
public:
    explicit device_grid(const QPainter *painter);
    bool isActive() const { return active_; }
    QPointF map(const QPointF &p) const { return toDevice_.map(p); }
    QPointF toPainter(const QPointF &d) const { return fromDevice_.map(d); }
    // The device point nearest to p, halves upwards: on the display every device coordinate is
    // positive, so this is away from zero there, and the same in every strip.
    QPoint nearest(const QPointF &p) const;
    // A length in painter units as whole device pixels along x and y, halves upwards.
    QPoint length(int units) const;
    // Fills the device pixels from..to, both corners included.
    void fillPixels(QPainter *painter, const QPoint &from, const QPoint &to) const;
    // Strokes a shape given in device coordinates, the painter's pen one device pixel thin. Qt's
    // one-pixel stroker starts a line afresh where the device's edge cuts it, from a start point
    // rounded to 64ths of a pixel, so next to the edge of a strip's pixmap it lights other pixels than
    // the whole paint, which has no edge there. A shape reaching past the device is therefore stroked
    // whole into a mask of its own, moved by whole pixels, and its pixels on the device filled. A
    // shape given on whole pixels goes through the mask wherever it lies (exact), where no way back
    // through the painter's transform can move its coordinates off them.
    void stroke(QPainter *painter, const QRectF &deviceBounds, const std::function<void(QPainter &)> &draw,
                bool exact = false) const;
    // The line between two device points, stroked as stroke does.
    void strokeLine(QPainter *painter, const QLineF &deviceLine) const;

private:
    QTransform toDevice_;
    QTransform fromDevice_;
    const QPaintDevice *device_;
    bool active_;
    QRectF painted_;
};

// A line of painter coordinates off whole pixels, one device pixel thin, as the outline's segments
// are: its ends settled off the stroker's 64ths, and on a device grid stroked whole where it leaves
// the device. Elsewhere it is the painter's own line.
void stroke_free_line(QPainter *painter, const outline_snap &snap, const device_grid &grid, const QLineF &line);

} // namespace fontfile
