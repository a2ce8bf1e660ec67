// Glyph placement in a display cell or rectangle, point and metric-line hit tests, point moves and
// the glyph's device rectangles.
#include "fontfile/qkvtffcharacter.h"

#include "fontfile/qkvtffoutline.h"

#include <QImage>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace {

// Device units around the pointer within which an outline point is hit.
constexpr double point_tolerance = 5.0;
// Device units around the pointer within which a metric line is hit.
constexpr double line_tolerance = 3.0;
// The side-bearing lines are drawn as ticks of this many point symbols above and below the baseline.
constexpr double bearing_tick_symbols = 10.0;
// A selection bounds try widens the scope at most to all contours.
constexpr qint32 widest_scope = 4;

// Squaring both sides drops their signs, so a tolerance that turned negative through a mirrored
// scale still works.
bool within(double distance, double tolerance)
{
    return distance * distance <= tolerance * tolerance;
}

// Expects a normalized rectangle: a negative width or height counts as no area, as does a straight
// line with one side of 0.
bool has_area(const QRectF &rect)
{
    return rect.width() > 0.0 && rect.height() > 0.0;
}

} // namespace

// Glyph units become a fraction of the em, then device units. With unitsX 1000, shiftX 100, sx 50
// and ox 10, gx 400 gives 0.5 and lands at 35. Units of 0 put the point on the view origin instead
// of dividing by zero. hitMetrics holds the inverse, so both must change together.
QPointF QKVTffCharacter::toDevice(double gx, double gy) const
{
    const double qx = view.unitsX != 0.0 ? (gx + view.shiftX) / view.unitsX : 0.0;
    const double qy = view.unitsY != 0.0 ? (gy + view.shiftY) / view.unitsY : 0.0;
    return QPointF(qx * view.sx + view.ox, qy * view.sy + view.oy);
}

// Takes the wider of the ink and the advance, so ink that overhangs a bearing line stays inside.
// centre is the shift that puts this span in the middle of the em: with em 1000, left 0 and right
// 500 it is 250, and the span then runs from 250 to 750.
void QKVTffCharacter::advanceBox(double &left, double &right, double &centre) const
{
    left = std::min(xMin, xMin - lsb - lineShiftX);
    right = std::max(xMax, xMax + rsb + lineExtraRight - lineShiftX);
    centre = (emSize - (right - left)) * 0.5 - left;
}

bool QKVTffCharacter::outlineFollowsPixelSize() const
{
    return fontHasPixelOutlines() && colors.flags().testFlag(QKVTffCharColors::PixelSizedOutline);
}

// Cached image and path depend on the view's scale, so each change of placement has to end here.
void QKVTffCharacter::invalidateForPlacement()
{
    imageInvalid = pathInvalid = true;
    // With a pixel size of its own the outline does not follow the placement.
    if ((pixelWidth < 1 || pixelHeight < 1) && outlineFollowsPixelSize())
        outlineInvalid = true;
}

void QKVTffCharacter::setPixelSize(int width, int height)
{
    pixelWidth = width;
    pixelHeight = height;
    imageInvalid = pathInvalid = true;
    // Unlike in invalidateForPlacement, the size itself has changed here, so the outline goes
    // stale whether or not the new size is usable.
    if (outlineFollowsPixelSize())
        outlineInvalid = true;
}

// Puts the left bearing line at x and the baseline at y. The centring shift stored in shiftX is
// taken out again through ox, so it does not move the glyph within the cell. emSize must not be 0.
void QKVTffCharacter::setPlacement(double x, double y, double cellWidth, double cellHeight)
{
    double left = 0.0;
    double right = 0.0;
    double centre = 0.0;
    advanceBox(left, right, centre);
    double top = y;
    // For the bounds box, y means the top bearing line instead of the baseline: tsb 100, yMax 700,
    // cell height 50 and em 1000 move the baseline 40 units down.
    if (colors.flags().testFlag(QKVTffCharColors::ShowGlyphBoundsBox))
        top = y + (tsb + yMax) * cellHeight / emSize;
    // Negative because glyph y grows upwards and device y downwards.
    view.sy = -cellHeight;
    view.sx = cellWidth;
    view.updateSigns();
    view.ox = x - (xMin - lsb - lineShiftX + centre) * cellWidth / emSize;
    view.oy = top;
    view.unitsX = view.unitsY = emSize;
    view.shiftX = centre;
    view.shiftY = lineShiftY;
    view.updateSigns();
    invalidateForPlacement();
}

