// Character access of a chunked font through a character buffer's arrays (header floats, contour
// table, point codes, x and y): reading, writing, deleting and comparing characters, and the re-check
// that corrects a stored bounding box when a character is read from a writable font.
#pragma once

#include <cstdint>

#include "glyphlib/chunkfile/chunk_font_file.h"

// Mode 1 read, 2 next, 7 previous, 3 replace or add, 4 add, 5 append (the number comes back),
// 8 compare, 6 delete; mode 0 and above 8 leave the status as it was. Walks (2 and 7) give back
// positive numbers only, stored numbers from 2^31 up being passed over, so that feeding each number
// back always ends. A number from 0 down (stored 0, or from 2^31 up) is added by neither 3 nor 4,
// and 5 gives none past the int range (62); a character the font holds under one is read, replaced
// by 3 and deleted like any other. The header holds at least 17 floats; the capacities are those of
// the contour table (words) and of the point arrays.
int chunk_char_access(int &mode, chunk_font *font, int &number, float *header, int16_t *contours,
                      int &contour_capacity, int16_t *codes, float *x, float *y, int &point_capacity, int &status);

// The read parts into the arrays (30 when a capacity is too small).
[[nodiscard]] int TVtoII(chunk_font &font, float *header, int16_t *contours, int contour_capacity, float *x, float *y,
                         int16_t *codes, int point_capacity);
// The arrays into the write parts; x is shifted so that XMin is 0, in the caller's arrays as well.
[[nodiscard]] int chunk_record_from_tv(chunk_font &font, uint32_t number, float *header, const int16_t *contours,
                                       float *x, const float *y, const int16_t *codes, int contour_capacity,
                                       int point_capacity);
// Unit that brings header values 8 to 15 and the box extents into 16 bits.
int record_unit_from_header(const float *header);
// 0 when the stored record of the number equals the write parts (head from NumDigs on, contours,
// points), else 1.
int chunk_record_compare(chunk_font &font, uint32_t number);
