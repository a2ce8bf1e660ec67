// The glyph layers of a glyph object's paint: the outline stroke, point symbols and control lines,
// point numbers, auxiliary points, the state and info texts, and the 8-bit glyph image blended over
// the background.
#include "fontfile/qkvtffcharacter.h"

#include "framework/qkvtapplication.h"
#include "fontfile/qkvtfffont.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/internal/device_pixels.h"
#include "fontfile/qkvtfftorvekoutline.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/numeric.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLine>
#include <QLineF>
#include <QObject>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using fontfile::device_coordinate_limit;
using fontfile::device_grid;
using fontfile::device_pixel_tolerance;
using fontfile::grid_settle;
using fontfile::outline_snap;

// Symbol kind of the auxiliary points: a cross over a control-point circle.
constexpr int kind_aux_point = 101;

// Bits of reportedPointWarnings.
constexpr int warned_outline_layer = 0x1;
constexpr int warned_point_layer = 0x2;

// A fully covered image pixel and a fully opaque colour.
constexpr int full_coverage = 255;

constexpr int state_text_bottom = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip | Qt::TextWordWrap;
constexpr int state_text_centre = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextWordWrap;
// Left and right together: the label ends at the box's right edge, as it always did.
constexpr int info_text_flags = Qt::AlignLeft | Qt::AlignRight;

bool whole_pixels(const QKVTffViewTransform &view)
{
    return view.pixelX == 1.0 && view.pixelY == 1.0;
}

int pixel(double v)
{
    return static_cast<int>(glyphlib::round_clamped(v, -device_coordinate_limit, device_coordinate_limit));
}

// The points of a character buffer, or nothing when any of its arrays is missing.
struct point_arrays {
    int count = 0;
    const int16_t *codes = nullptr;
    const float *x = nullptr;
    const float *y = nullptr;
};

point_arrays points_of(rwb_buffer *buffer)
{
    point_arrays p;
    if (buffer == nullptr)
        return p;
    p.codes = rwb_point_types(buffer);
    p.x = rwb_x(buffer);
    p.y = rwb_y(buffer);
    if (p.codes != nullptr && p.x != nullptr && p.y != nullptr)
        p.count = rwb_num_points(buffer);
    return p;
}

// One blended channel: the colour over the background at coverage a.
int blend(int colour, int background, int a)
{
    return colour * a / full_coverage + background * (full_coverage - a) / full_coverage;
}

// A point symbol around the device point c, e device pixels from its centre to its edges along x and
// y: squares and the cross filled pixel by pixel, the circle stroked on whole pixels as the integer
// shapes are where painter units are device pixels.
void draw_grid_symbol(QPainter *painter, const device_grid &grid, const QPoint &c, const QPoint &e, int kind)
{
    const auto square = [painter, &grid, &c](const QPoint &half) {
        const QPoint topLeft = c - half;
        const QPoint bottomRight = c + half;
        grid.fillPixels(painter, topLeft, QPoint(bottomRight.x(), topLeft.y()));
        grid.fillPixels(painter, QPoint(topLeft.x(), bottomRight.y()), bottomRight);
        grid.fillPixels(painter, topLeft, QPoint(topLeft.x(), bottomRight.y()));
        grid.fillPixels(painter, QPoint(bottomRight.x(), topLeft.y()), bottomRight);
    };
    const auto circle = [painter, &grid, &c, &e] {
        const QRect box(c - e, QSize(2 * e.x(), 2 * e.y()));
        grid.stroke(painter, QRectF(box), [&box](QPainter &p) { p.drawEllipse(box); }, true);
    };
    switch (kind) {
    case RWB_START:
        square(2 * e);
        break;
    case kind_aux_point:
        grid.fillPixels(painter, QPoint(c.x() - 2 * e.x(), c.y()), QPoint(c.x() + 2 * e.x(), c.y()));
        grid.fillPixels(painter, QPoint(c.x(), c.y() - 2 * e.y()), QPoint(c.x(), c.y() + 2 * e.y()));
        circle();
        break;
    case RWB_CONTROL:
        circle();
        break;
    default:
        square(e);
        break;
    }
}

