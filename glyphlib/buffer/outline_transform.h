// Affine transforms, translation and scaling of a buffer's points, and the conversion of conic
// segments into cubic ones.
//
// Coefficients follow the PostScript matrix [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
#pragma once

#include <cstdint>

#include "glyphlib/buffer/char_buffer.h"

void rwb_transform(rwb_buffer *buffer, int first, int last, int update, float a, float b, float c, float d, float e,
                   float f);
void rwb_transform_all(rwb_buffer *buffer, int update, float a, float b, float c, float d, float e, float f);
void rwb_translate_range(rwb_buffer *buffer, int first, int last, int update, float dx, float dy);
void rwb_translate(rwb_buffer *buffer, int update, float dx, float dy);
void rwb_scale(rwb_buffer *buffer, int header, float sx, float sy);

// Turns the conic segment whose apex is point i (0-based: start anchor i - 1, apex i, shape point
// i + 1 whose x is the shape factor, end anchor i + 2) into a cubic segment in place. The caller
// makes sure all four points exist.
void conic_segment_to_cubic(int16_t *codes, float *x, float *y, int i);

// Converts every conic segment of the buffer and sets the outline kind to cubic Bezier.
void rwb_cntobe(rwb_buffer *buffer);
