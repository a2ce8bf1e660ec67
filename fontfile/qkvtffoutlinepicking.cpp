// Outline selection: picking points and contours in device coordinates, widening the selection by its
// scope into points and contours, the library's flag forms, selection bounds and the selection drawing.
#include "fontfile/qkvtffoutline.h"

#include "fontfile/qkvtffviewtransform.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"

#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <cmath>

namespace {

// Selection scopes.
constexpr qint32 scope_points = 1;
// Adds the contours lying inside those hit directly; scope 2 has no constant here and means just
// the contours hit.
constexpr qint32 scope_inner_contours = 3;
// Takes every contour whatever the ranges say, even when they are empty.
constexpr qint32 scope_all_contours = 4;

bool intersects(const kvtselection<quint32> &selection, int first, int last)
{
    for (const auto &range : selection.ranges) {
        // Both ends count on both sides. Range 5 to 9 meets contour 8 to 12, but not contour 10 to
        // 12. first and last must not be negative, as -1 would turn into a huge unsigned number.
        if (range.first <= static_cast<quint32>(last) && range.second >= static_cast<quint32>(first))
            return true;
    }
    return false;
}

} // namespace

void QKVTffOutline::selectPointsInRect(const QRectF &rect, const QKVTffViewTransform &view,
                                       QKVTOutlineSelection &target, double tolerance) const
{
    target.ranges.clear();
    const int count = rwb_num_points(buffer);
    const float *px = rwb_x(buffer);
    const float *py = rwb_y(buffer);
    if (count <= 0 || px == nullptr || py == nullptr)
        return;
    // As in pointAt, the x scale serves both axes. Tolerance 3 with sx 0.5 and unitsX 1 widens the
    // area by 6 glyph units on each side; fabs keeps a negative scale from shrinking it instead.
    const double r = view.sx != 0.0 ? std::fabs(tolerance / view.sx * view.unitsX) : 0.0;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    toGlyph(view, rect.x(), rect.y(), x1, y1);
    toGlyph(view, rect.x() + rect.width(), rect.y() + rect.height(), x2, y2);
    // With a flipped y axis the second corner has the smaller y, so the rectangle is normalised
    // before it is widened. Corners at y 700 and 100 with r 6 give 94 to 706.
    const QRectF area = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized().adjusted(-r, -r, r, r);
    for (int i = 0; i < count; ++i) {
        if (area.contains(QPointF(px[i], py[i])))
            target.addRange(static_cast<quint32>(i), static_cast<quint32>(i));
    }
}

void QKVTffOutline::selectPointAt(const QPointF &point, const QKVTffViewTransform &view,
                                  QKVTOutlineSelection &target, double tolerance) const
{
    target.ranges.clear();
    const int i = pointAt(point.x(), point.y(), view, tolerance);
    if (i < 0)
        return;
    int first = -1;
    int last = -1;
    // The start point and its closing repeat travel together.
    if (pointContourRange(i, first, last) && (i == first || i == last)) {
        // Two single ranges, since one range from first to last would select the whole contour. In
        // a contour of points 0 to 12, a click on either end selects 0 and 12.
        target.addRange(static_cast<quint32>(first), static_cast<quint32>(first));
        target.addRange(static_cast<quint32>(last), static_cast<quint32>(last));
    } else {
        target.addRange(static_cast<quint32>(i), static_cast<quint32>(i));
    }
}

// The contour is found through its nearest point within the tolerance, so a click inside the shape
// but away from its points selects nothing.
void QKVTffOutline::selectContourAt(const QPointF &point, const QKVTffViewTransform &view,
                                    QKVTOutlineSelection &target, double tolerance) const
{
    target.ranges.clear();
    const int i = pointAt(point.x(), point.y(), view, tolerance);
    int first = -1;
    int last = -1;
    if (i >= 0 && pointContourRange(i, first, last))
        target.addRange(static_cast<quint32>(first), static_cast<quint32>(last));
}

// Replaces the ranges and leaves the scope alone; null flags just clear them. The array needs one
// entry per contour in contour mode and one per point otherwise.
void QKVTffOutline::selectFromFlags(const int32_t *flags, int mode)
{
    selection.ranges.clear();
    if (flags == nullptr)
        return;
    // The ranges of a selection name points, so each flagged contour is written as its full point
    // range.
    if (mode & RWB_SELECT_CONTOURS) {
        const int contours = rwb_num_contours(buffer);
        for (int c = 0; c < contours; ++c) {
            int first = -1;
            int last = -1;
            if (flags[c] != 0 && contourRange(c, first, last))
                selection.addRange(static_cast<quint32>(first), static_cast<quint32>(last));
        }
        return;
    }
    const int count = rwb_num_points(buffer);
    for (int i = 0; i < count; ++i) {
        if (flags[i] != 0)
            selection.addRange(static_cast<quint32>(i), static_cast<quint32>(i));
    }
}