// The blended colour of a coverage over what lies under it, or premultiplied over nothing.
QRgb blended_pixel(const QColor &colour, int opacity, int coverage, QRgb under, bool overBackground)
{
    const int a = coverage * opacity / full_coverage;
    if (overBackground)
        return qRgba(blend(colour.red(), qRed(under), a), blend(colour.green(), qGreen(under), a),
                     blend(colour.blue(), qBlue(under), a), full_coverage);
    return qRgba(colour.red() * a / full_coverage, colour.green() * a / full_coverage,
                 colour.blue() * a / full_coverage, a);
}

// The image pixel each of count device pixels samples, from the image's first device pixel on, at
// ratio device pixels to an image pixel: the one under the device pixel's centre.
std::vector<int> sampled_pixels(int first, int count, double ratio)
{
    std::vector<int> sampled(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        sampled[static_cast<std::size_t>(k)] = static_cast<int>(std::floor((first + k + 0.5) / ratio));
    return sampled;
}

// The glyph image laid on the device pixels of a painter that scales and moves only: it starts on the
// device pixel nearest to its position and each device pixel takes the image pixel under its centre,
// counted from that first pixel. A strip painted after scrolling lies a whole number of device
// pixels from the whole paint, so it lays every image pixel on the same device pixels; the painter's
// own scaling of an image at a fractional ratio would place its edges by the position's rounding
// error. False when the painter turns or shears, or the background is not its device.
bool draw_on_device_pixels(QPainter *painter, const QColor &colour, int opacity, const QPointF &position,
                           const QImage &glyph, QPixmap *background)
{
    const QPaintDevice *device = painter->device();
    const QTransform toDevice = painter->deviceTransform();
    const bool overBackground = background != nullptr && !background->isNull();
    if (device == nullptr || toDevice.type() > QTransform::TxScale || !(toDevice.m11() > 0.0)
        || !(toDevice.m22() > 0.0) || (overBackground && static_cast<const QPaintDevice *>(background) != device))
        return false;
    const double ratioX = toDevice.m11();
    const double ratioY = toDevice.m22();
    const QPointF start = toDevice.map(position);
    const double startX = std::floor(start.x() + 0.5 + device_pixel_tolerance);
    const double startY = std::floor(start.y() + 0.5 + device_pixel_tolerance);
    // The device pixels whose centres lie on the image, cut to the device.
    const double endX = startX + std::ceil(glyph.width() * ratioX - 0.5);
    const double endY = startY + std::ceil(glyph.height() * ratioY - 0.5);
    const double left = std::max(startX, 0.0);
    const double top = std::max(startY, 0.0);
    const double right = std::min(endX, static_cast<double>(device->width()));
    const double bottom = std::min(endY, static_cast<double>(device->height()));
    if (!(left < right) || !(top < bottom))
        return true;
    const QRect area(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top));
    const std::vector<int> columns = sampled_pixels(static_cast<int>(left - startX), area.width(), ratioX);
    const std::vector<int> rows = sampled_pixels(static_cast<int>(top - startY), area.height(), ratioY);

    QImage work(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (overBackground)
        work = background->copy(area).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (work.size() != area.size())
        return true;
    for (int y = 0; y < area.height(); ++y) {
        const int row = std::min(rows[static_cast<std::size_t>(y)], glyph.height() - 1);
        const uchar *coverage = glyph.constScanLine(row);
        auto *out = reinterpret_cast<QRgb *>(work.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const int column = std::min(columns[static_cast<std::size_t>(x)], glyph.width() - 1);
            out[x] = blended_pixel(colour, opacity, coverage[column], out[x], overBackground);
        }
    }
    // One image pixel to one device pixel: the painter's rounding of the target's corners cannot move it.
    painter->drawImage(toDevice.inverted().mapRect(QRectF(area)), work, QRectF(work.rect()));
    return true;
}

// Whether a text drawn at a point of the painter, at device size, lies wholly off what the painter
// can light (its device, cut to its clip), so that drawing it would light no pixel: a glyph painted in pieces lays out only the texts
// of the piece it paints. The reach is generous: the text's every character as wide as the font's
// widest, either way along x whatever the text's direction, its ascent above and descent below the
// baseline, and a line more around all for overhangs.
bool text_misses_device(const QPainter &painter, const QPointF &at, const QString &text)
{
    const QPaintDevice *device = painter.device();
    const QTransform toDevice = painter.deviceTransform();
    if (device == nullptr || toDevice.type() > QTransform::TxScale)
        return false;
    const QFontMetricsF metrics(painter.font(), device);
    const double ratio = device->devicePixelRatioF() > 0.0 ? device->devicePixelRatioF() : 1.0;
    const double line = metrics.lineSpacing();
    const double along = (std::max(metrics.maxWidth(), metrics.height()) * static_cast<double>(text.size()) + line) * ratio;
    const QPointF d = toDevice.map(at);
    const QRectF reach(QPointF(d.x() - along, d.y() - (metrics.ascent() + line) * ratio),
                       QPointF(d.x() + along, d.y() + (metrics.descent() + line) * ratio));
    return reach.isValid() && std::isfinite(reach.width()) && std::isfinite(reach.height())
           && !reach.intersects(fontfile::painted_device_area(painter));
}

} // namespace

