// The outline record codecs of the block font file: a character buffer's header values, contour
// table and points to and from the words of a be, tv, ro or sb record.
//
// Point words (array 2): words 1-2 (indices 0-1) hold Lp = 2 * count + 2, then an x and a y word
// per point, magnitude at least 1, the point code carried by the two signs. The header values
// hold RWB_HEADER_VALUES floats; the second section starts at index 2 + header[2].
#pragma once

#include <cstdint>

// Directions of the record codecs.
constexpr int RWS_ENCODE = 1; // buffer -> record
constexpr int RWS_DECODE = 2; // record -> buffer

// Sets contour k (from 1) of a table of n contours: first-point position, Color 0, NumberOfPoints,
// and the table's length for n contours; with n = 0 the empty table. Status 17 when the table holds
// fewer than n contours. Returns the status.
int be_set_contour_entry(int contours, int k, int position, int points, int16_t *table, int capacity, int &status);

// Each codec: direction, point words and their capacity, header values, contour table and its
// capacity, point codes, x, y and the point capacity. Status 0, 17 (an array too small, a value
// the record cannot hold, or, tv and ro, points outside every contour), 3 (a damaged record on
// decoding) or the contour table builder's status. Returns the status.
int be_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status);
int tv_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status);
int ro_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status);
int sb_record_codec(int direction, int16_t *point_words, int point_word_capacity, float *header, int16_t *contours,
                    int contour_capacity, int16_t *codes, float *x, float *y, int point_capacity, int &status);
