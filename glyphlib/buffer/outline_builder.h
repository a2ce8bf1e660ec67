// Builds a character buffer contour by contour, the way a charstring interpreter or font reader
// produces an outline: begin, move, lines and curves, close, end.
//
// The builders return nothing: a failure becomes the buffer's status (rwb_last_error), and a buffer
// whose status is not 0 refuses further points until rwb_begin.
#pragma once

#include "glyphlib/buffer/char_buffer.h"

int rwb_reserve(rwb_buffer *buffer, int n, int state);
void rwb_begin(rwb_buffer *buffer);
void rwb_move_to(rwb_buffer *buffer, float x, float y);
void rwb_add_point(rwb_buffer *buffer, float x, float y, int code);
void rwb_line_to(rwb_buffer *buffer, float x, float y);
void rwb_control_to(rwb_buffer *buffer, float x, float y);
void rwb_curve_to(rwb_buffer *buffer, float x1, float y1, float x2, float y2, float x3, float y3);
void rwb_close_contour(rwb_buffer *buffer);
void rwb_end(rwb_buffer *buffer);