void QKVTffCharacter::drawOutline(QPainter *painter)
{
    const point_arrays p = points_of(outline != nullptr ? outline->drawingBuffer : nullptr);
    if (painter == nullptr || !view.isValid() || p.count <= 0)
        return;
    painter->setPen(elementPen(OutlineElement));
    painter->setBrush(elementBrush(OutlineElement));
    // Malformed points are reported on the first paint of an outline only; every paint skips them.
    const bool report = (reportedPointWarnings & warned_outline_layer) == 0;
    reportedPointWarnings |= warned_outline_layer;
    const auto invalidSequence = [this, report] {
        if (report)
            QKVTApplication::message(
                QObject::tr("[WARNING] Invalid sequence of bezier points in glyph %1.").arg(code), true);
    };

    const outline_snap snap(painter);
    // On a device grid the points are in device coordinates and every segment is stroked uncut.
    const device_grid grid(painter);
    const auto strokeCubic = [painter, &grid](const QPointF &from, const QPointF &c1, const QPointF &c2,
                                              const QPointF &to) {
        QPainterPath segment;
        segment.moveTo(from);
        segment.cubicTo(c1, c2, to);
        if (!grid.isActive()) {
            painter->strokePath(segment, painter->pen());
            return;
        }
        grid.stroke(painter, segment.controlPointRect(), [&segment](QPainter &onto) {
            onto.strokePath(segment, onto.pen());
        });
    };
    const auto strokeLine = [painter, &grid](const QPointF &from, const QPointF &to) {
        if (grid.isActive())
            grid.strokeLine(painter, QLineF(from, to));
        else
            painter->drawLine(QLineF(from, to));
    };
    QPointF c;
    QPointF p1;
    QPointF p2;
    int k = 0;
    for (int i = 0; i < p.count; ++i) {
        const QPointF snapped = snap(toDevice(p.x[i], p.y[i]));
        const QPointF q = grid.isActive() ? grid.map(snapped) : snapped;
        switch (p.codes[i]) {
        case RWB_START:
            // A contour is not closed back to its start here: its closing point repeats the start.
            c = q;
            k = 0;
            break;
        case RWB_ANCHOR:
        case RWB_SOFT_ANCHOR:
            if (k == 2) {
                strokeCubic(c, p1, p2, q);
                c = q;
                k = 0;
            } else if (k == 0) {
                strokeLine(c, q);
                c = q;
            } else {
                invalidSequence();
            }
            break;
        case RWB_CONTROL:
            if (k == 0) {
                p1 = q;
                k = 1;
            } else if (k == 1) {
                p2 = q;
                k = 2;
            } else {
                invalidSequence();
            }
            break;
        default:
            if (report)
                QKVTApplication::message(
                    QObject::tr("[WARNING] Invalid point type %1 in glyph %2.").arg(p.codes[i]).arg(code), true);
            break;
        }
    }
}

