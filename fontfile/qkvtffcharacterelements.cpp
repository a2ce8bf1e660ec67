// The drawing elements of a glyph object's paint: their pens, brushes and text fonts, the filled
// glyph, the selection, the character box with its metric lines, and the bounds of what is drawn.
#include "fontfile/qkvtffcharacter.h"

#include "framework/qkvtapplication.h"
#include "fontfile/qkvtfffont.h"
#include "fontfile/qkvtffoutline.h"
#include "fontfile/internal/device_pixels.h"

#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace {

// Device pixels a filled glyph may light past its path's bounds besides its stroke: antialiasing
// lights the pixel beside an edge.
constexpr double filled_glyph_margin = 2.0;

using fontfile::device_pixel_tolerance;

// Decorations that reach beyond the glyph widen its bounds by a fifth of the em, thin lines and boxes
// by a fiftieth.
constexpr QKVTffCharColors::ShowFlags wide_margin_flags =
    QKVTffCharColors::ShowPoints | QKVTffCharColors::ShowPointNumbers | QKVTffCharColors::ShowSideBearingTicks
    | QKVTffCharColors::ShowTopBottomTicks | QKVTffCharColors::ShowAuxPoints;
constexpr QKVTffCharColors::ShowFlags narrow_margin_flags =
    QKVTffCharColors::ShowOutline | QKVTffCharColors::ShowAnyCharBox | QKVTffCharColors::ShowAscender
    | QKVTffCharColors::ShowDescender | QKVTffCharColors::ShowTypoAscender | QKVTffCharColors::ShowTypoDescender
    | QKVTffCharColors::ShowWinAscent | QKVTffCharColors::ShowWinDescent;

// Colour and dash of an element; the elements without a colour of their own take the default one.
struct element_style {
    std::size_t color;
    bool dashed;
};

element_style style_of(int element)
{
    using C = QKVTffCharColors;
    switch (element) {
    case QKVTffCharacter::InfoTextElement: return {C::InfoTextColor, false};
    case QKVTffCharacter::CharBoxElement: return {C::CharBoxColor, false};
    case QKVTffCharacter::BaselineElement: return {C::BaselineColor, true};
    case QKVTffCharacter::OriginLineElement: return {C::BaselineColor, true};
    case QKVTffCharacter::AscenderElement: return {C::AscenderColor, true};
    case QKVTffCharacter::TypoAscenderElement: return {C::TypoAscenderColor, true};
    case QKVTffCharacter::WinAscentElement: return {C::WinAscentColor, true};
    case QKVTffCharacter::SideBearingElement: return {C::SideBearingColor, false};
    case QKVTffCharacter::TopBottomBearingElement: return {C::SideBearingColor, false};
    case QKVTffCharacter::FillElement: return {C::ImageColor, false};
    case QKVTffCharacter::OutlineElement: return {C::OutlineColor, false};
    case QKVTffCharacter::SelectionElement: return {C::SelectionColor, false};
    case QKVTffCharacter::StartPointElement: return {C::StartPointColor, false};
    case QKVTffCharacter::AnchorPointElement: return {C::AnchorPointColor, false};
    case QKVTffCharacter::SoftAnchorPointElement: return {C::SoftAnchorPointColor, false};
    case QKVTffCharacter::ControlPointElement: return {C::ControlPointColor, false};
    case QKVTffCharacter::HintingElement: return {C::HintingColor, false};
    case QKVTffCharacter::PointNumberElement: return {C::PointNumberColor, false};
    case QKVTffCharacter::AuxPointElement: return {C::AuxPointColor, false};
    case QKVTffCharacter::AuxNumberElement: return {C::AuxNumberColor, false};
    case QKVTffCharacter::StateTextElement: return {C::WarnTextColor, false};
    default: return {C::DefaultColor, false};
    }
}

// A device finer than this many pixels per point (240 dpi) gets pens of a fixed thickness instead
// of one-pixel cosmetic pens.
constexpr double fine_device_pixels_per_point = 0.3;
constexpr double fine_pen_points = 0.3;
constexpr double selection_pen_points = 2.0;

