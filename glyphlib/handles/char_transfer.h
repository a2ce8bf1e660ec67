// Character transfers: one character between an open font and a character buffer (read by number
// or the next one, write, delete), through the block or the chunked font file layer.
#pragma once

#include "glyphlib/buffer/char_buffer.h"
#include "glyphlib/handles/font_handle.h"

// Without font 101, without buffer 102. A handle that is not open (never opened: 104 for its
// blank format code; closed: 101) touches nothing. Results are the buffer's status.
// Next from a negative number starts from 0. A chunked font's walk gives back the numbers 1 to
// 2^31 - 1 in order and then fails: stored numbers beyond are passed over, and 0 is never next.
int rwbs_read(rws_font *font, rwb_buffer *buffer, int number, int next);
int rwbs_write(rws_font *font, rwb_buffer *buffer);
// Without font 100; ib and ii 110. The result is the font's status.
int rwbs_delete(rws_font *font, int number);

int rwbs_read_block(rws_font *font, rwb_buffer *buffer, int number, int next);
int rwbs_read_chunked(rws_font *font, rwb_buffer *buffer, int number, int next);
int rwbs_write_block(rws_font *font, rwb_buffer *buffer);
int rwbs_write_chunked(rws_font *font, rwb_buffer *buffer);
int rwbs_delete_block(rws_font *font, int number);
int rwbs_delete_chunked(rws_font *font, int number);
