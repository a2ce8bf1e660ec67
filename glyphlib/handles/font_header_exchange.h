// Exchange of an open font's header as plain numbers and texts: the block font header words, or
// the chunked font's header through block-style words.
#pragma once

#include "glyphlib/handles/font_handle.h"

// Modes of the exchange.
constexpr int RWS_HEADER_GET = 0;
constexpr int RWS_HEADER_SET = 1;     // all but FormatId, the change date and NumChars
constexpr int RWS_HEADER_SET_ALL = 2; // all; NumChars stays the count of the characters there are

// Every field is a pointer that may be null (the field is skipped). The dates are arrays of three
// (day, month, year); FileName, FontName and FormatId hold 12, 80 and 2 characters and, when
// read, a terminator. Without a font, or on a closed one, mode 0 gives the defaults and the other
// modes do nothing. Returns 0.
int rws_font_header(rws_font *font, int mode, int *font_number, char *file_name, char *font_name, char *format_id,
                    int *creation_date, int *change_date, int *font_type, int *num_chars, int *cap_height,
                    int *body_size, int *x_height, int *base_distance, int *line_distance, int *stroke_width,
                    double *italic_angle, int *point_size, int *medium_width);
int rws_block_header(rws_font *font, int mode, int *font_number, char *file_name, char *font_name, char *format_id,
                     int *creation_date, int *change_date, int *font_type, int *num_chars, int *cap_height,
                     int *body_size, int *x_height, int *base_distance, int *line_distance, int *stroke_width,
                     double *italic_angle, int *point_size, int *medium_width);
int rws_chunk_header(rws_font *font, int mode, int *font_number, char *file_name, char *font_name, char *format_id,
                     int *creation_date, int *change_date, int *font_type, int *num_chars, int *cap_height,
                     int *body_size, int *x_height, int *base_distance, int *line_distance, int *stroke_width,
                     double *italic_angle, int *point_size, int *medium_width);
