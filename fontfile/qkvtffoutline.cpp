// Outline model: the owned character buffers, contour ranges, hit tests, single point moves and the
// painter paths of the contours.
#include "fontfile/qkvtffoutline.h"

#include "framework/qkvtapplication.h"
#include "fontfile/qkvtffviewtransform.h"
#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/buffer/outline_transform.h"

#include <QPointF>
#include <QRectF>

#include <array>

namespace {

// Indexed by the values of Kind, so the order has to follow the enum: entry 2 is the name for
// BezierOutline.
constexpr std::array<const char *, 4> kind_names = {"UnknownOutline", "QuadraticSplineOutline", "BezierOutline",
                                                    "TorvekOutline"};

// Contour range of a buffer, cut to the points it holds: a damaged contour table must not send
// callers past the point arrays. A contour without points has no range.
bool buffer_contour_range(rwb_buffer *buffer, int contour, int contourCount, int &first, int &last)
{
    // Both outputs are set before the first test, so each false return leaves the pair at -1, -1.
    first = last = -1;
    if (buffer == nullptr || contour < 0 || contour >= contourCount)
        return false;
    // Both start at 0, so if the library call leaves them untouched the contour counts as empty
    // and is rejected below.
    uint16_t count = 0;
    uint16_t start = 0;
    rwb_contour_info(buffer, contour, 0, nullptr, nullptr, nullptr, &count, &start);
    const int points = rwb_num_points(buffer);
    // A contour with start 10 and count 5 ends at 14; if the buffer holds only 12 points the end
    // is cut to 11. A start of 12 would be refused by the next test.
    const int end = qMin(static_cast<int>(start) + static_cast<int>(count) - 1, points - 1);
    if (count == 0 || start >= points || end < start)
        return false;
    first = start;
    last = end;
    return true;
}

} // namespace

// Gives nullptr for a number outside 0 to 3, so a caller has to test the result before using it as
// text.
const char *QKVTffOutline::kindName(int kind)
{
    if (kind < 0 || static_cast<std::size_t>(kind) >= kind_names.size())
        return nullptr;
    return kind_names[static_cast<std::size_t>(kind)];
}

// The buffer is allocated in the initialiser list and filled by a chain that stops at its first
// failing step. A failure is only reported by message: the object exists afterwards with a null or
// partly filled buffer. drawingBuffer stays null here, and until it is set drawingContourRange
// finds no range and contourPath returns an empty path.
QKVTffOutline::QKVTffOutline(int count, const float *x, const float *y, const int16_t *codes, double width,
                             double lsb, int bodySize, int kindCode)
    : buffer(rwb_new())
{
    bool ok = buffer != nullptr && rwb_set_points(buffer, count, codes, x, y) == 0
              && rwb_set_metrics(buffer, -1, width, lsb) == 0 && rwb_set_body_size(buffer, bodySize) == 0
              && rwb_set_outline_kind(buffer, kindCode) == 0;
    if (!ok)
        QKVTApplication::message(tr("[ERROR] QKVTffOutline constructor failed."), true);
}

QKVTffOutline::~QKVTffOutline()
{
    // While both pointers name one object it must be freed once, through drawingBuffer below. With
    // a separate converted copy, or with no drawing buffer, buffer needs its own release.
    if (drawingBuffer != buffer)
        rwb_delete(&buffer);
    rwb_delete(&drawingBuffer);
}

std::vector<QKVTffOutline::PointRecord> QKVTffOutline::pointRecords() const
{
    // The base class computes no tangents and returns one zeroed record per point. The vector has
    // its full length from the start, which is also what storePointRecord needs, since that drops
    // indexes past the end.
    return std::vector<PointRecord>(static_cast<std::size_t>(rwb_num_points(buffer)));
}

void QKVTffOutline::draw(QPainter *, const QKVTffViewTransform &, const QKVTffCharColors &) {}

int QKVTffOutline::pointContour(int point) const
{
    return rwb_contour_of_point(buffer, point);
}

bool QKVTffOutline::contourRange(int contour, int &first, int &last) const
{
    return buffer_contour_range(buffer, contour, rwb_num_contours(buffer), first, last);
}

bool QKVTffOutline::drawingContourRange(int contour, int &first, int &last) const
{
    // The contour index is checked against the count of buffer, but the range is read from
    // drawingBuffer. The resulting point indexes therefore fit the drawing arrays only, because a
    // converted copy may hold a different number of points.
    return buffer_contour_range(drawingBuffer, contour, rwb_num_contours(buffer), first, last);
}

bool QKVTffOutline::pointContourRange(int point, int &first, int &last) const
{
    const int contour = pointContour(point);
    // A negative contour means the point belongs to none; the outputs then get the same -1 pair
    // that a failed contourRange gives.
    if (contour < 0) {
        first = last = -1;
        return false;
    }
    return contourRange(contour, first, last);
}

