// Cubic Bezier outline: a moved control point turns its partner across the anchor with it, a moved
// soft anchor takes both handles along.
#include "fontfile/qkvtffbezieroutline.h"

#include "framework/qkvtapplication.h"
#include "fontfile/qkvtffviewtransform.h"
#include "glyphlib/buffer/char_buffer.h"

#include <cmath>

namespace {

// Fewer points cannot form a closed Bezier contour (start, a segment end, the closing repeat); the
// neighbour steps below would leave such a contour.
constexpr int min_bezier_contour_points = 3;

// A soft anchor needs both handles and the anchors beyond them inside its contour.
constexpr int soft_anchor_margin = 2;

} // namespace

QKVTffBezierOutline::QKVTffBezierOutline(int count, const float *x, const float *y, const int16_t *codes,
                                         double width, double lsb, int bodySize)
    : QKVTffOutline(count, x, y, codes, width, lsb, bodySize, RWB_KIND_BE)
{
    drawingBuffer = buffer;
}

QKVTffOutline *QKVTffBezierOutline::clone() const
{
    auto *copy = new QKVTffBezierOutline(rwb_num_points(buffer), rwb_x(buffer), rwb_y(buffer),
                                         rwb_point_types(buffer), rwb_width(buffer), rwb_lsb(buffer),
                                         rwb_body_size(buffer, 15000));
    copy->setSelection(selection);
    return copy;
}

void QKVTffBezierOutline::movePoint(int index, double x, double y, const QKVTffViewTransform &view)
{
    if (buffer == nullptr || !canMovePoints())
        return;
    double gx = 0.0;
    double gy = 0.0;
    toGlyph(view, x, y, gx, gy);
    int f = -1;
    int l = -1;
    if (pointContourRange(index, f, l)) {
        const int16_t *codes = rwb_point_types(buffer);
        float *px = rwb_x(buffer);
        float *py = rwb_y(buffer);
        const int glyph = rwb_char_number(buffer);
        const auto badOrder = [glyph] {
            QKVTApplication::message(tr("[WARNING] invalid bezier point order in character %1.").arg(glyph), true);
        };
        const auto inContour = [f, l](int i) { return i >= f && i <= l; };
        // The closing point repeats the start, so stepping around the contour skips it.
        const int prev = (index == f ? l : index) - 1;
        const int next = (index == l ? f : index) + 1;
        const double nx = gx;
        const double ny = gy;
        const double oldX = px[index];
        const double oldY = py[index];
        const bool tooShort = l - f + 1 < min_bezier_contour_points || !inContour(prev) || !inContour(next);

        switch (codes[index]) {
        case RWB_START:
            QKVTApplication::message(tr("[WARNING] possibly open contour in character %1.").arg(glyph), true);
            break;
        case RWB_CONTROL: {
            // A control point first in its contour has no anchor before it inside the contour.
            if (tooShort || index == f || index == l) {
                badOrder();
                break;
            }
            const int anchor = codes[prev] == RWB_CONTROL ? next : prev;
            if (codes[anchor] == RWB_CONTROL) {
                badOrder();
                break;
            }
            int opposite = 0;
            if (anchor == prev)
                opposite = prev == f ? l - 1 : prev - 1;
            else if (anchor == l)
                opposite = f + 1;
            else
                opposite = anchor + 1;
            if (!inContour(opposite) || codes[opposite] != RWB_CONTROL)
                break;
            // Keep the join smooth: the partner stays opposite the moved point at its own distance.
            const double ax = px[anchor];
            const double ay = py[anchor];
            const double d = std::hypot(px[opposite] - ax, py[opposite] - ay);
            const double len = std::hypot(nx - ax, ny - ay);
            if (len * d == 0.0) {
                px[opposite] = static_cast<float>(ax);
                py[opposite] = static_cast<float>(ay);
            } else {
                px[opposite] = static_cast<float>(ax - d * (nx - ax) / len);
                py[opposite] = static_cast<float>(ay - d * (ny - ay) / len);
            }
            break;
        }
        case RWB_SOFT_ANCHOR:
            if (tooShort || index - f <= soft_anchor_margin || (index != l && l - index <= soft_anchor_margin)) {
                badOrder();
                break;
            }
            for (int handle : {prev, next}) {
                px[handle] = static_cast<float>(px[handle] + (nx - oldX));
                py[handle] = static_cast<float>(py[handle] + (ny - oldY));
            }
            break;
        default:
            break;
        }
        placePoint(index, f, l, static_cast<float>(nx), static_cast<float>(ny));
    }
    rwb_update_header(buffer, 0, 1);
    updateAfterEdit();
}