void QKVTffCharacter::drawPoints(QPainter *painter)
{
    if (painter == nullptr)
        return;
    painter->setBrush(Qt::NoBrush);
    if ((outlineKinds & QKVTffFont::PointSymbolKinds) != 0) {
        drawPointSymbols(painter);
    } else if ((outlineKinds & QKVTffFont::PointHandleKinds) != 0) {
        drawPointsWithHandles(painter);
    } else if ((outlineKinds & QKVTffFont::OwnPointSymbolKinds) != 0) {
        painter->setPen(elementPen(StartPointElement));
        if (outline != nullptr)
            outline->draw(painter, view, colors);
    }
}

void QKVTffCharacter::drawPointSymbols(QPainter *painter)
{
    drawPointsWith(painter, false);
}

void QKVTffCharacter::drawPointsWithHandles(QPainter *painter)
{
    drawPointsWith(painter, true);
}

void QKVTffCharacter::drawPointsWith(QPainter *painter, bool handles)
{
    const point_arrays p = points_of(outline != nullptr ? outline->buffer : nullptr);
    if (painter == nullptr || !view.isValid() || p.count <= 0)
        return;
    // Pens of the codes 12 to 15: start, anchor, control and soft anchor colours.
    const std::array<QPen, 4> pens = {elementPen(StartPointElement), elementPen(AnchorPointElement),
                                      elementPen(ControlPointElement), elementPen(SoftAnchorPointElement)};
    const bool report = (reportedPointWarnings & warned_point_layer) == 0;
    reportedPointWarnings |= warned_point_layer;

    double previousX = 0.0;
    double previousY = 0.0;
    int previousCode = 0;
    for (int i = 0; i < p.count; ++i) {
        const int c = p.codes[i];
        const double x = p.x[i];
        const double y = p.y[i];
        if (c >= RWB_START && c <= RWB_SOFT_ANCHOR)
            painter->setPen(pens[static_cast<std::size_t>(c - RWB_START)]);
        switch (c) {
        case RWB_ANCHOR:
        case RWB_SOFT_ANCHOR:
            drawSymbol(painter, x, y, c);
            if (handles && previousCode == RWB_CONTROL) {
                painter->setPen(elementPen(ControlPointElement));
                drawLine(painter, previousX, previousY, x, y);
            }
            break;
        case RWB_CONTROL:
            drawSymbol(painter, x, y, RWB_CONTROL);
            if (handles && previousCode != RWB_CONTROL)
                drawLine(painter, previousX, previousY, x, y);
            break;
        case RWB_START: {
            float inX = 0.0f;
            float inY = 0.0f;
            float outX = 0.0f;
            float outY = 0.0f;
            const int orientation = rwb_point_tangents(outline->buffer, i, &inX, &inY, &outX, &outY);
            drawStartSymbol(painter, x, y, inX, inY, outX, outY, orientation);
            break;
        }
        default:
            if (report)
                QKVTApplication::message(
                    QObject::tr("[WARNING] invalid point type %1 in glyph %2.").arg(c).arg(code), true);
            break;
        }
        previousX = x;
        previousY = y;
        previousCode = c;
    }
}