bool QKVTffOutline::contourInside(int a, int b) const
{
    // Only the result -1 counts as inside; any other value gives false. The question is whether a
    // lies in b, asked of the drawing form of the contours.
    return rwb_contour_inside(drawingBuffer, a, b) == -1;
}

void QKVTffOutline::setSelection(const QKVTOutlineSelection &newSelection)
{
    // The clipped selection is built aside and assigned at the end, so passing this outline's own
    // selection also works. The scope is kept even when no range survives.
    QKVTOutlineSelection clipped;
    clipped.scope = newSelection.scope;
    const int count = rwb_num_points(buffer);
    if (count > 0) {
        // The count has to be positive here, since 0 - 1 would become a huge unsigned limit. With
        // 10 points top is 9: range 7 to 15 is stored as 7 to 9, and range 10 to 12 is dropped.
        const quint32 top = static_cast<quint32>(count - 1);
        for (const auto &range : newSelection.ranges) {
            if (range.first <= top)
                clipped.addRange(range.first, qMin(range.second, top));
        }
    }
    selection = clipped;
}

void QKVTffOutline::toGlyph(const QKVTffViewTransform &view, double x, double y, double &gx, double &gy)
{
    // Undoes toDevice step by step: offset, scale, units, shift. With ox 100, sx 0.5, unitsX 1 and
    // shiftX 20, device x 150 gives 50 / 0.5 - 20 = 80, and toDevice brings 80 back to 150. A
    // change to one of the two methods needs the matching change in the other.
    gx = (view.sx != 0.0 ? (x - view.ox) / view.sx : 0.0) * view.unitsX - view.shiftX;
    gy = (view.sy != 0.0 ? (y - view.oy) / view.sy : 0.0) * view.unitsY - view.shiftY;
}

QPointF QKVTffOutline::toDevice(const QKVTffViewTransform &view, double gx, double gy)
{
    const double qx = view.unitsX != 0.0 ? (gx + view.shiftX) / view.unitsX : 0.0;
    const double qy = view.unitsY != 0.0 ? (gy + view.shiftY) / view.unitsY : 0.0;
    return QPointF(qx * view.sx + view.ox, qy * view.sy + view.oy);
}

// Searches in glyph units, so only the click is converted and not each point. Squared distances
// avoid the root and drop the sign of a negative scale. With tolerance 4, sx 0.5 and unitsX 1 the
// radius is 8 and best starts at 64; a point 3 and 4 units away has distance 25 and is a hit.
int QKVTffOutline::pointAt(double x, double y, const QKVTffViewTransform &view, double tolerance) const
{
    const int count = rwb_num_points(buffer);
    if (count <= 0 || !view.isValid())
        return -1;
    // The x scale serves both axes.
    const double radius = tolerance / view.sx * view.unitsX;
    double gx = 0.0;
    double gy = 0.0;
    toGlyph(view, x, y, gx, gy);
    const float *px = rwb_x(buffer);
    const float *py = rwb_y(buffer);
    if (px == nullptr || py == nullptr)
        return -1;
    // <= lets the later of two equally near points win: a click on a contour start finds the closing
    // point that repeats it, and moving that one carries the start along.
    double best = radius * radius;
    int found = -1;
    for (int i = 0; i < count; ++i) {
        const double dx = gx - px[i];
        const double dy = gy - py[i];
        const double d = dx * dx + dy * dy;
        if (d <= best) {
            best = d;
            found = i;
        }
    }
    return found;
}

bool QKVTffOutline::canMovePoints() const
{
    // Guards the edits that write coordinates in place: movePoint, translate and
    // transformSelectedPoints.
    return isEditable() && rwb_capacity(buffer) >= rwb_num_points(buffer);
}

void QKVTffOutline::placePoint(int index, int first, int last, float gx, float gy)
{
    float *px = rwb_x(buffer);
    float *py = rwb_y(buffer);
    px[index] = gx;
    py[index] = gy;
    // The link works one way: moving the last point carries the first along, but moving the first
    // leaves the last where it was. The index is not checked here, so it must come from a range
    // that pointContourRange has confirmed.
    if (index == last) {
        px[first] = gx;
        py[first] = gy;
    }
}

void QKVTffOutline::movePoint(int index, double x, double y, const QKVTffViewTransform &view)
{
    if (buffer == nullptr || !canMovePoints())
        return;
    double gx = 0.0;
    double gy = 0.0;
    toGlyph(view, x, y, gx, gy);
    int first = -1;
    int last = -1;
    // A point outside all contours is not moved, though the header update and the subclass hook
    // below still run.
    if (pointContourRange(index, first, last))
        placePoint(index, first, last, static_cast<float>(gx), static_cast<float>(gy));
    // placePoint wrote straight into the arrays, so the library's header has to be brought up to
    // date before updateAfterEdit lets a subclass work from the buffer.
    rwb_update_header(buffer, 0, 1);
    updateAfterEdit();
}

