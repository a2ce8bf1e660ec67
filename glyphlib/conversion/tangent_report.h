// Reports every point of a character buffer with its unit tangent and the direction of the segment
// leaving it, contour by contour, through a function the caller supplies.
#pragma once

#include <cstdint>

#include "glyphlib/buffer/char_buffer.h"

// Called once per point: context, contour (from 0), point index (from 0), code, x, y, tangent dx,
// dy, outgoing dx, dy, contour sign. Its result is ignored.
using rwb_tangent_callback = int (*)(void *context, int contour, int point, int code, float x, float y, float tdx,
                                     float tdy, float odx, float ody, float sign);

// 0 after reporting every point (or none for a buffer without points); 100 when the buffer is
// missing or the working storage cannot be had. The buffer's status is not changed.
int rwb_tangents(rwb_buffer *buffer, void *context, rwb_tangent_callback callback);

// Reports the points first..last (from 0) of one contour; tx, ty hold the spline tangents by
// point index from 0.
int report_contour_tangents(void *context, int contour, int first, int last, int direction, int order,
                            const int16_t *codes, const float *x, const float *y, const float *tx, const float *ty,
                            rwb_tangent_callback callback);

void clamp_unit(float &value);