void QKVTffCharacter::drawSymbol(QPainter *painter, double x, double y, int kind)
{
    if (painter == nullptr)
        return;
    const double m = view.symbolSize;
    const QPointF q = toDevice(x, y);
    if (whole_pixels(view)) {
        // Painter units are device pixels: small symbols stay crisp on whole pixels.
        const int e = pixel(2.0 * m);
        const device_grid grid(painter);
        if (grid.isActive()) {
            draw_grid_symbol(painter, grid, grid.nearest(q), grid.length(e), kind);
            return;
        }
        const int qx = pixel(q.x());
        const int qy = pixel(q.y());
        switch (kind) {
        case RWB_START:
            painter->drawRect(QRect(qx - 2 * e, qy - 2 * e, 4 * e, 4 * e));
            break;
        case kind_aux_point:
            painter->drawLine(QLine(qx - 2 * e, qy, qx + 2 * e, qy));
            painter->drawLine(QLine(qx, qy - 2 * e, qx, qy + 2 * e));
            painter->drawEllipse(QRect(qx - e, qy - e, 2 * e, 2 * e));
            break;
        case RWB_CONTROL:
            painter->drawEllipse(QRect(qx - e, qy - e, 2 * e, 2 * e));
            break;
        default:
            painter->drawRect(QRect(qx - e, qy - e, 2 * e, 2 * e));
            break;
        }
        return;
    }
    const double d = 2.0 * m;
    switch (kind) {
    case RWB_START:
        painter->drawRect(QRectF(q.x() - 2 * d, q.y() - 2 * d, 4 * d, 4 * d));
        break;
    case kind_aux_point:
        painter->drawLine(QLineF(q.x() - 2 * d, q.y(), q.x() + 2 * d, q.y()));
        painter->drawLine(QLineF(q.x(), q.y() - 2 * d, q.x(), q.y() + 2 * d));
        painter->drawEllipse(QRectF(q.x() - d, q.y() - d, 2 * d, 2 * d));
        break;
    case RWB_CONTROL:
        painter->drawEllipse(QRectF(q.x() - d, q.y() - d, 2 * d, 2 * d));
        break;
    default:
        painter->drawRect(QRectF(q.x() - d, q.y() - d, 2 * d, 2 * d));
        break;
    }
}

void QKVTffCharacter::drawStartSymbol(QPainter *painter, double x, double y, float inX, float inY, float outX,
                                      float outY, int orientation)
{
    if (painter == nullptr)
        return;
    if (orientation != 1 && orientation != -1) {
        drawSymbol(painter, x, y, RWB_START);
        return;
    }
    QKVTffTangentSymbolContext context;
    context.painter = painter;
    context.view = &view;
    context.colors = &colors;
    context.symbolSize = static_cast<float>(view.symbolSize);
    // The symbol leans along the mean of both tangents; where they cancel, along the outgoing one.
    float tx = inX + outX;
    float ty = inY + outY;
    const float length = std::hypot(tx, ty);
    if (length > 0.0f) {
        tx /= length;
        ty /= length;
    } else {
        tx = outX;
        ty = outY;
    }
    (void)QKVTffTorvekOutline::drawTangentSymbol(&context, 0, 0, RWB_START, static_cast<float>(x),
                                                 static_cast<float>(y), tx, ty, outX, outY,
                                                 static_cast<float>(orientation));
}

void QKVTffCharacter::drawLine(QPainter *painter, double x1, double y1, double x2, double y2)
{
    if (painter == nullptr)
        return;
    const QPointF a = toDevice(x1, y1);
    const QPointF b = toDevice(x2, y2);
    if (!whole_pixels(view)) {
        painter->drawLine(QLineF(a, b));
        return;
    }
    const device_grid grid(painter);
    if (!grid.isActive()) {
        painter->drawLine(QLine(pixel(a.x()), pixel(a.y()), pixel(b.x()), pixel(b.y())));
        return;
    }
    const QPointF from = QPointF(grid.nearest(a)) + QPointF(grid_settle, grid_settle);
    const QPointF to = QPointF(grid.nearest(b)) + QPointF(grid_settle, grid_settle);
    grid.strokeLine(painter, QLineF(from, to));
}