// Text sizes grow with the em height in points, from a small em to a large one.
constexpr double small_em_points = 80.0;
constexpr double large_em_points = 800.0;

// A box edge moved off the device lies this many device pixels outside it: past the half pixel that
// would still light the first or last pixel row, short of the one pixel where the stroker cuts.
constexpr double box_outside_pixels = 0.75;

// Side-bearing ticks are this many point symbols long.
constexpr double tick_symbols = 10.0;

double text_size(double emPoints, double small, double large)
{
    if (emPoints <= small_em_points)
        return small;
    if (emPoints >= large_em_points)
        return large;
    return small + (emPoints - small_em_points) * (large - small) / (large_em_points - small_em_points);
}

// The device pixel a coordinate lies in, as the stroker of one-pixel lines picks it.
double device_pixel(double coordinate)
{
    return std::floor(coordinate + device_pixel_tolerance);
}

// The centre of the device pixel a coordinate lies in: lines drawn there light the same pixels
// whatever rounding error a strip's transform adds.
double pixel_centre(double coordinate)
{
    return device_pixel(coordinate) + 0.5;
}

// Whether the painter maps onto its device by scaling and moving only, so that a line along an axis
// stays on one row or column of device pixels.
bool axis_preserving(const QPainter *painter)
{
    const QTransform toDevice = painter->deviceTransform();
    return painter->device() != nullptr && toDevice.type() <= QTransform::TxScale && toDevice.isInvertible();
}

// One-pixel lines along an axis, moved to the centres of the device pixels they light. A dashed one
// is laid out here, pixel by pixel from the pixel it starts in as the stroker counts it, and only
// its dashes on the device are filled: the stroker would start the pattern afresh where it cuts the
// line at the device's edge, so that a strip painted after scrolling would not continue the dashes
// already on screen.
void draw_anchored_line(QPainter *painter, const QLineF &line)
{
    const QPen pen = painter->pen();
    if (!pen.isCosmetic() || pen.style() == Qt::NoPen || !axis_preserving(painter)) {
        painter->drawLine(line);
        return;
    }
    const QTransform toDevice = painter->deviceTransform();
    const QTransform fromDevice = toDevice.inverted();
    const QLineF d = toDevice.map(line);
    const bool across = std::abs(d.dx()) >= std::abs(d.dy());
    if (across ? d.dy() != 0.0 : d.dx() != 0.0) {
        painter->drawLine(line);
        return;
    }
    const QLineF centred(pixel_centre(d.x1()), pixel_centre(d.y1()), pixel_centre(d.x2()), pixel_centre(d.y2()));
    const QList<qreal> dashes = pen.dashPattern();
    const double unit = std::max(pen.widthF(), 1.0);
    double period = 0.0;
    for (const qreal dash : dashes)
        period += dash * unit;
    if (pen.style() == Qt::SolidLine || dashes.size() < 2 || !(period > 0.0)) {
        painter->drawLine(fromDevice.map(centred));
        return;
    }
    // Along the line, in device pixels from its first one.
    const double first = across ? device_pixel(d.x1()) : device_pixel(d.y1());
    const double last = across ? device_pixel(d.x2()) : device_pixel(d.y2());
    const double row = across ? device_pixel(d.y1()) : device_pixel(d.x1());
    const double step = last >= first ? 1.0 : -1.0;
    const QPaintDevice *device = painter->device();
    const double extent = across ? device->width() : device->height();
    // Only the pixels on the device: steps from the first pixel to the first and last on it.
    const double low = std::max(0.0, std::min(first, last));
    const double high = std::min(extent - 1.0, std::max(first, last));
    if (low > high)
        return;
    const double begin = step > 0.0 ? low - first : first - high;
    const double end = step > 0.0 ? high - first : first - low;
    const double offset = pen.dashOffset() * unit;
    const QBrush brush = pen.brush();
    const auto fill = [&](double from, double to) {
        // Pixels first + step * from .. first + step * to, both ends included.
        const double a = first + step * from;
        const double b = first + step * to;
        const double lo = std::min(a, b);
        const double length = std::abs(b - a) + 1.0;
        const QRectF pixels = across ? QRectF(lo, row, length, 1.0) : QRectF(row, lo, 1.0, length);
        painter->fillRect(fromDevice.mapRect(pixels), brush);
    };
    // Walks the pattern one dash or gap at a time from the period that holds the first pixel on the device.
    double position = std::floor((begin + offset) / period) * period - offset;
    while (position <= end) {
        for (qsizetype i = 0; i < dashes.size() && position <= end; ++i) {
            const double length = dashes.at(i) * unit;
            if (i % 2 == 0 && length > 0.0) {
                // The pixels whose step lies in [position, position + length).
                const double from = std::max(begin, std::ceil(position));
                const double to = std::min(end, std::ceil(position + length) - 1.0);
                if (from <= to)
                    fill(from, to);
            }
            position += length;
        }
    }
}

