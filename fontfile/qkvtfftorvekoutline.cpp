// Torvek digitization outline: the drawing buffer is rebuilt as a cubic Bezier conversion after every
// edit, and each digitized point is drawn as a tick, fork or arrow across its tangent.
#include "fontfile/qkvtfftorvekoutline.h"

#include "framework/qkvtapplication.h"
#include "framework/qkvtffcharcolors.h"
#include "fontfile/internal/device_pixels.h"
#include "fontfile/qkvtffviewtransform.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/conversion/tangent_report.h"
#include "glyphlib/conversion/torvek_to_bezier.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

// Keeps two buffers in step: the digitized points, which edits change, and a curve version derived
// from them for display. The constructor fills only the first, so code that creates an outline
// calls updateBezierData before using it, as clone does. For the point symbols, draw bundles
// painter, view, colours and size into a context, and rwb_tangents passes it back to the static
// drawTangentSymbol together with a point's position and directions.
QKVTffTorvekOutline::QKVTffTorvekOutline(int count, const float *x, const float *y, const int16_t *codes,
                                         double width, double lsb, int bodySize)
    : QKVTffOutline(count, x, y, codes, width, lsb, bodySize, RWB_KIND_TV)
{
}

QKVTffOutline *QKVTffTorvekOutline::clone() const
{
    auto *copy = new QKVTffTorvekOutline(rwb_num_points(buffer), rwb_x(buffer), rwb_y(buffer),
                                         rwb_point_types(buffer), rwb_width(buffer), rwb_lsb(buffer),
                                         rwb_body_size(buffer, 15000));
    // The constructor does not convert and takes no selection, so both are added here; the copy
    // derives its own drawing buffer and shares none with this outline.
    copy->updateBezierData();
    copy->setSelection(selection);
    return copy;
}

void QKVTffTorvekOutline::updateBezierData()
{
    // Allocated on first use and reused afterwards. A failed allocation becomes RWB_NO_MEMORY
    // below and ends in the same message as a failed conversion.
    if (drawingBuffer == nullptr)
        drawingBuffer = rwb_new();
    // Each step runs only if the one before returned 0. The conversion rewrites the drawing buffer
    // in place, so it needs a new copy of the digitization every time, and the header is updated
    // last, from the converted points.
    int status = drawingBuffer == nullptr ? RWB_NO_MEMORY : rwb_copy(drawingBuffer, buffer);
    if (status == 0)
        status = rwb_tv_to_be(drawingBuffer, rwb_body_size(buffer, 15000));
    if (status == 0)
        status = rwb_update_header(drawingBuffer, 0, 1);
    if (status != 0)
        QKVTApplication::message(tr("[ERROR] update bezier data failed."), true);
}

void QKVTffTorvekOutline::draw(QPainter *painter, const QKVTffViewTransform &view, const QKVTffCharColors &colors)
{
    QKVTffTangentSymbolContext context;
    context.painter = painter;
    context.view = &view;
    context.colors = &colors;
    // The view's size is 0 without a painter or point size, and the callback then draws nothing.
    context.symbolSize = static_cast<float>(view.symbolSize);
    (void)rwb_tangents(buffer, &context, &QKVTffTorvekOutline::drawTangentSymbol);
}

int QKVTffTorvekOutline::drawTangentSymbol(void *context, int, int, int code, float x, float y, float tangentX,
                                           float tangentY, float outX, float outY, float orientation)
{
    const auto *symbol = static_cast<const QKVTffTangentSymbolContext *>(context);
    // Written as a negated comparison so that a NaN size is turned away as well as zero and
    // negative ones.
    if (symbol == nullptr || symbol->painter == nullptr || symbol->view == nullptr || symbol->colors == nullptr
        || !(symbol->symbolSize > 0.0f))
        return 0;
    const QKVTffViewTransform &view = *symbol->view;
    const double s = symbol->symbolSize;
    const QPointF q = toDevice(view, x, y);

    // Directions follow the device's axes, which the view may mirror.
    const double signX = view.unitsX * view.sx < 0.0 ? -1.0 : 1.0;
    // Glyph y runs up and painter y down, so an upright view has a negative product and gets 1; a
    // positive product gives -1.
    const double signY = view.unitsY * view.sy > 0.0 ? -1.0 : 1.0;
    const QPointF a(signX * tangentX, signY * tangentY);
    const QPointF b(signX * outX, signY * outY);
    // Mirroring one axis swaps the sides of the curve, so the orientation changes sign; mirroring
    // both leaves it as it was.
    double w = orientation * signX * signY;
    if (w < -1.0 || w > 1.0)
        w = 1.0;
    // In an upright view with orientation 1, the tangent (0.6, 0.8) gives v = (0.6, -0.8), the
    // tangent on the device, and n = (0.8, 0.6), at right angles to it. The outgoing direction
    // gives u and m likewise.
    const QPointF n = w * QPointF(a.y(), a.x());
    const QPointF m = w * QPointF(b.y(), b.x());
    const QPointF u(b.x(), -b.y());
    const QPointF v(a.x(), -a.y());

    std::size_t colorIndex = 0;
    // Codes without a symbol leave here, before the painter's pen is changed.
    switch (code) {
    case RWB_START: colorIndex = QKVTffCharColors::StartPointColor; break;
    case RWB_ANCHOR: colorIndex = QKVTffCharColors::AnchorPointColor; break;
    case RWB_CONTROL: colorIndex = QKVTffCharColors::ControlPointColor; break;
    case RWB_SOFT_ANCHOR: colorIndex = QKVTffCharColors::SoftAnchorPointColor; break;
    default: return 0;
    }
    QPen pen = symbol->painter->pen();
    pen.setColor(symbol->colors->color[colorIndex]);
    symbol->painter->setPen(pen);

    // The symbol's lines are stroked as the outline's segments are, so that a strip painted after
    // scrolling lights the pixels the whole paint lights, also where its edge cuts a line.
    QPainter *painter = symbol->painter;
    const fontfile::outline_snap snap(painter);
    const fontfile::device_grid grid(painter);
    const auto stroke = [painter, &snap, &grid](const QLineF &line) {
        fontfile::stroke_free_line(painter, snap, grid, line);
    };
    switch (code) {
    case RWB_START: {
        // A tick, an arrow shaft along the outgoing direction and a cross bar near its end.
        const QPointF foot = q + 6 * s * n;
        // With s = 2 and unit directions the foot lies 12 from the point, the shaft is 15 long,
        // and the bar crosses it at 13 with a total width of 4.
        const QPointF bar = foot + 6.5 * s * u;
        stroke(QLineF(q + s * n, foot));
        stroke(QLineF(foot, foot + 7.5 * s * u));
        stroke(QLineF(bar - s * m, bar + s * m));
        break;
    }
    case RWB_ANCHOR:
        stroke(QLineF(q + 6 * s * n, q + 11 * s * n));
        break;
    case RWB_CONTROL:
        stroke(QLineF(q + s * n, q + 3 * s * n));
        break;
    case RWB_SOFT_ANCHOR:
        // Both prongs start s from the point and end 2s to either side of the normal, which makes
        // the fork symmetric.
        stroke(QLineF(q + s * n, q + 6 * s * n + 2 * s * v));
        stroke(QLineF(q + s * n, q + 6 * s * n - 2 * s * v));
        break;
    default:
        break;
    }
    return 0;
}
