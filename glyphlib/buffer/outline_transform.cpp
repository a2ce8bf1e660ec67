// Point transforms of a character buffer and the conic-to-cubic conversion.
#include "glyphlib/buffer/outline_transform.h"

#include <cstdio>

#include "glyphlib/buffer/internal/buffer_internal.h"

using glyphlib::has_arrays;
using glyphlib::usable_points;

namespace {

// The conversion factor as the fitted conic outlines were made with: a double a little below 4/3.
constexpr double conic_to_cubic = 1.3333333333;

} // namespace

void rwb_transform(rwb_buffer *buffer, int first, int last, int update, float a, float b, float c, float d, float e,
                   float f)
{
    if (buffer == nullptr)
        return;
    const int n = usable_points(buffer);
    if (n == 0 || last < first || first < 0 || last >= n)
        return;
    for (int i = first; i <= last; ++i) {
        const auto k = static_cast<size_t>(i);
        const float x0 = buffer->x[k];
        const float y0 = buffer->y[k];
        buffer->x[k] = a * x0 + c * y0 + e;
        buffer->y[k] = b * x0 + d * y0 + f;
    }
    if (update != 0)
        (void)rwb_update_header(buffer, 0, 0);
}

void rwb_transform_all(rwb_buffer *buffer, int update, float a, float b, float c, float d, float e, float f)
{
    if (buffer == nullptr)
        return;
    rwb_transform(buffer, 0, usable_points(buffer) - 1, update, a, b, c, d, e, f);
}

void rwb_translate_range(rwb_buffer *buffer, int first, int last, int update, float dx, float dy)
{
    rwb_transform(buffer, first, last, update, 1.0f, 0.0f, 0.0f, 1.0f, dx, dy);
}

void rwb_translate(rwb_buffer *buffer, int update, float dx, float dy)
{
    rwb_transform_all(buffer, update, 1.0f, 0.0f, 0.0f, 1.0f, dx, dy);
}

void rwb_scale(rwb_buffer *buffer, int header, float sx, float sy)
{
    if (buffer == nullptr)
        return;
    const int n = usable_points(buffer);
    for (int i = 0; i < n; ++i) {
        buffer->x[static_cast<size_t>(i)] *= sx;
        buffer->y[static_cast<size_t>(i)] *= sy;
    }
    if (header == 0 || !has_arrays(buffer))
        return;
    std::vector<float> &h = buffer->header;
    for (int i : {RWB_H_LSB, RWB_H_CWIDTH, RWB_H_RSB, RWB_H_XMIN, RWB_H_XMAX})
        h[static_cast<size_t>(i)] *= sx;
    h[RWB_H_YMIN] *= sy;
    h[RWB_H_YMAX] *= sy;
    h[RWB_H_TWIDTH] = h[RWB_H_LSB] + h[RWB_H_CWIDTH] + h[RWB_H_RSB];
}

void conic_segment_to_cubic(int16_t * /*codes*/, float *x, float *y, int i)
{
    const auto p0 = static_cast<size_t>(i - 1);
    const auto apex = static_cast<size_t>(i);
    const auto shape = static_cast<size_t>(i + 1);
    const auto p1 = static_cast<size_t>(i + 2);
    // The shape factor sits where the second control point goes, and the apex where the first
    // goes: read both before writing either.
    const float k = static_cast<float>(static_cast<double>(x[shape]) * conic_to_cubic);
    const float ax = x[apex];
    const float ay = y[apex];
    x[apex] = x[p0] + k * (ax - x[p0]);
    y[apex] = y[p0] + k * (ay - y[p0]);
    x[shape] = x[p1] + k * (ax - x[p1]);
    y[shape] = y[p1] + k * (ay - y[p1]);
}

void rwb_cntobe(rwb_buffer *buffer)
{
    if (buffer == nullptr)
        return;
    const int n = usable_points(buffer);
    int i = 0;
    while (i < n) {
        const auto k = static_cast<size_t>(i);
        const int16_t code = buffer->codes[k];
        // An apex needs its start anchor before it and the shape point and end anchor after it.
        if (code == RWB_ANCHOR && i >= 1 && i + 2 < n) {
            conic_segment_to_cubic(buffer->codes.data(), buffer->x.data(), buffer->y.data(), i);
            buffer->codes[k] = RWB_CONTROL;
            i += 2;
        } else if (code == RWB_SOFT_ANCHOR) {
            buffer->codes[k] = RWB_ANCHOR;
            ++i;
        } else if (code == RWB_START) {
            ++i;
        } else {
            std::printf("[ERROR] rwb_cntobe() : unexpected point type %d at index %d.", code, i);
            ++i; // skip it: the walk goes on with the next point
        }
    }
    (void)rwb_set_outline_kind(buffer, RWB_KIND_BE);
}
