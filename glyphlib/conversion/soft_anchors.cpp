// Relabels smooth anchors next to control points as soft anchors.
#include "glyphlib/conversion/soft_anchors.h"

#include <cmath>

#include "glyphlib/buffer/buffer_contours.h"
#include "glyphlib/buffer/internal/buffer_internal.h"
#include "glyphlib/buffer/contour_table.h"
#include "glyphlib/buffer/geometry.h"
#include "glyphlib/buffer/internal/contour_walk.h"
#include "glyphlib/one_based.h"

namespace {

// An anchor turning by less than this many degrees is smooth; pi as the routine was written with.
constexpr double smooth_degrees = 5.0;
constexpr double pi_as_written = 3.1415;

} // namespace

void be_find_soft_anchors(int16_t *codes, const float *x, const float *y, const int16_t *table, int n)
{
    if (codes == nullptr || x == nullptr || y == nullptr || table == nullptr)
        return;
    const glyphlib::OneBased<int16_t> c(codes, n);
    glyphlib::contour_walk(table, n, [&](const glyphlib::contour_span &span) {
        const int first = span.first, last = span.last;
        for (int p = first + 1; p <= last; ++p) {
            if (c[p] != RWB_ANCHOR)
                continue;
            const int after = p == last ? first + 1 : p + 1;
            if (after > last || (c[p - 1] != RWB_CONTROL && c[after] != RWB_CONTROL))
                continue;
            // tangent_angle looks two points ahead when a control sits on its anchor: never past n.
            const int q = p == last ? first : p;
            if (q + 2 > n && q + 1 <= n && c[q + 1] == RWB_CONTROL)
                continue;
            float angle = 0.0f;
            (void)tangent_angle(codes, x, y, p, q, angle);
            const double degrees = std::fabs(static_cast<double>(angle)) * 180.0 / pi_as_written;
            if (degrees < smooth_degrees)
                c[p] = RWB_SOFT_ANCHOR;
        }
        return true;
    });
}

int rwb_be_find_soft_anchors(rwb_buffer *buffer)
{
    if (buffer == nullptr)
        return RWB_NO_BUFFER;
    const int alloc = rwb_alloc(buffer);
    if (alloc != RWB_OK)
        return alloc;
    const int n = glyphlib::usable_points(buffer);
    // rwb_num_contours is 0 for a table that lists more points than the buffer holds.
    if (n > 0 && rwb_outline_kind(buffer) == static_cast<int>(RWB_KIND_BE) && rwb_num_contours(buffer) > 0)
        be_find_soft_anchors(buffer->codes.data(), buffer->x.data(), buffer->y.data(), buffer->contours.data(), n);
    return glyphlib::set_status(buffer, RWB_OK);
}
