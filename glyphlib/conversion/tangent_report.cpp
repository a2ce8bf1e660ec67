// Tangent report: spline tangents at curve points, bisectors elsewhere.
#include "glyphlib/conversion/tangent_report.h"
#include "glyphlib/buffer/contour_table.h"

#include <algorithm>
#include <vector>

#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/conversion/curve_run_geometry.h"
#include "glyphlib/buffer/edit_geometry.h"
#include "glyphlib/buffer/geometry.h"

using glyphlib::OneBased;
using glyphlib::Vec2;

namespace {

// Word of a contour table entry, counted from 0, passed on as the contour's order; the report uses
// just its parity.
constexpr int order_word = 3;

// Takes indices from 0; the length that unit_direction also yields is dropped.
Vec2 unit_between(const float *x, const float *y, int from, int to)
{
    Vec2 d;
    float length = 0.0f;
    unit_direction(x[from], y[from], x[to], y[to], length, d.x, d.y);
    return d;
}

} // namespace

// Rounding in a normalization can leave a component a little beyond 1, such as 1.0000001, which
// becomes 1 here.
void clamp_unit(float &value)
{
    value = std::clamp(value, -1.0f, 1.0f);
}

int report_contour_tangents(void *context, int contour, int first, int last, int direction, int order,
                            const int16_t *codes, const float *x, const float *y, const float *tx, const float *ty,
                            rwb_tangent_callback callback)
{
    if (last < first || first < 0 || callback == nullptr)
        return 0;
    // The sign is the table's direction (1 when it is 0), turned round for an odd order: direction
    // -1 with order 1 gives 1. The last point gets the opposite sign, so the callback can see
    // where a contour ends.
    float sign = direction != 0 ? static_cast<float>(direction) : 1.0f;
    if (order % 2 != 0)
        sign = -sign;
    // Exact comparison: a closed contour repeats its start as its last point, and a gap of any
    // size makes it open.
    const bool closed = x[first] == x[last] && y[first] == y[last];
    for (int k = first; k <= last; ++k) {
        if (k == last)
            sign = -sign;
        // Has to come before the neighbour indices: for a single point at index 0, before would be
        // -1. Without a segment the direction is fixed at (1, 0).
        if (first == last) {
            (void)callback(context, contour, k, codes[k], x[k], y[k], 1.0f, 0.0f, 1.0f, 0.0f, sign);
            continue;
        }
        // The wrap skips the repeated closing point: with points 0 to 4, the one before 0 is 3 and
        // the one after 4 is 1.
        const int before = k == first ? last - 1 : k - 1;
        const int after = k == last ? first + 1 : k + 1;
        const int code = codes[k];
        // A soft anchor with no control on either side goes straight to the bisector below.
        const bool stored = (code == RWB_SOFT_ANCHOR && (codes[before] == RWB_CONTROL || codes[after] == RWB_CONTROL)) ||
                            (code >= RWB_CONTROL && code != RWB_SOFT_ANCHOR);
        if (stored) {
            float t_x = tx[k], t_y = ty[k];
            clamp_unit(t_x);
            clamp_unit(t_y);
            if (t_x == 0.0f || t_y == 0.0f) {
                (void)callback(context, contour, k, code, x[k], y[k], t_x, t_y, t_x, t_y, sign);
                continue;
            }
        }
        Vec2 in;
        Vec2 out;
        // Point last coincides with the start of a closed contour, so the segment arriving there
        // begins at last - 1; from last itself it would have no length.
        if (k != first)
            in = unit_between(x, y, k - 1, k);
        else if (closed)
            in = unit_between(x, y, last - 1, k);
        if (k != last)
            out = unit_between(x, y, k, k + 1);
        else if (closed)
            out = unit_between(x, y, k, first + 1);
        // The sum of two unit vectors halves the turn: (1, 0) and (0, 1) give about (0.707,
        // 0.707). A full reversal sums to zero and falls back to (1, 0).
        Vec2 t = in + out;
        const float len = t.length();
        t = len > 0.0f ? t / len : Vec2{1.0f, 0.0f};
        clamp_unit(t.x);
        clamp_unit(t.y);
        clamp_unit(out.x);
        clamp_unit(out.y);
        (void)callback(context, contour, k, code, x[k], y[k], t.x, t.y, out.x, out.y, sign);
    }
    return 0;
}

// For each contour, contour_tangents fills tx and ty, then report_contour_tangents reads them back
// and calls the callback. The working arrays serve all contours, each contour using its own range
// of points.
int rwb_tangents(rwb_buffer *buffer, void *context, rwb_tangent_callback callback)
{
    if (buffer == nullptr)
        return RWB_NO_MEMORY;
    // rwb_alloc clears the status, which the report leaves as it found it.
    const int saved = buffer->status;
    if (rwb_alloc(buffer) != RWB_OK) {
        buffer->status = saved;
        return RWB_NO_MEMORY;
    }
    const int contours = rwb_num_contours(buffer);
    const int n = glyphlib::usable_points(buffer);
    if (n <= 0 || callback == nullptr) {
        buffer->status = saved;
        return 0;
    }
    std::vector<float> tx, ty, v, cx, cy, cl;
    try {
        for (std::vector<float> *array : {&tx, &ty, &v, &cx, &cy, &cl})
            array->assign(static_cast<size_t>(n), 0.0f);
    } catch (const std::exception &) {
        buffer->status = saved;
        return RWB_NO_MEMORY;
    }
    // These wrappers count from 1 over the same memory as the vectors, so the vectors must keep
    // their size while a is in use.
    const CurveArrays a{OneBased<int16_t>(buffer->codes.data(), n), OneBased<float>(buffer->x.data(), n),
                        OneBased<float>(buffer->y.data(), n),    OneBased<float>(tx.data(), n),
                        OneBased<float>(ty.data(), n),           OneBased<float>(v.data(), n),
                        OneBased<float>(cx.data(), n),           OneBased<float>(cy.data(), n),
                        OneBased<float>(cl.data(), n)};
    for (int i = 0; i < contours; ++i) {
        int first0 = 0, count = 0;
        const int16_t *entry = rwb_contour_entry(buffer, i, &first0, &count);
        if (entry == nullptr)
            break;
        // From here the range counts from 1: first0 = 4 and count = 3 give points 5 to 7, which
        // the report call below turns back into 4 to 6.
        const int first = first0 + 1;
        const int last = first + count - 1;
        try {
            contour_tangents(first, last, a);
        } catch (const std::exception &) {
            // Contours before this one have already reached the callback by now.
            buffer->status = saved;
            return RWB_NO_MEMORY;
        }
        (void)report_contour_tangents(context, i, first - 1, last - 1, entry[contour_entry_direction], entry[order_word],
                                      buffer->codes.data(), buffer->x.data(), buffer->y.data(), tx.data(), ty.data(),
                                      callback);
    }
    buffer->status = saved;
    return 0;
}