void QKVTffCharacter::drawPointNumbers(QPainter *painter)
{
    if (!colors.flags().testFlag(QKVTffCharColors::ShowPointNumbers) || painter == nullptr || !view.isValid())
        return;
    painter->setFont(elementFont(PointNumberElement));
    painter->setPen(elementPen(PointNumberElement));
    painter->setBrush(elementBrush(PointNumberElement));
    const point_arrays p = points_of(outline != nullptr ? outline->buffer : nullptr);
    int j = 0;
    for (int i = 0; i < p.count; ++i) {
        // The closing point of a contour repeats its start and takes no number.
        if (i == p.count - 1 || p.codes[i + 1] == RWB_START) {
            if ((outlineKinds & QKVTffFont::NumberedClosingPointKinds) != 0)
                ++j;
            continue;
        }
        drawNumber(p.x[i], p.y[i], j);
        ++j;
    }
}

void QKVTffCharacter::drawNumber(double x, double y, int number)
{
    QPointF at = toDevice(x, y);
    // Text starts where the painter rounds its point to device pixels, from the strip's corner; a
    // start on a whole pixel of the display is the same in every strip.
    if (view.painter != nullptr && whole_pixels(view)) {
        const device_grid grid(view.painter);
        if (grid.isActive())
            at = grid.toPainter(QPointF(grid.nearest(at)) + QPointF(grid_settle, grid_settle));
    }
    const QString text = QString::number(number);
    if (view.painter != nullptr && text_misses_device(*view.painter, at, text))
        return;
    view.drawText(at, text);
}

void QKVTffCharacter::drawAuxPointSymbols(QPainter *painter)
{
    if (painter == nullptr || !colors.flags().testFlag(QKVTffCharColors::ShowAuxPoints) || !view.isValid()
        || auxPoints.empty())
        return;
    painter->setPen(elementPen(AuxPointElement));
    painter->setBrush(elementBrush(AuxPointElement));
    for (const AuxPoint &a : auxPoints)
        drawSymbol(painter, a.x, a.y, kind_aux_point);
}

void QKVTffCharacter::drawAuxPointNumbers(QPainter *painter)
{
    if (painter == nullptr || !colors.flags().testFlag(QKVTffCharColors::ShowAuxPoints) || !view.isValid()
        || auxPoints.empty())
        return;
    painter->setFont(elementFont(AuxNumberElement));
    painter->setPen(elementPen(AuxNumberElement));
    painter->setBrush(elementBrush(AuxNumberElement));
    for (const AuxPoint &a : auxPoints)
        drawNumber(a.x, a.y, a.a);
}

