// Soft anchor detection: the anchors of a cubic Bezier outline through which the outline passes
// without a visible corner are labelled soft (13 becomes 15).
#pragma once

#include <cstdint>

#include "glyphlib/buffer/char_buffer.h"

// 102 without buffer, else 0 (also recorded); only a buffer with points and outline kind 2 changes.
int rwb_be_find_soft_anchors(rwb_buffer *buffer);

// On the points of the contours that the table lists (n points in the arrays).
void be_find_soft_anchors(int16_t *codes, const float *x, const float *y, const int16_t *table, int n);