void QKVTffOutline::translate(float dx, float dy)
{
    if (buffer == nullptr || !canMovePoints())
        return;
    // The offsets are passed on as given, without the view conversion movePoint does.
    // followSideBearing is not called here, unlike in transformSelectedPoints.
    rwb_translate(buffer, 0, dx, dy);
    rwb_update_header(buffer, 0, 1);
    updateAfterEdit();
}

// Walks the points of the drawing form and gathers control points until an anchor ends the
// segment. Start, control, control, anchor becomes moveTo and one cubicTo; an anchor with no
// controls before it becomes a lineTo. The result is in device coordinates, and is empty for an
// invalid view or a contour without a range.
QPainterPath QKVTffOutline::contourPath(int contour, const QKVTffViewTransform &view) const
{
    QPainterPath result;
    int first = -1;
    int last = -1;
    if (!view.isValid() || !drawingContourRange(contour, first, last))
        return result;
    const int16_t *codes = rwb_point_types(drawingBuffer);
    const float *px = rwb_x(drawingBuffer);
    const float *py = rwb_y(drawingBuffer);
    if (codes == nullptr || px == nullptr || py == nullptr)
        return result;

    const int glyph = rwb_char_number(buffer);
    const auto badSequence = [glyph] {
        QKVTApplication::message(tr("[WARNING] Invalid sequence of bezier points in glyph %1.").arg(glyph), true);
    };
    QPointF start;
    QPointF lastAnchor;
    std::array<QPointF, 2> controls;
    // Number of controls waiting for their anchor, 0 to 2, and also the index of the next free
    // slot in controls.
    int pending = 0;
    for (int i = first; i <= last; ++i) {
        const QPointF p = toDevice(view, px[i], py[i]);
        switch (codes[i]) {
        case RWB_START:
            result.moveTo(p);
            start = lastAnchor = p;
            break;
        case RWB_ANCHOR:
        case RWB_SOFT_ANCHOR:
            // One control cannot form a cubic, so the anchor is reported and skipped while the
            // control stays pending. In control, anchor, control, anchor the second anchor ends a
            // curve that uses both controls.
            if (pending == 1) {
                badSequence();
                break;
            }
            if (pending == 2)
                result.cubicTo(controls[0], controls[1], p);
            else
                result.lineTo(p);
            pending = 0;
            lastAnchor = p;
            break;
        case RWB_CONTROL:
            // A third control in a row is dropped, which also keeps the index into the two-element
            // array in range.
            if (pending == 2) {
                badSequence();
                break;
            }
            controls[static_cast<std::size_t>(pending++)] = p;
            break;
        default:
            QKVTApplication::message(tr("[WARNING] Invalid point type %1 in glyph %2.").arg(codes[i]).arg(glyph),
                                     true);
            break;
        }
    }
    // Controls left without an anchor are given up, and the contour is closed by a straight line.
    // If the last anchor already repeats the start, no extra line is added.
    if (pending != 0 || lastAnchor != start)
        result.lineTo(start);
    result.closeSubpath();
    return result;
}

// A null contourFlags takes all contours; otherwise it must hold one entry per contour of buffer,
// and 0 leaves that contour out. The clip rectangle is in device coordinates, like the paths from
// contourPath.
QPainterPath QKVTffOutline::path(const QKVTffViewTransform &view, const int *contourFlags, const QRectF *clip) const
{
    QPainterPath result;
    QPainterPath clipPath;
    if (clip != nullptr)
        clipPath.addRect(*clip);
    const int contours = rwb_num_contours(buffer);
    for (int c = 0; c < contours; ++c) {
        if (contourFlags != nullptr && contourFlags[c] == 0)
            continue;
        const QPainterPath contour = contourPath(c, view);
        // intersected works on the filled area, so a cut contour gets new edges along the clip
        // rectangle.
        result.addPath(clip != nullptr ? contour.intersected(clipPath) : contour);
    }
    return result;
}

int QKVTffOutline::storePointRecord(void *context, int, int point, int, float, float, float tangentX,
                                    float tangentY, float outX, float outY, float orientation)
{
    auto *records = static_cast<std::vector<PointRecord> *>(context);
    // The context must be a vector already sized to the number of points, because records are
    // placed by point index and never appended. A report that does not fit is dropped, and the
    // return value is 0 all the same.
    if (records != nullptr && point >= 0 && static_cast<std::size_t>(point) < records->size())
        (*records)[static_cast<std::size_t>(point)] = {tangentX, tangentY, outX, outY, orientation};
    return 0;
}