// The stroker drops a corner pixel of a rectangle whose edges it cuts at the device's edge, so a
// strip painted after scrolling would lack a corner the whole paint has. Edges beyond the device
// are moved to just outside it instead, where they stay invisible and uncut; the edges on the
// device keep their pixels, moved to the centres of the pixels they light.
void draw_box(QPainter *painter, const QRectF &box)
{
    if (!painter->pen().isCosmetic() || !axis_preserving(painter)) {
        painter->drawRect(box);
        return;
    }
    const QPaintDevice *device = painter->device();
    const QTransform toDevice = painter->deviceTransform();
    const QRectF d = toDevice.mapRect(box.normalized());
    const double outside = box_outside_pixels;
    const double width = device->width();
    const double height = device->height();
    const QRectF centred(QPointF(pixel_centre(d.left()), pixel_centre(d.top())),
                         QPointF(pixel_centre(d.right()), pixel_centre(d.bottom())));
    // Entirely off the device: moved to its edge it would still light a pixel there.
    if (centred.right() < 0.0 || centred.bottom() < 0.0 || centred.left() > width || centred.top() > height)
        return;
    const double left = std::clamp(centred.left(), -outside, width + outside);
    const double right = std::clamp(centred.right(), -outside, width + outside);
    const double top = std::clamp(centred.top(), -outside, height + outside);
    const double bottom = std::clamp(centred.bottom(), -outside, height + outside);
    painter->drawRect(toDevice.inverted().mapRect(QRectF(left, top, right - left, bottom - top)));
}

} // namespace

