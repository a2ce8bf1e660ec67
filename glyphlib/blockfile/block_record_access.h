// Character records of a block font file: reading, writing and deleting one record through the
// directory (rws_block_char), and the access routines of the be, tv-family and sc formats that
// run the format's codec around the record operation.
//
// Record words counted from 1: 1-2 the length L, 3 La, 4 the number (stored form), up to 2 + La
// section a, then Lb and section b, then array 1 (the contour table, Lc words, its first two words
// holding Lc) and array 2 (the point words, Lp words, likewise): L = 2 + La + Lb + Lc + Lp. The
// header values hold RWB_HEADER_VALUES floats.
//
// Keywords, upper or lower case: READ, NEXT, PREV, WRITE, NEW, APP, OVER, DEL; WWRF for sc, CHECK
// for the tv family. rws_block_char knows a keyword by its first 3 to 5 characters, the access
// routines by the whole blank-padded field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "glyphlib/buffer/char_buffer.h"

// One record operation. number is in and out; letter may change from "s"/"S" to "b"/"B" when
// memory runs short. array 1 and 2 hold capacity1 and capacity2 words. Returns the status.
int rws_block_char(std::string_view keyword, int unit, int &number, char &letter, int16_t *words, int capacity,
                   float *header, int16_t *array1, int capacity1, int16_t *array2, int capacity2, int &status);

// result 0 when number is in the directory and its stored record equals the header values and both
// arrays; 18 when absent, 1 on the first difference. Returns the result.
int rws_block_unchanged(int number, char letter, const int16_t *words, int capacity, const float *header,
                        const int16_t *array1, int capacity1, const int16_t *array2, int capacity2, int &result);

// The access routines: keyword, unit, number, mode letter, (tv: the format code TV, RO or SB), the
// font words, the buffer's header values and contour table, the work words (array 2), then the
// format's point arrays. Return the status.
int be_record_access(std::string_view keyword, int unit, int &number, char &letter, int16_t *words, int capacity,
                     float *header, int16_t *contours, int contour_capacity, int16_t *work, int work_capacity,
                     int16_t *codes, float *x, float *y, int point_capacity, int &status);
int tv_record_access(std::string_view keyword, int unit, int &number, char &letter, std::string_view format,
                     int16_t *words, int capacity, float *header, int16_t *contours, int contour_capacity,
                     int16_t *work, int work_capacity, int16_t *codes, float *x, float *y, int point_capacity,
                     int &status);
// WWRF writes every row without repeat counts and is replaced by "write" in the caller's keyword.
int sc_record_access(std::string &keyword, int unit, int &number, char &letter, int16_t *words, int capacity,
                     float *header, int16_t *contours, int contour_capacity, int16_t *work, int work_capacity,
                     rwb_word_view<int16_t> run_words, int run_capacity, rwb_word_view<int32_t> row_table,
                     int &status);