// s is the device size of one em. A 200 by 100 rectangle with margin 10, em 1000 and a box from
// -250 to 750 gives the smaller of 180 and 90, so 90. Units and shifts are left alone here.
void QKVTffCharacter::fitInRect(const QRectF &rect, int marginPercent)
{
    const double f = (100 - marginPercent) / 100.0;
    const double top = emBoxYMax - lineShiftY;
    const double bottom = emBoxYMin - lineShiftY;
    const double boxHeight = top - bottom;
    // A flat em box leaves only the width to fit.
    const double s = boxHeight != 0.0 ? std::min(rect.width() * f, emSize * rect.height() * f / boxHeight)
                                      : rect.width() * f;
    view.sx = s;
    view.sy = -s;
    view.updateSigns();
    view.ox = rect.x() - (s - rect.width()) * 0.5;
    // Centres the em box vertically for the shiftY that centreInEmBox sets. In the example above,
    // with descender -200 and no line shift, oy is 90.5 below the top and the box's middle at 250
    // lands at 50.
    view.oy = rect.y() + (rect.height() + s) * 0.5
              + ((top + bottom) * 0.5 - (emSize * 0.5 + (descender - lineShiftY))) * s / emSize;
    invalidateForPlacement();
}

// Sets only units and shifts; scale and origin come from fitInRect. The shiftY chosen puts the
// descender line at view.oy.
void QKVTffCharacter::centreInEmBox()
{
    double left = 0.0;
    double right = 0.0;
    double centre = 0.0;
    advanceBox(left, right, centre);
    view.unitsX = view.unitsY = emSize;
    view.updateSigns();
    view.shiftX = centre;
    view.shiftY = lineShiftY - descender;
}

void QKVTffCharacter::clearPointAndMetricsSelection()
{
    selectedPoint = -1;
    selectedMetric = NoMetric;
}

// A point and a metric line are never selected together, so choosing one resets the other.
void QKVTffCharacter::selectPoint(int index)
{
    selectedMetric = NoMetric;
    selectedPoint = index;
}

void QKVTffCharacter::selectMetrics(int metric)
{
    selectedPoint = -1;
    selectedMetric = metric;
}

// A point wins over a metric line under the same pointer. Both results share one int, and the
// selected members tell which kind was hit.
int QKVTffCharacter::selectPointOrMetrics(double x, double y)
{
    clearPointAndMetricsSelection();
    if (QKVTff::lowFlagsSet(colors.showFlags) && outline != nullptr)
        selectedPoint = outline->pointAt(x, y, view, point_tolerance);
    if (selectedPoint >= 0)
        return selectedPoint;
    selectedMetric = hitMetrics(x, y);
    return selectedMetric;
}

double QKVTffCharacter::hitSymbolSize() const
{
    if (view.symbolSize > 0.0)
        return view.symbolSize;
    // Outside a paint the view holds no device sizes; measure them on an image at the screen's
    // resolution with the painter units of a widget, as the pointer arrives between paints.
    QImage device(1, 1, QImage::Format_ARGB32);
    // Declared after the image so that it is destroyed first; a painter must not outlive its
    // device.
    QPainter painter(&device);
    // Measured on a copy, so the glyph's own view never keeps a pointer to this local painter.
    QKVTffViewTransform probe = view;
    probe.painter = &painter;
    probe.updateDeviceMetrics();
    return probe.symbolSize;
}

int QKVTffCharacter::hitMetrics(double x, double y)
{
    if (!colors.flags().testFlag(QKVTffCharColors::ShowCharBox) || !view.isValid())
        return NoMetric;
    // Tolerance in glyph units: 3 device units at sx 50 and 1000 units per em are 60.
    const double t = line_tolerance / view.sx * view.unitsX;
    const double gx = (x - view.ox) / view.sx * view.unitsX - view.shiftX;
    const double gy = (y - view.oy) / view.sy * view.unitsY - view.shiftY;
    const double band = std::fabs(bearing_tick_symbols * hitSymbolSize() / view.sy) * emSize;
    const double aboveBaseline = gy + lineShiftY;
    // The bearing ticks are tested before the horizontal lines, so a pointer where a tick crosses
    // the baseline picks the bearing.
    if (-band <= aboveBaseline && aboveBaseline <= band) {
        if (within(gx - (xMin - lsb - lineShiftX), t))
            return LeftBearingLine;
        if (within(gx - (xMax + rsb + lineExtraRight - lineShiftX), t))
            return RightBearingLine;
    }
    // The horizontal lines can be hit only within one em width from the view origin.
    const double u = (x - view.ox) / view.sx;
    if (u >= 0.0 && u <= 1.0) {
        if (within(gy - (ascender - lineShiftY), t))
            return AscenderLine;
        if (within(aboveBaseline, t))
            return Baseline;
    }
    return NoMetric;
}