// Turns the selection's point ranges into contour indexes. One selected point is enough to choose
// its contour, and the scope may then add more.
kvtselection<quint32> QKVTffOutline::selectedContours() const
{
    kvtselection<quint32> result;
    const int contours = rwb_num_contours(buffer);
    if (contours <= 0)
        return result;
    if (selection.scope == scope_all_contours) {
        result.addRange(0, static_cast<quint32>(contours - 1));
        return result;
    }
    // Remembers the contours hit directly, so that the inner pass starts from those alone and does
    // not add one twice.
    std::vector<bool> chosen(static_cast<std::size_t>(contours), false);
    for (int c = 0; c < contours; ++c) {
        int first = -1;
        int last = -1;
        if (contourRange(c, first, last) && intersects(selection, first, last)) {
            chosen[static_cast<std::size_t>(c)] = true;
            result.addRange(static_cast<quint32>(c), static_cast<quint32>(c));
        }
    }
    // For a shape with outer contour 0 and hole 1, a point selected on 0 gives contours 0 and 1,
    // while a point on 1 gives only 1.
    if (selection.scope == scope_inner_contours) {
        // One level only: a contour added here does not add the contours inside it.
        kvtselection<quint32> inner;
        for (int j = 0; j < contours; ++j) {
            if (!chosen[static_cast<std::size_t>(j)])
                continue;
            for (int l = 0; l < contours; ++l) {
                if (!chosen[static_cast<std::size_t>(l)] && contourInside(l, j))
                    inner.addRange(static_cast<quint32>(l), static_cast<quint32>(l));
            }
        }
        result.unite(inner);
    }
    return result;
}

kvtselection<quint32> QKVTffOutline::selectedPoints() const
{
    // In the point scope the ranges are already the answer. In the other scopes each chosen
    // contour is spread over its points: with contour 1 at 13 to 20, a selected point 15 gives 13
    // to 20 in scope 2.
    if (selection.scope == scope_points)
        return selection;
    kvtselection<quint32> result;
    for (const auto &range : selectedContours().ranges) {
        // The counter is wider than the range ends, so the loop also stops when a range ends at
        // the largest 32-bit value.
        for (quint64 c = range.first; c <= range.second; ++c) {
            int first = -1;
            int last = -1;
            if (contourRange(static_cast<int>(c), first, last))
                result.addRange(static_cast<quint32>(first), static_cast<quint32>(last));
        }
    }
    return result;
}

int32_t *QKVTffOutline::selectionFlags(std::vector<int32_t> &flags, int count,
                                       const kvtselection<quint32> &indices)
{
    // assign clears flags from an earlier call and may move the storage, so pointers returned
    // before are no longer valid. qMax keeps a negative count from becoming a huge size. With
    // count 5, range 3 to 8 gives 0, 0, 0, 1, 1.
    flags.assign(static_cast<std::size_t>(qMax(count, 0)), 0);
    // Ranges are cut to the flags: a selection read back from undo data may name points that are gone.
    for (const auto &range : indices.ranges) {
        for (quint64 i = range.first; i <= range.second && i < flags.size(); ++i)
            flags[static_cast<std::size_t>(i)] = 1;
    }
    return flags.data();
}

int32_t *QKVTffOutline::selectedPointFlags()
{
    // Rebuilt on each call from the current selection and scope. The result points into the member
    // pointFlags, so callers must not free it.
    return selectionFlags(pointFlags, rwb_num_points(buffer), selectedPoints());
}

int32_t *QKVTffOutline::selectedContourFlags()
{
    return selectionFlags(contourFlags, rwb_num_contours(buffer), selectedContours());
}

void QKVTffOutline::selectionBounds(double *xMin, double *xMax, double *yMin, double *yMax)
{
    // The flags set here are not released afterwards, so the call changes the library's selection
    // as a side effect.
    rwb_set_selection(buffer, selectedPointFlags(), RWB_SELECT_POINTS);
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    rwb_selection_bbox(buffer, &bounds[0], &bounds[1], &bounds[2], &bounds[3]);
    // The order has to match the arguments of rwb_selection_bbox: both x limits, then both y
    // limits. A caller may pass null for a limit it does not need.
    double *outputs[4] = {xMin, xMax, yMin, yMax};
    for (int i = 0; i < 4; ++i) {
        if (outputs[i] != nullptr)
            *outputs[i] = bounds[i];
    }
}

// Points are drawn as squares and contours as paths, with the pen and brush the caller has set on
// the painter.
void QKVTffOutline::drawSelection(QPainter *painter, const QKVTffViewTransform &view)
{
    if (painter == nullptr || selection.ranges.empty())
        return;
    if (selection.scope == scope_points) {
        const int count = rwb_num_points(buffer);
        const float *px = rwb_x(buffer);
        const float *py = rwb_y(buffer);
        if (px == nullptr || py == nullptr)
            return;
        // Measured in device units, so the squares keep their size at any zoom: symbolSize 3 gives
        // squares 12 wide.
        const double half = 2.0 * view.symbolSize;
        QVector<QRectF> squares;
        for (const auto &range : selection.ranges) {
            // The selection is a public member and need not have passed through setSelection, so
            // ranges are cut to the point count here as well.
            for (quint64 j = range.first; j <= range.second && j < static_cast<quint64>(qMax(count, 0)); ++j) {
                const QPointF centre = toDevice(view, px[j], py[j]);
                squares.append(QRectF(centre.x() - half, centre.y() - half, 2.0 * half, 2.0 * half));
            }
        }
        painter->drawRects(squares);
        return;
    }
    // The contour scopes draw the outline from drawingBuffer through contourPath, whereas the
    // squares above sit on the points of buffer.
    for (const auto &range : selectedContours().ranges) {
        for (quint64 c = range.first; c <= range.second; ++c)
            painter->drawPath(contourPath(static_cast<int>(c), view));
    }
}