const QPen &QKVTffCharacter::elementPen(int element)
{
    double width = 0.0;
    if (view.pointY != 0.0 && view.pixelY / view.pointY < fine_device_pixels_per_point)
        width = fine_pen_points * view.pointY;
    if (element == SelectionElement)
        width = selection_pen_points * view.pointY;
    const element_style style = style_of(element);
    std::size_t colorIndex = style.color;
    if (element == StateTextElement && !(state >= GlyphShown && state <= GlyphNotInFont))
        colorIndex = QKVTffCharColors::ErrorTextColor;
    const QColor c = colors.flags().testFlag(QKVTffCharColors::AllPensBlack) ? QColor(Qt::black) : colors.color[colorIndex];
    pen = QPen(QBrush(c), width, style.dashed ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

const QBrush &QKVTffCharacter::elementBrush(int element)
{
    if (element != FillElement) {
        brush = QBrush(Qt::NoBrush);
        return brush;
    }
    QColor c;
    if (state == GlyphShown)
        c = colors.color[QKVTffCharColors::ImageColor];
    else if (colors.flags().testFlag(QKVTffCharColors::AllPensBlack))
        c = Qt::black;
    else
        c = colors.color[state >= NoFont && state <= GlyphNotInFont ? QKVTffCharColors::WarnTextColor
                                                                 : QKVTffCharColors::ErrorTextColor];
    brush = QBrush(c, Qt::SolidPattern);
    return brush;
}

const QFont &QKVTffCharacter::elementFont(int element)
{
    textFont = view.painter != nullptr ? paintFont_ : QFont();
    // Outside a paint there is no point size; the em then counts as small.
    const double emPoints = view.pointY != 0.0 ? std::fabs(view.sy) / view.pointY : 0.0;
    if (element == PointNumberElement || element == AuxNumberElement)
        textFont.setPointSizeF(text_size(emPoints, 6.0, 9.0));
    else if (element == InfoTextElement || element == StateTextElement)
        textFont.setPointSizeF(text_size(emPoints, 7.0, 12.0));
    return textFont;
}

void QKVTffCharacter::drawFilledGlyph(QPainter *painter)
{
    if (painter == nullptr)
        return;
    const QPainterPath &path = outlinePath();
    QPen strokePen(Qt::NoPen);
    QBrush fill(Qt::NoBrush);
    const QKVTffCharColors::ShowFlags flags = colors.flags();
    if (state != GlyphShown) {
        fill = elementBrush(FillElement);
    } else {
        if (flags.testFlag(QKVTffCharColors::ShowOutline))
            strokePen = elementPen(OutlineElement);
        if (flags.testFlag(QKVTffCharColors::ShowImage))
            fill = elementBrush(FillElement);
    }
    if (state != GlyphShown || flags.testAnyFlags(QKVTffCharColors::ShowImage | QKVTffCharColors::ShowOutline)) {
        // A glyph wholly outside what the painter can light is passed over: Qt would rasterize it
        // whole only to clip every span.
        const QTransform toDevice = painter->deviceTransform();
        const double scale = std::max(std::abs(toDevice.m11()) + std::abs(toDevice.m21()),
                                      std::abs(toDevice.m12()) + std::abs(toDevice.m22()));
        // A stroke reaches at most its width past the path, caps and bevel joins included.
        const double penReach = strokePen.style() == Qt::NoPen ? 0.0 : 2.0 * std::max(1.0, strokePen.widthF()) * scale;
        const double m = filled_glyph_margin + penReach;
        if (std::isfinite(m)
            && !toDevice.mapRect(path.controlPointRect()).adjusted(-m, -m, m, m).intersects(
                fontfile::painted_device_area(*painter)))
            return;
        painter->setPen(strokePen);
        painter->setBrush(fill);
        painter->drawPath(path);
    }
}

void QKVTffCharacter::drawSelectionLayer(QPainter *painter)
{
    if (painter == nullptr || outline == nullptr)
        return;
    painter->setPen(elementPen(SelectionElement));
    painter->setBrush(elementBrush(SelectionElement));
    outline->drawSelection(painter, view);
}

void QKVTffCharacter::DrawCharBox(QPainter *painter)
{
    if (painter == nullptr || !view.isValid()) {
        QKVTApplication::message(tr("[WARNING] no valid input for QKVTffCharacter::DrawCharBox()."), true);
        return;
    }
    const QKVTffCharColors::ShowFlags flags = colors.flags();
    const QRectF box = charBoxRect();
    const double lft = box.left();
    const double rgt = box.left() + box.width();
    const double top = box.top();
    const double bot = box.top() + box.height();
    const double sX = view.unitsX * view.sx < 0.0 ? -1.0 : 1.0;
    const double sY = view.unitsY * view.sy > 0.0 ? -1.0 : 1.0;

    const double xo = toDevice(xMin - (lineShiftX + lsb), 0.0).x();
    const double yb = toDevice(0.0, -lineShiftY).y();
    const double xa = toDevice(lineExtraRight + rsb - lineShiftX + xMax, 0.0).x();
    const double yt = toDevice(0.0, tsb - lineShiftY + yMax).y();
    const double ybb = toDevice(0.0, yMin - (lineExtraBottom + bsb + lineShiftY)).y();
    const double len = tick_symbols * view.symbolSize;
    const bool verticalMetrics = (outlineKinds & QKVTffFont::VerticalMetricsKinds) != 0;

    const auto use = [this, painter](int element) {
        painter->setPen(elementPen(element));
        painter->setBrush(elementBrush(element));
    };
    const auto line = [painter](double x1, double y1, double x2, double y2) {
        draw_anchored_line(painter, QLineF(x1, y1, x2, y2));
    };

    if (flags.testAnyFlag(QKVTffCharColors::ShowAnyCharBox)) {
        use(CharBoxElement);
        draw_box(painter, QRectF(lft, top, rgt - lft, bot - top));
        if (!flags.testFlag(QKVTffCharColors::ShowGlyphBoundsBox)) {
            use(BaselineElement);
            line(lft, yb, rgt, yb);
            if (verticalMetrics) {
                use(OriginLineElement);
                line(xo, bot, xo, top);
            }
        }
    }
    if (flags.testFlag(QKVTffCharColors::ShowSideBearingTicks)) {
        use(SideBearingElement);
        const double ya = yb + len * sY;
        const double yc = yb - len * sY;
        const double h = sX * len / 2.0;
        line(xo - h, ya, xo, ya);
        line(xo, ya, xo, yc);
        line(xa, ya, xa, yc);
        line(xa, ya, xa + h, ya);
    }
    if (flags.testFlag(QKVTffCharColors::ShowTopBottomTicks) && verticalMetrics) {
        use(TopBottomBearingElement);
        const double xl = xo - len * sX;
        const double xr = xo + len * sX;
        const double v = sY * len / 2.0;
        line(xl, yt - v, xl, yt);
        line(xl, yt, xr, yt);
        line(xl, ybb + v, xl, ybb);
        line(xl, ybb, xr, ybb);
    }
    const auto metric = [&](double gy) {
        const double y = toDevice(0.0, gy).y();
        line(lft, y, rgt, y);
    };
    if (flags.testAnyFlags(QKVTffCharColors::ShowAscender | QKVTffCharColors::ShowDescender)) {
        use(AscenderElement);
        if (flags.testFlag(QKVTffCharColors::ShowAscender))
            metric(ascender - lineShiftY);
        if (flags.testFlag(QKVTffCharColors::ShowDescender))
            metric(descender - lineShiftY);
    }
    if (flags.testAnyFlags(QKVTffCharColors::ShowTypoAscender | QKVTffCharColors::ShowTypoDescender)) {
        use(TypoAscenderElement);
        if (flags.testFlag(QKVTffCharColors::ShowTypoAscender))
            metric(typoAscender - lineShiftY);
        if (flags.testFlag(QKVTffCharColors::ShowTypoDescender))
            metric(typoDescender - lineShiftY);
    }
    if (flags.testAnyFlags(QKVTffCharColors::ShowWinAscent | QKVTffCharColors::ShowWinDescent)) {
        use(WinAscentElement);
        if (flags.testFlag(QKVTffCharColors::ShowWinAscent))
            metric(winAscent - lineShiftY);
        // The Windows descent is held positive and lies below the baseline.
        if (flags.testFlag(QKVTffCharColors::ShowWinDescent))
            metric(-(lineShiftY + winDescent));
    }
}

QRectF QKVTffCharacter::auxPointsRect() const
{
    if (!colors.flags().testFlag(QKVTffCharColors::ShowAuxPoints) || auxPoints.empty())
        return QRectF(0, 0, 0, 0);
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
    QRectF u = glyphBoundsRect().united(charBoxRect()).united(extentRect()).united(auxPointsRect());
    double f = 0.0;
    if (colors.flags().testAnyFlags(wide_margin_flags))
        f = 0.2;
    else if (colors.flags().testAnyFlags(narrow_margin_flags))
        f = 0.02;
    if (f != 0.0) {
        const double mx = std::abs(f * view.sx);
        const double my = std::abs(f * view.sy);
        u.adjust(-mx, -my, mx, my);
    }
    return u;
}