void QKVTffCharacter::drawStateText(QPainter *painter, const QString &text)
{
    if (painter == nullptr)
        return;
    const bool underText = colors.flags().testFlag(QKVTffCharColors::PlaceholderUnderText);
    if (underText) {
        painter->setRenderHint(QPainter::Antialiasing, colors.flags().testFlag(QKVTffCharColors::AntialiasFilledGlyph));
        drawFilledGlyph(painter);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    painter->setFont(elementFont(StateTextElement));
    painter->setPen(elementPen(StateTextElement));
    painter->setBrush(elementBrush(StateTextElement));
    view.drawText(charBoxRect(), underText ? state_text_bottom : state_text_centre, text);
}

void QKVTffCharacter::drawInfoText(QPainter *painter)
{
    if (painter == nullptr || labelText.isEmpty())
        return;
    painter->setFont(elementFont(InfoTextElement));
    painter->setPen(elementPen(InfoTextElement));
    painter->setBrush(elementBrush(InfoTextElement));
    QRectF r = charBoxRect();
    const double w = QFontMetricsF(textFont).horizontalAdvance(labelText);
    // A label wider than the box stays centred on it.
    const double e = (view.pointX * w - r.width()) / 2.0;
    if (e > 0.0)
        r.adjust(-e, 0.0, e, 0.0);
    view.drawText(r, info_text_flags, labelText);
}

void QKVTffCharacter::drawImageLayer(QPainter *painter, QPixmap *background)
{
    if (painter == nullptr)
        return;
    double offsetX = 0.0;
    double offsetY = 0.0;
    const QImage *glyph = glyphImage(&offsetX, &offsetY);
    // An empty image is no image: the outline stands in for it.
    if (glyph != nullptr && !glyph->isNull()) {
        const QPointF origin = toDevice(0.0, 0.0);
        const QPointF position(origin.x() + offsetX, origin.y() - offsetY);
        QColor colour = imageColor();
        const int alpha = colour.alpha();
        colour.setAlpha(full_coverage);
        drawGlyphImage(painter, colour, alpha, position, glyph, background);
        return;
    }
    if (xMax > xMin && yMax > yMin) {
        // Without an image the filled outline stands in for it, without its stroke.
        const qint32 saved = colors.showFlags;
        colors.showFlags = saved & ~QKVTffCharColors::ShowOutline;
        painter->setRenderHint(QPainter::Antialiasing, colors.flags().testFlag(QKVTffCharColors::AntialiasImageFill));
        drawFilledGlyph(painter);
        painter->setRenderHint(QPainter::Antialiasing, false);
        colors.showFlags = saved;
    }
}

void QKVTffCharacter::drawGlyphImage(QPainter *painter, QColor colour, int alpha, const QPointF &position,
                                     const QImage *glyph, QPixmap *background)
{
    // Fonts hand over what they have: only an 8-bit coverage image is read, one byte a pixel.
    if (painter == nullptr || glyph == nullptr || glyph->isNull() || glyph->depth() != 8)
        return;
    const int opacity = std::clamp(alpha, 0, full_coverage);
    if (draw_on_device_pixels(painter, colour, opacity, position, *glyph, background))
        return;
    const int x0 = pixel(position.x());
    const int y0 = pixel(position.y());
    const QRect r(x0, y0, glyph->width(), glyph->height());
    // The window and the background count device pixels, which on a scaled device are smaller than
    // the painter's.
    const QPaintDevice *device = painter->device();
    const qreal ratio = device != nullptr && device->devicePixelRatioF() > 0.0 ? device->devicePixelRatioF() : 1.0;
    const QRect window =
        QRectF(QPointF(painter->window().topLeft()) / ratio, QSizeF(painter->window().size()) / ratio).toAlignedRect();
    const QRect v = painter->worldTransform().inverted().mapRect(window);
    const QRect area = r.intersected(v);
    if (area.isEmpty())
        return;

    QImage work(area.size(), QImage::Format_ARGB32_Premultiplied);
    const bool overBackground = background != nullptr && !background->isNull();
    if (overBackground) {
        QPixmap part(area.size());
        // Where the background ends, nothing lies under the glyph.
        part.fill(Qt::transparent);
        {
            QPainter copier(&part);
            const qreal backgroundRatio = background->devicePixelRatio();
            copier.drawPixmap(QRectF(QPointF(0, 0), area.size()), *background,
                              QRectF(QPointF(area.topLeft()) * backgroundRatio, QSizeF(area.size()) * backgroundRatio));
        }
        work = part.toImage();
    }
    if (work.depth() != 32) {
        QKVTApplication::message(QObject::tr("[WARNING] Image depth %1 not supported.").arg(work.depth()), true);
        return;
    }

    for (int row = area.top(); row <= area.bottom(); ++row) {
        // Both rows lie inside their images: area is inside r, and work has area's size.
        const uchar *coverage = glyph->constScanLine(row - y0);
        auto *out = reinterpret_cast<QRgb *>(work.scanLine(row - area.top()));
        for (int column = area.left(); column <= area.right(); ++column) {
            QRgb &target = out[column - area.left()];
            target = blended_pixel(colour, opacity, coverage[column - x0], target, overBackground);
        }
    }
    painter->drawImage(area.topLeft(), work);
}