void QKVTffCharacter::movePointOrMetrics(double x, double y)
{
    // A selected metric line has nothing it could change.
    if (selectedPoint < 0 || outline == nullptr)
        return;
    outline->movePoint(selectedPoint, x, y, view);
    attachOutline(outline.get());
}

QRectF QKVTffCharacter::glyphBoundsRect() const
{
    return normalizedRect(QRectF(toDevice(xMin, yMax), toDevice(xMax, yMin)));
}

// The bounds box wins over the advance box. With neither flag the box is one em wide from view.ox,
// and only its height comes from the font's em box.
QRectF QKVTffCharacter::charBoxRect() const
{
    const double left = xMin - lsb - lineShiftX;
    const double right = xMax + rsb + lineExtraRight - lineShiftX;
    if (colors.flags().testFlag(QKVTffCharColors::ShowGlyphBoundsBox))
        return normalizedRect(QRectF(toDevice(left, yMax + tsb - lineShiftY),
                                     toDevice(right, yMin - bsb - lineShiftY - lineExtraBottom)));
    const QPointF top = toDevice(left, emBoxYMax - lineShiftY);
    const QPointF bottom = toDevice(right, emBoxYMin - lineShiftY);
    if (colors.flags().testFlag(QKVTffCharColors::ShowAdvanceBox))
        return normalizedRect(QRectF(top, bottom));
    return normalizedRect(QRectF(QPointF(view.ox, top.y()), QPointF(view.ox + view.sx, bottom.y())));
}

QRectF QKVTffCharacter::extentRect() const
{
    const QRectF box = charBoxRect();
    double top = box.top();
    double bottom = box.bottom();
    double left = box.left();
    double right = box.right();
    const QKVTffCharColors::ShowFlags flags = colors.flags();
    // Lines that are not shown leave the rectangle as it is. Both ends are compared because a
    // flipped view can put an upper line below the box.
    const auto widen = [&](QKVTffCharColors::ShowFlag line, double gy) {
        if (!flags.testFlag(line))
            return;
        const double dy = toDevice(0.0, gy).y();
        top = std::min(top, dy);
        bottom = std::max(bottom, dy);
    };
    widen(QKVTffCharColors::ShowAscender, ascender - lineShiftY);
    widen(QKVTffCharColors::ShowDescender, descender - lineShiftY);
    widen(QKVTffCharColors::ShowTypoAscender, typoAscender - lineShiftY);
    widen(QKVTffCharColors::ShowTypoDescender, typoDescender - lineShiftY);
    widen(QKVTffCharColors::ShowWinAscent, winAscent - lineShiftY);
    // winDescent is a positive distance, so 200 with no line shift means the line at -200.
    widen(QKVTffCharColors::ShowWinDescent, -(winDescent + lineShiftY));
    widen(QKVTffCharColors::ShowTopBottomTicks, yMax + tsb - lineShiftY);
    widen(QKVTffCharColors::ShowTopBottomTicks, yMin - bsb - lineShiftY - lineExtraBottom);
    if (flags.testFlag(QKVTffCharColors::ShowSideBearingTicks)) {
        const double dx = toDevice(xMin - lsb - lineShiftX, 0.0).x();
        left = std::min(left, dx);
        right = std::max(right, dx);
    }
    return normalizedRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

QRectF QKVTffCharacter::selectionRect()
{
    QRectF rect;
    // Must come before the test of state and outline, which it may bring up to date.
    ensureOutline();
    if (state == GlyphShown && outline != nullptr) {
        const auto bounds = [this] {
            double x0 = 0.0;
            double x1 = 0.0;
            double y0 = 0.0;
            double y1 = 0.0;
            outline->selectionBounds(&x0, &x1, &y0, &y1);
            return QRectF(toDevice(x0, y1), toDevice(x1, y0)).normalized();
        };
        rect = bounds();
        if (!has_area(rect) && !outline->selection.ranges.empty()) {
            // A single point or a straight run has no area; its contours may.
            const qint32 scope = outline->selection.scope;
            while (!has_area(rect) && outline->selection.scope < widest_scope) {
                // Scope 0 or 1 jumps to 2, then goes to 3 and 4, until the bounds have an area.
                outline->selection.scope = std::max(outline->selection.scope + 1, 2);
                rect = bounds();
            }
            // The wider scope served only for measuring; without this line the user's selection
            // would stay enlarged.
            outline->selection.scope = scope;
        }
    }
    // Covers an absent outline, an empty selection and one that stays flat at the widest scope.
    if (!has_area(rect))
        rect = glyphBoundsRect();
    return rect;
}
