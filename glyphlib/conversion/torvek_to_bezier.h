// The Torvek-to-Bezier pipeline: a tv digitization in a character buffer becomes a cubic Bezier
// outline in the same buffer (working frame, thinning, smoothing, whole-number metrics, conic
// fitting, conic-to-cubic, back to the font's units).
#pragma once

#include "glyphlib/buffer/char_buffer.h"

// units: the body size of the character's font. 0 on success; 102 without buffer; 100 when the
// working storage cannot be had; 110 for units <= 0 or values no glyph can hold (buffer untouched);
// 17 when the contour table cannot list every contour of the digitization (999 in a buffer's table;
// no contour is silently left out), otherwise the conic fitting's status (17). The caller brings the header and the contour table
// up to date afterwards (rwb_update_header with the rebuild flag).
int rwb_tv_to_be(rwb_buffer *buffer, int units);
